/*
 * Picks out of a styles part the paragraph defaults and paragraph styles that can go back into a
 * file byte for byte, and checks such pieces on their own. is_kept_word_element is the gate for
 * both: read_kept_style_basis puts each candidate through it, and is_kept_paragraph_style adds the
 * type and id. paragraph_style_ids_kept gathers style ids from the blocks in the form `used`
 * takes. The reading runs in two stages, first collecting the acceptable styles, then choosing
 * Normal and the chains of the used ids, so a style may be based on one that stands later in the
 * part.
 */
#include <algorithm>
#include <string>

#include "keep/keep.hpp"
#include "model/style_ids.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

// Bounds one element; the total for all styles is bounded separately in read_kept_style_basis.
constexpr std::size_t kMaxBasisBytes = 32768;

bool word_name(std::string_view name) { return name.starts_with("w:") && name.size() > 2; }

// Every attribute name of a tag's raw attribute bytes stands in "w:".
bool word_attributes(std::string_view body) {
  // Each round takes one attribute, from its name to its closing quote. Text left over without "="
  // or without a closing quote gives false.
  std::size_t i = 0;
  while (i < body.size()) {
    while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) ++i;
    // A "/" where a name would start is the end of an empty tag.
    if (i >= body.size() || body[i] == '/') return true;
    std::size_t eq = body.find('=', i);
    if (eq == std::string_view::npos) return false;
    std::string_view name = body.substr(i, eq - i);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\n' || name.back() == '\r'))
      name.remove_suffix(1);
    // This also refuses namespace declarations, since "xmlns:w" does not start with "w:".
    if (!word_name(name)) return false;
    std::size_t q = body.find_first_of("\"'", eq);
    if (q == std::string_view::npos) return false;
    // The value ends at the same kind of quote that opened it, so an apostrophe inside double
    // quotes does not cut it short.
    std::size_t close = body.find(body[q], q + 1);
    if (close == std::string_view::npos) return false;
    i = close + 1;
  }
  return true;
}

}  // namespace

bool is_kept_word_element(std::string_view xml, std::string_view root) {
  if (xml.empty() || xml.size() > kMaxBasisBytes) return false;
  XmlReader reader(xml);
  std::size_t depth = 0;
  bool done = false;
  for (;;) {
    const XmlEvent e = reader.next();
    // The end counts as success only when the root was closed and the reader reports no error.
    if (e.kind == XmlEventKind::Eof) return done && reader.error_text().empty();
    if (done) return false;  // anything after the element
    switch (e.kind) {
      case XmlEventKind::Start:
      case XmlEventKind::Empty:
        // The root must start at byte 0, so a leading space or XML declaration is refused.
        if (depth == 0 && (e.begin != 0 || e.name != root)) return false;
        if (!word_name(e.name) || !word_attributes(e.body)) return false;
        if (e.kind == XmlEventKind::Start) ++depth;
        else if (depth == 0) done = true;
        break;
      case XmlEventKind::End:
        if (depth == 0) return false;
        // The root's end tag must also be the last byte of the text; closing earlier is refused on
        // the next line.
        if (--depth == 0) done = e.end == xml.size();
        if (depth == 0 && !done) return false;
        break;
      case XmlEventKind::Text:
      case XmlEventKind::Reference:
        if (depth == 0) return false;
        break;
      // Other kinds of event refuse the element, wherever they stand.
      default: return false;
    }
  }
}

// The whole element is checked first, so the reader's first event below is known to be the w:style
// tag. A missing attribute compares unequal and gives false.
bool is_kept_paragraph_style(std::string_view id, std::string_view xml) {
  if (!is_valid_style_id(id) || !is_kept_word_element(xml, "w:style")) return false;
  XmlReader reader(xml);
  const XmlEvent head = reader.next();
  return attr_value(head, "w:type") == "paragraph" && attr_value(head, "w:styleId") == id;
}

// The ids come in the order the blocks first name them. Blocks of every kind are descended into,
// but only "p" blocks are asked for a style.
std::vector<std::string> paragraph_style_ids_kept(const std::vector<Block>& blocks) {
  std::vector<std::string> out;
  auto walk = [&](auto& self, const std::vector<Block>& list) -> void {
    for (const Block& block : list) {
      if (block.kind == "p")
        if (auto id = kept_entry_value(block.kept, "pStyle"); id && is_valid_style_id(*id))
          if (std::find(out.begin(), out.end(), *id) == out.end()) out.emplace_back(*id);
      self(self, block.blocks);
    }
  };
  walk(walk, blocks);
  return out;
}

KeptStyleBasis read_kept_style_basis(std::string_view styles_xml, const std::vector<std::string>& used) {
  struct Found {
    std::string id, based_on;
    std::string_view xml;
  };
  // The xml of these entries are views into `styles_xml`; only the styles chosen at the end are
  // copied.
  std::vector<Found> styles;
  KeptStyleBasis out;
  XmlReader reader(styles_xml);
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) break;
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    if (e.name == "w:pPrDefault" && out.paragraphDefaults.empty()) {
      const std::size_t begin = e.begin;
      std::size_t end = e.end;
      if (e.kind == XmlEventKind::Start) {
        const XmlEvent last = reader.skip_element();
        if (last.kind == XmlEventKind::Eof) break;
        end = last.end;
      }
      std::string_view xml = styles_xml.substr(begin, end - begin);
      // What cannot go back whole is not kept: the writer's own defaults stand.
      out.paragraphDefaults = is_kept_word_element(xml, "w:pPrDefault") ? std::string(xml) : std::string("-");
      continue;
    }
    if (e.name != "w:style") continue;
    const std::size_t begin = e.begin;
    const auto type = attr_value(e, "w:type");
    const auto id = attr_value(e, "w:styleId");
    std::string based_on;
    std::size_t end = e.end;
    if (e.kind == XmlEventKind::Start) {
      // The basedOn link, read on the way to the style's end.
      for (std::size_t depth = 1; depth > 0;) {
        const XmlEvent c = reader.next();
        if (c.kind == XmlEventKind::Eof) break;
        if (c.kind == XmlEventKind::Start) ++depth;
        // `end` moves only at the style's own end tag, which the test after the loop relies on to
        // tell a closed style from a cut one.
        if (c.kind == XmlEventKind::End && --depth == 0) end = c.end;
        if (depth == 1 && (c.kind == XmlEventKind::Empty || c.kind == XmlEventKind::Start) && c.name == "w:basedOn")
          based_on = attr_value(c, "w:val").value_or("");
      }
      if (end == e.end) break;  // the part ended inside the style
    }
    if (!type || *type != "paragraph" || !id || !is_valid_style_id(*id)) continue;
    std::string_view xml = styles_xml.substr(begin, end - begin);
    if (!is_kept_word_element(xml, "w:style")) continue;
    // The first acceptable style of an id wins. One refused above does not hold the id, so a later
    // one may still take it.
    if (std::none_of(styles.begin(), styles.end(), [&](const Found& f) { return f.id == *id; }))
      styles.push_back({*id, based_on, xml});
  }
  // "-" stood for defaults that were present but could not be kept. It becomes "", which stays
  // distinct from the empty element that says the file had none.
  if (out.paragraphDefaults == "-") out.paragraphDefaults.clear();
  else if (out.paragraphDefaults.empty()) out.paragraphDefaults = "<w:pPrDefault/>";  // Word's own: none

  // Normal, then what the paragraphs name, with the styles each is based on.
  std::vector<std::string> wanted{"Normal"};
  // Follows basedOn upwards from each used id. If "A" is based on "B" and "B" on "Normal",
  // `wanted` becomes Normal, A, B and the walk stops, as Normal is already there.
  for (const std::string& id : used) {
    std::string at = id;
    for (int guard = 0; guard < 32 && !at.empty(); ++guard) {
      if (at != "Normal" && is_builtin_style_id(at)) break;  // the writer's own
      // Stops at a chain already walked, and at a cycle: A based on B based on A ends on the
      // second A.
      if (std::find(wanted.begin(), wanted.end(), at) != wanted.end()) break;
      wanted.push_back(at);
      auto found = std::find_if(styles.begin(), styles.end(), [&](const Found& f) { return f.id == at; });
      // A style that was not collected ends the chain; its id stays in `wanted` but matches
      // nothing below.
      at = found == styles.end() ? std::string() : found->based_on;
    }
  }
  std::size_t total = 0;
  for (const Found& f : styles) {
    if (std::find(wanted.begin(), wanted.end(), f.id) == wanted.end()) continue;
    if (f.id == "Normal") {
      // Put in front wherever the part has it, while the others keep the part's order.
      out.paragraphStyles.insert(out.paragraphStyles.begin(), {f.id, std::string(f.xml)});
    } else {
      // A style that does not fit is passed over without ending the loop, so a smaller one may
      // still go in. At a total of 250,000 bytes one of 20,000 is left out, and a later one of
      // 10,000 is kept.
      if (out.paragraphStyles.size() >= 100 || total + f.xml.size() > 262144) continue;
      out.paragraphStyles.push_back({f.id, std::string(f.xml)});
    }
    total += f.xml.size();
  }
  return out;
}

}  // namespace quelt::docx

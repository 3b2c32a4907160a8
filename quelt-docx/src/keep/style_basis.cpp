#include <string>

#include "keep/keep.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

constexpr std::size_t kMaxBasisBytes = 32768;

bool word_name(std::string_view name) { return name.starts_with("w:") && name.size() > 2; }

// Every attribute name of a tag's raw attribute bytes stands in "w:".
bool word_attributes(std::string_view body) {
  std::size_t i = 0;
  while (i < body.size()) {
    while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) ++i;
    if (i >= body.size() || body[i] == '/') return true;
    std::size_t eq = body.find('=', i);
    if (eq == std::string_view::npos) return false;
    std::string_view name = body.substr(i, eq - i);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\n' || name.back() == '\r'))
      name.remove_suffix(1);
    if (!word_name(name)) return false;
    std::size_t q = body.find_first_of("\"'", eq);
    if (q == std::string_view::npos) return false;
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
    if (e.kind == XmlEventKind::Eof) return done && reader.error_text().empty();
    if (done) return false;  // anything after the element
    switch (e.kind) {
      case XmlEventKind::Start:
      case XmlEventKind::Empty:
        if (depth == 0 && (e.begin != 0 || e.name != root)) return false;
        if (!word_name(e.name) || !word_attributes(e.body)) return false;
        if (e.kind == XmlEventKind::Start) ++depth;
        else if (depth == 0) done = true;
        break;
      case XmlEventKind::End:
        if (depth == 0) return false;
        if (--depth == 0) done = e.end == xml.size();
        if (depth == 0 && !done) return false;
        break;
      case XmlEventKind::Text:
      case XmlEventKind::Reference:
        if (depth == 0) return false;
        break;
      default: return false;
    }
  }
}

KeptStyleBasis read_kept_style_basis(std::string_view styles_xml) {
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
    if (e.name == "w:style") {
      const std::size_t begin = e.begin;
      std::size_t end = e.end;
      const bool open = e.kind == XmlEventKind::Start;
      const std::string_view head = e.body;
      if (open) {
        const XmlEvent last = reader.skip_element();
        if (last.kind == XmlEventKind::Eof) break;
        end = last.end;
      }
      const bool paragraph = head.find("w:type=\"paragraph\"") != std::string_view::npos;
      const bool normal = head.find("w:styleId=\"Normal\"") != std::string_view::npos;
      if (paragraph && normal && out.paragraphStyles.empty()) {
        std::string_view xml = styles_xml.substr(begin, end - begin);
        if (is_kept_word_element(xml, "w:style")) out.paragraphStyles.push_back({"Normal", std::string(xml)});
      }
    }
  }
  if (out.paragraphDefaults == "-") out.paragraphDefaults.clear();
  else if (out.paragraphDefaults.empty()) out.paragraphDefaults = "<w:pPrDefault/>";  // Word's own: none
  return out;
}

}  // namespace quelt::docx

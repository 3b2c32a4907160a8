// An edited paragraph written from its own source, its text changed where the model's
// text of it changed.
#include "export/source_text.hpp"

#include <string>
#include <unordered_set>
#include <vector>

#include "source/source.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

std::string_view prefix_of(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// One character of a paragraph's text as it reads: from a text element (`element`, at
// `offset` in its text) or a tab or hyphen element (-1), with the looks of the run that
// holds it; `fixed`: not to be changed in place (a tab or hyphen, a field's result).
// `inserted`: inside a tracked insertion, `ins` the innermost one's start tag.
struct Unit {
  std::string bytes;
  int element = -1;
  std::size_t offset = 0;
  std::string look;
  bool fixed = false;
  int run = -1;  // which run of the text holds it
  bool inserted = false;
  std::string ins;
};

// A text element of the paragraph: where its start tag and its content stand, its text,
// and the run that holds it (its start tag and properties), which an edit tracked as a
// change splits where it may.
struct TextElement {
  std::size_t open_begin = 0, open_end = 0, close_begin = 0, close_end = 0;
  bool preserved = false;  // says xml:space="preserve"
  std::string text;
  std::string run_open, run_props;
  bool splittable = false;  // the direct child of a run outside any tracked change
};

// A tracked deletion, before the `position`-th character of the text.
struct Deletion {
  std::size_t position = 0;
  std::string open, text;
};

struct Reading {
  std::vector<Unit> units;
  std::vector<TextElement> elements;
  std::vector<Deletion> deletions;
  std::unordered_set<std::string> bookmarks;  // the names its bookmarks start
};

// Elements whose content is the paragraph's text: the walk goes into them. Every other
// element (properties, drawings, field instructions) is passed over whole.
bool holds_text(std::string_view n) {
  static const std::unordered_set<std::string_view> names = {
      "p", "r", "hyperlink", "sdt", "sdtContent", "smartTag", "customXml", "fldSimple", "ins", "moveTo", "ruby",
      "rubyBase", "dir", "bdo"};
  return names.contains(n);
}

// Where a run may be split around a tracked change of its text.
bool holds_changes(std::string_view n) {
  return n == "p" || n == "hyperlink" || n == "sdtContent" || n == "smartTag" || n == "customXml";
}

// A character element of a run and the character the model's text holds for it.
std::string_view character_of(std::string_view n) {
  if (n == "tab") return "\t";
  if (n == "noBreakHyphen") return "\u2011";
  if (n == "softHyphen") return "\u00AD";
  if (n == "sym") return "\uFFFD";
  return {};
}

// The text of an element's text children (`w:delText` of a deletion).
std::string text_of(std::string_view xml, std::string_view local) {
  XmlReader reader(xml);
  std::string out;
  int inside = 0;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::Start && source_local_name(e.name) == local) ++inside;
    else if (e.kind == XmlEventKind::End && source_local_name(e.name) == local) --inside;
    else if (inside > 0 && (e.kind == XmlEventKind::Text || e.kind == XmlEventKind::CData)) out.append(e.body);
    else if (inside > 0 && e.kind == XmlEventKind::Reference) out += xml_unescape("&" + std::string(e.name) + ";");
  }
  return out;
}

// The text of a paragraph or of a paragraph's content, character by character, in the
// elements of the main namespace's `prefix`.
std::optional<Reading> read_text(std::string_view xml, std::string_view prefix) {
  Reading out;
  XmlReader reader(xml);
  struct Open {
    std::string_view tag, name;
    bool fixes = false;  // a simple field or ruby: its text is not changed in place
  };
  std::vector<Open> open;  // the containers open now
  std::string run_look, run_open;
  std::vector<std::string_view> insertions;  // the start tags of the tracked insertions open
  int fields = 0, fixed = 0;  // complex fields open; simple fields and ruby open
  int runs = -1;
  // A run's looks: its properties and the containers around it, but for tracked insertions,
  // which are told apart on their own.
  const auto look = [&] {
    std::string out;
    for (const Open& o : open)
      if (o.name != "ins" && o.name != "moveTo") out += o.tag;
    return out + run_look;
  };
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::End) {
      if (open.empty()) return std::nullopt;
      if (open.back().fixes) --fixed;
      if (open.back().name == "ins" || open.back().name == "moveTo") insertions.pop_back();
      open.pop_back();
      continue;
    }
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    const std::string_view n = source_local_name(e.name);
    const std::string_view tag = xml.substr(e.begin, e.end - e.begin);
    const bool own = prefix_of(e.name) == prefix;
    if (own && n == "rPr" && !open.empty() && open.back().name == "r") {
      if (e.kind == XmlEventKind::Start) {
        const XmlEvent end = reader.skip_element();
        if (end.kind != XmlEventKind::End) return std::nullopt;
        run_look = std::string(xml.substr(e.begin, end.end - e.begin));
      } else {
        run_look = std::string(tag);
      }
      continue;
    }
    if (own && n == "t" && e.kind == XmlEventKind::Start) {
      TextElement t;
      t.open_begin = e.begin;
      t.open_end = e.end;
      t.preserved = tag.find("xml:space=\"preserve\"") != std::string_view::npos ||
                    tag.find("xml:space='preserve'") != std::string_view::npos;
      for (XmlEvent c = reader.next();; c = reader.next()) {
        if (c.kind == XmlEventKind::End) {
          t.close_begin = c.begin;
          t.close_end = c.end;
          break;
        }
        if (c.kind == XmlEventKind::Text || c.kind == XmlEventKind::CData) t.text.append(c.body);
        else if (c.kind == XmlEventKind::Reference) t.text += xml_unescape("&" + std::string(c.name) + ";");
        else if (c.kind != XmlEventKind::Comment) return std::nullopt;
      }
      t.run_open = run_open;
      t.run_props = run_look;
      t.splittable = open.size() >= 2 && open.back().name == "r" && holds_changes(open[open.size() - 2].name) &&
                     insertions.empty() && fields == 0 && fixed == 0;
      const int element = static_cast<int>(out.elements.size());
      const std::string key = look();
      const std::string ins = insertions.empty() ? std::string() : std::string(insertions.back());
      for (std::size_t i = 0; i < t.text.size();) {
        std::size_t j = i + 1;
        while (j < t.text.size() && (static_cast<unsigned char>(t.text[j]) & 0xC0) == 0x80) ++j;
        out.units.push_back(
            {t.text.substr(i, j - i), element, i, key, fields > 0 || fixed > 0, runs, !insertions.empty(), ins});
        i = j;
      }
      out.elements.push_back(std::move(t));
      continue;
    }
    if (own && e.kind == XmlEventKind::Empty) {
      if (n == "fldChar") {
        const auto type = tag.find("fldCharType=\"begin\"") != std::string_view::npos ? 1
                          : tag.find("fldCharType=\"end\"") != std::string_view::npos ? -1
                                                                                       : 0;
        fields += type;
        if (fields < 0) return std::nullopt;
      } else if (n == "bookmarkStart") {
        out.bookmarks.insert(attr_value(e, std::string(prefix) + ":name").value_or(""));
      } else if (const std::string_view c = character_of(n); !c.empty()) {
        out.units.push_back({std::string(c), -1, 0, look(), true, runs, !insertions.empty(),
                             insertions.empty() ? std::string() : std::string(insertions.back())});
      }
      continue;
    }
    if (own && e.kind == XmlEventKind::Start && (n == "del" || n == "moveFrom")) {
      const XmlEvent end = reader.skip_element();
      if (end.kind != XmlEventKind::End) return std::nullopt;
      out.deletions.push_back({out.units.size(), std::string(tag), text_of(xml.substr(e.begin, end.end - e.begin), "delText")});
      continue;
    }
    if (own && e.kind == XmlEventKind::Start && holds_text(n)) {
      const bool fixes = n == "fldSimple" || n == "ruby";
      if (fixes) ++fixed;
      if (n == "r") run_look.clear(), run_open = std::string(tag), ++runs;
      if (n == "ins" || n == "moveTo") insertions.push_back(tag);
      open.push_back({tag, n, fixes});
      continue;
    }
    if (e.kind == XmlEventKind::Start && reader.skip_element().kind != XmlEventKind::End) return std::nullopt;
  }
  if (reader.error() != XmlError::None || !open.empty()) return std::nullopt;
  return out;
}

// A text element's start tag, saying xml:space="preserve" where its text needs it.
std::string text_open(std::string_view open, bool preserved, std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  // Spaces at either end of a text element are kept only where it says so.
  if (preserved || text.empty() || !(space(text.front()) || space(text.back()))) return std::string(open);
  return std::string(open.substr(0, open.size() - 1)) + " xml:space=\"preserve\">";
}

// A change mark's start tag with a revision id of the file's own.
std::optional<std::string> with_id(std::string_view tag, std::uint64_t id) {
  const auto at = tag.find(" w:id=\"");
  if (at == std::string_view::npos) return std::nullopt;
  const auto start = at + 7;
  const auto close = tag.find('"', start);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(tag.substr(0, start)) + std::to_string(id) + std::string(tag.substr(close));
}

}  // namespace

std::optional<std::string> source_text_edited(std::string_view paragraph, std::string_view written,
                                              std::uint64_t& next_id) {
  XmlReader head(paragraph);
  const XmlEvent p = head.next();
  if ((p.kind != XmlEventKind::Start && p.kind != XmlEventKind::Empty) || source_local_name(p.name) != "p")
    return std::nullopt;
  const std::string_view prefix = prefix_of(p.name);
  const auto source = read_text(paragraph, prefix);
  const auto model = read_text(written, "w");
  if (!source || !model) return std::nullopt;
  // A bookmark the model names in the paragraph (one a cross-reference elsewhere points at)
  // that the file's paragraph lacks would leave that reference pointing nowhere.
  for (const std::string& name : model->bookmarks)
    if (!source->bookmarks.contains(name)) return std::nullopt;
  const std::vector<Unit>& s = source->units;
  const std::vector<Unit>& m = model->units;
  std::size_t before = 0, after = 0;
  while (before < s.size() && before < m.size() && s[before].bytes == m[before].bytes) ++before;
  while (after < s.size() - before && after < m.size() - before &&
         s[s.size() - 1 - after].bytes == m[m.size() - 1 - after].bytes)
    ++after;
  // Text typed or deleted beside text that reads the same (a word typed after the same
  // word) could stand at more than one place: it goes where one run holds it whole, with
  // the model's text beside it for a typing.
  const auto slide = [&](const std::vector<Unit>& longer, std::size_t length, auto&& holds) {
    for (std::size_t q = before;; --q) {
      if (holds(q)) return q;
      if (q == 0 || longer[q - 1].bytes != longer[q - 1 + length].bytes) return before;
    }
  };
  if (before + after == s.size() && m.size() > s.size()) {
    const std::size_t length = m.size() - s.size();
    before = slide(m, length, [&](std::size_t q) {
      for (std::size_t k = q; k < q + length; ++k)
        if (m[k].run != m[q].run) return false;
      return (q > 0 && m[q - 1].run == m[q].run) || (q + length < m.size() && m[q + length].run == m[q].run);
    });
    after = s.size() - before;
  } else if (before + after == m.size() && s.size() > m.size()) {
    const std::size_t length = s.size() - m.size();
    before = slide(s, length, [&](std::size_t q) {
      for (std::size_t k = q; k < q + length; ++k)
        if (s[k].element != s[q].element) return false;
      return true;
    });
    after = m.size() - before;
  }
  const std::size_t gone_end = s.size() - after, typed_end = m.size() - after;
  // Where a character of the source outside the change stands in the model's text, and a
  // place between characters.
  const auto in_model = [&](std::size_t k) { return k < before ? k : k - gone_end + typed_end; };
  const auto place_in_model = [&](std::size_t k) { return k <= before ? k : k - gone_end + typed_end; };

  // Text outside the change keeps its tracked insertions, and the tracked deletions stand
  // where they stood: an accepted or rejected change is no edit of text alone.
  for (std::size_t k = 0; k < s.size(); ++k)
    if ((k < before || k >= gone_end) && s[k].inserted != m[in_model(k)].inserted) return std::nullopt;
  std::string gone;
  for (std::size_t k = before; k < gone_end; ++k) {
    if (s[k].element < 0 || s[k].fixed) return std::nullopt;
    gone += s[k].bytes;
  }
  const Deletion* tracked_deletion = nullptr;
  {
    std::size_t j = 0;
    for (const Deletion& d : model->deletions) {
      const bool kept = j < source->deletions.size() && source->deletions[j].text == d.text &&
                        (source->deletions[j].position <= before || source->deletions[j].position >= gone_end) &&
                        (place_in_model(source->deletions[j].position) == d.position ||
                         (before == gone_end && source->deletions[j].position == before &&
                          (d.position == before || d.position == typed_end)));
      if (kept) {
        ++j;
      } else if (!tracked_deletion && !gone.empty() && d.position == before && d.text == gone) {
        tracked_deletion = &d;
      } else {
        return std::nullopt;
      }
    }
    if (j != source->deletions.size()) return std::nullopt;
  }
  if (before == gone_end && before == typed_end) return std::string(paragraph);

  std::string typed;
  for (std::size_t k = before; k < typed_end; ++k) {
    if (m[k].element < 0 || m[k].fixed || m[k].look != m[before].look || m[k].ins != m[before].ins) return std::nullopt;
    typed += m[k].bytes;
  }
  // Typed text joins the run before the place when the model gives it that run's looks,
  // else the run after it.
  std::optional<std::size_t> after_unit, before_unit;
  if (!typed.empty()) {
    const std::string& look = m[before].look;
    if (before > 0 && m[before - 1].look == look && s[before - 1].element >= 0 && !s[before - 1].fixed)
      after_unit = before - 1;
    else if (after > 0 && m[typed_end].look == look && s[gone_end].element >= 0 && !s[gone_end].fixed)
      before_unit = gone_end;
    else
      return std::nullopt;
  }
  // Typed under tracking: the model holds it in an insertion of its own, which the run
  // beside it is not in.
  const std::size_t join = after_unit ? *after_unit : before_unit.value_or(0);
  const bool tracked_insertion = !typed.empty() && m[before].inserted && m[before].ins != m[in_model(join)].ins;
  if (tracked_insertion || tracked_deletion) {
    // A change mark is split out of the one run that holds the place; the file must name
    // Word's namespace as the model does.
    if (prefix != "w" || (tracked_insertion && !gone.empty()) || (tracked_deletion && !typed.empty())) return std::nullopt;
  }
  if (tracked_insertion && (s[join].inserted || !source->elements[s[join].element].splittable)) return std::nullopt;
  if (tracked_deletion) {
    if (s[before].inserted || !source->elements[s[before].element].splittable) return std::nullopt;
    for (std::size_t k = before; k < gone_end; ++k)
      if (s[k].element != s[before].element) return std::nullopt;
  }

  std::vector<std::string> texts(source->elements.size());
  std::optional<std::size_t> split_at;  // in the text of the element the tracked change splits
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k].element < 0) continue;  // a tab or hyphen, which stays where it is
    std::string& text = texts[s[k].element];
    if (tracked_deletion && k == before) split_at = text.size();
    if (before_unit == k) {
      if (tracked_insertion) split_at = text.size();
      else text += typed;
    }
    if (k < before || k >= gone_end || tracked_deletion) text += s[k].bytes;
    if (after_unit == k) {
      if (tracked_insertion) split_at = text.size();
      else text += typed;
    }
  }
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const TextElement& t = source->elements[i];
    const bool split = split_at && static_cast<int>(i) == s[tracked_deletion ? before : join].element;
    if (texts[i] == t.text && !split) continue;
    out.append(paragraph.substr(copied, t.open_begin - copied));
    const std::string_view open = paragraph.substr(t.open_begin, t.open_end - t.open_begin);
    const std::string_view close = paragraph.substr(t.close_begin, t.close_end - t.close_begin);
    copied = t.close_end;
    const std::string& text = texts[i];
    if (!split) {
      out += text_open(open, t.preserved, text);
      out += escape_xml_text(text);
      out += close;
      continue;
    }
    // The run is closed at the place, the change stands in a run of the same looks, and the
    // rest of the text goes on in a run like the first.
    const std::size_t cut = *split_at, rest = cut + (tracked_deletion ? gone.size() : 0);
    const std::string head = text.substr(0, cut), tail = text.substr(rest);
    const auto mark = with_id(tracked_deletion ? std::string_view(tracked_deletion->open) : std::string_view(m[before].ins),
                              next_id);
    if (!mark) return std::nullopt;
    ++next_id;
    const std::string element = tracked_deletion ? "w:del" : "w:ins";
    const std::string inner = tracked_deletion ? "<w:delText xml:space=\"preserve\">" + escape_xml_text(gone) + "</w:delText>"
                                               : "<w:t xml:space=\"preserve\">" + escape_xml_text(typed) + "</w:t>";
    out += text_open(open, t.preserved, head) + escape_xml_text(head) + std::string(close);
    out += "</" + std::string(prefix) + ":r>" + *mark + "<w:r>" + t.run_props + inner + "</w:r></" + element + ">";
    out += t.run_open + t.run_props;
    if (!tail.empty()) out += text_open(open, t.preserved, tail) + escape_xml_text(tail) + std::string(close);
  }
  out.append(paragraph.substr(copied));
  return out;
}

}  // namespace quelt::docx

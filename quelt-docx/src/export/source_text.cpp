// An edited paragraph written from its own source, its text changed where the model's
// text of it changed.
#include "export/source_text.hpp"

#include <string>
#include <unordered_set>
#include <vector>

#include "source/source.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

std::string_view prefix_of(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// One character of a paragraph's text as it reads: from a text element (`element`) or a
// tab or hyphen element (-1), with the looks of the run that holds it; `fixed`: not to be
// changed in place (a tab or hyphen, a field's result).
struct Unit {
  std::string bytes;
  int element = -1;
  std::string look;
  bool fixed = false;
  int run = -1;  // which run of the text holds it
};

// A text element of the paragraph: where its start tag and its content stand, and its text.
struct TextElement {
  std::size_t open_begin = 0, open_end = 0, close_begin = 0;
  bool preserved = false;  // says xml:space="preserve"
  std::string text;
};

struct Reading {
  std::vector<Unit> units;
  std::vector<TextElement> elements;
};

// Elements whose content is the paragraph's text: the walk goes into them. Every other
// element (properties, drawings, deleted text, field instructions) is passed over whole.
bool holds_text(std::string_view n) {
  static const std::unordered_set<std::string_view> names = {
      "p", "r", "hyperlink", "sdt", "sdtContent", "smartTag", "customXml", "fldSimple", "ins", "moveTo", "ruby",
      "rubyBase", "dir", "bdo"};
  return names.contains(n);
}

// A character element of a run and the character the model's text holds for it.
std::string_view character_of(std::string_view n) {
  if (n == "tab") return "\t";
  if (n == "noBreakHyphen") return "\u2011";
  if (n == "softHyphen") return "\u00AD";
  if (n == "sym") return "\uFFFD";
  return {};
}

// The text of a paragraph or of a paragraph's content, character by character, in the
// elements of the main namespace's `prefix`.
std::optional<Reading> read_text(std::string_view xml, std::string_view prefix) {
  Reading out;
  XmlReader reader(xml);
  std::vector<std::string> context;  // the start tags of the containers open now
  std::string run_look;
  int fields = 0, fixed = 0;  // complex fields open; simple fields and ruby open
  int runs = -1;
  std::vector<bool> fixing;   // per open container, whether it counts in `fixed`
  std::vector<std::string_view> names;  // their local names
  const auto look = [&] {
    std::string out;
    for (std::size_t k = 0; k < context.size(); ++k) out += context[k];
    return out + run_look;
  };
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::End) {
      if (context.empty()) return std::nullopt;
      if (fixing.back()) --fixed;
      context.pop_back();
      fixing.pop_back();
      names.pop_back();
      continue;
    }
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    const std::string_view n = source_local_name(e.name);
    const std::string_view tag = xml.substr(e.begin, e.end - e.begin);
    const bool own = prefix_of(e.name) == prefix;
    if (own && n == "rPr" && !names.empty() && names.back() == "r") {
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
          break;
        }
        if (c.kind == XmlEventKind::Text || c.kind == XmlEventKind::CData) t.text.append(c.body);
        else if (c.kind == XmlEventKind::Reference) t.text += xml_unescape("&" + std::string(c.name) + ";");
        else if (c.kind != XmlEventKind::Comment) return std::nullopt;
      }
      const int element = static_cast<int>(out.elements.size());
      const std::string key = look();
      for (std::size_t i = 0; i < t.text.size();) {
        std::size_t j = i + 1;
        while (j < t.text.size() && (static_cast<unsigned char>(t.text[j]) & 0xC0) == 0x80) ++j;
        out.units.push_back({t.text.substr(i, j - i), element, key, fields > 0 || fixed > 0, runs});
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
      } else if (const std::string_view c = character_of(n); !c.empty()) {
        out.units.push_back({std::string(c), -1, look(), true, runs});
      }
      continue;
    }
    if (own && e.kind == XmlEventKind::Start && holds_text(n)) {
      const bool fixes = n == "fldSimple" || n == "ruby";
      if (fixes) ++fixed;
      if (n == "r") run_look.clear(), ++runs;
      context.emplace_back(tag);
      fixing.push_back(fixes);
      names.push_back(n);
      continue;
    }
    if (e.kind == XmlEventKind::Start && reader.skip_element().kind != XmlEventKind::End) return std::nullopt;
  }
  if (reader.error() != XmlError::None || !context.empty()) return std::nullopt;
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::optional<std::string> source_text_edited(std::string_view paragraph, std::string_view written) {
  XmlReader head(paragraph);
  const XmlEvent p = head.next();
  if ((p.kind != XmlEventKind::Start && p.kind != XmlEventKind::Empty) || source_local_name(p.name) != "p")
    return std::nullopt;
  const auto source = read_text(paragraph, prefix_of(p.name));
  const auto model = read_text(written, "w");
  if (!source || !model) return std::nullopt;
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
  if (before == gone_end && before == typed_end) return std::string(paragraph);
  for (std::size_t k = before; k < gone_end; ++k)
    if (s[k].element < 0 || s[k].fixed) return std::nullopt;
  std::string typed;
  for (std::size_t k = before; k < typed_end; ++k) {
    if (m[k].element < 0 || m[k].fixed || m[k].look != m[before].look) return std::nullopt;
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
  std::vector<std::string> texts(source->elements.size());
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k].element < 0) continue;  // a tab or hyphen, which stays where it is
    if (before_unit == k) texts[s[k].element] += typed;
    if (k < before || k >= gone_end) texts[s[k].element] += s[k].bytes;
    if (after_unit == k) texts[s[k].element] += typed;
  }
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const TextElement& t = source->elements[i];
    if (texts[i] == t.text) continue;
    out.append(paragraph.substr(copied, t.open_begin - copied));
    std::string_view open = paragraph.substr(t.open_begin, t.open_end - t.open_begin);
    const std::string& text = texts[i];
    // Spaces at either end of a text element are kept only where it says so.
    if (!t.preserved && !text.empty() && (is_space(text.front()) || is_space(text.back()))) {
      out.append(open.substr(0, open.size() - 1));
      out += " xml:space=\"preserve\">";
    } else {
      out.append(open);
    }
    out += escape_xml_text(text);
    copied = t.close_begin;
  }
  out.append(paragraph.substr(copied));
  return out;
}

}  // namespace quelt::docx

// An edited paragraph's own properties: the file's w:pPr with only what changed changed.
#include "export/source_props.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "source/source.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

// The children of w:pPr in the order Word's schema gives them.
constexpr std::array<std::string_view, 36> kOrder = {
    "pStyle",      "keepNext",        "keepLines",   "pageBreakBefore", "framePr",      "widowControl",
    "numPr",       "suppressLineNumbers", "pBdr",    "shd",             "tabs",         "suppressAutoHyphens",
    "kinsoku",     "wordWrap",        "overflowPunct", "topLinePunct",  "autoSpaceDE",  "autoSpaceDN",
    "bidi",        "adjustRightInd",  "snapToGrid",  "spacing",         "ind",          "contextualSpacing",
    "mirrorIndents", "suppressOverlap", "jc",        "textDirection",   "textAlignment", "textboxTightWrap",
    "outlineLvl",  "divId",           "cnfStyle",    "rPr",             "sectPr",       "pPrChange"};

int rank_of(std::string_view local) {
  for (std::size_t i = 0; i < kOrder.size(); ++i)
    if (kOrder[i] == local) return static_cast<int>(i);
  return -1;
}

// One child element of a w:pPr: its local name and bytes.
struct Child {
  std::string local;
  std::string bytes;
};

// The children of a w:pPr element (white space between them dropped, as it carries
// nothing); none when it does not read. `prefix` gets the element's namespace prefix.
std::optional<std::vector<Child>> children_of(std::string_view ppr, std::string& prefix) {
  std::vector<Child> out;
  if (ppr.empty()) return out;
  XmlReader reader(ppr);
  const XmlEvent top = reader.next();
  if ((top.kind != XmlEventKind::Start && top.kind != XmlEventKind::Empty) || source_local_name(top.name) != "pPr")
    return std::nullopt;
  const auto colon = top.name.find(':');
  prefix = colon == std::string_view::npos ? std::string() : std::string(top.name.substr(0, colon));
  if (top.kind == XmlEventKind::Empty) return out;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::End) return reader.next().kind == XmlEventKind::Eof ? std::optional(out) : std::nullopt;
    if (e.kind == XmlEventKind::Text) {
      for (const char c : e.body)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return std::nullopt;
      continue;
    }
    if (e.kind == XmlEventKind::Comment) continue;
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) return std::nullopt;
    std::size_t end = e.end;
    if (e.kind == XmlEventKind::Start) {
      const XmlEvent close = reader.skip_element();
      if (close.kind != XmlEventKind::End) return std::nullopt;
      end = close.end;
    }
    out.push_back({std::string(source_local_name(e.name)), std::string(ppr.substr(e.begin, end - e.begin))});
  }
  return std::nullopt;
}

// An element's attributes as written: each name with its quoted value.
struct Attribute {
  std::string name, quoted;
};

std::optional<std::vector<Attribute>> attributes_of(std::string_view element, std::string& name) {
  XmlReader reader(element);
  const XmlEvent e = reader.next();
  if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) return std::nullopt;
  // Only an element of attributes alone is changed attribute by attribute.
  if (e.kind == XmlEventKind::Start && reader.skip_element().end != element.size()) return std::nullopt;
  name = std::string(e.name);
  std::vector<Attribute> out;
  const std::string_view body = e.body;
  std::size_t i = 0;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (true) {
    while (i < body.size() && space(body[i])) ++i;
    if (i >= body.size()) break;
    const std::size_t eq = body.find('=', i);
    if (eq == std::string_view::npos) return std::nullopt;
    std::size_t n_end = eq;
    while (n_end > i && space(body[n_end - 1])) --n_end;
    std::size_t q = eq + 1;
    while (q < body.size() && space(body[q])) ++q;
    if (q >= body.size() || (body[q] != '"' && body[q] != '\'')) return std::nullopt;
    const std::size_t close = body.find(body[q], q + 1);
    if (close == std::string_view::npos) return std::nullopt;
    out.push_back({std::string(body.substr(i, n_end - i)), std::string(body.substr(q, close + 1 - q))});
    i = close + 1;
  }
  return out;
}

// A property of the paragraph and where it stands in w:pPr: a whole element, or some
// attributes of one (an indent or a spacing sets several properties at once).
struct Property {
  std::string_view element;
  std::vector<std::string_view> attributes;  // empty: the whole element
  bool (*changed)(const Block&, const Block&);
};

const std::vector<Property>& properties() {
  static const std::vector<Property> all = {
      {"pStyle", {}, [](const Block& a, const Block& b) { return a.style != b.style; }},
      {"keepNext", {}, [](const Block& a, const Block& b) { return a.keepNext != b.keepNext; }},
      {"keepLines", {}, [](const Block& a, const Block& b) { return a.keepTogether != b.keepTogether; }},
      {"widowControl", {}, [](const Block& a, const Block& b) { return a.noWidowControl != b.noWidowControl; }},
      {"suppressLineNumbers", {}, [](const Block& a, const Block& b) { return a.noLineNumbers != b.noLineNumbers; }},
      {"tabs", {}, [](const Block& a, const Block& b) { return a.tabs != b.tabs; }},
      {"bidi", {}, [](const Block& a, const Block& b) { return a.rtl != b.rtl; }},
      {"jc", {}, [](const Block& a, const Block& b) { return a.align != b.align; }},
      {"outlineLvl", {}, [](const Block& a, const Block& b) { return a.outline != b.outline; }},
      {"ind", {"left", "start", "leftChars", "startChars"},
       [](const Block& a, const Block& b) { return a.indentEm != b.indentEm; }},
      {"ind", {"firstLine", "hanging", "firstLineChars", "hangingChars"},
       [](const Block& a, const Block& b) { return a.firstLinePt != b.firstLinePt; }},
      {"ind", {"right", "end", "rightChars", "endChars"},
       [](const Block& a, const Block& b) { return a.indentRightTwips != b.indentRightTwips; }},
      {"spacing", {"before", "beforeLines", "beforeAutospacing"},
       [](const Block& a, const Block& b) { return a.spaceBeforePt != b.spaceBeforePt || a.spaceAuto != b.spaceAuto; }},
      {"spacing", {"after", "afterLines", "afterAutospacing"},
       [](const Block& a, const Block& b) { return a.spaceAfterPt != b.spaceAfterPt || a.spaceAuto != b.spaceAuto; }},
      {"spacing", {"line", "lineRule"}, [](const Block& a, const Block& b) { return a.lineHeight != b.lineHeight; }},
  };
  return all;
}

// The paragraph's own properties that this form changes, taken away: what is left must read
// the same before and after.
Block without_properties(const Block& b) {
  Block out = b;
  out.runs.clear();
  out.id = Text();
  out.sourceFrom = out.sourceTo = out.sourceCount = 0;
  out.sourceLooks = false;
  out.sourceProps = std::nullopt;
  out.style = std::string();
  out.keepNext = out.keepTogether = out.noWidowControl = out.noLineNumbers = out.rtl = false;
  out.tabs = {};
  out.align = Text();
  out.outline = std::nullopt;
  out.indentEm = 0;
  out.firstLinePt = std::nullopt;
  out.indentRightTwips = 0;
  out.spaceBeforePt = out.spaceAfterPt = std::nullopt;
  out.spaceAuto = Text();
  out.lineHeight = Text();
  return out;
}

const Child* find(const std::vector<Child>& children, std::string_view local) {
  for (const Child& c : children)
    if (c.local == local) return &c;
  return nullptr;
}

bool among(const std::vector<std::string_view>& names, std::string_view name) {
  for (const std::string_view n : names)
    if (n == source_local_name(name)) return true;
  return false;
}

}  // namespace

std::optional<std::string> source_props_edited(std::string_view source, std::string_view written, const Block& opened,
                                               const Block& now,
                                               const std::function<std::optional<std::string>(std::string_view)>& map) {
  if (opened.kind != "p" || now.kind != "p" || !(without_properties(opened) == without_properties(now))) return std::nullopt;
  std::string prefix = "w", model_prefix;
  auto own = children_of(source, prefix);
  const auto theirs = children_of(written, model_prefix);
  // The model's elements are written into the file's as they stand: the same prefix.
  if (!own || !theirs || (!source.empty() && prefix != "w") || (!written.empty() && model_prefix != "w")) return std::nullopt;
  // A change of properties the model tracks is no change of the file's properties alone.
  if (find(*theirs, "pPrChange") && !find(*own, "pPrChange")) return std::nullopt;
  // The paragraph's own list level goes with its style (a heading made a level higher): the
  // file's numPr would keep the old level, so such a paragraph is the model's.
  if (opened.style != now.style && find(*own, "numPr")) return std::nullopt;
  bool changed = false;
  for (const Property& property : properties()) {
    if (!property.changed(opened, now)) continue;
    changed = true;
    const Child* model = find(*theirs, property.element);
    std::optional<std::string> replacement;
    if (model) {
      replacement = map(model->bytes);
      if (!replacement) return std::nullopt;
    }
    auto at = std::find_if(own->begin(), own->end(), [&](const Child& c) { return c.local == property.element; });
    if (!property.attributes.empty()) {
      // Only this property's attributes change; the element's others stay as they are.
      std::string name = "w:" + std::string(property.element);
      std::vector<Attribute> taken, kept;
      if (replacement) {
        std::string ignored;
        auto attrs = attributes_of(*replacement, ignored);
        if (!attrs) return std::nullopt;
        for (Attribute& a : *attrs)
          if (among(property.attributes, a.name)) taken.push_back(std::move(a));
      }
      // The model's attributes of the property stand where the file's stood.
      bool placed = false;
      std::vector<Attribute> before;
      if (at != own->end()) {
        auto attrs = attributes_of(at->bytes, name);
        if (!attrs) return std::nullopt;
        before = *attrs;
        for (Attribute& a : *attrs) {
          if (!among(property.attributes, a.name)) {
            kept.push_back(std::move(a));
          } else if (!placed) {
            kept.insert(kept.end(), taken.begin(), taken.end());
            placed = true;
          }
        }
      }
      if (!placed) kept.insert(kept.end(), taken.begin(), taken.end());
      const auto same = [](const Attribute& x, const Attribute& y) { return x.name == y.name && x.quoted == y.quoted; };
      if (at != own->end() && std::equal(kept.begin(), kept.end(), before.begin(), before.end(), same)) continue;
      if (kept.empty()) {
        replacement.reset();
      } else {
        std::string element = "<" + name;
        for (const Attribute& a : kept) element += " " + a.name + "=" + a.quoted;
        replacement = element + "/>";
      }
    }
    if (at != own->end()) {
      if (replacement) at->bytes = std::move(*replacement);
      else own->erase(at);
      continue;
    }
    if (!replacement) continue;
    // A new element goes before the first of the file's that Word's order puts after it.
    const int rank = rank_of(property.element);
    auto place = std::find_if(own->begin(), own->end(), [&](const Child& c) { return rank_of(c.local) > rank; });
    own->insert(place, {std::string(property.element), std::move(*replacement)});
  }
  if (!changed) return std::string(source);
  if (own->empty()) return std::string();
  // The file's own start tag, and its children as they now are.
  std::string out;
  if (!source.empty()) {
    XmlReader reader(source);
    const XmlEvent top = reader.next();
    const std::string_view tag = source.substr(top.begin, top.end - top.begin);
    out = top.kind == XmlEventKind::Empty ? std::string(tag.substr(0, tag.size() - 2)) + ">" : std::string(tag);
  } else {
    out = "<w:pPr>";
  }
  for (const Child& c : *own) out += c.bytes;
  return out + "</" + prefix + ":pPr>";
}

}  // namespace quelt::docx

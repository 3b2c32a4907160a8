// Word's table styles kept for a save: rebuilt from an allow-list, never copied.
#include <algorithm>
#include <array>
#include <unicode/uchar.h>
#include <unordered_map>

#include "keep/keep.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// One cap for several stages: reading keeps at most this many styles, and check_kept_table_styles
// looks at no more than this many pairs.
constexpr std::size_t kMaxStyles = 100;
// Limit on the rebuilt XML of a whole list, 256 KiB. At 32 KiB for one style, eight of the largest
// fill it exactly.
constexpr std::size_t kMaxTotalBytes = 262144;
constexpr std::size_t kMaxStyleBytes = 32768;
// Counted per style. A rejected element counts too, but not what lies inside an element that is
// skipped whole.
constexpr std::size_t kMaxElements = 3000;
// Levels count from 0 for the direct children of w:style. The deepest path the table allows, such
// as w:tblStylePr, w:pPr, w:pBdr, w:top, takes levels 0 to 3.
constexpr std::size_t kSkipLevel = 7;
constexpr std::size_t kMaxValueChars = 160;
constexpr std::size_t kMaxChainSteps = 24;

constexpr std::array<std::string_view, 13> kRegions = {
    "wholeTable", "firstRow",  "lastRow",   "firstCol", "lastCol", "band1Vert", "band2Vert",
    "band1Horz",  "band2Horz", "neCell",    "nwCell",   "seCell",  "swCell"};

// A parent is written with its prefix and its children without, because is_allowed_style_child
// cuts "w:" off the child before comparing. An initializer_list only points at its strings, so a
// row must be built from lists that live as long as the table.
struct Allowed {
  std::string_view parent;
  std::initializer_list<std::string_view> children;
};

// Paragraph, run, cell and table borders share this list, so a side added here becomes allowed in
// all four.
const std::initializer_list<std::string_view> kBorderSides = {
    "top", "left", "bottom", "right", "start", "end", "insideH", "insideV", "between", "bar", "tl2br", "tr2bl"};
const std::initializer_list<std::string_view> kMarginSides = {"top", "left", "bottom", "right", "start", "end"};

// An element without a row here may be kept itself but can have no children. Because w:tblStylePr
// is listed under w:style alone, regions cannot nest.
const std::array<Allowed, 14>& allowed_table() {
  static const std::array<Allowed, 14> table = {{
      {"w:style",
       {"name", "basedOn", "uiPriority", "semiHidden", "unhideWhenUsed", "qFormat", "locked", "pPr", "rPr", "tblPr",
        "trPr", "tcPr", "tblStylePr"}},
      {"w:tblStylePr", {"pPr", "rPr", "tblPr", "trPr", "tcPr"}},
      {"w:pPr",
       {"keepNext", "keepLines", "pageBreakBefore", "widowControl", "suppressLineNumbers", "pBdr", "shd", "tabs",
        "suppressAutoHyphens", "kinsoku", "wordWrap", "overflowPunct", "topLinePunct", "autoSpaceDE", "autoSpaceDN",
        "bidi", "adjustRightInd", "snapToGrid", "spacing", "ind", "contextualSpacing", "mirrorIndents", "jc",
        "textDirection", "textAlignment", "outlineLvl"}},
      {"w:rPr",
       {"rFonts", "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike", "outline", "shadow", "emboss",
        "imprint", "noProof", "snapToGrid", "vanish", "webHidden", "color", "spacing", "w", "kern", "position", "sz",
        "szCs", "highlight", "u", "effect", "bdr", "shd", "fitText", "vertAlign", "rtl", "cs", "em", "lang",
        "eastAsianLayout", "specVanish", "oMath"}},
      {"w:tblPr",
       {"tblStyleRowBandSize", "tblStyleColBandSize", "tblW", "jc", "tblCellSpacing", "tblInd", "tblBorders", "shd",
        "tblLayout", "tblCellMar", "tblLook"}},
      {"w:trPr", {"cantSplit", "trHeight", "tblHeader", "tblCellSpacing", "jc", "hidden"}},
      {"w:tcPr",
       {"tcW", "gridSpan", "tcBorders", "shd", "noWrap", "tcMar", "textDirection", "tcFitText", "vAlign", "hideMark"}},
      {"w:pBdr", kBorderSides},
      {"w:tcBorders", kBorderSides},
      {"w:tblBorders", kBorderSides},
      {"w:bdr", kBorderSides},
      {"w:tcMar", kMarginSides},
      {"w:tblCellMar", kMarginSides},
      {"w:tabs", {"tab"}},
  }};
  return table;
}

// One element of a kept style: no text nodes, attribute values unescaped.
struct StyleElement {
  std::string name;
  std::vector<TextPair> attrs;
  std::vector<StyleElement> children;

  // Gives the first match, as a pointer into attrs that goes stale once attrs is changed or
  // replaced.
  const std::string* attr(std::string_view key) const {
    for (const auto& [n, v] : attrs)
      if (n == key) return &v;
    return nullptr;
  }
};

bool is_allowed_style_child(std::string_view parent, std::string_view child) {
  if (!child.starts_with("w:")) return false;
  for (const Allowed& row : allowed_table()) {
    if (row.parent != parent) continue;
    return std::find(row.children.begin(), row.children.end(), child.substr(2)) != row.children.end();
  }
  return false;
}

// The element name is taken over untested, so a caller must hold it against the allow-list or
// "w:style" before keeping the result. A malformed or refused attribute is left out without
// costing the element its other attributes.
StyleElement style_element_from_tag(const XmlEvent& tag) {
  StyleElement el;
  el.name = std::string(tag.name);
  XmlAttributes walk(tag, true);
  XmlAttribute a;
  for (auto step = walk.next(a); step != XmlAttributes::Step::End; step = walk.next(a)) {
    if (step == XmlAttributes::Step::Malformed) continue;
    if (auto kept = keep_style_attribute(a.name, a.value)) el.attrs.push_back(std::move(*kept));
  }
  return el;
}

// Fills parent up to its end tag and then returns true. False means the input ended first, and
// parent is then incomplete. The counter is shared by all levels of one style, and text events are
// passed over.
bool read_style_children(XmlReader& reader, StyleElement& parent, std::size_t level, std::size_t& counter) {
  for (;;) {
    const XmlEvent e = reader.next();
    switch (e.kind) {
      case XmlEventKind::Start: {
        StyleElement child = style_element_from_tag(e);
        ++counter;
        // The 3000th element can still be kept and the 3001st cannot. A rejected element is
        // skipped with all its content, so the next end tag seen here is still the parent's own.
        if (counter <= kMaxElements && level != kSkipLevel && is_allowed_style_child(parent.name, child.name)) {
          if (!read_style_children(reader, child, level + 1, counter)) return false;
          parent.children.push_back(std::move(child));
        } else if (reader.skip_element().kind == XmlEventKind::Eof) {
          return false;
        }
        break;
      }
      case XmlEventKind::Empty: {
        StyleElement child = style_element_from_tag(e);
        ++counter;
        // No level test here: an empty element leads to no further recursion.
        if (counter <= kMaxElements && is_allowed_style_child(parent.name, child.name))
          parent.children.push_back(std::move(child));
        break;
      }
      case XmlEventKind::End: return true;
      case XmlEventKind::Eof: return false;
      default: break;
    }
  }
}

void write_element(const StyleElement& el, std::string& out) {
  out += '<';
  out += el.name;
  for (const auto& [name, value] : el.attrs) {
    out += ' ';
    out += name;
    out += "=\"";
    // Values were unescaped on reading, so they have to be escaped again here. Names go out as
    // they are, having passed the allow-list or the letters-and-digits test.
    out += xml_escape_text(value);
    out += '"';
  }
  if (el.children.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  for (const auto& child : el.children) write_element(child, out);
  out += "</";
  out += el.name;
  out += '>';
}

// Takes the element by value because it is trimmed in place before being written. Anything but a
// table style with a valid id gives nullopt.
std::optional<KeptTableStyle> build_kept_table_style(StyleElement el) {
  const std::string* type = el.attr("w:type");
  if (!type || *type != "table") return std::nullopt;
  const std::string* id_attr = el.attr("w:styleId");
  if (!id_attr || !is_valid_style_id(*id_attr)) return std::nullopt;
  KeptTableStyle style;
  style.id = *id_attr;
  std::vector<TextPair> attrs;
  // The head keeps four attributes at most by name, and the two flags only when on: "true" becomes
  // "1", while "0" is dropped. Replacing el.attrs below ends the life of what type and id_attr
  // point to, which is why the id was copied first.
  for (auto& [name, value] : el.attrs) {
    if (name == "w:type" || name == "w:styleId") attrs.emplace_back(name, value);
    else if ((name == "w:default" || name == "w:customStyle") && (value == "1" || value == "true"))
      attrs.emplace_back(name, "1");
  }
  el.attrs = std::move(attrs);
  // A conditional part without a known region in w:type is dropped; the rest of the style stays.
  std::erase_if(el.children, [](const StyleElement& c) {
    if (c.name != "w:tblStylePr") return false;
    const std::string* region = c.attr("w:type");
    return !region || std::find(kRegions.begin(), kRegions.end(), *region) == kRegions.end();
  });
  // Of children with the same name the first wins. w:tblStylePr is exempt, since a style has one
  // for each region it formats.
  std::vector<std::string> seen;
  std::vector<StyleElement> children;
  for (auto& c : el.children) {
    if (c.name != "w:tblStylePr") {
      if (std::find(seen.begin(), seen.end(), c.name) != seen.end()) continue;
      seen.push_back(c.name);
    }
    children.push_back(std::move(c));
  }
  el.children = std::move(children);
  // At most one w:basedOn is left by now. A base with an invalid id, or one naming the style
  // itself, leaves based_on empty.
  for (const auto& c : el.children) {
    if (c.name != "w:basedOn") continue;
    const std::string* val = c.attr("w:val");
    if (val && is_valid_style_id(*val) && *val != style.id) style.based_on = *val;
    break;
  }
  // Keeps field and XML in step: w:basedOn stays in the XML only when based_on is set.
  if (style.based_on.empty())
    std::erase_if(el.children, [](const StyleElement& c) { return c.name == "w:basedOn"; });
  write_element(el, style.xml);
  // Measured on the written XML, so escaping counts towards the size.
  if (style.xml.size() > kMaxStyleBytes) return std::nullopt;
  return style;
}

bool has_id(const std::vector<KeptTableStyle>& list, std::string_view id) {
  return std::any_of(list.begin(), list.end(), [&](const KeptTableStyle& s) { return s.id == id; });
}

}  // namespace

// Accepts 1 to 64 code points, each alphabetic or numeric in Unicode's sense or one of - . _ and
// so not limited to ASCII. "TableGrid" passes, "Table Grid" fails on the space, and an empty id
// fails on the count.
bool is_valid_style_id(std::string_view id) {
  std::size_t i = 0, count = 0;
  if (!is_valid_utf8(id)) return false;
  while (i < id.size()) {
    const char32_t c = next_utf8(id, i);
    ++count;
    if (count > 64) return false;
    if (c == '-' || c == '.' || c == '_') continue;
    const auto u = static_cast<UChar32>(c);
    if (!u_hasBinaryProperty(u, UCHAR_ALPHABETIC) && u_getIntPropertyValue(u, UCHAR_NUMERIC_TYPE) == U_NT_NONE)
      return false;
  }
  return count >= 1;
}

// Returns the name with its prefix and the value unescaped, or nullopt to drop the attribute.
// After "w:" at least one character is needed, and only ASCII letters and digits are allowed.
std::optional<TextPair> keep_style_attribute(std::string_view name_bytes, std::string_view raw_value) {
  std::string name = utf8_lossy(name_bytes);
  if (!name.starts_with("w:") || name.size() == 2) return std::nullopt;
  const std::string_view local = std::string_view(name).substr(2);
  if (!std::all_of(local.begin(), local.end(), [](char c) { return is_ascii_letter(c) || is_ascii_digit(c); }))
    return std::nullopt;
  if (local.starts_with("rsid")) return std::nullopt;
  // Unescaping has to come before the character test: "&#1;" is harmless text until it turns into
  // a control character that XML 1.0 forbids.
  std::string value = xml_unescape(utf8_lossy(raw_value));
  std::size_t i = 0, chars = 0;
  while (i < value.size()) {
    const char32_t c = next_utf8(value, i);
    // A value of 161 code points loses the whole attribute; nothing is cut short.
    if (++chars > kMaxValueChars) return std::nullopt;
    if (c < 0x20 ? (c != '\t' && c != '\n' && c != '\r') : (c == 0xFFFE || c == 0xFFFF)) return std::nullopt;
  }
  return TextPair{std::move(name), std::move(value)};
}

// Returns the styles in document order, the first of any repeated id winning. Input that breaks
// off still yields the styles finished before that point.
std::vector<KeptTableStyle> read_kept_table_styles(std::string_view styles_xml) {
  std::vector<KeptTableStyle> out;
  std::size_t total = 0;
  XmlReader reader(styles_xml);
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) return out;
    if ((e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) || e.name != "w:style") continue;
    StyleElement head = style_element_from_tag(e);
    if (e.kind == XmlEventKind::Empty) {
      auto style = build_kept_table_style(std::move(head));
      if (style && out.size() < kMaxStyles && !has_id(out, style->id)) out.push_back(std::move(*style));
      continue;
    }
    const std::string* type = head.attr("w:type");
    if (!type || *type != "table") {
      if (reader.skip_element().kind == XmlEventKind::Eof) return out;
      continue;
    }
    std::size_t counter = 0;
    if (!read_style_children(reader, head, 0, counter)) return out;
    auto style = build_kept_table_style(std::move(head));
    if (!style) continue;
    // Added before the limit is tested, so a refused style still uses up room. At 250000 bytes, a
    // style of 20000 brings the total to 270000, and even a tiny style with content after it is
    // refused.
    total += style->xml.size();
    if (out.size() >= kMaxStyles || total > kMaxTotalBytes || has_id(out, style->id)) continue;
    out.push_back(std::move(*style));
  }
}

// Picks the used styles and the styles they build on, directly or through others. Ids in used that
// are not among the kept styles are ignored.
std::vector<TextPair> select_kept_table_styles(const std::vector<KeptTableStyle>& styles,
                                               const std::vector<std::string>& used) {
  std::vector<std::string> work;
  for (const auto& id : used)
    if (has_id(styles, id)) work.push_back(id);
  // The list grows while it is walked, hence the index instead of an iterator. Looking a base up
  // in work before adding it makes a loop such as A on B on A end. The find_if cannot miss, as
  // only ids found in styles are put in.
  for (std::size_t i = 0; i < work.size() && work.size() <= kMaxStyles; ++i) {
    const auto it = std::find_if(styles.begin(), styles.end(), [&](const KeptTableStyle& s) { return s.id == work[i]; });
    const std::string& base = it->based_on;
    if (!base.empty() && has_id(styles, base) && std::find(work.begin(), work.end(), base) == work.end())
      work.push_back(base);
  }
  std::vector<TextPair> out;
  // Walking styles instead of work keeps their original order and gives a style used by several
  // tables just once.
  for (const auto& s : styles)
    if (std::find(work.begin(), work.end(), s.id) != work.end()) out.emplace_back(s.id, s.xml);
  return out;
}

// Only table blocks that name a style count. An empty rework leaves the XML as it is.
std::vector<TextPair> select_table_styles(const std::vector<KeptTableStyle>& kept, const std::vector<Block>& blocks,
                                          const std::function<std::string(std::string_view)>& rework) {
  std::vector<std::string> used;
  for (const Block& b : blocks)
    if (b.kind == "table" && !b.tableStyle.empty()) used.push_back(b.tableStyle);
  std::vector<TextPair> selected = select_kept_table_styles(kept, used);
  if (rework)
    for (auto& [id, xml] : selected) xml = rework(xml);
  // Comes after rework so that its output is parsed and rebuilt under the same limits. If rework
  // changes a style's id, the pair no longer matches and is dropped.
  return check_kept_table_styles(selected);
}

std::vector<TextPair> check_kept_table_styles(const std::vector<TextPair>& pairs) {
  std::vector<KeptTableStyle> survivors;
  std::size_t total = 0;
  for (std::size_t i = 0; i < pairs.size() && i < kMaxStyles; ++i) {
    auto read = read_kept_table_styles(pairs[i].second);
    // The XML of a pair must hold exactly one readable table style, and its id must equal the
    // pair's first part.
    if (read.size() != 1) continue;
    total += read[0].xml.size();
    if (read[0].id == pairs[i].first && total <= kMaxTotalBytes && !has_id(survivors, read[0].id))
      survivors.push_back(std::move(read[0]));
  }
  // Keys and pointers refer into survivors, which must not grow or be reordered from here on.
  std::unordered_map<std::string_view, const KeptTableStyle*> by_id;
  for (const auto& s : survivors) by_id.emplace(s.id, &s);
  std::vector<TextPair> out;
  for (const auto& s : survivors) {
    bool broken = false;
    if (!s.based_on.empty()) {
      if (!by_id.contains(s.based_on)) {
        broken = true;
      } else {
        std::string_view current = s.based_on;
        // Walks up the bases. For A on B on A, step 0 sees B and step 1 is back at A, so the link
        // is broken. For C on that loop, C never returns and the step limit ends the walk.
        // Twenty-four ancestors pass, a twenty-fifth does not.
        for (std::size_t steps = 0;; ++steps) {
          if (steps == kMaxChainSteps || current == s.id) {
            broken = true;
            break;
          }
          const auto it = by_id.find(current);
          if (it == by_id.end() || it->second->based_on.empty()) break;
          current = it->second->based_on;
        }
      }
    }
    std::string xml = s.xml;
    // Only the link goes; the style itself is still returned.
    if (broken) {
      // Spelled just as write_element writes a w:basedOn with w:val alone, escaping included, so
      // the two have to change together.
      const std::string link = "<w:basedOn w:val=\"" + xml_escape_text(s.based_on) + "\"/>";
      for (std::size_t at; (at = xml.find(link)) != std::string::npos;) xml.erase(at, link.size());
    }
    out.emplace_back(s.id, std::move(xml));
  }
  return out;
}

}  // namespace quelt::docx

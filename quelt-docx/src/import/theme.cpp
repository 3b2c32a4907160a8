/*
 * Turns a theme colour reference on an XML tag into a worked "RRGGBB" string, either on request or
 * by rewriting a whole piece of style XML. A name goes first through the settings' mapping, then
 * to a slot of the scheme, and the slot's colour is then tinted and shaded. Shading and style
 * rewriting both go through the same step, which decides whether the theme or the stated value
 * wins. The theme of the running import is held per thread, so it must be set on the thread that
 * later reads it.
 */
#include "import/theme.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "colour/colour.hpp"
#include "model/values.hpp"
#include "shape/shape.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

// Gives a two-digit hex byte as a fraction of 255, so "80" is 128/255, about 0.502. Any other
// length or a non-hex character gives none, which callers treat as an absent tint or shade.
std::optional<double> hex_byte_fraction(std::optional<std::string_view> two) {
  if (!two || two->size() != 2 || !is_ascii_hex_digit((*two)[0]) || !is_ascii_hex_digit((*two)[1])) return std::nullopt;
  const auto n = parse_hex_u32_owned(*two);
  if (!n) return std::nullopt;
  return static_cast<double>(*n) / 255.0;
}

// The first entry wins when a key occurs twice. The pointer refers into `list` and lasts only as
// long as that list is left unchanged.
const std::string* find_value(const std::vector<std::pair<std::string, std::string>>& list, std::string_view key) {
  for (const auto& [k, v] : list)
    if (k == key) return &v;
  return nullptr;
}

// The scheme slot a w:clrSchemeMapping value ("light1", "accent2", ...) stands for.
std::optional<std::string_view> scheme_slot(std::string_view index) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kSlots = {{
      {"dark1", "dk1"}, {"light1", "lt1"}, {"dark2", "dk2"}, {"light2", "lt2"}, {"accent1", "accent1"},
      {"accent2", "accent2"}, {"accent3", "accent3"}, {"accent4", "accent4"}, {"accent5", "accent5"},
      {"accent6", "accent6"}, {"hyperlink", "hlink"}, {"followedHyperlink", "folHlink"},
  }};
  for (const auto& [k, v] : kSlots)
    if (k == index) return v;
  return std::nullopt;
}

// A themeColor value that goes through the document's colour mapping, as the mapping's
// attribute name and the slot it maps to when the settings say nothing.
std::optional<std::pair<std::string_view, std::string_view>> mapped_name(std::string_view name) {
  // Each row holds the themeColor value, the mapping attribute without its "w:" prefix, and the
  // default index. "dark1", "light1", "dark2" and "light2" have no row, so they name their slot
  // directly and ignore the mapping.
  static constexpr std::array<std::array<std::string_view, 3>, 12> kMapped = {{
      {"background1", "bg1", "light1"}, {"text1", "t1", "dark1"},       {"background2", "bg2", "light2"},
      {"text2", "t2", "dark2"},         {"accent1", "accent1", "accent1"}, {"accent2", "accent2", "accent2"},
      {"accent3", "accent3", "accent3"}, {"accent4", "accent4", "accent4"}, {"accent5", "accent5", "accent5"},
      {"accent6", "accent6", "accent6"}, {"hyperlink", "hyperlink", "hyperlink"},
      {"followedHyperlink", "followedHyperlink", "followedHyperlink"},
  }};
  for (const auto& row : kMapped)
    if (row[0] == name) return std::pair{row[1], row[2]};
  return std::nullopt;
}

std::optional<std::string> attr_of(const XmlEvent& tag, std::string_view name) {
  return name.empty() ? std::nullopt : attr_value(tag, name);
}

thread_local WordTheme tl_theme = read_word_theme(std::nullopt, std::nullopt);

}  // namespace

WordTheme read_word_theme(std::optional<std::string_view> theme_xml, std::optional<std::string_view> settings_xml) {
  // `from_part` records that a theme part is present, whatever colours could be read from it.
  return word_theme_of(read_theme_colours(theme_xml), theme_xml.has_value(), settings_xml);
}

WordTheme word_theme_of(const std::vector<std::pair<std::string, std::string>>& scheme, bool from_part,
                        std::optional<std::string_view> settings_xml) {
  WordTheme out;
  out.from_part = from_part;
  for (const auto& [k, v] : scheme) out.scheme.emplace_back(k, ascii_upper(v));
  if (!settings_xml) return out;
  XmlReader reader(*settings_xml);
  for (XmlEvent tag = reader.next(); tag.kind != XmlEventKind::Eof; tag = reader.next()) {
    if ((tag.kind != XmlEventKind::Start && tag.kind != XmlEventKind::Empty) || tag.name != "w:clrSchemeMapping") continue;
    for (std::string_view key : {"bg1", "t1", "bg2", "t2", "accent1", "accent2", "accent3", "accent4", "accent5",
                                 "accent6", "hyperlink", "followedHyperlink"}) {
      // A value that names no slot is left out, so `theme_colour` falls back to the default in
      // `mapped_name` as if the attribute were absent.
      if (auto v = attr_value(tag, "w:" + std::string(key)); v && scheme_slot(*v)) out.mapping.emplace_back(key, *v);
    }
    // Only the first mapping element counts.
    break;
  }
  return out;
}

std::string tint_shade_colour(std::string_view hex, std::optional<std::string_view> tint,
                              std::optional<std::string_view> shade) {
  // Text that is no hex colour comes back unchanged, even when a tint or shade is given.
  if (!is_hex_colour(hex)) return std::string(hex);
  const auto t = hex_byte_fraction(tint), s = hex_byte_fraction(shade);
  if (!t && !s) return ascii_upper(hex);
  HslColour c = rgb_to_hsl(*read_hex_colour(hex));
  // The tint comes before the shade, and the order changes the result: with both at "80", a
  // luminance of 0.4 becomes about 0.699 and then 0.351.
  if (t) c.l = c.l * *t + (1 - *t);
  if (s) c.l = c.l * *s;
  c.l = std::clamp(c.l, 0.0, 1.0);
  return hex_colour(hsl_to_rgb(c));
}

std::optional<std::string> theme_colour(const WordTheme& theme, std::string_view name,
                                        std::optional<std::string_view> tint, std::optional<std::string_view> shade) {
  std::optional<std::string_view> slot = scheme_slot(name);
  // The mapping overrides the direct slot. "text1" with t1 mapped to "light1" gives "lt1", and
  // without an entry it gives "dk1" through the default "dark1".
  if (const auto mapped = mapped_name(name)) {
    const std::string* to = find_value(theme.mapping, mapped->first);
    slot = scheme_slot(to ? std::string_view(*to) : mapped->second);
  }
  if (!slot) return std::nullopt;
  const std::string* hex = find_value(theme.scheme, *slot);
  if (!hex || !is_hex_colour(*hex)) return std::nullopt;
  return tint_shade_colour(*hex, tint, shade);
}

std::optional<std::string> themed_colour(const WordTheme& theme, const XmlEvent& tag, const ThemedAttrs& attrs) {
  const auto name = attr_of(tag, attrs.theme);
  if (!name) return std::nullopt;
  if (!theme.from_part) {
    const auto stated = attr_of(tag, attrs.colour);
    if (stated && is_hex_colour(*stated)) return std::nullopt;
  }
  // These strings own the text that the views passed below refer to, so they must outlive the
  // call.
  const auto tint = attr_of(tag, attrs.tint), shade = attr_of(tag, attrs.shade);
  return theme_colour(theme, *name, tint ? std::optional<std::string_view>(*tint) : std::nullopt,
                      shade ? std::optional<std::string_view>(*shade) : std::nullopt);
}

std::optional<std::string> shading_colour(const WordTheme& theme, const XmlEvent& shd, bool* patterned) {
  // Cleared first, so that every early return leaves it false and only the fall-through at the end
  // sets it.
  if (patterned) *patterned = false;
  const auto val = attr_value(shd, "w:val");
  // The theme colour is tried first, then the stated one. A stated value that is no hex colour,
  // such as "auto", counts as none.
  const auto stated = [&](const ThemedAttrs& attrs) -> std::optional<std::string> {
    if (auto c = themed_colour(theme, shd, attrs)) return c;
    auto v = attr_value(shd, attrs.colour);
    if (v && is_hex_colour(*v)) return ascii_upper(*v);
    return std::nullopt;
  };
  const auto fill = stated(kThemedFill), colour = stated(kThemedLine);
  // A plain shading shows its fill. Solid is the pattern colour, which writers of a plain
  // fill leave "auto": the fill first there too.
  if (is_plain_shading(val)) return !fill && val && *val == "solid" ? colour : fill;
  // Reading `*val` from here on relies on `is_plain_shading` having accepted an absent value
  // above.
  if (*val == "nil") return std::nullopt;
  // The length check admits one or two digits after "pct". A number outside 1 to 95 falls through
  // and is reported as a pattern.
  if (val->size() >= 4 && val->size() <= 5 && val->starts_with("pct")) {
    const auto n = parse_u32_owned(val->substr(3));
    if (n && *n >= 1 && *n <= 95) {
      const std::string base = fill.value_or("FFFFFF"), dots = colour.value_or("000000");
      // The dots' share of each channel, rounded to the byte.
      int mixed[3];
      for (std::size_t i = 0; i < 6; i += 2) {
        const double b = *parse_hex_u32_owned(base.substr(i, 2)), d = *parse_hex_u32_owned(dots.substr(i, 2));
        // With a white fill, black dots and "pct25", each channel is 255 - 255 * 0.25 = 191.25,
        // rounded to 191, which gives "BFBFBF".
        mixed[i / 2] = std::clamp(static_cast<int>(std::lround(b + (d - b) * *n / 100.0)), 0, 255);
      }
      return hex_of_bytes(mixed[0], mixed[1], mixed[2]);
    }
  }
  if (patterned) *patterned = true;
  return std::nullopt;
}

std::string retheme_style_xml(std::string_view xml, const WordTheme& theme) {
  std::string out;
  out.reserve(xml.size() + 64);
  XmlReader reader(xml);
  // Offset in `xml` up to which the source has been dealt with. Text between changed tags is
  // copied verbatim from there, so untouched markup keeps its exact form.
  std::size_t copied = 0;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    const ThemedAttrs line = e.name == "w:color" ? kThemedText : kThemedLine;
    std::vector<std::pair<std::string_view, std::string>> set;
    if (auto c = themed_colour(theme, e, line)) set.emplace_back(line.colour, std::move(*c));
    // A w:shd can have two colours replaced in one tag, its pattern colour and its fill.
    if (e.name == "w:shd")
      if (auto c = themed_colour(theme, e, kThemedFill)) set.emplace_back(kThemedFill.colour, std::move(*c));
    if (set.empty()) continue;
    // The tag again, its attributes as written but the worked colours.
    std::string tag = "<" + std::string(e.name);
    XmlAttributes attrs(e, false);
    XmlAttribute a;
    for (auto step = attrs.next(a); step != XmlAttributes::Step::End; step = attrs.next(a)) {
      if (step != XmlAttributes::Step::Attribute) continue;
      auto hit = std::find_if(set.begin(), set.end(), [&](const auto& p) { return p.first == a.name; });
      tag += ' ';
      tag += a.name;
      tag += '=';
      tag += a.quote;
      if (hit != set.end()) {
        tag += hit->second;
        // An emptied name marks the colour as written, so the loop below appends only those whose
        // attribute the tag lacked.
        hit->first = {};
      } else {
        tag += a.value;
      }
      tag += a.quote;
    }
    for (const auto& [name, value] : set)
      if (!name.empty()) tag += " " + std::string(name) + "=\"" + value + "\"";
    tag += e.kind == XmlEventKind::Empty ? "/>" : ">";
    out.append(xml.substr(copied, e.begin - copied));
    out += tag;
    copied = e.end;
  }
  // After a read error the partly built output is dropped and the source is returned whole.
  if (reader.error() != XmlError::None) return std::string(xml);
  out.append(xml.substr(copied));
  return out;
}

void set_import_theme(WordTheme theme) { tl_theme = std::move(theme); }
// The reference is to this thread's one theme object, so a later `set_import_theme` on the thread
// changes what its holders see.
const WordTheme& import_theme() { return tl_theme; }

}  // namespace quelt::docx

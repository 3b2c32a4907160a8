/*
 * Turns single start tags from Word paragraph and run properties into optional-valued records,
 * then lays those records over one another to resolve inheritance. Each reader fetches attributes
 * through start_tag_attr, converts units and colours, and writes to the record it was given;
 * elements with no modelled member fall through to read_kept_properties, whose result is passed
 * back. Tags must arrive in document order, because border sides count only after their w:pBdr and
 * later elements overwrite earlier ones. The overlay functions then combine two records member by
 * member, and "clear" tab stops survive until drop_clear_tabs runs on the final result.
 */
#include "import/properties.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <unicode/ustring.h>
#include <utility>

#include "colour/colour.hpp"
#include "import/theme.hpp"
#include "keep/keep.hpp"
#include "model/value_texts.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

// A finite number in the readers' float grammar; infinities and NaN would poison every
// comparison downstream, so they count as unreadable.
std::optional<float> finite_float(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto v = parse_f32_owned(*text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// A size in half-points, or with its unit ("11pt").
std::optional<float> half_points_value(const std::optional<std::string>& text) {
  // A point is 20 twips or 2 half-points, so twips divided by 10 gives half-points: "11pt" is 220
  // twips, hence 22. A bare number is already in half-points and takes the path below.
  if (text)
    if (auto twips = universal_measure_twips(*text)) return static_cast<float>(*twips / 10.0);
  return finite_float(text);
}

std::optional<bool> on_off_attr(const XmlEvent& tag) { return on_off_value(start_tag_attr(tag, "w:val")); }

// ---- Paragraph rows --------------------------------------------------------------

std::string alignment_of(const std::optional<std::string>& val) {
  // The caller stores this result in an optional, so even the empty string counts as stated and
  // hides an inherited alignment. A missing value and any value not listed here end up as start
  // alignment in the same way.
  if (!val) return {};
  if (*val == "end" || *val == "right") return "right";
  if (*val == "center") return "center";
  if (*val == "both" || *val == "distribute") return "justify";
  return {};
}

void read_indents(ParaProps& props, const XmlEvent& tag) {
  // The fallback name is tried only when the primary attribute is absent, not when it is present
  // but unreadable. An attribute that is present but does not read resets the member to unset;
  // with neither attribute the member keeps its earlier value.
  auto side = [&](std::string_view primary, std::string_view fallback, std::optional<float>& member) {
    auto value = start_tag_attr(tag, primary);
    if (!value) value = start_tag_attr(tag, fallback);
    if (value) member = twips_value(value);
  };
  side("w:left", "w:start", props.indent_left);
  side("w:right", "w:end", props.indent_right);
  // A readable hanging indent beats w:firstLine and is stored negative: w:hanging="360" gives -18
  // points, while w:firstLine="720" alone gives 36. An unreadable w:hanging lets w:firstLine be
  // tried. Unlike the side indents above, this value is converted from twips to points.
  if (auto hanging = twips_value(start_tag_attr(tag, "w:hanging"))) {
    props.first_line = -*hanging / 20.0f;
  } else if (auto first = twips_value(start_tag_attr(tag, "w:firstLine"))) {
    props.first_line = *first / 20.0f;
  }
}

// The autospacing flag of one side and its value: an explicit value without the flag
// switches autospacing off; a flag of exactly "1" makes the value unread.
void read_spacing_side(ParaProps& props, const XmlEvent& tag, std::string_view flag_name, std::string_view value_name,
                       std::optional<bool>& autospacing, std::optional<float>& space) {
  const auto flag = start_tag_attr(tag, flag_name);
  const auto value = start_tag_attr(tag, value_name);
  // Three outcomes: flag "1" turns autospacing on, any other flag value turns it off, and no flag
  // turns it off only if a value is given. With neither attribute the member stays as it was, so
  // it can still be inherited.
  if (flag) {
    autospacing = *flag == "1";
  } else if (value) {
    autospacing = false;
  }
  if (flag && *flag == "1") return;
  // An unreadable or missing value leaves the earlier space in place; "240" becomes 12 points.
  if (auto v = twips_value(value)) space = *v / 20.0f;
  (void)props;
}

void read_spacing(ParaProps& props, const XmlEvent& tag) {
  read_spacing_side(props, tag, "w:beforeAutospacing", "w:before", props.before_autospacing, props.space_before);
  read_spacing_side(props, tag, "w:afterAutospacing", "w:after", props.after_autospacing, props.space_after);
  // The rule is looked at only when w:line reads, so line_spacing and line_at_least change
  // together or not at all. With "exact" or "atLeast" the number is twips, so 280 gives 14 points;
  // otherwise it counts 240ths of a line, so 360 gives a multiple of 1.5.
  if (auto line = twips_value(start_tag_attr(tag, "w:line"))) {
    const auto rule = start_tag_attr(tag, "w:lineRule");
    props.line_at_least = rule && *rule == "atLeast";
    if (rule && (*rule == "exact" || *rule == "atLeast")) {
      props.line_spacing = LineSetting::points(*line / 20.0f);
    } else {
      props.line_spacing = LineSetting::multiple(*line / 240.0f);
    }
  }
}

// w:val of a border side: drawn unless absent, "nil" or "none".
bool border_drawn(const XmlEvent& tag) {
  const auto val = start_tag_attr(tag, "w:val");
  return val && *val != "nil" && *val != "none";
}

// A border side's width (w:sz, eighths of a point, as Word bounds it) and its distance from
// the text (w:space, points), when they read.
void read_border_extent(const XmlEvent& tag, std::optional<float>& width, std::optional<float>& space) {
  // The clamp works in eighths of a point before the division, so widths end up between 0.25 and
  // 12 points: "4" gives 0.5 and "0" gives 0.25. An unreadable attribute leaves its member alone,
  // and finite_float keeps NaN away from std::clamp.
  if (auto sz = finite_float(start_tag_attr(tag, "w:sz"))) width = std::clamp(*sz, 2.0f, 96.0f) / 8.0f;
  if (auto sp = finite_float(start_tag_attr(tag, "w:space"))) space = std::clamp(*sp, 0.0f, 31.0f);
}

// A line's colour through the theme: "RRGGBB", or "" for auto and what does not read.
std::string line_colour(const XmlEvent& tag, const ThemedAttrs& attrs) {
  // A theme colour takes precedence over the plain colour attribute. That attribute must pass the
  // hex check, so "auto" falls through to the empty string, which callers store as a stated colour
  // that hides an inherited one.
  if (auto themed = themed_colour(import_theme(), tag, attrs)) return std::move(*themed);
  const auto stated = start_tag_attr(tag, attrs.colour);
  if (stated && is_hex_colour(*stated))
    return unicode_upper(*stated);
  return {};
}

// Appends one side as its name and four raw values, for example "w:top:single:4:1:auto;". Absent
// attributes still leave their colon, so fields keep their places, and sides are added in reading
// order. Two keys therefore match only if the sides were written alike and in the same order.
void add_border_side(ParaProps& props, const XmlEvent& tag) {
  std::string& key = props.border_key ? *props.border_key : props.border_key.emplace();
  key += tag.name;
  for (std::string_view attr : {"w:val", "w:sz", "w:space", "w:color"}) {
    key += ':';
    key += start_tag_attr(tag, attr).value_or("");
  }
  key += ';';
}

// The test is whether `upper` holds a value, not what the value is: a stated false, zero or empty
// string still wins over the base.
template <class T>
void overlay_member(std::optional<T>& out, const std::optional<T>& upper, const std::optional<T>& base) {
  out = upper ? upper : base;
}

// ---- Run rows --------------------------------------------------------------------


std::optional<bool>* run_flag(RunProps& props, std::string_view name) {
  if (name == "w:b") return &props.bold;
  if (name == "w:i") return &props.italic;
  if (name == "w:strike") return &props.strike;
  if (name == "w:noProof") return &props.no_proof;
  if (name == "w:vanish") return &props.hidden;
  if (name == "w:rtl") return &props.rtl;
  if (name == "w:caps") return &props.caps;
  if (name == "w:smallCaps") return &props.small_caps;
  if (name == "w:cs") return &props.cs;
  return nullptr;
}

// The complex-script font is read independently of the main font, and an empty name is ignored
// there. For the main font the first attribute present wins, in the order w:ascii, w:hAnsi,
// w:asciiTheme, w:hAnsiTheme; if none is present the earlier font stays.
void read_fonts(const XmlEvent& tag, RunProps& props) {
  if (auto v = start_tag_attr(tag, "w:cs"); v && !v->empty()) props.font_cs = std::move(*v);
  for (std::string_view name : {"w:ascii", "w:hAnsi"}) {
    if (auto v = start_tag_attr(tag, name)) {
      props.font = std::move(*v);
      return;
    }
  }
  for (std::string_view name : {"w:asciiTheme", "w:hAnsiTheme"}) {
    if (auto v = start_tag_attr(tag, name)) {
      // The "@" marks a theme font still to be resolved: "minorHAnsi" is stored as "@minorHAnsi".
      props.font = "@" + *v;
      return;
    }
  }
}

}  // namespace

std::optional<float> twips_value(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // A value with a unit is converted first, so "18pt" gives 360; a bare "360" is taken as twips
  // already and gives the same.
  if (auto twips = universal_measure_twips(*text)) return static_cast<float>(*twips);
  return finite_float(text);
}

// ---- Attributes ---------------------------------------------------------------------

std::optional<std::string> start_tag_attr(const XmlEvent& tag, std::string_view name) {
  // Repeat checking is off because the first match returns at once, so a later duplicate is never
  // reached.
  XmlAttributes attrs(tag, /*check_repeats=*/false);
  XmlAttribute a;
  for (;;) {
    const auto step = attrs.next(a);
    if (step == XmlAttributes::Step::End) return std::nullopt;
    // Steps that are neither an attribute nor the end are passed over, so one malformed attribute
    // does not hide those after it.
    if (step != XmlAttributes::Step::Attribute || a.name != name) continue;
    std::string text = utf8_lossy(a.value);
    std::string out;
    out.reserve(text.size());
    // A single pass that never rereads its own output: "&amp;lt;" becomes "&lt;" and stops there,
    // not "<".
    for (std::size_t i = 0; i < text.size();) {
      if (text.compare(i, 5, "&amp;") == 0) {
        out.push_back('&');
        i += 5;
      } else {
        out.push_back(text[i++]);
      }
    }
    return out;
  }
}

// ---- Paragraph properties -----------------------------------------------------------

bool read_para_prop(ParaProps& props, const XmlEvent& tag) {
  const std::string_view name = tag.name;
  if (name == "w:jc") {
    props.align = alignment_of(start_tag_attr(tag, "w:val"));
  } else if (name == "w:ind") {
    read_indents(props, tag);
  } else if (name == "w:spacing") {
    read_spacing(props, tag);
  } else if (name == "w:numId") {
    props.num_id = start_tag_attr(tag, "w:val");
  } else if (name == "w:ilvl") {
    const auto val = start_tag_attr(tag, "w:val");
    const auto n = val ? parse_u32_owned(*val) : std::nullopt;
    // Levels past the deepest are clamped, so "12" becomes 8. A missing or unreadable value clears
    // a level read earlier.
    props.ilvl = n ? std::optional<std::uint32_t>(std::min<std::uint32_t>(*n, 8)) : std::nullopt;
  } else if (name == "w:outlineLvl") {
    const auto val = start_tag_attr(tag, "w:val");
    const auto n = val ? parse_u32_owned(*val) : std::nullopt;
    // Unlike w:ilvl, an out-of-range level is not clamped: "8" is stored, but "9" leaves the
    // member unset, so an overlay takes the base's level.
    props.outline_level = n && *n < 9 ? n : std::nullopt;
  } else if (name == "w:keepNext") {
    props.keep_next = on_off_attr(tag);
  } else if (name == "w:keepLines") {
    props.keep_lines = on_off_attr(tag);
  } else if (name == "w:pageBreakBefore") {
    props.page_break_before = on_off_attr(tag);
  } else if (name == "w:contextualSpacing") {
    props.contextual_spacing = on_off_attr(tag);
    // The element goes two ways: the flag for the import's own use and a kept entry. The return
    // value is not needed, since the element counts as taken either way. w:widowControl below does
    // the same.
    read_kept_properties(tag, KeptPlace::Paragraph, props.kept);
  } else if (name == "w:bidi") {
    props.bidi = on_off_attr(tag);
  } else if (name == "w:widowControl") {
    props.widow_control = on_off_attr(tag);
    read_kept_properties(tag, KeptPlace::Paragraph, props.kept);
  } else if (name == "w:suppressLineNumbers") {
    props.suppress_line_numbers = on_off_attr(tag);
  } else if (name == "w:pBdr") {
    // Opens the gate for the side names tested below, which without it would go to the kept
    // properties. The key starts out empty but stated, so a w:pBdr with no sides still overrides
    // an inherited key.
    props.border_seen = true;
    props.border_key = std::string();
  } else if (props.border_seen && (name == "w:left" || name == "w:right" || name == "w:between" || name == "w:bar")) {
    add_border_side(props, tag);
  } else if (name == "w:top" && props.border_seen) {
    add_border_side(props, tag);
    props.border_top = border_drawn(tag);
    props.border_top_colour = line_colour(tag, kThemedLine);
    read_border_extent(tag, props.border_top_width, props.border_top_space);
  } else if (name == "w:bottom" && props.border_seen) {
    add_border_side(props, tag);
    props.border_bottom = border_drawn(tag);
    props.border_bottom_colour = line_colour(tag, kThemedLine);
    read_border_extent(tag, props.border_bottom_width, props.border_bottom_space);
  } else if (name == "w:shd") {
    // Stripes and crosses show as their fill.
    bool patterned = false;
    // The resolved shade comes first. If there is none but the shading is patterned, a six-byte
    // w:fill stands in, the length test ruling out "auto". When both fail, the empty string is
    // stored, which marks the paragraph as unshaded over any style's shade.
    auto shade = shading_colour(import_theme(), tag, &patterned);
    const auto fill = start_tag_attr(tag, "w:fill");
    if (!shade && patterned && fill && fill->size() == 6) shade = unicode_upper(*fill);
    props.shade = shade.value_or("");
  } else if (name == "w:tab") {
    read_tab_stop(props, tag);
  } else {
    return read_kept_properties(tag, KeptPlace::Paragraph, props.kept);
  }
  return true;
}

void read_tab_stop(ParaProps& props, const XmlEvent& tag) {
  std::string kind = start_tag_attr(tag, "w:val").value_or("left");
  // Synonyms are folded before the kind is checked, so the list of accepted kinds below needs only
  // one name for each.
  if (kind == "num" || kind == "start") kind = "left";
  if (kind == "end") kind = "right";
  const auto pos_text = start_tag_attr(tag, "w:pos");
  const auto whole = pos_text ? whole_twips(*pos_text) : std::nullopt;
  // The range check comes before the narrowing cast, so the position is known to fit 32 bits by
  // then.
  if (!whole || *whole < -kMaxTabPosition || *whole > kMaxTabPosition) return;
  const auto pos = static_cast<std::int32_t>(*whole);
  if (!is_one_of(kind, {"left", "right", "center", "decimal", "bar", "clear"})) return;
  // This cap also bounds the linear search in the erase below.
  if (props.tabs.size() >= kMaxReadTabStops) return;
  std::string leader = start_tag_attr(tag, "w:leader").value_or("");
  // An unknown leader costs only the leader; the stop itself is still added without one.
  if (!is_one_of(leader, {"dot", "heavy", "hyphen", "middleDot", "underscore"})) leader.clear();
  // Removing the old stop first keeps positions unique, which the overlay relies on. Reading
  // "left" at 720 and then "clear" at 720 leaves only the "clear" stop.
  std::erase_if(props.tabs, [&](const TabStop& t) { return t.pos == pos; });
  props.tabs.push_back(TabStop{pos, std::move(kind), std::move(leader)});
}

ParaProps overlay_para_props(const ParaProps& upper, const ParaProps& base) {
  ParaProps out;
  out.kept = upper.kept;
  // Positions looked up by binary search: a chain of styles may gather thousands of stops.
  std::vector<std::int32_t> upper_positions;
  upper_positions.reserve(upper.tabs.size());
  for (const TabStop& u : upper.tabs) upper_positions.push_back(u.pos);
  std::sort(upper_positions.begin(), upper_positions.end());
  // Base stops are copied only where the upper layer has none at that position. With base stops at
  // 720 and 1440 and an upper "clear" at 720, the result is the "clear" at 720 and the base's
  // 1440. The "clear" is carried along so it can also hide a stop in a layer below this base.
  for (const TabStop& t : base.tabs) {
    if (!std::binary_search(upper_positions.begin(), upper_positions.end(), t.pos)) out.tabs.push_back(t);
  }
  out.tabs.insert(out.tabs.end(), upper.tabs.begin(), upper.tabs.end());
  // Records hold their stops in reading order, and the upper ones were appended after the base's,
  // so the merged list needs sorting.
  std::stable_sort(out.tabs.begin(), out.tabs.end(), [](const TabStop& a, const TabStop& b) { return a.pos < b.pos; });
  overlay_member(out.align, upper.align, base.align);
  overlay_member(out.num_id, upper.num_id, base.num_id);
  overlay_member(out.indent_left, upper.indent_left, base.indent_left);
  overlay_member(out.outline_level, upper.outline_level, base.outline_level);
  overlay_member(out.ilvl, upper.ilvl, base.ilvl);
  overlay_member(out.space_before, upper.space_before, base.space_before);
  overlay_member(out.space_after, upper.space_after, base.space_after);
  overlay_member(out.first_line, upper.first_line, base.first_line);
  overlay_member(out.indent_right, upper.indent_right, base.indent_right);
  // The setting and its "at least" marker come from the same layer; mixing them could turn an
  // exact height into a minimum one.
  out.line_spacing = upper.line_spacing.is_set() ? upper.line_spacing : base.line_spacing;
  out.line_at_least = upper.line_spacing.is_set() ? upper.line_at_least : base.line_at_least;
  // This marker only matters while tags are being read. Resetting it also keeps it from making two
  // otherwise equal results differ under operator==.
  out.border_seen = false;
  overlay_member(out.keep_next, upper.keep_next, base.keep_next);
  overlay_member(out.keep_lines, upper.keep_lines, base.keep_lines);
  overlay_member(out.suppress_line_numbers, upper.suppress_line_numbers, base.suppress_line_numbers);
  overlay_member(out.bidi, upper.bidi, base.bidi);
  overlay_member(out.widow_control, upper.widow_control, base.widow_control);
  overlay_member(out.page_break_before, upper.page_break_before, base.page_break_before);
  overlay_member(out.before_autospacing, upper.before_autospacing, base.before_autospacing);
  overlay_member(out.after_autospacing, upper.after_autospacing, base.after_autospacing);
  overlay_member(out.contextual_spacing, upper.contextual_spacing, base.contextual_spacing);
  overlay_member(out.border_top, upper.border_top, base.border_top);
  overlay_member(out.border_bottom, upper.border_bottom, base.border_bottom);
  overlay_member(out.border_key, upper.border_key, base.border_key);
  overlay_member(out.border_top_colour, upper.border_top_colour, base.border_top_colour);
  overlay_member(out.border_bottom_colour, upper.border_bottom_colour, base.border_bottom_colour);
  overlay_member(out.border_top_width, upper.border_top_width, base.border_top_width);
  overlay_member(out.border_top_space, upper.border_top_space, base.border_top_space);
  overlay_member(out.border_bottom_width, upper.border_bottom_width, base.border_bottom_width);
  overlay_member(out.border_bottom_space, upper.border_bottom_space, base.border_bottom_space);
  overlay_member(out.shade, upper.shade, base.shade);
  return out;
}

ParaProps clone_para_props(const ParaProps& props) { return props; }

std::vector<TabStop> drop_clear_tabs(const std::vector<TabStop>& tabs) {
  std::vector<TabStop> out;
  for (const TabStop& t : tabs) {
    // Only stops that survive count towards the limit, so "clear" stops use none of it. On the
    // sorted output of an overlay, the stops kept are those with the lowest positions. Run this
    // after the last overlay, because a dropped "clear" can no longer hide a base stop.
    if (out.size() == kMaxResolvedTabStops) break;
    if (t.kind != "clear") out.push_back(t);
  }
  return out;
}

std::vector<TabStop> collect_tab_stops(const std::vector<TabStop>& tabs) { return drop_clear_tabs(tabs); }

// ---- Run properties -----------------------------------------------------------------

bool read_run_prop(const XmlEvent& tag, RunProps& props) {
  const std::string_view name = tag.name;
  const auto val = start_tag_attr(tag, "w:val");
  if (auto* flag = run_flag(props, name)) {
    *flag = on_off_value(val);
    if (name == "w:b" || name == "w:i") {
      // Turned off, kept too: the style the run stands in may turn it on.
      const std::string_view entry = name.substr(2);
      // The earlier entry ("b" or "i") is removed first, so a repeated element leaves only what
      // its last occurrence says. An unset flag does not compare equal to false, so only a flag
      // explicitly turned off is kept again.
      remove_kept_entries_named(props.kept, entry);
      if (*flag == false) read_kept_properties(tag, KeptPlace::Run, props.kept);
    }
  } else if (name == "w:u") {
    // Anything but "none" underlines, including a missing w:val.
    props.underline = !(val && *val == "none");
    props.underline_color = line_colour(tag, kThemedLine);
  } else if (name == "w:sz") {
    // Half-points to points: "22" gives 11. A size that does not read leaves the earlier one.
    if (auto half_points = half_points_value(val)) props.size_pt = *half_points * 0.5f;
  } else if (name == "w:szCs") {
    if (auto half_points = half_points_value(val)) props.size_cs_pt = *half_points * 0.5f;
  } else if (name == "w:bCs" || name == "w:iCs") {
    // Kept as well: the writer gives them back as they came.
    (name == "w:bCs" ? props.bold_cs : props.italic_cs) = on_off_value(val);
    // The call is made for its effect on the kept list; `|| true` reports the element as taken
    // whatever it returns.
    return read_kept_properties(tag, KeptPlace::Run, props.kept) || true;
  } else if (name == "w:color") {
    // Theme colour first, then "auto", then any six-byte value. "AUTO" is stored as a real value
    // so that it overrides an inherited colour; anything else leaves the member unchanged.
    if (auto themed = themed_colour(import_theme(), tag, kThemedText)) {
      props.color = std::move(*themed);
    } else if (val && *val == "auto") {
      props.color = "AUTO";
    } else if (val && val->size() == 6) {
      props.color = unicode_upper(*val);
    }
  } else if (name == "w:shd") {
    const auto fill = start_tag_attr(tag, "w:fill");
    bool patterned = false;
    // Shading and highlight share `background`, and the "hl" entry tells which one set it, so
    // taking a shading colour must drop that entry. When no colour results, both stay as they
    // were, unlike paragraph shading, which then stores an empty string.
    if (auto shade = shading_colour(import_theme(), tag, &patterned)) {
      props.background = std::move(*shade);
      remove_kept_entries_named(props.kept, "hl");
    } else if (patterned && fill && fill->size() == 6) {
      props.background = unicode_upper(*fill);
      remove_kept_entries_named(props.kept, "hl");
    }
  } else if (name == "w:highlight") {
    // A missing value is treated as yellow. "none" stores an empty background rather than
    // unsetting it, so it switches off a highlight inherited from a style.
    const std::string colour = val.value_or("yellow");
    props.background = colour == "none" ? std::string() : highlight_hex(colour);
    // Word's highlighter, not shading: the save gives it back as a highlight.
    if (colour == "none") remove_kept_entries_named(props.kept, "hl");
    else push_kept_entry(props.kept, "hl", "hl");
  } else if (name == "w:rFonts") {
    // The East Asian and complex-script fonts and the hint are kept for the writer.
    read_fonts(tag, props);
    read_kept_properties(tag, KeptPlace::Run, props.kept);
  } else if (name == "w:lang") {
    // A malformed tag clears the member, while the element is still offered to the kept properties
    // as written.
    props.lang = val && is_language_tag(*val) ? val : std::nullopt;
    read_kept_properties(tag, KeptPlace::Run, props.kept);
  } else if (name == "w:vertAlign") {
    props.vert_align = val;
  } else {
    return read_kept_properties(tag, KeptPlace::Run, props.kept);
  }
  return true;
}

std::string highlight_hex(std::string_view name) {
  for (const auto& c : kHighlightColours) {
    if (c.name == name) return std::string(c.hex);
  }
  return "FFFF00";
}

// A stated "off" beats an inherited "on": overlay bold false over base bold true gives false. Each
// new optional member of RunProps needs a line here, or it is lost in every merge.
RunProps merge_run_props(const RunProps& overlay, const RunProps& base) {
  RunProps out;
  out.kept = overlay.kept;
  overlay_member(out.vert_align, overlay.vert_align, base.vert_align);
  overlay_member(out.color, overlay.color, base.color);
  overlay_member(out.background, overlay.background, base.background);
  overlay_member(out.font, overlay.font, base.font);
  overlay_member(out.lang, overlay.lang, base.lang);
  overlay_member(out.size_pt, overlay.size_pt, base.size_pt);
  overlay_member(out.bold, overlay.bold, base.bold);
  overlay_member(out.italic, overlay.italic, base.italic);
  overlay_member(out.underline, overlay.underline, base.underline);
  overlay_member(out.underline_color, overlay.underline_color, base.underline_color);
  overlay_member(out.strike, overlay.strike, base.strike);
  overlay_member(out.no_proof, overlay.no_proof, base.no_proof);
  overlay_member(out.hidden, overlay.hidden, base.hidden);
  overlay_member(out.rtl, overlay.rtl, base.rtl);
  overlay_member(out.caps, overlay.caps, base.caps);
  overlay_member(out.small_caps, overlay.small_caps, base.small_caps);
  overlay_member(out.size_cs_pt, overlay.size_cs_pt, base.size_cs_pt);
  overlay_member(out.bold_cs, overlay.bold_cs, base.bold_cs);
  overlay_member(out.italic_cs, overlay.italic_cs, base.italic_cs);
  overlay_member(out.font_cs, overlay.font_cs, base.font_cs);
  overlay_member(out.cs, overlay.cs, base.cs);
  return out;
}

std::string unicode_upper(std::string_view text) {
  // Pure ASCII text, such as an ordinary hex colour, skips the conversion to UTF-16 and back.
  bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return ascii_upper(text);
  // Through UTF-16 and ICU's root-locale full case mapping ("ß" becomes "SS").
  std::u16string wide;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = next_utf8(text, i);
    if (c >= 0x10000) {
      // Code points above the basic plane become a surrogate pair: U+1F600 minus 0x10000 is
      // 0xF600, which splits into 0xD83D and 0xDE00.
      c -= 0x10000;
      wide.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      wide.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      wide.push_back(static_cast<char16_t>(c));
    }
  }
  // Full upper-casing can turn one UTF-16 unit into three, as with U+0390, so the buffer is sized
  // for that worst case and one call is enough.
  std::u16string upper(wide.size() * 3 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  // The empty locale name selects the root locale, so the result does not depend on the machine's
  // language settings; "i" becomes "I" even under Turkish.
  const int32_t n = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), wide.data(),
                                 static_cast<int32_t>(wide.size()), "", &status);
  if (U_FAILURE(status)) return ascii_upper(text);
  // Cuts the oversized buffer to the length ICU reported; otherwise the padding zeros would be
  // encoded too.
  upper.resize(static_cast<std::size_t>(n));
  std::string out;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    char32_t c = upper[i];
    // Joins a high surrogate with the low one after it into a single code point and skips the
    // second unit. The bounds test stops a high surrogate at the very end from reading past the
    // text.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < upper.size() && upper[i + 1] >= 0xDC00 && upper[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (upper[i + 1] - 0xDC00);
      ++i;
    }
    append_utf8(out, c);
  }
  return out;
}

}  // namespace quelt::docx

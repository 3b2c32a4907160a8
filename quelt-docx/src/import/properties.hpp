// Paragraph and run properties of a Word file as the import reads them: what one
// w:pPr or w:rPr (or one style's, or the document defaults') says, element by element,
// and how one such layer is laid over another.
//
// Every member is optional so that a later layer can tell what to inherit; flags are
// tri-state (unset, off, on) until a model record is built. The readers take one
// element at a time (a start or empty tag found anywhere below the property element,
// grandchildren included), never report errors, and leave a member unchanged or unset
// when its value does not read. Names are compared literally, prefix included: every
// part has been read with canonical namespace prefixes.
//
// Units: indents and tab positions stay in twentieths of a point; spacing and the
// first-line indent are points; line spacing is a multiple (w:line / 240) or a height
// in points (w:line / 20).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

// ---- Attributes ---------------------------------------------------------------------

// The first well-formed attribute of that qualified name: its raw value as UTF-8
// (broken bytes replaced) with "&amp;" turned into "&" and every other reference left
// as written. Every property reader of styles, paragraphs and runs reads through it.
std::optional<std::string> start_tag_attr(const XmlEvent& tag, std::string_view name);
// A length in twips: a number, or a number with a unit ("18pt", "0.5in", "1.27cm", "12.7mm",
// "1pc"), as strict files give lengths; nothing when it does not read or is not finite.
std::optional<float> twips_value(const std::optional<std::string>& text);

// ---- Line spacing -------------------------------------------------------------------

struct LineSetting {
  enum class Kind : std::uint8_t { Unset, Multiple, Points };
  Kind kind = Kind::Unset;
  float value = 0;  // meaningless when unset

  static LineSetting multiple(float v) { return {Kind::Multiple, v}; }
  static LineSetting points(float v) { return {Kind::Points, v}; }
  bool is_set() const { return kind != Kind::Unset; }
  // Same kind and exactly the same value (unset settings are equal).
  bool operator==(const LineSetting& other) const {
    return kind == other.kind && (kind == Kind::Unset || value == other.value);
  }
};

// ---- Paragraph properties -----------------------------------------------------------

inline constexpr std::size_t kMaxReadTabStops = 128;   // in one record
inline constexpr std::size_t kMaxResolvedTabStops = 64;  // on a finished paragraph
inline constexpr std::int32_t kMaxTabPosition = 31680;  // twips either side of the margin

struct ParaProps {
  std::vector<std::string> kept;  // kept paragraph tokens, "name" or "name=value"
  std::vector<TabStop> tabs;      // no two at one position; "clear" stops stay until resolved
  std::optional<std::string> align;  // "right", "center", "justify" or "" for start
  std::optional<std::string> num_id;
  std::optional<float> indent_left;   // twips
  std::optional<std::uint32_t> outline_level;  // 0..8
  std::optional<std::uint32_t> ilvl;           // 0..8
  std::optional<float> space_before;  // points
  std::optional<float> space_after;   // points
  std::optional<float> first_line;    // points, negative for a hanging indent
  std::optional<float> indent_right;  // twips
  LineSetting line_spacing;
  bool line_at_least = false;  // a points line_spacing is w:lineRule="atLeast", not "exact"
  bool border_seen = false;  // a w:pBdr was read: its w:top and w:bottom are borders
  std::optional<bool> keep_next;
  std::optional<bool> keep_lines;
  std::optional<bool> suppress_line_numbers;
  std::optional<bool> bidi;
  std::optional<bool> widow_control;
  std::optional<bool> page_break_before;
  std::optional<bool> before_autospacing;
  std::optional<bool> after_autospacing;
  std::optional<bool> contextual_spacing;
  std::optional<bool> border_top;
  std::optional<bool> border_bottom;
  // Every side of the w:pBdr as written (kind, width, space, colour): paragraphs share one box
  // only where these agree.
  std::optional<std::string> border_key;
  // The colours the top and bottom rules are drawn in ("RRGGBB", "" for auto), through the theme.
  std::optional<std::string> border_top_colour;
  std::optional<std::string> border_bottom_colour;
  // The top and bottom lines' width and their distance from the text, in points.
  std::optional<float> border_top_width;
  std::optional<float> border_top_space;
  std::optional<float> border_bottom_width;
  std::optional<float> border_bottom_space;
  // The w:shd a paragraph shows ("RRGGBB"; "" unshaded, which hides a style's).
  std::optional<std::string> shade;
  bool operator==(const ParaProps&) const = default;
};

// Reads one element below a w:pPr. True when it was taken, as a modelled property or
// as a kept one.
bool read_para_prop(ParaProps& props, const XmlEvent& tag);
// Adds the stop of one w:tab: at most 128 per record, the last stop at a position wins
// and goes to the end. Bad kinds and positions outside ±31680 are dropped.
void read_tab_stop(ParaProps& props, const XmlEvent& tag);
// `upper` laid over `base`: every member `upper` states wins; the kept tokens are the
// upper's alone; tab stops merged by position (an upper "clear" hides the base's stop)
// and sorted by position.
ParaProps overlay_para_props(const ParaProps& upper, const ParaProps& base);
ParaProps clone_para_props(const ParaProps& props);
// The stops of a resolved paragraph: "clear" stops left out, at most the first 64.
std::vector<TabStop> drop_clear_tabs(const std::vector<TabStop>& tabs);
std::vector<TabStop> collect_tab_stops(const std::vector<TabStop>& tabs);

// ---- Run properties -----------------------------------------------------------------

struct RunProps {
  std::vector<std::string> kept;           // kept run tokens, in reading order
  std::optional<std::string> vert_align;   // w:vertAlign as written
  std::optional<std::string> color;        // "AUTO" or six bytes upper-cased
  std::optional<std::string> background;   // six bytes upper-cased; "" = highlighting off
  std::optional<std::string> font;         // a family, or "@" and a theme font name
  std::optional<std::string> lang;
  std::optional<float> size_pt;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<bool> underline;
  std::optional<std::string> underline_color;  // "RRGGBB"; "" for auto (the text's colour)
  std::optional<bool> strike;
  std::optional<bool> no_proof;
  std::optional<bool> hidden;
  std::optional<bool> rtl;
  std::optional<bool> caps;
  std::optional<bool> small_caps;
  // Complex-script text (a run marked w:rtl or w:cs) takes these instead of size, bold,
  // italic and font.
  std::optional<float> size_cs_pt;
  std::optional<bool> bold_cs;
  std::optional<bool> italic_cs;
  std::optional<std::string> font_cs;
  std::optional<bool> cs;
  bool operator==(const RunProps&) const = default;
};

// What a run itself says: its w:rPr and its character style (w:rStyle, which the
// caller reads; `read_run_prop` leaves it alone).
struct OwnRunProps : RunProps {
  std::string char_style;
  bool operator==(const OwnRunProps&) const = default;
};

// Reads one child of a w:rPr. True when taken (a modelled property, whatever its
// value, or a kept one); false leaves the element to the caller (w:rStyle, say).
bool read_run_prop(const XmlEvent& tag, RunProps& props);
// The colour of a w:highlight name ("FFFF00" for unknown names).
std::string highlight_hex(std::string_view name);
// `overlay` wins wherever it says something; the kept tokens are the overlay's alone.
RunProps merge_run_props(const RunProps& overlay, const RunProps& base);

// Full Unicode upper-casing (w:color and w:shd values).
std::string unicode_upper(std::string_view text);

}  // namespace quelt::docx

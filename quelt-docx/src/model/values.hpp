// The value rules of WordprocessingML that the DOCX reader and writer share: how an
// attribute is found and decoded, how its text becomes a number, a flag or a
// measure, which values the model keeps, and the compact value texts that travel in
// the model between reader, page and writer.
//
// Nothing here keeps state or fails: a text that does not conform gives nothing,
// false or an empty text, and the caller writes Word's default or leaves it out.
// Letters, digits and hexadecimal digits are ASCII; white space is Unicode
// White_Space; lengths are in bytes unless characters are named.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/reader.hpp"

namespace quelt::docx {

// ---- Numbers -------------------------------------------------------------------

// Numbers in the float grammar the readers share: an optional sign, digits with an
// optional decimal point (".5" and "5." count), an optional exponent, or the words
// inf, infinity and nan in any case; no white space. Too large gives an infinity.
std::optional<double> parse_f64_text(std::string_view text);
std::optional<float> parse_f32_text(std::string_view text);

// ---- Attributes of a tag ----------------------------------------------------------

// The value of the first attribute of the tag (a Start or Empty event) whose
// qualified name is exactly `name`, as UTF-8 (broken bytes replaced) with its
// references resolved by `xml_unescape`. Attributes that cannot be read are passed over.
std::optional<std::string> attr_value(const XmlEvent& tag, std::string_view name);
// True when the tag has an attribute other than namespace declarations (an attribute
// that cannot be read counts as one).
bool has_plain_attribute(const XmlEvent& tag);

std::optional<std::uint32_t> attr_u32(const XmlEvent& tag, std::string_view name);  // trimmed, at most 31680
bool attr_is_true(const XmlEvent& tag, std::string_view name);                     // exactly "1" or "true"
std::int64_t attr_i64(const XmlEvent& tag, std::string_view name);  // 0 when absent or unreadable; clamped to ±10,000,000
float twips_attr_mm(const XmlEvent& tag, std::string_view name);    // twips to mm, one decimal; 25.0 when unreadable

// Unset, off or on from a flag attribute ("1" is on, anything else off) and the value
// it goes with: a value without its flag is off, neither is unset.
std::optional<bool> attr_on_off_pair(const XmlEvent& tag, std::string_view flag, std::string_view value);

// Integer parsers: an optional "+" (and "-" for the signed ones), then digits only.
std::optional<std::uint32_t> parse_u32_owned(std::string_view text);
std::optional<std::int32_t> parse_i32_owned(std::string_view text);
std::optional<std::int64_t> parse_i64_owned(std::string_view text);
std::optional<std::int64_t> parse_i64_trimmed_owned(std::string_view text);
std::optional<std::uint32_t> parse_hex_u32_owned(std::string_view text);  // trimmed, no "0x"
std::optional<float> parse_f32_owned(std::string_view text);

// The WordprocessingML on/off rule: off only for "0", "off" and "false" exactly.
bool on_off_value(const std::optional<std::string>& value);
bool on_off_value_owned(const std::optional<std::string>& value);

bool is_plain_shading(const std::optional<std::string>& val);   // absent, "clear" or "solid"
bool is_dxa_or_absent(const std::optional<std::string>& type);  // absent or "dxa"
// The number of "name: <number>pt" in a CSS-like style text, the first that reads.
std::optional<float> css_style_value(std::string_view style, std::string_view name);
std::string auto_text();
std::string to_uppercase_owned(std::string_view text);

// Character classes over the characters of a text; false for an empty text.
bool has_non_digit(std::string_view text);
bool has_non_hex_digit(std::string_view text);
bool has_tab_or_digit(std::string_view text);
bool has_control_char(std::string_view text);        // C0, C1, U+FFFE, U+FFFF
bool has_control_except_tab(std::string_view text);  // C0 but tab, C1
bool has_control_or_c1(std::string_view text);       // C0, C1

// ---- Values the model keeps -------------------------------------------------------

std::optional<std::string> keep_line_number_restart(std::optional<std::string> value);
std::optional<std::string> keep_text_direction(std::optional<std::string> value);
std::optional<std::string> keep_cell_text_direction(std::optional<std::string> value);
std::optional<std::string> keep_hex_colour(std::optional<std::string> value);
std::optional<std::string> filter_out_zero(std::optional<std::string> value);
std::optional<std::string> keep_non_blank(std::optional<std::string> value);
std::optional<std::string> keep_alignment(std::optional<std::string> value);
std::optional<std::string> keep_toc_bookmark(std::optional<std::string> value);
std::optional<std::string> filter_out_goback(std::optional<std::string> value);
// The value when `flag` is set or the style is exactly "Body".
std::optional<std::string> keep_body_or_flag(std::optional<std::string> value, bool flag, std::string_view style);

// Plain-text tests of word/settings.xml.
bool settings_even_odd_headers(const std::optional<std::string>& settings);
bool settings_write_protection(const std::optional<std::string>& settings);

// The first index among the first n numbers holding the largest one; 0 for n = 0.
std::size_t index_of_max(std::size_t n, std::span<const std::uint64_t> numbers);

// ---- Small import helpers ---------------------------------------------------------

bool is_caption_label(std::string_view text);
std::string trim_label_tail(std::string_view text);
// How a REF field's shown text presents its target: "number", "label" or "text".
std::string guess_xref_show(std::string_view shown);

// A VML fraction attribute in thousandths of a percent ("0.25" or "16384f"), 0 when
// absent or unreadable, clamped to ±10,000,000.
std::int32_t vml_fraction(const XmlEvent& tag, std::string_view name);
struct Crop {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Crop&) const = default;
};
// A crop that leaves some of the picture: not all zero, no side below -999999, and
// the opposite sides together at most 98999.
std::optional<Crop> valid_crop(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
// The crop of a v:imagedata tag.
std::optional<Crop> read_vml_crop(const XmlEvent& tag);

// ---- Value texts shared by reader, page and writer -------------------------------

bool is_valid_border_spec(std::string_view text);             // "nil" or style:size:colour
std::optional<std::uint32_t> parse_pct_value(std::string_view text);  // "pct:N", 1..10000

struct LevelMark {
  std::string justification;          // "", "left", "right" or "center"
  std::string suffix;                 // "", "tab", "space" or "nothing"
  std::optional<std::uint32_t> restart;  // 0..9
  bool operator==(const LevelMark&) const = default;
};
std::optional<LevelMark> parse_level_mark(std::string_view text);

// Code points in upper-case hex without leading zeros, joined by ",".
std::string format_code_points(std::string_view text);
// "F0B7:Symbol": 1 to 4 characters and a font name; empty for a bullet that cannot travel.
std::string encode_level_bullet(std::string_view bullet, std::string_view font);
// The bullet text and the font of a level bullet text.
std::optional<std::pair<std::string, std::string>> parse_level_bullet(std::string_view text);

bool is_language_tag(std::string_view text);
bool is_valid_para_id(std::string_view text);
bool is_vertical_text_direction(std::string_view text);
bool is_valid_float_attribute(std::string_view name, std::string_view value);
bool is_protection_hash_attribute(std::string_view name, std::string_view value);

// The upper level of a contents field's "\o" range, 1..9, or 0.
std::uint32_t parse_toc_outline_levels(std::string_view instruction);
// The first 1000 characters, trimmed of white space.
std::string clip_to_1000_chars(std::string_view text);

struct HeadingEntry {
  std::uint32_t level = 0;
  std::string text;
};
// The contents mark: FNV-1a 64 over "level\ttext\n" of each heading up to the
// contents list's depth (0 means 3, more than 9 means 9), as 16 hex digits.
std::string toc_key(std::span<const HeadingEntry> headings, std::uint32_t levels);
// (The reference-list mark, `bibliography_key`, and `fnv_hex` stand with the model.)

}  // namespace quelt::docx

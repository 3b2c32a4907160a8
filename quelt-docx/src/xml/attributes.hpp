// Attributes of WordprocessingML tags and the value grammars the readers share: how an
// attribute is found and decoded, and how its text becomes a number, a flag or a
// measure.
//
// Nothing here keeps state or fails: a text that does not conform gives nothing,
// false or an empty text, and the caller writes Word's default or leaves it out.
// Letters, digits and hexadecimal digits are ASCII; white space is Unicode
// White_Space; lengths are in bytes unless characters are named.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "xml/reader.hpp"

namespace quelt::docx {

// ---- Words and digits ----------------------------------------------------------

// Every byte passes; true for an empty text.
inline bool all_chars(std::string_view s, bool (*pred)(char)) { return std::all_of(s.begin(), s.end(), pred); }
inline bool is_one_of(std::string_view value, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), value) != words.end();
}

// Decimal digits with an optional leading sign as allowed; saturates rather than
// overflowing so that callers can compare with their bounds.
template <typename T>
std::optional<T> parse_decimal(std::string_view s, bool allow_minus) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || (allow_minus && s[0] == '-'))) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || !all_chars(s, is_ascii_digit)) return std::nullopt;
  if (negative) {
    // Parsed with its sign, so that the most negative value of the type fits.
    s = std::string_view(s.data() - 1, s.size() + 1);
  }
  T value{};
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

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
// A length written with its unit, as Word reads it wherever a length stands ("8pt",
// "0.5in", "1.27cm", "12mm", "2pc", "2pi"), in twips; nothing for a bare number or a text
// that does not read.
std::optional<double> universal_measure_twips(std::string_view text);
// A whole number of twips: an integer as the integer parsers read it, or a length with its
// unit to the nearest twip.
std::optional<std::int64_t> whole_twips(std::string_view text);

// The WordprocessingML on/off rule: off only for "0", "off" and "false" exactly.
bool on_off_value(const std::optional<std::string>& value);
bool on_off_value_owned(const std::optional<std::string>& value);

// ---- VML pictures --------------------------------------------------------------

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

}  // namespace quelt::docx

// Values of WordprocessingML the model keeps, as the reader filters them and the
// writer checks them: which colours, directions, alignments and bookmarks travel,
// the character classes of texts, and plain tests of word/settings.xml.
//
// Nothing here keeps state or fails: a value that does not conform gives nothing or
// false, and the caller writes Word's default or leaves it out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "xml/attributes.hpp"

namespace quelt::docx {

bool is_plain_shading(const std::optional<std::string>& val);   // absent, "clear" or "solid"
bool is_dxa_or_absent(const std::optional<std::string>& type);  // absent or "dxa"
// The number of "name: <number>pt" in a CSS-like style text, the first that reads.
std::optional<float> css_style_value(std::string_view style, std::string_view name);
std::string auto_text();
std::string to_uppercase_owned(std::string_view text);
// A section length in twips as the model keeps it: millimetres, one decimal, in single
// precision as the pages are compared.
float section_twips_mm(float twips);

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
// 1 to 40 bytes of ASCII letters, digits and "_", not starting with a digit.
bool is_bookmark_name(std::string_view name);
// A name of 4 to 40 bytes starting "_Toc", of ASCII letters, digits and underscores.
bool is_contents_bookmark(std::string_view name);
// The value when `flag` is set or the style is exactly "Body".
std::optional<std::string> keep_body_or_flag(std::optional<std::string> value, bool flag, std::string_view style);

// Plain-text tests of word/settings.xml.
bool settings_even_odd_headers(const std::optional<std::string>& settings);
bool settings_write_protection(const std::optional<std::string>& settings);

// The first index among the first n numbers holding the largest one; 0 for n = 0.
std::size_t index_of_max(std::size_t n, std::span<const std::uint64_t> numbers);

}  // namespace quelt::docx

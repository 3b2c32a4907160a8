// ASCII text rules every library shares: case folding of ASCII letters only (no
// locale), trimming of ASCII white space, and splitting at one separator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quelt::container {

inline constexpr char ascii_lower_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline constexpr char ascii_upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline constexpr bool is_ascii_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
// Equal but for the case of ASCII letters.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// Space, tab, line feed, carriage return, form feed and vertical tab.
inline constexpr bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
// The text without ASCII white space at either end.
std::string_view trim_ascii_space(std::string_view text);

// The pieces between separators, empty ones included ("a,,b" gives three).
std::vector<std::string_view> split_text(std::string_view text, char sep);

}  // namespace quelt::container

// Text helpers the library's readers share: UTF-8 walking, Unicode white space and
// full lower-casing (ICU), and the quoting of texts inside sentences.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quelt::cite {

bool is_valid_utf8(std::string_view text);
// The code point at `pos` and its length in bytes (U+FFFD and 1 for a bad byte).
char32_t decode_at(std::string_view text, std::size_t pos, std::size_t& length);
void append_utf8(std::string& out, char32_t cp);

// The Unicode White_Space property.
bool is_white_space(char32_t cp);
// Length in bytes of the white-space character at `pos`, 0 when there is none.
std::size_t white_space_at(std::string_view text, std::size_t pos);
std::string_view trim(std::string_view text);
bool has_white_space(std::string_view text);

// Full Unicode lower-case mapping.
std::string to_lower(std::string_view text);
bool is_alphabetic(char32_t cp);
bool is_lowercase(char32_t cp);

// Each text trimmed of white space, those left empty dropped; the order stays.
std::vector<std::string> nonblank_trimmed(const std::vector<std::string>& texts);

// A text in double quotes with quotes, backslashes and control characters escaped
// with a backslash (how ids and problems are quoted in sentences).
std::string quote_text(std::string_view text);

}  // namespace quelt::cite

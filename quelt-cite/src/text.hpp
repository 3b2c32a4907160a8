// Text helpers the library's readers share: UTF-8 walking, Unicode white space and
// full lower-casing (ICU), and the quoting of texts inside sentences. Validity, encoding,
// White_Space and trimming are the rules every library shares (quelt-container/src/utf8).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quelt-container/src/utf8.hpp"

namespace quelt::cite {

using container::append_utf8;
using container::is_valid_utf8;
using container::is_white_space;

// The code point at `pos` and its length in bytes: one U+FFFD a byte for a broken sequence,
// unlike the repair of quelt-container (one per maximal subpart); the readers step by it.
char32_t decode_at(std::string_view text, std::size_t pos, std::size_t& length);

// Length in bytes of the white-space character at `pos`, 0 when there is none.
std::size_t white_space_at(std::string_view text, std::size_t pos);
inline std::string_view trim(std::string_view text) { return container::trim_white_space(text); }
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

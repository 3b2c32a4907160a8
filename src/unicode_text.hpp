// The few Unicode facts the host's small stores need: UTF-8 decoding, White_Space and
// control characters, and trimming. No locale is consulted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavlen {

// The Unicode White_Space property (25 code points).
bool is_white_space(char32_t c);
// General category Cc: U+0000..U+001F and U+007F..U+009F.
bool is_control(char32_t c);

// Decodes one scalar value at `pos` of valid-or-not UTF-8 and moves `pos` past it;
// nullopt for an invalid sequence, with `pos` moved past its maximal subpart.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos);
bool is_valid_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t c);
// The bytes with each invalid sequence (maximal subpart) replaced by one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// The text without White_Space at either end (the text must be valid UTF-8).
std::string trim_white_space(std::string_view text);

}  // namespace tavlen

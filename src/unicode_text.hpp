// The few Unicode facts the host's small stores need: UTF-8 decoding, White_Space and
// control characters, and trimming. The UTF-8 and White_Space rules are the one set
// every library shares (quelt-container/src/utf8.hpp); no locale is consulted.
#pragma once

#include <string>
#include <string_view>

#include "quelt-container/src/utf8.hpp"

namespace tavlen {

using quelt::container::append_utf8;
using quelt::container::is_valid_utf8;
using quelt::container::is_white_space;
using quelt::container::next_code_point;

// General category Cc: U+0000..U+001F and U+007F..U+009F.
bool is_control(char32_t c);

// The bytes with each invalid sequence replaced by one U+FFFD.
inline std::string lossy_utf8(std::string_view bytes) { return quelt::container::utf8_lossy(bytes); }

// The text without White_Space at either end, as a text of its own.
inline std::string trim_white_space(std::string_view text) {
  return std::string(quelt::container::trim_white_space(text));
}

}  // namespace tavlen

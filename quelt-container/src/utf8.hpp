// UTF-8 checks for names and texts that come from files.
#pragma once

#include <string>
#include <string_view>

namespace quelt::container {

// Whether the bytes are valid UTF-8 (no surrogates, no overlong forms, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 with each invalid sequence (its longest valid-looking start, at
// least one byte) replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace quelt::container

// UTF-8 as every library reads it: one decoder, one repair rule and the Unicode
// White_Space property. An invalid sequence is its longest valid-looking start (its
// maximal subpart, at least one byte), and it becomes one U+FFFD wherever text is
// repaired. No locale is consulted.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelt::container {

// The length of the valid sequence at `p` (1 to 4), or 0 with `bad` set to the bytes
// of the invalid start there. `avail` must be at least 1. Inline: the XML reader's
// loops call it for every non-ASCII byte.
inline std::size_t utf8_sequence(const unsigned char* p, std::size_t avail, std::size_t& bad) {
  const unsigned char b = p[0];
  if (b < 0x80) return 1;
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the first continuation byte
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k < len && k < avail; ++k) {
    const unsigned char c = p[k];
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) break;
  }
  if (k == len) return len;
  bad = k;
  return 0;
}
// The same for the start of `bytes`; 0 with `bad` 0 for an empty text.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t& bad);

// Decodes the scalar value at `pos` and moves `pos` past it; nullopt for an invalid
// sequence, with `pos` moved past it. `pos` must be below the size.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos);
// The same, with U+FFFD for an invalid sequence.
char32_t next_utf8(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t c);

// Whether the bytes are valid UTF-8 (no surrogates, no overlong forms, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);
// The bytes as UTF-8 with each invalid sequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Text that starts with a UTF-16 byte-order mark (either byte order) as UTF-8, without
// the mark; a lone surrogate or an odd last byte becomes U+FFFD. Nothing for text
// without the mark.
std::optional<std::string> utf16_with_mark_to_utf8(std::string_view bytes);

// The Unicode White_Space property (25 code points).
bool is_white_space(char32_t c);
// The text without White_Space at either end (an invalid sequence is not white space).
std::string_view trim_white_space(std::string_view text);
// Nothing left after trimming.
bool is_blank(std::string_view text);
// The pieces between runs of White_Space, empty ones dropped.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace quelt::container

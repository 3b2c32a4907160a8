/*
 * Tells control characters from all others by two numeric ranges.
 */
#include "unicode_text.hpp"

namespace tavlen {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace tavlen

// The keyed hash fed in pieces gives what it gives in one go, at every split.
#include <gtest/gtest.h>

#include <string>

#include "quelt-container/src/siphash.hpp"

using quelt::container::SipHash13;
using quelt::container::siphash13;

TEST(SipHash13, PiecesGiveTheWholeValue) {
  // Pinned against Python's own hash (keys 0): b"abc\xff" and the empty input with 0xFF.
  EXPECT_EQ(siphash13("abc\xff"), 0xef09e0f4895a251dull);
  EXPECT_EQ(siphash13("\xff"), 0x30406ea523c53defull);
  const std::string text = "image/x-emf\xff" + std::string("\x05\0\0\0\0\0\0\0", 8) + "12345 bytes of a picture";
  for (std::size_t a = 0; a <= text.size(); ++a) {
    for (std::size_t b = a; b <= text.size(); b += 3) {
      SipHash13 h;
      h.update(std::string_view(text).substr(0, a));
      h.update(std::string_view(text).substr(a, b - a));
      h.update(std::string_view(text).substr(b));
      ASSERT_EQ(h.finish(), siphash13(text)) << a << " " << b;
    }
  }
}

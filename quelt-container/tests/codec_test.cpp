// base64 and UTF-8, the two codecs under the package's data URLs and texts.
#include <gtest/gtest.h>

#include "base64.hpp"
#include "utf8.hpp"

using namespace quelt::container;

// Lengths 0 to 39 pass through all three remainders of a division by 3, which end in no padding,
// two signs or one.
TEST(Base64, RoundTripsEveryTailLength) {
  std::string bytes;
  // From i = 19 on there are bytes above 127 (19 * 7 = 133), so treating them as signed numbers
  // would show.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
  for (std::size_t n = 0; n < 40; ++n) {
    std::string encoded;
    base64_encode(std::string_view(bytes).substr(0, n), encoded);
    EXPECT_EQ(encoded.size() % 4, 0u);
    std::string decoded;
    ASSERT_TRUE(base64_decode(encoded, decoded).has_value()) << encoded;
    EXPECT_EQ(decoded, bytes.substr(0, n));
    EXPECT_EQ(base64_decoded_length(encoded), n);
  }
  std::string s;
  base64_encode("Ma", s);
  EXPECT_EQ(s, "TWE=");
}

// The length is judged before the characters: "QUJD RA==" has a space at offset 4 but is refused
// for its 9 characters. Padding counts only at the very end, so in "QU=D" the sign itself is the
// fault.
TEST(Base64, StrictDecodingNamesTheFault) {
  const std::pair<const char*, const char*> cases[] = {
      {"QQ", "length 2 is not a multiple of 4"},
      {"QUJD RA==", "length 9 is not a multiple of 4"},
      {"QU=D", "invalid character at offset 2"},
      {"Q===", "invalid character at offset 1"},
      {"QUJD\nQQ==", "length 9 is not a multiple of 4"},
      {"QUJDQQ=\n", "invalid character at offset 6"},
      {"QU-D", "invalid character at offset 2"},
  };
  for (const auto& [text, fault] : cases) {
    std::string out;
    auto r = base64_decode(text, out);
    ASSERT_FALSE(r.has_value()) << text;
    EXPECT_EQ(r.error(), fault) << text;
  }
}

// E2 82 is a valid beginning and becomes one replacement; A0 cannot follow ED, so there each byte
// fails alone.
TEST(Utf8, InvalidSequencesBecomeOneReplacementEach) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xE2\x82z", "a\xEF\xBF\xBDz"},           // a cut-short sequence is one replacement
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},    // four bytes
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(utf8_lossy(in), out);
    EXPECT_EQ(is_valid_utf8(in), in == out);
  }
}

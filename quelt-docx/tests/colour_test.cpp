/*
 * Checks the colour functions against tables of known values. Hex text is read into channels from
 * 0 to 1, turned into hue, saturation and lightness and back, and written as uppercase hex. The
 * byte rule at the end of that path matters most, because the tint and round-trip tests both
 * depend on how a channel is cut to a byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "colour/colour.hpp"

using namespace quelt::docx;

namespace {

// Lightness worked as a theme tint or shade works it (a byte of 255 is the whole).
std::string tinted(std::string_view hex, std::optional<int> tint, std::optional<int> shade) {
  HslColour c = rgb_to_hsl(*read_hex_colour(hex));
  // Tint moves lightness towards white: 4472C4 has l of about 0.518, and 0x33 (0.2) gives 0.104 +
  // 0.8 = 0.904.
  if (tint) c.l = c.l * (*tint / 255.0) + (1 - *tint / 255.0);
  // A5A5A5 with shade 0xBF gives 165 * 191 / 255 = 123.59, cut to 123 (7B); rounding would give
  // 7C.
  if (shade) c.l = c.l * (*shade / 255.0);
  return hex_colour(hsl_to_rgb(c));
}

}  // namespace

// Theme colours with a tint or shade beside the colour Word itself wrote for them in
// real files: truncating each channel gives Word's value, rounding would be one higher.
TEST(Colour, ThemeTintsAndShadesGiveWordsOwnValues) {
  struct Case {
    const char* base;
    std::optional<int> tint, shade;
    const char* word;
  } cases[] = {
      {"A5A5A5", {}, 0xBF, "7B7B7B"}, {"1F497D", {}, 0xBF, "17365D"}, {"9BBB59", {}, 0xBF, "76923C"},
      {"CCD2DC", {}, 0x1A, "111419"}, {"001E4E", 0x1A, {}, "D2E3FF"}, {"4F81BD", 0x3F, {}, "D3DFEE"},
      {"9BBB59", 0x3F, {}, "E6EED5"}, {"4F81BD", 0xBF, {}, "7BA0CD"}, {"4472C4", 0x99, {}, "8EAADB"},
      {"4472C4", 0x33, {}, "D9E2F3"},
  };
  for (const auto& c : cases) EXPECT_EQ(tinted(c.base, c.tint, c.shade), c.word) << c.base;
}

TEST(Colour, HslRoundTripKeepsEveryByte) {
  for (const char* hex : {"000000", "FFFFFF", "808080", "FF0000", "00FF00", "0000FF", "4F81BD", "ED7D31", "595959",
                          "01FE7F"}) {
    EXPECT_EQ(hex_colour(hsl_to_rgb(rgb_to_hsl(*read_hex_colour(hex)))), hex);
  }
}

TEST(Colour, HslOfKnownColours) {
  struct Case {
    const char* hex;
    // Hue is a fraction of a full turn, not degrees; a grey has hue and saturation 0.
    double h, s, l;
  } cases[] = {
      {"FF0000", 0, 1, 0.5}, {"00FF00", 1.0 / 3, 1, 0.5}, {"0000FF", 2.0 / 3, 1, 0.5},
      {"808080", 0, 0, 128 / 255.0}, {"FF00FF", 5.0 / 6, 1, 0.5},
  };
  for (const auto& c : cases) {
    const HslColour got = rgb_to_hsl(*read_hex_colour(c.hex));
    EXPECT_NEAR(got.h, c.h, 1e-12) << c.hex;
    EXPECT_NEAR(got.s, c.s, 1e-12) << c.hex;
    EXPECT_NEAR(got.l, c.l, 1e-12) << c.hex;
  }
}

TEST(Colour, ChannelBytes) {
  struct Case {
    double channel;
    int byte;
  } cases[] = {
      {0, 0}, {1, 255}, {89 / 255.0, 89}, {89.999 / 255, 89}, {89.5 / 255, 89}, {-0.2, 0}, {1.7, 255},
      {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 255},
  };
  // Fractions are cut, values outside 0 to 1 are clamped, and NaN becomes 0.
  for (const auto& c : cases) EXPECT_EQ(colour_byte(c.channel), c.byte) << c.channel;
}

TEST(Colour, HexTexts) {
  struct Case {
    const char* text;
    bool hex;
  } cases[] = {
      {"4F81BD", true}, {"4f81bd", true}, {"000000", true}, {"4F81B", false}, {"4F81BD0", false},
      {"4G81BD", false}, {"#4F81B", false}, {"", false}, {"auto", false}, {" 4F81B", false},
  };
  // Exactly six hex digits pass; "#4F81B" has the right length and still fails.
  for (const auto& c : cases) {
    EXPECT_EQ(is_hex_colour(c.text), c.hex) << c.text;
    EXPECT_EQ(read_hex_colour(c.text).has_value(), c.hex) << c.text;
  }
  EXPECT_EQ(read_hex_colour("ff8000"), (RgbColour{1, 128 / 255.0, 0}));
  EXPECT_EQ(hex_colour({1, 128 / 255.0, 0}), "FF8000");
}

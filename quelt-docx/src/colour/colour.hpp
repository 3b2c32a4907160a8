// Colours as Word states them: six hex digits, and the HSL round trip that theme tints,
// shades and luminance changes go through, with the one rounding rule Word's own
// resolved colours show (a channel's byte is truncated, not rounded).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "xml/reader.hpp"

namespace quelt::docx {

// Channels within 0..1.
struct RgbColour {
  double r = 0, g = 0, b = 0;
  bool operator==(const RgbColour&) const = default;
};
// Hue, saturation and lightness within 0..1.
struct HslColour {
  double h = 0, s = 0, l = 0;
};

// Exactly six hex digits, either case.
bool is_hex_colour(std::string_view text);
// The colour of six hex digits, or nothing.
std::optional<RgbColour> read_hex_colour(std::string_view six);

HslColour rgb_to_hsl(const RgbColour& c);
RgbColour hsl_to_rgb(const HslColour& c);

// A channel as a byte: truncated, as Word does; the small nudge keeps 89.0 from
// coming out 88, and values outside 0..1 are clamped.
int colour_byte(double channel);
// "RRGGBB", upper case, each channel through colour_byte.
std::string hex_colour(const RgbColour& c);
// "RRGGBB", upper case, of three bytes (0..255 each).
std::string hex_of_bytes(int r, int g, int b);

}  // namespace quelt::docx

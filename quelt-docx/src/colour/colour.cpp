// Hex colour texts and the HSL round trip.
#include "colour/colour.hpp"

#include <algorithm>
#include <cmath>

namespace quelt::docx {

namespace {

// The caller must have checked that `c` is a hex digit: whatever is not 0-9 or a-f is computed as
// A-F.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Callers pass a hue shifted by a third at most, so one step of 1 brings it back into 0..1. The
// channel then climbs from m1 to m2, stays there, falls back and rests at m1.
double hue_channel(double m1, double m2, double h) {
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  if (h < 1.0 / 6) return m1 + (m2 - m1) * h * 6;
  if (h < 0.5) return m2;
  if (h < 2.0 / 3) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
  return m1;
}

}  // namespace

bool is_hex_colour(std::string_view text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), is_ascii_hex_digit);
}

std::optional<RgbColour> read_hex_colour(std::string_view six) {
  if (!is_hex_colour(six)) return std::nullopt;
  // `i` is the first of two digits: "80" gives 8 * 16 + 0 = 128, then 128 / 255.
  auto channel = [&](std::size_t i) { return (hex_value(six[i]) * 16 + hex_value(six[i + 1])) / 255.0; };
  return RgbColour{channel(0), channel(2), channel(4)};
}

HslColour rgb_to_hsl(const RgbColour& c) {
  const double hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  HslColour out;
  out.l = (hi + lo) / 2;
  const double d = hi - lo;
  // A grey has no hue, and returning here with hue and saturation 0 avoids dividing by a zero
  // spread.
  if (d < 1e-9) return out;
  out.s = out.l <= 0.5 ? d / (hi + lo) : d / (2 - hi - lo);
  if (hi == c.r) out.h = (c.g - c.b) / d;
  else if (hi == c.g) out.h = 2 + (c.b - c.r) / d;
  else out.h = 4 + (c.r - c.g) / d;
  out.h /= 6;
  // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 / 6, about -0.083, which wraps
  // to 0.917.
  if (out.h < 0) out.h += 1;
  return out;
}

RgbColour hsl_to_rgb(const HslColour& c) {
  if (c.s <= 0) return {c.l, c.l, c.l};
  const double m2 = c.l <= 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
  const double m1 = 2 * c.l - m2;
  return {hue_channel(m1, m2, c.h + 1.0 / 3), hue_channel(m1, m2, c.h), hue_channel(m1, m2, c.h - 1.0 / 3)};
}

int colour_byte(double channel) {
  // Written as a negation so that a NaN also gives 0 and never reaches the integer cast.
  if (!(channel > 0)) return 0;
  if (channel >= 1) return 255;
  return std::clamp(static_cast<int>(std::floor(channel * 255 + 1e-6)), 0, 255);
}

std::string hex_colour(const RgbColour& c) { return hex_of_bytes(colour_byte(c.r), colour_byte(c.g), colour_byte(c.b)); }

std::string hex_of_bytes(int r, int g, int b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (int v : {r, g, b}) {
    // The high half comes first: 89 gives 5 and 9, so "59". Values outside 0..255 would index past
    // the table.
    out += kDigits[v >> 4];
    out += kDigits[v & 15];
  }
  return out;
}

}  // namespace quelt::docx

// What one picture and one import may bring in: a picture's declared pixels, and the
// byte budget all pictures of an import draw on.
#include "shape/shape.hpp"

namespace quelt::docx {

namespace {

thread_local std::uint64_t g_picture_budget = kPictureBudget;

}  // namespace

std::optional<std::uint64_t> declared_pixels(std::string_view b) {
  auto at = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(b[i])); };
  auto be16 = [&](std::size_t i) { return at(i) << 8 | at(i + 1); };
  if (b.size() >= 24 && b.starts_with("\x89PNG\r\n\x1a\n") && b.substr(12, 4) == "IHDR") {
    return (at(16) << 24 | at(17) << 16 | at(18) << 8 | at(19)) * (at(20) << 24 | at(21) << 16 | at(22) << 8 | at(23));
  }
  if (b.size() >= 10 && (b.starts_with("GIF87a") || b.starts_with("GIF89a"))) {
    return (at(6) | at(7) << 8) * (at(8) | at(9) << 8);
  }
  if (b.size() >= 4 && at(0) == 0xFF && at(1) == 0xD8) {
    // The markers up to the first frame header (SOF0..SOF15 but DHT, JPG and DAC).
    for (std::size_t i = 2; i + 9 <= b.size();) {
      if (at(i) != 0xFF) return std::nullopt;
      const std::uint64_t m = at(i + 1);
      if (m == 0xFF) { ++i; continue; }
      if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) { i += 2; continue; }
      if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return be16(i + 5) * be16(i + 7);
      if (m == 0xD9 || m == 0xDA) return std::nullopt;
      i += 2 + be16(i + 2);
    }
  }
  return std::nullopt;
}

void set_picture_budget(std::uint64_t bytes) { g_picture_budget = bytes; }
std::uint64_t picture_budget() { return g_picture_budget; }

}  // namespace quelt::docx

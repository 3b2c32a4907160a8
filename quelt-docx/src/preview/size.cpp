// The natural size of an EMF or WMF picture, from its header alone.
#include <cstdint>

#include "preview/preview.hpp"
#include "preview/records.hpp"

namespace quelt::docx {

std::optional<std::pair<float, float>> metafile_size_px(std::string_view mime, std::string_view b) {
  float w = 0, h = 0;
  if (mime == "image/x-emf") {
    // Byte 44 is just past the signature, so this one length test covers every field read below.
    if (b.size() < 44 || preview::u32_or0(b, 0) != 1 || preview::u32_or0(b, 40) != 0x464D4520) return std::nullopt;
    const auto l = static_cast<double>(preview::s32_or0(b, 24)), t = static_cast<double>(preview::s32_or0(b, 28));
    const auto r = static_cast<double>(preview::s32_or0(b, 32)), bo = static_cast<double>(preview::s32_or0(b, 36));
    // The frame is in hundredths of a millimetre: 2540 units are 25.4 mm, one inch, 96 px. Doubles
    // keep the 32-bit difference from overflowing.
    w = static_cast<float>((r - l) / 100.0 / 25.4 * 96.0);
    h = static_cast<float>((bo - t) / 100.0 / 25.4 * 96.0);
  } else if (mime == "image/x-wmf") {
    if (b.size() < 16 || preview::u32_or0(b, 0) != 0x9AC6CDD7) return std::nullopt;
    // Units per inch divide the box: 2880 units at 1440 per inch give 192 px.
    const std::uint16_t units = preview::u16_or0(b, 14);
    if (units == 0) return std::nullopt;
    w = static_cast<float>((static_cast<double>(preview::s16_or0(b, 10)) - preview::s16_or0(b, 6)) / units * 96.0);
    h = static_cast<float>((static_cast<double>(preview::s16_or0(b, 12)) - preview::s16_or0(b, 8)) / units * 96.0);
  } else {
    return std::nullopt;
  }
  // Swapped corners give a negative size and are refused here too.
  if (!(w >= 1 && w < 20000 && h >= 1 && h < 20000)) return std::nullopt;
  return std::pair{w, h};
}

}  // namespace quelt::docx

// The bitmap decoder of metafiles over arbitrary bytes: the first two bytes give the
// header's length, the header follows, the rest is the bits.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "preview/raster.hpp"
#include "preview/render.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t split = std::min<std::size_t>(all.size(), data[0] | (data[1] << 8));
  quelt::docx::preview::MetafileRenderer r;
  r.pixel_allowance = 50331648;
  (void)quelt::docx::preview::decode_dib_to_png(r, all.substr(0, split), all.substr(split));
  return 0;
}

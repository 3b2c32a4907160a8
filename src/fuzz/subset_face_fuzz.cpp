// subset_face on mutated fonts: the table directory check, FreeType, hb-subset and the
// read-back must refuse with a sentence or give a font, never fail otherwise.
// Seeds worth giving: small TrueType faces (DejaVu Sans, Carlito).
#include <cstdint>
#include <string_view>

#include "font_embed.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint32_t index = data[0] % 3;
  (void)tavlen::subset_face(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), index, {65, 937});
  return 0;
}

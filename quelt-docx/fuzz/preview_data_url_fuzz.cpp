// The command's data-URL handling over arbitrary text, with a width from the first
// four bytes.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "preview/preview.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  float width;
  std::memcpy(&width, data, 4);
  (void)quelt::docx::render_picture_preview(std::string_view(reinterpret_cast<const char*>(data) + 4, size - 4), width);
  return 0;
}

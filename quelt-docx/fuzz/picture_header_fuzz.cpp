// The pixel count a picture's header gives, over arbitrary bytes: nothing may crash, hang or
// read past the end; a count comes only from bytes that begin as a PNG, GIF or JPEG does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shape/shape.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto pixels = quelt::docx::declared_pixels(bytes);
  if (pixels && !(bytes.starts_with("\x89PNG") || bytes.starts_with("GIF8") || bytes.starts_with("\xFF\xD8")))
    std::abort();
  return 0;
}

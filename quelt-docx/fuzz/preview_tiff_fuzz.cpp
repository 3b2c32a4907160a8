// The TIFF path of the preview renderer over arbitrary bytes, with the command's fresh
// budget; seeded from ../shared/corpus/metafiles/tiff.
#include <cstdint>
#include <string_view>

#include "preview/preview.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quelt::docx::PreviewBudget budget;
  (void)quelt::docx::render_metafile_svg("image/tiff", std::string_view(reinterpret_cast<const char*>(data), size), 400,
                                         budget);
  return 0;
}

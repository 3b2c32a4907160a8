// The TIFF path of the preview renderer over arbitrary bytes; seeded from
// ../shared/corpus/metafiles/tiff. The budget allows one million pixels: under the
// fuzzer's instrumentation a full-page scan alone takes seconds, and the size checks
// before decoding are what larger pictures exercise.
#include <cstdint>
#include <string_view>

#include "preview/preview.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quelt::docx::PreviewBudget budget{1000000, 2000000};
  (void)quelt::docx::render_metafile_svg("image/tiff", std::string_view(reinterpret_cast<const char*>(data), size), 400,
                                         budget);
  return 0;
}

// The header and footer reader and the heading numbering over arbitrary bytes: nothing
// may crash, hang or read out of bounds; every block is a paragraph, and a header part
// written back from what was read is one the writer can always make.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "export/state.hpp"
#include "furniture/furniture.hpp"
#include "furniture/headings.hpp"
#include "furniture/reader.hpp"

using namespace quelt::docx;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FurnitureServices services;
  std::vector<Block> blocks = read_furniture_blocks(text, services);
  for (const Block& b : blocks) check(b.kind == "p" && b.style == "Body");
  (void)furniture_field_kind(text.substr(0, 64));
  (void)count_drawing_shapes(text);
  MediaList media;
  const WrittenFurniture written = write_furniture_part("hdr", blocks, 9071, media);
  check(written.xml.find("<w:hdr") != std::string::npos);
  // The level texts of a heading list from the same bytes.
  if (size >= 8) {
    std::vector<HeadingLevel> levels(6);
    for (std::size_t k = 0; k < 6; ++k) {
      levels[k].fmt = (data[k] & 1) ? "decimal" : "upperRoman";
      levels[k].text = std::string(text.substr(k, std::min<std::size_t>(size - k, 12)));
      levels[k].start = static_cast<std::int8_t>(data[k + 1]);
    }
    if (auto list = heading_levels_for_list(levels, data[0] % 6)) {
      HeadingCounters counters = initial_heading_counters(&*list);
      for (std::size_t k = 0; k < size && k < 64; ++k) {
        const std::uint32_t l = 1 + data[k] % 6;
        step_heading_counters(counters, *list, l);
        check(heading_number_text(*list, counters, l).size() <= 1024);
      }
    }
  }
  return 0;
}

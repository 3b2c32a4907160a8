// The header and footer reader and the heading numbering over arbitrary bytes: nothing
// may crash, hang or read out of bounds; every block is a paragraph, a picture or a kept
// drawing, and a header part written back from what was read is one the writer can
// always make.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "export/furniture.hpp"
#include "export/state.hpp"
#include "import/furniture.hpp"
#include "import/headings.hpp"
#include "ns/ns.hpp"
#include "shape/kept.hpp"

using namespace quelt::docx;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FurnitureServices services;
  // Every relationship id names a picture: a PNG, or an EMF for ids ending in "E".
  services.media = [](std::string_view id) -> std::optional<std::pair<std::string, std::string>> {
    if (id.empty()) return std::nullopt;
    if (id.back() == 'E') return std::pair<std::string, std::string>{"image/x-emf", "AQAAACwAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAOwJAAD2BAAAIEVNRg=="};
    return std::pair<std::string, std::string>{"image/png", "iVBORw0KGgo="};
  };
  const NamespaceMap root_ns = root_namespaces(text);
  std::uint64_t budget = 1 << 20;
  services.drawing = [&](std::string_view fragment) -> std::optional<Block> {
    auto read = read_drawing(fragment, "shape1", root_ns, {}, {}, budget, nullptr, true);
    if (!read) return std::nullopt;
    Block b = new_block();
    b.kind = "shape";
    b.shape = std::move(read->shape);
    b.widthPx = read->widthPx;
    b.heightPx = read->heightPx;
    return b;
  };
  std::vector<Block> blocks = read_furniture_blocks(text, services);
  for (const Block& b : blocks) {
    check((b.kind == "p" && b.style == "Body") || b.kind == "image" || (b.kind == "shape" && b.shape));
    if (b.kind == "image") check(std::isfinite(b.widthPx) && std::isfinite(b.heightPx));
  }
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

// libFuzzer target: citations parts. Any text reads or is refused with a message that
// names its position; a part that reads writes back to text that reads the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "citations.hpp"

using namespace quelt::cite;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto part = parse_citations_json(text);
  if (!part) {
    if (part.error().find(" at line ") == std::string::npos) std::abort();
    return 0;
  }
  const std::string written = write_citations_part(*part);
  auto back = parse_citations_json(written);
  if (!back || write_citations_part(*back) != written) std::abort();
  Hlc clock{"a1b2c3d4e5f6", 0, 0};
  for (auto& w : part->works) (void)document_work_entries(w, clock, 1700000000000ull);
  return 0;
}

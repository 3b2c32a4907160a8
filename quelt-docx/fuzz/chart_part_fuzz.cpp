// The chart part reader over any text, and the chart writer over what it reads: the
// writer's part must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "chartkeep/chartkeep.hpp"
#include "chartwrite/chartwrite.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto chart = quelt::docx::read_chart_part(text);
  if (!chart) return 0;
  if (auto part = quelt::docx::write_chart_xml(*chart))
    if (!quelt::docx::read_chart_part(*part)) std::abort();
  return 0;
}

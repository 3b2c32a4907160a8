// libFuzzer target: log lines. Any bytes read as some entries and skipped lines; each
// entry read writes back to a line that reads to the same entry.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "log.hpp"
#include "replay.hpp"

using namespace quelt::cite;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  LogRead r;
  read_log_text(text, "a1b2c3d4e5f6", r);
  auto one = parse_entry_line(text);
  if (one) {
    const std::string line = write_entry_json(*one);
    auto back = parse_entry_line(line);
    if (!back || write_entry_json(*back) != line) std::abort();
  }
  for (const auto& e : r.entries) {
    auto back = parse_entry_line(write_entry_json(e));
    if (!back || !(back->hlc == e.hlc) || back->id != e.id || !(back->value == e.value)) std::abort();
  }
  (void)replay_entries(r.entries);
  return 0;
}

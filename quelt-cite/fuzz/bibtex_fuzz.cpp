// libFuzzer target: any UTF-8 text reads into items and problems without a crash; every
// item is a JSON object that writes and reads back unchanged, and every problem has a
// line inside the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bibtex.hpp"
#include "text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The import reads UTF-8 text only; the command refuses other bytes first.
  if (!quelt::cite::is_valid_utf8(text)) return 0;
  auto r = quelt::cite::parse_bibtex(text);
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n';
  for (const auto& p : r.problems)
    if (p.line < 1 || p.line > lines) std::abort();
  for (const auto& item : r.items) {
    const auto v = quelt::cite::object_from_map(item);
    const std::string out = quelt::json::to_string(v);
    auto back = quelt::json::parse(out);
    if (!back || !(quelt::cite::sorted_value(*back) == v)) std::abort();
  }
  return 0;
}

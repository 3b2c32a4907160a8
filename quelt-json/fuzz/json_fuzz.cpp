// libFuzzer target: any bytes must parse or fail with a sentence, and whatever
// parses must write back to text that parses to the same value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool keep : {false, true}) {
    quelt::json::ParseOptions o;
    o.keep_order = keep;
    o.refuse_duplicates = keep;
    auto v = quelt::json::parse(text, o);
    if (!v) continue;
    std::string out = quelt::json::to_string(*v);
    auto again = quelt::json::parse(out, o);
    if (!again || !(*again == *v)) std::abort();
    (void)quelt::json::to_pretty_string(*v);
  }
  return 0;
}

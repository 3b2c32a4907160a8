// The dictionary list reader over arbitrary text: it answers a list or one sentence.
#include <cstdint>
#include <string_view>

#include "manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto list = quelt::spell::parse_dictionary_list(std::string_view(reinterpret_cast<const char*>(data), size));
  if (list)
    for (const auto& e : list->dictionaries) (void)quelt::spell::is_dictionary_code(e.code);
  return 0;
}

// The compound-file reader and the object check over any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cfb.hpp"

// Streams are looked up by name, so entries sharing a name all read the first one. Streams over 1
// MiB are refused, which bounds the memory of each read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)quelt::embed::check_embedded_object("application/vnd.openxmlformats-officedocument.oleObject", bytes, 2000);
  if (auto f = quelt::embed::read_cfb(bytes)) {
    for (const auto& e : f->entries)
      if (e.type == 2) (void)quelt::embed::read_cfb_stream(*f, e.name, 1 << 20);
  }
  return 0;
}

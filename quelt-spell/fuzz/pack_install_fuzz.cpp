// A pack install from arbitrary bytes, with the checksum made to match so every later test
// runs: the ZIP reader, the names and sizes, UTF-8, the trial load and the staged write.
// Seeds worth giving: a real pack (index.aff, index.dic, LICENSE.txt) zipped.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path root = [] {
    auto p = std::filesystem::temp_directory_path() / ("quelt-spell-fuzz-" + std::to_string(::getpid())) / "Morsund";
    std::filesystem::create_directories(p);
    return p;
  }();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  quelt::spell::ManifestEntry entry{"xx", "Fuzz", "none", false, bytes.size(), "", quelt::spell::sha256_hex(bytes)};
  (void)quelt::spell::install_pack(root / "dictionaries", entry, bytes);
  return 0;
}

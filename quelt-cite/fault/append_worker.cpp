// Appends batches to one device log as fast as it can, for the tests that run many of
// these at once: each batch holds `size` entries whose ids name the worker and batch.
// Usage: cite_append_worker LOG_FOLDER DEVICE WORKER BATCHES SIZE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "log.hpp"

using namespace quelt::cite;

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  const std::string folder = argv[1], device = argv[2], worker = argv[3];
  const int batches = std::atoi(argv[4]), size = std::atoi(argv[5]);
  auto log = open_device_log(folder, device);
  if (!log) return 3;
  for (int b = 0; b < batches; ++b) {
    std::vector<Entry> batch;
    for (int k = 0; k < size; ++k)
      batch.push_back(entry_from_parts(Hlc{device, 1700000000000ull, static_cast<std::uint16_t>(k)}, EntityKind::Work,
                                       worker + "-" + std::to_string(b), "n", Value(static_cast<std::uint64_t>(k))));
    if (auto ok = append_entries(*log, batch); !ok) {
      std::fprintf(stderr, "%s\n", ok.error().text.c_str());
      return 4;
    }
  }
  return 0;
}

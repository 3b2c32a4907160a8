// The whole package reader over arbitrary bytes: the end-record check, the ZIP reader,
// the size checks and the unpacking, as `open_document` runs them on a file; and the
// archive-limit checks the Word reader runs on bytes in memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "limits.hpp"
#include "package.hpp"
#include "zip.hpp"
#include "zip_end.hpp"

namespace {

int package_file() {
  static int fd = ::memfd_create("package", 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelt::container;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const int fd = package_file();
  if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  ArchiveLimits small = OPEN_LIMITS;
  small.part_limit = small.media_limit = 1 << 20;  // keep each run quick and its memory small
  small.total_limit = 4 << 20;
  (void)read_document_package(path, small, false);

  if (!check_zip_end(bytes)) return 0;
  auto zip = ZipArchive::open_bytes(bytes);
  if (!zip) return 0;
  ArchiveLimits docx = DOCX_LIMITS;
  docx.part_limit = docx.media_limit = 1 << 20;
  docx.total_limit = 4 << 20;
  if (!check_archive_limits(*zip, docx)) return 0;
  for (std::uint64_t i = 0; i < zip->entry_count() && i < 16; ++i) {
    auto entry = zip->entry(i);
    if (entry) (void)read_archive_part_text(*zip, entry->name, docx);
  }
  return 0;
}

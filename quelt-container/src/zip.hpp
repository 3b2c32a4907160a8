// ZIP reading and writing on libzip.
//
// Reading: an archive opened from a file or from bytes in memory; entries are
// described from the central directory and unpacked no further than the caller asks,
// so a part that lies about its size costs at most the asked bytes.
//
// Writing: entries in the order given, each with the fixed date 1980-01-01 00:00, no
// extra fields and no comments, stored or DEFLATE at zlib's default level; the same
// entries give the same bytes on every run. Content is asked of each entry only when
// the writer reaches it, so at most one entry's bytes are held at a time.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct zip;

namespace quelt::container {

struct ZipEntryInfo {
  std::string name;          // as UTF-8 (names in the old DOS code page are converted)
  std::uint64_t packed = 0;  // compressed size the directory declares
  std::uint64_t size = 0;    // unpacked size the directory declares
};

class ZipArchive {
 public:
  // Takes over `fd` (closed with the archive, or at once on failure). Errors are the
  // reader's own description ("Not a zip archive").
  [[nodiscard]] static std::expected<ZipArchive, std::string> open_file(int fd);
  // `bytes` must outlive the archive.
  [[nodiscard]] static std::expected<ZipArchive, std::string> open_bytes(std::string_view bytes);

  ZipArchive(ZipArchive&& other) noexcept;
  ZipArchive& operator=(ZipArchive&& other) noexcept;
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  ~ZipArchive();

  std::uint64_t entry_count() const;
  [[nodiscard]] std::expected<ZipEntryInfo, std::string> entry(std::uint64_t index) const;
  // The entry of exactly this name (case counts); none when absent.
  [[nodiscard]] std::expected<std::optional<std::uint64_t>, std::string> find(std::string_view name) const;
  // The first `at_most` unpacked bytes (all of them when fewer). `expected_size` sizes
  // the first allocation, capped at 64 MiB; the buffer grows as bytes arrive.
  [[nodiscard]] std::expected<std::string, std::string> read(std::uint64_t index, std::uint64_t at_most,
                                               std::uint64_t expected_size = 0) const;

 private:
  explicit ZipArchive(::zip* archive) : zip_(archive) {}
  ::zip* zip_ = nullptr;
};

// One entry to write. `fill` puts the entry's exact `size` bytes into `out` (cleared
// before the call) or returns the whole error sentence.
struct ZipEntrySource {
  std::string name;
  bool stored = false;  // stored instead of DEFLATE
  std::uint64_t size = 0;
  std::function<std::expected<void, std::string>(std::string& out)> fill;
};

struct ZipWriteOptions {
  // The archive is refused (`too_large`) rather than growing past this many bytes: a
  // plain ZIP cannot point past 4 GiB.
  std::uint64_t max_archive_bytes = 0xFFFFFFFFu;
};

struct ZipWriteError {
  bool too_large = false;  // the archive would pass `max_archive_bytes`
  std::string text;        // the entry's sentence, or the writer's description
};

// Writes the archive into `fd` from its current offset (a fresh file).
[[nodiscard]] std::expected<void, ZipWriteError> write_zip(int fd, std::span<const ZipEntrySource> entries,
                                             const ZipWriteOptions& options = {});
// The same archive as bytes in memory.
[[nodiscard]] std::expected<std::string, ZipWriteError> write_zip_bytes(std::span<const ZipEntrySource> entries,
                                                          const ZipWriteOptions& options = {});

}  // namespace quelt::container

/*
 * Appends chunks of up to 64 KiB to one string until read returns 0, the end of the file; bytes
 * already gathered are dropped on failure.
 */
#include "read_all.hpp"

#include <unistd.h>

#include <cerrno>

namespace quelt::container {

std::expected<std::string, int> read_all(int fd, std::uint64_t limit) {
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
    // Checked after the append, so a file of exactly `limit` bytes passes.
    if (out.size() > limit) return std::unexpected(EFBIG);
  }
}

}  // namespace quelt::container

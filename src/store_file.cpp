/*
 * Reads the host's small files whole and serialises the writers of one store. A writer takes the
 * lock, reads, changes and replaces the file, and lets the returned `StoreLock` go out of scope at
 * the end. Readers here take no lock. Failures come back as text built from errno, not as
 * exceptions.
 */
#include "store_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <system_error>
#include <thread>

#include "unicode_text.hpp"

namespace tavlen {

namespace {

std::mutex& in_process_mutex(const std::filesystem::path& lock_path) {
  static std::mutex map_mu;
  static std::map<std::filesystem::path, std::unique_ptr<std::mutex>> mutexes;
  // The map's own mutex guards only the lookup. Entries are never erased and each mutex sits
  // behind a pointer, so the returned reference stays valid while other threads add paths.
  std::lock_guard g(map_mu);
  auto& m = mutexes[lock_path];
  if (!m) m = std::make_unique<std::mutex>();
  return *m;
}

}  // namespace

StoreLock::StoreLock(StoreLock&& other) noexcept : in_process_(std::move(other.in_process_)), fd_(other.fd_) {
  // The moved-from lock must give up its descriptor, or both destructors would close the same
  // number.
  other.fd_ = -1;
}

StoreLock::~StoreLock() {
  // This body runs before the members are destroyed, so the flock goes first and the in-process
  // mutex after it.
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor drops the flock
}

std::expected<StoreLock, std::string> lock_store(const std::filesystem::path& store) {
  std::filesystem::path lock_path = store;
  lock_path += ".lock";
  std::unique_lock in_process(in_process_mutex(lock_path));
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(std::generic_category().message(errno));
  // A holder that hangs must not hang this window for ever: wait 10 s at most.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return StoreLock(std::move(in_process), fd);
    // Saved at once, since the later calls may overwrite errno.
    int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK || std::chrono::steady_clock::now() > give_up) {
      ::close(fd);
      return std::unexpected(std::generic_category().message(err));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::generic_category().message(errno));
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return std::unexpected(std::generic_category().message(err));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Checked after each chunk, so a file of exactly `limit` bytes passes and a larger one is
    // refused without being read to its end.
    if (text.size() > limit) {
      ::close(fd);
      return std::unexpected(std::generic_category().message(EFBIG));
    }
  }
  ::close(fd);
  if (!is_valid_utf8(text)) return std::unexpected(std::string(not_utf8_text));
  return text;
}

std::optional<std::string> read_store_text(const std::filesystem::path& path, std::size_t limit) {
  auto text = read_utf8_file(path, limit);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::string utc_timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace tavlen

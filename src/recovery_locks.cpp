/*
 * Claims recovery copies for this process by holding an exclusive flock on a lock file named from
 * a hash of the copy's path. Each claim is an open descriptor in `locks` and lasts until that
 * descriptor is closed, by release or by the destructor. `mu` is not recursive, so the helpers
 * that expect it locked never lock it themselves, and the orphan scan takes it afresh for each
 * step.
 */
#include "recovery_locks.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "app_folders.hpp"
#include "unicode_text.hpp"

namespace tavlen {

namespace fs = std::filesystem;

namespace {

std::string system_text(int err) { return std::generic_category().message(err); }

// Called with `held.mu` locked.
[[nodiscard]] std::expected<LockAnswer, std::string> take_locked(Held& held, const fs::path& lock_folder, const fs::path& copy) {
  // This check must come first: flock treats a second open of the same file as a separate holder,
  // even within one process, so a repeated claim would otherwise answer held_elsewhere for our own
  // copy.
  if (held.locks.count(copy)) return LockAnswer::taken;
  if (auto made = create_private_folders(lock_folder); !made) return std::unexpected(made.error());
  fs::path file = lock_folder / (copy_key(copy) + ".lock");
  // O_CLOEXEC keeps the descriptor out of programs started by exec, which could otherwise keep the
  // lock alive after this process ends. O_NOFOLLOW makes the open fail if the name is a symbolic
  // link.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(system_text(errno));
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Saved before the close, which may overwrite errno.
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return LockAnswer::held_elsewhere;
    return std::unexpected(system_text(err));
  }
  held.locks[copy] = fd;
  return LockAnswer::taken;
}

std::string own_name(long pid, int n) {
  std::string name = "unsaved-";
  name.append(std::to_string(pid));
  if (n > 1) name.append("-").append(std::to_string(n));
  name.append(".recover");
  return name;
}

// Called with `held.mu` locked.
const fs::path& own_locked(Held& held, const fs::path& data_folder, const fs::path& lock_folder) {
  if (held.own_unsaved) return *held.own_unsaved;
  long pid = static_cast<long>(::getpid());
  for (int n = 1;; ++n) {
    fs::path candidate = data_folder / own_name(pid, n);
    struct stat st {};
    // Below 1000 a name is passed over when its file exists or its lock is held elsewhere; any
    // other lock error still settles on it. From 1000 on both tests are skipped, so the loop ends.
    if (n < 1000) {
      if (::lstat(candidate.c_str(), &st) == 0) continue;  // an earlier run's copy: an orphan, not ours
      auto answer = take_locked(held, lock_folder, candidate);
      if (answer && *answer == LockAnswer::held_elsewhere) continue;
    }
    held.own_unsaved = candidate;
    return *held.own_unsaved;
  }
}

}  // namespace

Held::~Held() {
  for (auto& [path, fd] : locks) ::close(fd);
}

std::string copy_key(const fs::path& copy) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : lossy_utf8(copy.native())) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  static const char* hex = "0123456789abcdef";
  std::string out(16, '0');
  // Fills from the last digit back, four bits at a time, so leading zeros stay and the key is
  // always 16 long.
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = hex[h & 15];
  return out;
}

bool is_unsaved_copy_name(std::string_view name) {
  return is_valid_utf8(name) && name.starts_with("unsaved") && name.ends_with(".recover");
}

std::expected<LockAnswer, std::string> take_recovery_lock(Held& held, const fs::path& lock_folder,
                                                          const fs::path& copy) {
  std::lock_guard g(held.mu);
  return take_locked(held, lock_folder, copy);
}

// Does nothing for a copy not held here. Deleting the lock file would let one process keep a lock
// on the removed file while another locks a new one of the same name.
void release_recovery_lock(Held& held, const fs::path& copy) {
  std::lock_guard g(held.mu);
  auto it = held.locks.find(copy);
  if (it == held.locks.end()) return;
  ::close(it->second);  // the lock file stays where it is
  held.locks.erase(it);
}

std::vector<fs::path> held_unsaved_copies(Held& held) {
  std::lock_guard g(held.mu);
  std::vector<fs::path> out;
  for (const auto& [path, fd] : held.locks)
    if (is_unsaved_copy_name(path.filename().native())) out.push_back(path);
  return out;
}

fs::path own_unsaved_copy(Held& held, const fs::path& data_folder, const fs::path& lock_folder) {
  std::lock_guard g(held.mu);
  return own_locked(held, data_folder, lock_folder);
}

std::vector<fs::path> orphaned_unsaved_copies(Held& held, const fs::path& data_folder, const fs::path& lock_folder) {
  std::string own = own_unsaved_copy(held, data_folder, lock_folder).filename().native();
  struct Found {
    fs::path path;
    fs::file_time_type written;
  };
  std::vector<Found> found;
  std::error_code ec;
  fs::directory_iterator it(data_folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().native();
    if (!is_unsaved_copy_name(name) || name == own) continue;
    std::error_code time_ec;
    auto written = it->last_write_time(time_ec);
    // The time is read before the claim, so a file skipped here leaves no new lock behind.
    if (time_ec) continue;
    // A copy claimed by an earlier scan and not released answers taken again, so it is listed
    // again.
    auto answer = take_recovery_lock(held, lock_folder, it->path());
    if (answer && *answer == LockAnswer::taken) found.push_back({it->path(), written});
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.written > b.written; });
  std::vector<fs::path> out;
  for (auto& f : found) out.push_back(std::move(f.path));
  return out;
}

}  // namespace tavlen

#include "atomic_write.hpp"

#include "utf8.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <set>
#include <vector>

namespace quelt::container {

namespace fs = std::filesystem;

namespace {

constexpr int kNameTries = 100;
constexpr int kSymlinkHops = 40;

std::atomic<std::uint64_t> temporary_name_counter{0};

// The temporary files this process is writing now: a sweep on another thread leaves
// them, even in the moment between their creation and their lock.
std::mutex in_flight_mutex;
std::set<std::string> in_flight;

bool is_in_flight(const fs::path& path) {
  std::lock_guard lock(in_flight_mutex);
  return in_flight.contains(path.native());
}

std::string system_text(int err) { return std::strerror(err); }

std::string cannot_write(const fs::path& target, std::string_view why) {
  return "cannot write " + display_path(target) + ": " + std::string(why);
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  void take(int fd) {
    reset();
    fd_ = fd;
  }
  // Closes now; the error number of a failed close, 0 otherwise.
  int reset() {
    int err = 0;
    if (fd_ >= 0 && ::close(fd_) != 0) err = errno;
    fd_ = -1;
    return err;
  }

 private:
  int fd_;
};

// A name this process is about to create or is writing; taken back when it goes.
class InFlight {
 public:
  explicit InFlight(fs::path path) : path_(std::move(path)) {
    std::lock_guard lock(in_flight_mutex);
    in_flight.insert(path_.native());
  }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
  ~InFlight() {
    std::lock_guard lock(in_flight_mutex);
    in_flight.erase(path_.native());
  }

 private:
  fs::path path_;
};

// Removes the temporary file unless the rename took it.
class TemporaryFile {
 public:
  explicit TemporaryFile(fs::path path) : path_(std::move(path)), flight_(path_) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const fs::path& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  fs::path path_;
  InFlight flight_;
};

// The process id of a temporary name made for `file_name`: "{file_name}.{pid}-{n}.tmp".
std::optional<pid_t> temporary_owner(std::string_view name, std::string_view file_name) {
  if (!name.starts_with(file_name) || !name.ends_with(".tmp")) return std::nullopt;
  name.remove_prefix(file_name.size());
  name.remove_suffix(4);
  if (name.empty() || name.front() != '.') return std::nullopt;
  name.remove_prefix(1);
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view pid = name.substr(0, dash), counter = name.substr(dash + 1);
  auto digits = [](std::string_view t, std::size_t most) {
    if (t.empty() || t.size() > most) return false;
    for (char c : t)
      if (c < '0' || c > '9') return false;
    return true;
  };
  if (!digits(pid, 9) || !digits(counter, 20)) return std::nullopt;
  const long value = std::stol(std::string(pid));
  if (value <= 0) return std::nullopt;
  return static_cast<pid_t>(value);
}

bool process_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// When this process started, in seconds since the epoch (0 when the system does not
// tell): a file named with our own pid and older than that was left by an earlier
// process that had the same pid.
std::int64_t process_start_seconds() {
  static const std::int64_t start = [] {
    std::ifstream stat_file("/proc/self/stat");
    std::string stat_text((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
    const std::size_t close = stat_text.rfind(')');  // the command name may hold spaces
    if (close == std::string::npos) return std::int64_t{0};
    std::istringstream fields(stat_text.substr(close + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
      if (i == 22) ticks = std::strtoull(field.c_str(), nullptr, 10);
    std::ifstream boot_file("/proc/stat");
    std::string line;
    long long boot = 0;
    while (std::getline(boot_file, line))
      if (line.starts_with("btime ")) boot = std::atoll(line.c_str() + 6);
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (boot <= 0 || hz <= 0) return std::int64_t{0};
    return static_cast<std::int64_t>(boot + static_cast<long long>(ticks / static_cast<unsigned long long>(hz)));
  }();
  return start;
}

// Syncs the folder so that the rename is on the disk too. Some file systems refuse
// to sync a folder; the file itself is already synced, so this is best effort.
void sync_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const fs::path& target, std::string_view bytes,
                                                       const AtomicOptions& options) {
  return replace_file_atomically(
      target,
      [&](int fd) -> std::expected<void, std::string> {
        auto written = write_all(fd, bytes);
        if (!written) return std::unexpected(cannot_write(target, written.error()));
        return {};
      },
      options);
}

std::expected<void, std::string> copy_file_atomically(const fs::path& target, const fs::path& source,
                                                      const AtomicOptions& options) {
  return replace_file_atomically(
      target,
      [&](int fd) -> std::expected<void, std::string> {
        Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.get() < 0) return std::unexpected(system_text(errno));
        std::vector<char> buffer(1 << 18);
        for (;;) {
          ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
          if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(system_text(errno));
          }
          if (n == 0) break;
          auto written = write_all(fd, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
          if (!written) return std::unexpected(written.error());
        }
        return {};
      },
      options);
}

std::expected<void, std::string> replace_file_atomically(const fs::path& target, const Filler& fill,
                                                         const AtomicOptions& options) {
  const fs::path name = target.filename();
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(display_path(target) + " is not a file path");
  }
  auto resolved = real_target(target);
  if (!resolved) return std::unexpected(cannot_write(target, resolved.error()));
  const fs::path real = *resolved;
  const fs::path real_name = real.filename();
  if (real_name.empty() || real_name == "." || real_name == "..") {
    return std::unexpected(display_path(target) + " is not a file path");
  }
  fs::path folder = real.parent_path();
  if (folder.empty()) folder = ".";

  struct stat old_stat{};
  const bool replacing = ::stat(real.c_str(), &old_stat) == 0 && S_ISREG(old_stat.st_mode);

  // A new file without an asked mode is created 0666 so the umask decides as usual;
  // otherwise it starts private and gets its final bits before anything is written.
  const mode_t create_mode = (options.mode || replacing) ? 0600 : 0666;
  Descriptor fd;
  std::optional<TemporaryFile> temporary;
  remove_stale_temporaries(real);
  for (int attempt = 0; attempt < kNameTries && !temporary; ++attempt) {
    fs::path candidate = folder / temporary_name(real_name.native(), next_temporary_counter());
    InFlight claimed(candidate);
    int opened = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
    if (opened >= 0) {
      fd.take(opened);
      temporary.emplace(std::move(candidate));
      // Held until the file is renamed or the process ends: a sweep by another
      // process sees it taken. Best effort; the process check comes first anyway.
      ::flock(fd.get(), LOCK_EX | LOCK_NB);
      continue;
    }
    if (errno != EEXIST) return std::unexpected(cannot_write(target, system_text(errno)));
  }
  if (!temporary) return std::unexpected(cannot_write(target, "no free temporary name"));

  if (options.mode) {
    if (::fchmod(fd.get(), *options.mode) != 0) return std::unexpected(cannot_write(target, system_text(errno)));
  } else if (replacing) {
    // Keep the owner where we may (as root); the bits always.
    if (old_stat.st_uid != ::geteuid() || old_stat.st_gid != ::getegid()) {
      [[maybe_unused]] int ignored = ::fchown(fd.get(), old_stat.st_uid, old_stat.st_gid);
    }
    if (::fchmod(fd.get(), old_stat.st_mode & 07777) != 0) {
      return std::unexpected(cannot_write(target, system_text(errno)));
    }
  }

  if (auto filled = fill(fd.get()); !filled) return std::unexpected(filled.error());
  if (::fsync(fd.get()) != 0) return std::unexpected("could not flush " + display_path(target) + ": " + system_text(errno));
  if (int err = fd.reset(); err != 0) {
    return std::unexpected("could not flush " + display_path(target) + ": " + system_text(err));
  }
  if (::rename(temporary->path().c_str(), real.c_str()) != 0) {
    return std::unexpected(cannot_write(target, system_text(errno)));
  }
  temporary->release();
  sync_folder(folder);
  return {};
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_text(errno));
    }
    if (n == 0) return std::unexpected(std::string("the disk accepted no bytes"));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::string display_path(const fs::path& path) { return utf8_lossy(path.native()); }

std::expected<fs::path, std::string> real_target(const fs::path& target) {
  fs::path current = target;
  for (int hop = 0; hop < kSymlinkHops; ++hop) {
    struct stat st{};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::error_code ec;
    fs::path link = fs::read_symlink(current, ec);
    if (ec) return std::unexpected(ec.message());
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
  // Renaming over the last link would replace a link instead of the document.
  return std::unexpected(system_text(ELOOP));
}

std::size_t remove_stale_temporaries(const fs::path& target) {
  auto resolved = real_target(target);
  if (!resolved) return 0;
  const std::string file_name = resolved->filename().native();
  if (file_name.empty() || file_name == "." || file_name == "..") return 0;
  fs::path folder = resolved->parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return 0;
  const pid_t self = ::getpid();
  std::size_t removed = 0;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path path = it->path();
    const auto owner = temporary_owner(path.filename().native(), file_name);
    if (!owner) continue;
    if (*owner == self ? is_in_flight(path) : process_alive(*owner)) continue;
    struct stat named{};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
    // Our own pid and made since we started, yet no write of ours: someone else's file.
    if (*owner == self && named.st_mtime + 1 >= process_start_seconds()) continue;
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Still the file that was looked at, and still not ours to keep.
    struct stat opened{};
    if (::fstat(fd.get(), &opened) != 0 || opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) continue;
    if (*owner == self && is_in_flight(path)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

std::string temporary_name(std::string_view target_file_name, std::uint64_t counter) {
  std::string name(target_file_name);
  name += '.';
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(counter);
  name += ".tmp";
  return name;
}

std::uint64_t next_temporary_counter() { return temporary_name_counter.fetch_add(1, std::memory_order_relaxed); }

}  // namespace quelt::container

// The system change notifier on Linux: one inotify instance, one watch per folder,
// events delivered on the thread "quelt-notify".
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "watcher.hpp"

namespace quelt::watch {

namespace {

// Reads, opens and closes after reading are not asked for at all: they are the access
// events the watcher drops anyway.
constexpr std::uint32_t kMask = IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// A mask may carry several bits, so the order of the tests decides: a new folder arrives as
// IN_CREATE with IN_ISDIR and counts as create. The two halves of a move each become a rename of
// their own and are not paired.
NotifierEvent::Kind kind_of(std::uint32_t mask) {
  using Kind = NotifierEvent::Kind;
  if (mask & IN_Q_OVERFLOW) return Kind::overflow;
  // The kernel sends IN_IGNORED and IN_UNMOUNT unasked. A deleted folder gives IN_DELETE_SELF and
  // then IN_IGNORED, so folder_gone can be reported twice.
  if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) return Kind::folder_gone;
  if (mask & IN_CREATE) return Kind::create;
  if (mask & IN_DELETE) return Kind::remove;
  if (mask & (IN_MOVED_FROM | IN_MOVED_TO)) return Kind::rename;
  if (mask & IN_CLOSE_WRITE) return Kind::closed_write;
  if (mask & (IN_MODIFY | IN_ATTRIB)) return Kind::modify;
  if (mask & (IN_ACCESS | IN_OPEN | IN_CLOSE_NOWRITE)) return Kind::access;
  return Kind::other;
}

// Callers change the watches from their own threads while one thread reads events; mu_ guards the
// two maps they share. The handler runs on the reading thread.
class InotifyNotifier final : public Notifier {
 public:
  // Takes over both descriptors; the destructor closes them.
  InotifyNotifier(int fd, int wake, NotifierHandler handler) : fd_(fd), wake_(wake), handler_(std::move(handler)) {}

  // Kept apart from the constructor so that the thread starts on a complete object. Linux limits a
  // thread name to 15 characters, and this one has 12.
  void start() {
    thread_ = std::thread([this] { run(); });
    pthread_setname_np(thread_.native_handle(), "quelt-notify");
  }

  ~InotifyNotifier() override {
    // The write ends the poll, then the thread is joined, and only then are the descriptors
    // closed, so run() never polls a closed one. The object must not be destroyed from its own
    // handler, as the thread would then join itself.
    std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
    ::close(wake_);
  }

  std::expected<void, std::string> watch(const fs::path& folder) override {
    std::lock_guard g(mu_);
    // Watching the same path again changes nothing. After folder_gone the path stays registered
    // until unwatch, so a folder made anew needs unwatch first.
    if (wd_by_folder_.count(folder)) return {};
    int wd = inotify_add_watch(fd_, folder.c_str(), kMask);
    if (wd < 0) return std::unexpected(std::generic_category().message(errno));
    wd_by_folder_[folder] = wd;
    // Two paths of one folder share the system's watch: count them.
    auto [it, fresh] = by_wd_.try_emplace(wd, Watched{folder, 0});
    // If a folder and a link to it are both watched, they get the same number and users becomes 2.
    // Events then carry the path that came first.
    ++it->second.users;
    return {};
  }

  void unwatch(const fs::path& folder) override {
    std::lock_guard g(mu_);
    auto it = wd_by_folder_.find(folder);
    if (it == wd_by_folder_.end()) return;
    int wd = it->second;
    wd_by_folder_.erase(it);
    auto w = by_wd_.find(wd);
    // The system's watch ends with its last path; until then the other path still needs it.
    if (w != by_wd_.end() && --w->second.users == 0) {
      by_wd_.erase(w);
      inotify_rm_watch(fd_, wd);
    }
  }

 private:
  struct Watched {
    fs::path folder;
    std::size_t users = 0;
  };

  void run() {
    // The alignment makes the cast to inotify_event below valid.
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // The wake signal is looked at before the events, so those still waiting at shutdown are
      // dropped.
      if (fds[1].revents) return;
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return;
      }
      for (ssize_t off = 0; off < n;) {
        auto* ev = reinterpret_cast<const struct inotify_event*>(buffer + off);
        // Events vary in length: ev->len counts the name with its padding, so a 16-byte header and
        // a name padded to 16 advance by 32.
        off += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
        deliver(*ev);
      }
    }
  }

  void deliver(const struct inotify_event& ev) {
    NotifierEvent out;
    out.kind = kind_of(ev.mask);
    // An overflow belongs to no watch, so it has to be handled before the lookup, which would
    // discard it. It carries no path.
    if (out.kind == NotifierEvent::Kind::overflow) {
      handler_(out);
      return;
    }
    // The path is copied under the lock and the handler called without it, so a handler may call
    // watch or unwatch without a deadlock.
    fs::path folder;
    {
      std::lock_guard g(mu_);
      auto it = by_wd_.find(ev.wd);
      if (it == by_wd_.end()) return;  // a watch given up meanwhile
      folder = it->second.folder;
    }
    if (out.kind == NotifierEvent::Kind::folder_gone || ev.len == 0 || ev.name[0] == '\0') {
      // An event without a name concerns the folder itself, such as a change of its attributes; it
      // is passed on only if the folder is gone.
      if (out.kind != NotifierEvent::Kind::folder_gone) return;
      out.paths.push_back(folder);
    } else {
      out.paths.push_back(folder / ev.name);
    }
    handler_(out);
  }

  int fd_;
  int wake_;
  NotifierHandler handler_;
  std::mutex mu_;
  std::map<fs::path, int> wd_by_folder_;
  std::map<int, Watched> by_wd_;
  std::thread thread_;
};

}  // namespace

std::expected<std::unique_ptr<Notifier>, std::string> make_inotify_notifier(NotifierHandler handler) {
  int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return std::unexpected(std::generic_category().message(errno));
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    // close may overwrite errno, so the cause is saved first.
    int err = errno;
    ::close(fd);
    return std::unexpected(std::generic_category().message(err));
  }
  auto n = std::make_unique<InotifyNotifier>(fd, wake, std::move(handler));
  try {
    // If the thread cannot start, n is destroyed on the way out: there is nothing to join, and
    // both descriptors are closed.
    n->start();
  } catch (const std::system_error& e) {
    return std::unexpected(std::string(e.what()));
  }
  return n;
}

}  // namespace quelt::watch

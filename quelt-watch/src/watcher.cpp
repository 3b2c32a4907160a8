/*
 * Turns file-system events and periodic looks into calls of the emit callback. Notifier events and
 * the poll loop put ids into one channel; the watch thread gathers them until they go quiet and
 * runs `check_file`, which lets the file settle, compares it with the stored stamp and decides
 * whether the result is news. `WatchShared` holds what the threads and the public methods use
 * together. The threads hold it weakly and reach the channel through a plain pointer, so
 * `~Watcher` must close the channel and join them before the shared state goes away.
 */
#include "watcher.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

namespace quelt::watch {

namespace {

using Clock = std::chrono::steady_clock;

std::string system_text(int err) { return std::generic_category().message(err); }
// ENOTDIR counts as missing too: `stat` gives it when a parent of the path is now a plain file.
bool is_not_found(int err) { return err == ENOENT || err == ENOTDIR; }

// ---------------------------------------------------------------- Looks at a file

struct Look {
  enum class State { present, missing, error } state = State::error;
  std::uint64_t length = 0;
  std::uint64_t modified = 0;
  int err = 0;
  bool same_as(const Look& o) const { return state == o.state && length == o.length && modified == o.modified; }
};

std::uint64_t modified_ms(const struct stat& st) {
  // A negative second count cast to unsigned would become a huge value, so earlier times become 0.
  // Otherwise 12 s and 345678901 ns give 12 * 1000 + 345 = 12345.
  if (st.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000u + static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000u;
}

// Length and time with links followed; never reads the contents.
Look look_at(const fs::path& path) {
  struct stat st {};
  Look l;
  if (::stat(path.c_str(), &st) != 0) {
    l.err = errno;
    l.state = is_not_found(l.err) ? Look::State::missing : Look::State::error;
    return l;
  }
  l.state = Look::State::present;
  l.length = static_cast<std::uint64_t>(st.st_size);
  l.modified = modified_ms(st);
  return l;
}

// ---------------------------------------------------------------- The channel of suspects

// Ids whose file may have changed: many senders, one receiver. Closing it ends both
// threads of the watcher.
class Channel {
 public:
  bool send(const std::string& id) {
    std::lock_guard g(mu_);
    if (closed_) return false;
    queue_.push_back(id);
    // Both threads can wait on this one condition variable. Waking a single waiter could pick the
    // poll thread, whose condition is still false, and leave the receiver asleep.
    cv_.notify_all();
    return true;
  }
  void close() {
    std::lock_guard g(mu_);
    closed_ = true;
    cv_.notify_all();
  }
  enum class Got { item, timeout, closed };
  Got receive(std::string& out, std::chrono::milliseconds wait) {
    std::unique_lock g(mu_);
    cv_.wait_for(g, wait, [&] { return closed_ || !queue_.empty(); });
    // The queue is looked at before `closed_`, so ids sent before the close are still handed out
    // first.
    if (!queue_.empty()) {
      out = std::move(queue_.front());
      queue_.pop_front();
      return Got::item;
    }
    return closed_ ? Got::closed : Got::timeout;
  }
  // Sleeps for `period`; true when the channel was closed meanwhile.
  bool sleep_unless_closed(std::chrono::milliseconds period) {
    std::unique_lock g(mu_);
    return cv_.wait_for(g, period, [&] { return closed_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> queue_;
  bool closed_ = false;
};

// What was last told about an entry, measured against its current stamp. `digest` has meaning only
// with `changed`; `nothing` is the state after a restamp or a check that found no change.
struct Reported {
  enum class Kind { nothing, changed, removed } kind = Kind::nothing;
  Digest digest{};
};

struct WatchEntry {
  FileStamp stamp;
  fs::path path;
  fs::path folder;
  std::string name;
  // Shared, so a holder keeps the mutex alive after the entry is erased. It is also the entry's
  // identity: watching an id again makes a new mutex, and a differing pointer shows that the entry
  // was replaced.
  std::shared_ptr<std::mutex> lock;
  Reported reported;
};

// Named by the thread that starts it, so the name is there as soon as the start returns.
// Linux keeps 15 bytes of a thread's name: a longer name is cut as the kernel would cut it.
void name_thread(std::thread& t, std::string_view name) {
  // The call refuses a longer name instead of cutting it, so "quelt-watch-poll" with its 16 bytes
  // would not be set at all.
  std::string cut(name.substr(0, 15));
  pthread_setname_np(t.native_handle(), cut.c_str());
}

}  // namespace

struct WatchShared {
  EmitFn emit;
  WatchTimings timings;
  Channel channel;
  std::mutex entries_mu;
  std::map<std::string, WatchEntry> entries;
  std::mutex polled_mu;
  std::set<std::string> polled;
};

std::string_view change_name(FileChange change) {
  switch (change) {
    case FileChange::same: return "same";
    case FileChange::changed: return "changed";
    case FileChange::removed: return "removed";
  }
  return "same";
}

// ---------------------------------------------------------------- Stamps

std::expected<Digest, std::string> file_fingerprint(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    return std::unexpected(is_not_found(err) ? std::string(not_found_text) : system_text(err));
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    ::close(fd);
    return std::unexpected(std::string("SHA-256 is not available"));
  }
  std::vector<unsigned char> buffer(1 << 20);
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      // A signal interrupted the read before any data came; nothing was lost, so the same read is
      // tried again.
      if (errno == EINTR) continue;
      // Saved first, because `close` may overwrite errno.
      int err = errno;
      ::close(fd);
      return std::unexpected(system_text(err));
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  Digest d{};
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), d.data(), &len);
  return d;
}

std::expected<FileStamp, std::string> stamp_file(const fs::path& path) {
  auto metadata_error = [](const Look& l) {
    return l.state == Look::State::missing ? std::string(not_found_text) : system_text(l.err);
  };
  for (int attempt = 1;; ++attempt) {
    Look before = look_at(path);
    if (before.state != Look::State::present) return std::unexpected(metadata_error(before));
    auto digest = file_fingerprint(path);
    if (!digest) return std::unexpected(digest.error());
    // Looking on both sides of the read ties the digest to a length and time: if the looks differ,
    // the bytes may be a mix of old and new contents.
    Look after = look_at(path);
    if (after.state != Look::State::present) return std::unexpected(metadata_error(after));
    // A file that changed while it was read is read again, at most three times in all.
    if (before.same_as(after) || attempt == 3) return FileStamp{after.length, after.modified, *digest};
  }
}

// ---------------------------------------------------------------- Checking one file

namespace {

std::shared_ptr<std::mutex> find_watched(WatchShared& shared, const std::string& id) {
  std::lock_guard g(shared.entries_mu);
  auto it = shared.entries.find(id);
  return it == shared.entries.end() ? nullptr : it->second.lock;
}

struct Comparison {
  FileChange change = FileChange::same;
  // Set when the contents were read. `changed` is returned only with it, and `check_file` relies
  // on that when it takes the digest.
  std::optional<FileStamp> fresh;
};

// Waits until the file has stopped changing (or the settle limit passed), then compares
// it with the stamp; contents are read only when length or time differ. Linux has no
// sharing modes that would tell a writer still holding the file open: two looks 150 ms
// apart that agree count as settled.
Comparison settle_and_compare(const fs::path& path, const FileStamp& stamp, const WatchTimings& t) {
  auto start = Clock::now();
  Look last = look_at(path);
  // A look that fails for a reason other than a missing file proves no change, so the result is
  // `same` without a fresh stamp.
  if (last.state == Look::State::error) return {};
  for (;;) {
    std::this_thread::sleep_for(t.settle_step);
    Look now = look_at(path);
    if (now.state == Look::State::error) return {};
    // Absence needs two looks in a row, so the short gap while a program deletes and recreates a
    // file does not pass for a deletion.
    bool settled = (now.state == Look::State::missing && last.state == Look::State::missing) ||
                   (now.state == Look::State::present && now.same_as(last));
    last = now;
    if (settled) break;
    // A file that never rests is compared anyway: with the default 150 ms steps and 10 s limit,
    // after about 67 steps.
    if (Clock::now() - start > t.settle_limit) break;
  }
  if (last.state == Look::State::missing) return {FileChange::removed, std::nullopt};
  if (last.length == stamp.length && last.modified == stamp.modified) return {};
  auto fresh = stamp_file(path);
  // The file can vanish between the last look and the read, which still counts as removed; other
  // read failures are not reported as a change.
  if (!fresh) return {fresh.error() == not_found_text ? FileChange::removed : FileChange::same, std::nullopt};
  return {fresh->digest == stamp.digest ? FileChange::same : FileChange::changed, *fresh};
}

FileChange check_file(WatchShared& shared, const std::string& id) {
  auto lock = find_watched(shared, id);
  if (!lock) return FileChange::same;
  // Held until the function returns, so a check waits for the program's own write, and a second
  // check of the same entry waits for this one.
  std::lock_guard held(*lock);
  fs::path path;
  FileStamp stamp;
  {
    std::lock_guard g(shared.entries_mu);
    auto it = shared.entries.find(id);
    // The entry may have been unwatched or replaced while this thread waited for its lock, so it
    // is looked up again.
    if (it == shared.entries.end() || it->second.lock != lock) return FileChange::same;
    path = it->second.path;
    stamp = it->second.stamp;
  }
  Comparison found = settle_and_compare(path, stamp, shared.timings);
  bool tell = false;
  {
    std::lock_guard g(shared.entries_mu);
    auto it = shared.entries.find(id);
    // An entry watched again meanwhile is a new entry: this check says nothing about it.
    if (it == shared.entries.end() || it->second.lock != lock) return found.change;
    WatchEntry& e = it->second;
    switch (found.change) {
      case FileChange::same:
        // Same contents with a new time, as after a touch: taking the fresh stamp lets the next
        // check stop at the metadata instead of reading the file again.
        if (found.fresh) e.stamp = *found.fresh;
        e.reported = {};
        break;
      case FileChange::changed:
        // Only the last told digest is compared. With the stamp at A, contents B, C, B are told
        // three times, while B looked at twice is told once. The stamp stays at A, so going back
        // to A counts as `same`.
        tell = e.reported.kind != Reported::Kind::changed || e.reported.digest != found.fresh->digest;
        e.reported = {Reported::Kind::changed, found.fresh->digest};
        break;
      case FileChange::removed:
        tell = e.reported.kind != Reported::Kind::removed;
        e.reported = {Reported::Kind::removed, {}};
        break;
    }
  }
  // The entries map is free here, but the entry's lock is still held: a callback that calls
  // `check_file` or `keep_file` for the same id on this thread would wait for itself.
  if (tell && shared.emit) shared.emit(id, found.change);
  return found.change;
}

// Does not take the entry's lock, since callers already hold it and the mutex is not recursive.
// The map is released while the file is read, so the entry is looked up a second time afterwards.
void restamp_watched(WatchShared& shared, const std::string& id) {
  fs::path path;
  {
    std::lock_guard g(shared.entries_mu);
    auto it = shared.entries.find(id);
    if (it == shared.entries.end()) return;
    path = it->second.path;
  }
  auto fresh = stamp_file(path);
  std::lock_guard g(shared.entries_mu);
  auto it = shared.entries.find(id);
  if (it == shared.entries.end()) return;
  if (fresh) it->second.stamp = *fresh;
  it->second.reported = {};
}

// ---------------------------------------------------------------- The notifier's handler

void notifier_event(WatchShared& shared, const NotifierEvent& event) {
  using Kind = NotifierEvent::Kind;
  // Checks read the files they watch; if reads counted as suspicion, each check could cause the
  // next one.
  if (event.kind == Kind::access) return;
  std::vector<std::string> ids;
  {
    std::lock_guard g(shared.entries_mu);
    if (event.kind == Kind::overflow) {
      for (const auto& [id, e] : shared.entries) ids.push_back(id);
    } else if (event.kind == Kind::folder_gone) {
      // A folder that is gone can no longer be resolved, so it is compared just as it is stored.
      for (const auto& p : event.paths)
        for (const auto& [id, e] : shared.entries)
          if (e.folder == p) ids.push_back(id);
    } else {
      for (const auto& p : event.paths) {
        fs::path parent = p.parent_path();
        std::string name = p.filename().string();
        if (parent.empty() || name.empty()) continue;
        std::optional<fs::path> resolved;  // the event's folder as the system resolves it, worked out once
        bool resolve_tried = false;
        for (const auto& [id, e] : shared.entries) {
          if (e.name != name) continue;
          bool match = e.folder == parent;
          if (!match) {
            if (!resolve_tried) {
              // Set before the attempt, so that a failed resolution is not repeated for the other
              // entries of the same name.
              resolve_tried = true;
              std::error_code ec;
              auto r = fs::canonical(parent, ec);
              if (!ec) resolved = r;
            }
            match = resolved && e.folder == *resolved;
          }
          if (match) ids.push_back(id);
        }
      }
    }
  }
  // Sent after the map is released. An id may occur twice; the watch thread's `pending` map folds
  // the copies into one.
  for (const auto& id : ids) shared.channel.send(id);
}

// ---------------------------------------------------------------- The two threads

void watch_thread_main(std::weak_ptr<WatchShared> weak, Channel* channel, WatchTimings t) {
  // Last time each id was suspected. A new event restarts the wait: with a 500 ms quiet delay,
  // events at 0 and 300 ms lead to one check at about 800 ms.
  std::map<std::string, Clock::time_point> pending;
  for (;;) {
    auto wait = t.idle_wait;
    if (!pending.empty()) {
      auto now = Clock::now();
      auto least = Clock::duration::max();
      for (const auto& [id, at] : pending) least = std::min(least, at + t.quiet_delay - now);
      // Rounded up, because 0.4 ms cut down to 0 would make the loop spin until the id is due.
      wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(least, Clock::duration::zero()));
    }
    std::string id;
    switch (channel->receive(id, wait)) {
      case Channel::Got::closed: return;
      case Channel::Got::item: pending[id] = Clock::now(); break;
      case Channel::Got::timeout: break;
    }
    auto now = Clock::now();
    std::vector<std::string> due;
    for (const auto& [pid, at] : pending)
      if (now - at >= t.quiet_delay) due.push_back(pid);
    if (due.empty()) continue;
    // Held strongly just for this round of checks. Events that arrive meanwhile wait in the
    // channel and lead to a later check.
    auto shared = weak.lock();
    if (!shared) return;
    for (const auto& d : due) {
      pending.erase(d);
      check_file(*shared, d);
    }
  }
}

void poll_thread_main(std::weak_ptr<WatchShared> weak, Channel* channel, WatchTimings t) {
  for (;;) {
    if (channel->sleep_unless_closed(t.poll_period)) return;
    auto shared = weak.lock();
    if (!shared) return;
    std::vector<std::string> ids;
    {
      std::lock_guard g(shared->polled_mu);
      ids.assign(shared->polled.begin(), shared->polled.end());
    }
    for (const auto& id : ids) {
      bool send = false;
      {
        std::lock_guard g(shared->entries_mu);
        auto it = shared->entries.find(id);
        // The ids are a copy, so one may have been unwatched since.
        if (it == shared->entries.end()) continue;
        const WatchEntry& e = it->second;
        Look l = look_at(e.path);
        if (l.state == Look::State::missing)
          send = e.reported.kind != Reported::Kind::removed;
        else if (l.state == Look::State::present)
          send = l.length != e.stamp.length || l.modified != e.stamp.modified;
      }
      // A changed file keeps differing from its stamp and is sent in each round; `check_file`
      // keeps it from being told again. Each send restarts the quiet delay, so the poll period
      // must stay longer than that delay (5000 ms against 500 ms by default) or the check never
      // comes due.
      if (send && !channel->send(id)) return;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- Watcher

struct Watcher::Threads {
  std::thread watch;
  std::thread poll;
};

std::expected<std::shared_ptr<Watcher>, std::string> start_watcher(EmitFn emit, WatcherOptions options) {
  std::shared_ptr<Watcher> w(new Watcher());
  w->shared_ = std::make_shared<WatchShared>();
  w->shared_->emit = std::move(emit);
  w->shared_->timings = options.timings;
  w->threads_ = std::make_unique<Watcher::Threads>();
  std::weak_ptr<WatchShared> weak = w->shared_;
  Channel* channel = &w->shared_->channel;
  try {
    w->threads_->watch = std::thread(watch_thread_main, weak, channel, options.timings);
    name_thread(w->threads_->watch, "quelt-watch");
  } catch (const std::system_error&) {
    return std::unexpected(std::string("the watcher's thread starts"));
  }
  try {
    w->threads_->poll = std::thread(poll_thread_main, weak, channel, options.timings);
    name_thread(w->threads_->poll, "quelt-watch-poll");
  } catch (const std::system_error&) {
    // Returning drops `w`, whose destructor closes the channel and joins the thread that did
    // start; destroying a joinable `std::thread` would end the program.
    return std::unexpected(std::string("the poll thread starts"));
  }
  if (options.notifier) {
    // The handler owns the shared state for as long as the notifier keeps it, so an event can't
    // reach freed entries.
    std::shared_ptr<WatchShared> strong = w->shared_;
    auto made = options.notifier([strong](const NotifierEvent& e) { notifier_event(*strong, e); });
    if (made) w->notifier_ = std::move(*made);
  }
  return w;
}

Watcher::~Watcher() {
  {
    // The notifier goes first, so no event arrives during the shutdown. `notifier_event` does not
    // take this mutex, so waiting for the notifier's thread while holding it cannot block on the
    // handler.
    std::lock_guard g(notifier_mu_);
    notifier_.reset();  // joins the notifier's thread and drops its hold
  }
  if (shared_) shared_->channel.close();
  if (threads_) {
    if (threads_->watch.joinable()) threads_->watch.join();
    if (threads_->poll.joinable()) threads_->poll.join();
  }
}

std::expected<void, std::string> Watcher::watch_file(const std::string& id, const fs::path& chosen) {
  std::error_code ec;
  fs::path real = fs::canonical(chosen, ec);
  if (ec) real = chosen;
  auto stamp = stamp_file(real);
  if (!stamp) return std::unexpected(stamp.error());
  fs::path folder = real.parent_path();
  std::string name = real.filename().string();
  // Comes after the stamp succeeded, so a failed second call leaves the old entry in place, and
  // before the counting, so the same id is not counted twice.
  unwatch_file(id);
  {
    std::lock_guard g(shared_->entries_mu);
    shared_->entries[id] = WatchEntry{*stamp, real, folder, name, std::make_shared<std::mutex>(), {}};
  }
  {
    std::lock_guard g(folders_mu_);
    // A count above 1 means the notifier already watches this folder for another entry.
    if (++folders_[folder] > 1) return {};
    bool watched = false;
    {
      std::lock_guard n(notifier_mu_);
      if (notifier_ && !folder.empty()) watched = notifier_->watch(folder).has_value();
    }
    if (watched) return {};
    // The count is taken back, so `folders_` lists only folders the notifier watches and the next
    // file in this one asks the notifier again.
    folders_.erase(folder);
  }
  std::lock_guard g(shared_->polled_mu);
  shared_->polled.insert(id);
  return {};
}

void Watcher::unwatch_file(const std::string& id) {
  fs::path folder;
  {
    std::lock_guard g(shared_->entries_mu);
    auto it = shared_->entries.find(id);
    if (it == shared_->entries.end()) return;
    folder = it->second.folder;
    shared_->entries.erase(it);
  }
  {
    std::lock_guard g(shared_->polled_mu);
    if (shared_->polled.erase(id)) return;  // a polled entry never counted in the folders
  }
  std::lock_guard g(folders_mu_);
  auto it = folders_.find(folder);
  if (it == folders_.end()) return;
  if (--it->second > 0) return;
  folders_.erase(it);
  std::lock_guard n(notifier_mu_);
  if (notifier_) notifier_->unwatch(folder);
}

FileChange Watcher::check_file(const std::string& id) { return quelt::watch::check_file(*shared_, id); }

void Watcher::keep_file(const std::string& id) {
  auto lock = find_watched(id);
  if (!lock) return;
  // A check in progress finishes first, so its older result cannot overwrite the new stamp.
  std::lock_guard held(*lock);
  restamp_watched(id);
}

std::shared_ptr<std::mutex> Watcher::find_watched(const std::string& id) {
  return quelt::watch::find_watched(*shared_, id);
}

void Watcher::restamp_watched(const std::string& id) { quelt::watch::restamp_watched(*shared_, id); }

std::map<fs::path, std::size_t> Watcher::watched_folders() const {
  std::lock_guard g(folders_mu_);
  return folders_;
}

bool Watcher::is_polled(const std::string& id) const {
  std::lock_guard g(shared_->polled_mu);
  return shared_->polled.count(id) > 0;
}

}  // namespace quelt::watch

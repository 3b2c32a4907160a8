// The file watcher: tells the page when another program changed, deleted or moved a
// file that a window has open, once per distinct change, and never about the program's
// own writes.
//
// Everything is keyed by chosen-file id, not by path: two ids for one file are two
// entries with their own stamps, locks and reported states. A file is judged by its
// stamp (length, last-write time, SHA-256): length and time decide when nothing
// happened, the digest decides whether the contents really differ.
//
// Threads: "quelt-watch" checks suspected files once they have been quiet for the
// quiet delay; "quelt-watch-poll" looks every poll period at files whose folder the
// notifier does not watch (Linux shows its first 15 bytes, "quelt-watch-pol"); the
// notifier has a thread of its own ("quelt-notify").
//
// Lock order: an entry's lock before the entries map (never while holding it); the
// folders map before the notifier. The entries map and the polled set are never held
// together, nor either with the folders map.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quelt::watch {

namespace fs = std::filesystem;
using Digest = std::array<std::uint8_t, 32>;

// The state of a file as the program last read, wrote or kept it.
struct FileStamp {
  std::uint64_t length = 0;
  std::uint64_t modified = 0;  // last-write time in whole ms since 1970 (0 before 1970)
  Digest digest{};
  bool operator==(const FileStamp&) const = default;
};

enum class FileChange { same, changed, removed };
// "same", "changed", "removed": the texts of the "file-changed" event.
std::string_view change_name(FileChange change);

// The text of the not-found failure of stamping ("entity not found").
inline constexpr std::string_view not_found_text = "entity not found";

// Length, time and SHA-256 of a file, read again (at most 3 times) when it changed
// while being read. Errors: `not_found_text`, or the system's description.
[[nodiscard]] std::expected<FileStamp, std::string> stamp_file(const fs::path& path);
// SHA-256 of the whole file, read through one 1 MiB buffer.
[[nodiscard]] std::expected<Digest, std::string> file_fingerprint(const fs::path& path);

// ---------------------------------------------------------------- The notifier

// What the system notifier saw in a watched folder. `access` events (reads, opens,
// closes after reading) are not handled; a close after writing is `closed_write`.
struct NotifierEvent {
  enum class Kind { create, modify, remove, rename, closed_write, access, folder_gone, overflow, other };
  Kind kind = Kind::other;
  // The changed entries (folder + name); for `folder_gone` the folder itself; empty for
  // `overflow` (events were lost: every watched file is suspect).
  std::vector<fs::path> paths;
};
using NotifierHandler = std::function<void(const NotifierEvent&)>;

// Watches folders non-recursively and calls the handler on a thread of its own.
class Notifier {
 public:
  virtual ~Notifier() = default;  // stops the thread; no handler call after it returns
  [[nodiscard]] virtual std::expected<void, std::string> watch(const fs::path& folder) = 0;
  virtual void unwatch(const fs::path& folder) = 0;
};
using NotifierFactory = std::function<std::expected<std::unique_ptr<Notifier>, std::string>(NotifierHandler)>;

// The Linux notifier (inotify), with its thread "quelt-notify".
[[nodiscard]] std::expected<std::unique_ptr<Notifier>, std::string> make_inotify_notifier(NotifierHandler handler);

// ---------------------------------------------------------------- The watcher

struct WatchTimings {
  std::chrono::milliseconds quiet_delay{500};    // a suspect is checked after this long without events
  std::chrono::milliseconds idle_wait{3600000};  // wait of "quelt-watch" with nothing pending
  std::chrono::milliseconds poll_period{5000};   // sleep of "quelt-watch-poll" before each round
  std::chrono::milliseconds settle_step{150};    // between two looks while a file is checked
  std::chrono::milliseconds settle_limit{10000}; // longest a check waits for a file to settle
};

// Called with (id, change) when a change is to be told; `change` is never `same`.
using EmitFn = std::function<void(const std::string& id, FileChange change)>;

struct WatcherOptions {
  WatchTimings timings;
  NotifierFactory notifier = make_inotify_notifier;  // empty: no notifier, every file is polled
};

struct WatchShared;

class Watcher {
 public:
  ~Watcher();  // stops and joins the threads (the program keeps one for its whole run)
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // Starts watching `chosen` under `id` (a second call re-stamps). Errors: the stamp's
  // failure (`not_found_text` for a missing file). A folder the notifier cannot watch
  // is no error: the file is polled.
  [[nodiscard]] std::expected<void, std::string> watch_file(const std::string& id, const fs::path& chosen);
  void unwatch_file(const std::string& id);
  // Looks at the file now (after it has settled) and tells a change not told yet.
  FileChange check_file(const std::string& id);
  // The file as it is now counts as seen ("Keep this version", "Reload").
  void keep_file(const std::string& id);

  // For the program's own writes: take the returned lock, write, call
  // `restamp_watched` while still holding it (only when the write succeeded), release.
  // nullptr when the id is not watched.
  std::shared_ptr<std::mutex> find_watched(const std::string& id);
  void restamp_watched(const std::string& id);

  // The folders the notifier watches, with how many entries rely on each.
  std::map<fs::path, std::size_t> watched_folders() const;
  // Whether the id is looked at by the poll instead of the notifier.
  bool is_polled(const std::string& id) const;

 private:
  friend std::expected<std::shared_ptr<Watcher>, std::string> start_watcher(EmitFn emit, WatcherOptions options);
  Watcher() = default;
  struct Threads;

  std::shared_ptr<WatchShared> shared_;
  mutable std::mutex notifier_mu_;
  std::unique_ptr<Notifier> notifier_;
  mutable std::mutex folders_mu_;
  std::map<fs::path, std::size_t> folders_;
  std::unique_ptr<Threads> threads_;
};

// Makes the watcher and starts its threads and notifier. A notifier that cannot be
// made leaves every file to the poll, silently. Errors (fatal for the program): "the
// watcher's thread starts", "the poll thread starts".
[[nodiscard]] std::expected<std::shared_ptr<Watcher>, std::string> start_watcher(EmitFn emit, WatcherOptions options = {});

}  // namespace quelt::watch

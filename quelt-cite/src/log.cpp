/*
 * Writes and reads the per-device log files. Appending checks the entries, builds the whole batch
 * in memory, then locks, writes and syncs the file. Reading takes no lock: it lists the files,
 * parses each line by line into one `LogRead`, and sorts the result by stamp. `stamp_and_append`
 * joins the two halves, as a new stamp must be made from a clock folded over the logs already
 * there.
 */
#include "log.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "quelt-container/src/user_folders.hpp"
#include "text.hpp"

namespace quelt::cite {

namespace fs = std::filesystem;

// The id is checked before a path is built from it. The folder is created here, but the file
// itself only when `append_entries` opens it.
CiteResult<DeviceLog> open_device_log(const fs::path& log_folder, std::string_view device) {
  if (!is_device_id(device))
    return std::unexpected(sentence(std::string(device) + " is not a device id, and a device id names a file"));
  if (auto made = quelt::container::create_private_folders(log_folder); !made)
    return std::unexpected(io_error(made.error().value()));
  return DeviceLog{std::string(device), log_folder / (std::string(device) + ".jsonl")};
}

CiteResult<DeviceLog> library_device_log(const Library& library) {
  return open_device_log(library.path / "log", library.device);
}

namespace {

// Closes the file on every path; the lock ends with it.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// A write may take only part of the bytes, so it goes on from `done`. A write of 0 bytes is
// reported as EIO, since repeating it could loop for ever.
bool write_all(int fd, std::string_view bytes, int& err) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    if (n == 0) {
      err = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

CiteResult<void> append_entries(const DeviceLog& log, const std::vector<Entry>& entries) {
  // All entries are checked before the file is touched, so one foreign entry refuses the whole
  // batch. `read_log_text` would skip such an entry anyway, as its device differs from the file's.
  for (const auto& e : entries)
    if (e.hlc.device != log.device)
      return std::unexpected(sentence("entry stamped by " + e.hlc.device + " cannot go in " + log.device +
                                      "'s log: an import mints new entries, it does not copy them"));
  if (entries.empty()) return {};
  std::string batch;
  for (const auto& e : entries) {
    write_entry_json(e, batch);
    batch += '\n';
  }
  Fd f;
  // Read access is needed for the `pread` of the last byte below; O_APPEND puts each write at the
  // current end of the file.
  f.fd = ::open(log.path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (f.fd < 0) return std::unexpected(io_error(errno));
  while (::flock(f.fd, LOCK_EX) != 0) {
    if (errno != EINTR) return std::unexpected(io_error(errno));
  }
  // The size is taken only once the lock is held; before that another writer could still move the
  // end.
  struct stat st{};
  if (::fstat(f.fd, &st) != 0) return std::unexpected(io_error(errno));
  if (st.st_size > 0) {
    char last = '\n';
    ssize_t n;
    do n = ::pread(f.fd, &last, 1, st.st_size - 1);
    while (n < 0 && errno == EINTR);
    if (n != 1) return std::unexpected(io_error(n < 0 ? errno : EIO));
    // A torn last line from an interrupted append stays on a line of its own.
    if (last != '\n') batch.insert(batch.begin(), '\n');
  }
  int err = 0;
  bool ok = write_all(f.fd, batch, err);
  // Success is reported only after the sync, so a caller told the entries are saved does not
  // depend on the page cache.
  if (ok && ::fsync(f.fd) != 0) {
    ok = false;
    err = errno;
  }
  int unlock_err = ::flock(f.fd, LOCK_UN) == 0 ? 0 : errno;
  // A write or sync error goes before an unlock error, as it is the one that tells of the entries.
  if (!ok) return std::unexpected(io_error(err));
  if (unlock_err) return std::unexpected(io_error(unlock_err));
  return {};
}

std::vector<fs::path> list_log_files(const fs::path& log_folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(log_folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().native();
    const auto dot = name.rfind('.');
    // A leading dot alone would leave an empty device name, so ".jsonl" is passed over. Only the
    // last extension counts: "a.jsonl.bak" is not a log.
    if (dot == std::string::npos || dot == 0) continue;
    if (name.compare(dot + 1, std::string::npos, "jsonl") != 0) continue;
    out.push_back(it->path());
  }
  std::sort(out.begin(), out.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
  return out;
}

void read_log_text(std::string_view bytes, std::string_view device, LogRead& out) {
  std::size_t start = 0;
  // Using <= lets empty input and the end after a final line feed run as one blank line, which
  // counts as nothing. A last line without a line feed is still parsed.
  while (start <= bytes.size()) {
    std::size_t nl = bytes.find('\n', start);
    std::size_t end = nl == std::string_view::npos ? bytes.size() : nl;
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    bool blank = true;
    for (char c : line)
      if (!(c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f')) {
        blank = false;
        break;
      }
    if (!blank && !is_valid_utf8(line)) {
      ++out.skipped_lines;
    } else if (!blank && trim(line).empty()) {
      // Unicode white space alone: nothing.
    } else if (!blank) {
      auto entry = parse_entry_line(line);
      // An entry belongs to the device whose file holds it; a log's author likewise.
      if (!entry || entry->hlc.device != device ||
          (std::holds_alternative<EntityKind>(entry->entity) &&
           std::get<EntityKind>(entry->entity) == EntityKind::Log && entry->id != device)) {
        ++out.skipped_lines;
      } else {
        out.entries.push_back(std::move(*entry));
      }
    }
    if (nl == std::string_view::npos) break;
  }
}

CiteResult<void> read_log_file(const fs::path& path, LogRead& out) {
  Fd f;
  // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the open
  // from waiting on a named pipe. The checks below use the open descriptor, so they concern the
  // very file that is read.
  f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st{};
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uintmax_t>(st.st_size) > kMaxLogBytes) {
    ++out.skipped_files;
    return {};
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(f.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ++out.skipped_files;
      return {};
    }
    // The file may have shrunk since its size was taken; what was read is kept. Bytes appended
    // after that moment are left for the next read.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  std::string stem = path.filename().native();
  // The name must end in ".jsonl", as those from `list_log_files` do: the 6 characters are cut
  // without a check.
  stem.resize(stem.size() - 6);  // ".jsonl"
  read_log_text(bytes, stem, out);
  return {};
}

CiteResult<LogRead> read_library_logs(const fs::path& log_folder) {
  LogRead out;
  struct stat st{};
  // With no log folder yet the result is empty, not an error.
  if (::stat(log_folder.c_str(), &st) != 0) return out;
  std::error_code ec;
  // `list_log_files` gives an empty list for a folder it cannot open, so this probe is what tells
  // an unreadable folder from one without logs.
  fs::directory_iterator probe(log_folder, ec);
  if (ec) return std::unexpected(io_error(ec.value()));
  for (const auto& file : list_log_files(log_folder))
    if (auto ok = read_log_file(file, out); !ok) return std::unexpected(ok.error());
  // Sorted as indices, then each entry moved once into its place.
  std::vector<std::uint32_t> order(out.entries.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable, so entries with equal stamps keep the order of file names and then lines, and the same
  // logs give the same order each time.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return out.entries[a].hlc < out.entries[b].hlc; });
  std::vector<Entry> sorted;
  sorted.reserve(order.size());
  for (auto i : order) sorted.push_back(std::move(out.entries[i]));
  out.entries = std::move(sorted);
  return out;
}

OpenedClock fold_clock(std::string device, const std::vector<Entry>& entries, std::uint64_t now) {
  // Every stamp read counts, however far ahead: a new stamp that came before one already
  // in a log would lose to it on replay.
  OpenedClock out{Hlc{std::move(device), 0, 0}};
  for (const auto& e : entries) receive_stamp(out.clock, e.hlc, now);
  return out;
}

CiteResult<OpenedClock> open_clock(const Library& library, std::uint64_t now) {
  auto logs = read_library_logs(library.path / "log");
  if (!logs) return std::unexpected(logs.error());
  return fold_clock(library.device, logs->entries, now);
}

CiteResult<void> stamp_and_append(const Library& library, std::string_view name, std::uint64_t now) {
  auto clock = open_clock(library, now);
  if (!clock) return std::unexpected(clock.error());
  // The stamp has to carry `library.device`, or `append_entries` refuses the entry; the entry's id
  // is that device too, as `read_log_text` demands of a Log entry.
  Hlc stamp = next_stamp(clock->clock, now);
  auto log = library_device_log(library);
  if (!log) return std::unexpected(log.error());
  return append_entries(*log, {entry_from_parts(stamp, EntityKind::Log, library.device, "author", Value(name))});
}

}  // namespace quelt::cite

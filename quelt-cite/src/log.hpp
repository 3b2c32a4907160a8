// Device logs: each device appends batches of entries to its own "{device}.jsonl" in
// the library's "log" folder, under an exclusive whole-file lock (flock, so two
// threads of one process exclude each other too); every command reads all logs back in
// clock order. The clock of a command is folded from every stamp of every log.
//
// Reading is forgiving where one bad byte must not lock a library for good: logs are
// split on line feeds as bytes and each line is decoded alone; a line that is not
// UTF-8, not an entry, or stamped by another device than its file's is skipped and
// counted; only regular "*.jsonl" files up to `kMaxLogBytes` are read, others counted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "record.hpp"
#include "store.hpp"

namespace quelt::cite {

// A larger log is not read (and counted): 1 GiB holds millions of works.
inline constexpr std::uintmax_t kMaxLogBytes = std::uintmax_t{1} << 30;

struct DeviceLog {
  std::string device;
  std::filesystem::path path;
};

struct LogRead {
  std::vector<Entry> entries;          // in stamp order
  std::uint64_t skipped_lines = 0;     // torn, damaged, not UTF-8, or another device's
  std::uint64_t skipped_files = 0;     // not regular, unreadable or too large
};

[[nodiscard]] CiteResult<DeviceLog> open_device_log(const std::filesystem::path& log_folder, std::string_view device);
[[nodiscard]] CiteResult<DeviceLog> library_device_log(const Library& library);
[[nodiscard]] CiteResult<void> append_entries(const DeviceLog& log, const std::vector<Entry>& entries);

[[nodiscard]] CiteResult<LogRead> read_library_logs(const std::filesystem::path& log_folder);
// The log files of a folder, in byte order of their names.
std::vector<std::filesystem::path> list_log_files(const std::filesystem::path& log_folder);
// Adds the entries of one log to `out` (in line order); the file's name gives its device.
[[nodiscard]] CiteResult<void> read_log_file(const std::filesystem::path& path, LogRead& out);
// The lines of one log's bytes (what `read_log_file` does after reading the file).
void read_log_text(std::string_view bytes, std::string_view device, LogRead& out);

struct OpenedClock {
  Hlc clock;
};
[[nodiscard]] CiteResult<OpenedClock> open_clock(const Library& library, std::uint64_t now);
// Folds the stamps of entries already read (what `open_clock` does after reading).
OpenedClock fold_clock(std::string device, const std::vector<Entry>& entries, std::uint64_t now);
// Appends one entry recording `name` as this device's author.
[[nodiscard]] CiteResult<void> stamp_and_append(const Library& library, std::string_view name, std::uint64_t now);

}  // namespace quelt::cite

// Replacing a file without ever leaving it half-written.
//
// Every writer builds the complete new file under a fresh temporary name beside the
// real target (a symlink is followed and stays a symlink), gives it the target's
// permissions, pushes it to the disk, and renames it over the target; the folder is
// then synced so the rename itself survives a power cut. On any failure the temporary
// file is removed and the target is left exactly as it was.
//
// Temporary name: target file name, ".", process id, "-", counter, ".tmp", created
// exclusively (an existing file is never opened), at most 100 names tried. The counter
// is one for the whole process, shared by every writer (documents, Word files, stores).
// The writer holds an exclusive flock on its temporary file while it writes. A writer
// killed part-way leaves its temporary file; the next write to the same target, and
// the program's next open of it, remove such leftovers (`remove_stale_temporaries`).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quelt::container {

struct AtomicOptions {
  // Exact permission bits for the file, new or existing (0600 for stores that hold a
  // secret). Unset: an existing target keeps its own bits, a new file gets 0666 less
  // the umask.
  std::optional<mode_t> mode;
};

// Bytes from memory. Errors: "{} is not a file path", "cannot write {}: {}",
// "cannot write {}: no free temporary name", "could not flush {}: {}".
[[nodiscard]] std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                       const AtomicOptions& options = {});

// The short name other stores use for the same writer.
[[nodiscard]] inline std::expected<void, std::string> atomic_write(const std::filesystem::path& target, std::string_view bytes,
                                                     const AtomicOptions& options = {}) {
  return write_file_atomically(target, bytes, options);
}

// A copy of another file; a failure to open or read the source is its system text alone.
[[nodiscard]] std::expected<void, std::string> copy_file_atomically(const std::filesystem::path& target,
                                                      const std::filesystem::path& source,
                                                      const AtomicOptions& options = {});

// The general form: `fill` writes the content into the open temporary file (descriptor
// `fd`) and returns the whole error sentence on failure. Flush, rename and clean-up as
// above.
using Filler = std::function<std::expected<void, std::string>(int fd)>;
[[nodiscard]] std::expected<void, std::string> replace_file_atomically(const std::filesystem::path& target, const Filler& fill,
                                                         const AtomicOptions& options = {});

// Writes all of `bytes` to `fd`, retrying interrupted and partial writes; on failure
// the system's error text.
[[nodiscard]] std::expected<void, std::string> write_all(int fd, std::string_view bytes);

// The path as shown in messages: UTF-8, undecodable bytes as U+FFFD.
std::string display_path(const std::filesystem::path& path);

// Where a write to `target` really lands: symlinks followed (up to 40 hops, relative
// links against their own folder); `target` itself when it is not a symlink. A loop
// is the system's error text.
[[nodiscard]] std::expected<std::filesystem::path, std::string> real_target(const std::filesystem::path& target);

// The temporary file name for one try (file name only, no folder).
std::string temporary_name(std::string_view target_file_name, std::uint64_t counter);

// Removes the leftovers of killed writes to `target` (symlinks followed): files in its
// folder named as `temporary_name` names them for its file name, that are regular files,
// whose process is no longer alive (or is this one, when no write of this process is
// under way with that name), and whose flock is free. Answers how many went; every
// failure only leaves a file where it is.
std::size_t remove_stale_temporaries(const std::filesystem::path& target);

// Takes the next value of the process-wide temporary-name counter.
std::uint64_t next_temporary_counter();

}  // namespace quelt::container

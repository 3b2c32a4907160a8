// Which recovery copies belong to a running process. The process that uses a copy holds
// the copy's lock file open with an exclusive flock; the system drops the lock when the
// process ends, however it ends, so a copy whose lock can be taken has no living owner.
//
// Lock files live in the data folder's "recovery-locks", named by the copy's key and
// ".lock"; nothing is written into them and they are never deleted.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlen {

// The recovery-copy locks this process holds (managed state): copy path to the open
// lock file. Paths compare component by component.
// Reached only through the functions below, which hold `mu` for each operation.
struct Held {
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held();  // closes the lock files: the system releases the locks

  std::mutex mu;
  std::map<std::filesystem::path, int> locks;
  std::optional<std::filesystem::path> own_unsaved;  // chosen at first need
};

// 16 lower-case hex digits of FNV-1a 64 over the path's UTF-8 text (invalid bytes as
// U+FFFD), no terminating byte.
std::string copy_key(const std::filesystem::path& copy);

// "unsaved…​.recover", valid UTF-8.
bool is_unsaved_copy_name(std::string_view file_name);

enum class LockAnswer { taken, held_elsewhere };

// Taken (now or before) or held by another process; errors: the system's description.
[[nodiscard]] std::expected<LockAnswer, std::string> take_recovery_lock(Held& held, const std::filesystem::path& lock_folder,
                                                          const std::filesystem::path& copy);
void release_recovery_lock(Held& held, const std::filesystem::path& copy);

// The unsaved copies whose locks this process holds.
std::vector<std::filesystem::path> held_unsaved_copies(Held& held);

// This process's own unsaved copy, chosen once: "unsaved-{pid}.recover", unless a file
// of that name is already there (left by an earlier run that had the same id: it is an
// orphan to offer, not ours to overwrite) or another live process holds its lock; then
// "unsaved-{pid}-2.recover" and so on.
std::filesystem::path own_unsaved_copy(Held& held, const std::filesystem::path& data_folder,
                                       const std::filesystem::path& lock_folder);

// Unsaved copies in the data folder left by ended processes, newest first; this
// process holds each of their locks afterwards (the caller releases those it passes
// over). This process's own copy is never among them.
std::vector<std::filesystem::path> orphaned_unsaved_copies(Held& held, const std::filesystem::path& data_folder,
                                                           const std::filesystem::path& lock_folder);

}  // namespace tavlen

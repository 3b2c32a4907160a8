// Chosen files. The page never names a path: a file becomes usable only once the
// person chose it in a dialog of this window (or named it on the command line, or
// picked it from a recent list). The host then records the path under a fresh opaque
// id in `Allowed`, and every file command takes such an id and refuses any other.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quelt-json/src/json.hpp"
#include "src/command.hpp"
#include "src/poison.hpp"

namespace tavlen {

// The answer for an id this process never handed out.
inline constexpr std::string_view kNotChosenRefusal =
    "Tavlen did not open or choose that file in this window, so it will not read or write it. Open the file again, "
    "or use Save as.";

// What a choice answers: {"id": ..., "name": ...}.
struct PickedFile {
  std::string id;    // "f" and 32 lower-case hex digits
  std::string name;  // the file name for people to read
  quelt::json::Value to_json() const;
};

// The registry of chosen files: id to path, only ever added to. Once a failure inside
// its lock has poisoned it, it registers nothing and finds nothing.
class Allowed {
 public:
  void insert(const std::string& id, const std::filesystem::path& path);
  std::optional<std::filesystem::path> find(std::string_view id) const;

 private:
  mutable PoisonMutex<std::unordered_map<std::string, std::filesystem::path>> paths_;
};

// A fresh id: 16 bytes from the system's random source, each mixed with the clock.
std::string new_file_id();
// The id for given random bytes and nanoseconds since 1970: byte i is the low 8 bits of
// (nanoseconds >> 4i) XOR random byte i, written as two lower-case hex digits.
std::string mint_file_id(const std::array<std::uint8_t, 16>& random, unsigned __int128 nanoseconds);

// Registers the path under a fresh id.
PickedFile allow_path(Allowed& allowed, const std::filesystem::path& path);
// The path chosen under the id; none for an id never handed out.
std::optional<std::filesystem::path> allowed_path(const Allowed& allowed, std::string_view id);

// The path of a chosen-file id sent to a command: `kNotChosenRefusal` when the
// process's `Allowed` does not hold it.
[[nodiscard]] std::expected<std::filesystem::path, std::string> chosen_path(const CallContext& ctx, std::string_view id);

// The path as text, or "{} has characters in its name that Tavlen cannot use. Rename
// the file and try again." when it is not valid UTF-8.
[[nodiscard]] std::expected<std::string, std::string> path_text(const std::filesystem::path& path);

// The last component as text (invalid parts as U+FFFD); the whole path when it has none.
std::string file_name_text(const std::filesystem::path& path);

// ------------------------------------------------------------- the dialogs' folder

// Keeps the folder of a chosen path for the next dialog.
void remember_dialog_folder(const std::filesystem::path& chosen);
// Where the next dialog starts: the remembered folder, else Documents, else home, each
// only while it is an existing folder.
std::optional<std::filesystem::path> dialog_start_folder();

// The saved name settled against the extensions the page wants: kept when it ends in
// one of them (ASCII case ignored) or when there are none; else the first is added
// ("Report" -> "Report.qtvn", "notes.txt" -> "notes.txt.qtvn").
std::filesystem::path finish_save_choice(const std::filesystem::path& chosen, const std::vector<std::string>& extensions);

}  // namespace tavlen

/*
 * Keeps the registry that turns opaque ids into paths the person chose, and settles where file
 * dialogs start and what a saved file is called. allow_path mints an id and records the path under
 * it; chosen_path later turns an id from the page back into that path or refuses it. The
 * remembered dialog folder is separate state, one slot for the whole process behind its own lock.
 * A poisoned lock is treated as an empty registry or an empty slot rather than as an error.
 */
#include "allowed.hpp"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "quelt-container/src/atomic_write.hpp"
#include "quelt-container/src/user_folders.hpp"
#include "quelt-container/src/utf8.hpp"

namespace tavlen {

namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use, and the language makes that thread-safe.
PoisonMutex<std::optional<fs::path>>& last_dialog_folder() {
  static PoisonMutex<std::optional<fs::path>> slot;
  return slot;
}

bool is_folder(const fs::path& p) {
  std::error_code ec;
  // With the error code overload an unreadable or missing path gives false instead of throwing.
  return !p.empty() && fs::is_directory(p, ec);
}

std::optional<fs::path> home_folder() {
  // An empty HOME counts as unset; otherwise the paths joined to it would be relative.
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
  return std::nullopt;
}

// XDG_DOCUMENTS_DIR of user-dirs.dirs ("$HOME/Documents" by default).
std::optional<fs::path> documents_folder() {
  auto home = home_folder();
  if (!home) return std::nullopt;
  auto config = quelt::container::base_folder(quelt::container::BaseFolder::Config);
  const fs::path dirs = (config ? *config : *home / ".config") / "user-dirs.dirs";
  std::ifstream in(dirs);
  std::string line;
  // The first usable line wins. If the file is missing the loop does not run and the default below
  // applies.
  while (std::getline(in, line)) {
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=\"";
    if (!line.starts_with(key) || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // For "$HOME/Papers" the rest is "/Papers", and relative_path makes it "Papers". Joined with
    // its leading slash it would replace the home folder instead of extending it.
    if (value.starts_with("$HOME")) return *home / fs::path(value.substr(5)).relative_path();
    if (value.starts_with("/")) return fs::path(value);
  }
  return *home / "Documents";
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Independent of the locale: only A to Z are folded, and other bytes must match exactly.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace

quelt::json::Value PickedFile::to_json() const {
  return quelt::json::Value::object({{"id", quelt::json::Value(id)}, {"name", quelt::json::Value(name)}});
}

void Allowed::insert(const std::string& id, const fs::path& path) {
  auto paths = paths_.lock();
  if (paths) (**paths)[id] = path;
}

// Returns a copy, since a reference into the map would outlive the lock that guards it.
std::optional<fs::path> Allowed::find(std::string_view id) const {
  auto paths = paths_.lock();
  if (!paths) return std::nullopt;
  auto it = (*paths)->find(std::string(id));
  if (it == (*paths)->end()) return std::nullopt;
  return it->second;
}

std::string new_file_id() {
  std::array<std::uint8_t, 16> random{};
  std::size_t have = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from what it has.
  while (have < random.size()) {
    ssize_t got = ::getrandom(random.data() + have, random.size() - have, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // what is missing stays zero; the clock still tells ids apart
    have += static_cast<std::size_t>(got);
  }
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // A clock set before 1970 counts as zero, as a negative count would turn into a huge unsigned
  // value.
  return mint_file_id(random, nanos > 0 ? static_cast<unsigned __int128>(nanos) : 0);
}

std::string mint_file_id(const std::array<std::uint8_t, 16>& random, unsigned __int128 nanoseconds) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id = "f";
  for (int i = 0; i < 16; ++i) {
    // The shift grows by 4 bits a step, so neighbouring bytes share half their clock bits. With
    // all-zero random bytes and nanoseconds 0x123, the first bytes are 23, 12 and 01, giving
    // "f231201" followed by 26 zeros.
    const auto byte = static_cast<std::uint8_t>(static_cast<std::uint8_t>(nanoseconds >> (4 * i)) ^ random[i]);
    id += kHex[byte >> 4];
    id += kHex[byte & 15];
  }
  return id;
}

// Choosing the same path twice gives two ids, and both stay usable. The id means something only to
// the registry passed in here.
PickedFile allow_path(Allowed& allowed, const fs::path& path) {
  PickedFile picked{new_file_id(), file_name_text(path)};
  allowed.insert(picked.id, path);
  return picked;
}

std::optional<fs::path> allowed_path(const Allowed& allowed, std::string_view id) { return allowed.find(id); }

std::expected<fs::path, std::string> chosen_path(const CallContext& ctx, std::string_view id) {
  const Allowed* allowed = ctx.services ? ctx.services->get<Allowed>() : nullptr;
  // No services, no registry and an unknown id all end in the same refusal.
  std::optional<fs::path> path = allowed ? allowed_path(*allowed, id) : std::nullopt;
  if (!path) return std::unexpected(std::string(kNotChosenRefusal));
  return *path;
}

std::expected<std::string, std::string> path_text(const fs::path& path) {
  // The bytes are handed back unchanged because the text must still open the same file; a name
  // that is not UTF-8 is refused rather than repaired.
  if (quelt::container::is_valid_utf8(path.native())) return path.native();
  return std::unexpected(quelt::container::display_path(path) +
                         " has characters in its name that Tavlen cannot use. Rename the file and try again.");
}

std::string file_name_text(const fs::path& path) {
  const fs::path name = path.filename();
  // A path such as "/" has no last component, so the whole path is shown instead of an empty name.
  return quelt::container::utf8_lossy(name.empty() ? path.native() : name.native());
}

void remember_dialog_folder(const fs::path& chosen) {
  // A bare file name says nothing about a folder, so the earlier one is kept.
  if (!chosen.has_parent_path()) return;
  if (auto slot = last_dialog_folder().lock()) **slot = chosen.parent_path();
}

std::optional<fs::path> dialog_start_folder() {
  std::optional<fs::path> remembered;
  if (auto slot = last_dialog_folder().lock()) remembered = **slot;
  // The order is the preference. A remembered folder that has since been deleted is passed over,
  // not forgotten.
  for (const auto& candidate : {remembered, documents_folder(), home_folder()}) {
    if (candidate && is_folder(*candidate)) return candidate;
  }
  return std::nullopt;
}

fs::path finish_save_choice(const fs::path& chosen, const std::vector<std::string>& extensions) {
  if (extensions.empty()) return chosen;
  const std::string name = quelt::container::utf8_lossy(chosen.filename().native());
  const std::size_t dot = name.rfind('.');
  // A dot in first place marks a hidden file, not an extension: with "qtvn" wanted, ".qtvn"
  // becomes ".qtvn.qtvn", while "Report.QTVN" is kept as it is.
  if (dot != std::string::npos && dot != 0) {
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    for (const auto& wanted : extensions)
      if (equal_ignoring_ascii_case(extension, wanted)) return chosen;
  }
  fs::path finished = chosen;
  // Only the last component changes, so the file stays in the chosen folder. The first extension
  // in the list is the one added.
  finished.replace_filename(name + "." + extensions.front());
  return finished;
}

}  // namespace tavlen

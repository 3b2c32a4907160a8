// Recovery copies: the document's state written at every pause in typing, so a crash
// costs seconds of work. A saved document's copy lies beside it ("{path}.recover"); a
// document never saved has one per process in the data folder ("unsaved-{pid}.recover").
// Pictures are not repeated in every copy: each is stored once in the copy's picture
// folder ("recovery-assets/{copy key}/") and the copy lists their names.
//
// Which copies a running process owns is decided by the lock files (recovery_locks.hpp):
// a copy is offered, or removed, only when no other live process holds its lock.
//
// A copy records the fingerprint of the document it was made from (`docDigest`), so it
// is thrown away as stale only when the document on disk is a later save, never because
// a program merely touched the file.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "quelt-json/src/json.hpp"
#include "recovery_locks.hpp"
#include "src/app.hpp"
#include "src/command.hpp"

namespace tavlen {

inline constexpr std::size_t recovery_picture_limit = 20000;               // names a copy may list when read
inline constexpr std::uint64_t recovery_picture_file_limit = 0x55555555;   // bytes of one picture file (excluded)
inline constexpr std::uint64_t recovery_picture_total_limit = 0xAAAAAAA8;  // bytes of picture text in all

// The record of a copy, written compact in this member order.
struct Recovery {
  std::string id;  // the chosen-file id the window had, "" for a document never saved
  quelt::json::Value manifest;
  std::string html;
  std::map<std::string, std::string> furniture;  // role to HTML
  std::string at;                                // UTC "%Y-%m-%dT%H:%M:%SZ"
  std::vector<std::string> assets;               // picture names, byte order, written only when not empty
  std::optional<std::map<std::string, std::string>> asset_data;  // only in the reply of `read_recovery`
  std::string doc_digest;  // SHA-256 (hex) of the document when the copy was written; "" when unknown
  bool operator==(const Recovery&) const = default;
};

// The copy file's text (`with_asset_data` false) or the reply of `read_recovery`
// (`assetData` when present, no `docDigest`).
std::string recovery_json(const Recovery& r, bool reply);
// A copy file's text: an object (a repeated top-level key refused) or the array form.
[[nodiscard]] std::expected<Recovery, std::string> parse_recovery(std::string_view text);

// "assets/" + 64 lower-case hex digits + "." + 1 to 5 of a-z0-9.
bool is_recovery_picture_name(std::string_view name);
// Adds the picture names that "../assets/…" references in `text` refer to.
void collect_picture_names(std::string_view text, std::set<std::string>& names);

// The data folder, created. Error: "no place to keep a recovery copy: {}" or the system's text.
[[nodiscard]] std::expected<std::filesystem::path, std::string> recovery_folder(AppHandle& app);
// "{document}.recover", or this process's unsaved copy in the data folder.
[[nodiscard]] std::expected<std::filesystem::path, std::string> recovery_copy_path(AppHandle& app, Held& held,
                                                                     const std::optional<std::filesystem::path>& document);
std::filesystem::path recovery_picture_folder(const std::filesystem::path& data_folder, const std::filesystem::path& copy);

// Picture name to data URL, read from the picture folder within the limits above.
[[nodiscard]] std::expected<std::map<std::string, std::string>, std::string> load_recovery_pictures(
    const std::filesystem::path& folder, const std::vector<std::string>& names);

// What the page sends with `write_recovery`.
struct RecoveryWrite {
  std::string id;
  quelt::json::Value manifest;
  std::string html;
  std::map<std::string, std::string> furniture;
  std::optional<std::map<std::string, std::string>> assets;  // pictures sent now
};

// `document` is the saved document's path (already checked to be text), none for a
// document never saved. Answers the copy's path as text.
[[nodiscard]] std::expected<std::string, std::string> write_recovery(AppHandle& app, Held& held,
                                                       const std::optional<std::filesystem::path>& document,
                                                       const RecoveryWrite& write);
// The copy to offer, or none.
[[nodiscard]] std::expected<std::optional<Recovery>, std::string> read_recovery(AppHandle& app, Held& held,
                                                                  const std::optional<std::filesystem::path>& document);
[[nodiscard]] std::expected<void, std::string> clear_recovery(AppHandle& app, Held& held,
                                                const std::optional<std::filesystem::path>& document);

namespace bodies {
[[nodiscard]] Reply write_recovery(const Args& args, CallContext& ctx);  // `id`, `manifest`, `html`, `furniture`, `assets`
[[nodiscard]] Reply read_recovery(const Args& args, CallContext& ctx);   // `id`
[[nodiscard]] Reply clear_recovery(const Args& args, CallContext& ctx);  // `id`
}  // namespace bodies

}  // namespace tavlen

// The application's settings: settings.json in the configuration folder, one JSON
// object. The page reads and writes only the keys on two fixed lists; the rest, above
// all the account credential `accountToken`, is the host's alone.
//
// Reading never fails: a missing, unreadable or damaged file reads as an empty object.
// Writing is read-modify-write under the store's lock (this process and other running
// copies), through the one atomic write; the file is 0600 in a 0700 folder because it
// holds the credential.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quelt-json/src/json.hpp"
#include "src/app.hpp"
#include "src/command.hpp"

namespace tavlen {

inline constexpr std::string_view setting_refusal = "That setting is not available to the window.";

// The key lists: the fixed keys and the "ui." family (4 to 67 bytes). Writable is
// readable without `accountSite`; `accountToken` is neither.
bool setting_readable(std::string_view key);
bool setting_writable(std::string_view key);

// settings.json in the configuration folder, which is created. Errors: "Failed to
// resolve app config dir: {}", "Failed to create app config dir: {}".
[[nodiscard]] std::expected<std::filesystem::path, std::string> settings_path(AppHandle& app);
// The settings object; an empty object when anything fails.
quelt::json::Value load_settings(AppHandle& app);
quelt::json::Value read_settings_file(const std::filesystem::path& path);

// Sets `key` to `value`, or removes it when `value` is null.
[[nodiscard]] std::expected<void, std::string> write_settings(const std::filesystem::path& path, std::string_view key,
                                                const quelt::json::Value& value);
// Forgets the account: `accountToken`, `accountState`, `accountCache`, `accountName`.
[[nodiscard]] std::expected<void, std::string> clear_account_settings(const std::filesystem::path& path);

// The account's name for people: `accountName`, else `accountState`.`name`, else the
// part of `accountState`.`username` before "@"; trimmed, never empty.
std::optional<std::string> account_display_name(const quelt::json::Value& settings);

// The bodies of `get_setting` and `set_setting` once the key has passed its check.
quelt::json::Value read_setting(AppHandle& app, std::string_view key);
[[nodiscard]] std::expected<void, std::string> write_setting(AppHandle& app, std::string_view key, const quelt::json::Value& value);


namespace bodies {
[[nodiscard]] Reply get_setting(const Args& args, CallContext& ctx);  // `key`
[[nodiscard]] Reply set_setting(const Args& args, CallContext& ctx);  // `key`, `value` (null removes)
}  // namespace bodies

}  // namespace tavlen

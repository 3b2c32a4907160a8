// Where the host keeps its stores on Linux, and how their folders are made.
//
// Every folder starts from the account's base folders (quelt::container::base_folder:
// an unset or empty XDG variable means its default under HOME). The application's own
// folders (`AppHandle::config_dir`, `data_dir`) are the config and data folders joined
// with the identifier; the suite's shared state folder (prefs.json, the suite recent
// list, the dictionaries) is the state folder joined with "Morsund".
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace tavlen {

// Creates the folder and its missing parents, each new one readable by this user only
// (0700); folders that exist are left as they are. Errors: the system's description.
[[nodiscard]] std::expected<void, std::string> create_private_folders(const std::filesystem::path& folder);

// The state folder ($XDG_STATE_HOME, else $HOME/.local/state) joined with "Morsund";
// none without either.
std::optional<std::filesystem::path> suite_state_folder();

}  // namespace tavlen

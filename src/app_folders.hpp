// Where the host keeps its stores on Linux, and how their folders are made.
//
// The application's own folders come from the platform (`AppHandle::config_dir`,
// `data_dir`: $XDG_CONFIG_HOME and $XDG_DATA_HOME joined with the identifier). The
// suite's shared state folder (prefs.json, the suite recent list) is
// $XDG_STATE_HOME/Morsund, $XDG_STATE_HOME defaulting to ~/.local/state.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace tavlen {

// Creates the folder and its missing parents, each new one readable by this user only
// (0700); folders that exist are left as they are. Errors: the system's description.
std::expected<void, std::string> create_private_folders(const std::filesystem::path& folder);

// $XDG_STATE_HOME (an absolute path), else $HOME/.local/state, joined with "Morsund";
// none when neither variable gives an absolute path.
std::optional<std::filesystem::path> suite_state_folder();

}  // namespace tavlen

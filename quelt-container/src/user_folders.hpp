// The user's base folders on Linux, by the XDG base directory rules: a variable that is
// unset, empty or not an absolute path means its default under HOME. Every store the
// program keeps for the account starts from one of these, so that an account that sets
// none of the variables (most desktops) works like one that sets them all.
#pragma once

#include <filesystem>
#include <optional>
#include <system_error>
#include <expected>

namespace quelt::container {

enum class BaseFolder {
  Config,  // XDG_CONFIG_HOME, else $HOME/.config
  Data,    // XDG_DATA_HOME, else $HOME/.local/share
  State,   // XDG_STATE_HOME, else $HOME/.local/state
  Cache,   // XDG_CACHE_HOME, else $HOME/.cache
};

// The folder (which may not exist yet: the stores create what they need on first use);
// none when the variable gives no absolute path and HOME is unset, empty or relative.
std::optional<std::filesystem::path> base_folder(BaseFolder which);

// Creates the folder and its missing parents, each new one readable by this user only
// (0700, as the XDG rules ask of the base folders); folders that exist keep their mode.
[[nodiscard]] std::expected<void, std::error_code> create_private_folders(const std::filesystem::path& folder);

}  // namespace quelt::container

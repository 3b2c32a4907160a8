/*
 * Adapts the container library's folder helpers for the host, giving errors as text and placing
 * the suite's shared state.
 */
#include "app_folders.hpp"


#include "quelt-container/src/user_folders.hpp"

namespace tavlen {

namespace fs = std::filesystem;

std::expected<void, std::string> create_private_folders(const fs::path& folder) {
  if (auto made = quelt::container::create_private_folders(folder); !made) return std::unexpected(made.error().message());
  return {};
}

std::optional<fs::path> suite_state_folder() {
  auto state = quelt::container::base_folder(quelt::container::BaseFolder::State);
  if (!state) return std::nullopt;
  // Only the path is built; nothing is created here.
  return *state / "Morsund";
}

}  // namespace tavlen

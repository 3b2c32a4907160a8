#include "app_folders.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "quelt-container/src/user_folders.hpp"

namespace tavlen {

namespace fs = std::filesystem;

std::expected<void, std::string> create_private_folders(const fs::path& folder) {
  std::vector<fs::path> missing;
  fs::path p = folder;
  struct stat st {};
  while (!p.empty() && ::stat(p.c_str(), &st) != 0) {
    missing.push_back(p);
    fs::path parent = p.parent_path();
    if (parent == p) break;
    p = parent;
  }
  if (!p.empty() && ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    return std::unexpected(std::generic_category().message(ENOTDIR));
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(std::generic_category().message(errno));
  if (::stat(folder.c_str(), &st) != 0) return std::unexpected(std::generic_category().message(errno));
  if (!S_ISDIR(st.st_mode)) return std::unexpected(std::generic_category().message(ENOTDIR));
  return {};
}

std::optional<fs::path> suite_state_folder() {
  auto state = quelt::container::base_folder(quelt::container::BaseFolder::State);
  if (!state) return std::nullopt;
  return *state / "Morsund";
}

}  // namespace tavlen

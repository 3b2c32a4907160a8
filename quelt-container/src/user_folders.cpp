/*
 * Finds the user's base folders from the environment and creates folders along with their missing
 * parents. Failure comes back as an empty optional or a system error code.
 */
#include "user_folders.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace quelt::container {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absolute_variable(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  fs::path p(v);
  // A relative value is invalid by the rules and is ignored.
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

}  // namespace

std::optional<fs::path> base_folder(BaseFolder which) {
  struct Rule {
    const char* variable;
    const char* under_home;
  };
  static constexpr Rule rules[] = {
      {"XDG_CONFIG_HOME", ".config"},
      {"XDG_DATA_HOME", ".local/share"},
      {"XDG_STATE_HOME", ".local/state"},
      {"XDG_CACHE_HOME", ".cache"},
  };
  // Indexed by the enum's value, so the table must keep the order of BaseFolder.
  const Rule& rule = rules[static_cast<int>(which)];
  if (auto v = absolute_variable(rule.variable)) return v;
  if (auto home = absolute_variable("HOME")) return *home / rule.under_home;
  return std::nullopt;
}

std::expected<void, std::error_code> create_private_folders(const fs::path& folder) {
  const auto failed = [](int e) { return std::unexpected(std::error_code(e, std::generic_category())); };
  std::vector<fs::path> missing;
  fs::path p = folder;
  struct stat st {};
  // Climbs from the folder to its nearest existing ancestor. A relative path ends at an empty one,
  // the root at a parent equal to itself.
  while (!p.empty() && ::stat(p.c_str(), &st) != 0) {
    missing.push_back(p);
    fs::path parent = p.parent_path();
    if (parent == p) break;
    p = parent;
  }
  if (!p.empty() && ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return failed(ENOTDIR);
  // Parents come last in the list, hence the reverse walk. EEXIST is accepted because another
  // process may have made the folder meanwhile; the check below then confirms that it is a
  // directory.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return failed(errno);
  if (::stat(folder.c_str(), &st) != 0) return failed(errno);
  if (!S_ISDIR(st.st_mode)) return failed(ENOTDIR);
  return {};
}

}  // namespace quelt::container

#include "user_folders.hpp"

#include <cstdlib>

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
  const Rule& rule = rules[static_cast<int>(which)];
  if (auto v = absolute_variable(rule.variable)) return v;
  if (auto home = absolute_variable("HOME")) return *home / rule.under_home;
  return std::nullopt;
}

}  // namespace quelt::container

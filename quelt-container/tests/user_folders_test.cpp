#include "user_folders.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

using namespace quelt::container;

namespace {

// Sets every variable the rules read for one case and puts the old values back.
class Environment {
 public:
  Environment(std::optional<std::string> home, std::optional<std::string> xdg) {
    for (const char* name : kNames) {
      const char* old = ::getenv(name);
      saved_.push_back(old ? std::optional<std::string>(old) : std::nullopt);
      if (std::string_view(name) == "HOME" ? home.has_value() : xdg.has_value())
        ::setenv(name, std::string_view(name) == "HOME" ? home->c_str() : xdg->c_str(), 1);
      else
        ::unsetenv(name);
    }
  }
  ~Environment() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) ::setenv(kNames[i], saved_[i]->c_str(), 1);
      else ::unsetenv(kNames[i]);
    }
  }

 private:
  static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                           "XDG_CACHE_HOME"};
  std::vector<std::optional<std::string>> saved_;
};

std::string shown(const std::optional<std::filesystem::path>& p) { return p ? p->string() : "(none)"; }

}  // namespace

// Each XDG variable takes the same value in a case ("/x" below stands for all four).
TEST(BaseFolder, XdgVariableElseItsDefaultUnderHomeElseNone) {
  struct Case {
    const char* what;
    std::optional<std::string> home, xdg;
    const char *config, *data, *state, *cache;
  };
  const Case cases[] = {
      {"HOME alone", "/home/ann", std::nullopt, "/home/ann/.config", "/home/ann/.local/share", "/home/ann/.local/state",
       "/home/ann/.cache"},
      {"empty variables count as unset", "/home/ann", "", "/home/ann/.config", "/home/ann/.local/share",
       "/home/ann/.local/state", "/home/ann/.cache"},
      {"relative variables are ignored", "/home/ann", "rel/x", "/home/ann/.config", "/home/ann/.local/share",
       "/home/ann/.local/state", "/home/ann/.cache"},
      {"set variables win", "/home/ann", "/x", "/x", "/x", "/x", "/x"},
      {"set variables serve without HOME", std::nullopt, "/x", "/x", "/x", "/x", "/x"},
      {"no HOME at all", std::nullopt, std::nullopt, "(none)", "(none)", "(none)", "(none)"},
      {"an empty HOME is none", "", "", "(none)", "(none)", "(none)", "(none)"},
  };
  for (const auto& c : cases) {
    Environment env(c.home, c.xdg);
    EXPECT_EQ(shown(base_folder(BaseFolder::Config)), c.config) << c.what;
    EXPECT_EQ(shown(base_folder(BaseFolder::Data)), c.data) << c.what;
    EXPECT_EQ(shown(base_folder(BaseFolder::State)), c.state) << c.what;
    EXPECT_EQ(shown(base_folder(BaseFolder::Cache)), c.cache) << c.what;
  }
}

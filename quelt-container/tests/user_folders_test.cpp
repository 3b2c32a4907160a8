#include "user_folders.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_files.hpp"

using namespace quelt::container;
using namespace quelt::test;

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

// Base folders and the program's folders made under HOME are the account's alone; a
// folder that was there keeps the mode it had.
TEST(BaseFolder, FoldersMadeUnderHomeAreMadePrivate) {
  ScratchDir dir;
  const auto home = dir.path() / "home";
  std::filesystem::create_directory(home);
  std::filesystem::permissions(home, std::filesystem::perms(0755));
  std::filesystem::create_directory(home / ".config");
  std::filesystem::permissions(home / ".config", std::filesystem::perms(0755));
  Environment env(home.string(), std::nullopt);
  const mode_t old_mask = ::umask(022);
  struct Case {
    BaseFolder base;
    const char* below;   // the program's own folder inside the base folder
    const char* under_home;
    std::vector<std::pair<std::string, unsigned>> modes;  // folder under HOME → its mode afterwards
  };
  const Case cases[] = {
      {BaseFolder::Data, "olvar", ".local/share/olvar", {{".local", 0700}, {".local/share", 0700}, {".local/share/olvar", 0700}}},
      {BaseFolder::State, "Morsund", ".local/state/Morsund", {{".local", 0700}, {".local/state", 0700}, {".local/state/Morsund", 0700}}},
      {BaseFolder::Cache, "app", ".cache/app", {{".cache", 0700}, {".cache/app", 0700}}},
      {BaseFolder::Config, "app", ".config/app", {{".config", 0755}, {".config/app", 0700}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.under_home);
    auto base = base_folder(c.base);
    ASSERT_TRUE(base.has_value());
    ASSERT_TRUE(create_private_folders(*base / c.below).has_value());
    EXPECT_TRUE(std::filesystem::is_directory(home / c.under_home));
    for (const auto& [folder, mode] : c.modes) {
      struct stat st {};
      ASSERT_EQ(::stat((home / folder).c_str(), &st), 0) << folder;
      EXPECT_EQ(st.st_mode & 07777, mode) << folder;
    }
  }
  // Asked again, nothing changes, and HOME itself was never touched.
  ASSERT_TRUE(create_private_folders(home / ".config" / "app").has_value());
  struct stat st {};
  ASSERT_EQ(::stat(home.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // A file where a folder should be is refused with the system's reason.
  write_bytes(home / ".config" / "file", "x");
  auto refused = create_private_folders(home / ".config" / "file" / "below");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), std::errc::not_a_directory);
  ::umask(old_mask);
}

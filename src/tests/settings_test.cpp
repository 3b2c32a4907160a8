/*
 * Checks the settings store through the two commands a window calls and through the functions
 * beneath them. The commands filter keys first and then read or write one JSON file in the config
 * folder, while the lower functions take a path and any key, which lets the tests plant values a
 * window may not touch. Reading is forgiving and treats a damaged file as empty, whereas writing
 * reports its failures. Further tests cover the file's exact text and permissions, clearing the
 * account, and the name shown for it.
 */
#include <sys/stat.h>

#include "src/settings.hpp"
#include "store_fixture.hpp"

using namespace tavlen;
using namespace tavlen::store_testing;
using quelt::json::Value;

namespace {

// The members depend on each other in order: `app` takes its folders from `dir`, and `ctx` keeps a
// pointer to `app`. `file()` spells the path out by hand, so a store that wrote somewhere else
// would be noticed.
struct Settings : ::testing::Test {
  TempDir dir;
  FakeApp app{dir / "config/com.morsund.tavlen", dir / "data/com.morsund.tavlen"};
  CallContext ctx{&app, "main", nullptr};
  fs::path file() { return dir / "config/com.morsund.tavlen/settings.json"; }
  Reply get(std::string_view key) {
    Call c("{\"key\":" + quelt::json::to_string(Value(key)) + "}", "get_setting");
    return bodies::get_setting(c.args, ctx);
  }
  Reply set(std::string_view key, std::string_view value_json) {
    // The key is quoted and escaped here, but the value goes in as it stands, so callers must pass
    // JSON: text needs its own quotes, as in "\"dark\"".
    Call c("{\"key\":" + quelt::json::to_string(Value(key)) + ",\"value\":" + std::string(value_json) + "}",
           "set_setting");
    return bodies::set_setting(c.args, ctx);
  }
};

}  // namespace

TEST(SettingKeys, ReadableAndWritableLists) {
  struct Case {
    std::string key;
    bool readable, writable;
  };
  // Reading and writing have separate lists: `accountSite` can be read but not set, and
  // `accountToken` neither. Names under "ui." are open, provided 1 to 64 characters follow, taken
  // from ASCII letters, digits, dots, dashes and underscores. Letter case counts.
  const Case cases[] = {
      {"uiTheme", true, true},
      {"titlebar", true, true},
      {"viewPrefs", true, true},
      {"accountName", true, true},
      {"accountState", true, true},
      {"accountCache", true, true},
      {"accountSite", true, false},
      {"accountToken", false, false},
      {"ui.a", true, true},
      {"ui." + std::string(64, 'x'), true, true},  // 67 bytes
      {"ui.A-z_0.9", true, true},
      {"ui.", false, false},
      {"ui." + std::string(65, 'x'), false, false},  // 68 bytes
      {"ui.a b", false, false},
      {"ui.\xc3\xa9t\xc3\xa9", false, false},
      {"UI.theme", false, false},
      {"uiTheme2", false, false},
      {"uitheme", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setting_readable(c.key), c.readable) << c.key;
    EXPECT_EQ(setting_writable(c.key), c.writable) << c.key;
  }
}

TEST_F(Settings, RefusedKeysReadAndWriteNothing) {
  // The folder is made by hand because the next write goes straight to the path and skips
  // `settings_path`, which creates it.
  fs::create_directories(file().parent_path());
  ASSERT_TRUE(write_settings(file(), "accountToken", Value("secret")));
  EXPECT_EQ(get("accountToken"), std::unexpected(std::string("That setting is not available to the window.")));
  EXPECT_EQ(set("accountToken", "\"x\""), std::unexpected(std::string("That setting is not available to the window.")));
  EXPECT_EQ(set("accountSite", "\"https://x\""),
            std::unexpected(std::string("That setting is not available to the window.")));
  ASSERT_TRUE(write_settings(file(), "accountSite", Value("https://site.test")));
  EXPECT_EQ(get("accountSite"), Reply("\"https://site.test\""));
  // Looks into the file itself: the refused set must have left the old token in place, and the
  // command could not show that.
  EXPECT_EQ(read_settings_file(file()).find("accountToken")->as_string(), "secret");
}

TEST_F(Settings, SetGetAndRemove) {
  EXPECT_EQ(get("titlebar"), Reply("null"));  // fresh installation
  EXPECT_EQ(set("titlebar", "{\"custom\":true,\"a\":[1,2.5,null]}"), Reply("null"));
  EXPECT_EQ(get("titlebar"), Reply("{\"a\":[1,2.5,null],\"custom\":true}"));
  EXPECT_EQ(set("titlebar", "null"), Reply("null"));
  EXPECT_EQ(get("titlebar"), Reply("null"));
  // `get` answers null both for a missing key and for a stored null. Only the file shows that
  // setting null removed the key.
  EXPECT_EQ(read_settings_file(file()).find("titlebar"), nullptr);
}

// The file is two-space indented, keys sorted by bytes at every level, text escaped
// only where JSON requires, no newline at the end.
TEST_F(Settings, FileIsSortedTwoSpaceJson) {
  // The keys are set out of order on purpose, so the sorted file below cannot come from the order
  // of writing. The accented letter must stay as its two bytes, while the quote and the line break
  // are escaped.
  ASSERT_EQ(set("ui.z", "\"\xc3\xa9\\\"\\n\""), Reply("null"));
  ASSERT_EQ(set("titlebar", "{\"b\":[],\"a\":{}}"), Reply("null"));
  ASSERT_EQ(set("accountName", "\"Ann\""), Reply("null"));
  // Sorting applies to object keys only: the array keeps its order, and the object inside it has x
  // moved before y.
  ASSERT_EQ(set("viewPrefs", "[1,{\"y\":1,\"x\":2}]"), Reply("null"));
  EXPECT_EQ(slurp(file()),
            "{\n"
            "  \"accountName\": \"Ann\",\n"
            "  \"titlebar\": {\n"
            "    \"a\": {},\n"
            "    \"b\": []\n"
            "  },\n"
            "  \"ui.z\": \"\xc3\xa9\\\"\\n\",\n"
            "  \"viewPrefs\": [\n"
            "    1,\n"
            "    {\n"
            "      \"x\": 2,\n"
            "      \"y\": 1\n"
            "    }\n"
            "  ]\n"
            "}");
}

TEST_F(Settings, TheFileIsPrivateToTheUser) {
  ASSERT_EQ(set("uiTheme", "\"dark\""), Reply("null"));
  struct stat st {};
  ASSERT_EQ(stat(file().c_str(), &st), 0);
  // The mask drops the file type bits that `st_mode` also carries, leaving just the permissions:
  // read and write for the owner, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(file().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // No temporary file is left beside it.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(file().parent_path())) names.push_back(e.path().filename());
  // A folder is listed in no fixed order, so the names are sorted before they are compared. The
  // lock file is expected to stay.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"settings.json", "settings.json.lock"}));
}

TEST_F(Settings, DamagedFilesReadAsEmptyAndAreReplaced) {
  const std::string damaged[] = {"[1,2]", "{\"uiTheme\":", "{\"uiTheme\":\"x\"} trailing", "{\"a\":\"\xff\"}",
                                 "\xff\xfe", "", "null"};
  fs::create_directories(file().parent_path());
  for (const auto& text : damaged) {
    put(file(), text);
    EXPECT_TRUE(read_settings_file(file()).members().empty()) << text;
    EXPECT_EQ(get("uiTheme"), Reply("null")) << text;
    ASSERT_EQ(set("ui.k", "1"), Reply("null"));
    // The write starts from an empty set and replaces the file whole. Nothing is rescued from the
    // damaged text, not even the theme that comes before "trailing".
    EXPECT_EQ(slurp(file()), "{\n  \"ui.k\": 1\n}") << text;
  }
  // White space after the object is accepted, unlike the trailing word above.
  put(file(), "{\"uiTheme\":1,\"uiTheme\":2}  \n");  // a repeated key keeps its last value
  EXPECT_EQ(get("uiTheme"), Reply("2"));
}

TEST_F(Settings, ClearingTheAccountKeepsEverythingElse) {
  fs::create_directories(file().parent_path());
  put(file(), R"({"accountToken":"t","accountState":{"name":"A"},"accountCache":{},"accountName":"A",
                  "accountSite":"https://s","ui.x":true,"uiTheme":"dark"})");
  ASSERT_TRUE(clear_account_settings(file()));
  // The token, state, cache and name are gone. The site address stays although its key also begins
  // with "account".
  EXPECT_EQ(slurp(file()), "{\n  \"accountSite\": \"https://s\",\n  \"ui.x\": true,\n  \"uiTheme\": \"dark\"\n}");
  fs::remove(file());
  ASSERT_TRUE(clear_account_settings(file()));
  // Clearing without a file is no error and leaves an empty object behind.
  EXPECT_EQ(slurp(file()), "{}");
}

TEST(AccountDisplayName, FallsBackThroughTheAccountKeys) {
  struct Case {
    const char* settings;
    std::optional<std::string> name;
  };
  // The trimmed `accountName` comes first, then the state's name, then its username up to the "@".
  // Blank or non-text values are passed over, so " @site", with nothing before the "@", gives no
  // name. The cache is not consulted. Trimming covers Unicode spaces too, as in the Cy case.
  const Case cases[] = {
      {R"({"accountName":"  Ann Lee \t"})", "Ann Lee"},
      {R"({"accountName":"  ","accountState":{"name":" ","username":" ann@site.test "}})", "ann"},
      {R"({"accountState":{"name":"Bo"}})", "Bo"},
      {R"({"accountState":{"username":"plain"}})", "plain"},
      {R"({"accountState":{"username":" @site"}})", std::nullopt},
      {R"({"accountState":"Ann"})", std::nullopt},
      {R"({"accountCache":{"name":"Old"}})", std::nullopt},
      {R"({"accountName":7,"accountState":{"name":"\u2003Cy\u00a0"}})", "Cy"},
      {"{}", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(account_display_name(quelt::json::parse(c.settings).value()), c.name) << c.settings;
}

TEST(SettingsPath, FolderFailuresAreNamed) {
  TempDir dir;
  FakeApp none{"", ""};
  // `rfind` with position 0 tests for a prefix. The rest of the message is left open because it
  // may differ between systems.
  EXPECT_EQ(settings_path(none).error().rfind("Failed to resolve app config dir: ", 0), 0u);
  put(dir / "file", "x");
  // The parent of this folder is a regular file, so creating it fails for any user, whatever the
  // permissions.
  FakeApp blocked{dir / "file" / "sub", ""};
  auto p = settings_path(blocked);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().rfind("Failed to create app config dir: ", 0), 0u) << p.error();
  EXPECT_TRUE(load_settings(blocked).members().empty());
  CallContext ctx{&blocked, "main", nullptr};
  Call c(R"({"key":"uiTheme","value":1})");
  // With the same unusable folder a write fails openly, while the read below answers null as if
  // nothing had been set.
  EXPECT_FALSE(bodies::set_setting(c.args, ctx));
  Call g(R"({"key":"uiTheme"})");
  EXPECT_EQ(bodies::get_setting(g.args, ctx), Reply("null"));
}

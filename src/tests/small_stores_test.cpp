// The recent list's keys and file, the name recorded in documents, and the browser command.
#include "src/browser.hpp"
#include "src/name_in_documents.hpp"
#include "src/recent.hpp"
#include "src/settings.hpp"
#include "src/suite_state.hpp"
#include "store_fixture.hpp"

using namespace tavlen;
using namespace tavlen::store_testing;

// Expected keys computed offline with Python's own SipHash-1-3 (PYTHONHASHSEED=0, so
// both keys are 0): hash(path.encode("utf-8") + b"\xff") as an unsigned 64-bit number.
TEST(RecentKey, MatchesSipHash13OfThePathAndOneFFByte) {
  // A key is "r" and 16 hex digits. The path is hashed byte by byte as given, with backslashes and
  // accented letters left alone. "12345678" becomes nine bytes with the added one and so spills
  // into a second block, next to the case that fills one exactly.
  const std::pair<const char*, const char*> cases[] = {
      {"abc", "ref09e0f4895a251d"},
      {"", "r30406ea523c53def"},
      {"/home/ann/Report.qtvn", "rf2ecaff9051c46c6"},
      {"C:\\Reports\\q3.qtvn", "rdbd2081bbc3b14d6"},
      {"/tmp/\xc3\xa9t\xc3\xa9 \xe6\x96\x87\xe6\xa1\xa3.qtvn", "re5c89d05855de90c"},
      {"1234567", "rb9a4f30e757fe044"},  // with the 0xFF byte exactly one block
      {"12345678", "r40cc4e544a5af2cd"},
      {"/a/very/long/path/that/runs/past/several/blocks/of/eight/bytes.docx", "r29c26cb0b7792100"},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(recent_key(path), key) << path;
}

TEST(RecentName, LastComponentOrTheWholePath) {
  // A closing slash or "/." is passed over to reach the folder's name. A path that ends in ".." or
  // is just "/" has no last name to show, so the whole path is used.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ann/Report.qtvn", "Report.qtvn"}, {"/home/ann/folder/", "folder"}, {"/", "/"},
      {"/home/..", "/home/.."},                 {"Report.qtvn", "Report.qtvn"}, {"/home/ann/./", "ann"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(recent_name(path), name) << path;
}

TEST(RecentListFile, ReadsTheObjectAndArrayFormsOnly) {
  struct Case {
    const char* text;
    // No value means the text was refused, which differs from 0, a valid list without entries.
    std::optional<std::size_t> entries;
  };
  // The object form may carry other fields but must have `items` exactly once. The array form
  // holds the list as its first value. Every entry must be a pair of two texts, and a single bad
  // entry refuses the whole list instead of being dropped.
  const Case cases[] = {
      {R"({"items":[["/a","A"],["/b","B"]]})", 2},
      {R"({"other":1,"items":[]})", 0},
      {R"([[["/a","A"]]])", 1},
      {R"({"items":[["/a","A"]],"items":[]})", std::nullopt},
      {R"({"items":[["/a"]]})", std::nullopt},
      {R"({"items":[["/a","A",1]]})", std::nullopt},
      {R"({"items":[["/a",null]]})", std::nullopt},
      {R"({})", std::nullopt},
      {R"([])", std::nullopt},
      {"{\"items\":[[\"/a\",\"A\"]", std::nullopt},
  };
  for (const auto& c : cases) {
    auto list = parse_recent_list(c.text);
    EXPECT_EQ(list ? std::optional(list->size()) : std::nullopt, c.entries) << c.text;
  }
  // Writing uses the object form even though both are read. An empty title is kept, and
  // backslashes and quotes are escaped.
  EXPECT_EQ(recent_list_json({{"C:\\x\\a.qtvn", "A \"q\""}, {"/b", ""}}),
            R"({"items":[["C:\\x\\a.qtvn","A \"q\""],["/b",""]]})");
}

namespace {

struct Recent : ::testing::Test {
  TempDir dir;
  FakeApp app{dir / "config", dir / "data"};
  CallContext ctx{&app, "main", nullptr};
  // Makes a real file and not just a path, because the commands show only entries whose file
  // exists.
  std::string doc(const std::string& name) {
    fs::path p = dir / name;
    put(p, "x");
    return p.string();
  }
  // Reads the stored list, where the newest entry comes first and entries whose file is gone are
  // still present.
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const auto& [p, t] : load_recent_list(app)) out.push_back(t);
    return out;
  }
};

}  // namespace

TEST_F(Recent, KeepsTheTwelveNewestOncePerPath) {
  // Thirteen documents go into a list of twelve, so T1, the oldest, drops out.
  for (int i = 1; i <= 13; ++i) ASSERT_TRUE(remember_recent(app, doc("d" + std::to_string(i)), "T" + std::to_string(i)));
  EXPECT_EQ(titles(), (std::vector<std::string>{"T13", "T12", "T11", "T10", "T9", "T8", "T7", "T6", "T5", "T4", "T3", "T2"}));
  // A path already in the list moves to the front with its new title. Its old entry goes, so the
  // count stays at twelve.
  ASSERT_TRUE(remember_recent(app, (dir / "d5").string(), "again"));
  EXPECT_EQ(titles().front(), "again");
  EXPECT_EQ(titles().size(), 12u);
  ASSERT_TRUE(remember_recent(app, doc("D5"), "other case"));  // letter case counts
  EXPECT_EQ(titles()[0], "other case");
  EXPECT_EQ(titles()[1], "again");
  EXPECT_EQ(slurp(dir / "data/recent.json").substr(0, 11), "{\"items\":[[");
}

TEST_F(Recent, ListsOnlyExistingFilesAndComesBackWithThem) {
  std::string a = doc("a.qtvn"), b = doc("b.qtvn");
  ASSERT_TRUE(remember_recent(app, a, "A"));
  ASSERT_TRUE(remember_recent(app, b, "B"));
  Call none("{}");
  // The window gets a key, a title and a file name but never the full path. `recent_path_for_key`
  // turns the key back into a path on this side.
  EXPECT_EQ(bodies::recent_documents(none.args, ctx),
            Reply("[{\"key\":\"" + recent_key(b) + "\",\"title\":\"B\",\"name\":\"b.qtvn\"},{\"key\":\"" +
                  recent_key(a) + "\",\"title\":\"A\",\"name\":\"a.qtvn\"}]"));
  fs::remove(a);
  EXPECT_EQ(recent_items(app).items().size(), 1u);
  // A key whose file is missing finds nothing, even though the entry is still stored.
  EXPECT_EQ(recent_path_for_key(app, recent_key(a)), std::nullopt);
  EXPECT_EQ(load_recent_list(app).size(), 2u);  // the file keeps it
  put(a, "back");
  // The key depends on the path alone, so the one handed out before the file vanished works again
  // once it is back.
  EXPECT_EQ(recent_path_for_key(app, recent_key(a)), a);
}

TEST_F(Recent, DamagedOrMissingListIsEmpty) {
  Call none("{}");
  EXPECT_EQ(bodies::recent_documents(none.args, ctx), Reply("[]"));
  fs::create_directories(dir / "data");
  put(dir / "data/recent.json", "{\"items\":[[\"/a\"");
  EXPECT_EQ(bodies::recent_documents(none.args, ctx), Reply("[]"));
  // Remembering over a damaged file starts a new list: the entry cut off in the old text is not
  // recovered.
  ASSERT_TRUE(remember_recent(app, doc("x"), "X"));
  EXPECT_EQ(load_recent_list(app).size(), 1u);
  FakeApp nowhere{"", ""};
  EXPECT_EQ(remember_recent(nowhere, "/x", "X").error(), "no place to keep the recent list: no data folder is known");
}

TEST(NormalizeDisplayName, WordsJoinedBySingleSpacesAndCut) {
  struct Case {
    std::string text;
    std::optional<std::string> name;
  };
  // White space and control characters both part words, so the bell inside "Smith" splits it into
  // "Smi th". The limit is 255 characters, not bytes: an accented letter of two bytes still leaves
  // room for 254 more. A name cut just after a joining space loses that space and ends at 254.
  const Case cases[] = {
      {"  Ann  \t Lee Smi\x07th ", "Ann Lee Smi th"},
      {std::string(300, 'a'), std::string(255, 'a')},
      {std::string(254, 'a') + " bcd", std::string(254, 'a')},  // the cut ends on the joining space
      {"\xc3\xa9" + std::string(299, 'b'), "\xc3\xa9" + std::string(254, 'b')},
      {" \t\n\x01\xc2\x85 ", std::nullopt},
      {"", std::nullopt},
      {"A\xe2\x80\x83" "B\xc2\xa0" "C", "A B C"},
      {"x\xc2\x9fy", "x y"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_display_name(c.text), c.name) << c.text;
}

TEST(DocumentAuthorName, SourcesInOrder) {
  struct Case {
    bool on;
    std::optional<std::string> account;
    NameSources sources;
    std::optional<std::string> name;
  };
  // With the switch off no name is given at all. Otherwise the account comes first, then the
  // system name, then the login. An account name that cleans to nothing passes the turn on, but a
  // system name that does so ends the search without trying the login.
  const Case cases[] = {
      {false, "Ann", {"Sys Name", "login"}, std::nullopt},
      {true, " Ann  Lee ", {"Sys Name", "login"}, "Ann Lee"},
      {true, " \t\x01", {"Sys  Name", "login"}, "Sys Name"},
      {true, std::nullopt, {"Sys Name", "login"}, "Sys Name"},
      {true, std::nullopt, {std::nullopt, "login"}, "login"},
      {true, std::nullopt, {"\x01\x02", "login"}, std::nullopt},  // the system name wins even when it cleans to nothing
      {true, std::nullopt, {std::nullopt, std::nullopt}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(document_author_name(c.on, c.account, c.sources), c.name);
}

TEST(LoginName, FirstSetVariableDecides) {
  struct Case {
    const char *user, *logname, *username;
    std::optional<std::string> name;
  };
  // The order is USER, LOGNAME, USERNAME, with nullptr for a variable that is not set. A blank
  // value counts as set and gives no name, which is not the same as being absent.
  const Case cases[] = {
      {" ann ", "bob", "cy", "ann"},
      {nullptr, "bob", "cy", "bob"},
      {nullptr, nullptr, "cy", "cy"},
      {"  ", "bob", "cy", std::nullopt},  // blank ends the search
      {"\xff", "bob", "cy", "bob"},       // not UTF-8: the next one
      {nullptr, nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    // All three are set up anew on each turn, so the values of the account running the tests
    // cannot leak into a case.
    EnvVar u("USER", c.user), l("LOGNAME", c.logname), n("USERNAME", c.username);
    EXPECT_EQ(login_name_from_env(), c.name);
  }
}

TEST(SystemDisplayName, FullNameFromThePasswdEntry) {
  struct Case {
    const char *gecos, *login;
    std::optional<std::string> name;
  };
  // The full name is the part of the entry before the first comma, trimmed. By old Unix custom an
  // "&" stands for the login name with a capital first letter, so "& Lee" for ann gives "Ann Lee".
  const Case cases[] = {
      {"Ann Lee,Room 12,555-0100,", "ann", "Ann Lee"},
      {"  Ann Lee  ", "ann", "Ann Lee"},
      {"& Lee", "ann", "Ann Lee"},
      {"\xc3\x89mile Zola", "emile", "\xc3\x89mile Zola"},
      {",,,", "ann", std::nullopt},
      {"", "ann", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(full_name_from_gecos(c.gecos, c.login), c.name) << c.gecos;
}

TEST(NameInDocuments, PreviewIgnoresTheSwitchAndUsesTheAccount) {
  TempDir dir;
  // The switch is kept under the state folder, so this points it into the temporary folder.
  // Without it the test would change the setting of whoever runs it.
  EnvVar state("XDG_STATE_HOME", (dir / "state").c_str());
  FakeApp app{dir / "config", dir / "data"};
  CallContext ctx{&app, "main", nullptr};
  ASSERT_TRUE(write_name_in_documents(false));
  auto path = settings_path(app);
  ASSERT_TRUE(path);
  ASSERT_TRUE(write_settings(*path, "accountName", quelt::json::Value("  Dana  Q ")));
  Call none("{}");
  // The switch is off, yet the preview still shows the name, tidied to single spaces.
  EXPECT_EQ(bodies::name_in_documents_preview(none.args, ctx), Reply("\"Dana Q\""));
  // The same switch read back does apply to documents: with it off, they get no name.
  EXPECT_EQ(document_author_name(read_name_in_documents(), std::string("Dana")), std::nullopt);
}

TEST(OpenInBrowser, OnlySecureAddressesAreOpened) {
  struct Case {
    const char* url;
    const char* opened;  // nullptr: refused
  };
  const Case cases[] = {
      {"https://site.test/sign-in?x=1", "https://site.test/sign-in?x=1"},
      {"  https://site.test \n", "https://site.test"},
      {"\xe2\x80\x83https://a\xc2\xa0", "https://a"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080/cb?code=1", "http://127.0.0.1:8080/cb?code=1"},
      {"http://127.0.0.1:1#x", "http://127.0.0.1:1#x"},
      {"HTTPS://site.test", nullptr},
      {"http://site.test", nullptr},
      {"http://localhost:8080/", nullptr},
      {"http://127.0.0.1/", nullptr},
      {"http://127.0.0.1:", nullptr},
      {"http://127.0.0.2:80/", nullptr},
      {"http://[::1]:80/", nullptr},
      {"http://127.0.0.1:80@evil.test/", nullptr},
      {"file:///etc/passwd", nullptr},
      {"not an address", nullptr},
      {"", nullptr},
  };
  TempDir dir;
  FakeApp app{dir / "c", dir / "d"};
  CallContext ctx{&app, "main", nullptr};
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    Call call("{\"url\":" + quelt::json::to_string(quelt::json::Value(c.url)) + "}");
    auto r = bodies::open_in_browser(call.args, ctx);
    if (c.opened) {
      EXPECT_EQ(r, Reply("null")) << c.url;
      expected.push_back(c.opened);
    } else {
      EXPECT_EQ(r, std::unexpected(std::string("Only a secure web address can be opened"))) << c.url;
    }
  }
  // Compares everything handed to the browser over the whole loop, in order. It shows that the
  // trimmed address is passed on and that a refused one starts nothing.
  EXPECT_EQ(app.opened, expected);
  // Each call starts the handler again.
  Call twice(R"({"url":"https://a"})");
  app.opened.clear();
  (void)bodies::open_in_browser(twice.args, ctx);
  (void)bodies::open_in_browser(twice.args, ctx);
  // The same address twice gives two starts, since repeated calls are not merged.
  EXPECT_EQ(app.opened.size(), 2u);
  app.open_fails = true;
  EXPECT_EQ(bodies::open_in_browser(twice.args, ctx),
            std::unexpected(std::string("Could not open the browser: No such file or directory")));
}

/*
 * Checks the preference file and the recent list, both kept in a Morsund folder under the state
 * directory, by calling the functions and reading the files they leave. The fixture points
 * XDG_STATE_HOME into a temporary directory, so its tests work on files of their own. Most tests
 * seed a file with put(), make the call, then compare the raw text or the parsed records.
 */
#include <algorithm>
#include <sstream>

#include "src/suite_state.hpp"
#include "store_fixture.hpp"

using namespace tavlen;
using namespace tavlen::store_testing;

namespace {

struct Suite : ::testing::Test {
  // Declared before state, whose initialiser reads it; members are built in this order.
  TempDir dir;
  EnvVar state{"XDG_STATE_HOME", (dir / "state").c_str()};
  fs::path prefs() { return dir / "state/Morsund/prefs.json"; }
  fs::path list() { return dir / "state/Morsund/recent/tavlen.jsonl"; }
  fs::path doc(const std::string& name) {
    fs::path p = dir / name;
    if (!fs::exists(p)) put(p, "x");
    return p;
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::istringstream in(slurp(list()));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

}  // namespace

TEST(SuiteFolder, StateHomeThenHomeThenNone) {
  {
    EnvVar s("XDG_STATE_HOME", "/st");
    EXPECT_EQ(prefs_path().value(), "/st/Morsund/prefs.json");
  }
  {
    // A relative value counts as unset, so the path comes from HOME with .local/state added.
    EnvVar s("XDG_STATE_HOME", "relative/ignored");
    EnvVar h("HOME", "/home/ann");
    EXPECT_EQ(prefs_path().value(), "/home/ann/.local/state/Morsund/prefs.json");
  }
  // With neither variable there is no folder: reading falls back to on, while writing and
  // remembering report an error.
  EnvVar s("XDG_STATE_HOME", nullptr);
  EnvVar h("HOME", nullptr);
  EXPECT_TRUE(read_name_in_documents());
  EXPECT_EQ(write_name_in_documents(false), std::unexpected(std::string("Morsund has no state directory for its preferences")));
  EXPECT_EQ(remember_in_suite_recent("tavlen", "/etc/hostname", "t"),
            std::unexpected(std::string("Morsund has no state directory for recent files")));
}

TEST_F(Suite, TheSwitchReadsOnUnlessFalse) {
  struct Case {
    const char* text;
    bool on;
  };
  // Only the boolean false turns the switch off. A missing file, another type, a root that is not
  // an object and cut-off JSON read as on; of two equal keys the last counts.
  const Case cases[] = {
      {nullptr, true},
      {"{\"nameInDocuments\":false}", false},
      {"{\"nameInDocuments\":true}", true},
      {"{\"nameInDocuments\":\"no\"}", true},
      {"{\"nameInDocuments\":0}", true},
      {"[false]", true},
      {"{\"nameInDocuments\":false", true},
      {"{\"nameInDocuments\":true,\"nameInDocuments\":false}", false},
  };
  for (const auto& c : cases) {
    fs::remove(prefs());
    if (c.text) {
      fs::create_directories(prefs().parent_path());
      put(prefs(), c.text);
    }
    EXPECT_EQ(read_name_in_documents(), c.on) << (c.text ? c.text : "(no file)");
  }
}

TEST_F(Suite, WritingTheSwitchKeepsTheOtherApplicationsKeys) {
  fs::create_directories(prefs().parent_path());
  // The keys are out of order and the switch holds text, so the result shows that foreign keys
  // survive, objects come out sorted at both levels and the wrong type is replaced.
  put(prefs(), R"({"zeta":{"b":1,"a":2},"nameInDocuments":"no","alpha":[true]})");
  ASSERT_TRUE(write_name_in_documents(false));
  EXPECT_EQ(slurp(prefs()),
            "{\n  \"alpha\": [\n    true\n  ],\n  \"nameInDocuments\": false,\n  \"zeta\": {\n    \"a\": 2,\n    \"b\": 1\n  }\n}");
  EXPECT_FALSE(read_name_in_documents());
  // An array has no keys to keep, so the write starts from an empty object.
  put(prefs(), "[1,2]");
  ASSERT_TRUE(write_name_in_documents(true));
  EXPECT_EQ(slurp(prefs()), "{\n  \"nameInDocuments\": true\n}");
}

TEST_F(Suite, SwitchCommands) {
  FakeApp app{"", ""};
  CallContext ctx{&app, "main", nullptr};
  Call none("{}");
  EXPECT_EQ(bodies::name_in_documents_get(none.args, ctx), Reply("true"));
  Call off(R"({"on":false})");
  EXPECT_EQ(bodies::name_in_documents_set(off.args, ctx), Reply("null"));
  EXPECT_EQ(bodies::name_in_documents_get(none.args, ctx), Reply("false"));
}

TEST_F(Suite, AppendsOneCompactLinePerRecord) {
  fs::path d = doc("Report.qtvn");
  ASSERT_TRUE(remember_in_suite_recent("tavlen", d, " \t Quarterly \u2003"));
  ASSERT_TRUE(remember_in_suite_recent("tavlen", d, ""));
  auto got = lines();
  ASSERT_EQ(got.size(), 2u);
  auto first = parse_suite_recent_line(got[0]).value();
  EXPECT_EQ(first.app, "tavlen");
  EXPECT_EQ(first.path, fs::canonical(d).string());
  EXPECT_EQ(first.title, "Quarterly");
  // The time comes from the clock, so the expected line borrows it from the parsed record; the
  // path goes through the JSON writer to get the same escaping.
  EXPECT_EQ(got[0], "{\"app\":\"tavlen\",\"path\":" + quelt::json::to_string(quelt::json::Value(first.path)) +
                        ",\"title\":\"Quarterly\",\"opened\":\"" + first.opened + "\"}");
  // In 2026-01-02T03:04:05Z the date takes 10 characters, so T is at index 10; 8 of time and the Z
  // make 20.
  ASSERT_EQ(first.opened.size(), 20u);
  EXPECT_EQ(first.opened[10], 'T');
  EXPECT_EQ(first.opened.back(), 'Z');
  EXPECT_EQ(parse_suite_recent_line(got[1])->title, "");
  EXPECT_EQ(slurp(list()).back(), '\n');
}

TEST_F(Suite, InvalidRecordsAreRefusedAndNothingIsAppended) {
  fs::create_directories(dir / "folder");
  // A folder, a missing file and an unknown key. doc() creates the last file, so only the key can
  // be the reason there.
  const std::pair<std::string, fs::path> refused[] = {
      {"tavlen", dir / "folder"},
      {"tavlen", dir / "gone.qtvn"},
      {"other", doc("a.qtvn")},
  };
  for (const auto& [key, path] : refused)
    EXPECT_EQ(remember_in_suite_recent(key, path, "t"),
              std::unexpected(std::string("Morsund refused an invalid recent document")))
        << path;
  EXPECT_FALSE(fs::exists(list()));
}

TEST(SuiteRecentLine, ReadsObjectsAndArraysOfFourTexts) {
  struct Case {
    const char* line;
    bool valid;
  };
  // Object members may come in any order and with extras, but each of the four must be a text and
  // appear once. An array needs exactly four. The time's form is not checked: "o" passes.
  const Case cases[] = {
      {R"({"app":"tavlen","path":"/a","title":"t","opened":"2026-01-02T03:04:05Z"})", true},
      {R"({"opened":"o","title":"t","path":"/a","app":"tavlen","extra":[1]})", true},
      {R"(["tavlen","/a","t","o"])", true},
      {R"(["tavlen","/a","t"])", false},
      {R"(["tavlen","/a","t","o","x"])", false},
      {R"({"app":"tavlen","path":"/a","title":"t"})", false},
      {R"({"app":"tavlen","path":"/a","title":null,"opened":"o"})", false},
      {R"({"app":"tavlen","app":"tavlen","path":"/a","title":"t","opened":"o"})", false},
      {"not json", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_suite_recent_line(c.line).has_value(), c.valid) << c.line;
}

// After the 200th line nothing happens; the 201st compacts to the newest record of each
// path (at most 50), oldest first; damaged lines go, extra members are dropped.
TEST_F(Suite, CompactionKeepsTheNewestRecordOfEachPath) {
  fs::create_directories(list().parent_path());
  std::string text;
  text += "{\"app\":\"tavlen\",\"path\":\"/keep/old\",\"title\":\"extra\",\"opened\":\"o\",\"more\":1}\n";
  text += "damaged line\r\n";
  // With the two lines above this makes 199, so the first append reaches 200 and the second 201.
  for (int i = 0; i < 197; ++i)
    text += suite_recent_line({"tavlen", "/p/" + std::to_string(i % 60), "t" + std::to_string(i), "o"});
  put(list(), text);
  fs::path d = doc("new.qtvn");
  ASSERT_TRUE(remember_in_suite_recent("tavlen", d, "200th"));
  EXPECT_EQ(lines().size(), 200u);

  ASSERT_TRUE(remember_in_suite_recent("tavlen", d, "201st"));
  auto got = lines();
  ASSERT_EQ(got.size(), 50u);
  std::vector<RecentEntry> kept;
  for (const auto& l : got) kept.push_back(parse_suite_recent_line(l).value());
  // Newest last: the document remembered just now, with the later title.
  EXPECT_EQ(kept.back().path, fs::canonical(d).string());
  EXPECT_EQ(kept.back().title, "201st");
  // Before it, the 49 most recently recorded of the other paths, in the order of their last records.
  std::vector<std::string> expected;
  // Walks back from i = 196 to 148, putting each path in front, so the list runs from /p/28 (148 %
  // 60) to /p/16 (196 % 60). /keep/old is older and falls outside the 50.
  for (int i = 196; expected.size() < 49; --i) {
    std::string p = "/p/" + std::to_string(i % 60);
    if (std::find(expected.begin(), expected.end(), p) == expected.end()) expected.insert(expected.begin(), p);
  }
  for (std::size_t i = 0; i < 49; ++i) EXPECT_EQ(kept[i].path, expected[i]) << i;
  EXPECT_EQ(kept[48].title, "t196");
}

TEST_F(Suite, CompactionDropsExtraMembersAndDamage) {
  fs::create_directories(list().parent_path());
  std::string text = "{\"app\":\"tavlen\",\"path\":\"/old\",\"title\":\"x\",\"opened\":\"o\",\"more\":1}\n";
  // Damaged lines count towards the limit: these 199 and the one above make 200, and the append
  // starts the compaction.
  for (int i = 0; i < 199; ++i) text += "\xff damaged\n";
  put(list(), text);
  ASSERT_TRUE(remember_in_suite_recent("tavlen", doc("n.qtvn"), "n"));
  auto got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "{\"app\":\"tavlen\",\"path\":\"/old\",\"title\":\"x\",\"opened\":\"o\"}");
}

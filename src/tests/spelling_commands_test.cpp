// The spelling commands through the command table: the service behind its lock, the list and
// download against a fake dictionary site, and the web view's checker over fixture folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_app.hpp"
#include "quelt-spell/tests/spell_fixture.hpp"
#include "src/dispatch.hpp"
#include "src/install.hpp"
#include "src/spelling.hpp"

using namespace tavlen;
using namespace spelltest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Members are destroyed in reverse order, so services lets go of the spelling service before
// scratch, whose folder it works in, goes away.
struct Host {
  Scratch scratch;
  fakes::FakeApp app;
  Services services;
  // The gpl flag goes straight to the service. It is false unless a test asks otherwise, and the
  // de-AT refusal further down depends on that.
  explicit Host(quelt::spell::DictionarySite site = builtin_dictionary_site(), bool gpl = false) {
    install_command_bodies();
    services.put(std::make_shared<Shared>(quelt::spell::SpellingService(scratch.dir / "Morsund", gpl), std::move(site)));
  }
  // An unknown command name gives an empty result from run_command. Turning it into an error keeps
  // a mistyped name from being dereferenced and shows it in the failure text.
  Reply call(std::string_view name, std::string_view body) {
    CallContext ctx{&app, "main", &services, ""};
    auto reply = run_command(registered_bodies(), name, body, false, ctx);
    if (!reply) return std::unexpected("Command " + std::string(name) + " not found");
    return *reply;
  }
  // EXPECT_TRUE does not stop the test, so a refusal is reported with its sentence and an empty
  // string is returned for the caller's own comparison.
  std::string ok(std::string_view name, std::string_view body) {
    auto r = call(name, body);
    EXPECT_TRUE(r) << name << ": " << (r ? "" : r.error());
    return r ? *r : "";
  }
  // The mirror of ok: an unexpected answer is printed, and the empty string returned then cannot
  // match the sentence the caller expects.
  std::string refused(std::string_view name, std::string_view body) {
    auto r = call(name, body);
    EXPECT_FALSE(r) << name << " answered " << (r ? *r : "");
    return r ? "" : r.error();
  }
};

// A comma goes before every entry but the first, so entries A and B give "dictionaries":[A,B] and
// an empty vector gives an empty array.
std::string index_json(const std::vector<std::string>& entries) {
  std::string out = R"({"version":1,"dictionaries":[)";
  for (std::size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
  return out + "]}";
}

// Values are pasted in without escaping, so they must hold no quotes or backslashes. Size and sha
// are whatever the caller claims, which lets a test announce figures that do not fit the served
// file.
std::string entry_json(const std::string& code, const std::string& name, bool gpl, std::size_t size, const std::string& url,
                       const std::string& sha) {
  return R"({"code":")" + code + R"(","name":")" + name + R"(","licence":"GPL-2","gpl":)" + (gpl ? "true" : "false") +
         R"(,"size":)" + std::to_string(size) + R"(,"url":")" + url + R"(","sha256":")" + sha + "\"}";
}

}  // namespace

TEST(SpellingCommands, CheckSuggestAddAndRemoveAnswerAsThePageExpects) {
  Host h;
  // One answer per word, in the order asked; an empty list of words is a valid question with an
  // empty answer.
  EXPECT_EQ(h.ok("spell_check_words", R"({"code":"en-US","words":["Teh","quick","brwn","fox"]})"), "[false,true,false,true]");
  EXPECT_EQ(h.ok("spell_check_words", R"({"code":"en-GB","words":[]})"), "[]");
  // Hunspell's own first five, in its order.
  EXPECT_EQ(h.ok("spell_suggest", R"({"code":"en-US","word":"Teh"})"), R"(["Te","Th","Eh","Tet","Ted"])");
  // The same misspelling gets "The" first here but not under en-US, so the two codes really do
  // reach different dictionaries.
  EXPECT_EQ(h.ok("spell_suggest", R"({"code":"en-GB","word":"Teh"})"), R"(["The","Te","Th","Eh","Ted"])");
  // An overlong word, here 361 letters, is answered with no suggestions and not with an error.
  EXPECT_EQ(h.ok("spell_suggest", R"({"code":"en-US","word":")" + std::string(361, 'q') + "\"}"), "[]");
  // The word is added with blanks around it under en-GB and then found without them under en-US:
  // adding trims the word, and added words count for both languages.
  EXPECT_EQ(h.ok("spell_add", R"({"code":"en-GB","word":" Quelted "})"), "null");
  EXPECT_EQ(h.ok("spell_check_words", R"({"code":"en-US","words":["Quelted"]})"), "[true]");
  // In Hunspell word lists a slash separates a word from its affix flags, so a word containing one
  // cannot be stored as plain text.
  EXPECT_EQ(h.refused("spell_add", R"({"code":"en-GB","word":"rock/roll"})"), "that is not a word to add");
  EXPECT_EQ(h.refused("spell_remove", R"({"code":"en-GB"})"), "a built-in dictionary cannot be removed");
  // Removing a well-formed code with no pack behind it succeeds quietly, while a code with path
  // parts in it, as on the next line, is refused.
  EXPECT_EQ(h.ok("spell_remove", R"({"code":"de"})"), "null");
  EXPECT_EQ(h.refused("spell_remove", R"({"code":"../de"})"), "../de is not a dictionary code");
  EXPECT_THAT(h.refused("spell_check_words", R"({"code":"fr","words":["mot"]})"), StartsWith("the fr dictionary is not installed: "));
  // "wanted" carries the bare language even when the full tag matched. It is also filled when code
  // is null, as for fr below.
  EXPECT_EQ(h.ok("spell_resolve", R"({"lang":"en-GB"})"), R"({"code":"en-GB","wanted":"en"})");
  EXPECT_EQ(h.ok("spell_resolve", R"({"lang":"fr"})"), R"({"code":null,"wanted":"fr"})");
  EXPECT_EQ(h.ok("spell_licence", R"({"code":"de"})"), "null");
  auto licence = quelt::json::parse(h.ok("spell_licence", R"({"code":"en-US"})"));
  ASSERT_TRUE(licence);
  // The expected text is read from the installed Hunspell package, so this check needs that
  // package on the machine. The reply is parsed first because the licence arrives as one escaped
  // JSON string.
  EXPECT_EQ(licence->as_string(), read_all("/usr/share/doc/hunspell-en-us/copyright"));
}

TEST(SpellingCommands, APoisonedServiceAnswersItsSentence) {
  Host h;
  // This is the same Shared object the commands look up, so a lock broken here is broken for them
  // too.
  auto shared = h.services.share<Shared>();
  try {
    // The guard is destroyed while the exception unwinds, and that is what poisons the lock. The
    // throw must therefore happen inside the guard's scope.
    auto guard = shared->service->lock();
    throw std::runtime_error("a task failed inside");
  } catch (...) {
  }
  EXPECT_EQ(h.refused("spell_check_words", R"({"code":"en-US","words":["x"]})"), "the spelling dictionaries are not available");
  EXPECT_EQ(h.refused("spell_resolve", R"({"lang":"en"})"), "the spelling dictionaries are not available");
  try {
    auto guard = shared->list->lock();
    throw std::runtime_error("a task failed inside");
  } catch (...) {
  }
  // The service lock is still poisoned at this point, yet the answer is the list's sentence, so
  // spell_languages reports the state of the list lock first.
  EXPECT_EQ(h.refused("spell_languages", R"({"refresh":false})"), "the dictionary list is busy");
}

// The steps build on each other: the index is published before the refresh, the refusals run while
// no pack is installed, and the good download comes before the checks and the removal that need
// it.
TEST(SpellingCommands, ListsDownloadsChecksAndRemovesAPackFromTheSite) {
  if (!has_german()) GTEST_SKIP() << "hunspell-de-de is not installed";
  Scratch site_dir;
  FakeSite fake(site_dir.dir / "site");
  ASSERT_TRUE(fake.ready());
  const std::string pack = german_pack();
  const std::string sha = quelt::spell::sha256_hex(pack);
  fake.put("dictionaries/de-DE.zip", pack);
  // Only de-DE can be installed. The others each miss for one reason: de-AT is marked gpl, fr
  // names a file never put on the site, it uses the slow path, nl points to another host, es
  // announces 10 bytes for a much larger pack, and pt has the right size but a wrong checksum.
  fake.put("dictionaries/index.json",
           index_json({entry_json("de-DE", "German (Germany)", false, pack.size(), fake.origin() + "/dictionaries/de-DE.zip", sha),
                       entry_json("de-AT", "German (Austria)", true, pack.size(), fake.origin() + "/dictionaries/de-DE.zip", sha),
                       entry_json("fr", "French", false, 10, fake.origin() + "/dictionaries/fr.zip", std::string(64, 'a')),
                       entry_json("it", "Italian", false, 10, fake.origin() + "/slow/it.zip", std::string(64, 'a')),
                       entry_json("nl", "Dutch", false, 10, "https://elsewhere.invalid/nl.zip", std::string(64, 'a')),
                       entry_json("es", "Spanish", false, 10, fake.origin() + "/dictionaries/de-DE.zip", sha),
                       entry_json("pt", "Portuguese", false, pack.size(), fake.origin() + "/dictionaries/de-DE.zip", std::string(64, 'b'))}));
  Host h(fake.site());
  std::string listed = h.ok("spell_languages", R"({"refresh":true})");
  // The raw string needs the j delimiter because the name ends in a bracket followed by a quote,
  // which would close a plain raw string early.
  EXPECT_THAT(listed, HasSubstr(R"j({"code":"de-DE","name":"German (Germany)","licence":"GPL-2","gpl":false,"size":)j" +
                                std::to_string(pack.size()) + R"(,"state":"available"})"));
  // The gpl entry is hidden from the list but not forgotten: its download refusal below still
  // knows the name German (Austria).
  EXPECT_THAT(listed, ::testing::Not(HasSubstr("de-AT")));
  EXPECT_THAT(listed, HasSubstr(R"("online":true,"message":null})"));
  const std::string host = fake.site().host();
  struct Case { const char* code; std::string sentence; };
  const std::vector<Case> refusals = {
      {"xx", "There is no xx dictionary to download."},
      {"de-AT", "The German (Austria) dictionary is not offered yet."},
      {"fr", host + " answered 404 for the dictionary."},
      {"it", host + " took too long to answer."},
      {"nl", "https://elsewhere.invalid/nl.zip is not a place dictionaries come from"},
      {"es", "The download is larger than a dictionary should be."},
      {"pt", "the Portuguese download does not match its checksum; it was not installed"},
  };
  for (const auto& c : refusals)
    EXPECT_EQ(h.refused("spell_download", std::string(R"({"code":")") + c.code + "\"}"), c.sentence) << c.code;
  // The pt pack is the one that arrives in full before it is turned down, so it is the case that
  // could leave files behind in the store.
  EXPECT_FALSE(fs::exists(h.scratch.store() / "packs" / "pt"));
  EXPECT_EQ(h.ok("spell_download", R"({"code":"de-DE"})"), "null");
  EXPECT_THAT(h.ok("spell_languages", R"({"refresh":false})"), HasSubstr(R"("state":"installed")"));
  // With de-DE installed, the bare language de now resolves to it, although no dictionary carries
  // the code de itself.
  EXPECT_EQ(h.ok("spell_resolve", R"({"lang":"de"})"), R"({"code":"de-DE","wanted":"de"})");
  EXPECT_EQ(h.ok("spell_check_words", R"({"code":"de-DE","words":["Haus","Hauss","Straße"]})"), "[true,false,true]");
  EXPECT_EQ(h.ok("spell_remove", R"({"code":"de-DE"})"), "null");
  // The German dictionary has just been used for a check, so this also shows that removal ends its
  // use at once and not only after a restart.
  EXPECT_THAT(h.refused("spell_check_words", R"({"code":"de-DE","words":["Haus"]})"), StartsWith("the de-DE dictionary is not installed"));
}

TEST(SpellingCommands, AnUnreachableSiteStillListsTheBuiltIns) {
  quelt::spell::DictionarySite site = builtin_dictionary_site();
  // Port 1 on the loopback address normally has no listener, so the connection is refused quickly
  // and the test needs no network.
  site.origin = "https://127.0.0.1:1";
  Host h(site);
  // Being offline is not a failure of the command: it answers normally, with online false and the
  // reason in message.
  EXPECT_EQ(h.ok("spell_languages", R"({"refresh":true})"),
            R"j({"languages":[{"code":"en-US","name":"English (United States)","licence":"SCOWL","gpl":false,"size":0,"state":"bundled"},)j"
            R"j({"code":"en-GB","name":"English (United Kingdom, -ise and -ize)","licence":"LGPL","gpl":false,"size":0,"state":"bundled"}],)j"
            R"("online":false,"message":"Could not reach 127.0.0.1:1."})");
  EXPECT_EQ(h.refused("spell_download", R"({"code":"de"})"), "Could not reach 127.0.0.1:1.");
}

TEST(SetSpellChecking, CandidatesFollowTheTagTheLocaleAndTheDefaults) {
  struct Case { const char* lang; std::optional<std::string> locale; std::vector<std::string> candidates; };
  // Order is the tag's region, the locale's, the defaults, then the bare language, without
  // repeats. So fr_ca with fr_BE.UTF-8 gives fr_CA, fr_BE, fr_FR, fr. A bad region is dropped and
  // the language kept, as in en-../x, but a bad or absent language leaves no candidates.
  const std::vector<Case> cases = {
      {"en-GB", "en_US.UTF-8", {"en_GB", "en_US", "en_EN", "en"}},
      {"de", std::nullopt, {"de_DE", "de_AT", "de_CH", "de"}},
      {"it", std::nullopt, {"it_IT", "it"}},
      {"", std::nullopt, {}},
      {"-en", std::nullopt, {}},
      {"en", "", {"en_US", "en_GB", "en_EN", "en"}},
      {"../../etc/passwd", std::nullopt, {}},
      {"en-../x", std::nullopt, {"en_US", "en_GB", "en_EN", "en"}},
      {"fr_ca", "fr_BE.UTF-8", {"fr_CA", "fr_BE", "fr_FR", "fr"}},
  };
  for (const auto& c : cases) EXPECT_EQ(system_dictionary_candidates(c.lang, c.locale), c.candidates) << c.lang;
}

TEST(SetSpellChecking, FindsTheFirstCandidateInFolderOrder) {
  Scratch s;
  const fs::path a = s.dir / "a", b = s.dir / "b";
  write_all(b / "en_US.dic", "1\nx\n");
  fs::create_directories(a / "en_GB.dic");  // a folder of that name does not count
  // en_GB comes first among the candidates, but in folder a it is a directory and b lacks it for
  // now, so the search falls through to en_US in b.
  auto reply = find_system_dictionary("en-GB", true, "en_US.UTF-8", {a, b});
  EXPECT_TRUE(reply.enabled);
  EXPECT_EQ(reply.languages, std::vector<std::string>{"en_US"});
  write_all(a / "en_GB.dic.x", "");
  write_all(b / "en_GB.dic", "1\nx\n");
  // Folder b now holds both files and en_GB wins as the earlier candidate. The en_GB.dic.x in a is
  // ignored because the name must match exactly.
  EXPECT_EQ(find_system_dictionary("en-GB", false, std::nullopt, {a, b}).languages, std::vector<std::string>{"en_GB"});
  EXPECT_TRUE(find_system_dictionary("fr", true, std::nullopt, {a, b}).languages.empty());
}

TEST(SetSpellChecking, TheCommandEchoesAndNeverFails) {
  Host h;
  ::setenv("XDG_DATA_HOME", h.scratch.dir.c_str(), 1);
  // xq is an invented language, so no dictionary installed on the machine can answer in place of
  // this file.
  write_all(h.scratch.dir / "hunspell" / "xq.dic", "1\nx\n");
  EXPECT_EQ(h.ok("set_spell_checking", R"({"lang":"xq","enabled":false})"), R"({"enabled":false,"languages":["xq"],"missing":null})");
  // Followed as a path, this tag would lead back to the very file written above; the empty list
  // shows it is not followed.
  EXPECT_EQ(h.ok("set_spell_checking", R"({"lang":"../hunspell/xq","enabled":true})"), R"({"enabled":true,"languages":[],"missing":null})");
  ::unsetenv("XDG_DATA_HOME");
}

// The user's Hunspell folders sit under the data folder, whose variable may be unset or empty.
TEST(SetSpellChecking, UserDictionaryFoldersFollowTheDataFolderRule) {
  // A null home or data means the variable is unset, which the cases keep apart from an empty one.
  struct Case {
    const char *home, *data;
    std::vector<std::string> user;  // the folders after the four fixed ones
  };
  const Case cases[] = {
      {"/home/ann", nullptr, {"/home/ann/.local/share/enchant/hunspell", "/home/ann/.local/share/hunspell"}},
      {"/home/ann", "", {"/home/ann/.local/share/enchant/hunspell", "/home/ann/.local/share/hunspell"}},
      {"/home/ann", "/d", {"/d/enchant/hunspell", "/d/hunspell"}},
      {nullptr, nullptr, {}},
  };
  for (const auto& c : cases) {
    const char* old_home = std::getenv("HOME");
    // The value is copied because the pointer from getenv may not survive the setenv below.
    std::optional<std::string> saved = old_home ? std::optional<std::string>(old_home) : std::nullopt;
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    c.data ? ::setenv("XDG_DATA_HOME", c.data, 1) : ::unsetenv("XDG_DATA_HOME");
    auto folders = system_dictionary_folders();
    // The environment is put back before the assertions, since a failing ASSERT leaves the
    // function and would carry a changed HOME into later tests.
    saved ? ::setenv("HOME", saved->c_str(), 1) : ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    // The size is asserted first so that indexing from 4 stays in range. Without HOME and data
    // folder only the four fixed folders remain.
    ASSERT_EQ(folders.size(), 4 + c.user.size());
    for (std::size_t i = 0; i < c.user.size(); ++i) EXPECT_EQ(folders[4 + i].string(), c.user[i]);
  }
}

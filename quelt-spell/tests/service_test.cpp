/*
 * Exercises the spelling service from the outside: the built-in dictionaries, the choice of a
 * dictionary for a language tag, checking and suggesting, personal words, and installing and
 * removing packs. Each service test works in its own scratch folder, and several open a second
 * service on the same folder to see what was kept on disk. The built-in texts are compared with
 * the hunspell files of the running system, so those packages must be installed. The German test
 * skips itself when its dictionary is absent.
 */
#include "quelt-spell/src/lib.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "spell_fixture.hpp"

using namespace quelt::spell;
using namespace spelltest;
using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace {

// Turns literals into the vector of strings that check_words takes; the answers come back in the
// same order, one bool per word.
std::vector<std::string> words(std::initializer_list<const char*> w) { return {w.begin(), w.end()}; }

}  // namespace

TEST(BuiltinDictionaries, AreDebiansFilesByteForByte) {
  auto rows = builtin_dictionaries();
  // The rows are read by index below, so the count must stop the test first. The order is fixed as
  // well: en-US, then en-GB.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].code, "en-US");
  EXPECT_EQ(rows[0].name, "English (United States)");
  EXPECT_EQ(rows[1].code, "en-GB");
  EXPECT_EQ(rows[1].name, "English (United Kingdom, -ise and -ize)");
  // read_all gives an empty string for a missing file, so a system without the package shows up
  // here as a mismatch, not as a read error.
  EXPECT_EQ(rows[0].affix, read_all("/usr/share/hunspell/en_US.aff"));
  EXPECT_EQ(rows[0].words, read_all("/usr/share/hunspell/en_US.dic"));
  EXPECT_EQ(rows[1].affix, read_all("/usr/share/hunspell/en_GB.aff"));
  EXPECT_EQ(rows[1].words, read_all("/usr/share/hunspell/en_GB.dic"));
  EXPECT_EQ(rows[0].licence_text, read_all("/usr/share/doc/hunspell-en-us/copyright"));
  EXPECT_EQ(rows[1].licence_text, read_all("/usr/share/doc/hunspell-en-gb/copyright"));
  // Debian's files, pinned: sizes and first lines (the British list starts with a byte-order mark).
  EXPECT_EQ(rows[0].words.size(), 860381u);
  // The pinned sizes catch a change of the system's package that a comparison with the same
  // package's files would let through.
  EXPECT_EQ(rows[1].words.size(), 1200041u);
  EXPECT_EQ(rows[0].words.substr(0, 6), "79013\n");
  // Nine bytes are three of byte-order mark, five digits and the newline. The literal is split
  // because a hex escape would otherwise swallow the digits that follow it.
  EXPECT_EQ(rows[1].words.substr(0, 9), "\xEF\xBB\xBF" "96970\n");
  // The lookup of a built-in is case-sensitive, unlike the matching of a wanted language in
  // pick_dictionary.
  EXPECT_EQ(find_builtin("en-us"), nullptr);
}

// Both separators split a tag, outer spaces and anything from the dot on are dropped, and case is
// normalised. The region is simply the second part: sr-Latn-RS gives LATN, not RS.
TEST(TagParts, LanguageAndRegion) {
  struct Case { const char* tag; const char* language; const char* region; };
  for (const Case& c : {Case{"en-US", "en", "US"}, Case{"pt_BR", "pt", "BR"}, Case{"de", "de", ""},
                        Case{"", "", ""}, Case{"de_DE.UTF-8", "de", "DE"}, Case{"en-gb", "en", "GB"},
                        Case{"sr-Latn-RS", "sr", "LATN"}, Case{"  EN_gb ", "en", "GB"}}) {
    EXPECT_EQ(language_of(c.tag), c.language) << c.tag;
    EXPECT_EQ(region_of(c.tag), c.region) << c.tag;
  }
}

// A region in the wanted tag beats the locale: en-GB stays en-GB under en_US.UTF-8. Without one,
// the locale's region decides, so pt under pt_BR gives pt-BR. With neither, pt prefers pt-PT
// although pt-BR comes first in the list. An unmatched region falls back within the language, as
// de-CH does to de, and another language is never substituted.
TEST(PickDictionary, FollowsTheSteps) {
  const std::vector<std::string> builtins = {"en-US", "en-GB"};
  struct Case { std::vector<std::string> codes; const char* wanted; const char* locale; std::optional<std::string> code; };
  const std::vector<Case> cases = {
      {builtins, "en", "", "en-US"},
      {builtins, "en", "en_GB.UTF-8", "en-GB"},
      {builtins, "en-GB", "en_US.UTF-8", "en-GB"},
      {builtins, "en-AU", "", "en-US"},
      {builtins, "EN_gb", "", "en-GB"},
      {builtins, " en-GB ", "", "en-GB"},
      {builtins, "fr", "", std::nullopt},
      {builtins, "", "", std::nullopt},
      {{"en-US", "en-GB", "pt-BR", "pt-PT"}, "pt", "", "pt-PT"},
      {{"en-US", "en-GB", "pt-BR", "pt-PT"}, "pt", "pt_BR", "pt-BR"},
      {{"de", "de-AT"}, "de", "", "de"},
      {{"de", "de-AT"}, "de-AT", "", "de-AT"},
      {{"de", "de-AT"}, "de-CH", "", "de"},
      {{"nl-BE"}, "nl", "", "nl-BE"},
  };
  for (const auto& c : cases) EXPECT_EQ(pick_dictionary(c.codes, c.wanted, c.locale), c.code) << c.wanted << " " << c.locale;
}

TEST(SpellingService, ChecksAndSuggestsWithTheBuiltIns) {
  Scratch s;
  SpellingService service(s.dir / "Morsund", false);
  // Construction loads nothing; the first check_words for a code loads its dictionary, as the
  // second is_loaded shows.
  EXPECT_FALSE(service.is_loaded("en-US"));
  auto known = service.check_words("en-US", words({"Teh", "quick", "brwn", "fox", "colour", "don't"}));
  // The result is dereferenced on the next line, so a failed load has to end the test here with
  // its message.
  ASSERT_TRUE(known) << known.error();
  EXPECT_THAT(*known, ElementsAre(false, true, false, true, false, true));
  EXPECT_TRUE(service.is_loaded("en-US"));
  EXPECT_THAT(*service.check_words("en-GB", words({"colour", "organise", "organize"})), ElementsAre(true, true, true));
  // An empty list of words is a success with an empty answer, not an error.
  EXPECT_TRUE(service.check_words("en-US", {})->empty());
  auto suggestions = service.suggest_words("en-US", "brwn", 5);
  ASSERT_TRUE(suggestions);
  EXPECT_LE(suggestions->size(), 5u);
  EXPECT_THAT(*suggestions, ::testing::Contains("brown"));
  // An overlong word of 361 letters gets an empty list of suggestions and still counts as a
  // success.
  EXPECT_TRUE(service.suggest_words("en-US", std::string(361, 'a'), 5)->empty());
  EXPECT_EQ(service.check_words("fr", words({"mot"})).error(), "the fr dictionary is not installed: No such file or directory");
  EXPECT_FALSE(service.is_loaded("fr"));
  // A code in the wrong case is not mapped to the built-in en-US; it is looked for as an installed
  // pack and fails in the same way as fr.
  EXPECT_EQ(service.check_words("en-us", words({"x"})).error(), "the en-us dictionary is not installed: No such file or directory");
}

TEST(SpellingService, PersonalWordsReachEveryDictionaryOfTheLanguage) {
  Scratch s;
  SpellingService service(s.dir / "Morsund", false);
  // Both dictionaries are loaded before the word is added, so the checks below prove that it
  // reaches dictionaries already in memory, not just later loads.
  ASSERT_TRUE(service.check_words("en-US", words({"x"})));
  ASSERT_TRUE(service.check_words("en-GB", words({"x"})));
  // The word is added through en-GB but stored by language alone, in personal-en.txt, which is why
  // en-US knows it too. Surrounding blanks are trimmed before it is written.
  ASSERT_TRUE(service.add_personal_word("en-GB", "  Tavlenish \t"));
  EXPECT_THAT(*service.check_words("en-US", words({"Tavlenish"})), ElementsAre(true));
  EXPECT_THAT(*service.check_words("en-GB", words({"Tavlenish"})), ElementsAre(true));
  EXPECT_EQ(read_all(service.store() / "personal-en.txt"), "Tavlenish\n");
  // A fresh service (the next start) loads the word with the dictionary.
  SpellingService later(s.dir / "Morsund", false);
  EXPECT_THAT(*later.check_words("en-US", words({"Tavlenish"})), ElementsAre(true));
  // Blank input, a slash and inner white space are refused. The last case holds a three-byte
  // Unicode space, and its literal is split so that the b is not read as another hex digit.
  for (const char* bad : {"rock/roll", "two words", "", "   ", "a\xE2\x80\x83" "b"})
    EXPECT_EQ(service.add_personal_word("en-US", bad).error(), "that is not a word to add") << bad;
  // A language without a dictionary still keeps its list.
  ASSERT_TRUE(service.add_personal_word("fr", "Tavlenais"));
  EXPECT_EQ(read_all(service.store() / "personal-fr.txt"), "Tavlenais\n");
}

TEST(SpellingService, RemovesInstallsAndRefusesGplWhileOff) {
  if (!has_german()) GTEST_SKIP() << "hunspell-de-de is not installed";
  Scratch s;
  SpellingService service(s.dir / "Morsund", false);
  // Built-ins have no pack to delete, so removal is refused by code.
  EXPECT_EQ(service.remove_dictionary("en-GB").error(), "a built-in dictionary cannot be removed");
  const std::string pack = german_pack();
  auto entry = entry_for("de-DE", pack);
  // The bytes and the checksum are good, so the flag alone causes the refusal below.
  entry.gpl = true;
  EXPECT_EQ(service.install_dictionary(entry, pack).error(),
            "the German (Germany) dictionary is under the GPL and is not offered yet");
  // The refusal comes before any write: not even the store folder has been created.
  EXPECT_FALSE(fs::exists(service.store()));
  entry.gpl = false;
  ASSERT_TRUE(service.install_dictionary(entry, pack));
  EXPECT_THAT(*service.check_words("de-DE", words({"Haus", "Hauss"})), ElementsAre(true, false));
  // Built-ins come first and installed packs follow.
  EXPECT_THAT(service.dictionary_codes(), ElementsAre("en-US", "en-GB", "de-DE"));
  EXPECT_EQ(service.resolve_dictionary("de", ""), "de-DE");
  ASSERT_TRUE(service.remove_dictionary("de-DE"));
  // Removal must also drop the copy in memory; otherwise the service would go on checking words
  // against a dictionary that is no longer on disk.
  EXPECT_FALSE(service.is_loaded("de-DE"));
  EXPECT_THAT(service.check_words("de-DE", words({"Haus"})).error(), StartsWith("the de-DE dictionary is not installed: "));
  // The same entry and bytes install once the second constructor argument is true, which shows
  // that the switch belongs to the service and not to the store.
  SpellingService gpl(s.dir / "Morsund", true);
  entry.gpl = true;
  EXPECT_TRUE(gpl.install_dictionary(entry, pack));
}

TEST(SpellingService, GplSwitchIsExactlyOne) {
  struct Case { const char* value; bool on; };
  // The value is compared as a whole, without trimming or parsing: a space on either side, or the
  // word true, leaves the switch off.
  for (const Case& c : {Case{"1", true}, Case{"1 ", false}, Case{" 1", false}, Case{"true", false}, Case{"", false}}) {
    ::setenv("QUELT_SPELL_GPL", c.value, 1);
    EXPECT_EQ(gpl_switch_from_environment(), c.on) << '"' << c.value << '"';
  }
  ::unsetenv("QUELT_SPELL_GPL");
  // An absent variable means off. The variable is removed just before, which also keeps it from
  // leaking into later tests of the same process.
  EXPECT_FALSE(gpl_switch_from_environment());
}

TEST(SpellingService, RowsOfBuiltInInstalledAndListedDictionaries) {
  Scratch s;
  // Both services share one folder, so the differences between their rows come from the switch
  // alone.
  SpellingService off(s.dir / "Morsund", false), on(s.dir / "Morsund", true);
  // This pack is written by hand and is in no list, so its row has to be put together from the
  // files themselves.
  write_all(off.store() / "packs" / "xx" / "index.aff", "SET UTF-8\n");
  write_all(off.store() / "packs" / "xx" / "index.dic", "1\nab\n");
  write_all(off.store() / "packs" / "xx" / "LICENSE.txt", "\n  Public domain  \nmore");
  // The fields run code, name, licence, gpl, size, url, checksum. Only the Italian entry is marked
  // as GPL.
  std::vector<ManifestEntry> entries = {{"fr", "French", "MPL", false, 2621440, "u", std::string(64, 'a')},
                                        {"it", "Italian", "GPL-3", true, 100, "u", std::string(64, 'a')}};
  auto rows = off.list_languages(&entries);
  // Four rows: two built-ins, fr from the list, and xx from disk. The GPL entry is left out while
  // the switch is off.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].code, "en-US");
  EXPECT_EQ(rows[0].licence, "SCOWL");
  EXPECT_EQ(rows[0].state, DictionaryState::Bundled);
  EXPECT_EQ(rows[1].licence, "LGPL");
  EXPECT_EQ(rows[2].code, "fr");
  EXPECT_EQ(rows[2].state, DictionaryState::Available);
  EXPECT_EQ(rows[2].size, 2621440u);
  EXPECT_EQ(rows[3].code, "xx");
  // Without a list entry the code doubles as the name, and the licence is the first non-blank line
  // of LICENSE.txt, trimmed.
  EXPECT_EQ(rows[3].name, "xx");
  EXPECT_EQ(rows[3].licence, "Public domain");
  // Ten bytes of affix text plus five of words; the licence file is not counted.
  EXPECT_EQ(rows[3].size, 10u + 5u);
  EXPECT_EQ(rows[3].state, DictionaryState::Installed);
  auto with_gpl = on.list_languages(&entries);
  ASSERT_EQ(with_gpl.size(), 5u);
  EXPECT_EQ(with_gpl[3].code, "it");
  EXPECT_TRUE(with_gpl[3].gpl);
  // Without a list there remain the two built-ins and the installed xx.
  EXPECT_EQ(off.list_languages(nullptr).size(), 3u);
  EXPECT_EQ(off.dictionary_licence("en-US")->size(), read_all("/usr/share/doc/hunspell-en-us/copyright").size());
  // A code that is neither built in nor installed has no licence text, which is told apart from an
  // empty one.
  EXPECT_EQ(off.dictionary_licence("de"), std::nullopt);
}

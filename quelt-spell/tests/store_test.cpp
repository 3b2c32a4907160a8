/*
 * Tests the on-disk store: packs under packs/<code> and one personal word list per language. Most
 * tests call the store's functions on a scratch folder and then look at the files directly, so
 * that a result and its traces on disk are checked together. Refusals are held against a snapshot
 * of the tree, which must come out unchanged. Two tests fork children, one to kill an install
 * halfway and one to let several writers append at once.
 */
#include "quelt-spell/src/store.hpp"

#include <sys/stat.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "spell_fixture.hpp"

using namespace quelt::spell;
using namespace spelltest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Writes the files directly instead of going through install_pack, so it can also plant incomplete
// packs and codes that an install would refuse.
void make_pack(const fs::path& store, const std::string& code, bool with_dic = true) {
  write_all(store / "packs" / code / "index.aff", "SET UTF-8\n");
  if (with_dic) write_all(store / "packs" / code / "index.dic", "1\nword\n");
}

// Every file under the store, with its bytes: what "unchanged" means.
std::map<std::string, std::string> snapshot(const fs::path& store) {
  // Keys are paths relative to the store, and folders count as entries too, so a left-over empty
  // folder shows as a difference. A missing store gives an empty map.
  std::map<std::string, std::string> files;
  if (!fs::exists(store)) return files;
  for (const auto& e : fs::recursive_directory_iterator(store))
    files[fs::relative(e.path(), store).string()] = e.is_regular_file() ? read_all(e.path()) : "<dir>";
  return files;
}

}  // namespace

TEST(PackStore, ListsOnlyWholePacksInByteOrder) {
  Scratch s;
  for (const char* code : {"de-DE", "fr", "de-CH", "en-AU"}) make_pack(s.store(), code);
  make_pack(s.store(), "only-aff", false);
  make_pack(s.store(), "dic-dir", false);
  // Here index.dic exists but is a folder, so a test for mere existence would wrongly count this
  // pack as whole.
  fs::create_directories(s.store() / "packs" / "dic-dir" / "index.dic");
  make_pack(s.store(), ".de.new");
  make_pack(s.store(), "bad_code");
  fs::create_symlink(s.store() / "packs" / "fr", s.store() / "packs" / "linked");
  // Left out are the two packs without a regular index.dic, the two names that break the code
  // rule, and the symbolic link, even though it points to a whole pack. In byte order de-CH
  // precedes de-DE, as C comes before D.
  EXPECT_THAT(installed_codes(s.store()), ElementsAre("de-CH", "de-DE", "en-AU", "fr"));
  // Ten bytes for the affix line and its newline, seven for the word list.
  EXPECT_EQ(pack_size(s.store(), "fr"), 10u + 7u);
}

TEST(PackStore, RefusesBadCodes) {
  Scratch s;
  // The code becomes a folder name below packs, so ../x would lead out of it. That is why reading,
  // removing and installing each apply the rule.
  for (const char* code : {"", "-de", "de-", "de--DE", "de_DE", "de.DE", "abcdefghijklm", "../x"}) {
    EXPECT_EQ(read_pack(s.store(), code).error(), std::string(code) + " is not a dictionary code");
    EXPECT_EQ(remove_pack(s.store(), code).error(), std::string(code) + " is not a dictionary code");
    // The byte x is no ZIP either, but its checksum matches; the message shows that the code is
    // judged before the content.
    auto e = entry_for(code, "x");
    EXPECT_EQ(install_pack(s.store(), e, "x").error(), std::string(code) + " is not a dictionary code");
  }
}

TEST(PackStore, InstallsAGermanPackAndReadsItBack) {
  if (!has_german()) GTEST_SKIP() << "hunspell-de-de is not installed";
  Scratch s;
  const std::string pack = german_pack();
  auto e = entry_for("de-DE", pack);
  // The checksum is put in capitals to show that the comparison ignores case. The cast to unsigned
  // char is needed because toupper is undefined for negative values.
  for (char& c : e.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(install_pack(s.store(), e, pack));
  EXPECT_THAT(installed_codes(s.store()), ElementsAre("de-DE"));
  auto texts = read_pack(s.store(), "de-DE");
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->words, german_words());
  EXPECT_EQ(pack_licence_text(s.store(), "de-DE"), german_licence());
  // The size covers affix and words, not the licence.
  EXPECT_EQ(pack_size(s.store(), "de-DE"), german_affix().size() + german_words().size());
  struct stat st {};
  ASSERT_EQ(::stat(s.store().c_str(), &st), 0);
  // The install created the store folder itself, open to its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The dotted folder is the staging place; a finished install leaves none behind.
  EXPECT_FALSE(fs::exists(s.store() / "packs" / ".de-DE.new"));
  ASSERT_TRUE(remove_pack(s.store(), "de-DE"));
  EXPECT_TRUE(installed_codes(s.store()).empty());
  EXPECT_TRUE(remove_pack(s.store(), "de-DE"));  // not installed: nothing to do
}

TEST(PackStore, RefusesHostilePacksAndLeavesTheStoreAsItWas) {
  if (!has_german()) GTEST_SKIP() << "hunspell-de-de is not installed";
  Scratch s;
  const std::string good = german_pack();
  // An older pack has to be in place, so that a refusal can be seen to leave it whole.
  ASSERT_TRUE(install_pack(s.store(), entry_for("de-DE", good), good));
  // A stale staging folder belongs to the snapshot as well, so a refused install may not even tidy
  // it up.
  write_all(s.store() / "packs" / ".de-DE.new" / "stale", "left over");
  const auto before = snapshot(s.store());
  const std::string aff = german_affix(), dic = german_words(), lic = german_licence();
  struct Case {
    std::string what;
    std::string bytes;
    std::string sentence;  // prefix
  };
  // The byte E9 followed by a space or newline is no valid UTF-8 sequence, so one stray Latin-1
  // letter spoils the otherwise good affix text.
  std::string latin1 = aff;
  latin1 += "\n# caf\xE9\n";
  // Missing parts are reported before unknown ones: with ../index.aff in place of index.aff the
  // message is about the missing file, and ../../x is named only when the three parts are there.
  // Names match exactly, so LICENSE.TXT does not count as the licence. The ratio case packs 40 MiB
  // of zero bytes, which DEFLATE shrinks to a tiny fraction.
  const std::vector<Case> cases = {
      {"not a zip", "plain bytes", "the German (Germany) download is not a zip: "},
      {"escaping name", zip_of({{"../index.aff", aff}, {"index.dic", dic}, {"LICENSE.txt", lic}}),
       "the German (Germany) download has no index.aff"},
      {"escaping extra", zip_of({{"index.aff", aff}, {"index.dic", dic}, {"LICENSE.txt", lic}, {"../../x", "x"}}),
       "the German (Germany) download holds ../../x, which is not part of a dictionary pack"},
      {"extra name", zip_of({{"index.aff", aff}, {"index.dic", dic}, {"LICENSE.txt", lic}, {"run.sh", "x"}}),
       "the German (Germany) download holds run.sh, which is not part of a dictionary pack"},
      {"sub-folder", zip_of({{"de/index.aff", aff}}), "the German (Germany) download has no index.aff"},
      {"no affix", zip_of({{"index.dic", dic}, {"LICENSE.txt", lic}}), "the German (Germany) download has no index.aff"},
      {"no words", zip_of({{"index.aff", aff}, {"LICENSE.txt", lic}}), "the German (Germany) download has no index.dic"},
      {"licence in capitals", zip_of({{"index.aff", aff}, {"index.dic", dic}, {"LICENSE.TXT", lic}}),
       "the German (Germany) download has no licence file"},
      {"no licence", zip_of({{"index.aff", aff}, {"index.dic", dic}}), "the German (Germany) download has no licence file"},
      {"ratio bomb", zip_of({{"index.aff", aff}, {"index.dic", dic}, {"LICENSE.txt", std::string(40 << 20, '\0')}}),
       "The part LICENSE.txt"},
      {"affix not UTF-8", zip_of({{"index.aff", latin1}, {"index.dic", dic}, {"LICENSE.txt", lic}}), "index.aff is not UTF-8"},
      {"words not UTF-8", zip_of({{"index.aff", aff}, {"index.dic", dic + "\xFF\n"}, {"LICENSE.txt", lic}}),
       "index.dic is not UTF-8"},
      {"no count line", zip_of({{"index.aff", aff}, {"index.dic", "Haus\nBaum\n"}, {"LICENSE.txt", lic}}),
       "the German (Germany) dictionary does not load: the word list has no count on its first line"},
      {"not UTF-8 declared", zip_of({{"index.aff", "SET ISO8859-1\n"}, {"index.dic", "1\nHaus\n"}, {"LICENSE.txt", lic}}),
       "the German (Germany) dictionary does not load: the affix text does not declare SET UTF-8"},
  };
  for (const auto& c : cases) {
    // The entry is built from the broken bytes themselves, so the checksum agrees and the intended
    // check has to do the refusing.
    auto result = install_pack(s.store(), entry_for("de-DE", c.bytes), c.bytes);
    ASSERT_FALSE(result) << c.what;
    EXPECT_THAT(result.error(), StartsWith(c.sentence)) << c.what;
    // Checked after each case, so a trace on disk is pinned to the pack that caused it.
    EXPECT_EQ(snapshot(s.store()), before) << c.what;
  }
  auto wrong_sum = entry_for("de-DE", good);
  // Swaps the first digit for another valid one, so the checksum keeps its form and merely
  // disagrees with the bytes.
  wrong_sum.sha256[0] = wrong_sum.sha256[0] == '0' ? '1' : '0';
  EXPECT_EQ(install_pack(s.store(), wrong_sum, good).error(),
            "the German (Germany) download does not match its checksum; it was not installed");
  EXPECT_EQ(snapshot(s.store()), before);
  // The next good install clears the left-over staging folder.
  ASSERT_TRUE(install_pack(s.store(), entry_for("de-DE", good), good));
  EXPECT_FALSE(fs::exists(s.store() / "packs" / ".de-DE.new"));
}

TEST(PackStore, AnEmptyLicenceInstallsWithoutALicenceLine) {
  if (!has_german()) GTEST_SKIP() << "hunspell-de-de is not installed";
  Scratch s;
  // The licence part is present but empty. That is accepted, whereas leaving the part out is
  // refused.
  const std::string pack = zip_of({{"index.aff", german_affix()}, {"index.dic", german_words()}, {"LICENSE.txt", ""}});
  ASSERT_TRUE(install_pack(s.store(), entry_for("de", pack), pack));
  EXPECT_EQ(pack_licence_text(s.store(), "de"), "");
  // With no non-blank line there is no display name: nullopt, not an empty string.
  EXPECT_EQ(pack_display_name(s.store(), "de"), std::nullopt);
  write_all(s.store() / "packs" / "de" / "LICENSE.txt", "\r\n  \n  GPL licence line  \r\nmore\n");
  // Blank lines are skipped and the spaces and carriage return around the first real line are
  // trimmed.
  EXPECT_EQ(pack_display_name(s.store(), "de"), "GPL licence line");
}

// The swap from staging to the final folder must never show a half-written pack, even if the
// process dies at any point.
TEST(PackStore, AKilledInstallLeavesTheOlderPackWhole) {
  if (!has_german()) GTEST_SKIP() << "hunspell-de-de is not installed";
  Scratch s;
  const std::string old_pack = german_pack();
  ASSERT_TRUE(install_pack(s.store(), entry_for("de-DE", old_pack), old_pack));
  const std::string new_pack =
      zip_of({{"index.aff", german_affix()}, {"index.dic", german_words() + "Zzzneu\n"}, {"LICENSE.txt", "new"}});
  // The two word lists differ by one last line, so a mixed or cut-off list would equal neither.
  const std::string old_words = german_words(), new_words = german_words() + "Zzzneu\n";
  // Kill installs at spread-out moments; each time the pack is the old one or the new one.
  for (int delay_us : {0, 2000, 5000, 10000, 20000, 40000, 80000, 160000}) {
    pid_t child = ::fork();
    if (child == 0) {
      // The child alternates between both packs and never leaves the loop by itself; SIGKILL gives
      // it no chance to clean up.
      for (;;) {
        (void)install_pack(s.store(), entry_for("de-DE", new_pack), new_pack);
        (void)install_pack(s.store(), entry_for("de-DE", old_pack), old_pack);
      }
    }
    ::usleep(static_cast<useconds_t>(delay_us + 300000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Read only after waitpid has returned, when the child can no longer change the store.
    auto texts = read_pack(s.store(), "de-DE");
    ASSERT_TRUE(texts) << texts.error();
    EXPECT_TRUE(texts->words == old_words || texts->words == new_words) << delay_us;
    // A staging folder left by the kill must not be listed as a dictionary.
    EXPECT_THAT(installed_codes(s.store()), ElementsAre("de-DE"));
  }
}

TEST(PackStore, RefusesAStoreOfAnotherUserOrALink) {
  Scratch s;
  fs::create_directories(s.dir / "elsewhere");
  fs::create_directories(s.dir / "Morsund");
  // The link's target belongs to the same user, so it is the link itself that is refused, with the
  // message used for a foreign owner.
  fs::create_directory_symlink(s.dir / "elsewhere", s.store());
  EXPECT_THAT(append_personal_word(s.store(), "en", "word").error(), HasSubstr("belongs to another user"));
  EXPECT_FALSE(fs::exists(s.dir / "elsewhere" / "personal-en.txt"));
  // Reading personal words has no error to return: a refused store looks like an empty list.
  EXPECT_TRUE(read_personal_words(s.store(), "en").empty());
}

TEST(PackStore, RefusesAStoreOwnedByAnotherUser) {
  // Changing a folder's owner takes root. As root, the user id given below is certain to differ
  // from the test's own.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  Scratch s;
  fs::create_directories(s.store());
  ASSERT_EQ(::chown(s.store().c_str(), 4242, 4242), 0);
  EXPECT_EQ(append_personal_word(s.store(), "en", "word").error(), "the spelling folder " + s.store().string() + " belongs to another user");
  EXPECT_FALSE(fs::exists(s.store() / "personal-en.txt"));
  // Listing hides the refusal as an empty result, while read_pack reports it.
  EXPECT_TRUE(installed_codes(s.store()).empty());
  EXPECT_THAT(read_pack(s.store(), "de").error(), HasSubstr("belongs to another user"));
  ASSERT_EQ(::chown(s.store().c_str(), 0, 0), 0);
  // The store is given back first, so this time the parent folder alone has the wrong owner. It is
  // checked too, since whoever owns it could replace the store.
  ASSERT_EQ(::chown(s.store().parent_path().c_str(), 4242, 4242), 0);
  EXPECT_THAT(append_personal_word(s.store(), "en", "word").error(), HasSubstr("belongs to another user"));
}

TEST(PersonalWords, AppendOnceReadTrimmed) {
  Scratch s;
  // The language becomes part of the file name, so it is checked before anything is written.
  EXPECT_EQ(append_personal_word(s.store(), "e_n", "x").error(), "e_n is not a language");
  ASSERT_TRUE(append_personal_word(s.store(), "en", "Tavlen"));
  // A repeated word succeeds without a second line. Words that differ in case are kept apart, so
  // tavlen adds one.
  ASSERT_TRUE(append_personal_word(s.store(), "en", "Tavlen"));
  ASSERT_TRUE(append_personal_word(s.store(), "en", "tavlen"));
  EXPECT_EQ(read_all(s.store() / "personal-en.txt"), "Tavlen\ntavlen\n");
  // Reading trims each line and skips blank ones. The last line has no newline, so the append
  // below must add one first, or the list would end in BaumWald.
  write_all(s.store() / "personal-de.txt", "  Haus \r\n\n\nBaum");
  EXPECT_THAT(read_personal_words(s.store(), "de"), ElementsAre("Haus", "Baum"));
  ASSERT_TRUE(append_personal_word(s.store(), "de", "Wald"));
  // Appending leaves the earlier bytes as they were, odd spacing included.
  EXPECT_EQ(read_all(s.store() / "personal-de.txt"), "  Haus \r\n\n\nBaum\nWald\n");
  write_all(s.store() / "personal-fr.txt", "caf\xE9\n");
  // One byte that is not UTF-8 makes the whole list read as empty, yet an append still keeps that
  // byte and adds its word.
  EXPECT_TRUE(read_personal_words(s.store(), "fr").empty());
  ASSERT_TRUE(append_personal_word(s.store(), "fr", "mot"));
  EXPECT_EQ(read_all(s.store() / "personal-fr.txt"), "caf\xE9\nmot\n");
  // A link planted as the list is not followed.
  fs::create_symlink(s.dir / "target.txt", s.store() / "personal-nl.txt");
  // The link points to a file that does not exist, so following it would create target.txt; the
  // append has to fail instead.
  EXPECT_FALSE(append_personal_word(s.store(), "nl", "woord"));
  EXPECT_FALSE(fs::exists(s.dir / "target.txt"));
}

// Four processes add 50 different words each, so exactly 200 must be read back. A writer that
// overwrote another's line would lower the count.
TEST(PersonalWords, ManyWritersLoseNoWord) {
  Scratch s;
  std::vector<pid_t> children;
  for (int k = 0; k < 4; ++k) {
    pid_t child = ::fork();
    if (child == 0) {
      // The child leaves through _exit, so the destructor of its copy of the scratch folder does
      // not run and delete the files under the other writers.
      for (int i = 0; i < 50; ++i) (void)append_personal_word(s.store(), "en", "w" + std::to_string(k) + "x" + std::to_string(i));
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (pid_t c : children) ::waitpid(c, nullptr, 0);
  EXPECT_EQ(read_personal_words(s.store(), "en").size(), 200u);
}

TEST(Sha256, IsLowerCaseHex) {
  // The well-known SHA-256 test value for abc.
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

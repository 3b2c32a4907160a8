/*
 * Drives the dictionary-list parser, the code rule and the entry lookup with literal JSON. Two
 * small builders wrap a case's members in an otherwise valid entry and list, so that one member at
 * a time can be broken. A table then pairs each text with the refusal it must give, where an empty
 * sentence stands for acceptance. The remaining tests read back parsed values and look at the
 * position that a refusal carries.
 */
#include "quelt-spell/src/manifest.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quelt::spell;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// 64 hex digits is the one length the parser takes for a checksum: the table refuses 63 and 65,
// and also 64 characters ending in g.
const std::string kSum(64, 'a');

// The caller supplies size, url and sha256 with no leading comma. The gpl member is left out here,
// so a case that does not name it also shows that the member is optional.
std::string entry(const std::string& members) {
  return R"({"code":"de-DE","name":"German","licence":"GPL",)" + members + "}";
}

std::string list(const std::string& entries) { return R"({"version":1,"dictionaries":[)" + entries + "]}"; }

}  // namespace

TEST(DictionaryCode, KeepsTheRule) {
  // The longest good code has 12 characters and the same run with one more letter is refused. A
  // hyphen may stand only singly between other characters, and case is free.
  for (const char* good : {"de-DE", "x", "abc-1", "en-US", "ABCDEFGHIJKL"}) EXPECT_TRUE(is_dictionary_code(good)) << good;
  for (const char* bad : {"", "-de", "de-", "de--DE", "de_DE", "de.DE", "ABCDEFGHIJKLM", "d e", "dé", "../x"})
    EXPECT_FALSE(is_dictionary_code(bad)) << bad;
}

TEST(DictionaryList, AcceptsAndRefusesAsAWhole) {
  // The raw string ends just after the opening quote of the checksum, so the closing quote is
  // appended by hand. The same pattern recurs in the table.
  const std::string ok = entry(R"("size":10,"url":"https://x/","sha256":")" + kSum + "\"");
  struct Case {
    std::string text;
    std::string sentence;  // empty: accepted; else a prefix or part of the refusal
  };
  // The version must fit 32 bits: 4294967295 passes, 4294967296 is an invalid value, and 1.0 is an
  // invalid type although it is a whole number. A repeated known field is refused, while a
  // repeated unknown one such as home is ignored.
  const std::vector<Case> cases = {
      {R"({"version":1,"dictionaries":[]})", ""},
      {R"({"version":0,"dictionaries":[]})", ""},
      {R"({"version":4294967295,"dictionaries":[]})", ""},
      {R"({"version":4294967296,"dictionaries":[]})", "the dictionary list is not readable: invalid value"},
      {R"({"version":1.0,"dictionaries":[]})", "the dictionary list is not readable: invalid type"},
      {R"({"version":-1,"dictionaries":[]})", "the dictionary list is not readable: invalid value"},
      {R"({"dictionaries":[]})", "the dictionary list is not readable: missing field `version`"},
      {R"({"version":1})", "the dictionary list is not readable: missing field `dictionaries`"},
      {R"({})", "the dictionary list is not readable: missing field `version`"},
      {R"({"version":1,"version":2,"dictionaries":[]})", "the dictionary list is not readable: duplicate field `version`"},
      {R"({"version":1,"home":1,"home":2,"dictionaries":[]})", ""},
      {"\xEF\xBB\xBF" R"({"version":1,"dictionaries":[]})", "the dictionary list is not readable: "},
      {R"({"version":1,"dictionaries":[]} x)", "the dictionary list is not readable: "},
      {list(ok), ""},
      {list(entry(R"("size":0,"url":"u","sha256":")" + std::string(64, 'F') + "\",\"homepage\":\"h\"")), ""},
      {list(entry(R"("size":-1,"url":"u","sha256":")" + kSum + "\"")), "the dictionary list is not readable: invalid value"},
      {list(entry(R"("size":1.5,"url":"u","sha256":")" + kSum + "\"")), "the dictionary list is not readable: invalid type"},
      {list(entry(R"("gpl":null,"size":1,"url":"u","sha256":")" + kSum + "\"")), "the dictionary list is not readable: invalid type"},
      {list(entry(R"("gpl":"yes","size":1,"url":"u","sha256":")" + kSum + "\"")), "the dictionary list is not readable: invalid type"},
      {list(entry(R"("url":"u","sha256":")" + kSum + "\"")), "the dictionary list is not readable: missing field `size`"},
      {list(R"({"code":"en_US","name":"n","licence":"l","size":1,"url":"u","sha256":")" + kSum + "\"}"),
       "the dictionary list names a bad code: en_US"},
      {list(R"({"code":"EN--US","name":"n","licence":"l","size":1,"url":"u","sha256":")" + kSum + "\"}"),
       "the dictionary list names a bad code: EN--US"},
      {list(ok + "," + R"({"code":"fr","name":"n","licence":"l","size":1,"url":"u","sha256":")" + std::string(63, 'a') + "\"}"),
       "the fr entry has no usable checksum"},
      {list(entry(R"("size":1,"url":"u","sha256":")" + std::string(65, 'a') + "\"")), "the de-DE entry has no usable checksum"},
      {list(entry(R"("size":1,"url":"u","sha256":")" + std::string(63, 'a') + "g\"")), "the de-DE entry has no usable checksum"},
      // The first fault in list order decides.
      {list(entry(R"("size":1,"url":"u","sha256":"x")") + "," +
            R"({"code":"b_d","name":"n","licence":"l","size":1,"url":"u","sha256":")" + kSum + "\"}"),
       "the de-DE entry has no usable checksum"},
  };
  for (const auto& c : cases) {
    // One faulty entry refuses the whole list: the case with a good de-DE entry followed by fr
    // with 63 digits yields an error, not a list of one.
    auto parsed = parse_dictionary_list(c.text);
    if (c.sentence.empty()) {
      // The conditional matters: error() may be read only when no value is held.
      EXPECT_TRUE(parsed.has_value()) << c.text << " -> " << (parsed ? "" : parsed.error());
    } else {
      // ASSERT stops the test here, because the next line reads error(), which does not exist on a
      // parsed list.
      ASSERT_FALSE(parsed.has_value()) << c.text;
      // Only the start is compared, since a JSON refusal goes on with its line and column.
      EXPECT_THAT(parsed.error(), StartsWith(c.sentence)) << c.text;
    }
  }
}

// The first size is the largest 64-bit number; it would not survive a detour through a double, so
// the equality below shows that it is read as an integer.
TEST(DictionaryList, ReadsEveryMemberAndKeepsRepeatedCodes) {
  auto parsed = parse_dictionary_list(
      R"({"version":3,"dictionaries":[{"code":"de","name":"Deutsch \u00fc","licence":"GPL","gpl":true,"size":18446744073709551615,"url":"https://x/de.zip","sha256":")" +
      kSum + R"("},{"code":"de","name":"Zwei","licence":"L","size":2,"url":"u","sha256":")" + kSum + R"("}]})");
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->version, 3u);
  // Both entries have the code de. The parser keeps them in list order instead of merging or
  // refusing them.
  ASSERT_EQ(parsed->dictionaries.size(), 2u);
  const auto& e = parsed->dictionaries[0];
  EXPECT_EQ(e.name, "Deutsch \xC3\xBC");
  EXPECT_TRUE(e.gpl);
  EXPECT_EQ(e.size, UINT64_MAX);
  EXPECT_FALSE(parsed->dictionaries[1].gpl);
  // With a repeated code the lookup returns the first entry, Deutsch, not Zwei. It also compares
  // case exactly, so DE finds nothing.
  EXPECT_EQ(find_manifest_entry(*parsed, "de")->name, "Deutsch \xC3\xBC");
  EXPECT_EQ(find_manifest_entry(*parsed, "DE"), nullptr);
}

TEST(DictionaryList, ARefusalTellsLineAndColumn) {
  auto parsed = parse_dictionary_list("{\"version\":1}");
  ASSERT_FALSE(parsed);
  // The column number is left open, so the test does not depend on where exactly the parser
  // notices the missing field.
  EXPECT_THAT(parsed.error(), HasSubstr(" at line 1 column "));
}

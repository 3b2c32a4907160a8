/*
 * Checks fetching from the dictionary site against a local fake one: which addresses are accepted,
 * how large an answer may be, and the exact sentence for each failure. Files are put on the fake
 * site first and then fetched through the site description it hands out, which also carries its
 * certificate authority. The remaining tests cover a closed port, the size limit worked out for a
 * pack, and a list with broken UTF-8.
 */
#include "quelt-spell/src/download.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "spell_fixture.hpp"

using namespace quelt::spell;
using namespace spelltest;
using ::testing::StartsWith;

TEST(DictionarySite, FetchesOnlyWithinItsLimitsAndItsSite) {
  Scratch s;
  FakeSite fake(s.dir / "site");
  ASSERT_TRUE(fake.ready()) << "the fake site did not start";
  const DictionarySite site = fake.site();
  const std::string host = site.host();
  fake.put("dictionaries/index.json", R"({"version":1,"dictionaries":[]})");
  // 1048576 bytes must pass and one more must be refused, which pins the limit as inclusive.
  fake.put("exact.bin", std::string(1048576, 'x'));
  fake.put("over.bin", std::string(1048577, 'x'));
  struct Case {
    std::string address;
    std::uint64_t limit;
    std::string sentence;  // empty: fetched
  };
  // The last address begins with the site's whole origin and then goes on into another host name,
  // so comparing the start of the text alone would wrongly accept it. The http address shows that
  // the scheme counts too.
  const std::vector<Case> cases = {
      {site.list_address(), kListLimit, ""},
      {fake.origin() + "/exact.bin", kListLimit, ""},
      {fake.origin() + "/over.bin", kListLimit, "The download is larger than a dictionary should be."},
      {fake.origin() + "/missing.zip", kListLimit, host + " answered 404 for the dictionary."},
      {fake.origin() + "/redirect/pack.zip", kListLimit, host + " answered 302 for the dictionary."},
      {fake.origin() + "/slow/pack.zip", kListLimit, host + " took too long to answer."},
      {"http://" + host + "/exact.bin", kListLimit, "http://" + host + "/exact.bin is not a place dictionaries come from"},
      {"https://elsewhere.invalid/x.zip", kListLimit, "https://elsewhere.invalid/x.zip is not a place dictionaries come from"},
      {fake.origin() + ".evil.example/x", kListLimit, fake.origin() + ".evil.example/x is not a place dictionaries come from"},
  };
  for (const auto& c : cases) {
    auto got = fetch_from_dictionary_site(site, c.address, c.limit);
    if (c.sentence.empty())
      EXPECT_TRUE(got) << c.address << ": " << (got ? "" : got.error());
    else
      EXPECT_EQ(got ? std::string("fetched") : got.error(), c.sentence) << c.address;
  }
  // The certificate is checked: without the test's CA the same site is not reached.
  DictionarySite unverified = site;
  unverified.ca_file.clear();
  EXPECT_EQ(fetch_from_dictionary_site(unverified, site.list_address(), kListLimit).error(), "Could not reach " + host + ".");
}

TEST(DictionarySite, AClosedPortCannotBeReached) {
  DictionarySite site;
  site.origin = "https://127.0.0.1:1";
  EXPECT_EQ(fetch_dictionary_list(site).error(), "Could not reach 127.0.0.1:1.");
}

TEST(DictionarySite, PackLimitSaturates) {
  ManifestEntry e;
  // 100000 plus an allowance of 1024 gives 101024.
  e.size = 100000;
  EXPECT_EQ(pack_limit(e), 101024u);
  e.size = 40u << 20;
  EXPECT_EQ(pack_limit(e), kPackLimit);
  // Adding 1024 here would wrap round to 1023, so the cap has to hold without that sum
  // overflowing.
  e.size = UINT64_MAX;
  EXPECT_EQ(pack_limit(e), kPackLimit);
}

TEST(DictionarySite, ListWithBadUtf8IsReadWithReplacement) {
  Scratch s;
  FakeSite fake(s.dir / "site");
  ASSERT_TRUE(fake.ready());
  // The byte FF never occurs in UTF-8; it must come back as U+FFFD, the bytes EF BF BD, with the
  // rest of the entry intact.
  fake.put("dictionaries/index.json", "{\"version\":1,\"dictionaries\":[{\"code\":\"de\",\"name\":\"D\xFF\",\"licence\":\"l\","
                                      "\"size\":1,\"url\":\"u\",\"sha256\":\"" + std::string(64, 'a') + "\"}]}");
  auto list = fetch_dictionary_list(fake.site());
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(list->dictionaries[0].name, "D\xEF\xBF\xBD");
}

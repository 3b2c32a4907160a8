/*
 * Checks the keys by which two records can be recognised as the same work. identity_keys collects
 * them from a CSL item, and the other tests take its parts one by one: the DOI, arXiv and ISBN
 * normalisers, the title keys with the text folding they rest on, and the test for preprint DOIs.
 * Folding is also compared with python's unicodedata on random text, where python3 is available.
 */
#include "identity.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "cite_fixture.hpp"
#include "text.hpp"

using namespace quelt::cite;

using cite_test::item;

TEST(IdentityKeys, EveryRuleInItsOrder) {
  // An item with no identifier and no title gives no key, and that is not an error.
  EXPECT_TRUE(identity_keys(item(R"({"note":"x"})")).empty());
  // The arXiv id is found in number and loses its version, and the ISBN is given as a list. Every
  // key computed here has keying 2.
  auto keys = identity_keys(item(R"({"DOI":"10.1/ABC","number":"arXiv:2101.00001v2","ISBN":["0-306-40615-2"],
      "title":"A Study of Things","issued":{"date-parts":[[2020,5]]},"author":[{"family":"Smith","given":"Ann"}]})"));
  // Must hold before the loop indexes five keys.
  ASSERT_EQ(keys.size(), 5u);
  const Key expected[] = {{"doi", "10.1/abc", 2},
                          {"arxiv", "2101.00001", 2},
                          {"isbn", "9780306406157", 2},
                          {"title-year-author", "a study of things|2020|smith", 2},
                          {"title-author", "a study of things|smith", 2}};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(keys[i], expected[i]);
}

TEST(IdentityKeys, Normalisers) {
  struct Case {
    std::optional<std::string> (*fn)(std::string_view);
    const char* in;
    std::optional<std::string> out;
  };
  // A DOI needs the 10. prefix and a slash, and its link prefix is matched in lower case. An arXiv
  // version is cut when v is followed by digits and has something before it, so "2101.00001v" and
  // "v12" stay whole. A ten-digit ISBN loses its last character, gets 978 in front and a new check
  // digit: 978030640615 has the weighted sum 93, so the digit is 7, whether the input ended in 2
  // or X.
  const Case cases[] = {
      {normalise_doi, "  https://doi.org/10.1000/ABC.  ", "10.1000/abc"},
      {normalise_doi, "doi:DOI:10.1/x", "10.1/x"},
      {normalise_doi, "DOI:doi:10.1/x", std::nullopt},  // the upper-case label first: doi: stays
      {normalise_doi, "HTTPS://DOI.ORG/10.1/x", std::nullopt},
      {normalise_doi, "10.1000", std::nullopt},
      {normalise_doi, "11.1000/x", std::nullopt},
      {normalise_doi, "10.1/x ,;", "10.1/x "},
      {normalise_arxiv, "arXiv:   2101.00001v2", "2101.00001"},
      {normalise_arxiv, "hep-th/9901001v1", "hep-th/9901001"},
      {normalise_arxiv, "solv-int/9901001", "solv-int/9901001"},
      {normalise_arxiv, "https://arxiv.org/abs/2101.00001", "2101.00001"},
      {normalise_arxiv, "TR-17", "tr-17"},
      {normalise_arxiv, "two words 1", std::nullopt},
      {normalise_arxiv, "2101.00001v", "2101.00001v"},
      {normalise_arxiv, "v12", "v12"},
      {normalise_isbn, "0-306-40615-2", "9780306406157"},
      {normalise_isbn, "0-306-40615-X", "9780306406157"},
      {normalise_isbn, "ISBN 0-306-40615-2", std::nullopt},
      {normalise_isbn, "978-0-306-40615-9", "9780306406159"},
      {normalise_isbn, "12345", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.in;
}

TEST(IdentityKeys, TitleKeysNeedTheirParts) {
  // Accents go, letters become lower case, and a run of blanks, dashes or apostrophes becomes one
  // blank, with none at either end.
  EXPECT_EQ(fold_text("  Café  l'été —  Ünïcode  "), "cafe l ete unicode");
  // Text without letters or digits folds to nothing.
  EXPECT_EQ(fold_text("?!..."), "");
  struct Case {
    const char* json;
    bool tya, ta;
  };
  // The key without a year needs a title of three words; with a year two are enough. The year must
  // be an integer, so "2020" and 2020.0 give no year key. The literal name serves when family is
  // missing or is not text, but a given name alone is no author, and then neither key is made.
  const Case cases[] = {
      {R"({"title":"Two words","issued":{"date-parts":[[2020]]},"author":[{"family":"X"}]})", true, false},
      {R"({"title":"Three words here","issued":{"date-parts":[["2020"]]},"author":[{"family":"X"}]})", false, true},
      {R"({"title":"Three words here","issued":{"date-parts":[[2020.0]]},"author":[{"literal":"WHO"}]})", false, true},
      {R"({"title":"Three words here","issued":{"date-parts":[[-44]]},"author":[{"family":5,"literal":"Caesar"}]})", true, true},
      {R"({"title":"Three words here","issued":{"date-parts":[[2020]]},"author":[{"given":"X"}]})", false, false},
  };
  for (const auto& c : cases) {
    auto m = item(c.json);
    EXPECT_EQ(title_year_author_key(m).has_value(), c.tya) << c.json;
    EXPECT_EQ(title_author_key(m).has_value(), c.ta) << c.json;
  }
  // The year keeps its minus sign, and the author, taken from literal here, is folded like the
  // title.
  EXPECT_EQ(*title_year_author_key(item(cases[3].json)), "three words here|-44|caesar");
}

TEST(IdentityKeys, PreprintDois) {
  // The DOI is normalised first, so a full link works too. Under 10.5194, a year straight after
  // the journal marks a preprint, as in acp-2021-123.
  for (const char* yes : {"https://doi.org/10.48550/arXiv.2101.00001", "10.1101/2020.01.01.123", "10.5194/egusphere-2023-1",
                          "10.5194/acp-2021-123", "10.2139/ssrn.123"})
    EXPECT_TRUE(is_preprint_doi(yes)) << yes;
  // Here a volume follows the journal, or four digits that do not count as a year. "10.1101" has a
  // known prefix but no slash, so it is not a DOI.
  for (const char* no : {"10.1101", "10.5194/acp-21-123-2021", "10.5194/acp-1899-1", "10.1038/x"})
    EXPECT_FALSE(is_preprint_doi(no)) << no;
}

// Random Latin, Greek and Cyrillic text, folded here and by python's unicodedata.
TEST(IdentityKeys, FoldTextAgreesWithPython) {
  if (cite_test::run("python3 -c 'print(1)'") != "1\n") GTEST_SKIP() << "python3 is not available";
  std::mt19937 rng(18122026);
  // Combining marks have a range of their own, so they land after arbitrary characters, including
  // ones they do not compose with.
  std::vector<std::pair<char32_t, char32_t>> ranges = {{0x20, 0x7E},   {0xC0, 0x17F},  {0x370, 0x3FF},
                                                       {0x400, 0x4FF}, {0x300, 0x36F}, {0x2000, 0x206F}};
  std::vector<std::string> texts;
  for (int i = 0; i < 400; ++i) {
    std::string t;
    int len = 1 + static_cast<int>(rng() % 30);
    for (int k = 0; k < len; ++k) {
      auto [lo, hi] = ranges[rng() % ranges.size()];
      char32_t cp = lo + rng() % (hi - lo + 1);
      // Each text takes one line of the input file, so a line break inside one would shift every
      // answer after it.
      if (cp == '\n' || (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0x387) cp = ' ';
      append_utf8(t, cp);
    }
    texts.push_back(t);
  }
  cite_test::Scratch s;
  std::string in;
  // The newline after each text, the last included, leaves an empty final piece, which the script
  // drops.
  for (const auto& t : texts) in += t + "\n";
  cite_test::spill(s.path() / "in.txt", in);
  // The script decomposes the text, skips combining marks, and writes a pending blank just before
  // the next letter or digit, so none appears at the start or end.
  const std::string script =
      "import sys, unicodedata\n"
      "blocks=[(0x300,0x36F),(0x1AB0,0x1AFF),(0x1DC0,0x1DFF),(0x20D0,0x20FF),(0xFE20,0xFE2F)]\n"
      "def alnum(c):\n"
      "  return c.isalpha() or unicodedata.category(c) in ('Nd','Nl','No') or unicodedata.category(c)=='Mn' and False\n"
      "for line in open(sys.argv[1],encoding='utf-8').read().split('\\n')[:-1]:\n"
      "  out=''; sep=False\n"
      "  for c in unicodedata.normalize('NFD', line):\n"
      "    o=ord(c)\n"
      "    if any(a<=o<=b for a,b in blocks): continue\n"
      "    if alnum(c):\n"
      "      if sep and out: out+=' '\n"
      "      out+=c.lower(); sep=False\n"
      "    else: sep=True\n"
      "  print(out)\n";
  cite_test::spill(s.path() / "fold.py", script);
  std::istringstream out(cite_test::run("python3 " + (s.path() / "fold.py").string() + " " + (s.path() / "in.txt").string()));
  std::string line;
  for (const auto& t : texts) {
    // Reads whole lines because a folded text can contain blanks or be empty, and an empty one
    // must still use up its line.
    ASSERT_TRUE(std::getline(out, line)) << "python gave no answer";
    EXPECT_EQ(fold_text(t), line) << t;
  }
}

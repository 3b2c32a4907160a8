/*
 * Runs small CSL items through the functions that make a title, a year, an author label and an
 * inline citation, and compares each result with a table. The inline label is built from the other
 * two results, so a wrong author or year shows up twice.
 */
#include "summary.hpp"
#include "text.hpp"

#include <gtest/gtest.h>

#include "cite_fixture.hpp"

using namespace quelt::cite;

using cite_test::item;

TEST(Summary, TitleYearAuthorAndInlineLabel) {
  struct Case {
    const char* json;
    const char* title;
    const char* year;
    const char* author;
    const char* inline_label;
  };
  // An empty literal still hides the family name beside it, so that author is dropped and "Jones"
  // is left. A date-parts value wins over "year" even when it is null; an "issued" without
  // date-parts lets "year" through. With a year but no author the label is the year alone, as in
  // "(1999)".
  const Case cases[] = {
      {R"({"author":[{"family":"Smith","given":"Ann"}],"issued":{"date-parts":[[2020,5]]},"title":"T"})", "T", "2020",
       "Smith", "(Smith, 2020)"},
      {R"({"author":[{"family":"Smith"},{"family":"Jones"}]})", "", "", "Smith and Jones", "(Smith and Jones, no date)"},
      {R"({"author":[{"family":"Smith"},{"family":"Jones"},{"family":"Lee"}],"issued":{"date-parts":[[2020]]}})", "",
       "2020", "Smith et al.", "(Smith et al., 2020)"},
      {R"({"author":[{"literal":"World Health Organization"}]})", "", "", "World Health Organization",
       "(World Health Organization, no date)"},
      {R"({"author":[{"literal":"","family":"Smith"},{"family":"Jones"}]})", "", "", "Jones", "(Jones, no date)"},
      {R"({"author":[{"family":"Gogh","non-dropping-particle":" van "}]})", "", "", "van Gogh", "(van Gogh, no date)"},
      {R"({"author":[{"family":"Gogh","non-dropping-particle":"  "}]})", "", "", " Gogh", "( Gogh, no date)"},
      {R"({"author":[{"given":"Ann"}]})", "", "", "", "(no author, no date)"},
      {R"({"issued":{"date-parts":[["2020a"]]},"year":"1999"})", "", "2020a", "", "(2020a)"},
      {R"({"issued":{"date-parts":[[null]]},"year":"2020"})", "", "", "", "(no author, no date)"},
      {R"({"issued":{"raw":"x"},"year":1999})", "", "1999", "", "(1999)"},
      {R"({"title":1984})", "1984", "", "", "(no author, no date)"},
      {R"({"title":2.5})", "2.5", "", "", "(no author, no date)"},
      {R"({"title":["x"]})", "", "", "", "(no author, no date)"},
  };
  for (const auto& c : cases) {
    auto m = item(c.json);
    EXPECT_EQ(csl_text_field(m, "title"), c.title) << c.json;
    EXPECT_EQ(csl_year(m), c.year) << c.json;
    EXPECT_EQ(author_label(m), c.author) << c.json;
    EXPECT_EQ(inline_label(author_label(m), csl_year(m)), c.inline_label) << c.json;
  }
}

TEST(Texts, NonblankTrimmedKeepsOrderAndDropsBlanks) {
  // The third text is a no-break space and a tab, which count as blank too.
  EXPECT_EQ(nonblank_trimmed({" a ", "", "\u00a0\t", "b"}), (std::vector<std::string>{"a", "b"}));
}

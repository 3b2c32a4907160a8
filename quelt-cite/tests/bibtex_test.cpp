/*
 * Runs BibTeX text through the reader and compares items, problems and converted values with
 * literal expectations. The first two tests drive parse_bibtex over whole texts: broken input must
 * yield problems without stopping the scan, and macros must expand as they stood at each entry.
 * The conversion tests then check types, fields, LaTeX, names and dates, partly through
 * latex_to_text and bibtex_names directly, so that a failure points at one step. Most tests are
 * tables whose input is printed on a mismatch, so a new case is usually just a new row.
 */
#include "bibtex.hpp"

#include <gtest/gtest.h>

using namespace quelt::cite;

namespace {

// Gives a whole item as one string, so a surplus or missing variable fails too. The expected
// strings list their names in alphabetical order.
std::string json_of(const ValueMap& m) { return quelt::json::to_string(object_from_map(m)); }

// Joins line number and wording, so a case pins both as well as the order of the problems.
std::vector<std::string> problems_of(const BibtexResult& r) {
  std::vector<std::string> out;
  for (const auto& p : r.problems) out.push_back(std::to_string(p.line) + ": " + p.what);
  return out;
}

using V = std::vector<std::string>;

}  // namespace

TEST(BibtexReader, ScanningRecordsProblemsAndGoesOn) {
  struct Case {
    std::string text;
    std::size_t items;
    V problems;
  };
  const Case cases[] = {
      {"no entries here", 0, {}},
      {"mail me at ann@example.org.", 0, {"1: @example with no body"}},
      {"@ {k, title = {T}}", 1, {"1: an @ with no entry type after it"}},
      {"@9", 0, {"1: an @ with no entry type after it", "1: @ with no body"}},
      {"@misc{onlykey}", 1, {}},
      {"@misc{ , title = {T}}", 1, {"1: @misc with no citation key"}},
      {"@misc{k,", 1, {"1: a field in @misc{k} that could not be read"}},
      {"@misc{k, title = {T}", 1, {}},  // ends before its closing bracket
      {"@misc{k,\n title = {T", 1, {"2: a value in @misc{k} runs to the end of the text"}},
      {"@misc{k, title = {A} junk, year = 2020}", 1,
       {"1: a field in @misc{k} is followed by text that is not a comma, so the rest of the entry was skipped"}},
      {"@string{x}", 0, {"1: an @string that is not a definition"}},
      {"@string x", 0, {"1: an @string with no body"}},
      {"@comment{ @misc{hidden, title={T}} } @misc{shown}", 1, {}},
      {"@comment @misc{shown}", 1, {}},
      {"@preamble(\"(x)\") @misc{a}", 1, {}},
      {"\r\n\r\n@misc{k,\r\n  = x}", 1, {"4: a field in @misc{k} that could not be read"}},
  };
  for (const auto& c : cases) {
    auto r = parse_bibtex(c.text);
    EXPECT_EQ(r.items.size(), c.items) << c.text;
    EXPECT_EQ(problems_of(r), c.problems) << c.text;
  }
}

TEST(BibtexReader, EntriesFieldsAndMacros) {
  // Macro names match in any letter case, and the last of two equal fields wins, so TITLE beats
  // Title. The quote inside braces in series does not end the value. Since foo is redefined
  // between the entries, the first note reads "A-B" and the second "A+B": a macro is expanded with
  // the definition in force at that point.
  auto r = parse_bibtex(
      "@STRING{jan = {January}}\n@String(Foo = \"-\")\n@string{a = {x}, b = {y}}\n"
      "@Article{smith 2020, Title = {A}, TITLE = {B}, month = JAN, note = \"A\" # foo # {B}, volume = a,"
      " issue = b, series = \"q {\"} q\", pages = {1--10},}\n"
      "@string{foo = {+}}\n@misc{k2, note = \"A\" # FOO # {B}, Naïve = wörd}\n");
  // Stops here on a wrong count, because both items are indexed below.
  ASSERT_EQ(r.items.size(), 2u) << problems_of(r).size();
  EXPECT_TRUE(r.problems.empty());
  const ValueMap& a = r.items[0];
  EXPECT_EQ(a.at("id").as_string(), "smith 2020");
  EXPECT_EQ(a.at("type").as_string(), "article-journal");
  EXPECT_EQ(a.at("title").as_string(), "B");
  EXPECT_EQ(a.at("note").as_string(), "A-B");
  EXPECT_EQ(a.at("volume").as_string(), "x");
  EXPECT_EQ(a.at("bibtex-issue").as_string(), "b");  // only the first definition of a body counts
  EXPECT_EQ(a.at("collection-title").as_string(), "q \" q");
  EXPECT_EQ(a.at("page").as_string(), "1–10");
  const ValueMap& b = r.items[1];
  EXPECT_EQ(b.at("note").as_string(), "A+B");
  EXPECT_EQ(b.at("bibtex-naïve").as_string(), "wörd");
  // Definitions do not outlive a call: foo was set in the text above, yet here it is unknown and
  // stands for its own name.
  auto undefined = parse_bibtex("@misc{k, note = \"A\" # foo # {B}}");
  EXPECT_EQ(undefined.items[0].at("note").as_string(), "AfooB");
}

TEST(BibtexToCsl, TypesAndFieldMap) {
  // Returns a copy of the first item, so nothing refers to the temporary result. With no item,
  // at(0) throws and the test fails.
  auto one = [](const std::string& text) { return parse_bibtex(text).items.at(0); };
  EXPECT_EQ(one("@online{k}").at("type").as_string(), "document");
  EXPECT_EQ(one("@phdthesis{k}").at("type").as_string(), "thesis");
  // Three fields compete for container-title. booktitle gets it, and the other two stay under
  // their own names with a "bibtex-" prefix instead of being lost.
  EXPECT_EQ(json_of(one("@article{k, journal = {J}, journaltitle = {JT}, booktitle = {B}}")),
            R"({"bibtex-journal":"J","bibtex-journaltitle":"JT","container-title":"B","id":"k","type":"article-journal"})");
  // publisher wins although school stands before it and howpublished after it, so position alone
  // does not decide. number becomes issue, which leaves number to eprint.
  EXPECT_EQ(json_of(one("@book{k, school = {S}, publisher = {P}, number = {3}, eprint = {2101.1}, chapter = {2},"
                        " howpublished = {H}}")),
            R"({"bibtex-howpublished":"H","bibtex-school":"S","chapter-number":"2","id":"k","issue":"3",)"
            R"("number":"2101.1","publisher":"P","type":"book"})");
  // Identifiers keep their characters: only \_ \% \& are decoded.
  auto ids = one("@misc{k, doi = {{10.1000/a\\_b--c}}, url = {https://x.org/a--b\\%20}, isbn = { 0-306-40615-2 }}");
  // The doubled braces go, but "--" must not become a dash as it does in ordinary text, or the
  // identifier would name something else.
  EXPECT_EQ(ids.at("DOI").as_string(), "10.1000/a_b--c");
  EXPECT_EQ(ids.at("URL").as_string(), "https://x.org/a--b%20");
  EXPECT_EQ(ids.at("ISBN").as_string(), "0-306-40615-2");
  // Commas and semicolons both split keywords, blanks are trimmed and empty pieces dropped, so "a,
  // b; c,," gives three.
  auto kw = one("@misc{k, keywords = {a, b; c,,}, crossref = {x--y}}");
  EXPECT_EQ(quelt::json::to_string(kw.at("keyword")), R"(["a","b","c"])");
  EXPECT_EQ(kw.at("crossref").as_string(), "x–y");
  // An empty author leaves the variable out; it does not store an empty list.
  EXPECT_FALSE(one("@misc{k, author = {}}").count("author"));
}

TEST(BibtexToCsl, LatexBecomesText) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A command name is the whole run of letters, so \ssa is not \ss followed by a. A blank after a
  // known letter command is swallowed ("\o x" gives "øx"), and {} ends a name. Unknown commands
  // and accents with no composed letter keep their backslash, while braces still go.
  const Case cases[] = {
      {"The {RNA} World", "The RNA World"},
      {"A\n   title\tover lines ", "A title over lines"},
      {"\\\"o \\\"{o} {\\\"o}", "ö ö ö"},
      {"\\'{\\i}", "\\'ı"},
      {"\\ssa", "\\ssa"},
      {"\\o x", "øx"},
      {"\\& co", "& co"},
      {"\\emph{x}", "\\emphx"},
      {"~", "~"},
      {"a---b--c", "a—b–c"},
      {"\\textbackslash{}n \\textasciitilde{}", "\\n ~"},
      {"\\v{s}\\c{c}\\H{o}\\=a\\.z\\u{g}\\~n\\^e\\`a", "šçőāżğñêà"},
      {"\\\"q", "\\\"q"},
      {"\\ss{}x \\l", "ßx ł"},
  };
  for (const auto& c : cases) EXPECT_EQ(latex_to_text(c.in), c.out) << c.in;
}

TEST(BibtexToCsl, NamesAndParticles) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A particle after a full given name stays with the family in "Ludwig van Beethoven", but is
  // split off when it trails the given name after a comma. Capital "De" is split off after an
  // initial, not after "Jean". Braces around a whole name make it a literal and hide an "and"
  // inside. A final "and" with nothing after it is read as a family name, and "Smith," keeps an
  // empty given name where "Plato" has none.
  const Case cases[] = {
      {"Ludwig van Beethoven", R"([{"family":"van Beethoven","given":"Ludwig"}])"},
      {"Beethoven, Ludwig van", R"([{"family":"Beethoven","given":"Ludwig","non-dropping-particle":"van"}])"},
      {"J. De Smet", R"([{"family":"Smet","given":"J.","non-dropping-particle":"De"}])"},
      {"Jean De Smet", R"([{"family":"Smet","given":"Jean De"}])"},
      {"{World Health Organization}", R"([{"literal":"World Health Organization"}])"},
      {"Plato", R"([{"family":"Plato"}])"},
      {"Smith,", R"([{"family":"Smith","given":""}])"},
      {"A and B", R"([{"family":"A"},{"family":"B"}])"},
      {"A AND B", R"([{"family":"A"},{"family":"B"}])"},
      {"A,\tand\nB", R"([{"family":"A","given":""},{"family":"B"}])"},
      {"{A and B}", R"([{"literal":"A and B"}])"},
      {"A and", R"([{"family":"and","given":"A"}])"},
      {"A and and B", R"([{"family":"A"},{"family":"B"}])"},
      {"X and others", R"([{"family":"X"},{"literal":"others"}])"},
      {"M{\\\"u}ller, J{\\'e}r{\\^o}me", R"([{"family":"Müller","given":"Jérôme"}])"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(quelt::json::to_string(Value::array(bibtex_names(c.in))), c.out) << c.in;
}

TEST(BibtexToCsl, Dates) {
  struct Case {
    const char* fields;
    const char* issued;  // nullptr: none
  };
  // A date that cannot be read falls back to year and month, so "May 2020" beside year 2019 gives
  // 2019. At most three parts are kept. A month outside 1 to 12, or too short to name one, is
  // dropped and the year stays, but an unreadable year leaves no date. The minus of -44 is a sign,
  // not a separator.
  const Case cases[] = {
      {"date = {2020-05-17}", "[[2020,5,17]]"},
      {"date = {2020/05}", "[[2020,5]]"},
      {"date = {2020-05-17T10:00}", "[[2020,5]]"},
      {"date = {2020-xx-17}", "[[2020,17]]"},
      {"date = {2020-01-02-03}", "[[2020,1,2]]"},
      {"date = {May 2020}, year = 2019, month = may", "[[2019,5]]"},
      {"year = {2020}, month = {May}", "[[2020,5]]"},
      {"year = {2020}, month = {may.}", "[[2020,5]]"},
      {"year = {2020}, month = 05", "[[2020,5]]"},
      {"year = {2020}, month = 13", "[[2020]]"},
      {"year = {2020}, month = 0", "[[2020]]"},
      {"year = {2020}, month = Ma", "[[2020]]"},
      {"year = {2020a}", nullptr},
      {"year = {-44}", "[[-44]]"},
  };
  for (const auto& c : cases) {
    auto item = parse_bibtex(std::string("@misc{k, ") + c.fields + "}").items.at(0);
    // Without a usable year the item must lack the variable altogether.
    if (!c.issued) {
      EXPECT_FALSE(item.count("issued")) << c.fields;
      continue;
    }
    ASSERT_TRUE(item.count("issued")) << c.fields;
    EXPECT_EQ(quelt::json::to_string(item.at("issued")), std::string(R"({"date-parts":)") + c.issued + "}") << c.fields;
  }
}

TEST(BibtexReader, ProblemTexts) {
  // The input holds a real tab, while the raw string expects a backslash and a t: quotes,
  // backslashes and tabs come out escaped.
  EXPECT_EQ(problem_text({3, "a \"q\" \\ \t"}), R"(Problem { line: 3, what: "a \"q\" \\ \t" })");
}

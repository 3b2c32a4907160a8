// Citation fields of Word files as runs and a citations part on import, and written back
// as fields: kept byte for byte while unchanged, else a new Zotero field.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>

#include "cite/cite.hpp"
#include "corpus_files.hpp"
#include "export/export.hpp"
#include "export_test_support.hpp"
#include "import/import.hpp"
#include "import_test_support.hpp"

namespace {

using namespace quelt;
using test::import_body;

std::string p(const std::string& inner) { return "<w:p>" + inner + "</w:p>"; }
// The preserve attribute keeps spaces at the edges, which texts such as "See " rely on.
std::string r(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
// Each character is looked at once, so the ampersand of an escape just written is not escaped
// again.
std::string xml_text(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}
// Builds a whole field: begin mark, instruction, separate mark, result, end mark. The instruction
// is plain text and is escaped here, whereas result and inner are ready XML. What is passed as
// inner stands before the separate mark, which is where EndNote nests its data field.
std::string field(const std::string& instruction, const std::string& result, const std::string& inner = "") {
  return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">" +
         xml_text(instruction) + "</w:instrText></w:r>" + inner + "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
         result + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}
// The items are pasted in as raw JSON, so a caller can join several with commas. The spaces at
// both ends are part of the field as written and are gone from citeOriginal after the import.
std::string zotero(const std::string& items) {
  return " ADDIN ZOTERO_ITEM CSL_CITATION {\"citationID\":\"a\",\"citationItems\":[" + items + "]} ";
}
// The extra text lands after itemData and must bring its own leading comma, as kB does for its
// locator.
std::string item(const std::string& uri, const std::string& title, const std::string& extra = "") {
  return "{\"uris\":[\"" + uri + "\"],\"itemData\":{\"id\":9,\"type\":\"book\",\"title\":\"" + title + "\"}" + extra + "}";
}

const std::string kA = item("http://zotero.org/users/1/items/AAAA", "Alpha");
const std::string kB = item("http://zotero.org/users/1/items/BBBB", "Beta", ",\"locator\":12");
const std::string kOwn = item("http://www.morsund.org/olvar/items/01HLIBRARYWORK0000000000AB", "Own");

// Collects the citation runs of paragraphs and table cells, but not those of notes. In paragraphs
// a run with only a kept instruction counts as well. The pointers lead into the document, so it
// must outlive them and its blocks must not change meanwhile.
std::vector<const docx::Run*> citation_runs(const docx::Document& d) {
  std::vector<const docx::Run*> out;
  for (const auto& b : d.blocks) {
    for (const auto& run : b.runs)
      if (!run.cite.empty() || !run.citeOriginal.empty()) out.push_back(&run);
    for (const auto& row : b.rows)
      for (const auto& cell : row)
        for (const auto& run : cell.runs)
          if (!run.cite.empty()) out.push_back(&run);
  }
  return out;
}

// Counts the ids in a cite text, which are parted by spaces. Several spaces in a row part only
// once, so "A  B" gives 2.
std::size_t words(const std::string& s) {
  std::size_t n = 0;
  bool in = false;
  for (char c : s) {
    if (c == ' ') in = false;
    else if (!in) in = true, ++n;
  }
  return n;
}

// A citation field becomes one run whatever its result is made of; a nested citation adds its work
// to the outer run. In the long instruction the closing x keeps the padding from being trimmed
// away: the work is still read, but the instruction is too long to keep and the citation will be
// drawn again.
TEST(CiteImport, CitationFieldsBecomeRuns) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::size_t> cited;  // ids per citation run, in order
    bool kept_first;
    std::uint64_t works;
    const char* notice;  // empty: none of the citation notices
  } cases[] = {
      {"two works, shown text kept", p(r("See ") + field(zotero(kA + "," + kB), r("(Alpha; ") + r("Beta, p. 12)"))), {2}, true, 2, ""},
      {"same work in two places", p(field(zotero(kA), r("(A)")) + field(zotero(kA), r("(A)"))), {1, 1}, true, 1, ""},
      {"broken JSON comes in as text", p(field(" ADDIN ZOTERO_ITEM CSL_CITATION {\"citationItems\":[", r("(Smith)"))), {0}, false, 0,
       "1 citation from a reference manager could not be read and came in as text"},
      {"nested citation gives no run of its own", p(field(zotero(kA), r("(A") + field(zotero(kB), r(", B")) + r(")"))), {2}, true, 2, ""},
      {"instruction of 65537 bytes is drawn again",
       p(field(zotero(kA) + std::string(65537, ' ') + "x", r("(A)"))), {1}, false, 1,
       "1 citation from a reference manager is drawn again in the document's style, so their wording may differ from the file's"},
      {"citation in a table cell", "<w:tbl><w:tr><w:tc>" + p(field(zotero(kA), r("(A)"))) + "</w:tc></w:tr></w:tbl>", {1}, true, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = import_body(c.body);
    const auto runs = citation_runs(d);
    std::vector<std::size_t> cited;
    for (const docx::Run* run : runs) cited.push_back(words(run->cite));
    // A single 0 stands for a citation that could not be read; it is not a count of ids in a run.
    if (c.cited == std::vector<std::size_t>{0}) {
      // An unread citation keeps Word's text and cites nothing.
      EXPECT_TRUE(runs.empty());
      EXPECT_EQ(test::run_texts(d.blocks.at(0).runs), "(Smith)");
    } else {
      EXPECT_EQ(cited, c.cited);
      ASSERT_FALSE(runs.empty());
      EXPECT_EQ(!runs[0]->citeOriginal.empty(), c.kept_first);
      if (c.kept_first) {
        // The shown text and the print are stored together at import. The writer later compares
        // the print to tell whether the citation is still the one Word wrote.
        EXPECT_EQ(runs[0]->citeShown, runs[0]->text);
        EXPECT_EQ(runs[0]->citePrint, docx::citation_print(*runs[0], ""));
      }
    }
    // The case with two runs cites one work twice, and both must get the same id.
    if (runs.size() == 2) {
      EXPECT_EQ(runs[0]->cite, runs[1]->cite);
    }
    // A document without works gets no citations part at all, rather than one with an empty list.
    if (c.works == 0) {
      EXPECT_TRUE(d.citationsPart.empty());
    } else {
      auto part = json::parse(d.citationsPart);
      ASSERT_TRUE(part.has_value()) << d.citationsPart;
      EXPECT_EQ(part->find("works")->items().size(), c.works);
      EXPECT_EQ(part->find("resolved")->find("library")->as_string(), "");
    }
    bool told = !*c.notice;
    // The note must match in full, and it may stand anywhere among the others.
    for (const auto& n : d.importNotes) told = told || n == c.notice;
    EXPECT_TRUE(told) << (d.importNotes.empty() ? "" : d.importNotes.back());
  }
}

// Tabs, symbols and hyphens that Word writes as elements of their own belong to the shown
// text of the cross-reference or citation they stand in, in their place.
TEST(CiteImport, CharacterElementsStayInTheShownTextOfTheirField) {
  // Word keeps this hyphen as an element and not as text, so a reader that gathers only text would
  // join "12" and "15" to "1215".
  const std::string nbh = "<w:r><w:noBreakHyphen/></w:r>";
  struct Case {
    const char* name;
    std::string result;  // the field's shown result
    std::string shown;   // the text the field's run must show
  } cases[] = {
      {"non-breaking hyphen in a page range", r("(Doe, pp. 12") + nbh + r("15)"), "(Doe, pp. 12\u201115)"},
      {"soft hyphen", r("(Dop") + "<w:r><w:softHyphen/></w:r>" + r("pel)"), "(Dop\u00ADpel)"},
      {"tab", r("(A") + "<w:r><w:tab/></w:r>" + r("B)"), "(A\tB)"},
      {"symbol", r("(A ") + "<w:r><w:sym w:font=\"Arial\" w:char=\"2014\"/></w:r>" + r(" B)"), "(A \u2014 B)"},
      {"deleted hyphen is left out",
       r("(12") + "<w:del w:id=\"1\" w:author=\"a\"><w:r><w:noBreakHyphen/></w:r></w:del>" + r("15)"), "(1215)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same results go through a citation and a cross-reference, since both gather their shown
    // text from the runs of the field.
    for (const bool citation : {true, false}) {
      SCOPED_TRACE(citation ? "citation" : "cross-reference");
      const std::string instruction = citation ? zotero(kA) : " REF _Ref9 \\h ";
      const auto d = import_body(p(r("See ") + field(instruction, c.result) + r(" here.")));
      ASSERT_FALSE(d.blocks.empty());
      const auto& runs = d.blocks[0].runs;
      EXPECT_EQ(test::run_texts(runs), "See " + c.shown + " here.");
      // A cross-reference has no cite, so its shown text is all there is to check.
      if (!citation) continue;
      const auto cited = citation_runs(d);
      // The pieces before and after the special character end up in one run, not in one each.
      ASSERT_EQ(cited.size(), 1u);
      EXPECT_EQ(cited[0]->text, c.shown);
      EXPECT_EQ(cited[0]->citeShown, c.shown);
    }
  }
}

TEST(CiteImport, IdsLocatorsAndLibraryIds) {
  // The first paragraph cites B, the library work and A in that order, and the second cites A
  // again, so both the order and the reuse of ids can be checked.
  const auto d = import_body(p(field(zotero(kB + "," + kOwn + "," + kA), r("(x)"))) + p(field(zotero(kA), r("(y)"))));
  const auto runs = citation_runs(d);
  ASSERT_EQ(runs.size(), 2u);
  std::vector<std::string> ids;
  // The expression needs a name because the token iterator keeps a pointer to it and does not
  // accept a temporary.
  std::regex ws(" ");
  // The -1 asks for the text between the matches, which are the ids.
  for (std::sregex_token_iterator it(runs[0]->cite.begin(), runs[0]->cite.end(), ws, -1), end; it != end; ++it) ids.push_back(*it);
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[1], "01HLIBRARYWORK0000000000AB");  // a library id is kept
  // B and A have no library id, so new ids of 26 characters are made for them.
  EXPECT_EQ(ids[0].size(), 26u);
  EXPECT_EQ(ids[0].substr(0, 10), ids[2].substr(0, 10));  // minted at one import time
  // The key of A was met in the first paragraph, so the second finds the id already given instead
  // of a new one.
  EXPECT_EQ(runs[1]->cite, ids[2]);
  // Locators are stored under the id given at import. Only B has one; the number 12 comes in as
  // text and gets the default label.
  ASSERT_EQ(runs[0]->citeLocators.size(), 1u);
  EXPECT_EQ(runs[0]->citeLocators.at(ids[0]).locator, "12");
  EXPECT_EQ(runs[0]->citeLocators.at(ids[0]).label, "page");
}

TEST(CiteImport, FoundItemIds) {
  // The cases share this value and so depend on their order. The number of works runs 1, 1, 2, 2,
  // 3: k1 adds one, its repeat none, L1 one, k2 none for lack of data, and the last case one more.
  docx::FoundWorks found;
  auto make = [](std::string key, std::optional<std::string> lib, bool data) {
    docx::FoundItem i;
    i.key = std::move(key);
    i.library_id = std::move(lib);
    // An item without CSL data still gets an id, but there is nothing to store as a work.
    if (data) i.csl["title"] = json::Value("T");
    return i;
  };
  struct Case {
    const char* name;
    std::vector<docx::FoundItem> items;
    std::size_t ids, works_after;
  } cases[] = {
      {"one key twice gives one id", {make("k1", {}, true), make("k1", {}, true)}, 1, 1},
      {"a key met again adds no work", {make("k1", {}, true)}, 1, 1},
      {"same library id, one work", {make("olvar:L1", "L1", true), make("olvar:L1", "L1", true)}, 1, 2},
      {"no data: an id but no work", {make("k2", {}, false)}, 1, 2},
      {"a library id with white space is not taken as an id", {make("olvar:a b", "a b", true)}, 1, 3},
  };
  // The loop variable is not const because the items are moved out of the case; each case can be
  // used once.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ids = docx::assign_found_item_ids(found, std::move(c.items), 1700000000000);
    EXPECT_EQ(ids.size(), c.ids);
    EXPECT_EQ(found.works.size(), c.works_after);
    // Ids are joined with spaces in cite, so one that held a space would read as two. That is why
    // the library id "a b" is passed over and a new id made.
    for (const auto& id : ids) EXPECT_EQ(id.find(' '), std::string::npos);
  }
  // A usable library id is taken over as it is, without the prefix of its key.
  EXPECT_EQ(found.ids.at("olvar:L1"), "L1");
  // With no works there is no part to write.
  EXPECT_FALSE(docx::write_imported_citations_part({}, 0, "2025-03-01T09:30:05Z"));
  // Two times go in separately: the milliseconds become the clock of the works, and the text is
  // written unchanged as the time of resolving. 1700000000000 ms is 2023-11-14T22:13:20Z, which
  // the check on "hlc" expects.
  const auto part = docx::write_imported_citations_part(found.works, 1700000000000, "2025-03-01T09:30:05Z");
  ASSERT_TRUE(part);
  EXPECT_TRUE(part->starts_with("{\n  \"format\": \"morsund/citations\",\n  \"version\": \"1.0.0\",\n  \"schema\": 1,\n"
                                "  \"resolved\": {\n    \"library\": \"\",\n    \"name\": \"Word document\",\n"
                                "    \"at\": \"2025-03-01T09:30:05Z\"\n  },"))
      << *part;
  EXPECT_NE(part->find("\"hlc\": \"2023-11-14T22:13:20.000Z-0000-000000000000\""), std::string::npos) << *part;
  EXPECT_TRUE(part->ends_with("}\n"));
}

TEST(CiteImport, StyleFromTheFilesPreferences) {
  // Builds the custom properties of a Word file with one Zotero preference. Its value is a piece
  // of XML stored as text, so its angle brackets are escaped; quotes may stand as they are in
  // element text.
  auto custom = [](const std::string& style) {
    return "<?xml version=\"1.0\"?><Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
           "xmlns:vt=\"v\"><property fmtid=\"x\" pid=\"2\" name=\"ZOTERO_PREF_1\"><vt:lpwstr>&lt;data&gt;&lt;style id=\"http://www.zotero.org/styles/" +
           style + "\"/&gt;</vt:lpwstr></property></Properties>";
  };
  // Style names are compared with their case, so "APA" is not the built-in "apa". An unknown style
  // leaves citationStyle empty and gives a notice. Without citations the preferences play no part,
  // so the same unknown style stays silent.
  struct Case {
    const char* name;
    std::string body, style, expect_style;
    bool notice;
  } cases[] = {
      {"built-in style", p(field(zotero(kA), r("(A)"))), "apa", "apa", false},
      {"other case is not built in", p(field(zotero(kA), r("(A)"))), "APA", "", true},
      {"not built in", p(field(zotero(kA), r("(A)"))), "nature-x", "", true},
      {"no citations: preferences not read", p(r("plain")), "nature-x", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = import_body(c.body, {{"docProps/custom.xml", custom(c.style)}});
    EXPECT_EQ(d.citationStyle, c.expect_style);
    const std::string notice = "The citations were in the " + c.style +
                               " style, which Olvar does not have: they are drawn in the style chosen in Tavlen";
    // Counting exact matches shows that the notice comes once and not once per citation.
    EXPECT_EQ(std::count(d.importNotes.begin(), d.importNotes.end(), notice), c.notice ? 1 : 0);
    // The print is made with the style the document ends up with, also when that is empty. With a
    // different style here, an unchanged citation would look changed when saved.
    for (const docx::Run* run : citation_runs(d)) EXPECT_EQ(run->citePrint, docx::citation_print(*run, d.citationStyle));
  }
}

// A field is written back as it was only if the print still matches and the instruction can be
// reused. It must begin with ADDIN without a space before it and hold no line feed, though a tab
// is allowed.
TEST(CiteWrite, KeptFieldOrNewZoteroField) {
  docx::Run kept;
  kept.text = "(Alpha, 2020)";
  kept.cite = "W1";
  kept.citeOriginal = "ADDIN EN.CITE <EndNote/>";
  // This differs from the run's text by a comma, so the checks can tell which of the two texts
  // comes out: the shown one with a kept field, the run's text in a new one.
  kept.citeShown = "(Alpha 2020)";
  kept.citeData = "QUJD";
  // The print covers works, locators and style, so it has to be made after cite is set.
  kept.citePrint = docx::citation_print(kept, "apa");
  docx::CitationContext ctx;
  // An empty style counts as "apa", so it matches the print made above.
  ctx.style = "";
  ctx.nowMs = 1700000000000;
  struct Case {
    const char* name;
    std::function<void(docx::Run&, docx::CitationContext&)> change;
    bool reused;
  } cases[] = {
      {"unchanged, empty style counts as apa", [](docx::Run&, docx::CitationContext&) {}, true},
      {"tab in the instruction", [](docx::Run& r, docx::CitationContext&) { r.citeOriginal = "ADDIN\tEN.CITE x"; }, true},
      {"line feed in the instruction", [](docx::Run& r, docx::CitationContext&) { r.citeOriginal = "ADDIN EN.CITE\nx"; }, false},
      {"style changed", [](docx::Run&, docx::CitationContext& c) { c.style = "ieee"; }, false},
      {"locator added", [](docx::Run& r, docx::CitationContext&) { r.citeLocators["W1"] = {"12", ""}; }, false},
      {"works changed", [](docx::Run& r, docx::CitationContext&) { r.cite = "W1 W2"; }, false},
      {"not an ADDIN field", [](docx::Run& r, docx::CitationContext&) { r.citeOriginal = " ADDIN x"; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    docx::Run run = docx::clone_run(kept);
    docx::CitationContext context = ctx;
    // The change comes after the print was taken, as an edit in a document would, and the writer
    // has to notice it.
    c.change(run, context);
    auto field = docx::write_zotero_citation_field(context, run);
    ASSERT_TRUE(field);
    // The shown text is present only when the old field is reused, so its presence tells the two
    // outcomes apart.
    EXPECT_EQ(field->shown.has_value(), c.reused);
    if (c.reused) {
      EXPECT_EQ(field->cite, run.citeOriginal);
      EXPECT_EQ(*field->shown, "(Alpha 2020)");
    } else {
      ASSERT_TRUE(field->cite.starts_with("ADDIN ZOTERO_ITEM CSL_CITATION {\"citationID\":\""));
      // The words before the JSON, "ADDIN ZOTERO_ITEM CSL_CITATION ", are 5 + 1 + 11 + 1 + 12 + 1
      // = 31 characters long.
      auto parsed = json::parse(field->cite.substr(31));
      ASSERT_TRUE(parsed) << field->cite;
      // Each id in cite gets an item, even though this context knows no works at all.
      EXPECT_EQ(parsed->find("citationItems")->items().size(), words(run.cite));
      EXPECT_EQ(parsed->find("properties")->find("plainCitation")->as_string(), "(Alpha, 2020)");
      EXPECT_EQ(parsed->find("citationID")->as_string().size(), 8u);
    }
  }
}

TEST(CiteWrite, CitationItems) {
  std::map<std::string, json::Value> works;
  // The work carries an id of its own, which must give way to the id it is stored under.
  works["A"] = *json::parse(R"({"title":"T","id":"other","type":"book","author":[{"given":"G","family":"F"}]})");
  std::map<std::string, docx::Locator> loc;
  loc["A"] = {"  12-14 ", ""};
  // A blank locator is left out and takes its label with it, so "chapter" does not show up in the
  // output.
  loc["B"] = {"   ", "chapter"};
  std::string out;
  // The double space must not yield an empty id. B has no stored work and still gets an item, with
  // itemData holding only its id.
  for (const auto& v : docx::build_citation_items("A  B", works, loc)) out += json::to_string(v) + "\n";
  EXPECT_EQ(out,
            "{\"id\":\"A\",\"itemData\":{\"author\":[{\"family\":\"F\",\"given\":\"G\"}],\"id\":\"A\",\"title\":\"T\",\"type\":\"book\"},"
            "\"label\":\"page\",\"locator\":\"12-14\",\"uris\":[\"http://www.morsund.org/olvar/items/A\"]}\n"
            "{\"id\":\"B\",\"itemData\":{\"id\":\"B\"},\"uris\":[\"http://www.morsund.org/olvar/items/B\"]}\n");
  // Texts are escaped as JSON asks, control characters as lower-case \u00xx.
  docx::Run run;
  run.cite = "A";
  run.text = "a\"b\\c\b\f\x1f";
  docx::CitationContext ctx;
  auto field = docx::write_zotero_citation_field(ctx, run);
  ASSERT_TRUE(field);
  EXPECT_NE(field->cite.find(R"("formattedCitation":"a\"b\\c\b\f\u001f")"), std::string::npos) << field->cite;
}

// The corpus's Zotero and Mendeley files: citation runs and a part on import; saved back
// unchanged, every citation field's instruction is the one Word wrote.
std::vector<std::string> instructions_of(const std::string& xml) {
  std::vector<std::string> out;
  std::string current;
  int depth = 0;
  static const std::regex token(R"re(<w:fldChar[^>]*w:fldCharType="(begin|separate|end)"|<w:instrText[^>]*>([^<]*)</w:instrText>)re");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), token); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    if (m[1].matched) {
      if (m[1] == "begin") {
        // Only an outer field clears the text; a nested one must leave alone what was already
        // gathered for the field around it.
        if (depth++ == 0) current.clear();
      } else if (m[1] == "separate" && depth == 1) {
        out.push_back(current);
      } else if (m[1] == "end") {
        --depth;
      }
      continue;
    }
    // Word may split an instruction over several runs, so the pieces are joined in order.
    if (depth == 1) current += m[2];
  }
  return out;
}

std::string unescape(std::string s) {
  // The ampersand comes last, and the search moves on past each replacement, so one layer of
  // escapes is undone and no more: "&amp;lt;" becomes "&lt;" and stays so.
  for (auto [from, to] : {std::pair<std::string, std::string>{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&amp;", "&"}}) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  }
  return s;
}

TEST(CiteImport, CorpusFilesRoundTrip) {
  struct Case {
    const char* file;
    std::size_t citations;
  } cases[] = {{"pandoc/zotero_citations.docx", 3}, {"pandoc/mendeley_citations.docx", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto path = corpus::docx_root() / c.file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not there (set TAVLEN_SHARED)";
    auto doc = docx::read_docx(path.string());
    ASSERT_TRUE(doc) << doc.error();
    auto runs = citation_runs(*doc);
    ASSERT_EQ(runs.size(), c.citations);
    for (const docx::Run* run : runs) {
      EXPECT_FALSE(run->cite.empty());
      EXPECT_FALSE(run->citeOriginal.empty());
      // The writer relies on this text to put the field back with the result Word had shown.
      EXPECT_EQ(run->citeShown, run->text);
      EXPECT_FALSE(run->text.empty());
    }
    EXPECT_FALSE(doc->citationsPart.empty());
    // These are copies, so the comparison below does not depend on the runs.
    std::vector<std::string> originals;
    for (const docx::Run* run : runs) originals.push_back(run->citeOriginal);

    const std::string body = export_test::part(export_test::entries(*doc), "word/document.xml");
    std::vector<std::string> written;
    for (const auto& i : instructions_of(body)) {
      // The writer puts spaces around an instruction while citeOriginal is trimmed, so the ends
      // are trimmed before comparing.
      const std::string text(container::trim_white_space(unescape(i)));
      if (docx::is_citation_field(text)) written.push_back(text);
    }
    // Comparing whole lists checks number and order as well as each text.
    EXPECT_EQ(written, originals);

    // After a style change every citation goes out as a new Zotero field.
    doc->citationStyle = "ieee";
    // The prints were made with the old style and no longer match, so no instruction can be reused
    // even though the runs themselves are untouched.
    const std::string again = export_test::part(export_test::entries(*doc), "word/document.xml");
    std::size_t fresh = 0;
    for (const auto& i : instructions_of(again)) {
      const std::string text(container::trim_white_space(unescape(i)));
      if (!text.starts_with("ADDIN ZOTERO_ITEM CSL_CITATION {")) continue;
      // The 31 characters cut off are the words before the opening brace.
      auto parsed = json::parse(text.substr(31));
      ASSERT_TRUE(parsed) << text.substr(0, 200);
      for (const auto& one : parsed->find("citationItems")->items()) {
        // The title can only come from the stored works, so this shows that the writer looked them
        // up and did not send out bare ids.
        EXPECT_TRUE(one.find("itemData")->find("title")) << text.substr(0, 200);
        EXPECT_TRUE(one.find("uris"));
      }
      ++fresh;
    }
    // One new field is expected for each citation, so none may be lost or fall back to plain text.
    EXPECT_EQ(fresh, c.citations);
  }
}

}  // namespace

namespace {

using namespace quelt;

// The extra text goes inside Cite but before the record, where EndNote puts its own Year.
std::string record(const std::string& inner, const std::string& cite_extra = "") {
  return "<Cite>" + cite_extra + "<record>" + inner + "</record></Cite>";
}

// The record's own year wins over Cite/Year, and "2019b" gives 2019. A year of 19 gives no date,
// and Cite/Year does not step in for it; that happens only when the record has no year. An empty
// or missing type becomes "article", and a record without a title yields no item.
TEST(CiteEndNote, Records) {
  struct Case {
    const char* name;
    std::string xml;
    // Broken XML does not void what came before it: the record that was complete is kept and the
    // one cut off is lost.
    std::size_t items;
    // A name is split at its comma, so ", Bo" has an empty family name, and one without a comma
    // becomes a literal. "Plain" stands outside the authors element and is not read. The number
    // 0028-0836 is taken as an ISSN, 1234-567 and 123-4-5678 as ISBNs, and a DOI loses its web
    // address.
    std::string first_json;  // the first item's CSL as compact JSON, or empty: not checked
    // The key joins the database id and the record number, as in "endnote:abc:3"; without a
    // database id the middle stays empty, as in "endnote::7". Without a record number it is made
    // of title and date, as for other citations.
    std::string first_key;
  } cases[] = {
      {"title in two styles, authors and editors, numbers",
       "<EndNote>" + record("<rec-number>7</rec-number><ref-type name=\"Journal Article\">17</ref-type>"
                            "<contributors><authors><author>Smith, Ann </author><author>Unesco</author></authors>"
                            "<secondary-authors><authors><author>, Bo</author></authors><author>Plain</author></secondary-authors></contributors>"
                            "<titles><title><style face=\"normal\">Sea </style><style face=\"italic\">levels</style></title>"
                            "<secondary-title>Nature</secondary-title></titles><pages>1-9</pages><isbn>0028-0836</isbn>"
                            "<dates><year>2019b</year></dates><electronic-resource-num>https://doi.org/10.1/X</electronic-resource-num>"
                            "<urls><related-urls><url>http://a.example/x</url></related-urls></urls>",
                            "<Year>1999</Year>") +
           "</EndNote>",
       1,
       R"({"DOI":"10.1/X","ISSN":"0028-0836","URL":"http://a.example/x","author":[{"family":"Smith","given":"Ann"},{"literal":"Unesco"}],)"
       R"("container-title":"Nature","editor":[{"family":"","given":"Bo"}],"issued":{"date-parts":[[2019]]},"page":"1-9","title":"Sea levels","type":"article-journal"})",
       "endnote::7"},
      {"empty ref-type element, Cite/Year used, key from the database",
       "<EndNote><Cite><Year>2001</Year><record><database name=\"x\">x</database><key db-id=\"abc\">1</key><ref-type name=\"Book\"/>"
       "<rec-number>3</rec-number><titles><title>T</title></titles><isbn>1234-567</isbn><dates><year>19</year></dates></record></Cite></EndNote>",
       1, R"({"ISBN":"1234-567","title":"T","type":"article"})", "endnote:abc:3"},
      {"Cite/Year when dates/year is missing",
       "<EndNote>" + record("<titles><title>T</title></titles>", "<Year>2001</Year>") + "</EndNote>", 1,
       R"({"issued":{"date-parts":[[2001]]},"title":"T","type":"article"})", "title:t|{\"date-parts\":[[2001]]}"},
      {"a record without title is dropped; two records stay apart",
       "<EndNote>" + record("<titles><title></title></titles><pages>5</pages>") +
           record("<ref-type name=\"Book\">6</ref-type><titles><title>Second</title></titles><isbn>123-4-5678</isbn>") + "</EndNote>",
       1, R"({"ISBN":"123-4-5678","title":"Second","type":"book"})", ""},
      {"broken inside the second Cite keeps the first",
       "<EndNote>" + record("<titles><title>One</title></titles>") + "<Cite><record><titles><title>Two</ti", 1, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto items = docx::read_endnote_record(c.xml);
    ASSERT_EQ(items.size(), c.items);
    if (items.empty()) continue;
    EXPECT_FALSE(items[0].library_id);
    EXPECT_FALSE(items[0].locator);
    if (!c.first_json.empty()) {
      // The fields are put into one object so that a single comparison also catches a field too
      // many.
      json::Value object = json::Value::object();
      for (const auto& [k, v] : items[0].csl) object.push(k, v);
      EXPECT_EQ(json::to_string(object), c.first_json);
    }
    if (!c.first_key.empty()) {
      EXPECT_EQ(items[0].key, c.first_key);
    }
  }
}

TEST(CiteEndNote, FieldWithDataInPaddedPiecesOpensAndGoesBack) {
  const std::string xml = "<EndNote><Cite><Author>Lee</Author><Year>2020</Year><RecNum>4</RecNum><record><rec-number>4</rec-number>"
                          "<ref-type name=\"Book\">6</ref-type><titles><title>Tides</title></titles></record></Cite></EndNote>";
  // Word cuts the data into pieces, each padded on its own.
  auto b64 = [](std::string_view s) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < s.size(); i += 3) {
      // The cast to unsigned char keeps a byte above 127 from becoming negative and spilling into
      // the bits of its neighbours.
      unsigned n = static_cast<unsigned char>(s[i]) << 16;
      if (i + 1 < s.size()) n |= static_cast<unsigned char>(s[i + 1]) << 8;
      if (i + 2 < s.size()) n |= static_cast<unsigned char>(s[i + 2]);
      // Three bytes form 24 bits, written as four letters of 6 bits each. If one byte is left
      // over, two letters and two equals signs come out; if two are left, three letters and one
      // sign.
      out += a[(n >> 18) & 63];
      out += a[(n >> 12) & 63];
      out += i + 1 < s.size() ? a[(n >> 6) & 63] : '=';
      out += i + 2 < s.size() ? a[n & 63] : '=';
    }
    return out;
  };
  // The first piece has 20 bytes, 2 more than a multiple of 3, so it ends in an equals sign in the
  // middle of the data.
  const std::string data = b64(xml.substr(0, 20)) + "\n" + b64(xml.substr(20));
  // Makes sure the data really has padding, else the test would not reach the case it is named
  // for.
  ASSERT_NE(data.find('='), std::string::npos);
  // The data hangs on the begin mark of a nested field, not on that of the citation. The field
  // helper puts this before the separate mark of the outer field.
  const std::string inner = "<w:r><w:fldChar w:fldCharType=\"begin\"><w:fldData xml:space=\"preserve\">" + data +
                            "</w:fldData></w:fldChar></w:r><w:r><w:instrText> ADDIN EN.CITE.DATA </w:instrText></w:r>"
                            "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  const auto d = test::import_body("<w:p>" + field(" ADDIN EN.CITE ", r("(Lee, 2020)"), inner) + "</w:p>");
  const auto runs = citation_runs(d);
  // The nested data field must not turn into a run of its own.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]->text, "(Lee, 2020)");
  EXPECT_EQ(runs[0]->citeOriginal, "ADDIN EN.CITE");
  // Only the line feed goes; the padding inside stays, as the pieces are kept the way Word cut
  // them.
  EXPECT_EQ(runs[0]->citeData, std::string(data).erase(data.find('\n'), 1));
  // The title is found only if both pieces were decoded and joined, since it lies behind the cut.
  EXPECT_NE(d.citationsPart.find("\"title\": \"Tides\""), std::string::npos) << d.citationsPart;
  // Saved unchanged, the field and its data go back.
  const auto body = export_test::body(d);
  // The trimmed instruction gets its spaces back on the way out.
  EXPECT_TRUE(export_test::contains(body, "> ADDIN EN.CITE </w:instrText>")) << body;
  EXPECT_TRUE(export_test::contains(body, runs[0]->citeData));
}

TEST(CiteImport, CitationsInNotesComeInAsInTheBody) {
  const std::string en_data = "PEVuZE5vdGU+PENpdGU+PEF1dGhvcj5MZWU8L0F1dGhvcj48WWVhcj4yMDIwPC9ZZWFyPjxSZWNOdW0+NDwvUmVjTnVtPjxyZWNvcmQ+PHJlYy1udW1iZXI+NDwvcmVjLW51bWJlcj48cmVmLXR5cGUgbmFtZT0iQm9vayI+NjwvcmVmLXR5cGU+PHRpdGxlcz48dGl0bGU+VGlkZXM8L3RpdGxlPjwvdGl0bGVzPjwvcmVjb3JkPjwvQ2l0ZT48L0VuZE5vdGU+";
  // A line feed splits the data after 40 characters. The import takes it out again, so citeData
  // can be compared with en_data as a whole.
  const std::string en_inner = "<w:r><w:fldChar w:fldCharType=\"begin\"><w:fldData xml:space=\"preserve\">" + en_data.substr(0, 40) +
                               "\n" + en_data.substr(40) + "</w:fldData></w:fldChar></w:r><w:r><w:instrText> ADDIN EN.CITE.DATA </w:instrText></w:r>"
                               "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  // The body always cites Alpha once, so the works count starts at 1. The case with two works adds
  // only Beta, as its nested Alpha is the body's work, and gives 2.
  struct Case {
    const char* name;
    std::string note;                // the footnote's paragraphs
    std::string text;                // the note's text as it comes in
    std::vector<std::size_t> cited;  // works per citation run of the note
    bool same_id_as_body;            // its first work is the body's citation's
    std::size_t works;               // in the citations part, the body's included
    const char* notice;              // empty: none
  } cases[] = {
      {"Zotero citation", p(r("See ") + field(zotero(kA), r("(Alpha)")) + r(".")), "See (Alpha).", {1}, true, 1, ""},
      {"two works, nested citation", p(field(zotero(kB), r("(Beta") + field(zotero(kA), r("; Alpha")) + r(")"))), "(Beta; Alpha)", {2}, false, 2, ""},
      {"EndNote data in padded pieces", p(field(" ADDIN EN.CITE ", r("(Lee, 2020)"), en_inner)), "(Lee, 2020)", {1}, false, 2, ""},
      {"other fields show their text", p(field(" PAGE ", r("4")) + r(" and ") + field(" HYPERLINK \"https://x.org\" ", r("x"))), "4 and x", {}, false, 1, ""},
      {"unreadable citation stays text", p(field(" ADDIN ZOTERO_ITEM CSL_CITATION {\"citationItems\":[", r("(Smith)"))), "(Smith)", {}, false, 1,
       "1 citation from a reference manager could not be read and came in as text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string footnotes = test::word_part("w:footnotes", "<w:footnote w:id=\"1\">" + c.note + "</w:footnote>");
    // The body needs the reference with the same id as the footnote so that the two are linked.
    const auto d = import_body(p(field(zotero(kA), r("(Alpha)")) + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>"),
                               {{"word/footnotes.xml", footnotes}});
    ASSERT_EQ(d.notes.size(), 1u);
    const auto& runs = d.notes[0].runs;
    EXPECT_EQ(test::run_texts(runs), c.text);
    std::vector<const docx::Run*> cited;
    // Notes are searched here because citation_runs looks only at the blocks.
    for (const auto& run : runs)
      if (!run.cite.empty()) cited.push_back(&run);
    std::vector<std::size_t> counts;
    for (const docx::Run* run : cited) counts.push_back(words(run->cite));
    EXPECT_EQ(counts, c.cited);
    for (const docx::Run* run : cited) {
      EXPECT_FALSE(run->citeOriginal.empty());
      EXPECT_EQ(run->citePrint, docx::citation_print(*run, ""));
    }
    const auto body_runs = citation_runs(d);
    // The citation of the note must not show up among those of the body.
    ASSERT_EQ(body_runs.size(), 1u);
    // Body and notes share one set of ids, so the same work has the same id in both and is stored
    // once.
    if (c.same_id_as_body) EXPECT_EQ(cited.at(0)->cite, body_runs[0]->cite);
    auto part = json::parse(d.citationsPart);
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->find("works")->items().size(), c.works) << d.citationsPart;
    // Only the EndNote case carries field data; the others are told apart by their name.
    if (std::string(c.name).starts_with("EndNote")) EXPECT_EQ(cited.at(0)->citeData, en_data);
    bool told = !*c.notice;
    for (const auto& n : d.importNotes) told = told || n == c.notice;
    EXPECT_TRUE(told);
    // Saved unchanged, the note's field goes back with its instruction and data.
    if (!cited.empty()) {
      const std::string written = export_test::part(export_test::entries(d), "word/footnotes.xml");
      // Only the first 20 characters are compared, for a Zotero instruction "ADDIN ZOTERO_ITEM
      // CS", because its JSON has quotes that are escaped in the written part.
      EXPECT_TRUE(export_test::contains(written, "> " + cited[0]->citeOriginal.substr(0, 20))) << written;
      if (!cited[0]->citeData.empty()) EXPECT_TRUE(export_test::contains(written, cited[0]->citeData));
    }
  }
}

}  // namespace

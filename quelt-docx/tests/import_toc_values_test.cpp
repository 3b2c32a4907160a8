// Contents lines, table column widths, border texts and notice wording.
#include "import/toc_values.hpp"

#include <gtest/gtest.h>

#include <string>

#include "model/notice_words.hpp"
#include "xml/reader.hpp"

using namespace quelt::docx;
using TextRun = quelt::docx::Run;

namespace {

// Two styles claim level 3, under the ids Contents3 and A3, and one is named for a level 10. The
// ids say little about the level, which lets the tests show that the name decides.
StyleSheet toc_sheet() {
  return read_styles(
      R"(<w:styles><w:style w:styleId="TOC1"><w:name w:val="toc 1"/></w:style>)"
      R"(<w:style w:styleId="Contents3"><w:name w:val="TOC 3"/></w:style>)"
      R"(<w:style w:styleId="A3"><w:name w:val="toc 3"/></w:style>)"
      R"(<w:style w:styleId="TOC10"><w:name w:val="toc 10"/></w:style></w:styles>)",
      std::nullopt);
}

// The text is the same 7 as in the plain run of the test below, so what sets the two apart is the
// reference and not the text.
TextRun page_ref(std::string bookmark) {
  TextRun r = new_run();
  r.text = "7";
  r.xref = std::move(bookmark);
  r.xrefShow = "page";
  return r;
}

}  // namespace

// One id stands for each level, so Contents3 gives nothing although its name fits. `toc 10` is no
// contents level. With an empty sheet even the id TOC1 gives nothing, and level 0 has no style.
TEST(IsTocStyle, ByNameAndSmallestId) {
  const StyleSheet sheet = toc_sheet();
  EXPECT_EQ(is_toc_style(sheet, "TOC1"), 1u);
  EXPECT_EQ(is_toc_style(sheet, "A3"), 3u);  // "A3" sorts before "Contents3"
  EXPECT_EQ(is_toc_style(sheet, "Contents3"), std::nullopt);
  EXPECT_EQ(is_toc_style(sheet, "TOC10"), std::nullopt);
  EXPECT_EQ(is_toc_style(read_styles(std::nullopt, std::nullopt), "TOC1"), std::nullopt);
  EXPECT_FALSE(toc_style_matches(sheet, "TOC1", 0));
}

TEST(TocLine, PageReferencesToContentsBookmarks) {
  TextRun plain = new_run();
  plain.text = "7";
  struct Case {
    const char* what;
    std::vector<TextRun> runs;
    std::string want;
  } cases[] = {
      {"contents bookmark", {page_ref("_Toc123456")}, "PAGEREF _Toc123456 \\h"},
      {"a _Ref bookmark", {page_ref("_Ref99")}, ""},
      {"_Toc with a hyphen", {page_ref("_Toc-1")}, ""},
      {"plain page number", {plain}, ""},
      {"no runs", {}, ""},
  };
  // Text, anchor, level and page break must pass through whatever the runs hold; the runs decide
  // the `pageref` alone.
  for (const auto& c : cases) {
    const TocLine line = toc_line("Intro\t7", "_Toc1", c.runs, true, 2);
    EXPECT_EQ(line.pageref, c.want) << c.what;
    EXPECT_EQ(line.text, "Intro\t7");
    EXPECT_EQ(line.anchor, "_Toc1");
    EXPECT_EQ(line.level, 2u);
    EXPECT_TRUE(line.breakBefore);
  }
  EXPECT_TRUE(is_contents_bookmark("_Toc"));
  // The bare prefix is enough, but these 4 + 37 = 41 characters are too long for a contents
  // bookmark.
  EXPECT_FALSE(is_contents_bookmark("_Toc" + std::string(37, 'a')));
}

// The grid is used when it has no zero; otherwise the widths come from the first row, and one cell
// without a width there leaves the result empty. A cell's width is split over its span with the
// remainder going to the first columns: 4001 over two gives 2001 and 2000, and 1000 over three
// gives 334, 333 and 333. The span of four thousand million must be refused before a list of that
// length is made.
TEST(TableColumnWidths, GridOrFirstRow) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> grid;
    std::vector<CellWidth> row;
    std::vector<std::uint32_t> want;
  } cases[] = {
      {"the grid", {2000, 1000}, {}, {2000, 1000}},
      {"a zero in the grid and a row without a width", {2000, 0, 3000}, {{2, 4000}, {1, std::nullopt}}, {}},
      {"a zero in the grid and a full row", {2000, 0, 3000}, {{2, 4001}, {1, 3000}}, {2001, 2000, 3000}},
      {"spread over three", {}, {{3, 1000}}, {334, 333, 333}},
      {"span 0 counts as 1", {}, {{0, 500}}, {500}},
      {"nothing at all", {}, {}, {}},
      {"spans beyond the column limit", {}, {{4000000000u, 10}}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(table_column_widths(c.grid, c.row), c.want) << c.what;
}

// The widest row decides: 3 + 1 = 4 against 1. The rows are passed by address, so they have to
// outlive the call. A count beyond the limit gives 0 and is not cut down to the limit.
TEST(TableGridColumnCount, SpansLayOutOntoTheGrid) {
  Cell wide;
  wide.colspan = 3;
  Cell one;
  const std::vector<Cell> first{wide, one};
  const std::vector<Cell> second{one};
  EXPECT_EQ(table_grid_column_count({&first, &second}), 4u);
  Cell huge;
  huge.colspan = 1000;
  const std::vector<Cell> many(100, huge);
  EXPECT_EQ(table_grid_column_count({&many}), 0u);  // 100,000 columns
}

// A size of 200 is cut to 96, while a negative or missing one becomes 4 and `+0` is read as 0. A
// colour that is not six hex digits becomes auto. `wave` falls back to single. `none` and `nil`
// both give nil, a border switched off, whereas an empty or missing `w:val` gives an empty text,
// no statement at all.
TEST(BorderSpec, SideValues) {
  struct Case {
    const char* xml;
    const char* want;
  } cases[] = {
      {R"(<w:top w:val="double" w:sz="12" w:color="ff0000"/>)", "double:12:FF0000"},
      {R"(<w:top w:val="single" w:sz="200" w:color="auto"/>)", "single:96:auto"},
      {R"(<w:top w:val="dashSmallGap" w:sz="-4" w:color="12345"/>)", "dashed:4:auto"},
      {R"(<w:top w:val="wave" w:sz="+0" w:color="GGGGGG"/>)", "single:0:auto"},
      {R"(<w:top w:val="dotted"/>)", "dotted:4:auto"},
      {R"(<w:top w:val="none" w:sz="8"/>)", "nil"},
      {R"(<w:top w:val="nil"/>)", "nil"},
      {R"(<w:top w:val=""/>)", ""},
      {R"(<w:top w:sz="8"/>)", ""},
  };
  for (const auto& c : cases) {
    const std::string xml = c.xml;
    XmlReader reader(xml);
    EXPECT_EQ(border_spec(reader.next()), c.want) << c.xml;
  }
}

TEST(Notices, CountsTitlesAndPrints) {
  EXPECT_EQ(count_noun_text(0, "table", "tables"), "0 tables");
  EXPECT_EQ(count_noun_text(1, "table", "tables"), "1 table");
  EXPECT_EQ(count_noun_text(1000000, "heading was", "headings were"), "1000000 headings were");
  EXPECT_EQ(count_symbols_text(1), "1 symbol");
  EXPECT_EQ(count_symbols_text(2), "2 symbols");
  EXPECT_EQ(default_import_title(), "Imported document");
  // The byte FF cannot occur in UTF-8 and is replaced by U+FFFD, three bytes long; the letters
  // around it stay.
  EXPECT_EQ(lossy_string("na\xffme"), "na\xEF\xBF\xBDme");

  // Stamping replaces the stale print of a run that has a citation. The plain run has none, so its
  // print must be left alone.
  TextRun cited = new_run();
  cited.cite = "item1";
  cited.citeOriginal = "ADDIN ZOTERO_ITEM";
  cited.citePrint = "old";
  stamp_citation_print("apa", cited);
  EXPECT_EQ(cited.citePrint, citation_print(cited, "apa"));
  EXPECT_NE(cited.citePrint, "old");
  TextRun plain = new_run();
  plain.citePrint = "kept";
  stamp_citation_print("apa", plain);
  EXPECT_EQ(plain.citePrint, "kept");
}

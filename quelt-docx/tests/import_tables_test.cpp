// Tables of the body: rows and cells, merges, nesting, widths, and the table, row and
// cell properties.
#include <gtest/gtest.h>

#include <functional>

#include "import/import.hpp"
#include "import/tables.hpp"
#include "import_test_support.hpp"

using namespace quelt::docx;
using namespace quelt::test;

namespace {

// One cell with one paragraph of one run, the plainest content a cell can have; unless its
// properties or styles say otherwise it is imported as runs and not as blocks. The text goes in
// unescaped.
std::string tc(std::string_view text, std::string_view tcpr = "") {
  std::string out = "<w:tc>";
  if (!tcpr.empty()) out += "<w:tcPr>" + std::string(tcpr) + "</w:tcPr>";
  return out + "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p></w:tc>";
}

// `cells` is pasted in as it is, so a case can also put its own w:trPr in front of the cells, as
// the one with grid columns before and after does.
std::string tr(std::string_view cells, std::string_view trpr = "") {
  std::string out = "<w:tr>";
  if (!trpr.empty()) out += "<w:trPr>" + std::string(trpr) + "</w:trPr>";
  return out + std::string(cells) + "</w:tr>";
}

// An empty `tblpr` or `grid` leaves the element out altogether, so those cases test a table
// without it and not one with an empty element. The order, properties, grid, rows, is the one Word
// files use.
std::string tbl(std::string_view rows, std::string_view tblpr = "", std::string_view grid = "") {
  std::string out = "<w:tbl>";
  if (!tblpr.empty()) out += "<w:tblPr>" + std::string(tblpr) + "</w:tblPr>";
  if (!grid.empty()) out += "<w:tblGrid>" + std::string(grid) + "</w:tblGrid>";
  return out + std::string(rows) + "</w:tbl>";
}

// The table Block of a body holding only that table.
Block table_of(const std::string& body) {
  const Document doc = import_body(body);
  for (const Block& b : doc.blocks) {
    if (b.kind == "table") return b;
  }
  // Marks the test as failed without leaving the function, since gtest's fatal checks work only in
  // functions that return void. The empty Block is there to give the caller something to hold.
  ADD_FAILURE() << "no table";
  return Block{};
}

// Reduces rows to a grid of strings that a case can write out. A cell in block form shows only its
// number of blocks, such as [2 blocks], so an expectation also says which of the two forms the
// cell took.
std::vector<std::vector<std::string>> texts(const std::vector<std::vector<Cell>>& rows) {
  std::vector<std::vector<std::string>> out;
  for (const auto& row : rows) {
    out.emplace_back();
    for (const Cell& c : row) {
      std::string t = run_texts(c.runs);
      if (!c.blocks.empty()) t = "[" + std::to_string(c.blocks.size()) + " blocks]";
      out.back().push_back(t);
    }
  }
  return out;
}

using Rows = std::vector<std::vector<std::string>>;

}  // namespace

TEST(BodyTables, RowsCellsMergesAndBlockForm) {
  struct Case {
    std::string name;
    std::string body;
    Rows head, rows;
    // Looks at what the text grid cannot show, such as spans, shading or nested blocks. Left out,
    // the grid is the whole test.
    std::function<void(const Block&)> check = nullptr;
  };
  // Head and body rows are expected separately. A cell that continues a vertical merge is gone
  // from its own row, so the first case has two cells in row one and only d in row two.
  const std::vector<Case> cases = {
      {"a vertical merge joins the texts",
       tbl(tr(tc("a", "<w:vMerge w:val=\"restart\"/>") + tc("b")) +
           tr(tc("c", "<w:vMerge/><w:tcBorders><w:top w:val=\"single\" w:sz=\"8\"/></w:tcBorders>") + tc("d"))),
       {},
       {{"a\nc", "b"}, {"d"}},
       [](const Block& t) {
         EXPECT_EQ(t.rows[0][0].rowspan, 2u);
         ASSERT_EQ(t.rows[0][0].underBorders.size(), 1u);
         // The continued cell's own borders are kept on the merged cell, one entry for each such
         // cell with the top side first. The text is line, size and colour: the cell named no
         // colour, so it reads auto.
         EXPECT_EQ(t.rows[0][0].underBorders[0], (std::vector<std::string>{"single:8:auto", "", "", ""}));
       }},
      {"a merge does not cross the header boundary",
       tbl(tr(tc("h", "<w:vMerge w:val=\"restart\"/>"), "<w:tblHeader/>") + tr(tc("b", "<w:vMerge/>"))), {{"h"}},
       {{"b"}},
       [](const Block& t) {
         // The header row and the body row end up in separate lists, so the continuing cell stands
         // alone with its text b and the span stays at 1.
         EXPECT_EQ(t.head[0][0].rowspan, 1u);
         EXPECT_TRUE(t.head[0][0].head);
       }},
      {"a header row's cells keep their own shading",
       tbl(tr(tc("h", "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"8BC34A\"/>"), "<w:tblHeader/>") +
           tr(tc("b", "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F1F8E9\"/>"))),
       {{"h"}},
       {{"b"}},
       [](const Block& t) {
         EXPECT_EQ(t.head[0][0].shade, "8BC34A");
         EXPECT_EQ(t.rows[0][0].shade, "F1F8E9");
       }},
      {"a header row's fill of the editor's own header shade is its look, not its own",
       tbl(tr(tc("h", "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"eef1f7\"/>"), "<w:tblHeader/>") +
           tr(tc("b", "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"EEF1F7\"/>"))),
       {{"h"}},
       {{"b"}},
       [](const Block& t) {
         // The match ignores letter case, as the file has eef1f7. It applies to header cells only:
         // the body cell with the same fill keeps it, in capitals.
         EXPECT_EQ(t.head[0][0].shade, "");
         EXPECT_EQ(t.rows[0][0].shade, "EEF1F7");
       }},
      {"plain text cells keep runs, two paragraphs make blocks",
       tbl(tr(tc("one") + "<w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p><w:p><w:r><w:t>y</w:t></w:r></w:p></w:tc>")), {},
       {{"one", "[2 blocks]"}}},
      {"a row without cells first is a head row, later a body row",
       tbl("<w:tr></w:tr>" + tr(tc("a")) + "<w:tr/>"), {{}}, {{"a"}, {}}},
      {"grid before and after are ragged fillers",
       tbl(tr("<w:trPr><w:gridBefore w:val=\"2\"/><w:gridAfter w:val=\"1\"/></w:trPr>" + tc("a") + tc("b"))), {},
       {{"", "a", "b", ""}},
       [](const Block& t) {
         // Two skipped grid columns make one filler cell with a colspan of 2, not two cells. The
         // fillers take places in the row, so a is at index 1, b at 2 and the closing filler at 3.
         EXPECT_EQ(t.rows[0][0].colspan, 2u);
         EXPECT_EQ(t.rows[0][0].ragged, "before");
         EXPECT_EQ(t.rows[0][3].ragged, "after");
       }},
      {"a nested table makes its cell a block cell",
       tbl(tr("<w:tc>" + tbl(tr(tc("in1") + tc("in2"))) + "<w:p/></w:tc>")), {}, {{"[1 blocks]"}},
       [](const Block& t) {
         // The cell's closing empty paragraph, which Word requires after a nested table, adds no
         // block: the table is the only one.
         const Block& nested = t.rows[0][0].blocks[0];
         EXPECT_EQ(nested.kind, "table");
         EXPECT_EQ(nested.borderColor, "none");
         EXPECT_EQ(texts(nested.rows), (Rows{{"in1", "in2"}}));
       }},
      {"a table in a text box in a cell adds no table; its text goes to the text box",
       tbl(tr("<w:tc><w:p><w:r><w:t>c</w:t></w:r><w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\">"
              "<v:textbox><w:txbxContent>" +
              tbl(tr(tc("boxed"))) + "<w:p/></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p></w:tc>")),
       {},
       {{"c"}}},
      {"a list paragraph makes a block cell",
       tbl(tr("<w:tc><w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"7\"/></w:numPr></w:pPr><w:r>"
              "<w:t>li</w:t></w:r></w:p></w:tc>")),
       {},
       {{"[1 blocks]"}},
       [](const Block& t) { EXPECT_EQ(t.rows[0][0].blocks[0].kind, "list"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Block t = table_of(c.body);
    // The text grids are compared before the case's own check, so a wrong row layout is reported
    // in readable form first.
    EXPECT_EQ(texts(t.head), c.head);
    EXPECT_EQ(texts(t.rows), c.rows);
    if (c.check) c.check(t);
  }
}

// Pins the nesting limit: the eighth table is still a table, and the ninth becomes text in the
// eighth one's cell.
TEST(BodyTables, TablesDeeperThanEightComeInAsLines) {
  std::string body = "<w:p><w:r><w:t>deep</w:t></w:r></w:p>";
  // Wraps from the inside out, nine times, so the paragraph ends up in the ninth table counted
  // from the outside. Each cell closes with an empty paragraph after its content.
  for (int depth = 0; depth < 9; ++depth) body = tbl(tr("<w:tc>" + body + "<w:p/></w:tc>"));
  const Document doc = import_body(body);
  ASSERT_EQ(doc.blocks.size(), 1u);
  ASSERT_EQ(doc.importNotes.size(), 1u);
  EXPECT_EQ(doc.importNotes[0],
            "1 table nested more than 8 deep came in as lines of text, one cell after another, not as a table");
  // Down through the nested tables, the deepest one that came in holds the text.
  const Block* t = &doc.blocks[0];
  int depth = 1;
  // Goes down through the first cell's first block for as long as that is a table. The emptiness
  // checks come first because the last table's cell holds runs and has no block to index.
  while (!t->rows.empty() && !t->rows[0].empty() && !t->rows[0][0].blocks.empty() &&
         t->rows[0][0].blocks[0].kind == "table") {
    t = &t->rows[0][0].blocks[0];
    ++depth;
  }
  EXPECT_EQ(depth, 8);
  // The ninth table's text arrives as runs of the eighth table's cell, so that cell is not in
  // block form.
  EXPECT_EQ(run_texts(t->rows[0][0].runs), "deep");
}

// Widths are in twentieths of a point. They are used when the grid fits the rows. Two cells
// spanning 2 + 2 = 4 columns over a grid of 3 give no widths and a note; two cells over a grid of
// 3 give no widths and no note. Without a grid the cells' own widths serve: 1001 over two columns
// is split into 501 and 500, so the odd unit is not lost, and a w:tcW without a type counts the
// same way.
TEST(BodyTables, ColumnWidths) {
  struct Case {
    std::string grid;
    std::string rows;
    std::vector<std::uint32_t> widths;
    bool notice;
  };
  const std::string two = tr(tc("a") + tc("b"));
  const std::vector<Case> cases = {
      {"<w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/>", two, {2000, 3000}, false},
      {"<w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2500\"/>",
       tr(tc("a", "<w:gridSpan w:val=\"2\"/>") + tc("b", "<w:gridSpan w:val=\"2\"/>")), {}, true},
      {"<w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2100\"/><w:gridCol w:w=\"2000\"/>", two, {}, false},
      {"", tr(tc("a", "<w:tcW w:w=\"1001\" w:type=\"dxa\"/><w:gridSpan w:val=\"2\"/>") + tc("b", "<w:tcW w:w=\"500\"/>")),
       {501, 500, 500}, false},
  };
  for (const Case& c : cases) {
    const Document doc = import_body(tbl(c.rows, "", c.grid));
    ASSERT_FALSE(doc.blocks.empty());
    EXPECT_EQ(doc.blocks[0].colWidths, c.widths) << c.grid;
    // The note is checked by its number only, so a case also fails when some other part of the
    // import adds one.
    EXPECT_EQ(doc.importNotes.size(), c.notice ? 1u : 0u) << c.grid;
  }
}

// Each case puts one group of properties on a small table and checks the fields it ends in. Values
// out of range are dropped one by one, so the valid ones beside them still come through.
TEST(BodyTables, TableRowAndCellProperties) {
  struct Case {
    std::string name;
    std::string tblpr;
    std::string rows;
    std::function<void(const Block&)> check;
  };
  const std::string cell = tr(tc("a"));
  // Percentages are kept in fiftieths of a percent: 50% becomes 50 × 50 = 2500, and a plain 5000
  // is 100%. In the table look, 04A0 already contains the bit for noVBand, so the attribute leaves
  // the value the same. A look with only firstRow="0" gives the value 0, while one without
  // attributes gives no value at all: the two are different answers.
  const std::vector<Case> cases = {
      {"percentage widths", "<w:tblW w:w=\"50%\" w:type=\"pct\"/>", cell,
       [](const Block& t) { EXPECT_EQ(t.tableWidth, "pct:2500"); }},
      {"fiftieths", "<w:tblW w:w=\"5000\" w:type=\"pct\"/>", cell, [](const Block& t) { EXPECT_EQ(t.tableWidth, "pct:5000"); }},
      {"no width", "<w:tblW w:w=\"0\" w:type=\"pct\"/><w:tblW w:w=\"5000\" w:type=\"dxa\"/>", cell,
       [](const Block& t) { EXPECT_EQ(t.tableWidth, ""); }},
      {"border texts",
       "<w:tblBorders><w:top w:val=\"single\" w:sz=\"200\"/><w:left w:val=\"dashSmallGap\" w:sz=\"4\" "
       "w:color=\"FF0000\"/><w:bottom w:val=\"none\"/></w:tblBorders>",
       cell,
       [](const Block& t) {
         // The three sides differ in line and colour, yet the block carries one colour for all of
         // them. The texts for each side stay empty here; BorderLookOfKeptStyles shows a call that
         // fills them.
         EXPECT_EQ(t.borderColor, "000000");
         EXPECT_TRUE(t.tableBorders.empty());
       }},
      {"a grid style draws black lines", "<w:tblStyle w:val=\"TableGrid\"/>", cell,
       [](const Block& t) { EXPECT_EQ(t.borderColor, "000000"); }},
      {"a grid style with nil borders draws none",
       "<w:tblStyle w:val=\"TableGrid\"/><w:tblBorders><w:top w:val=\"nil\"/></w:tblBorders>", cell,
       [](const Block& t) { EXPECT_EQ(t.borderColor, "none"); }},
      {"look bits", "<w:tblLook w:val=\"04A0\" w:noVBand=\"1\"/>", cell,
       [](const Block& t) { EXPECT_EQ(t.tableLook, 0x04A0u); }},
      {"look bit cleared", "<w:tblLook w:firstRow=\"0\"/>", cell, [](const Block& t) { EXPECT_EQ(t.tableLook, 0u); }},
      {"look without attributes", "<w:tblLook/>", cell, [](const Block& t) { EXPECT_FALSE(t.tableLook.has_value()); }},
      {"indent out of range", "<w:tblInd w:w=\"20000\" w:type=\"dxa\"/>", cell,
       [](const Block& t) { EXPECT_EQ(t.tableIndent, 0); }},
      {"floating position without its bad pair",
       "<w:tblpPr w:leftFromText=\"180\" w:vertAnchor=\"text\" w:tblpX=\"99999\" w:tblpY=\"10\"/>"
       "<w:tblOverlap w:val=\"never\"/>",
       cell,
       [](const Block& t) {
         // Only tblpX is dropped for its value of 99999; tblpY next to it stays. The overlap comes
         // from a separate element and is added to the same list, and the comparison covers the
         // order too.
         EXPECT_EQ(t.tableFloat, (std::vector<TextPair>{{"leftFromText", "180"}, {"vertAnchor", "text"},
                                                         {"tblpY", "10"}, {"overlap", "never"}}));
       }},
      {"cell margins and shading",
       "<w:tblCellMar><w:left w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar>",
       tr(tc("a", "<w:shd w:val=\"clear\" w:fill=\"D9E2F3\"/><w:tcMar><w:top w:w=\"-5\"/><w:start w:w=\"40\"/>"
                  "</w:tcMar><w:vAlign w:val=\"center\"/><w:noWrap/><w:textDirection w:val=\"btLr\"/>")),
       [](const Block& t) {
         // Four sides with left in the second place; -1 means that the side was not given, which
         // keeps it apart from a margin of 0.
         EXPECT_EQ(t.cellMargins, (std::vector<std::int32_t>{-1, 108, -1, -1}));
         const Cell& c = t.rows[0][0];
         EXPECT_EQ(c.shade, "D9E2F3");
         // The negative top margin counts as not given, and w:start goes into the place of the
         // left side.
         EXPECT_EQ(c.margins, (std::vector<std::int32_t>{-1, 40, -1, -1}));
         EXPECT_EQ(c.valign, "center");
         EXPECT_TRUE(c.noWrap);
         EXPECT_EQ(c.textDirection, "btLr");
       }},
      {"row heights", "",
       tr(tc("a"), "<w:trHeight w:val=\"400\" w:hRule=\"exact\"/><w:cantSplit/>") + tr(tc("b")),
       [](const Block& t) {
         // One entry for each row as soon as any row names a height, with 0 for a row that names
         // none.
         EXPECT_EQ(t.rowHeights, (std::vector<std::uint32_t>{400, 0}));
         // This list and the next hold row indexes, not flags: the 0 stands for the first row.
         // Reading it as false would turn the meaning round.
         EXPECT_EQ(t.rowExact, (std::vector<std::uint32_t>{0}));
         EXPECT_EQ(t.rowNoSplit, (std::vector<std::uint32_t>{0}));
       }},
      {"no heights, no margins", "", tr(tc("a")) + tr(tc("b")),
       [](const Block& t) {
         // With no height in any row the list is empty and not filled with zeros, so code that
         // reads it has to check the size before indexing by row.
         EXPECT_TRUE(t.rowHeights.empty());
         EXPECT_TRUE(t.rowExact.empty());
         EXPECT_TRUE(t.cellMargins.empty());
       }},
      {"exceptions change nothing", "", "<w:tr><w:tblPrEx><w:tblBorders><w:top w:val=\"single\"/></w:tblBorders>"
       "<w:tblW w:w=\"50%\" w:type=\"pct\"/></w:tblPrEx>" + tc("a") + "</w:tr>",
       [](const Block& t) {
         // The exceptions belong to a single row, so neither their width nor their border may show
         // on the whole table.
         EXPECT_EQ(t.tableWidth, "");
         EXPECT_EQ(t.borderColor, "none");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(table_of(tbl(c.rows, c.tblpr)));
  }
}

// Calls settle_table_borders directly on a hand-made state, with true as its second argument, so
// no document is needed to reach these results.
TEST(BodyTables, BorderLookOfKeptStyles) {
  TableState t = new_table_state();
  t.table_style_id = "Fancy";
  t.table_borders[0] = "single:4:auto";
  Block b;
  settle_table_borders(t, true, b);
  EXPECT_EQ(b.tableStyle, "Fancy");
  // Only the first side was set, but the list has a place for each of six, so a reader can index
  // it by side.
  EXPECT_EQ(b.tableBorders.size(), 6u);
  EXPECT_EQ(b.borderColor, "");

  TableState grid = new_table_state();
  // An id that merely contains Grid is enough to get black lines; it need not be TableGrid, and no
  // border is set in this state.
  grid.table_style_id = "MyGrid";
  Block g;
  settle_table_borders(grid, true, g);
  EXPECT_EQ(g.borderColor, "000000");
  EXPECT_EQ(g.tableStyleBorder, "000000");
  EXPECT_EQ(g.tableStyle, "MyGrid");
}

// A cell paragraph's own left stands against a centred style or centred defaults; where
// nothing under it aligns, left is Word's default and needs no saying.
TEST(BodyTables, ACellsLeftParagraphUnderACentredStyleStaysLeft) {
  const std::string centred_defaults =
      R"(<w:docDefaults><w:pPrDefault><w:pPr><w:jc w:val="center"/></w:pPr></w:pPrDefault></w:docDefaults>)";
  const std::string centred_style =
      R"(<w:style w:type="paragraph" w:styleId="Centred"><w:name w:val="Centred"/><w:pPr><w:jc w:val="center"/></w:pPr></w:style>)";
  // The paragraph's properties are passed in whole, because a case may need a w:pStyle together
  // with its own w:jc.
  auto cell = [](std::string ppr) { return "<w:tc><w:p><w:pPr>" + ppr + "</w:pPr><w:r><w:t>x</w:t></w:r></w:p></w:tc>"; };
  struct Case {
    const char* name;
    std::string styles;
    std::string ppr;
    // What the cell should state: empty means that it says nothing and the default, left, holds.
    std::string align;
  };
  // Start gives the same result as left. The two cases with left that differ only in their styles
  // are the heart of the test: the same w:jc must be written out over centred defaults and may be
  // dropped where nothing lies under it.
  const Case cases[] = {
      {"left under centred defaults", centred_defaults, R"(<w:jc w:val="left"/>)", "left"},
      {"start under centred defaults", centred_defaults, R"(<w:jc w:val="start"/>)", "left"},
      {"left under a centred style", centred_style, R"(<w:pStyle w:val="Centred"/><w:jc w:val="left"/>)", "left"},
      {"the style's centre", centred_style, R"(<w:pStyle w:val="Centred"/>)", "center"},
      {"left with nothing under it", "", R"(<w:jc w:val="left"/>)", ""},
      {"right of its own", centred_defaults, R"(<w:jc w:val="right"/>)", "right"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Document doc = import_body(tbl(tr(cell(c.ppr))), {{"word/styles.xml", word_part("w:styles", c.styles)}});
    ASSERT_EQ(doc.blocks.size(), 1u);
    ASSERT_EQ(doc.blocks[0].rows.size(), 1u);
    EXPECT_EQ(doc.blocks[0].rows[0][0].align, c.align);
  }
}

// One paragraph would normally leave the cell as runs, which have no place for a paragraph style.
// The heading therefore puts its cell into block form, while its plain neighbour stays as runs.
TEST(BodyTables, AHeadingInACellKeepsItsStyle) {
  // The outline level counts from 0, so 1 belongs to a second-level heading.
  const std::string styles = word_part(
      "w:styles", R"(<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/>)"
                  R"(<w:pPr><w:outlineLvl w:val="1"/></w:pPr></w:style>)");
  const std::string body = tbl(tr("<w:tc><w:p><w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr><w:r><w:t>Terms</w:t>"
                                  "</w:r></w:p></w:tc>" + tc("plain")));
  const Document doc = import_body(body, {{"word/styles.xml", styles}});
  ASSERT_EQ(doc.blocks.size(), 1u);
  const Block& t = doc.blocks[0];
  EXPECT_EQ(texts(t.rows), (Rows{{"[1 blocks]", "plain"}}));
  ASSERT_EQ(t.rows[0][0].blocks.size(), 1u);
  EXPECT_EQ(t.rows[0][0].blocks[0].style, "Heading2");
  EXPECT_EQ(run_texts(t.rows[0][0].blocks[0].runs), "Terms");
}

namespace {

// A heading keeps its style in a cell also when its style numbers it: the cell shows the
// heading with its number in front, as the body does.
TEST(BodyTables, HeadingsInCellsKeepTheirStyleInEveryForm) {
  const std::string styles = word_part(
      "w:styles", R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/>)"
                  R"(<w:pPr><w:numPr><w:numId w:val="1"/></w:numPr><w:outlineLvl w:val="0"/></w:pPr></w:style>)"
                  R"(<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/>)"
                  R"(<w:pPr><w:outlineLvl w:val="1"/></w:pPr></w:style>)");
  // The style and the list level point at each other: the style names list 1 and the level names
  // Heading1. The heading paragraph itself has no w:numPr, so its number can come only through the
  // style.
  const std::string numbering = word_part(
      "w:numbering", R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/>)"
                     R"(<w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/><w:pStyle w:val="Heading1"/></w:lvl></w:abstractNum>)"
                     R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)");
  auto heading = [](std::string style, std::string text) {
    return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
  };
  struct Case {
    const char* name;
    std::string body;
    std::string style;
  };
  const Case cases[] = {
      {"a heading numbered by its style", tbl(tr("<w:tc>" + heading("Heading1", "Scope") + "</w:tc>" + tc("plain"))),
       "Heading1"},
      {"a heading beside a plain paragraph", tbl(tr("<w:tc>" + heading("Heading2", "Terms") + "<w:p><w:r><w:t>text</w:t></w:r></w:p></w:tc>")),
       "Heading2"},
  };
  for (const Case& c : cases) {
    const Document doc = import_body(c.body, {{"word/styles.xml", styles}, {"word/numbering.xml", numbering}});
    std::vector<std::string> found;
    // A std::function and not a plain lambda, because the walk calls itself by name for the blocks
    // inside cells and inside other blocks.
    std::function<void(const std::vector<Block>&)> walk = [&](const std::vector<Block>& blocks) {
      for (const Block& b : blocks) {
        if (!b.style.empty() && b.style.starts_with("Heading")) found.push_back(b.style);
        // A numbered heading could also arrive as a list item, so the items' styles are collected
        // as well and the test does not depend on that form.
        for (const Item& i : b.items)
          if (i.style.starts_with("Heading")) found.push_back(i.style);
        for (const auto& row : b.rows)
          for (const Cell& cell : row) walk(cell.blocks);
        walk(b.blocks);
      }
    };
    walk(doc.blocks);
    // Compares the whole list, so a heading that is found twice fails just as one that lost its
    // style.
    EXPECT_EQ(found, std::vector<std::string>{c.style}) << c.name;
    // Only Heading1 is numbered. The level's text %1. gives "1.", and a space parts it from the
    // heading's own text.
    if (c.style == "Heading1") EXPECT_EQ(run_texts(doc.blocks[0].rows[0][0].blocks[0].runs), "1. Scope") << c.name;
  }
}

// A heading's number in words in a cell is spelt in the heading's language, else the
// document's: a French document's "Premier chapitre", a German heading's "Zweite chapitre".
TEST(BodyTables, NumbersInWordsInCellsAreSpeltInTheTextsLanguage) {
  // French is set for the whole document through the run defaults, and the first heading relies on
  // it by naming no language.
  const std::string styles = word_part(
      "w:styles", R"(<w:docDefaults><w:rPrDefault><w:rPr><w:lang w:val="fr-FR"/></w:rPr></w:rPrDefault></w:docDefaults>)"
                  R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/>)"
                  R"(<w:pPr><w:numPr><w:numId w:val="1"/></w:numPr><w:outlineLvl w:val="0"/></w:pPr></w:style>)");
  const std::string numbering = word_part(
      "w:numbering", R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/>)"
                     R"(<w:numFmt w:val="ordinalText"/><w:lvlText w:val="%1 chapitre"/><w:pStyle w:val="Heading1"/></w:lvl></w:abstractNum>)"
                     R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)");
  auto heading = [](std::string rpr, std::string text) {
    return "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:rPr>" + rpr + "</w:rPr><w:t>" + text + "</w:t></w:r></w:p>";
  };
  // The three headings share one list, so they count 1, 2, 3 down the rows, each in another
  // language.
  const std::string body = tbl(tr("<w:tc>" + heading("", "Les lacs") + "</w:tc>") +
                               tr("<w:tc>" + heading(R"(<w:lang w:val="de-DE"/>)", "Die Seen") + "</w:tc>") +
                               tr("<w:tc>" + heading(R"(<w:lang w:val="en-GB"/>)", "The rivers") + "</w:tc>"));
  const Document doc = import_body(body, {{"word/styles.xml", styles}, {"word/numbering.xml", numbering}});
  ASSERT_EQ(doc.blocks.size(), 1u);
  ASSERT_EQ(doc.blocks[0].rows.size(), 3u);
  std::vector<std::string> texts;
  // Takes the text from whichever form the cell has, since this test is about the words and not
  // about runs or blocks.
  for (const auto& row : doc.blocks[0].rows) texts.push_back(run_texts(row[0].blocks.empty() ? row[0].runs : row[0].blocks[0].runs));
  // Only the number is spelt in the heading's language. The word chapitre is part of the level's
  // own text and stays as it is in all three.
  EXPECT_EQ(texts, (std::vector<std::string>{"Premier chapitre Les lacs", "Zweite chapitre Die Seen", "Third chapitre The rivers"}));
}

}  // namespace

// Text in cells shows the Table look's font and size where its runs name none, and a Word
// file saved from the editor gives it the body's: where the two differ, a run in a cell keeps
// its own font and size, also when they equal the body's.
TEST(BodyTables, CellRunsKeepAFontOrSizeThatDiffersFromTheTableLook) {
  // Prose is Times New Roman 12 and holds most of the text, so it becomes the body. Normal, used
  // in the cell, is Calibri 11 from the defaults. Font and size both differ between the two, which
  // is the condition for the runs to keep theirs.
  const std::string styles = word_part(
      "w:styles",
      R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>)"
      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Prose"><w:name w:val="Prose"/><w:basedOn w:val="Normal"/>)"
      R"(<w:rPr><w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman"/><w:sz w:val="24"/></w:rPr></w:style>)");
  const auto run = [](std::string_view rpr, std::string_view text) {
    return "<w:r><w:rPr>" + std::string(rpr) + "</w:rPr><w:t>" + std::string(text) + "</w:t></w:r>";
  };
  const std::string serif = R"(<w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman"/>)";
  const std::string sans = R"(<w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/>)";
  // The paragraph names no style and so stands in Normal. Its five runs cover no property, a font
  // equal to the body's or the table's, and a size equal to the body's or the table's.
  const std::string cell = "<w:tc><w:p>" + run(serif, "serif") + run("", "plain") + run(sans, "sans") +
                           run(R"(<w:sz w:val="24"/>)", "twelve") + run(R"(<w:sz w:val="22"/>)", "eleven") +
                           "</w:p></w:tc>";
  const std::string prose = "<w:p><w:pPr><w:pStyle w:val=\"Prose\"/></w:pPr>" +
                            run(serif, "Most of the text of this document stands in prose paragraphs.") + "</w:p>";
  const Document doc = import_body(prose + tbl(tr(cell)) + prose, {{"word/styles.xml", styles}});
  EXPECT_EQ(doc.bodyFont, "Times New Roman");
  ASSERT_EQ(doc.blocks.size(), 3u);
  ASSERT_EQ(doc.blocks[0].runs.size(), 1u);
  // The contrast to the cell: the same font named directly on a run in the body is left out there,
  // while the cell's first run keeps it.
  EXPECT_EQ(doc.blocks[0].runs[0].font, "") << "the body's own font is the body's";
  const Block& t = doc.blocks[1];
  ASSERT_EQ(t.kind, "table");
  struct Want {
    std::string text, font;
    float size;
  };
  // Four runs from five: plain and sans both come out as Calibri 11 and are joined. Twelve keeps
  // its size although the body has the same, as the cells around it show 11.
  const std::vector<Want> want = {
      {"serif", "Times New Roman", 11}, {"plainsans", "Calibri", 11}, {"twelve", "Calibri", 12}, {"eleven", "Calibri", 11}};
  std::vector<Want> got;
  for (const quelt::docx::Run& r : t.rows.at(0).at(0).runs) got.push_back({r.text, r.font, r.sizePt});
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_EQ(got[i].font, want[i].font) << want[i].text;
    EXPECT_FLOAT_EQ(got[i].size, want[i].size) << want[i].text;
  }
}

// Word resolves a cell paragraph from the document defaults, then the table style's paragraph
// properties, then the paragraph's style: a grid style's "no space after" wins over the
// defaults' 8 pt, not over a paragraph style that names its own; a conditional part (the first
// row's) is not the whole table's, so the second row shows none of it.
TEST(BodyTables, CellParagraphsTakeTheTableStylesSpacing) {
  // In twentieths of a point: the defaults' 160 is 8 pt after, Spaced's 240 is 12, Base's 20 is 1
  // pt before, and the first row's 400 would be 20 pt after.
  const std::string styles = word_part(
      "w:styles",
      R"(<w:docDefaults><w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr>)"
      R"(</w:pPrDefault></w:docDefaults>)"
      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Spaced"><w:name w:val="Spaced"/><w:basedOn w:val="Normal"/>)"
      R"(<w:pPr><w:spacing w:after="240"/></w:pPr></w:style>)"
      R"(<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/></w:style>)"
      R"(<w:style w:type="table" w:styleId="Base"><w:name w:val="Base"/><w:pPr><w:spacing w:before="20"/></w:pPr></w:style>)"
      R"(<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:basedOn w:val="Base"/>)"
      R"(<w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>)"
      R"(<w:tblStylePr w:type="firstRow"><w:pPr><w:spacing w:after="400"/></w:pPr></w:tblStylePr></w:style>)");
  const auto para = [](std::string_view style, std::string_view text) {
    std::string out = "<w:p>";
    if (!style.empty()) out += "<w:pPr><w:pStyle w:val=\"" + std::string(style) + "\"/></w:pPr>";
    return out + "<w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
  };
  // Two paragraphs make the cell's block form, where each paragraph keeps its spacing.
  const std::string cell = "<w:tc>" + para("", "one") + para("Spaced", "two") + "</w:tc>";
  struct Case {
    const char* name;
    std::string tblpr;
    float before, after_plain, after_styled;
  };
  // With the grid style the plain paragraph takes 1 pt before from Base, through w:basedOn, and 0
  // after from TableGrid itself. Without it the defaults' 8 pt comes through. The styled paragraph
  // has 12 pt in both cases.
  const Case cases[] = {
      {"a grid style and its base", "<w:tblStyle w:val=\"TableGrid\"/>", 1, 0, 12},
      {"no style: the default table style, with no paragraph properties", "", 0, 8, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Document doc = import_body(tbl(tr(cell) + tr(cell), c.tblpr), {{"word/styles.xml", styles}});
    ASSERT_EQ(doc.blocks.size(), 1u);
    ASSERT_FALSE(doc.blocks[0].rows.empty());
    // Takes the last row because the first one is also under the firstRow part of the style.
    const auto& blocks = doc.blocks[0].rows.back()[0].blocks;
    ASSERT_EQ(blocks.size(), 2u);
    // The fallback of -1 tells a space that was not set from one of 0, so an expected 0 has to be
    // stated on the block.
    EXPECT_EQ(blocks[0].spaceBeforePt.value_or(-1), c.before);
    EXPECT_EQ(blocks[0].spaceAfterPt.value_or(-1), c.after_plain);
    EXPECT_EQ(blocks[1].spaceAfterPt.value_or(-1), c.after_styled);
  }
}

// Word adds a cell paragraph's space before and after to its row, one paragraph or several, an
// empty one too: a cell that has it keeps it in the block form; one without stays runs.
TEST(BodyTables, ACellKeepsTheSpaceAroundItsParagraphs) {
  // With no text the paragraph has no run at all, which is how the empty paragraph case is made.
  const auto para = [](std::string_view spacing, std::string_view text) {
    std::string out = "<w:p><w:pPr><w:spacing " + std::string(spacing) + "/></w:pPr>";
    if (!text.empty()) out += "<w:r><w:t>" + std::string(text) + "</w:t></w:r>";
    return out + "</w:p>";
  };
  struct Case {
    const char* name;
    std::string cell;
    std::size_t blocks;
    float before, after;
  };
  // 240, 120, 160 and 100 twentieths are 12, 6, 8 and 5 pt. Spaces written out as 0 count as no
  // space, so the last cell stays as runs.
  const Case cases[] = {
      {"one paragraph, space before and after", para("w:before=\"240\" w:after=\"120\"", "a"), 1, 12, 6},
      {"one paragraph, space after only", para("w:after=\"160\"", "a"), 1, 0, 8},
      {"an empty paragraph", para("w:before=\"100\"", ""), 1, 5, 0},
      {"no space", para("w:before=\"0\" w:after=\"0\"", "a"), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Block t = table_of(tbl(tr("<w:tc>" + c.cell + "</w:tc>" + tc("x"))));
    ASSERT_EQ(t.rows.size(), 1u);
    const Cell& cell = t.rows[0][0];
    ASSERT_EQ(cell.blocks.size(), c.blocks);
    // A cell without blocks has nothing further to check, and indexing its first block would be
    // out of range.
    if (!c.blocks) continue;
    EXPECT_EQ(cell.blocks[0].spaceBeforePt.value_or(-1), c.before);
    EXPECT_EQ(cell.blocks[0].spaceAfterPt.value_or(-1), c.after);
  }
}

// Cells show the Table look's line; a cell paragraph whose own line differs (a single-spaced
// style in a double-spaced grid style) says so, and its cell takes the block form to hold it.
TEST(BodyTables, ACellParagraphOfAnotherLineKeepsIt) {
  const std::string styles = word_part(
      "w:styles",
      R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/></w:rPr></w:rPrDefault></w:docDefaults>)"
      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Tight"><w:name w:val="Tight"/><w:pPr><w:spacing w:line="240" w:lineRule="auto"/></w:pPr></w:style>)"
      R"(<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/>)"
      R"(<w:pPr><w:spacing w:line="480" w:lineRule="auto"/></w:pPr></w:style>)");
  const std::string grid = "<w:tblStyle w:val=\"TableGrid\"/>";
  const std::string tight = "<w:tc><w:p><w:pPr><w:pStyle w:val=\"Tight\"/></w:pPr><w:r><w:t>t</w:t></w:r></w:p></w:tc>";
  // The first cell holds more text than the second, so Normal and not Tight is chosen for the
  // Table look. Were the lengths reversed, the look would follow Tight and the other cell would be
  // the one that differs.
  const Document doc = import_body(tbl(tr(tc("a plain cell with the most text") + tight), grid), {{"word/styles.xml", styles}});
  ASSERT_EQ(doc.blocks.size(), 1u);
  const auto& row = doc.blocks[0].rows.at(0);
  EXPECT_TRUE(row[0].blocks.empty()) << "a cell in the look's line stays runs";
  ASSERT_EQ(row[1].blocks.size(), 1u);
  // Tight's 240 is one line, shown as 1.22, against the grid style's two lines, shown as 2.44.
  EXPECT_EQ(row[1].blocks[0].lineHeight, "1.22");
  // Searches by name and does not assume a position, as the document may have looks for other
  // styles too.
  const auto table = std::find_if(doc.looks.begin(), doc.looks.end(), [](const StyleLook& l) { return l.style == "Table"; });
  ASSERT_NE(table, doc.looks.end());
  EXPECT_EQ(table->lineHeight, "2.44");
}

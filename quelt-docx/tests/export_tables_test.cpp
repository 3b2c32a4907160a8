// Tables: the grid, table, row and cell properties, nested blocks and content controls.
#include <gtest/gtest.h>

#include "export/setup.hpp"
#include "export/tables.hpp"
#include "export_test_support.hpp"

namespace export_test {
namespace {

// The result is the whole body, so it also holds the paragraph that the writer puts after a table.
std::string table_xml(std::string_view table) { return body(doc("{\"blocks\":[" + std::string(table) + "]}")); }

// Each case builds a table from JSON and looks for pieces of the body. Several pieces span
// neighbouring elements on purpose, because the order of elements inside the table, row and cell
// properties is fixed by the schema.
TEST(ExportTables, GridAndProperties) {
  struct Case {
    const char* what;
    std::string table;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  // Without usable widths the columns share 9072 evenly, so three get 3024 each, and a single 0 in
  // the list discards all the given widths. The ragged row skips two columns of 100 and 200, which
  // gives a gap of 300, and its text cell then takes the third column's width. The look 1184 is
  // hexadecimal 04A0, or 0400 + 0080 + 0020: no vertical bands, first column and first row. A
  // nested table gets its cell's 9072 less 216, which is 8856.
  std::vector<Case> cases = {
      {"no rows",
       R"({"kind":"table"})",
       {"<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol "
        "w:w=\"9072\"/></w:tblGrid></w:tbl><w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr></w:p>"},
       {"<w:tr>"}},
      {"a cell spanning two rows, a short row not padded",
       R"({"kind":"table","rows":[[{"rowspan":2,"runs":[{"text":"A"}]},{"runs":[{"text":"B"}]},{"runs":[{"text":"C"}]}],[{"runs":[{"text":"D"}]}]]})",
       {"<w:vMerge w:val=\"restart\"/>", "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"3024\" w:type=\"dxa\"/><w:vMerge/></w:tcPr><w:p/></w:tc><w:tc>"},
       {}},
      {"colspan 0 counts as 1, widths of the wrong kind fall back to even",
       R"({"kind":"table","colWidths":[1440,0,1440],"rows":[[{"colspan":0},{},{}]]})",
       {"<w:gridCol w:w=\"3024\"/><w:gridCol w:w=\"3024\"/><w:gridCol w:w=\"3024\"/>", "<w:tblW w:w=\"0\" w:type=\"auto\"/>"},
       {}},
      {"own widths and their sum",
       R"({"kind":"table","colWidths":[1000,2000],"rows":[[{},{}]]})",
       {"<w:tblW w:w=\"3000\" w:type=\"dxa\"/>", "<w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"2000\"/>"},
       {}},
      {"a share wins over widths",
       R"({"kind":"table","tableWidth":"pct:5000","colWidths":[1000],"rows":[[{}]]})",
       {"<w:tblW w:w=\"5000\" w:type=\"pct\"/>"},
       {}},
      {"indent limits",
       R"({"kind":"table","tableIndent":14400,"tableLayout":"fixed","tableRtl":true})",
       {"<w:bidiVisual/>", "<w:tblInd w:w=\"14400\" w:type=\"dxa\"/>", "<w:tblLayout w:type=\"fixed\"/>"},
       {}},
      {"indent out of range", R"({"kind":"table","tableIndent":-2881})", {}, {"tblInd"}},
      {"look bits",
       R"({"kind":"table","tableLook":1184})",
       {"<w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"1\" w:lastColumn=\"0\" w:noHBand=\"0\" "
        "w:noVBand=\"1\"/>"},
       {}},
      {"no borders", R"({"kind":"table","borderColor":"none"})",
       {"<w:tblBorders><w:top w:val=\"nil\"/><w:left w:val=\"nil\"/><w:bottom w:val=\"nil\"/><w:right w:val=\"nil\"/><w:insideH "
        "w:val=\"nil\"/><w:insideV w:val=\"nil\"/></w:tblBorders>"},
       {}},
      {"a colour name is no colour", R"({"kind":"table","borderColor":"red"})", {}, {"tblBorders"}},
      {"floating position, caption and description",
       R"({"kind":"table","tableFloat":[["tblpY","10"],["overlap","never"],["vertAnchor","page"],["tblpX","40000"]],"tableCaption":"  Cap & co  ","tableDescription":" "})",
       {"<w:tblpPr w:vertAnchor=\"page\" w:tblpY=\"10\"/><w:tblOverlap w:val=\"never\"/>",
        "<w:tblCaption w:val=\"Cap &amp; co\"/>"},
       {"tblpX", "tblDescription"}},
      {"header rows: repeated, shaded, bold",
       R"({"kind":"table","head":[[{"runs":[{"text":"h"}]},{"blocks":[{"kind":"p","runs":[{"text":"n"}]}]}]],"rows":[[{"runs":[{"text":"b"}]},{}]]})",
       {"<w:trPr><w:tblHeader/></w:trPr>", "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">h</w:t></w:r>",
        "<w:r><w:t xml:space=\"preserve\">n</w:t></w:r>", "<w:r><w:t xml:space=\"preserve\">b</w:t></w:r>"},
       {}},
      {"a header row's own shading goes back as its own",
       R"({"kind":"table","head":[[{"runs":[{"text":"h"}],"shade":"8BC34A"}]],"rows":[[{"runs":[{"text":"b"}]}]]})",
       {"<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"8BC34A\"/>"},
       {"EEF1F7"}},
      {"ragged rows",
       R"({"kind":"table","colWidths":[100,200,300,400],"rows":[[{"ragged":"before","colspan":2},{"runs":[{"text":"x"}]},{"ragged":"after"}]]})",
       {"<w:gridBefore w:val=\"2\"/><w:wBefore w:w=\"300\" w:type=\"dxa\"/><w:gridAfter w:val=\"1\"/><w:wAfter w:w=\"400\" w:type=\"dxa\"/>",
        "<w:tcW w:w=\"300\" w:type=\"dxa\"/>"},
       {"<w:tcW w:w=\"100\""}},
      {"row properties",
       R"({"kind":"table","rowHeights":[300,40000],"rowExact":[0],"rowNoSplit":[1],"rows":[[{}],[{}]]})",
       {"<w:trPr><w:trHeight w:val=\"300\" w:hRule=\"exact\"/></w:trPr>", "<w:trPr><w:cantSplit/></w:trPr>"},
       {"40000"}},
      {"cell properties",
       R"({"kind":"table","rows":[[{"shade":"aabbcc","noWrap":true,"margins":[100,-1,100,-1],"textDirection":"btLr","valign":"center","hideMark":true,"borders":["single:4:auto","nil","bad"]}]]})",
       {"<w:tcBorders><w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/><w:left w:val=\"nil\"/></w:tcBorders><w:shd "
        "w:val=\"clear\" w:color=\"auto\" w:fill=\"aabbcc\"/><w:noWrap/><w:tcMar><w:top w:w=\"100\" w:type=\"dxa\"/><w:bottom "
        "w:w=\"100\" w:type=\"dxa\"/></w:tcMar><w:textDirection w:val=\"btLr\"/><w:vAlign w:val=\"center\"/><w:hideMark/>"},
       {}},
      {"a cell whose blocks write nothing still holds a paragraph",
       R"({"kind":"table","rows":[[{"blocks":[{"kind":"equation"}]}]]})",
       {"</w:tcPr><w:p/></w:tc>"},
       {}},
      {"a nested table is written and followed by its paragraph",
       R"({"kind":"table","rows":[[{"blocks":[{"kind":"table","rows":[[{"runs":[{"text":"in"}]}]]}]}]]})",
       {"<w:tc><w:tcPr><w:tcW w:w=\"9072\" w:type=\"dxa\"/></w:tcPr><w:tbl>", "<w:gridCol w:w=\"8856\"/>"},
       {}},
  };
  for (const auto& c : cases) {
    std::string xml = table_xml(c.table);
    for (const auto& piece : c.in) EXPECT_TRUE(contains(xml, piece)) << c.what << "\n" << xml;
    for (const auto& piece : c.out) EXPECT_FALSE(contains(xml, piece)) << c.what << "\n" << xml;
  }
}

TEST(ExportTables, Spans) {
  // The first cell covers three rows, but its list of borders for the rows below has one entry. It
  // serves the second row, and the third row is left without borders of its own.
  auto d = doc(R"({"blocks":[{"kind":"table","rows":[
      [{"rowspan":3,"underBorders":[["nil"]]},{}],[{}],[{}]]}]})");
  // The grid adds a continuation entry wherever a cell from above reaches down. The second and
  // third rows hold one cell each in the document and two entries in the grid.
  auto grid = docx::resolve_table_spans(docx::table_rows(d.blocks[0]));
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->columns, 2u);
  ASSERT_EQ(grid->rows.size(), 3u);
  auto* first = std::get_if<docx::GridContinuation>(&grid->rows[1][0]);
  auto* second = std::get_if<docx::GridContinuation>(&grid->rows[2][0]);
  // Both pointers are null when an entry is an ordinary cell, so this must hold before they are
  // followed below.
  ASSERT_TRUE(first && second);
  ASSERT_NE(first->borders, nullptr);
  EXPECT_EQ((*first->borders)[0], "nil");
  EXPECT_EQ(second->borders, nullptr);

  // colspan 5000 counts as 1000 and widens the grid to 1000 columns.
  auto wide = doc(R"({"blocks":[{"kind":"table","rows":[[{"colspan":5000}]]}]})");
  // The clamped span counts for the width of the grid, so one cell alone makes 1000 columns, and
  // the writer emits a gridCol for each.
  EXPECT_EQ(docx::resolve_table_spans(docx::table_rows(wide.blocks[0]))->columns, 1000u);
  EXPECT_EQ(count(table_xml(R"({"kind":"table","rows":[[{"colspan":5000}]]})"), "<w:gridCol "), 1000u);
  // Limits: too wide, too many entries.
  EXPECT_FALSE(docx::resolve_table_spans(docx::table_rows(wide.blocks[0]), 999));
  // The column limit of 100 is no obstacle for this table of two columns. It is refused because 3
  // rows of 2 entries make 6, which is more than the 4 allowed. In the check before it, 1000
  // columns exceed 999.
  EXPECT_FALSE(docx::resolve_table_spans(docx::table_rows(d.blocks[0]), 100, 4));
}

TEST(ExportTables, ATableTooLargeIsRefusedWithASentence) {
  docx::Document d;
  docx::Block& table = d.blocks.emplace_back(docx::new_block());
  table.kind = "table";
  // One row of 11 cells, each with the largest span of 1000, makes 11000 columns. That passes the
  // column limit while staying far below the limit on cells, so one limit is tested by itself.
  table.rows.emplace_back(11, docx::Cell{});
  for (auto& cell : table.rows[0]) cell.colspan = 1000;
  auto built = docx::build_docx_entries(d, kTime);
  // The whole export fails and no table is cut down to fit. The error is a complete sentence that
  // also says what happened to the files.
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(),
            "the Word file was not written, and the original is untouched: a table is larger than a Word table can be "
            "(more than 10000 columns, or more than 1000000 cells in all)");
}

TEST(ExportTables, ContentControlLayers) {
  // Properties are vetted by the kept-part checks: refused ones open no layer, and the
  // rows are written without a control around them.
  docx::DocxExportState state;
  // The stack holds the keys of the controls that are open now, outermost first. A call compares
  // it with the layers wanted next, returns the markup that leads from one to the other, and
  // updates the stack to match.
  std::vector<std::string> stack;
  std::unordered_set<std::string> used;
  // A refused layer must not reach the stack, or a later call would write a closing tag for a
  // control that was never opened.
  EXPECT_EQ(docx::write_content_control(state, stack, used, {{"z", "<w:sdtPr><w:docPartObj/></w:sdtPr>"}}), "");
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(docx::write_content_control(state, stack, used, {{"a", "<w:sdtPr/>"}}), "<w:sdt><w:sdtPr/><w:sdtContent>");
  EXPECT_EQ(stack, std::vector<std::string>{"a"});
  stack = {"a", "b"};
  // The layer "a" is open and still wanted, so it is neither closed nor opened again, and one
  // closing pair, for "b", is written.
  EXPECT_EQ(docx::write_content_control(state, stack, used, {{"a", "<w:sdtPr/>"}}), "</w:sdtContent></w:sdt>");
  EXPECT_EQ(stack, std::vector<std::string>{"a"});
  // An empty list of layers closes whatever is still open, which is how a run of controls is
  // brought to its end.
  EXPECT_EQ(docx::write_content_control(state, stack, used, {}), "</w:sdtContent></w:sdt>");
  EXPECT_TRUE(stack.empty());
}

}  // namespace
}  // namespace export_test

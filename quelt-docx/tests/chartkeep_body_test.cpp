// Charts of a Word body as the reader brings them in: drawn from their data, their Word
// parts kept, chartEx charts kept on their fallback picture, and what is counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export/export.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "quelt-container/src/base64.hpp"

namespace {

namespace docx = quelt::docx;
using quelt::test::import_body;
using quelt::test::Parts;
using quelt::test::relationships;

// Builds small Word documents in memory, imports them and checks what becomes of their charts.
// String builders make the drawing markup, chart_parts supplies the package parts that markup
// points to by relationship id, and import_body turns the two into a Document. The tests then look
// at the blocks, at their chart data and kept parts, and at the import notes. Two tests also write
// the document out again, one to read it back and one to search the written XML. The relationship
// ids are the link between markup and parts, so a changed id must change in both places.
constexpr const char* kNs =
    R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture")"
    R"( xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart")";
// Serves both as the graphicData uri and as the cx namespace, so markup built from it always
// agrees on the two.
const std::string kEx = "http://schemas.microsoft.com/office/drawing/2014/chartex";
// The eight-byte PNG signature followed by filler: enough to look like a PNG by its first bytes,
// but with no image in it to decode.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "tiny";

// One column series, Sales, with the values 3 and 4.5. The first category is HTML written with
// entities, so a test can see that it arrives as plain text. The rId1 in externalData has to match
// the workbook's relationship in chart_parts.
const std::string kChartPart =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<c:chart><c:plotArea><c:barChart><c:barDir val="col"/><c:ser><c:idx val="0"/><c:tx><c:strRef><c:strCache><c:pt idx="0"><c:v>Sales</c:v></c:pt></c:strCache></c:strRef></c:tx>)"
    R"(<c:cat><c:strRef><c:strCache><c:ptCount val="2"/><c:pt idx="0"><c:v>&lt;img src=x onerror=alert(1)&gt;</c:v></c:pt><c:pt idx="1"><c:v>East</c:v></c:pt></c:strCache></c:strRef></c:cat>)"
    R"(<c:val><c:numRef><c:numCache><c:ptCount val="2"/><c:pt idx="0"><c:v>3</c:v></c:pt><c:pt idx="1"><c:v>4.5</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart>)"
    R"(<c:externalData r:id="rId1"><c:autoUpdate val="0"/></c:externalData></c:chartSpace>)";
// The chart XML never mentions this part; it is reachable just through rId2 in the chart's
// relationships, so keeping it shows that those relationships are followed.
const std::string kStyle = R"(<cs:chartStyle xmlns:cs="http://schemas.microsoft.com/office/drawing/2012/chartStyle" id="201"/>)";

// A minimal zip standing in for the embedded workbook. The macro variant differs by one entry,
// xl/vbaProject.bin, while its name and content type in chart_parts stay those of a plain xlsx, so
// macros can be noticed only from inside the zip.
std::string workbook(bool vba) {
  using quelt::test::entry;
  std::vector<quelt::container::ZipEntrySource> e = {entry("[Content_Types].xml", "<Types/>"), entry("xl/workbook.xml", "<w/>")};
  if (vba) e.push_back(entry("xl/vbaProject.bin", "x"));
  return quelt::test::make_zip(e);
}

// Gives a run, not a paragraph, so callers can put text beside it in the same w:p. Sizes are in
// EMU, 9525 to a pixel at 96 dpi: 952500 by 476250 is 100 by 50 pixels. An id that chart_parts
// does not define makes a chart whose part cannot be found.
std::string chart_drawing(long cx, long cy, bool anchored, const std::string& id = "rIdC") {
  const std::string extent = "<wp:extent cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/>";
  const std::string graphic =
      R"(<wp:docPr id="3" name="Chart 1"/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart r:id=")" +
      id + R"("/></a:graphicData></a:graphic>)";
  if (!anchored) return std::string("<w:r><w:drawing") + kNs + "><wp:inline>" + extent + graphic + "</wp:inline></w:drawing></w:r>";
  // The floating form is aligned right with square wrapping on both sides; this is the form for
  // which the first test expects a wrap value, where the inline form has none.
  return std::string("<w:r><w:drawing") + kNs +
         R"(><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="2" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">)"
         R"(<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:align>right</wp:align></wp:positionH>)"
         R"(<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>)" +
         extent + R"(<wp:wrapSquare wrapText="bothSides"/>)" + graphic + "</wp:anchor></w:drawing></w:r>";
}

// A chartEx chart as alternate content: the choice points to the chart part through rIdX, the
// fallback holds a picture of the same size. Passing an undefined picture_rel leaves the chart
// intact but its fallback without a picture.
std::string chartex_run(const std::string& picture_rel = "rIdP") {
  return std::string("<w:r><mc:AlternateContent><mc:Choice xmlns:cx1=\"http://schemas.microsoft.com/office/drawing/2015/9/8/chartex\" Requires=\"cx1\">") +
         "<w:drawing" + kNs + "><wp:inline><wp:extent cx=\"952500\" cy=\"476250\"/><wp:docPr id=\"4\" name=\"x\"/><a:graphic><a:graphicData uri=\"" + kEx +
         "\"><cx:chart xmlns:cx=\"" + kEx + "\" r:id=\"rIdX\"/></a:graphicData></a:graphic></wp:inline></w:drawing></mc:Choice><mc:Fallback>" +
         "<w:drawing" + kNs + R"(><wp:inline><wp:extent cx="952500" cy="476250"/><wp:docPr id="5" name="p"/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr><pic:cNvPr id="1" name="p"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=")" +
         picture_rel + R"("/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></mc:Fallback></mc:AlternateContent></w:r>)";
}

// One package serves all the tests, whichever charts their markup uses. Targets are relative to
// the part that owns them, so ../embeddings/Book1.xlsx from word/charts means
// word/embeddings/Book1.xlsx. The flag changes the workbook's bytes and nothing else.
Parts chart_parts(bool vba = false) {
  return {
      {"[Content_Types].xml",
       R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/>)"
       R"(<Default Extension="xlsx" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"/>)"
       R"(<Override PartName="/word/charts/chart1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawingml.chart+xml"/>)"
       R"(<Override PartName="/word/charts/style1.xml" ContentType="application/vnd.ms-office.chartstyle+xml"/>)"
       R"(<Override PartName="/word/charts/chartEx1.xml" ContentType="application/vnd.ms-office.chartex+xml"/></Types>)"},
      {"word/_rels/document.xml.rels",
       relationships(R"(<Relationship Id="rIdC" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart" Target="charts/chart1.xml"/>)"
                     R"(<Relationship Id="rIdX" Type="http://schemas.microsoft.com/office/2014/relationships/chartEx" Target="charts/chartEx1.xml"/>)"
                     R"(<Relationship Id="rIdP" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/p.png"/>)")},
      {"word/charts/chart1.xml", kChartPart},
      {"word/charts/_rels/chart1.xml.rels",
       relationships(R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/package" Target="../embeddings/Book1.xlsx"/>)"
                     R"(<Relationship Id="rId2" Type="http://schemas.microsoft.com/office/2011/relationships/chartStyle" Target="style1.xml"/>)")},
      {"word/charts/style1.xml", kStyle},
      {"word/embeddings/Book1.xlsx", workbook(vba)},
      {"word/charts/chartEx1.xml", "<cx:chartSpace xmlns:cx=\"" + kEx + "\"><cx:chart/></cx:chartSpace>"},
      {"word/media/p.png", kPng},
  };
}

// Looks at top-level blocks only, not inside cells or text boxes, and gives the first match or
// null. The pointer goes into the document's own vector, so the document must outlive it and its
// blocks must not be added to or removed meanwhile.
const docx::Block* find_kind(const docx::Document& d, const std::string& kind) {
  const auto it = std::find_if(d.blocks.begin(), d.blocks.end(), [&](const docx::Block& b) { return b.kind == kind; });
  return it == d.blocks.end() ? nullptr : &*it;
}

// Matches the beginning of a note, so a test can leave out the tail of a long one. An empty start
// matches any note at all, which is why the case tables test for an empty string before calling
// this.
bool has_note(const docx::Document& d, const std::string& start) {
  return std::any_of(d.importNotes.begin(), d.importNotes.end(), [&](const std::string& n) { return n.starts_with(start); });
}

TEST(ChartKeepBody, ADrawingMLChartComesInDrawnAndKept) {
  struct Case {
    const char* what;
    std::string body;
    bool vba;
    // The expected size in pixels. It is compared exactly, which works because the sizes are whole
    // numbers that a float holds without rounding.
    float w, h;
    bool wrap;
    bool kept;
    const char* note;  // a notice that must be there, or ""
  };
  // The sizes are multiplied out from pixels: 576 * 9525 is 5486400 EMU and must come back as 576.
  // The 10 by 10 chart must come back as 560 by 300 instead of its own size.
  const Case cases[] = {
      {"anchored, 576 by 336", "<w:p>" + chart_drawing(576 * 9525, 336 * 9525, true) + "</w:p>", false, 576, 336, true, true, ""},
      {"10 by 10 takes the editor's size", "<w:p>" + chart_drawing(10 * 9525, 10 * 9525, false) + "</w:p>", false, 560, 300, false, true,
       ""},
      {"a workbook with macros: drawn, not kept", "<w:p>" + chart_drawing(576 * 9525, 336 * 9525, false) + "</w:p>", true, 576, 336,
       false, false, "1 chart will go to Word as a picture when saved: its workbook has macros"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const docx::Document d = import_body(c.body, chart_parts(c.vba));
    const docx::Block* b = find_kind(d, "chart");
    // Stops the test before the pointer is used; the cases after a failing one are then not run.
    ASSERT_NE(b, nullptr);
    // Holds for the macro case too: refusing to keep the parts must not cost the chart its data.
    ASSERT_TRUE(b->chart.has_value());
    EXPECT_EQ(b->chart->type, "column");
    EXPECT_EQ(b->chart->columns, (std::vector<std::string>{"Category", "Sales"}));
    ASSERT_EQ(b->chart->rows.size(), 2u);
    EXPECT_EQ(b->chart->rows[0][0], "<img src=x onerror=alert(1)>");  // as text; the page escapes it
    EXPECT_EQ(b->widthPx, c.w);
    EXPECT_EQ(b->heightPx, c.h);
    EXPECT_EQ(b->wrap.has_value(), c.wrap);
    EXPECT_EQ(b->chartPart.has_value(), c.kept);
    if (c.kept) {
      EXPECT_EQ(b->chartPart->id, "chart1");
      // The whole part must be unchanged, XML declaration and relationship ids included, not
      // merely equivalent XML.
      EXPECT_EQ(b->chartPart->xml, kChartPart);
      // The workbook and the style, under their bare file names without folders, in the order in
      // which the chart's relationships list them.
      ASSERT_EQ(b->chartPart->media.size(), 2u);
      EXPECT_EQ(b->chartPart->media[0].name, "Book1.xlsx");
      EXPECT_EQ(b->chartPart->media[1].name, "style1.xml");
    }
    if (*c.note) EXPECT_TRUE(has_note(d, c.note));
  }
}

// The kinds of the blocks a table's first cell, or a text box, holds, in order.
std::vector<std::string> kinds_in(const docx::Document& d) {
  std::vector<std::string> out;
  for (const docx::Block& b : d.blocks) {
    // The outer block's own kind is not reported, only what it holds. Anything other than a table
    // with a first cell falls back to the block's inner blocks, which is how a text box is read.
    const std::vector<docx::Block>* inner = &b.blocks;
    if (b.kind == "table" && !b.rows.empty() && !b.rows[0].empty()) inner = &b.rows[0][0].blocks;
    for (const docx::Block& i : *inner) {
      // A table inside the cell adds its own kind and then the kinds in its first cell, indented
      // by two spaces, so a paragraph followed by a nested table with a chart gives p, table, and
      // chart with the indent. Tables nested deeper are not opened.
      out.push_back(i.kind);
      if (i.kind == "table" && !i.rows.empty())
        for (const docx::Block& j : i.rows[0][0].blocks) out.push_back("  " + j.kind);
    }
  }
  return out;
}

// Charts in table cells and text boxes stand where they were, and a save gives them back.
TEST(ChartKeepBody, ChartsInCellsAndTextBoxes) {
  const std::string chart = chart_drawing(952500, 476250, false);
  const auto cell = [](const std::string& inner) { return "<w:tbl><w:tr><w:tc>" + inner + "</w:tc></w:tr></w:tbl>"; };
  const std::string box_start = std::string("<w:p><w:r><w:pict") +
                                " xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:shape style=\"width:200pt;height:100pt\"><v:textbox><w:txbxContent>";
  const std::string box_end = "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>";
  struct Case {
    const char* what;
    std::string body;
    // The order is that of the imported blocks, which can differ from the text: a chart after the
    // word See in one paragraph gives chart and then p. The empty paragraph that closes the cell
    // after a nested table is not listed.
    std::vector<std::string> kinds;
  } cases[] = {
      {"alone in a cell", cell("<w:p>" + chart + "</w:p>"), {"chart"}},
      {"after a paragraph of a cell", cell("<w:p><w:r><w:t>Sales</w:t></w:r></w:p><w:p>" + chart + "</w:p>"), {"p", "chart"}},
      {"with words in its paragraph", cell("<w:p><w:r><w:t>See</w:t></w:r>" + chart + "</w:p>"), {"chart", "p"}},
      {"in a nested table's cell", cell("<w:p/>" + cell("<w:p>" + chart + "</w:p>") + "<w:p/>"), {"p", "table", "  chart"}},
      {"in a text box", box_start + "<w:p><w:r><w:t>Box</w:t></w:r></w:p><w:p>" + chart + "</w:p>" + box_end, {"p", "chart"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const docx::Document d = import_body(c.body, chart_parts());
    EXPECT_EQ(kinds_in(d), c.kinds);
    // The prefix names a count of one, which is enough here because each case holds exactly one
    // chart.
    EXPECT_FALSE(has_note(d, "1 chart was left out"));
    auto package = docx::write_docx_package(d, "2026-01-01T00:00:00Z");
    ASSERT_TRUE(package.has_value()) << package.error();
    // read_docx takes a path, so the saved bytes have to go through a file before they can be read
    // back.
    quelt::test::ScratchDir dir;
    auto again = docx::read_docx(dir.write("again.docx", *package));
    ASSERT_TRUE(again.has_value()) << again.error();
    // Compared with the same list as the first import, so a chart that moved, vanished or came
    // back as a picture on saving fails here.
    EXPECT_EQ(kinds_in(*again), c.kinds) << "after a save";
  }
  // rIdNone has no relationship in chart_parts, so the chart cannot be resolved and must be
  // reported instead of disappearing silently.
  const docx::Document missing = import_body(cell("<w:p>" + chart_drawing(952500, 476250, false, "rIdNone") + "</w:p>"), chart_parts());
  EXPECT_TRUE(has_note(missing, "1 chart was left out: its part is missing or cannot be read, or it is of a kind Tavlen does not draw"));
}

// A kept chartEx chart goes back as the chart with its picture as the fallback, and the
// fallback picture keeps the outline it has, as any picture does.
TEST(ChartKeepBody, AChartExFallbackPictureKeepsItsOutline) {
  struct Case {
    const char* what;
    // The outline colour as hex digits; empty means no outline.
    std::string line;
    bool outlined;
  } cases[] = {{"outlined", "1F4E79", true}, {"without an outline", "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    docx::Document d = import_body("<w:p>" + chartex_run() + "</w:p>", chart_parts());
    // find_kind gives a const pointer, and this block is changed below, so the search is repeated
    // here on the mutable document.
    const auto image = std::find_if(d.blocks.begin(), d.blocks.end(), [](const docx::Block& b) { return b.kind == "image"; });
    ASSERT_NE(image, d.blocks.end());
    ASSERT_TRUE(image->chartPart.has_value());
    image->boxLine = c.line;
    // The width is set in both cases, so the second also shows that a width without a colour draws
    // no outline.
    image->boxLineWidth = 2;
    auto package = docx::write_docx_package(d, "2026-01-01T00:00:00Z");
    ASSERT_TRUE(package.has_value()) << package.error();
    std::string document;
    for (const auto& [name, bytes] : export_test::unzip(*package))
      if (name == "word/document.xml") document = bytes;
    const auto fallback = document.find("<mc:Fallback>");
    ASSERT_NE(document.find("Requires=\"cx1\""), std::string::npos);
    // Needed before the search below: a find that starts at npos finds nothing, so without this
    // check the case with no outline would pass even if no fallback had been written.
    ASSERT_NE(fallback, std::string::npos);
    // Searching from the fallback onward means that a colour written in the chart's choice does
    // not count as the picture's outline.
    EXPECT_EQ(document.find("<a:srgbClr val=\"1F4E79\"/>", fallback) != std::string::npos, c.outlined) << document;
  }
}

TEST(ChartKeepBody, ChartsOffTheBodyAndChartEx) {
  {
    const docx::Document d = import_body("<w:p>" + chartex_run() + "</w:p>", chart_parts());
    // A kept chartEx chart is an image block carrying a chartPart, where a DrawingML chart is a
    // chart block.
    const docx::Block* b = find_kind(d, "image");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->chartPart.has_value());
    EXPECT_EQ(b->chartPart->id, "chartex1");
  }
  {
    // A chartEx picture taken into a line of text keeps only the picture.
    const docx::Document d = import_body("<w:p><w:r><w:t>Before</w:t></w:r>" + chartex_run() + "</w:p>", chart_parts());
    // The picture has become part of the paragraph, so no top-level image block exists that could
    // carry the chart's parts.
    EXPECT_EQ(find_kind(d, "image"), nullptr);
    EXPECT_TRUE(has_note(d, "1 chart will go to Word as a picture when saved: it stands in a line of text"));
  }
  {
    // A fallback without a picture: the chart's parts go, and the notice says so.
    const docx::Document d = import_body("<w:p>" + chartex_run("rIdNone") + "</w:p>", chart_parts());
    EXPECT_TRUE(has_note(d, "1 chart will go to Word as a picture when saved: it uses parts"));
  }
  {
    // A DrawingML chart and a chartEx one number their ids in one count.
    const docx::Document d = import_body("<w:p>" + chart_drawing(952500, 476250, false) + "</w:p><w:p>" + chartex_run() + "</w:p>",
                                         chart_parts());
    const docx::Block* b = find_kind(d, "image");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->chartPart.has_value());
    // The first chart takes number 1, so this one is chartex2 although it is the first chartEx in
    // the document.
    EXPECT_EQ(b->chartPart->id, "chartex2");
  }
}

// A paragraph whose one run holds alternate content.
std::string alternate(const std::string& choices, const std::string& fallback) {
  // Both arguments go straight into the run, so the fallback must be run content such as a drawing
  // or w:t. Several choices can be passed joined together, in the order they are to be considered.
  return "<w:p><w:r><mc:AlternateContent>" + choices + "<mc:Fallback>" + fallback + "</mc:Fallback></mc:AlternateContent></w:r></w:p>";
}

// The fallback picture of chartex_run without the run around it, so that it can stand in a choice
// as well as in a fallback.
std::string picture_drawing() {
  return std::string("<w:drawing") + kNs +
         R"(><wp:inline><wp:extent cx="952500" cy="476250"/><wp:docPr id="5" name="p"/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr><pic:cNvPr id="1" name="p"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdP"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>)";
}

// Covers which branch of alternate content is read and what is counted. A choice with a readable
// picture wins, even after one that was passed over; otherwise the fallback is used. A passed-over
// chartEx counts as a chart and never also as an unread drawing, and an unread drawing counts only
// if its fallback gave a picture.
TEST(ChartKeepBody, ChoicesPassedOverAndTheirFallbacks) {
  const std::string ink = R"(<mc:Choice Requires="w16"><w:drawing><a:graphic><a:graphicData uri="urn:ink"><w16:ink/></a:graphicData></a:graphic></w:drawing></mc:Choice>)";
  // The chart's uri is the one chartex_run uses, but Requires says cx2, so the chart is recognised
  // and counted without its parts being kept.
  const std::string chartex2 = "<mc:Choice Requires=\"cx2\"><w:drawing><a:graphic><a:graphicData uri=\"" + kEx +
                               "\"><cx:chart r:id=\"rIdX\"/></a:graphicData></a:graphic></w:drawing></mc:Choice>";
  std::string deep;
  // Wraps from the inside out to 600 nested elements. The choice holds nothing readable, yet at
  // this depth it must be taken as read, so the fallback's picture stays out and nothing is
  // counted.
  for (int i = 0; i < 600; ++i) deep = "<x:a>" + deep + "</x:a>";
  struct Case {
    const char* what;
    std::string body;
    bool image;         // the fallback's picture came in
    const char* note;   // a notice that must be there, or ""
    const char* never;  // a notice that must not be there, or ""
  };
  // Requires is a list separated by spaces, and a14 cx3 on an empty choice is enough to count a
  // chart. In the last case the image comes from the second paragraph; the first has no fallback
  // but its chart must still be counted, and the ink must not raise that count to two.
  const Case cases[] = {
      {"an unknown drawing: its fallback picture, counted", alternate(ink, picture_drawing()), true,
       "1 drawing in a form Tavlen does not read came in as the picture Word keeps for it", ""},
      {"a chartEx under another Requires: a chart as a picture", alternate(chartex2, picture_drawing()), true,
       "1 chart will go to Word as a picture when saved: it uses parts", "1 drawing in a form"},
      {"an empty choice that needs chartEx counts as one", alternate("<mc:Choice Requires=\"a14 cx3\"/>", picture_drawing()), true,
       "1 chart will go to Word as a picture when saved: it uses parts", "1 drawing in a form"},
      {"a fallback without a picture counts nothing", alternate(ink, "<w:t>words</w:t>"), false, "", "1 drawing in a form"},
      {"a choice with a picture is read and its fallback skipped",
       alternate("<mc:Choice Requires=\"wps\">" + picture_drawing() + "</mc:Choice>", "<w:t>fallback</w:t>"), true, "",
       "1 drawing in a form"},
      {"a second choice after one passed over is read",
       alternate(ink + "<mc:Choice Requires=\"wps\">" + picture_drawing() + "</mc:Choice>", "<w:t>fallback</w:t>"), true, "",
       "1 drawing in a form"},
      {"a choice deeper than the scan goes is read", alternate("<mc:Choice Requires=\"x\">" + deep + "</mc:Choice>", picture_drawing()),
       false, "", "1 drawing in a form"},
      {"a chartEx choice with no fallback is counted",
       "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"cx1\"><w:drawing><a:graphic><a:graphicData uri=\"" + kEx +
           "\"><cx:chart r:id=\"rIdX\"/></a:graphicData></a:graphic></w:drawing></mc:Choice></mc:AlternateContent></w:r></w:p>" +
           alternate(ink, picture_drawing()),
       true, "1 chart will go to Word as a picture when saved: it uses parts", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const docx::Document d = import_body(c.body, chart_parts());
    const docx::Block* b = find_kind(d, "image");
    EXPECT_EQ(b != nullptr, c.image);
    // None of these pictures may carry chart parts, including those that stand in for a chartEx
    // chart.
    if (b) EXPECT_FALSE(b->chartPart.has_value());
    if (*c.note) EXPECT_TRUE(has_note(d, c.note));
    // Without the test for an empty string this would fail whenever the import left any note at
    // all.
    if (*c.never) EXPECT_FALSE(has_note(d, c.never));
  }
}

}  // namespace

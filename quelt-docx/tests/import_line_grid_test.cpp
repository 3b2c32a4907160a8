// A section's line grid: paragraphs that snap to it take whole pitches per line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export.hpp"
#include "import/line_grid.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"

namespace quelt::test {
namespace {

// The pitch is in twentieths of a point, so 312 is 15.6 pt, the height many rows below expect. As
// the last element of a body it sets the section of the paragraphs before it, so the tests append
// it after them.
constexpr const char* kGrid = R"(<w:sectPr><w:docGrid w:type="lines" w:linePitch="312"/></w:sectPr>)";

// The properties go into w:pPr as raw XML, so a caller can pass spacing, a style, numbering or
// even a w:sectPr that ends a section at this paragraph. The size is in half-points: 21 is 10.5 pt
// and 48 is 24 pt. The font is named so that the unsnapped height does not hang on a default font.
std::string para(std::string_view ppr, int half_points) {
  return "<w:p><w:pPr>" + std::string(ppr) + "</w:pPr><w:r><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/><w:sz w:val=\"" +
         std::to_string(half_points) + "\"/></w:rPr><w:t>Line</w:t></w:r></w:p>";
}

std::string first_line_height(const std::string& body) {
  const docx::Document d = import_body(body);
  // An import without blocks gives a text that no height equals, where front() on an empty vector
  // would be undefined.
  if (d.blocks.empty()) return "<none>";
  // The text is copied out because the document that holds it ends with this function.
  return std::string(d.blocks.front().lineHeight);
}

TEST(LineGrid, ParagraphLinesTable) {
  struct Row {
    const char* name;
    const char* ppr;
    int half_points;
    const char* section;
    const char* expected;  // nullptr: as without a grid
  };
  // A line is rounded up to whole pitches of 15.6 pt: 24 pt text is over one pitch and takes 31.2
  // pt, and so does a minimum of 400 twentieths, 20 pt. An automatic multiple scales the pitch
  // instead of rounding: 360/240 is 1.5, and 1.5 times 15.6 is 23.4. The rows with nullptr are the
  // ways out of the grid, by the paragraph, by the grid's type or by a pitch of 0.
  const Row rows[] = {
      {"10.5 pt text takes one pitch", "", 21, kGrid, "15.6pt"},
      {"24 pt text takes two pitches", "", 48, kGrid, "31.2pt"},
      {"one and a half lines of a pitch", R"(<w:spacing w:line="360" w:lineRule="auto"/>)", 21, kGrid, "23.4pt"},
      {"at least 20 pt takes two pitches", R"(<w:spacing w:line="400" w:lineRule="atLeast"/>)", 21, kGrid, "31.2pt"},
      {"snapToGrid off keeps the font's line", R"(<w:snapToGrid w:val="0"/>)", 21, kGrid, nullptr},
      {"an exact line is not snapped", R"(<w:spacing w:line="240" w:lineRule="exact"/>)", 21, kGrid, nullptr},
      {"linesAndChars is a line grid", "", 21, R"(<w:sectPr><w:docGrid w:type="linesAndChars" w:linePitch="312"/></w:sectPr>)",
       "15.6pt"},
      {"a default grid is none", "", 21, R"(<w:sectPr><w:docGrid w:type="default" w:linePitch="312"/></w:sectPr>)", nullptr},
      {"a pitch of nothing is none", "", 21, R"(<w:sectPr><w:docGrid w:type="lines" w:linePitch="0"/></w:sectPr>)", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string got = first_line_height(para(row.ppr, row.half_points) + row.section);
    // The same paragraph under a section without a grid gives the font's own line, so the rows
    // that do not snap need no font metrics written into the table.
    const std::string plain = first_line_height(para(row.ppr, row.half_points) + "<w:sectPr/>");
    if (row.expected) {
      EXPECT_EQ(got, row.expected);
    } else {
      EXPECT_EQ(got, plain);
    }
  }
}

// Word takes an East Asian face's line on the grid as 1.3 times its ascent and descent: a
// face taller than a pitch so takes two, as Word's PDFs of Chinese and Japanese files show.
TEST(LineGrid, EastAsianFacesTakeWordsGridLine) {
  struct Row {
    const char* name;
    const char* font;
    int half_points;
    int pitch;
    const char* expected;
  };
  // The sizes lie close to the step from one pitch to two. Yu Gothic fits 18 pt at 10.5 pt but not
  // at 12 pt, so its grid line must be over 1.5 times the size (18/12) and at most about 1.71
  // times (18/10.5). The last row guards the Latin side: 12 pt Times stays on one 18 pt pitch.
  const Row rows[] = {
      {"10.5 pt Microsoft YaHei is over a 15.6 pt pitch", "Microsoft YaHei", 21, 312, "31.2pt"},
      {"by its Chinese name too", "\u5fae\u8f6f\u96c5\u9ed1", 21, 312, "31.2pt"},
      {"10.5 pt SimSun stays on one", "\u5b8b\u4f53", 21, 312, "15.6pt"},
      {"10.5 pt DengXian stays on one", "DengXian", 21, 312, "15.6pt"},
      {"10.5 pt Yu Gothic fits an 18 pt pitch", "\u6e38\u30b4\u30b7\u30c3\u30af", 21, 360, "18pt"},
      {"12 pt Yu Gothic does not", "\u6e38\u30b4\u30b7\u30c3\u30af", 24, 360, "36pt"},
      {"14 pt MS Mincho does not either", "\uff2d\uff33 \u660e\u671d", 28, 360, "36pt"},
      {"a Latin face keeps its own line: 12 pt Times on 18", "Times New Roman", 24, 360, "18pt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The face is set for the ascii, hAnsi and eastAsia slots alike, because the text is Latin
    // letters: with eastAsia alone the run would name no East Asian face for them. There is no
    // w:pPr, so snapping is in force by default.
    const std::string body = std::string("<w:p><w:r><w:rPr><w:rFonts w:ascii=\"") + row.font + "\" w:hAnsi=\"" + row.font +
                             "\" w:eastAsia=\"" + row.font + "\"/><w:sz w:val=\"" + std::to_string(row.half_points) +
                             "\"/></w:rPr><w:t>Line</w:t></w:r></w:p><w:sectPr><w:docGrid w:type=\"lines\" w:linePitch=\"" +
                             std::to_string(row.pitch) + "\"/></w:sectPr>";
    EXPECT_EQ(first_line_height(body), row.expected);
  }
}

TEST(LineGrid, StyleTurnsSnappingOffAndTheParagraphOn) {
  const std::string styles = word_part(
      "w:styles", R"(<w:style w:type="paragraph" w:styleId="Loose"><w:name w:val="Loose"/><w:pPr><w:snapToGrid w:val="0"/></w:pPr></w:style>)");
  // Both paragraphs inherit the style's snapToGrid of 0. The second adds a bare w:snapToGrid,
  // which without a value means on, so the paragraph's own setting must win over the style's.
  const std::string body = para(R"(<w:pStyle w:val="Loose"/>)", 21) +
                           para(R"(<w:pStyle w:val="Loose"/><w:snapToGrid/>)", 21) + kGrid;
  const docx::Document d = import_body(body, {{"word/styles.xml", styles}});
  ASSERT_EQ(d.blocks.size(), 2u);
  // The unsnapped height depends on the font's line factor, so it is enough here that it is not
  // the pitch.
  EXPECT_NE(d.blocks[0].lineHeight, "15.6pt");
  EXPECT_EQ(d.blocks[1].lineHeight, "15.6pt");
}

TEST(LineGrid, EachSectionItsOwnGrid) {
  // A w:sectPr inside a paragraph's properties ends its section with that paragraph. The first
  // paragraph so has a pitch of 360, 18 pt, and the second belongs to the body's closing section,
  // which has no grid.
  const std::string body = para(R"(<w:sectPr><w:docGrid w:type="lines" w:linePitch="360"/></w:sectPr>)", 21) +
                           para("", 21) + "<w:sectPr/>";
  const docx::Document d = import_body(body);
  std::vector<std::string> lines;
  // Blocks of other kinds are passed over, so the count below is of paragraphs alone.
  for (const auto& b : d.blocks)
    if (b.kind == "p") lines.emplace_back(b.lineHeight);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "18pt");
  EXPECT_EQ(lines[1], first_line_height(para("", 21) + "<w:sectPr/>"));
}

TEST(LineGrid, NumberedParagraphsSnapAndTextBoxesDoNot) {
  const std::string numbering = word_part("w:numbering",
      R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>)"
      R"(<w:lvlText w:val="%1."/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num>)");
  // The boxed paragraph has the same font and size as the numbered one and sits in the same
  // section, so a difference in height can come only from its place in the text box.
  const std::string box =
      R"(<w:p><w:r><w:pict><v:shape xmlns:v="urn:schemas-microsoft-com:vml"><v:textbox><w:txbxContent>)" +
      para("", 21) + R"(</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>)";
  const docx::Document d =
      import_body(para(R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr>)", 21) + box + kGrid,
                  {{"word/numbering.xml", numbering}});
  std::vector<std::string> items, boxed;
  // List items hang under a block's items and the contents of a text box under its nested blocks,
  // so neither shows up as a plain top-level paragraph here.
  for (const auto& b : d.blocks) {
    for (const auto& item : b.items) items.emplace_back(item.lineHeight);
    for (const auto& inner : b.blocks)
      if (inner.kind == "p") boxed.emplace_back(inner.lineHeight);
  }
  EXPECT_EQ(items, std::vector<std::string>{"15.6pt"});
  ASSERT_EQ(boxed.size(), 1u);
  EXPECT_NE(boxed[0], "15.6pt");
}

TEST(LineGrid, ReadsSectionsNotTrackedOnes) {
  // The first section's tracked former properties hold a default grid, which must not replace the
  // live pitch of 312. The second section has a pitch but no type, and a grid without a type does
  // not snap, so it reads as 0.
  const std::string xml =
      R"(<w:p><w:pPr><w:sectPr><w:docGrid w:type="lines" w:linePitch="312"/>)"
      R"(<w:sectPrChange><w:sectPr><w:docGrid w:type="default"/></w:sectPr></w:sectPrChange></w:sectPr></w:pPr></w:p>)"
      R"(<w:p/><w:sectPr><w:docGrid w:linePitch="312"/></w:sectPr>)";
  const auto grids = docx::read_line_grids(xml);
  ASSERT_EQ(grids.size(), 2u);
  EXPECT_FLOAT_EQ(grids[0].pitchPt, 15.6f);
  EXPECT_FLOAT_EQ(grids[1].pitchPt, 0.0f);
  // Positions are byte offsets into the part. Offset 10 lies in the first paragraph and so in the
  // first section, while the end of the text falls to the last one.
  EXPECT_FLOAT_EQ(docx::grid_pitch_at(grids, 10), 15.6f);
  EXPECT_FLOAT_EQ(docx::grid_pitch_at(grids, xml.size()), 0.0f);
}

// The sections found in a part as the XML reader sees it: attributes in any order and
// quoting, open or empty tags, and nothing inside a comment or a CDATA section.
TEST(LineGrid, SectionsAsTheReaderSeesThem) {
  struct Row {
    const char* name;
    const char* xml;
    // One pitch in points for each section found: 0 is a section without a line grid, and an empty
    // list means that no section was found at all.
    std::vector<float> pitches;
  };
  const Row rows[] = {
      {"attributes in another order and quoting",
       R"(<w:body><w:sectPr><w:docGrid w:linePitch='312'  w:type = "lines" /></w:sectPr></w:body>)", {15.6f}},
      {"an open grid tag", R"(<w:body><w:sectPr><w:docGrid w:type="snapToChars" w:linePitch="360"></w:docGrid></w:sectPr></w:body>)",
       {18.0f}},
      {"an empty section", R"(<w:body><w:sectPr/></w:body>)", {0.0f}},
      {"a section in a comment is none",
       R"(<w:body><!-- <w:sectPr><w:docGrid w:type="lines" w:linePitch="312"/></w:sectPr> --><w:sectPr/></w:body>)", {0.0f}},
      {"a section in CDATA is none",
       R"(<w:body><w:p><w:r><w:t><![CDATA[<w:sectPr><w:docGrid w:type="lines" w:linePitch="312"/></w:sectPr>]]></w:t></w:r></w:p></w:body>)",
       {}},
      {"a grid only of the tracked section is none",
       R"(<w:body><w:sectPr><w:sectPrChange><w:sectPr><w:docGrid w:type="lines" w:linePitch="312"/></w:sectPr></w:sectPrChange></w:sectPr></w:body>)",
       {0.0f}},
      {"a name that only starts alike is no section",
       R"(<w:body><w:sectPrX><w:docGrid w:type="lines" w:linePitch="312"/></w:sectPrX></w:body>)", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<float> got;
    for (const auto& g : docx::read_line_grids(row.xml)) got.push_back(g.pitchPt);
    // The floats are compared exactly, so 312 twentieths must come out as the very float that
    // 15.6f is.
    EXPECT_EQ(got, row.pitches);
  }
}

// Two sections before one paragraph's end both end there; the body's own ends with the part.
TEST(LineGrid, SectionsEndWithTheirParagraph) {
  // The second w:sectPr stands between the paragraphs, so it has no paragraph of its own and runs
  // to the end of the next one, where the third section ends too. No paragraph end follows the
  // fourth.
  const std::string xml =
      R"(<w:body><w:p><w:pPr><w:sectPr/></w:pPr></w:p><w:sectPr/><w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>x</w:t></w:r></w:p><w:sectPr/></w:body>)";
  std::size_t paragraphs = 0;
  const auto grids = docx::read_line_grids(xml, &paragraphs);
  EXPECT_EQ(paragraphs, 2u);
  ASSERT_EQ(grids.size(), 4u);
  // A section's end is the offset where the closing paragraph tag begins, not the one after it.
  const std::size_t first = xml.find("</w:p>"), second = xml.find("</w:p>", first + 1);
  EXPECT_EQ(grids[0].until, first);
  EXPECT_EQ(grids[1].until, second);
  EXPECT_EQ(grids[2].until, second);
  EXPECT_EQ(grids[3].until, std::string_view::npos);
}

// A document of many sections, each with a tracked change before it, is read in one pass:
// the tracked sections stay out at every position, however far into the part.
TEST(LineGrid, ManySectionsWithTrackedChangesAreReadInOnePass) {
  // The count is large enough that going back to the start of the part for every section would
  // make the work grow with its square and the test visibly slow.
  constexpr int kSections = 200000;
  std::string xml;
  xml.reserve(kSections * 200);
  for (int i = 0; i < kSections; ++i) {
    // Even sections have a pitch of 240, 12 pt, and odd ones none. Every tracked section says 480,
    // so a leak would show as 24 pt in either kind.
    const bool grid = i % 2 == 0;
    xml += grid ? R"(<w:p><w:pPr><w:sectPr><w:docGrid w:type="lines" w:linePitch="240"/>)"
                : R"(<w:p><w:pPr><w:sectPr><w:docGrid w:type="default"/>)";
    xml += R"(<w:sectPrChange><w:sectPr><w:docGrid w:type="lines" w:linePitch="480"/></w:sectPr></w:sectPrChange>)";
    xml += R"(</w:sectPr></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)";
  }
  const auto grids = docx::read_line_grids(xml);
  ASSERT_EQ(grids.size(), static_cast<std::size_t>(kSections));
  // Two neighbours at each end cover both kinds of section near the start and deep in the part.
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{kSections - 2}, std::size_t{kSections - 1}}) {
    EXPECT_FLOAT_EQ(grids[i].pitchPt, i % 2 == 0 ? 12.0f : 0.0f) << i;
  }
  // Ten bytes before the end is still ahead of the last closing paragraph tag, which is six bytes
  // long, so this asks for the last section. Its index, 199999, is odd, hence no grid.
  EXPECT_FLOAT_EQ(docx::grid_pitch_at(grids, xml.size() - 10), 0.0f);
}

TEST(LineGrid, RoundTripKeepsTheGridAndSnapping) {
  const docx::Document d = import_body(para(R"(<w:snapToGrid w:val="0"/>)", 21) + para("", 21) + kGrid);
  // A fixed time keeps the written package independent of the clock.
  auto package = docx::write_docx_package(d, "2026-03-04T05:06:07Z");
  ASSERT_TRUE(package.has_value()) << package.error();
  ScratchDir dir;
  auto again = docx::read_docx(dir.write("again.docx", *package));
  ASSERT_TRUE(again.has_value()) << again.error();
  ASSERT_EQ(again->blocks.size(), 2u);
  EXPECT_EQ(again->blocks[0].lineHeight, d.blocks[0].lineHeight);
  // The snapping goes and comes back, beside the Word line the height stands for.
  EXPECT_EQ(again->blocks[0].kept, d.blocks[0].kept);
  EXPECT_TRUE(std::string_view(again->blocks[0].kept).starts_with("snapToGrid=0")) << again->blocks[0].kept;
  EXPECT_EQ(again->blocks[1].lineHeight, "15.6pt");
  std::string document;
  // Equal heights after reading could also come from plain line spacing, so the written XML itself
  // is searched for the grid and the snapping element.
  for (const auto& [name, bytes] : export_test::unzip(*package))
    if (name == "word/document.xml") document = bytes;
  EXPECT_NE(document.find(R"(<w:docGrid w:type="lines" w:linePitch="312"/>)"), std::string::npos) << document;
  EXPECT_NE(document.find(R"(<w:snapToGrid w:val="0"/>)"), std::string::npos);
}

}  // namespace
}  // namespace quelt::test

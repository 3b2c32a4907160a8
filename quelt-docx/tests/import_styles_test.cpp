// The styles behind the editor's block styles: the census of the text, the body font,
// size and line spacing, and the looks.
#include <gtest/gtest.h>

#include "import/styles.hpp"
#include "import_test_support.hpp"

using namespace quelt::docx;
using namespace quelt::test;

namespace {

// Builds one paragraph of the given style holding `bytes` letters x, so a case controls exactly
// how much text the census can count for that style. `extra` lands after w:pStyle inside w:pPr, so
// it has to be paragraph property markup such as w:numPr. Nothing is escaped here: a style id must
// already be valid inside an attribute.
std::string para(std::string_view style, std::size_t bytes, std::string_view extra = "") {
  return "<w:p><w:pPr><w:pStyle w:val=\"" + std::string(style) + "\"/>" + std::string(extra) + "</w:pPr><w:r><w:t>" +
         std::string(bytes, 'x') + "</w:t></w:r></w:p>";
}

// Wraps bare w:docDefaults and w:style markup in a w:styles part and reads it with no theme, so a
// font in these tests has to be named directly, not through a theme reference.
StyleSheet sheet_of(std::string_view styles) {
  const std::string xml = word_part("w:styles", styles);
  return read_styles(xml, std::nullopt);
}

// H1a and H1b have names that differ only in the case of one letter, and both count towards
// Heading1, which is what makes them compete. Normal is the default paragraph style, so text
// without a w:pStyle is counted for it.
const std::string kHeadings = R"(
  <w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
  <w:style w:type="paragraph" w:styleId="H1a"><w:name w:val="heading 1"/></w:style>
  <w:style w:type="paragraph" w:styleId="H1b"><w:name w:val="Heading 1"/></w:style>
  <w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/></w:style>)";

}  // namespace

// Runs each body against the same sheet. The result maps an editor style name to the id of the
// Word style behind it and is compared as a whole, so an entry too many fails a case just as a
// missing one does.
TEST(StyleCensus, ChoosesTheStyleWithTheMostText) {
  const StyleSheet sheet = sheet_of(kHeadings);
  struct Case {
    std::string name;
    // A field may begin in one paragraph and end in another. In the contents and reference list
    // case the headings between the two marks, 50 and 60 letters, give no Heading1, and the single
    // letter of Normal outside them decides the result.
    std::string body;
    ChosenStyles chosen;
  };
  // A direct reference to list 1. It takes a Normal paragraph outside a table out of the count, so
  // 10 letters of Normal give no Body, but a heading or a paragraph in a cell still counts with
  // it.
  const std::string numbered = "<w:numPr><w:numId w:val=\"1\"/></w:numPr>";
  // With 250 letters each, H1a wins although H1b comes first, so a tie goes by id and not by
  // place. Two Title paragraphs give Title and Subtitle the same id. In the nested table case the
  // table without a style holds 12 letters and Grid's own cell paragraph only 9, yet Grid wins:
  // with the inner table its cell holds 9 + 9 = 18. Table text without a table style is recorded
  // with an empty id, not left out.
  const std::vector<Case> cases = {
      {"more text wins", para("H1a", 300) + para("H1b", 200), {{"Heading1", "H1a"}}},
      {"equal totals: the smaller id", para("H1b", 250) + para("H1a", 250), {{"Heading1", "H1a"}}},
      {"a second title counts as subtitle", para("Title", 5) + para("Title", 7),
       {{"Title", "Title"}, {"Subtitle", "Title"}}},
      {"numbered paragraphs outside tables count nowhere, inside tables as Table",
       para("Normal", 10, numbered) + "<w:tbl><w:tr><w:tc>" + para("Normal", 4, numbered) + "</w:tc></w:tr></w:tbl>",
       {{"Table", "Normal"}, {std::string(kChosenTableStyle), ""}}},
      {"the table style with the most text is the table text's",
       "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/></w:tblPr><w:tr><w:tc>" + para("Normal", 9) +
           "<w:tbl><w:tblPr><w:tblStyle w:val=\"Inner\"/></w:tblPr><w:tr><w:tc>" + para("Normal", 9) +
           "</w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl><w:tbl><w:tr><w:tc>" + para("Normal", 12) + "</w:tc></w:tr></w:tbl>",
       {{"Table", "Normal"}, {std::string(kChosenTableStyle), "Grid"}}},
      {"no style is the default style", "<w:p><w:r><w:t>abc</w:t></w:r></w:p>", {{"Body", "Normal"}}},
      {"a numbered heading still counts as a heading", para("H1a", 30, numbered) + para("Normal", 5, numbered),
       {{"Heading1", "H1a"}}},
      {"contents and reference lists are not counted",
       "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> TOC \\o</w:instrText></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r></w:p>" +
           para("H1a", 50) + "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>" +
           "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>ADDIN ZOTERO_BIBL {}</w:instrText>"
           "</w:r></w:p>" + para("H1b", 60) + "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>" +
           para("Normal", 1),
       {{"Body", "Normal"}}},
      {"entity references add nothing", "<w:p><w:r><w:t>&amp;&amp;</w:t></w:r></w:p>", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_style_text(document_xml(c.body), sheet), c.chosen) << c.name;
  }
}

// The expected numbers follow from Word's units: w:sz is in half points, w:before and w:after in
// twentieths of a point, and w:line with the auto rule in 240ths of a line. So a size of 22 is 11
// pt, a space of 240 is 12 pt, and a line of 480 is 2 lines.
TEST(StyleLooks, LooksOfTheChosenStyles) {
  const StyleSheet sheet = sheet_of(R"(
    <w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri"/><w:sz w:val="22"/></w:rPr></w:rPrDefault>
    </w:docDefaults>
    <w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>
      <w:pPr><w:spacing w:line="480" w:lineRule="auto"/></w:pPr></w:style>
    <w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/>
      <w:pPr><w:spacing w:before="240" w:line="265" w:lineRule="atLeast"/><w:jc w:val="center"/></w:pPr>
      <w:rPr><w:b/><w:color w:val="000000"/><w:sz w:val="32"/></w:rPr></w:style>
    <w:style w:type="paragraph" w:styleId="TOC1"><w:name w:val="toc 1"/></w:style>
    <w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:pPr><w:contextualSpacing/></w:pPr></w:style>
    <w:style w:type="paragraph" w:styleId="TOC2"><w:name w:val="toc 2"/><w:basedOn w:val="Title"/>
      <w:pPr><w:spacing w:before="120" w:after="120"/></w:pPr></w:style>)");
  // Only Body and Heading1 are chosen, so the TOC1 and TOC2 looks checked below can come from
  // nowhere but the sheet.
  const ChosenStyles chosen = {{"Body", "Normal"}, {"Heading1", "Heading1"}};
  // Has to run before make_style_looks, which takes the font found here. Normal names neither font
  // nor size, so both come from the document defaults, while the line is Normal's own.
  const BodyLook body = body_look(sheet, chosen);
  EXPECT_EQ(body.font, "Calibri");
  EXPECT_EQ(body.size_pt, 11.0f);
  EXPECT_EQ(body.line_spacing, LineSetting::multiple(2.0f));

  const auto looks = make_style_looks(sheet, chosen, body.font);
  // Stops the test on a wrong count, since the lines below index up to looks[3]. Title is in the
  // sheet but not chosen, and gets no look.
  ASSERT_EQ(looks.size(), 4u);
  EXPECT_EQ(looks[0].style, "Body");
  // Not Word's own figure: two lines of Calibri come out as 2.44, so one line counts as 1.22.
  EXPECT_EQ(looks[0].lineHeight, "2.44");
  EXPECT_EQ(looks[0].align, "left");
  EXPECT_EQ(looks[0].beforePt, 0.0f);
  EXPECT_EQ(looks[1].style, "Heading1");
  // An atLeast line is a length in twentieths of a point: 265 / 20 = 13.25, written with one
  // decimal as 13.3pt. The factor for Calibri's lines is not applied to it.
  EXPECT_EQ(looks[1].lineHeight, "13.3pt");
  // The style names black, 000000, and the look leaves the colour empty instead of stating it.
  EXPECT_EQ(looks[1].color, "");
  EXPECT_EQ(looks[1].bold, true);
  EXPECT_EQ(looks[1].sizePt, 16.0f);
  EXPECT_EQ(looks[1].align, "center");
  EXPECT_EQ(looks[1].beforePt, 12.0f);
  EXPECT_EQ(looks[2].style, "TOC1");
  EXPECT_EQ(looks[2].kept, "");
  EXPECT_FALSE(looks[2].contextual);
  // A contents level whose style (through the one it is based on) spaces only other styles'
  // paragraphs from its own says so.
  EXPECT_EQ(looks[3].style, "TOC2");
  EXPECT_EQ(looks[3].contextual, true);
  // The space is TOC2's own, 120 / 20 = 6 pt, while the contextual flag is Title's: one look mixes
  // a style's own properties with those it inherits.
  EXPECT_EQ(looks[3].afterPt, 6.0f);

  // Without a Body style the defaults hold.
  const BodyLook bare = body_look(sheet, {});
  // Normal's line of 480 does not count here. Being the default paragraph style is not enough
  // without a Body entry, so the answer is 1 line and not 2.
  EXPECT_EQ(bare.line_spacing, LineSetting::multiple(1.0f));
}

// Reads each alignment twice, from a style on its own and from the same style based on a justified
// one. That tells a stated left from a missing alignment: w:jc left beats the inherited both, an
// empty w:pPr lets it through.
TEST(StyleLooks, AStyleSetToTheLeftIsLeftAligned) {
  // A look with no alignment would leave the editor's own theme (justified body text) in force.
  struct Case {
    std::string jc;
    std::string align;          // of the style on its own
    std::string over_justified; // of the style based on a justified one
  };
  const std::vector<Case> cases = {
      {"", "left", "justify"},
      {"<w:jc w:val=\"left\"/>", "left", "left"},
      {"<w:jc w:val=\"start\"/>", "left", "left"},
      {"<w:jc w:val=\"both\"/>", "justify", "justify"},
      {"<w:jc w:val=\"end\"/>", "right", "right"},
  };
  for (const Case& c : cases) {
    // Only the tail of a style: it closes the w:style that each string below opens, which lets the
    // derived sheet put w:basedOn in front of the same properties.
    const std::string style = "<w:name w:val=\"Body Text\"/><w:pPr>" + c.jc + "</w:pPr></w:style>";
    const StyleSheet alone = sheet_of("<w:style w:type=\"paragraph\" w:styleId=\"BodyText\">" + style);
    const StyleSheet derived = sheet_of(
        "<w:style w:type=\"paragraph\" w:styleId=\"Just\"><w:name w:val=\"Just\"/><w:pPr><w:jc w:val=\"both\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"BodyText\"><w:basedOn w:val=\"Just\"/>" + style);
    // The choice is handed over directly, so no document text is needed. Just is not chosen and
    // gets no look, which keeps each list at one entry.
    const auto a = make_style_looks(alone, {{"Body", "BodyText"}}, "Calibri");
    const auto d = make_style_looks(derived, {{"Body", "BodyText"}}, "Calibri");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(a[0].align, c.align) << c.jc;
    EXPECT_EQ(d[0].align, c.over_justified) << c.jc;
  }
}

// Prose is 14 pt (w:sz 28) and Normal names no size, so a cell in Normal shows the defaults' 12 pt
// or, where they name none, 10 pt. With Prose as the body the sizes differ and none may be left
// out, written as 0. With Normal as the body they are equal, and that size may be.
TEST(StyleLooks, TableTextTakesTheSizeWordShows) {
  // [document defaults, the style behind the body, the Table look's size, the size a run in a
  // cell may leave out: the body's where the table shows the same, else none]
  struct Case {
    std::string defaults, body;
    float size, left_out;
  };
  const std::string sz24 = "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>";
  const std::vector<Case> cases = {
      {"", "Prose", 10.0f, 0.0f},  // nothing names a size: Word's own default
      {sz24, "Prose", 12.0f, 0.0f},
      {"", "Normal", 10.0f, 10.0f},
      {sz24, "Normal", 12.0f, 12.0f},
  };
  for (const Case& c : cases) {
    const StyleSheet sheet = sheet_of(c.defaults +
                                      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
      <w:style w:type="paragraph" w:styleId="Prose"><w:name w:val="Prose"/><w:rPr><w:sz w:val="28"/></w:rPr></w:style>)");
    const ChosenStyles chosen = {{"Body", c.body}, {"Table", "Normal"}};
    const BodyLook body = body_look(sheet, chosen);
    const auto looks = make_style_looks(sheet, chosen, body.font);
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[1].style, "Table");
    EXPECT_EQ(looks[1].sizePt, c.size) << c.defaults << c.body;
    // The body's size goes in as 14 for Prose and as 10 or 12 for Normal; it comes back only where
    // the cells show the same one.
    EXPECT_EQ(table_text_defaults(sheet, chosen, BodyDefaults{body.font, body.size_pt}).text.size_pt, c.left_out)
        << c.defaults << c.body;
  }
}

TEST(StyleLooks, ContentsLooksFollowTheContentsParagraphs) {
  const StyleSheet sheet = sheet_of(R"(<w:style w:type="paragraph" w:styleId="TOC1"><w:name w:val="toc 1"/></w:style>
    <w:style w:type="paragraph" w:styleId="TOC2"><w:name w:val="toc 2"/></w:style>)");
  std::vector<StyleLook> looks = make_style_looks(sheet, {}, "Calibri");
  ASSERT_EQ(looks.size(), 2u);
  // By number of records the plain runs lead 2 to 1; by the last field Arial leads with 50 against
  // 20 + 20 = 40. Arial, 12 pt and bold is the expected look, so runs do not count one vote each.
  const std::vector<ContentsRunRecord> runs = {
      {"TOC1", "Arial", 12, true, 50}, {"TOC1", "", 0, false, 20}, {"TOC1", "", 0, false, 20}};
  // These records carry no weight. The last two agree and outvote the first, which gives 3 pt
  // after and a line of 14 pt although the first record has 0 after and no line.
  const std::vector<ContentsParagraphRecord> paragraphs = {{"TOC1", 6, 0, {}}, {"TOC1", 0, 3, LineSetting::points(14)},
                                                           {"TOC1", 0, 3, LineSetting::points(14)}};
  // Changes the looks in place; a record belongs to the look that has its style id.
  refine_contents_looks(looks, sheet, runs, paragraphs, BodyLook{"Calibri", 11, LineSetting::multiple(1)});
  EXPECT_EQ(looks[0].font, "Arial");
  EXPECT_EQ(looks[0].sizePt, 12.0f);
  EXPECT_EQ(looks[0].bold, true);
  EXPECT_EQ(looks[0].afterPt, 3.0f);
  EXPECT_EQ(looks[0].lineHeight, "14pt");
  // TOC2 has no record and keeps its look.
  EXPECT_EQ(looks[1].font, "");
}

// Word's grid style sets cells to single lines where the document defaults set 1.08: the Table
// look's line and size are the table style's, under the paragraph style's own.
TEST(StyleLooks, TableTextTakesItsTableStylesLine) {
  // The line heights work out as follows: 240 / 240 is 1 line, shown as 1.22; 259 / 240 is 1.079
  // lines, times 1.22 gives 1.32; 480 / 240 is 2 lines, shown as 2.44. The table style's w:sz of
  // 28 is 14 pt. Its first row's 20 pt and bold must not reach the look.
  const StyleSheet sheet = sheet_of(
      R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/></w:rPr></w:rPrDefault>)"
      R"(<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>)"
      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Double"><w:name w:val="Double"/><w:pPr><w:spacing w:line="480" w:lineRule="auto"/></w:pPr></w:style>)"
      R"(<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/>)"
      R"(<w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr><w:rPr><w:sz w:val="28"/></w:rPr>)"
      R"(<w:tblStylePr w:type="firstRow"><w:rPr><w:b/><w:sz w:val="40"/></w:rPr></w:tblStylePr></w:style>)");
  struct Case {
    const char* name;
    std::string paragraph_style, table_style;
    const char* line;
    float size;  // the table style's own, not its first row's
  };
  // In the last case the two sources split: Double gives the line, and TableGrid still gives the
  // size because Double names none.
  const Case cases[] = {
      {"grid style", "Normal", "TableGrid", "1.22", 14},
      {"no table style", "Normal", "", "1.32", 10},
      {"a paragraph style's own line wins", "Double", "TableGrid", "2.44", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table style travels in the same map as the paragraph styles, under kChosenTableStyle; an
    // empty id there stands for tables without a style.
    const ChosenStyles chosen = {{"Table", c.paragraph_style}, {std::string(kChosenTableStyle), c.table_style}};
    const auto looks = make_style_looks(sheet, chosen, "Calibri");
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].style, "Table");
    EXPECT_EQ(looks[0].lineHeight, c.line);
    EXPECT_EQ(looks[0].sizePt, c.size);
    // Compared with true and not with false, so a look that says nothing about bold passes as
    // well.
    EXPECT_NE(looks[0].bold, true);
    // The body is passed as Calibri 10, so only the case without a table style, whose cells are 10
    // pt too, lets a run leave its size out. The 14 pt cases give 0.
    EXPECT_EQ(table_text_defaults(sheet, chosen, BodyDefaults{"Calibri", 10}).text.size_pt, c.size == 10 ? 10 : 0);
  }
}

// The import asks for the document's looks in one step: it must give what each question
// gives when asked alone, the table cells' defaults taken over the body look it made.
TEST(DocumentStyles, OneStepGivesWhatEachQuestionGivesAlone) {
  // BodyText is 12 pt, the document defaults 11 pt and the grid style 9 pt. As the three differ, a
  // size taken from the wrong source shows up.
  const std::string styles =
      R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/><w:sz w:val="22"/>)"
      R"(</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:widowControl w:val="0"/></w:pPr></w:pPrDefault></w:docDefaults>)"
      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="BodyText"><w:name w:val="Body Text"/><w:basedOn w:val="Normal"/>)"
      R"(<w:rPr><w:rFonts w:ascii="Georgia" w:hAnsi="Georgia"/><w:sz w:val="24"/></w:rPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="TOC1"><w:name w:val="toc 1"/><w:pPr><w:contextualSpacing/></w:pPr></w:style>)"
      R"(<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:rPr><w:sz w:val="18"/></w:rPr></w:style>)";
  const std::string table = R"(<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/></w:tblPr><w:tr><w:tc>)" +
                            para("Normal", 40) + "</w:tc></w:tr></w:tbl>";
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"body text and a table", para("BodyText", 80) + table},
      {"body text alone", para("BodyText", 80)},
      {"nothing chosen", ""},
  };
  const StyleSheet sheet = sheet_of(styles);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string xml = document_xml(c.body);
    const DocumentStyles got = document_styles(xml, sheet);
    // The separate questions are asked in the order they depend on each other: the choice, the
    // body look made from it, then the cells' defaults and the looks, which need that body's font
    // or size.
    const ChosenStyles chosen = count_style_text(xml, sheet);
    EXPECT_EQ(got.chosen, chosen);
    const BodyLook body = body_look(sheet, chosen);
    EXPECT_EQ(got.body.font, body.font);
    EXPECT_EQ(got.body.size_pt, body.size_pt);
    EXPECT_EQ(got.body.line_spacing, body.line_spacing);
    const TableTextDefaults cells = table_text_defaults(sheet, chosen, BodyDefaults{body.font, body.size_pt});
    EXPECT_EQ(got.table.text, cells.text);
    EXPECT_EQ(got.table.line_spacing, cells.line_spacing);
    EXPECT_EQ(got.widow_default, widow_default(sheet));
    EXPECT_EQ(got.looks, make_style_looks(sheet, chosen, body.font));
  }
  // The chosen Body style's font and size; cells in a table style of another size keep their own.
  const DocumentStyles both = document_styles(document_xml(cases[0].body), sheet);
  EXPECT_EQ(both.body.font, "Georgia");
  EXPECT_EQ(both.body.size_pt, 12.0f);
  // The cells are 9 pt through TableGrid and the body is 12 pt, so no size may be left out of a
  // cell's run.
  EXPECT_EQ(both.table.text.size_pt, 0.0f);
  EXPECT_EQ(both.widow_default, "off");
  // TOC1 has a look although no paragraph uses it.
  ASSERT_EQ(both.looks.size(), 3u);  // by name: Body, TOC1, Table
  EXPECT_EQ(both.looks[1].style, "TOC1");
  EXPECT_TRUE(both.looks[1].contextual);
}

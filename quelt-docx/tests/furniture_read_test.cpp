// Sections, page setup, headers and footers read from small hand-made Word files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "import/furniture.hpp"
#include "import_test_support.hpp"

namespace {

using quelt::test::import_body;
using quelt::test::import_parts;
using quelt::test::Parts;
using quelt::test::relationships;
using quelt::test::run_texts;
using quelt::test::word_part;
namespace docx = quelt::docx;

// Text and paragraph properties are pasted in as raw XML, so the caller escapes anything special.
// A w:sectPr passed as ppr makes this paragraph the last of its section, which is how the tests
// below split a body. With an empty ppr no w:pPr element is written at all.
std::string para(std::string_view text, std::string_view ppr = "") {
  return "<w:p>" + (ppr.empty() ? std::string() : "<w:pPr>" + std::string(ppr) + "</w:pPr>") + "<w:r><w:t>" +
         std::string(text) + "</w:t></w:r></w:p>";
}

// Numbers run from 0, so paras(2, "a") gives the paragraphs a0 and a1. A count of zero gives an
// empty string.
std::string paras(int n, std::string_view stem) {
  std::string out;
  for (int k = 0; k < n; ++k) out += para(std::string(stem) + std::to_string(k));
  return out;
}

TEST(FurnitureSections, PageValuesComeFromTheFirstSection) {
  struct Case {
    // What goes inside w:sectPr; an empty string means the body gets no w:sectPr at all.
    const char* sect;
    float w, h;
    bool landscape;
    // Millimetres, top first and left last, as the rows that set only those two margins show.
    std::vector<float> margins;
  };
  // Word gives these sizes in twips, 1440 to the inch: 12240 / 1440 * 25.4 = 215.9 mm and a 720
  // margin is 12.7 mm. 11906 twips is really 210.009 mm, too far from 210 for EXPECT_FLOAT_EQ, so
  // these rows also hold the import to rounding page sizes. Landscape follows from the width being
  // greater than the height, even without w:orient. The value 1e40 fits a double but overflows a
  // float, which is why it counts as not finite.
  const Case cases[] = {
      {"", 210, 297, false, {25, 25, 25, 25}},
      {R"(<w:pgSz w:w="12240" w:h="15840"/>)", 215.9f, 279.4f, false, {25, 25, 25, 25}},
      {R"(<w:pgSz w:w="16838" w:h="11906" w:orient="landscape"/>)", 297, 210, true, {25, 25, 25, 25}},
      {R"(<w:pgSz w:w="16838" w:h="11906"/>)", 297, 210, true, {25, 25, 25, 25}},
      {R"(<w:pgMar w:top="720"/>)", 210, 297, false, {12.7f, 25, 25, 25}},
      // Sizes that are not finite or not positive, and margins that are not finite, take the defaults.
      {R"(<w:pgSz w:w="1e40" w:h="-5"/><w:pgMar w:top="1e40" w:left="-720"/>)", 210, 297, false, {25, 25, 25, -12.7f}},
      {R"(<w:pgSz w:w="0" w:h="nan"/>)", 210, 297, false, {25, 25, 25, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sect);
    // The empty case must leave the element out, not write an empty one, so that the defaults are
    // tested on a document without any section properties.
    const std::string body = para("x") + (std::string(c.sect).empty() ? "" : "<w:sectPr>" + std::string(c.sect) + "</w:sectPr>");
    const docx::Document d = import_body(body);
    EXPECT_FLOAT_EQ(d.page.widthMm, c.w);
    EXPECT_FLOAT_EQ(d.page.heightMm, c.h);
    EXPECT_EQ(d.page.landscape, c.landscape);
    // An ASSERT, since the loop below indexes four margins and would read past the end of a
    // shorter vector.
    ASSERT_EQ(d.page.margins.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(std::isfinite(d.page.margins[k]));
      EXPECT_FLOAT_EQ(d.page.margins[k], c.margins[k]);
    }
  }
}

// Mixes values the import takes over with values it can't use, so that one bad attribute is seen
// not to disturb its neighbours: the start number 5 has to survive beside a format that comes out
// empty.
TEST(FurnitureSections, FirstSectionNumbersAndFlags) {
  const docx::Document d = import_body(para("x") +
                                       R"(<w:sectPr><w:pgNumType w:fmt="upperLetter" w:start="5"/><w:titlePg/>)"
                                       R"(<w:lnNumType w:countBy="0" w:restart="sometimes"/><w:bidi/></w:sectPr>)");
  EXPECT_EQ(d.numberFrom, 5);
  // The format is expected empty for upperLetter, while the start number from the same element is
  // kept.
  EXPECT_EQ(d.numberFormat, "");
  EXPECT_TRUE(d.differentFirstPage);
  // Stops the test before the lines below dereference a value that isn't there.
  ASSERT_TRUE(d.lineNumbers);
  // A w:countBy of 0 would number no line, so it is raised to 1. The unknown restart word comes
  // out as an empty string.
  EXPECT_EQ(d.lineNumbers->countBy, 1u);
  EXPECT_EQ(d.lineNumbers->restart, "");
  ASSERT_TRUE(d.sectionDirection);
  EXPECT_TRUE(d.sectionDirection->bidi);
  const docx::Document off = import_body(para("x") + R"(<w:sectPr><w:titlePg w:val="false"/></w:sectPr>)");
  // The element being present isn't enough: w:val="false" switches it off. Without w:bidi there is
  // no direction record either, rather than one that says false.
  EXPECT_FALSE(off.differentFirstPage);
  EXPECT_FALSE(off.sectionDirection);
}

// A w:sectPr describes the blocks before it, back to the previous section's end, and its w:type
// says how that same section begins. So the mark in front of c takes its kind from the w:sectPr in
// d. The first section sets the document's own values and gets neither a mark nor a record.
TEST(FurnitureSections, LaterSectionsBecomeMarksAndRecords) {
  const std::string landscape = R"(<w:pgSz w:w="16838" w:h="11906" w:orient="landscape"/>)";
  const std::string body =
      para("a") + para("b") + "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>" +
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:pPr></w:p>" +  // ws0
      para("c") + para("d", "<w:sectPr><w:type w:val=\"oddPage\"/>" + landscape + "</w:sectPr>") +      // ws1
      para("e", "<w:sectPr><w:type w:val=\"continuous\"/>" + landscape +
                    "<w:pgMar w:top=\"720\"/></w:sectPr>") +                                  // ws2: margins only
      para("f", "<w:sectPr><w:type w:val=\"continuous\"/><w:lnNumType w:countBy=\"2\"/></w:sectPr>") +  // ws3
      para("g") + "<w:sectPr><w:cols w:num=\"6\" w:space=\"708\"/></w:sectPr>";              // ws4
  const docx::Document d = import_body(body);
  std::vector<std::string> kinds;
  // Writes each block as its kind, with "@" and the section id where it carries one, so the order
  // of blocks and marks can be compared in one go.
  for (const auto& b : d.blocks) kinds.push_back(b.kind + (b.section.empty() ? "" : "@" + b.section));
  // The typed page break and the empty paragraph holding the first w:sectPr leave no blocks of
  // their own: a single page break stands between b and c. Paragraphs e and f follow each other
  // without a mark, because the section of f continues on the same page setup. The last section's
  // g sits inside the columns block.
  EXPECT_EQ(kinds, (std::vector<std::string>{"p", "p", "pagebreak@ws1", "p", "p", "sectionmark@ws2", "p", "p",
                                             "pagebreak@ws4", "columns"}));
  // Sections ws1, ws2 and ws4 have records. The unmarked ws3 has none but still uses up its
  // number, so ids are not indexes into this list.
  ASSERT_EQ(d.sections.size(), 3u);
  EXPECT_EQ(d.sections[0].id, "ws1");
  EXPECT_EQ(d.sections[0].break_, "oddPage");
  // No w:pgNumType is given for this section, and its record then says "decimal".
  EXPECT_EQ(d.sections[0].format, "decimal");
  ASSERT_TRUE(d.sections[0].page);
  EXPECT_TRUE(d.sections[0].page->landscape);
  EXPECT_EQ(d.sections[1].break_, "continuous");
  ASSERT_TRUE(d.sections[1].page);
  // Only the top margin differs from the section before, 720 twips or 12.7 mm, and that alone is
  // enough for the record to carry a page.
  EXPECT_FLOAT_EQ(d.sections[1].page->margins[0], 12.7f);
  // The last w:sectPr has no w:type, which means a new page.
  EXPECT_EQ(d.sections[2].break_, "nextPage");
  EXPECT_FALSE(d.sections[2].page);  // back to the document's page: nothing to keep
  const docx::Block& columns = d.blocks.back();
  // Six columns are asked for and four come out, so the count is capped.
  EXPECT_EQ(columns.count, 4u);
  EXPECT_FLOAT_EQ(columns.gapMm, 12.49f);  // 708 twips, to the hundredth of a millimetre
  ASSERT_EQ(columns.blocks.size(), 1u);
  // The continuous section that only numbers lines differently is told, not marked.
  bool told = false;
  for (const auto& n : d.importNotes) told = told || n.starts_with("1 part that continues on the same page numbers");
  EXPECT_TRUE(told);
}

// Two columns of different widths are read as main text with a side column, the narrower one being
// the side. Two of equal width stay plain columns, even though w:equalWidth="0" announces separate
// widths.
TEST(FurnitureSections, TwoUnequalColumnsMakeASideColumn) {
  struct Case {
    const char* widths;
    const char* sidebar;
    // How many blocks belong to the side column: counted from the start when it is on the left,
    // from the end when it is on the right.
    std::uint32_t side_blocks;
  };
  const Case cases[] = {{R"(<w:col w:w="2880"/><w:col w:w="5760"/>)", "left", 3},
                        {R"(<w:col w:w="5760"/><w:col w:w="2880"/>)", "right", 7},
                        {R"(<w:col w:w="4000"/><w:col w:w="4000"/>)", "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widths);
    // The break comes after the text a2 in the same paragraph, so a2 still belongs to the first
    // column. That makes three blocks before the break and seven after it, the 3 and 7 in the
    // cases above.
    std::string body = paras(2, "a") + "<w:p><w:r><w:t>a2</w:t><w:br w:type=\"column\"/></w:r></w:p>" + paras(7, "b");
    body += std::string("<w:sectPr><w:cols w:num=\"2\" w:space=\"720\" w:equalWidth=\"0\">") + c.widths +
            "</w:cols></w:sectPr>";
    const docx::Document d = import_body(body);
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.blocks[0].kind, "columns");
    EXPECT_EQ(d.blocks[0].blocks.size(), 10u);
    EXPECT_EQ(d.blocks[0].sidebar, c.sidebar);
    EXPECT_EQ(d.blocks[0].sideBlocks, c.side_blocks);
    // The gap counts towards the full width: 2880 / (2880 + 720 + 5760) = 30.8 percent, rounded to
    // 31. Leaving the gap out would give 33. The check is skipped for equal columns, which have no
    // side column to measure.
    if (*c.sidebar) EXPECT_FLOAT_EQ(d.blocks[0].sideWidthPct, 31);
  }
}

// The places of the blocks inside a columns block that begin a column.
std::vector<std::uint32_t> breaks_of(const docx::Block& columns) {
  // Indexes count from 0 within the columns block, not within the document's blocks.
  std::vector<std::uint32_t> out;
  for (std::size_t k = 0; k < columns.blocks.size(); ++k)
    if (columns.blocks[k].columnBreak) out.push_back(static_cast<std::uint32_t>(k));
  return out;
}

TEST(FurnitureSections, ColumnBreaksInEqualColumnsMarkTheBlocksThatBeginAColumn) {
  // A break in a paragraph of its own: the block after it begins the column (the break's
  // paragraph makes none). A break after text begins the column with the paragraph after it.
  const std::string brk = "<w:p><w:r><w:br w:type=\"column\"/></w:r></w:p>";
  const std::string after_text = "<w:p><w:r><w:t>x</w:t><w:br w:type=\"column\"/></w:r></w:p>";
  struct Case {
    std::string body;
    std::vector<std::uint32_t> breaks;
  };
  // Indexes refer to the blocks that remain after import. In the first case the break's paragraph
  // vanishes, leaving a0, a1, b0, b1, b2, so b0 at 2 begins the column. In the third case x stays
  // as block 2 and b0 moves to 3.
  const Case cases[] = {
      {paras(2, "a") + brk + paras(3, "b"), {2}},
      {paras(1, "a") + brk + paras(1, "b") + brk + paras(1, "c"), {1, 2}},
      {paras(2, "a") + after_text + paras(2, "b"), {3}},
      // Before the section's first block there is no column to end.
      {brk + paras(3, "a"), {}},
      // A break at the section's very end has no block after it to begin a column.
      {paras(3, "a") + after_text, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const docx::Document d = import_body(c.body + "<w:sectPr><w:cols w:num=\"2\" w:space=\"720\"/></w:sectPr>");
    // The whole body is one section, so everything has to lie in a single columns block, including
    // when a break comes first or last.
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.blocks[0].kind, "columns");
    EXPECT_EQ(breaks_of(d.blocks[0]), c.breaks);
  }
  // The breaks of a section stay with it: the first section's break is not the second's.
  const docx::Document two = import_body(paras(1, "a") + brk + paras(1, "b") +
                                         "<w:p><w:pPr><w:sectPr><w:type w:val=\"continuous\"/><w:cols w:num=\"2\"/></w:sectPr></w:pPr></w:p>" +
                                         paras(3, "c") + "<w:sectPr><w:cols w:num=\"3\"/></w:sectPr>");
  // One list per columns block, kept even when it is empty, so a break that slipped into the
  // second section would show up as a difference.
  std::vector<std::vector<std::uint32_t>> seen;
  for (const auto& b : two.blocks)
    if (b.kind == "columns") seen.push_back(breaks_of(b));
  // In the first section b0 is block 1 and begins a column. The second section has no break, and
  // its first block c0 isn't marked merely for following another section.
  EXPECT_EQ(seen, (std::vector<std::vector<std::uint32_t>>{{1}, {}}));
}

// The paragraph that ends the section holds a text box with a whole w:p inside it. If the first
// closing w:p were taken as the section's end, the mark would come while the outer paragraph is
// still open, and b could land on the wrong side of it.
TEST(FurnitureSections, ASectionEndsWithItsParagraphNotWithATextBoxInIt) {
  const docx::Document d = import_body(
      para("a") +
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:pPr><w:r><w:t>b</w:t></w:r>"
      "<w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox><w:txbxContent><w:p><w:r><w:t>box</w:t>"
      "</w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>" +
      para("c") + "<w:sectPr/>");
  std::vector<std::string> texts;
  // A page break is shown as "|" and its section id, which can't be confused with the paragraph
  // texts used here.
  for (const auto& b : d.blocks) texts.push_back(b.kind == "pagebreak" ? "|" + b.section : run_texts(b.runs));
  const auto mark = std::find(texts.begin(), texts.end(), "|ws1");
  // Both searches below use the mark as an end or a start, so the test has to stop if there is
  // none.
  ASSERT_NE(mark, texts.end());
  // Searches only the part before the mark; std::find returns the end of its range when nothing
  // matches, and here that end is the mark itself.
  EXPECT_NE(std::find(texts.begin(), mark, "b"), mark) << "b stays in the first section";
  EXPECT_NE(std::find(mark, texts.end(), "c"), texts.end());
}

// The cell's w:sectPr asks for a page 215.9 mm wide. The body has no section properties of its
// own, so a width of 210 shows that the default held and the cell's value didn't leak out.
TEST(FurnitureSections, SectionInATableCellIsIgnored) {
  const docx::Document d = import_body(
      "<w:tbl><w:tr><w:tc><w:p><w:pPr><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:pPr>"
      "<w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>" +
      para("after"));
  EXPECT_FLOAT_EQ(d.page.widthMm, 210);
  EXPECT_TRUE(d.sections.empty());
}

// ---- Header and footer parts ------------------------------------------------------------

std::string hdr(std::string_view content) { return word_part("w:hdr", content); }
std::string ftr(std::string_view content) { return word_part("w:ftr", content); }

// Wraps the content in a header part and reads it directly, without building a package. The
// services object is left as constructed, so cases that need relationships go through import_parts
// instead.
std::vector<docx::Block> read_part(std::string_view content) {
  docx::FurnitureServices services;
  return docx::read_furniture_blocks(hdr(content), services);
}

TEST(FurnitureReader, PartsBecomeParagraphsWithFields) {
  struct Case {
    const char* content;
    std::vector<std::string> texts;  // per block: its runs, fields as {kind}
  };
  // Flattens blocks to strings of kind, colon and text, so that a whole part compares as one list.
  auto show = [](const std::vector<docx::Block>& blocks) {
    std::vector<std::string> out;
    auto text = [](const std::vector<docx::Run>& runs) {
      std::string t;
      // The field is tested first and the break second, so a run with a field shows only the
      // field's kind, whatever text it may also hold.
      for (const auto& r : runs) t += !r.field.empty() ? "{" + r.field + "}" : r.br ? "\n" : r.text;
      return t;
    };
    for (const auto& b : blocks) {
      std::string t = text(b.runs);
      // A table's rows split by "/", its cells by "|".
      for (std::size_t row = 0; row < b.rows.size(); ++row) {
        if (row > 0) t += "/";
        for (std::size_t cell = 0; cell < b.rows[row].size(); ++cell) t += (cell > 0 ? "|" : "") + text(b.rows[row][cell].runs);
      }
      out.push_back(b.kind + ":" + t);
    }
    return out;
  };
  // A known field replaces the result Word stored with it: PAGE gives {page} and the stored 1
  // disappears, likewise the 3 of NUMPAGES. FILENAME has no kind here, so its stored text a.docx
  // stays as plain text. Blanks, tabs or a break alone don't make a block. Cell paragraphs are
  // joined by a line break, and the empty cell of the second row still counts, which leaves the
  // closing "/" in "A|B\nC/". Text in a text box and deleted text are both dropped.
  const Case cases[] = {
      {"<w:p/>", {}},
      {"<w:p><w:r><w:t xml:space=\"preserve\">  </w:t><w:tab/></w:r></w:p>", {}},
      {"<w:p><w:r><w:br/></w:r></w:p>", {}},
      {R"(<w:p><w:fldSimple w:instr=" PAGE  \* MERGEFORMAT "><w:r><w:t>1</w:t></w:r></w:fldSimple></w:p>)",
       {"p:{page}"}},
      {R"(<w:p><w:fldSimple w:instr="FILENAME"><w:r><w:t>a.docx</w:t></w:r></w:fldSimple></w:p>)", {"p:a.docx"}},
      {R"(<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
       R"(<w:r><w:instrText>NUMPAGES</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)"
       R"(<w:r><w:t>3</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)",
       {"p:Page {pages}"}},
      {R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>TIME \@ "HH:mm"</w:instrText></w:r>)"
       R"(<w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)",
       {"p:{date}"}},
      {"<w:tbl><w:tr><w:tc><w:p><w:r><w:t>A</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>B</w:t></w:r></w:p>"
       "<w:p><w:r><w:t>C</w:t></w:r></w:p></w:tc></w:tr><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>",
       {"table:A|B\nC/"}},
      // Nested tables' paragraphs are lines of the outer cell; a table that shows nothing is left out.
      {"<w:tbl><w:tr><w:tc><w:p><w:r><w:t>A</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>N</w:t></w:r></w:p>"
       "</w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>",
       {"table:A\nN"}},
      {"<w:p><w:r><w:t>kept</w:t></w:r><w:r><w:pict><v:shape><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p>"
       "</w:txbxContent></v:shape></w:pict></w:r><w:del><w:r><w:delText>gone</w:delText></w:r></w:del></w:p>",
       {"p:kept"}},
      {"<w:p><mc:AlternateContent><mc:Choice><w:r><w:t>choice</w:t></w:r></mc:Choice><mc:Fallback><w:r><w:t>fb</w:t>"
       "</w:r></mc:Fallback></mc:AlternateContent></w:p>",
       {"p:choice"}},
      // A part that breaks off keeps what came before the fault.
      {"<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p><w:r><w:t>two</w:r>", {"p:one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(show(read_part(c.content)), c.texts);
  }
}

// Unlike the test before, this one looks at the empty paragraphs and the spacing, because both
// decide how tall a header comes out.
TEST(FurnitureReader, ParagraphsKeepTheirLineAndSpacing) {
  struct Case {
    const char* content;
    std::vector<std::string> blocks;  // per block: its text, space before and after, line height
  };
  auto show = [](const std::vector<docx::Block>& blocks) {
    std::vector<std::string> out;
    for (const auto& b : blocks) {
      std::string t;
      for (const auto& r : b.runs) t += r.br ? "\n" : r.text;
      // Cuts the points to a whole number and writes "-" for a value that is absent, so an absent
      // spacing can't be taken for a spacing of 0.
      auto pt = [](const std::optional<float>& v) { return v ? std::to_string(static_cast<int>(*v)) : std::string("-"); };
      out.push_back(t + "|" + pt(b.spaceBeforePt) + "|" + pt(b.spaceAfterPt) + "|" + (b.lineHeight.empty() ? "-" : "set"));
    }
    return out;
  };
  // Spacing is in twentieths of a point: 120 becomes 6 pt and 480 becomes 24 pt. For the line
  // height only its presence is compared. In the last case w:afterAutospacing overrides the 480
  // beside it, so the spacing comes out absent.
  const Case cases[] = {
      // An empty paragraph after text is a line of the header; alone it shows nothing.
      {"<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p/>", {"a|-|-|-", "|-|-|-"}},
      {"<w:p/><w:p/>", {}},
      // A break that ends the paragraph stays its run.
      {"<w:p><w:r><w:t>a</w:t><w:br/></w:r></w:p>", {"a\n|-|-|-"}},
      {"<w:p><w:pPr><w:spacing w:before=\"120\" w:after=\"480\" w:line=\"360\" w:lineRule=\"auto\"/></w:pPr>"
       "<w:r><w:t>a</w:t></w:r></w:p>",
       {"a|6|24|set"}},
      // Spacing Word sets automatically is the browser's to leave out, as in the body.
      {"<w:p><w:pPr><w:spacing w:after=\"480\" w:afterAutospacing=\"1\"/></w:pPr><w:r><w:t>a</w:t></w:r></w:p>", {"a|-|-|-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(show(read_part(c.content)), c.blocks);
  }
}

// The count works on a bare fragment, which may have several elements at the top and no namespace
// declarations. The page flag is about PAGE fields inside counted shapes only.
TEST(FurnitureReader, CountsShapesOutsideTheFallback) {
  struct Case {
    const char* fragment;
    std::uint64_t shapes;
    bool page;
  };
  // In the group case the v:group itself counts along with its oval, line and roundrect, which
  // makes 4. A v:shape that holds a picture counts 0. In the nested case, ending at the first
  // closing mc:Fallback would count the second v:rect and give 2 instead of 1. NUMPAGES contains
  // neither the word PAGE on its own nor a page number, so the flag stays false, while the
  // character reference &#65; is an A and completes PAGE.
  const Case cases[] = {
      {"<w:drawing><wps:wsp/><wps:wsp/></w:drawing>", 2, false},
      {"<mc:AlternateContent><mc:Choice><wps:wsp/></mc:Choice><mc:Fallback><v:rect/></mc:Fallback></mc:AlternateContent>",
       1, false},
      {"<w:pict><v:shape id=\"a\"><v:imagedata/></v:shape></w:pict>", 0, false},
      {"<w:pict><v:rect><w:instrText> PAGE </w:instrText></v:rect></w:pict>", 1, true},
      {"<w:pict><v:rect><w:instrText>NUMPAGES</w:instrText></v:rect></w:pict>", 1, false},
      // Every kind of shape counts once; a shape type is no shape.
      {"<w:pict><v:shapetype id=\"t\"/><v:group><v:oval/><v:line/><v:roundrect/></v:group></w:pict>", 4, false},
      // A fallback inside a fallback is passed over whole; one never closed ends the count.
      {"<mc:Fallback><mc:Fallback><v:rect/></mc:Fallback><v:rect/></mc:Fallback><wps:wsp/>", 1, false},
      {"<wps:wsp/><mc:Fallback><v:rect/>", 1, false},
      // The field's words as the instruction reads them, in pieces or with a reference.
      {"<w:pict><v:rect><w:instrText>P&#65;GE</w:instrText></v:rect></w:pict>", 1, true},
      {"<w:pict><v:rect><w:instrText xml:space=\"preserve\"> PAGE \\* Arabic </w:instrText></v:rect></w:pict>", 1, true},
      // A page field in a fallback, or in a drawing of pictures only, shows none.
      {"<wps:wsp/><mc:Fallback><v:rect><w:instrText>PAGE</w:instrText></v:rect></mc:Fallback>", 1, false},
      {"<w:pict><w:instrText>PAGE</w:instrText></w:pict>", 0, false},
      // Shape names in a comment or in text are no shapes.
      {"<w:drawing><!-- <wps:wsp/> --><w:t>&lt;v:rect/&gt;</w:t><wps:wsp/></w:drawing>", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fragment);
    const auto counted = docx::count_drawing_shapes(c.fragment);
    EXPECT_EQ(counted.shapes, c.shapes);
    EXPECT_EQ(counted.page_number, c.page);
  }
}

// Ids h1 to h3 and f1, f2 are what the w:sectPr elements below refer to. Extra relationships are
// added inside the same element, after these five.
std::string doc_rels(std::string_view more = "") {
  return relationships(
      std::string(R"(<Relationship Id="h1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>)"
                  R"(<Relationship Id="f1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/>)"
                  R"(<Relationship Id="h2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header2.xml"/>)"
                  R"(<Relationship Id="f2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer2.xml"/>)"
                  R"(<Relationship Id="h3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header3.xml"/>)") +
      std::string(more));
}

// The order is relied on: the document comes first and its relationships second, and a test below
// overwrites entry 1. All five header and footer parts are present in every package, whether or
// not a section refers to them.
Parts with_parts(const std::string& body, Parts more = {}) {
  Parts parts = {{"word/document.xml", quelt::test::document_xml(body)},
                 {"word/_rels/document.xml.rels", doc_rels()},
                 {"word/header1.xml", hdr(para("Report header"))},
                 {"word/footer1.xml",
                  ftr(R"(<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r><w:fldSimple w:instr="PAGE"><w:r><w:t>1</w:t></w:r></w:fldSimple></w:p>)")},
                 {"word/header2.xml", hdr(para("Second header"))},
                 {"word/footer2.xml", ftr(para("Second footer"))},
                 {"word/header3.xml", hdr(para("First page"))}};
  // Extra parts are appended, never merged. Passing a name that is already in the list would leave
  // two entries, so replacing a part means assigning to its entry.
  for (auto& p : more) parts.push_back(std::move(p));
  return parts;
}

// Returns the first match, or null when the role is absent. The pointer leads into the list passed
// in, so it is good only while that document lives and its list is unchanged.
const docx::Furniture* role(const std::vector<docx::Furniture>& list, std::string_view name) {
  for (const auto& f : list)
    if (f.role == name) return &f;
  return nullptr;
}

// The footer reference has no w:type and has to count as the default one.
TEST(FurnitureHeaders, OneSectionGivesTheDocumentItsHeaderAndFooter) {
  auto d = import_parts(with_parts(
      para("x") + R"(<w:sectPr><w:headerReference w:type="default" r:id="h1"/><w:footerReference r:id="f1"/></w:sectPr>)"));
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->header, "Report header");
  // The field adds no text to the plain footer, and the blank after "Page" is trimmed. The field
  // is reported through pageNumbers instead.
  EXPECT_EQ(d->footer, "Page");
  EXPECT_TRUE(d->pageNumbers);
  ASSERT_EQ(d->furniture.size(), 2u);
  EXPECT_EQ(d->furniture[0].role, "header");
  EXPECT_EQ(d->furniture[1].role, "footer");
}

TEST(FurnitureHeaders, TheLongestSectionsFurnitureWinsAndTiesGoToTheEarlier) {
  struct Case {
    // Sizes in blocks. The first one includes the paragraph "end" that carries the w:sectPr.
    int first_blocks, second_blocks;
    const char* title_page;
    const char* header;
    bool notice;
  };
  // With 2 blocks against 6 the second section supplies the document's header and nothing is told.
  // With 6 against 9 it wins again, but this time the first section's header is lost with a note.
  const Case cases[] = {{2, 6, "<w:titlePg/>", "Second header", false},  // a title section
                        {6, 6, "", "Report header", false},              // a tie: the earlier section
                        {6, 9, "", "Second header", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const std::string body =
        paras(c.first_blocks - 1, "a") +
        para("end", std::string(R"(<w:sectPr><w:headerReference w:type="default" r:id="h1"/>)") + c.title_page + "</w:sectPr>") +
        paras(c.second_blocks, "b") + R"(<w:sectPr><w:headerReference w:type="default" r:id="h2"/></w:sectPr>)";
    auto d = import_parts(with_parts(body));
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(d->header, c.header);
    bool told = false;
    // Compares only the start of the note, so its further wording may change without breaking the
    // test.
    for (const auto& n : d->importNotes) told = told || n.starts_with("1 section with a header or footer of its own");
    EXPECT_EQ(told, c.notice);
  }
}

TEST(FurnitureHeaders, LaterSectionsKeepTheirOwnOrInheritOrShowNone) {
  // The first section has nine blocks, a0 to a8, and each later one has a single block, so the
  // document's header and footer are sure to come from the first.
  const std::string body =
      paras(8, "a") + para("a8", R"(<w:sectPr><w:headerReference w:type="default" r:id="h1"/>)"
                                 R"(<w:footerReference w:type="default" r:id="f1"/></w:sectPr>)") +
      para("b", R"(<w:sectPr><w:type w:val="nextPage"/></w:sectPr>)") +  // inherits
      para("c", R"(<w:sectPr><w:footerReference w:type="default" r:id="f2"/></w:sectPr>)") +  // own footer
      para("d", R"(<w:sectPr><w:type w:val="continuous"/><w:footerReference r:id="f2"/></w:sectPr>)") +
      para("e") + R"(<w:sectPr><w:headerReference w:type="default" r:id="nothing"/><w:footerReference w:type="default" r:id="nothing"/></w:sectPr>)";
  auto d = import_parts(with_parts(body));
  ASSERT_TRUE(d) << d.error();
  // The continuous section keeps the page and gets no record.
  ASSERT_EQ(d->sections.size(), 3u);
  EXPECT_EQ(d->sections[0].id, "ws1");
  // An empty list doesn't mean a bare page: together with hidden being false it means the section
  // shows what the document shows. The hidden flag is what tells the two apart.
  EXPECT_TRUE(d->sections[0].furniture.empty());
  EXPECT_FALSE(d->sections[0].hidden);
  // Section c names only a footer, yet two entries are expected, since the header it inherits is
  // recorded beside it.
  ASSERT_EQ(d->sections[1].furniture.size(), 2u);
  EXPECT_EQ(run_texts(role(d->sections[1].furniture, "footer")->blocks.at(0).runs), "Second footer");
  // Index 2 is ws4, because the continuous ws3 was passed over.
  EXPECT_EQ(d->sections[2].id, "ws4");
  // Its references lead to an id that has no relationship, so it ends up with neither header nor
  // footer, rather than inheriting them as a section without references does.
  EXPECT_TRUE(d->sections[2].hidden);
}

TEST(FurnitureHeaders, FirstAndEvenPages) {
  // A first-page header the first section shows, and an even-page one kept though unshown.
  auto d = import_parts(with_parts(
      para("x") + R"(<w:sectPr><w:headerReference w:type="default" r:id="h1"/><w:headerReference w:type="first" r:id="h3"/>)"
                  R"(<w:headerReference w:type="even" r:id="h2"/><w:titlePg/></w:sectPr>)"));
  ASSERT_TRUE(d) << d.error();
  EXPECT_TRUE(d->differentFirstPage);
  ASSERT_NE(role(d->furniture, "headerFirst"), nullptr);
  EXPECT_EQ(run_texts(role(d->furniture, "headerFirst")->blocks.at(0).runs), "First page");
  // No first-page footer is named, but w:titlePg sets the first page apart, so an entry without
  // blocks stands for the blank footer there.
  ASSERT_NE(role(d->furniture, "footerFirst"), nullptr);
  EXPECT_TRUE(role(d->furniture, "footerFirst")->blocks.empty());
  ASSERT_NE(role(d->furniture, "headerEven"), nullptr);  // unshown, kept with its text
  // The package has no settings part, and a reference to an even header doesn't switch even pages
  // on by itself.
  EXPECT_FALSE(d->differentOddEven);
}

TEST(FurnitureHeaders, EvenPagesFollowTheSettingInEveryForm) {
  // The spellings differ in spacing, quotes and the word for true; the bare element counts as on.
  const char* forms[] = {"<w:evenAndOddHeaders/>", "<w:evenAndOddHeaders />", R"(<w:evenAndOddHeaders w:val="on"/>)",
                         "<w:evenAndOddHeaders w:val='1'/>", R"(<w:evenAndOddHeaders w:val="true"/>)"};
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    auto d = import_parts(with_parts(para("x") + R"(<w:sectPr><w:headerReference w:type="even" r:id="h2"/></w:sectPr>)",
                                     {{"word/settings.xml", word_part("w:settings", form)}}));
    ASSERT_TRUE(d) << d.error();
    EXPECT_TRUE(d->differentOddEven);
    EXPECT_NE(role(d->furniture, "headerEven"), nullptr);
  }
  auto off = import_parts(with_parts(para("x"), {{"word/settings.xml",
                                                  word_part("w:settings", R"(<w:evenAndOddHeaders w:val="off"/>)")}}));
  ASSERT_TRUE(off);
  // The element is there but says off, so its mere presence must not be taken as a yes.
  EXPECT_FALSE(off->differentOddEven);
}

TEST(FurnitureHeaders, APartsRelationshipsAreFoundBesideItThenUnderWord) {
  const std::string link = R"(<w:p><w:hyperlink r:id="L"><w:r><w:t>site</w:t></w:r></w:hyperlink></w:p>)";
  const std::string rels = relationships(
      R"(<Relationship Id="L" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="https://example.org/" TargetMode="External"/>)");
  struct Case {
    const char* rels_at;
  };
  // Only one of the two places exists in each round, so the test shows that both are searched, not
  // which one wins when both are there.
  for (const char* at : {"word/sub/_rels/header9.xml.rels", "word/_rels/header9.xml.rels"}) {
    SCOPED_TRACE(at);
    Parts parts = with_parts(para("x") + R"(<w:sectPr><w:headerReference w:type="default" r:id="hs"/></w:sectPr>)",
                             {{"word/sub/header9.xml", hdr(link)}, {at, rels}});
    // Entry 1 is the document's relationships, replaced here so that the id hs resolves. Its
    // target is relative to word/, which leads to word/sub/header9.xml.
    parts[1].second = doc_rels(
        R"(<Relationship Id="hs" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="sub/header9.xml"/>)");
    auto d = import_parts(parts);
    ASSERT_TRUE(d) << d.error();
    ASSERT_EQ(d->furniture.size(), 1u);
    // The address sits only in the part's own relationships, so it can reach the run only if that
    // file was found.
    EXPECT_EQ(d->furniture[0].blocks.at(0).runs.at(0).link, "https://example.org/");
  }
}

// Headers and footers that a section names but the document does not show were weighed
// and left out on purpose; only parts nothing names are told as never read.
TEST(FurnitureHeaders, PartsTheSectionsNameAreNotToldAsUnread) {
  const std::string one_section =
      para("x") + R"(<w:sectPr><w:headerReference w:type="default" r:id="h1"/><w:footerReference r:id="f1"/></w:sectPr>)";
  struct Case {
    const char* name;
    std::string body;
    Parts more;
    std::string notice;  // empty: none
  };
  // In the first case header2 is named by the short section and loses to the longer one, so it
  // isn't told, while footer2 is named by none and is. The settings, notes and comments parts are
  // not told either. The last case lists its parts by name, footer2 before header2, although the
  // package holds them the other way round.
  const Case cases[] = {
      {"the even header of a short first section",
       para("a", R"(<w:sectPr><w:headerReference w:type="even" r:id="h2"/><w:headerReference w:type="default" r:id="h1"/></w:sectPr>)") +
           paras(6, "b") +
           R"(<w:sectPr><w:headerReference w:type="even" r:id="h3"/><w:headerReference w:type="default" r:id="h1"/>)"
           R"(<w:footerReference r:id="f1"/></w:sectPr>)",
       {{"word/settings.xml", word_part("w:settings", "<w:evenAndOddHeaders/>")}},
       "1 part of the file was not read, so it is not in the saved file: word/footer2.xml"},
      {"a continuous section's own parts, beside notes and comments",
       paras(6, "a") + para("a6", R"(<w:sectPr><w:headerReference w:type="default" r:id="h1"/><w:footerReference r:id="f1"/></w:sectPr>)") +
           para("b") +
           R"(<w:sectPr><w:type w:val="continuous"/><w:headerReference w:type="default" r:id="h2"/>)"
           R"(<w:footerReference w:type="default" r:id="f2"/><w:headerReference w:type="first" r:id="h3"/><w:titlePg/></w:sectPr>)",
       {{"word/footnotes.xml", word_part("w:footnotes", "")},
        {"word/endnotes.xml", word_part("w:endnotes", "")},
        {"word/comments.xml", word_part("w:comments", "")}},
       ""},
      {"parts no section names are still told", one_section, {},
       "3 parts of the file were not read, so they are not in the saved file: word/footer2.xml, word/header2.xml, "
       "word/header3.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = import_parts(with_parts(c.body, c.more));
    ASSERT_TRUE(d) << d.error();
    // Stays empty when no such note exists, which is how the case with an empty notice passes.
    std::string told;
    for (const auto& n : d->importNotes)
      if (n.find("not in the saved file") != std::string::npos) told = n;
    EXPECT_EQ(told, c.notice);
  }
}

}  // namespace


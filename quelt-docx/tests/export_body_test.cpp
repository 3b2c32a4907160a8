// word/document.xml: sections, page sizes, columns, floating runs and content controls.
#include <gtest/gtest.h>

#include "export/body.hpp"
#include "export_test_support.hpp"
#include "xmllint.hpp"

namespace export_test {
namespace {

// Takes JSON through the whole export and returns the finished document part, so the table tests
// below check what a saved file would hold rather than what one writer function returns.
// PageSizes, LineNumberingAndDirection and FloatingDrawings call the body functions directly
// instead.
std::string document_xml(std::string_view json) { return part(entries(doc(json)), "word/document.xml"); }

TEST(ExportBody, PageSizes) {
  struct Case {
    float mm;
    std::int64_t twips;
  };
  // Twips are millimetres times 1440 / 25.4, rounded to the nearest whole number: 210 mm is
  // 11905.5 and becomes 11906, 25 mm is 1417.3 and becomes 1417. Negative values round the same
  // way, so -1 mm is -56.7 and becomes -57.
  for (auto c : std::vector<Case>{{210, 11906}, {297, 16838}, {25, 1417}, {12.7f, 720}, {-1, -57}})
    EXPECT_EQ(docx::mm_to_twips(c.mm), c.twips) << c.mm;
  // Casting NaN or an out-of-range float to an integer is undefined in C++, so the conversion has
  // to settle both before the cast: NaN becomes 0 and a huge value stops at the largest integer.
  EXPECT_EQ(docx::mm_to_twips(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(docx::mm_to_twips(1e30f), std::numeric_limits<std::int64_t>::max());
  // The header and footer distance follows from the margin. 591 is five twelfths of 1417.3 twips,
  // and the 600 expected for a 25.4 mm margin in SectionProperties is the same share of 1440.
  EXPECT_EQ(docx::margin_distance_twips(25), 591);

  auto a4 = docx::write_page_size(docx::default_page());
  EXPECT_EQ(a4.xml, "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1417\" w:bottom=\"1417\" "
                    "w:left=\"1417\" w:header=\"591\" w:footer=\"591\" w:gutter=\"0\"/>");
  // The width left for text is taken from the rounded twips: 11906 - 2 * 1417 = 9072. Converting
  // 160 mm in one step would give 9071 and disagree with the page size and margins written beside
  // it.
  EXPECT_EQ(a4.textWidth, 9072);
  // The width and height are already those of the turned page; the flag adds w:orient and does not
  // swap them. Two margins are not a usable set, so neither the 10 nor the 20 is used.
  docx::Page landscape{297, 210, {10, 20}, true};
  auto wide = docx::write_page_size(landscape);
  EXPECT_TRUE(wide.xml.starts_with("<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/><w:pgMar w:top=\"1417\""))
      << "a page without four margins gets 25 mm";
}

TEST(ExportBody, SectionProperties) {
  // Each string in `in` must occur in the document part and each in `out` must not. A long piece
  // also fixes the order of the elements inside it, while separate pieces may occur in any order.
  struct Case {
    const char* what;
    std::string json;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  // A w:sectPr describes the section it ends, and its w:type says how that section starts. So a
  // break into section s closes the earlier text with the earlier properties, and the oddPage of s
  // appears only in the last w:sectPr of the body. Values out of range are brought in or dropped:
  // restart -3 becomes 0, countBy 0 becomes 1, "weekly" is not written. Kept properties come out
  // in schema order, whatever order the string lists them in. A section with its own kept pgMar
  // inherits nothing from the document's: the header goes back to 600, not 708.
  std::vector<Case> cases = {
      {"an empty body", "{}", {"<w:body><w:sectPr>"}, {"<w:p>"}},
      {"number from 1 writes no start", R"({"numberFrom":1,"numberFormat":"upperRoman"})",
       {"<w:pgNumType w:fmt=\"upperRoman\"/>"}, {"w:start"}},
      {"number from 5", R"({"numberFrom":5,"numberFormat":"roman"})", {"<w:pgNumType w:start=\"5\"/>"}, {"w:fmt"}},
      {"a section restart below zero", R"({"sections":[{"id":"s","break":"oddPage","restart":-3,"differentFirstPage":true}],"blocks":[{"kind":"pagebreak","section":"s"}]})",
       {"<w:p><w:pPr><w:sectPr><w:pgSz", "<w:sectPr><w:type w:val=\"oddPage\"/><w:pgSz", "<w:pgNumType w:start=\"0\"/><w:titlePg/></w:sectPr></w:body>"},
       {}},
      {"line numbering, a section without its own, and one without any",
       R"({"lineNumbers":{"countBy":0,"restart":"weekly"},"sections":[{"id":"a","break":"continuous"},{"id":"b","break":"nextPage","noLineNumbers":true}],
           "blocks":[{"kind":"sectionmark","section":"a"},{"kind":"sectionmark","section":"b"}]})",
       {"w:gutter=\"0\"/><w:lnNumType w:countBy=\"1\"/></w:sectPr></w:pPr></w:p><w:p><w:pPr><w:sectPr><w:type w:val=\"continuous\"/>",
        "w:gutter=\"0\"/><w:lnNumType w:countBy=\"1\"/></w:sectPr></w:pPr></w:p><w:sectPr><w:pgSz",
        "w:gutter=\"0\"/></w:sectPr></w:body>"},
       {}},
      {"direction of the document", R"({"sectionDirection":{"textDirection":"tbRl","bidi":true}})",
       {"<w:textDirection w:val=\"tbRl\"/><w:bidi/></w:sectPr>"}, {}},
      {"kept section properties at their places",
       R"({"numberFrom":2,"sectionDirection":{"kept":"docGrid=linePitch:360;formProt;paperSrc=first:1"}})",
       {"w:gutter=\"0\"/><w:paperSrc w:first=\"1\"/><w:pgNumType w:start=\"2\"/><w:formProt/><w:docGrid w:linePitch=\"360\"/></w:sectPr>"},
       {}},
      {"a section's own page", R"({"sections":[{"id":"s","break":"nextPage","page":{"widthMm":100,"heightMm":100,"margins":[10,10,10,10]}}],"blocks":[{"kind":"pagebreak","section":"s"}]})",
       {"<w:pgSz w:w=\"5669\" w:h=\"5669\"/>"}, {}},
      // Word's own header and footer distances and gutter, in every section and in columns.
      {"kept header and footer distances",
       R"({"page":{"widthMm":210,"heightMm":297,"margins":[25.4,25.4,25.4,25.4]},"sectionDirection":{"kept":"pgMar=header:708,footer:709,gutter:567"},
           "sections":[{"id":"s","break":"nextPage","direction":{"kept":"pgMar=footer:0"}}],
           "blocks":[{"kind":"columns","count":2,"blocks":[{"kind":"p","runs":[{"text":"a"}]}]},{"kind":"pagebreak","section":"s"}]})",
       {"w:header=\"708\" w:footer=\"709\" w:gutter=\"567\"/><w:cols w:num=\"2\"",
        "w:header=\"600\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr></w:body>"},
       {"w:header=\"600\" w:footer=\"600\""}},
      {"a sectionmark naming nothing writes nothing; a pagebreak naming nothing is a page break",
       R"({"blocks":[{"kind":"sectionmark","section":"nope"},{"kind":"pagebreak","section":"nope"}]})",
       {"<w:body><w:p><w:r><w:br w:type=\"page\"/></w:r></w:p><w:sectPr>"}, {}},
  };
  for (const auto& c : cases) {
    std::string xml = document_xml(c.json);
    for (const auto& piece : c.in) EXPECT_TRUE(contains(xml, piece)) << c.what << "\n" << xml;
    for (const auto& piece : c.out) EXPECT_FALSE(contains(xml, piece)) << c.what << "\n" << xml;
  }
}

TEST(ExportBody, LineNumberingAndDirection) {
  struct Case {
    std::optional<docx::LineNumbers> numbers;
    std::string xml;
  };
  // The members are countBy, start, distance and restart. A countBy of 40000 is cut to 31680, but
  // a start of 40000 is left out altogether, and a distance of exactly 31680 still passes. A start
  // of 0 is a real value and is written, unlike an absent one. No line numbers at all give an
  // empty string, not an empty element.
  std::vector<Case> cases = {
      {std::nullopt, ""},
      {docx::LineNumbers{0, std::nullopt, std::nullopt, ""}, "<w:lnNumType w:countBy=\"1\"/>"},
      {docx::LineNumbers{40000, 40000u, 31680u, "newPage"}, "<w:lnNumType w:countBy=\"31680\" w:distance=\"31680\" w:restart=\"newPage\"/>"},
      {docx::LineNumbers{2, 0u, std::nullopt, "newSection"}, "<w:lnNumType w:countBy=\"2\" w:start=\"0\" w:restart=\"newSection\"/>"},
  };
  for (const auto& c : cases) EXPECT_EQ(docx::write_line_numbering(c.numbers), c.xml);
  // The direction is checked against the values WordprocessingML knows. lrTb is one of them; rlTb
  // is not, and gives no element rather than an attribute Word would not understand.
  EXPECT_EQ(docx::write_section_text_direction(docx::SectionDirection{false, "lrTb", ""}), "<w:textDirection w:val=\"lrTb\"/>");
  EXPECT_EQ(docx::write_section_text_direction(docx::SectionDirection{false, "rlTb", ""}), "");
  EXPECT_EQ(docx::write_section_text_direction(std::nullopt), "");
}

// Word has columns only as a property of a section, so a columns block has to become one. Where
// the block reaches the end of its section, it uses that section's own w:sectPr; where text comes
// before or after it, extra continuous sections part the two without starting a new page.
TEST(ExportBody, Columns) {
  struct Case {
    const char* what;
    std::string json;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  // A count of 0 becomes 2 and 7 becomes 4; a gap of 0 or 31 mm falls back to 340 twips, while 10
  // mm gives 567. The empty columns block nested in the first case leaves no paragraph behind. In
  // the oddPage case only the first piece of the section may carry oddPage, or the columns would
  // jump to another odd page. For the sidebar, the 5 per cent asked for is not used: the side gets
  // 30 per cent of 9072, which is 2722, and the main column 9072 - 340 - 2722 = 6010.
  std::vector<Case> cases = {
      {"count 0 is two, gap 0 is 340; columns of the whole document are its section's own",
       R"({"blocks":[{"kind":"columns","count":0,"gapMm":0,"blocks":[{"kind":"p","runs":[{"text":"a"}]},{"kind":"columns"},{"kind":"rule"}]}]})",
       {"<w:body><w:p><w:pPr><w:pStyle w:val=\"Body\"/></w:pPr><w:r><w:t xml:space=\"preserve\">a</w:t></w:r></w:p><w:p><w:pPr><w:pBdr>",
        "</w:p><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1417\" w:bottom=\"1417\" "
        "w:left=\"1417\" w:header=\"591\" w:footer=\"591\" w:gutter=\"0\"/><w:cols w:num=\"2\" w:space=\"340\" w:equalWidth=\"1\"/></w:sectPr></w:body>"},
       {"<w:type w:val=\"continuous\"/>", "<w:p><w:pPr><w:sectPr>"}},
      {"columns up to a section break are the ending section's, with no break of their own",
       R"({"sections":[{"id":"s","break":"nextPage"}],"blocks":[{"kind":"columns","blocks":[{"kind":"p"}]},{"kind":"pagebreak","section":"s"},{"kind":"p"}]})",
       {"<w:cols w:num=\"2\" w:space=\"340\" w:equalWidth=\"1\"/></w:sectPr></w:pPr></w:p><w:p><w:pPr><w:pStyle"},
       {"<w:type w:val=\"continuous\"/>", "</w:p><w:p><w:pPr><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" "
        "w:right=\"1417\" w:bottom=\"1417\" w:left=\"1417\" w:header=\"591\" w:footer=\"591\" w:gutter=\"0\"/></w:sectPr>"}},
      {"columns with text after them in their section end in a continuous break of their own",
       R"({"blocks":[{"kind":"columns","blocks":[{"kind":"p"}]},{"kind":"p","runs":[{"text":"after"}]}]})",
       {"w:equalWidth=\"1\"/></w:sectPr></w:pPr></w:p><w:p>", "</w:p><w:sectPr><w:type w:val=\"continuous\"/><w:pgSz"},
       {"w:equalWidth=\"1\"/></w:sectPr></w:body>"}},
      {"seven is four with a rule; text before closes continuous in the first section",
       R"({"blocks":[{"kind":"p"},{"kind":"columns","count":7,"gapMm":31,"rule":true}]})",
       {"</w:p><w:p><w:pPr><w:sectPr><w:type w:val=\"continuous\"/><w:pgSz", "<w:cols w:num=\"4\" w:space=\"340\" w:sep=\"1\" w:equalWidth=\"1\"/>"},
       {}},
      {"an oddPage section closes its text oddPage, the columns and its end continuous",
       R"({"sections":[{"id":"s","break":"oddPage"}],"blocks":[{"kind":"pagebreak","section":"s"},{"kind":"p"},{"kind":"columns","gapMm":10,"blocks":[{"kind":"p"}]}]})",
       {"<w:p><w:pPr><w:sectPr><w:type w:val=\"oddPage\"/><w:pgSz", "<w:cols w:num=\"2\" w:space=\"567\" w:equalWidth=\"1\"/>",
        "</w:pPr></w:p><w:sectPr><w:type w:val=\"continuous\"/>"},
       {}},
      {"a gap of Word's own twips goes back as it came", R"({"blocks":[{"kind":"columns","gapMm":12.7,"blocks":[{"kind":"p"}]}]})",
       {"<w:cols w:num=\"2\" w:space=\"720\" w:equalWidth=\"1\"/>"}, {}},
      {"a right sidebar",
       R"({"blocks":[{"kind":"columns","sidebar":"right","sideBlocks":1,"sideWidthPct":5,"blocks":[{"kind":"p","runs":[{"text":"main"}]},{"kind":"p","runs":[{"text":"side"}]}]}]})",
       {"<w:p><w:pPr><w:pStyle w:val=\"Body\"/></w:pPr><w:r><w:br w:type=\"column\"/></w:r><w:r><w:t xml:space=\"preserve\">side",
        "<w:cols w:num=\"2\" w:space=\"340\" w:equalWidth=\"0\"><w:col w:w=\"6010\" w:space=\"340\"/><w:col w:w=\"2722\"/></w:cols>"},
       {}},
  };
  for (const auto& c : cases) {
    std::string xml = document_xml(c.json);
    for (const auto& piece : c.in) EXPECT_TRUE(contains(xml, piece)) << c.what << "\n" << xml;
    for (const auto& piece : c.out) EXPECT_FALSE(contains(xml, piece)) << c.what << "\n" << xml;
  }
}

// Walks one block through the answers in turn: a shape block with no shape in it does not float, a
// shape floats when its VML style says position:absolute, and a block with a wrap floats even
// though its style still says relative.
TEST(ExportBody, FloatingDrawings) {
  const docx::DocxExportState state;
  docx::Block shape = docx::new_block();
  shape.kind = "shape";
  EXPECT_FALSE(docx::is_floating_drawing(state, shape));
  shape.shape = docx::Shape{"s1", "<w:pict><v:shape style=\"position:absolute\"/></w:pict>", {}, {}, ""};
  EXPECT_TRUE(docx::is_floating_drawing(state, shape));
  shape.shape->xml = "<w:pict><v:shape style=\"position:relative\"/></w:pict>";
  EXPECT_FALSE(docx::is_floating_drawing(state, shape));
  shape.wrap = docx::Wrap{};
  EXPECT_TRUE(docx::is_floating_drawing(state, shape));
}

// Until boxes are drawn, a text box's text is written where the box stood, never dropped,
// wherever the box is.
TEST(ExportBody, TextBoxTextIsKept) {
  // Two paragraphs, so that the order of the boxed text can be checked as well as its presence.
  // The string is pasted into each case's JSON below and must stay a complete object.
  const std::string box = R"({"kind":"textbox","blocks":[{"kind":"p","runs":[{"text":"Boxed words"}]},{"kind":"p","runs":[{"text":"Second line"}]}]})";
  struct Case {
    const char* where;
    std::string json;
  };
  std::vector<Case> cases = {
      {"in the body", R"({"blocks":[{"kind":"p","runs":[{"text":"Before"}]},)" + box + R"(,{"kind":"p","runs":[{"text":"After"}]}]})"},
      {"first in the body", R"({"blocks":[)" + box + "]}"},
      {"in a table cell", R"({"blocks":[{"kind":"table","rows":[[{"blocks":[)" + box + R"(]}]]}]})"},
  };
  for (const auto& c : cases) {
    auto list = entries(doc(c.json));
    // Gathers the text of all XML parts, so the words count as kept in whichever part they are
    // written.
    std::string all;
    for (const auto& e : list) {
      // Parts that are not XML are passed over, since xmllint would reject them.
      if (!e.name.ends_with(".xml") && !e.name.ends_with(".rels")) continue;
      EXPECT_EQ(xmllint(e.bytes), "") << c.where << " " << e.name;
      all += e.bytes;
    }
    EXPECT_NE(all.find("Boxed words"), std::string::npos) << c.where;
    EXPECT_LT(all.find("Boxed words"), all.find("Second line")) << c.where;
  }
  // WordprocessingML wants a paragraph as the last thing in a table cell. An empty text box has no
  // text to write, so the cell needs a paragraph from elsewhere.
  auto empty = body(doc(R"({"blocks":[{"kind":"table","rows":[[{"blocks":[{"kind":"textbox"}]}]]}]})"));
  EXPECT_NE(empty.find("</w:p></w:tc>"), std::string::npos) << "a cell still ends with a paragraph: " << empty;
  EXPECT_EQ(xmllint(part(entries(doc(R"({"blocks":[{"kind":"table","rows":[[{"blocks":[{"kind":"textbox"}]}]]}]})")),
                         "word/document.xml")),
            "");
}

}  // namespace
}  // namespace export_test

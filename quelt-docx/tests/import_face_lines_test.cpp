// A face the line table does not know takes the line of the face Word sets in its place
// (the font table's w:altName), in the reader, in empty paragraphs sized by their mark and
// in the writer's line spacing, so that a saved file keeps Word's lines.
#include <gtest/gtest.h>

#include <regex>

#include "export/export.hpp"
#include "export_test_support.hpp"
#include "import/settings.hpp"
#include "import_test_support.hpp"
#include "model/line_factor.hpp"
#include "model/model.hpp"

using namespace quelt::test;
namespace docx = quelt::docx;

namespace {

constexpr std::string_view kTime = "2026-03-04T05:06:07Z";

// Body text is Calibri 11 pt at single lines; the style "Sans" sets its text in Open Sans.
const std::string kStyles = word_part(
    "w:styles",
    R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/><w:sz w:val="22"/></w:rPr></w:rPrDefault>)"
    R"(<w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>)"
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="Sans"><w:name w:val="Sans"/><w:basedOn w:val="Normal"/>)"
    R"(<w:pPr><w:spacing w:line="264" w:lineRule="auto"/></w:pPr><w:rPr><w:rFonts w:ascii="Open Sans" w:hAnsi="Open Sans"/></w:rPr></w:style>)");

std::string font_table(std::string_view fonts) { return word_part("w:fonts", fonts); }

const std::string kOpenSansAsSegoe = R"(<w:font w:name="Open Sans"><w:altName w:val="Segoe UI"/><w:family w:val="swiss"/></w:font>)";

std::string text_paragraph(std::string_view font, std::string_view text) {
  return R"(<w:p><w:r><w:rPr><w:rFonts w:ascii=")" + std::string(font) + R"(" w:hAnsi=")" + std::string(font) +
         R"("/></w:rPr><w:t>)" + std::string(text) + "</w:t></w:r></w:p>";
}

std::string empty_paragraph(std::string_view mark_font, std::string_view size = "") {
  const std::string sz = size.empty() ? "" : R"(<w:sz w:val=")" + std::string(size) + R"("/>)";
  return R"(<w:p><w:pPr><w:rPr><w:rFonts w:ascii=")" + std::string(mark_font) + R"(" w:hAnsi=")" +
         std::string(mark_font) + R"("/>)" + sz + "</w:rPr></w:pPr></w:p>";
}

TEST(FaceLines, FontTableReadsTheFaceSetInPlace) {
  const auto classes = docx::read_font_classes(font_table(
      kOpenSansAsSegoe + R"(<w:font w:name="Plain"><w:altName w:val=" Verdana "/></w:font>)"
                         R"(<w:font w:name="Self"><w:altName w:val="self"/></w:font>)"
                         R"(<w:font w:name="Unsaid"/>)"));
  const std::vector<docx::FontClass> want = {{"Open Sans", "sans-serif", "Segoe UI", "", "swiss"},
                                             {"Plain", "", "Verdana"}};
  EXPECT_EQ(classes, want);
}

// Each line height as read, and the Word line the saved file gives back for it.
TEST(FaceLines, LinesOfFacesTheTableLacks) {
  struct Case {
    const char* what;
    std::string fonts;  // the font table's entries; none: no font table
    std::string body;
    std::string line_height;  // of the first block
    std::string mark;         // a "markSz=" entry the block keeps, or ""
  };
  const std::string para_sans = "<w:p><w:pPr><w:pStyle w:val=\"Sans\"/></w:pPr><w:r><w:t>styled</w:t></w:r></w:p>";
  const Case cases[] = {
      {"text in a face set as Segoe UI takes Segoe UI's line", kOpenSansAsSegoe, text_paragraph("Open Sans", "words"),
       "14.6pt", ""},
      {"without a font table the face is of 1.15", "", text_paragraph("Open Sans", "words"), "12.6pt", ""},
      {"a face set in a face the table lacks too is of 1.15",
       R"(<w:font w:name="Open Sans"><w:altName w:val="Other Face"/></w:font>)", text_paragraph("Open Sans", "words"),
       "12.6pt", ""},
      {"a list of faces stands for its first", R"(<w:font w:name="Open Sans"><w:altName w:val="Segoe UI;Arial"/></w:font>)",
       text_paragraph("Open Sans", "words"), "14.6pt", ""},
      {"a face the line table knows keeps its own line",
       R"(<w:font w:name="Calibri"><w:altName w:val="Segoe UI"/></w:font>)", text_paragraph("Calibri", "words"), "", ""},
      {"a style in that face has its line", kOpenSansAsSegoe, para_sans, "", ""},
      {"an empty paragraph takes its mark's face at the body size", kOpenSansAsSegoe,
       empty_paragraph("Open Sans") + text_paragraph("Calibri", "after"), "14.6pt", "markSz=22"},
      {"an empty paragraph whose mark is of the style's face is left to the style", kOpenSansAsSegoe,
       empty_paragraph("Calibri") + text_paragraph("Calibri", "after"), "", ""},
      {"a mark of a shorter face keeps the style's line", "",
       empty_paragraph("Open Sans") + text_paragraph("Calibri", "after"), "", ""},
      {"a larger mark takes its own face's line at its size", "",
       empty_paragraph("Open Sans", "24") + text_paragraph("Calibri", "after"), "13.8pt", "markSz=24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Parts parts = {{"word/styles.xml", kStyles}};
    if (!c.fonts.empty()) parts.emplace_back("word/fontTable.xml", font_table(c.fonts));
    const docx::Document d = import_body(c.body, parts);
    ASSERT_FALSE(d.blocks.empty());
    EXPECT_EQ(d.blocks[0].lineHeight, c.line_height);
    EXPECT_NE(d.blocks[0].kept.find(c.mark), std::string::npos) << d.blocks[0].kept;

    // Through the model's own file and the writer, in a later session (nothing left of the
    // reading): Word's lines come back as they were.
    auto again = docx::document_from_text(docx::document_to_json(d));
    ASSERT_TRUE(again.has_value()) << again.error();
    docx::set_line_faces({});
    auto package = docx::write_docx_package(*again, kTime);
    ASSERT_TRUE(package.has_value()) << package.error();
    std::string written;
    for (const auto& [name, bytes] : export_test::unzip(*package)) {
      if (name != "word/document.xml" && name != "word/styles.xml") continue;
      // The writer's own defaults are not the file's.
      const std::size_t from = bytes.find("<w:docDefaults>"), to = bytes.find("</w:docDefaults>");
      written += from != std::string::npos && to != std::string::npos ? bytes.substr(0, from) + bytes.substr(to) : bytes;
    }
    const std::regex line_rule(R"re(w:line="(\d+)" w:lineRule="auto")re");
    for (auto m = std::sregex_iterator(written.begin(), written.end(), line_rule); m != std::sregex_iterator(); ++m) {
      const int line = std::stoi((*m)[1]);
      EXPECT_TRUE(std::abs(line - 240) <= 1 || std::abs(line - 264) <= 1) << (*m)[0];
    }
  }
  docx::set_line_faces({});
}

}  // namespace

// A list item's automatic line is the line of the face and size its text is set in, as a
// paragraph's is: items in 14 pt under an 11 pt body stood on the body's lines.
TEST(FaceLines, ListItemsTakeTheLineOfTheirText) {
  const std::string numbering = word_part("w:numbering",
      R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="bullet"/>)"
      R"(<w:lvlText w:val="-"/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num>)");
  auto item = [](std::string_view spacing, std::string_view runs) {
    return R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr>)" + std::string(spacing) +
           "</w:pPr>" + std::string(runs) + "</w:p>";
  };
  auto sized = [](std::string_view half_points, std::string_view text) {
    return R"(<w:r><w:rPr><w:sz w:val=")" + std::string(half_points) + R"("/></w:rPr><w:t xml:space="preserve">)" +
           std::string(text) + "</w:t></w:r>";
  };
  struct Case {
    const char* what;
    std::string body;
    std::string line_height;
  };
  const Case cases[] = {
      {"14 pt text on single lines", item("", sized("28", "larger words")), "17.1pt"},
      {"14 pt text on lines of 1.5", item(R"(<w:spacing w:line="360" w:lineRule="auto"/>)", sized("28", "larger words")),
       "25.6pt"},
      {"text at the body size keeps the body's line", item("", sized("22", "body words")), ""},
      {"an exact line stays exact", item(R"(<w:spacing w:line="240" w:lineRule="exact"/>)", sized("28", "larger words")),
       "12pt"},
      {"text of two sizes, neither most of it, keeps the paragraph's line",
       item("", sized("28", "larger words") + sized("22", "and as many body words")), ""},
      {"text in Cambria takes Cambria's line",
       item("", R"(<w:r><w:rPr><w:rFonts w:ascii="Cambria" w:hAnsi="Cambria"/></w:rPr><w:t>serif words</w:t></w:r>)"),
       "12.9pt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const docx::Document d = import_body(c.body, {{"word/styles.xml", kStyles}, {"word/numbering.xml", numbering}});
    ASSERT_EQ(d.blocks.size(), 1u);
    ASSERT_EQ(d.blocks[0].items.size(), 1u);
    EXPECT_EQ(std::string(d.blocks[0].items[0].lineHeight), c.line_height);
  }
}

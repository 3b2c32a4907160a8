// A Word file's headers and footers read into the model, stored as a native file stores it,
// and written from the model alone: their tables keep what places their text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "export/export.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "stored_model_support.hpp"
#include "xmllint.hpp"

using namespace quelt::test;
namespace docx = quelt::docx;

namespace {

// Each `name` element of the outermost table, in order, whole; "" for a cell without one.
std::vector<std::string> outer_margins(std::string_view part, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">", close = "</" + std::string(name) + ">";
  std::vector<std::string> out;
  int depth = 0;
  for (std::size_t at = part.find('<'); at != std::string_view::npos; at = part.find('<', at + 1)) {
    if (part.compare(at, 7, "<w:tbl>") == 0) ++depth;
    else if (part.compare(at, 8, "</w:tbl>") == 0) --depth;
    else if (depth == 1 && name == "w:tcMar" && part.compare(at, 6, "<w:tc>") == 0) out.emplace_back();
    else if (depth == 1 && part.compare(at, open.size(), open) == 0) {
      const std::string whole(part.substr(at, part.find(close, at) + close.size() - at));
      if (name == "w:tcMar" && !out.empty()) out.back() = whole;
      else out.push_back(whole);
    }
  }
  return out;
}

std::string margins(std::string_view name, std::string_view sides) {
  return "<" + std::string(name) + ">" + std::string(sides) + "</" + std::string(name) + ">";
}

}  // namespace

// A header's or footer's table keeps its cells' margins, the table's own and a cell's, as
// Word gave them: a footer table of no side margins set its text at the page's margin, and
// with the editor's it moved in and wrapped. A table nested in a cell gives the outer one none.
TEST(WordSaveModelFurniture, TablesKeepTheirCellMargins) {
  const std::string none_sides = "<w:left w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"0\" w:type=\"dxa\"/>";
  const std::string all_sides =
      "<w:top w:w=\"39\" w:type=\"dxa\"/><w:left w:w=\"39\" w:type=\"dxa\"/><w:bottom w:w=\"39\" w:type=\"dxa\"/>"
      "<w:right w:w=\"39\" w:type=\"dxa\"/>";
  auto cell = [](std::string_view mar, std::string_view inner) {
    return "<w:tc><w:tcPr><w:tcW w:w=\"4500\" w:type=\"dxa\"/>" + std::string(mar) + "</w:tcPr>" + std::string(inner) + "</w:tc>";
  };
  const std::string nested =
      "<w:tbl><w:tblPr><w:tblCellMar><w:left w:w=\"300\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/>"
      "</w:tblGrid><w:tr><w:tc><w:tcPr><w:tcMar><w:top w:w=\"500\" w:type=\"dxa\"/></w:tcMar></w:tcPr><w:p><w:r><w:t>Inner</w:t></w:r>"
      "</w:p></w:tc></w:tr></w:tbl><w:p/>";
  struct Case {
    const char* what;
    std::string table_mar;  // the outer table's w:tblCellMar ("" none)
    std::string first, second;  // its cells' w:tcMar
    std::string second_inner;   // what the second cell holds
  };
  const std::string text = "<w:p><w:r><w:t>Page</w:t></w:r></w:p>";
  const Case cases[] = {
      {"no side margins on the table", margins("w:tblCellMar", none_sides), "", "", text},
      {"a cell's own on every side", "", margins("w:tcMar", all_sides), "", text},
      {"both, beside a nested table's own", margins("w:tblCellMar", none_sides), margins("w:tcMar", all_sides), "", nested},
      {"none at all", "", "", "", text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string footer = word_part(
        "w:ftr", "<w:tbl><w:tblPr><w:tblW w:w=\"9000\" w:type=\"dxa\"/>" + c.table_mar +
                     "</w:tblPr><w:tblGrid><w:gridCol w:w=\"4500\"/><w:gridCol w:w=\"4500\"/></w:tblGrid><w:tr>" +
                     cell(c.first, "<w:p><w:r><w:t>Report Date</w:t></w:r></w:p>") + cell(c.second, c.second_inner) +
                     "</w:tr></w:tbl><w:p/>");
    const Parts parts = with_furniture("footer", footer);
    std::string written;
    for (const auto& e : export_test::entries(stored_model(parts)))
      if (e.name.starts_with("word/footer") && export_test::contains(e.bytes, "Report Date")) written = e.bytes;
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(xmllint(written), "");
    EXPECT_EQ(outer_margins(written, "w:tblCellMar"), outer_margins(footer, "w:tblCellMar")) << written;
    EXPECT_EQ(outer_margins(written, "w:tcMar"), outer_margins(footer, "w:tcMar")) << written;
  }
}

namespace {

// The w:spacing of each paragraph of the part outside tables, in order ("" for none).
std::vector<std::string> paragraph_spacing(std::string_view part) {
  std::vector<std::string> out;
  for (std::size_t at = part.find("<w:p>"); at != std::string_view::npos; at = part.find("<w:p>", at + 1)) {
    const std::string_view p = part.substr(at, part.find("</w:p>", at) - at);
    const std::size_t s = p.find("<w:spacing");
    out.emplace_back(s == std::string_view::npos ? std::string_view() : p.substr(s, p.find("/>", s) + 2 - s));
  }
  return out;
}

}  // namespace

// A header's or footer's paragraphs keep the spacing and line that set the part's height,
// empty ones as well: the page number above an empty line stood higher on the page.
TEST(WordSaveModelFurniture, ParagraphsKeepTheirSpacingAndLine) {
  const std::string field =
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:fldChar "
      "w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  struct Case {
    const char* what;
    std::string spacing;  // the w:spacing every paragraph of the case has
  };
  const Case cases[] = {
      {"space before and after, a multiple", "<w:spacing w:before=\"120\" w:after=\"240\" w:line=\"360\" w:lineRule=\"auto\"/>"},
      {"none after, single", "<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"},
      {"at least", "<w:spacing w:after=\"0\" w:line=\"300\" w:lineRule=\"atLeast\"/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string ppr = "<w:pPr>" + c.spacing + "</w:pPr>";
    const std::string footer =
        word_part("w:ftr", "<w:p>" + ppr + "<w:r><w:t>Report</w:t></w:r></w:p><w:p>" + ppr + field + "</w:p><w:p>" + ppr + "</w:p>");
    const Parts parts = with_furniture("footer", footer);
    std::string written;
    for (const auto& e : export_test::entries(stored_model(parts)))
      if (e.name.starts_with("word/footer") && export_test::contains(e.bytes, "Report")) written = e.bytes;
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(xmllint(written), "");
    EXPECT_EQ(paragraph_spacing(written), paragraph_spacing(footer)) << written;
  }
}

// A header's text and fields keep their language: a date field without a picture is shown in
// its run's language (02.01.2027 in Austrian German, 1/2/27 in English), and so is the text's
// hyphenation and spelling.
TEST(WordSaveModelFurniture, TextAndFieldsKeepTheirLanguage) {
  struct Case {
    const char* what;
    std::string paragraph;  // the header's paragraph, as Word wrote it
  };
  const std::string de = "<w:rPr><w:lang w:val=\"de-AT\"/></w:rPr>";
  const Case cases[] = {
      {"text", "<w:p><w:r>" + de + "<w:t>Tourplaner</w:t></w:r></w:p>"},
      {"a date field",
       "<w:p><w:r>" + de + "<w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>" + de +
           "<w:instrText xml:space=\"preserve\"> DATE \\* MERGEFORMAT </w:instrText></w:r><w:r>" + de +
           "<w:fldChar w:fldCharType=\"separate\"/></w:r><w:r>" + de + "<w:t>30.05.2021</w:t></w:r><w:r>" + de +
           "<w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"},
      {"a simple page field", "<w:p><w:fldSimple w:instr=\" PAGE \"><w:r>" + de + "<w:t>1</w:t></w:r></w:fldSimple></w:p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Parts parts = with_furniture("header", word_part("w:hdr", c.paragraph));
    std::string written;
    for (const auto& e : export_test::entries(stored_model(parts)))
      if (e.name.starts_with("word/header")) written += e.bytes;
    EXPECT_EQ(xmllint(written), "");
    // Every run that shows something or begins a field is in Austrian German.
    std::size_t runs = 0;
    for (std::size_t at = written.find("<w:r>"); at != std::string::npos; at = written.find("<w:r>", at + 1)) {
      const std::string r = written.substr(at, written.find("</w:r>", at) - at);
      if (!export_test::contains(r, "<w:t") && !export_test::contains(r, "w:fldCharType=\"begin\"")) continue;
      ++runs;
      EXPECT_TRUE(export_test::contains(r, "<w:lang w:val=\"de-AT\"/>")) << r;
    }
    EXPECT_GT(runs, 0u) << written;
  }
}

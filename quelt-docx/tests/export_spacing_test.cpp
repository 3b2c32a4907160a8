// Paragraph spacing, cell margins and the default header and footer look.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "export/setup.hpp"
#include "export/spacing.hpp"
#include "model/line_factor.hpp"
#include "export_test_support.hpp"

namespace export_test {
namespace {

docx::Run font_run(std::string_view font) {
  docx::Run run = docx::new_run();
  run.font = font;
  return run;
}

TEST(ExportSpacing, WriteSpacing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    // Unset and zero differ: nullopt leaves the attribute out, while 0 is written as w:before="0".
    std::optional<float> before, after;
    std::string line;
    std::vector<docx::Run> runs;
    std::string body_font;
    std::string xml;
  };
  // Points are written as twentieths: 12.03 * 20 = 240.6, which rounds to 241. 200 is still
  // accepted, 200.5 and -1 are not. A bare line factor counts in 240ths and is divided by the
  // font's own factor: 1.5 * 240 = 360, then 360 / 1.2207 gives 295 for Calibri and 360 / 1.15
  // gives 313 for Garamond. The same division for Segoe UI at 0.5 would give about 90, but 120 is
  // expected, so the result has a lower bound.
  std::vector<Case> cases = {
      {12.0f, std::nullopt, "", {}, "", "<w:spacing w:before=\"240\"/>"},
      {12.03f, std::nullopt, "", {}, "", "<w:spacing w:before=\"241\"/>"},
      {0.0f, 200.0f, "", {}, "", "<w:spacing w:before=\"0\" w:after=\"4000\"/>"},
      {-1.0f, 200.5f, "", {}, "", ""},
      {nan, std::nullopt, "", {}, "", ""},
      {std::nullopt, std::nullopt, " 18pt ", {}, "", "<w:spacing w:line=\"360\" w:lineRule=\"atLeast\"/>"},
      {std::nullopt, std::nullopt, "3pt", {}, "", ""},
      {std::nullopt, std::nullopt, "18 pt", {}, "", ""},
      {std::nullopt, std::nullopt, "1.5", {docx::new_run(), font_run("Calibri")}, "Garamond",
       "<w:spacing w:line=\"295\" w:lineRule=\"auto\"/>"},
      {std::nullopt, std::nullopt, "1.5", {}, "Garamond", "<w:spacing w:line=\"313\" w:lineRule=\"auto\"/>"},
      {std::nullopt, std::nullopt, "0.4", {}, "", ""},
      {std::nullopt, std::nullopt, "6", {}, "", ""},
      {std::nullopt, std::nullopt, "0.5", {font_run("Segoe UI")}, "", "<w:spacing w:line=\"120\" w:lineRule=\"auto\"/>"},
      {std::nullopt, std::nullopt, "1.5em", {}, "", ""},
      {std::nullopt, std::nullopt, "inf", {}, "", ""},
  };
  for (const auto& c : cases) {
    docx::DocxExportState state;
    state.bodyFont = c.body_font;
    EXPECT_EQ(docx::write_spacing(state, c.before, c.after, c.line, c.runs), c.xml) << c.line;
  }
}

TEST(ExportSpacing, CellMarginsAndFactors) {
  // The values run top, left, bottom, right, and -1 means that the side is not set, so its element
  // is left out.
  EXPECT_EQ(docx::write_cell_margins("w:tblCellMar", {100, -1, 100, -1}),
            "<w:tblCellMar><w:top w:w=\"100\" w:type=\"dxa\"/><w:bottom w:w=\"100\" w:type=\"dxa\"/></w:tblCellMar>");
  // With no side set there is no empty wrapper either. A list that does not have four values is
  // refused whole, as is one holding a value outside the range, here 31681 or -2.
  for (const auto& margins : std::vector<std::vector<std::int32_t>>{{-1, -1, -1, -1}, {1, 2, 3}, {31681, 0, 0, 0}, {-2, 0, 0, 0}})
    EXPECT_EQ(docx::write_cell_margins("w:tcMar", margins), "");

  struct Factor {
    const char* family;
    float factor;
  };
  // Names are trimmed and compared without case. "Calibri Light" gets the factor that the Calibri
  // case above relies on, but "Calibrix" falls back to 1.15, so sharing the first letters is not
  // enough.
  for (auto f : std::vector<Factor>{{" Calibri Light ", 1.2207f}, {"CAMBRIA", 1.1724f}, {"Calibrix", 1.15f},
                                    {"Segoe UI", 1.3301f}, {"", 1.15f}, {"Liberation Mono", 1.1328f}})
    EXPECT_FLOAT_EQ(docx::font_line_factor(f.family), f.factor) << f.family;

  docx::Run run = docx::new_furniture_run("x");
  EXPECT_EQ(run.font, "Segoe UI");
  EXPECT_FLOAT_EQ(run.sizePt, 8.5f);
  EXPECT_EQ(run.color, "7A8291");
}

TEST(ExportSpacing, DefaultHeaderAndFooter) {
  auto list = entries(doc(R"({"header":"Top","footer":"Bottom","pageNumbers":true})"));
  std::string header = part(list, "word/header1.xml");
  EXPECT_TRUE(contains(header, "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"D8DEE9\"/></w:pBdr><w:spacing w:after=\"0\"/></w:pPr>"));
  EXPECT_TRUE(contains(header, ">Top</w:t>"));
  std::string footer = part(list, "word/footer1.xml");
  // Footer text and page number share one paragraph: the text stands left and a tab run pushes the
  // number to the right tab stop. Without text the paragraph itself is aligned right and needs no
  // tab, which the numbers-only document below checks.
  EXPECT_TRUE(contains(footer, "<w:tabs><w:tab w:val=\"right\" w:pos=\"9026\"/></w:tabs><w:spacing w:after=\"0\"/><w:jc w:val=\"left\"/>"));
  EXPECT_TRUE(contains(footer, ">Bottom</w:t></w:r><w:r><w:tab/></w:r>"));
  EXPECT_TRUE(contains(footer, "> PAGE </w:instrText>"));
  std::string numbers_only = part(entries(doc(R"({"pageNumbers":true})")), "word/footer1.xml");
  EXPECT_TRUE(contains(numbers_only, "<w:jc w:val=\"right\"/>"));
  EXPECT_FALSE(contains(numbers_only, "<w:tab/>"));
  std::string sect = part(list, "word/document.xml");
  EXPECT_TRUE(contains(sect, "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId3\"/><w:footerReference w:type=\"default\" r:id=\"rId4\"/>"));
}

}  // namespace
}  // namespace export_test

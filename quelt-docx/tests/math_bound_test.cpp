// An equation too long to draw comes in as its text with a notice, and goes back to Word
// as it came; one just under the bound is converted as usual.
#include <gtest/gtest.h>

#include "export/export.hpp"
#include "import_test_support.hpp"
#include "math/math.hpp"

using namespace quelt::test;
namespace docx = quelt::docx;

namespace {

// An m:oMath of runs "x+" (with Word's run formatting) until it passes `bytes`.
std::string long_equation(std::size_t bytes) {
  std::string xml = "<m:oMath>";
  while (xml.size() < bytes) xml += "<m:r><w:rPr><w:rFonts w:ascii=\"Cambria Math\"/></w:rPr><m:t>x{+}</m:t></m:r>";
  return xml + "</m:oMath>";
}

std::string document_part(const docx::Document& d) {
  auto package = docx::write_docx_package(d, "2026-03-04T05:06:07Z");
  EXPECT_TRUE(package.has_value()) << (package ? "" : package.error());
  if (!package) return {};
  auto zip = quelt::container::ZipArchive::open_bytes(*package);
  auto index = zip->find("word/document.xml");
  auto entry = zip->entry(**index);
  return *zip->read(**index, entry->size, entry->size);
}

}  // namespace

TEST(MathBound, AnEquationPastTheBoundComesInAsItsTextAndGoesBackAsItCame) {
  const std::string eq = long_equation(docx::kMaxMathBytes + 1);
  struct Case {
    const char* what;
    std::string body;
    bool display;
  };
  const Case cases[] = {
      {"display", "<w:p><m:oMathPara>" + eq + "</m:oMathPara></w:p>", true},
      {"in a line", "<w:p><w:r><w:t>Before </w:t></w:r>" + eq + "</w:p>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const docx::Document doc = import_body(c.body);
    ASSERT_EQ(doc.blocks.size(), 1u);
    std::string tex, omml;
    if (c.display) {
      EXPECT_EQ(doc.blocks[0].kind, "equation");
      tex = doc.blocks[0].tex.str();
      omml = doc.blocks[0].omml.str();
    } else {
      ASSERT_EQ(doc.blocks[0].runs.size(), 2u);
      tex = doc.blocks[0].runs[1].math.str();
      omml = doc.blocks[0].runs[1].omml.str();
    }
    EXPECT_TRUE(tex.starts_with("\\text{x\\{+\\}x\\{+\\}")) << tex.substr(0, 40);
    EXPECT_TRUE(tex.ends_with("x\\{+\\}}"));
    EXPECT_TRUE(omml == eq);
    EXPECT_EQ(doc.importNotes,
              std::vector<std::string>{"1 equation was too long to draw and came in as its text; it goes back to Word as it came"});
    // Saved as Word, the equation is the one that came.
    EXPECT_NE(document_part(doc).find(eq), std::string::npos);
  }
}

TEST(MathBound, AnEquationUnderTheBoundIsConverted) {
  const std::string eq = long_equation(docx::kMaxMathBytes - 200);
  const docx::Document doc = import_body("<w:p><m:oMathPara>" + eq + "</m:oMathPara></w:p>");
  ASSERT_EQ(doc.blocks.size(), 1u);
  EXPECT_EQ(doc.blocks[0].kind, "equation");
  EXPECT_TRUE(doc.blocks[0].tex.str().starts_with("x\\{+\\}x")) << doc.blocks[0].tex.str().substr(0, 40);
  EXPECT_TRUE(doc.blocks[0].omml.str().empty());
  EXPECT_TRUE(doc.importNotes.empty());
}

// A Word file read into the model and written from it again, as an edited file's blocks
// are: each kind of look comes back in Word's own terms, element by element.
#include <gtest/gtest.h>

#include "export/export.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"

using namespace quelt::test;
namespace docx = quelt::docx;

namespace {

// The body the model writer gives for a document read from this body.
std::string written_body(std::string_view body, Parts more = {}) {
  const docx::Document d = import_body(body, std::move(more));
  return export_test::body(d);
}

}  // namespace

TEST(WordSaveKinds, LineSpacingRule) {
  struct Case {
    const char* what;
    const char* spacing;
    const char* want;
  };
  const Case cases[] = {
      {"exact stays exact", "w:line=\"260\" w:lineRule=\"exact\"", "w:line=\"260\" w:lineRule=\"exact\""},
      {"at least stays at least", "w:line=\"260\" w:lineRule=\"atLeast\"", "w:line=\"260\" w:lineRule=\"atLeast\""},
      {"a multiple stays a multiple", "w:line=\"360\" w:lineRule=\"auto\"", "w:lineRule=\"auto\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string para = std::string("<w:pPr><w:spacing ") + c.spacing + "/></w:pPr><w:r><w:t>Text</w:t></w:r>";
    const std::string out = written_body("<w:p>" + para + "</w:p>");
    EXPECT_TRUE(export_test::contains(out, c.want)) << out;
    // A numbered paragraph, which becomes a list item, keeps its rule too.
    const std::string numbering = word_part(
        "w:numbering",
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
        "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    const std::string item =
        written_body(std::string("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr><w:spacing ") +
                         c.spacing + "/></w:pPr><w:r><w:t>Item</w:t></w:r></w:p>",
                     {{"word/numbering.xml", numbering}});
    EXPECT_TRUE(export_test::contains(item, c.want)) << item;
  }
}

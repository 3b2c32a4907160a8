// Packages written by other programs, and damaged ones: what the reader makes of them.
#include <gtest/gtest.h>

#include "import/import.hpp"
#include "import/rels.hpp"
#include "import/state.hpp"
#include "import_test_support.hpp"

using namespace quelt::docx;
using quelt::test::document_xml;
using quelt::test::import_parts;
using quelt::test::outline;
using quelt::test::relationships;

namespace {

std::string office_document_rel(std::string_view target, std::string_view type_ns =
                                                               "http://schemas.openxmlformats.org/officeDocument/2006/"
                                                               "relationships") {
  return relationships(R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
                       R"(<Relationship Id="rId1" Type=")" +
                       std::string(type_ns) + R"(/officeDocument" Target=")" + std::string(target) + R"("/>)");
}

}  // namespace

TEST(MainPart, NamedByTheRootRelationships) {
  struct Case {
    std::optional<std::string> rels;
    std::string main;
  } cases[] = {
      {std::nullopt, "word/document.xml"},
      {office_document_rel("/word/document2.xml"), "word/document2.xml"},
      {office_document_rel("word/document22.xml"), "word/document22.xml"},
      {office_document_rel("word/main.xml", "http://purl.oclc.org/ooxml/officeDocument/relationships"), "word/main.xml"},
      {relationships(""), "word/document.xml"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(main_part_name(c.rels ? std::optional<std::string_view>(*c.rels) : std::nullopt), c.main);
  }
  EXPECT_EQ(part_rels_name("word/document2.xml"), "word/_rels/document2.xml.rels");
  EXPECT_EQ(part_rels_name("main.xml"), "_rels/main.xml.rels");
}

TEST(MainPart, WordOnlinePackageIsRead) {
  // The main part and its relationships under other names, with a link through them.
  const std::string body =
      R"(<w:p><w:r><w:t>Hello online</w:t></w:r></w:p>)"
      R"(<w:p><w:hyperlink r:id="rId7"><w:r><w:t>site</w:t></w:r></w:hyperlink></w:p>)";
  auto doc = import_parts({
      {"_rels/.rels", office_document_rel("/word/document2.xml")},
      {"word/document2.xml", document_xml(body)},
      {"word/_rels/document2.xml.rels",
       relationships(R"(<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="https://example.org/" TargetMode="External"/>)")},
  });
  ASSERT_TRUE(doc) << doc.error();
  ASSERT_EQ(outline(doc->blocks), (std::vector<std::string>{"p:Hello online", "p:site"}));
  // Its relationships were read under their own name, not the usual one.
  EXPECT_TRUE(part_was_read("word/_rels/document2.xml.rels"));
  EXPECT_FALSE(part_was_read("word/_rels/document.xml.rels"));
}

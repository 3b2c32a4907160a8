// The package check: what it refuses and with which reason.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "docx_archive.hpp"
#include "docx_verify.hpp"

namespace quelt::docx {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

std::string zip_of(const Entries& entries) {
  DocxArchive archive;
  for (const auto& [name, bytes] : entries) EXPECT_TRUE(archive.add(name, bytes).has_value());
  auto bytes = archive.finish();
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or("");
}

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
const std::string kTypes = kDecl + "<Types xmlns=\"t\"/>";
const std::string kRels = kDecl + "<Relationships xmlns=\"r\"/>";
const std::string kDocument = kDecl + "<w:document xmlns:w=\"w\"><w:body/></w:document>";

TEST(ExportVerify, ReasonsInTheirOrder) {
  struct Case {
    const char* what;
    Entries entries;
    std::string reason;  // empty: accepted
  };
  std::vector<Case> cases = {
      {"sound package", {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels}, {"word/document.xml", kDocument}}, ""},
      {"rels missing before document", {{"[Content_Types].xml", kTypes}}, "_rels/.rels is missing"},
      {"document missing", {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels}}, "word/document.xml is missing"},
      {"body left open",
       {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels},
        {"word/document.xml", kDecl + "<w:document xmlns:w=\"w\"><w:body>"}},
       "word/document.xml ends with an element still open"},
      {"mismatched end tag is not the open-element reason",
       {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels},
        {"word/document.xml", kDecl + "<w:document><w:body></w:p></w:document>"}},
       "word/document.xml is not well-formed XML: the end tag </w:p> closes <w:body> at byte 75"},
      {"pictures are never read",
       {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels}, {"word/document.xml", kDocument},
        {"word/media/image1.png", "<not xml"}},
       ""},
      {"capital extension is not read",
       {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels}, {"word/document.xml", kDocument},
        {"customXml/item1.XML", "<<<"}},
       ""},
      {"a broken relationships part",
       {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels}, {"word/document.xml", kDocument},
        {"word/_rels/document.xml.rels", "<Relationships><Relationship Id=\"a\" Id=\"b\"/></Relationships>"}},
       "word/_rels/document.xml.rels is not well-formed XML: a repeated attribute at byte 36"},
  };
  for (const auto& c : cases) {
    auto result = verify_docx_package(zip_of(c.entries));
    if (c.reason.empty()) {
      EXPECT_TRUE(result.has_value()) << c.what << ": " << result.error();
    } else {
      ASSERT_FALSE(result.has_value()) << c.what;
      EXPECT_EQ(result.error(), c.reason) << c.what;
    }
  }
}

TEST(ExportVerify, NotAZip) {
  auto result = verify_docx_package("PK\x03\x04 this is not an archive");
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("not a zip: ")) << result.error();
}

TEST(ExportVerify, WellFormedness) {
  struct Case {
    std::string text;
    bool ok;
  };
  std::vector<Case> cases = {
      {"<a/>", true},
      {kDecl + "<a b=\"1\" c='2'>x &amp; &#x41; &#65;<![CDATA[<>]]><!-- c --></a>", true},
      {"<!DOCTYPE a [<!ENTITY e \"x\">]><a/>", true},
      {"<a>&nbsp;</a>", false},          // no DTD entities
      {"<a>&#1;</a>", false},            // a character XML does not allow
      {"<a>\x01</a>", false},
      {"<a>\xC3</a>", false},            // cut UTF-8
      {"<a b=\"<\"/>", false},
      {"<a b=1/>", false},
      {"<a/><b/>", false},
      {"text<a/>", false},
      {"<a></b>", false},
      {"", false},
      {"<a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(check_xml_well_formed(c.text).has_value(), c.ok) << c.text;
}

}  // namespace
}  // namespace quelt::docx

// The package check: what it refuses and with which reason.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "export/verify.hpp"
#include "export_test_support.hpp"

namespace export_test {
namespace {

using Entries = std::vector<docx::PackageEntry>;

// These constants are built from one another at start-up in the order they stand in, so kDecl and
// kMainType must come before kTypes, and kDecl before the texts below that begin with it.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
const std::string kMainType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
const std::string kTypes = kDecl + "<Types xmlns=\"t\"><Override PartName=\"/word/document.xml\" ContentType=\"" + kMainType + "\"/></Types>";
std::string types_with(const std::string& entries) { return kDecl + "<Types xmlns=\"t\">" + entries + "</Types>"; }
const std::string kRels = kDecl + "<Relationships xmlns=\"r\"/>";
const std::string kDocument = kDecl + "<w:document xmlns:w=\"w\"><w:body/></w:document>";
// Every refusal by the assembling step starts with this sentence, so the cases state just the part
// that follows it.
const std::string kNotWritten = "the Word file was not written, and the original is untouched: ";

// The order of the checks is part of the contract: a package with several faults reports the first
// one. The second case lacks both the relationships and the document and has to name the
// relationships.
TEST(ExportVerify, ReasonsInTheirOrder) {
  struct Case {
    const char* what;
    Entries entries;
    std::string reason;  // empty: accepted
  };
  // Byte positions count from 0 and name the start of the tag at fault. The declaration has 55
  // bytes, w:document 12 and w:body 8, so the wrong end tag begins at 75. For the repeated
  // attribute it is 15, the length of the opening Relationships tag, and not the place of the
  // second Id. Part names compare without case, but the choice of parts to parse does respect
  // case, so item1.XML is left unread. The UTF-16 texts contain zero bytes and need their lengths:
  // 2 for the byte-order mark plus 2 for each character.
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
       "word/document.xml is not well-formed XML: an end tag that does not close the element opened last at byte 75"},
      {"pictures are never read",
       {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels}, {"word/document.xml", kDocument},
        {"word/media/image1.png", "<not xml"}},
       ""},
      {"capital extension is not read",
       {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels}, {"word/document.xml", kDocument},
        {"customXml/item1.XML", "<<<"}},
       ""},
      {"a repeated attribute",
       {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels}, {"word/document.xml", kDocument},
        {"word/_rels/document.xml.rels", "<Relationships><Relationship Id=\"a\" Id=\"b\"/></Relationships>"}},
       "word/_rels/document.xml.rels is not well-formed XML: a repeated attribute at byte 15"},
      {"a relationship id twice in one part",
       {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels}, {"word/document.xml", kDocument},
        {"word/_rels/document.xml.rels", "<Relationships><Relationship Id=\"rId1\"/><Relationship Id=\"rId1\"/></Relationships>"}},
       "word/_rels/document.xml.rels holds the relationship id rId1 twice"},
      {"a kept UTF-16 part is checked as its text",
       {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels}, {"word/document.xml", kDocument},
        {"customXml/item1.xml", std::string("\xFF\xFE<\0a\0/\0>\0", 10)}},
       ""},
      {"a kept UTF-8 part with byte-order marks",
       {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels}, {"word/document.xml", kDocument},
        {"customXml/item1.xml", "\xEF\xBB\xBF\xEF\xBB\xBF<a/>"}},
       ""},
      // Part names compare without case: one name twice, and the main part typed through another spelling.
      {"one part name twice",
       {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels}, {"word/document.xml", kDocument},
        {"Word/Document.xml", kDocument}},
       "word/document.xml and Word/Document.xml are one part name written twice"},
      {"the main part typed under another spelling",
       {{"[Content_Types].xml", types_with("<Override PartName=\"/WORD/document.XML\" ContentType=\"" + kMainType + "\"/>")},
        {"_rels/.rels", kRels}, {"word/document.xml", kDocument}},
       ""},
      {"the main part typed by the xml default",
       {{"[Content_Types].xml", types_with("<Default Extension=\"XML\" ContentType=\"" + kMainType + "\"/>")},
        {"_rels/.rels", kRels}, {"word/document.xml", kDocument}},
       ""},
      {"the main part typed as plain XML",
       {{"[Content_Types].xml", types_with("<Default Extension=\"xml\" ContentType=\"application/xml\"/>")},
        {"_rels/.rels", kRels}, {"word/document.xml", kDocument}},
       "word/document.xml is typed application/xml, not as a document's main part"},
      {"the main part's later entry holds",
       {{"[Content_Types].xml", types_with("<Override PartName=\"/word/document.xml\" ContentType=\"" + kMainType +
                                           "\"/><Override PartName=\"/word/document.xml\" ContentType=\"application/xml\"/>")},
        {"_rels/.rels", kRels}, {"word/document.xml", kDocument}},
       "word/document.xml is typed application/xml, not as a document's main part"},
      {"the main part not typed",
       {{"[Content_Types].xml", types_with("")}, {"_rels/.rels", kRels}, {"word/document.xml", kDocument}},
       "word/document.xml is typed as nothing, not as a document's main part"},
      {"and refused when it is not well formed",
       {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels}, {"word/document.xml", kDocument},
        {"customXml/item1.xml", std::string("\xFF\xFE<\0a\0>\0", 8)}},
       "customXml/item1.xml ends with an element still open"},
  };
  for (const auto& c : cases) {
    auto result = docx::assemble_docx_package(c.entries);
    if (c.reason.empty()) {
      // The message after the check is evaluated just when the check fails, so error() is not
      // called on a result that holds a value.
      EXPECT_TRUE(result.has_value()) << c.what << ": " << result.error();
    } else {
      // Reading error() below is valid only for a refused package, so a package accepted by
      // mistake ends the test here.
      ASSERT_FALSE(result.has_value()) << c.what;
      EXPECT_EQ(result.error(), kNotWritten + c.reason) << c.what;
    }
  }
}

TEST(ExportVerify, NotAZip) {
  // The text starts with the signature of a zip entry but has no directory at its end, so a look
  // at the first bytes alone would not be enough to refuse it.
  auto result = docx::verify_docx_package("PK\x03\x04 this is not an archive");
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("not a zip: ")) << result.error();
  // The zip reader's message has an opening of its own. It must be taken off before this check
  // adds its prefix, or the reader would be told the same thing twice.
  EXPECT_FALSE(result.error().starts_with("not a zip: not a readable zip package")) << result.error();
}

TEST(ExportVerify, WellFormedness) {
  struct Case {
    std::string text;
    bool ok;
  };
  // A document type is accepted, but an entity beyond the predefined ones is refused when nothing
  // declares it, in text as well as in attribute values. The byte C3 opens a two-byte character
  // and is followed by a plain "<", so the character is cut. The bytes EF BF BE are sound UTF-8
  // for U+FFFE, which XML does not allow. There must be exactly one root element, so two roots,
  // text before the root and an empty input are refused.
  std::vector<Case> cases = {
      {"<a/>", true},
      {kDecl + "<a b=\"1\" c='2&amp;'>x &amp; &#x41; &#65;<![CDATA[<>]]><!-- c --></a>", true},
      {"<!DOCTYPE a><a/>", true},
      {"<a>&nbsp;</a>", false},  // no document type declares it
      {"<a b=\"&nbsp;\"/>", false},
      {"<a>&#1;</a>", false},    // a character XML does not allow
      {"<a>\x01</a>", false},
      {"<a>\xC3</a>", false},    // cut UTF-8
      {"<a>\xEF\xBF\xBE</a>", false},
      {"<a b=\"<\"/>", false},
      {"<a b=1/>", false},
      {"<a/><b/>", false},
      {"text<a/>", false},
      {"<a></b>", false},
      {"", false},
      {"<a", false},
  };
  // Only acceptance is compared here. The wording and the byte positions of the reasons are
  // covered by the package cases above.
  for (const auto& c : cases) EXPECT_EQ(docx::check_xml_well_formed(c.text).has_value(), c.ok) << c.text;
}

}  // namespace
}  // namespace export_test

// Part names in a Word package compare without case, and the package names what each
// relationship and content type means once: files that test both, read and saved again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export.hpp"
#include "export_test_support.hpp"
#include "import/rels.hpp"
#include "import_test_support.hpp"

namespace quelt::docx {
namespace {

namespace test = quelt::test;

const std::string kMainType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
const std::string kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string types(const std::string& entries) {
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>)" +
         entries + "</Types>";
}
std::string main_override(const std::string& name, const std::string& type = kMainType) {
  return "<Override PartName=\"" + name + "\" ContentType=\"" + type + "\"/>";
}
std::string office_document(const std::vector<std::string>& targets) {
  std::string rels;
  for (std::size_t i = 0; i < targets.size(); ++i)
    rels += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" + kRelNs + "/officeDocument\" Target=\"" +
            targets[i] + "\"/>";
  return test::relationships(rels);
}
std::string para(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }
const std::string kPicture =
    R"(<w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><wp:extent cx="914400" cy="914400"/><wp:docPr id="1" name="p1"/>)"
    R"(<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
    R"(<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr><pic:cNvPr id="1" name="p1"/><pic:cNvPicPr/></pic:nvPicPr>)"
    R"(<pic:blipFill><a:blip r:embed="rIdP1"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)";

// What a saved package says of its main part and pictures.
struct Saved {
  std::string main_type;        // as the reader types word/document.xml
  std::size_t main_entries = 0;  // content-type entries naming it
  std::vector<std::string> names;
};
Saved saved(const std::string& archive) {
  Saved out;
  for (const auto& [name, bytes] : export_test::unzip(archive)) {
    out.names.push_back(name);
    if (name != "[Content_Types].xml") continue;
    out.main_type = part_content_type(read_content_types(bytes), "word/document.xml");
    for (std::size_t at = bytes.find("PartName=\"/"); at != std::string::npos; at = bytes.find("PartName=\"/", at + 1))
      if (container::ascii_lower(bytes.substr(at + 11, 17)) == "word/document.xml") ++out.main_entries;
  }
  return out;
}

TEST(PackageNames, FilesReadAndSavedAsTheyCameOrFromTheModel) {
  struct Case {
    const char* what;
    test::Parts parts;
    std::vector<std::string> outline;  // the blocks read
  };
  const std::string body = para("The body.");
  const Case cases[] = {
      {"the main part typed as /Word/Document.xml",
       {{"[Content_Types].xml", types(main_override("/Word/Document.xml"))},
        {"_rels/.rels", office_document({"word/document.xml"})},
        {"word/document.xml", test::document_xml(body)}},
       {"p:The body."}},
      {"two content types for the main part",
       {{"[Content_Types].xml", types(main_override("/word/document.xml") + main_override("/word/document.xml", "application/xml"))},
        {"_rels/.rels", office_document({"word/document.xml"})},
        {"word/document.xml", test::document_xml(body)}},
       {"p:The body."}},
      {"two entries for the main part that agree",
       {{"[Content_Types].xml", types(main_override("/word/document.xml") + main_override("/WORD/document.xml"))},
        {"_rels/.rels", office_document({"word/document.xml"})},
        {"word/document.xml", test::document_xml(body)}},
       {"p:The body."}},
      {"a first officeDocument relationship naming _rels/.rels",
       {{"[Content_Types].xml", types(main_override("/word/document.xml"))},
        {"_rels/.rels", office_document({"_rels/.rels", "word/document.xml"})},
        {"word/document.xml", test::document_xml(body)}},
       {"p:The body."}},
      {"a first officeDocument relationship naming a part that is not there",
       {{"[Content_Types].xml", types(main_override("/word/document.xml"))},
        {"_rels/.rels", office_document({"word/gone.xml", "word/document.xml"})},
        {"word/document.xml", test::document_xml(body)}},
       {"p:The body."}},
      {"a picture relationship naming the main part",
       {{"[Content_Types].xml", types(main_override("/word/document.xml"))},
        {"_rels/.rels", office_document({"word/document.xml"})},
        {"word/document.xml", test::document_xml(body + kPicture)},
        {"word/_rels/document.xml.rels",
         test::relationships("<Relationship Id=\"rIdP1\" Type=\"" + kRelNs + "/image\" Target=\"document.xml\"/>")}},
       {"p:The body."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = test::import_parts(c.parts);
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(test::outline(doc->blocks), c.outline);
    for (const auto& note : doc->importNotes) EXPECT_EQ(note.find("not read"), std::string::npos) << note;
    // As it came (the source parts) and written from the model: one entry types the main part, as one.
    for (const bool unedited : {true, false}) {
      doc->sourceUnedited = unedited;
      auto archive = write_docx_package(*doc, export_test::kTime);
      ASSERT_TRUE(archive) << archive.error();
      const Saved s = saved(*archive);
      EXPECT_EQ(s.main_type, kMainType) << unedited;
      EXPECT_EQ(s.main_entries, 1u) << unedited;
      for (const auto& name : s.names) EXPECT_FALSE(name.starts_with("word/media/")) << name;
      auto again = read_docx(test::ScratchDir().write("again.docx", *archive));
      ASSERT_TRUE(again) << again.error();
      EXPECT_EQ(test::outline(again->blocks), c.outline) << unedited;
    }
  }
}

TEST(PackageNames, TwoEntriesOfOneNameInOtherLettersAreRefused) {
  struct Case {
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"word/document.xml", "Word/Document.xml"},
      {"word/styles.xml", "WORD/styles.xml"},
      {"customXml/item1.xml", "customxml/ITEM1.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    test::Parts parts = {{"[Content_Types].xml", types(main_override("/word/document.xml"))},
                         {"_rels/.rels", office_document({"word/document.xml"})},
                         {"word/document.xml", test::document_xml(para("The body."))}};
    if (std::string(c.first) != "word/document.xml") parts.push_back({c.first, "<a/>"});
    parts.push_back({c.second, "<b/>"});
    test::ScratchDir dir;
    const std::string path = dir.write("twins.docx", test::package_bytes(parts));
    auto doc = read_docx(path);
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error(), std::string(c.first) + " and " + c.second +
                               " are one part name written twice (letter case does not tell part names apart)");
  }
  // A folder entry beside its parts is no second name.
  auto folders = test::import_parts({{"word/", ""},
                                     {"[Content_Types].xml", types(main_override("/word/document.xml"))},
                                     {"_rels/.rels", office_document({"word/document.xml"})},
                                     {"word/document.xml", test::document_xml(para("Here."))}});
  ASSERT_TRUE(folders) << folders.error();
}

}  // namespace
}  // namespace quelt::docx

// Package parts the editor does not model: kept at opening, tested again and given back
// byte for byte at saving, what cannot travel named in a notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "keep/keep.hpp"
#include "package/package.hpp"
#include "export/package.hpp"
#include "quelt-container/src/base64.hpp"

namespace {

namespace docx = quelt::docx;
using quelt::test::Parts;

// This prefix and the next end in their separator, so a test only appends the last word, as in `kW
// + "people+xml"`.
const std::string kW = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string kRelsType = "application/vnd.openxmlformats-package.relationships+xml";
// The label relationship does not start with `kR`, so it is spelled out in full.
const std::string kLabelType = "http://schemas.microsoft.com/office/2020/02/relationships/classificationlabels";
const std::string kLabelNs = "http://schemas.microsoft.com/office/2020/mipLabelMetadata";

// Kept parts carry their bytes as base64, so a part made by hand has to be encoded before it goes
// into a Document.
std::string b64(const std::string& bytes) {
  std::string out;
  quelt::container::base64_encode(bytes, out);
  return out;
}

// The smallest add-in part that passes the checks. `inside` goes in after the reference and
// `store` replaces the store type, so a case can break one thing at a time. The `r` prefix is not
// declared here; a snapshot that wants it declared must do so itself.
std::string webextension(const std::string& inside = "", const std::string& store = "OMEX") {
  return R"(<we:webextension xmlns:we="http://schemas.microsoft.com/office/webextensions/webextension/2010/11" id="{1}">)"
         R"(<we:reference id="wa1" version="1.0" store="en-US" storeType=")" +
         store + R"("/>)" + inside + "</we:webextension>";
}

// `check_addin_part` gives no value for a part that may be kept and otherwise the reason, in words
// that reach the user through the import notice. The name picks the rules: a panes part, an add-in
// part and a relationships part are each checked differently.
TEST(KeepPackage, AddinPartChecks) {
  // Stops inside the `Target` attribute, so each case adds its own target and closes the
  // attribute, the element and the root.
  const std::string taskpanes_rels =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" )"
      R"(Type="http://schemas.microsoft.com/office/2011/relationships/webextension" Target=")";
  // A snapshot is accepted as long as it is empty and embeds nothing. The store type is compared
  // by exact case, so `omex` is refused. The picture fails as XML, since its first byte cannot
  // start a UTF-8 character. The relationship must lead to an add-in part by its numbered name:
  // `webextension1.xml` passes, `webextension.xml` does not.
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"word/webextensions/webextension1.xml", webextension(), ""},
      {"word/webextensions/webextension1.xml", webextension("<we:snapshot xmlns:r=\"urn:r\"/>"), ""},
      {"word/webextensions/webextension1.xml", webextension("<we:snapshot r:embed=\"rId1\"/>"),
       "a snapshot that names a picture cannot be preserved"},
      {"word/webextensions/webextension1.xml", webextension("<we:snapshot><we:x/></we:snapshot>"),
       "a snapshot with child content cannot be preserved"},
      {"word/webextensions/webextension1.xml", webextension("", "omex"),
       "the add-in reference must name the Office store (OMEX) or Exchange catalogue (EXCatalog)"},
      {"word/webextensions/webextension1.xml", "<we:webextension xmlns:we=\"urn:x\"/>",
       "add-in XML is incomplete or has no store reference"},
      {"word/webextensions/webextension1.xml", "<!DOCTYPE x>" + webextension(),
       "add-in XML contains a doctype, CDATA or processing instruction"},
      {"word/webextensions/webextension1.xml", webextension() + "<x/>", "add-in XML has more than one root element"},
      {"word/webextensions/webextension1.xml", "<other/>", "add-in XML has an unexpected root element"},
      {"word/webextensions/webextension1.xml", "<webextension>", "add-in XML is not well formed"},
      {"word/webextensions/image1.png", "\x89PNG\r\n\x1a\n\xff", "add-in XML is not valid UTF-8"},
      {"word/webextensions/taskpanes.xml", "<wetp:taskpanes xmlns:wetp=\"urn:t\"><wetp:taskpane/></wetp:taskpanes>", ""},
      {"word/webextensions/_rels/taskpanes.xml.rels", taskpanes_rels + "webextension1.xml\"/></Relationships>", ""},
      {"word/webextensions/_rels/taskpanes.xml.rels", taskpanes_rels + "../media/image1.png\"/></Relationships>",
       "the task-pane relationship must point internally to an add-in part"},
      {"word/webextensions/_rels/taskpanes.xml.rels", taskpanes_rels + "webextension.xml\"/></Relationships>",
       "the task-pane relationship must point internally to an add-in part"},
      {"word/webextensions/_rels/webextension1.xml.rels", "<Relationships/>",
       "this add-in relationships part is not supported"},
  };
  for (const auto& c : cases) {
    // An accepted part has no reason, which `value_or` turns into the empty string that the table
    // uses for it.
    auto got = docx::check_addin_part(c.name, c.bytes);
    EXPECT_EQ(got.value_or(""), c.reason) << c.name << " " << c.bytes;
  }
}

// The names that go back when a Document carries these parts and relationships.
std::string written(const std::vector<docx::KeptPart>& parts, const std::vector<docx::KeptRel>& rels = {}) {
  // Runs the saving step for kept parts alone, on a Document that has nothing else in it. Parts
  // that were refused are simply absent from the result, so an empty string means that nothing
  // went back. The names keep the order in which the step gives them.
  docx::Document d;
  d.keptParts = parts;
  d.keptRels = rels;
  std::string out;
  for (const auto& p : docx::write_kept_parts(d).parts) out += (out.empty() ? "" : " ") + p.name;
  return out;
}

docx::KeptPart part(const std::string& name, const std::string& type, const std::string& bytes) {
  return {name, type, b64(bytes)};
}

// The Document may have come back from outside the importer, for instance through JSON, so saving
// does not rely on what opening checked. Each case puts parts straight into a Document and skips
// the import.
TEST(KeepPackage, EachPartIsTestedAgainOnSaving) {
  const std::string xml = "<x/>";
  struct Case {
    const char* what;
    // A few sums behind the table. The longest accepted name is 10 + 186 + 4 = 200 bytes. The
    // refused image type is 6 + 25 = 31 bytes, one too many. `PHgvPg==` would decode to `<x/>`,
    // but the space within the padding spoils it. The UTF-16 text is given with its length, 10,
    // because it holds zero bytes that would end a plain literal. Embedded binary data costs the
    // glossary only the part that has it; the glossary document still goes back.
    std::vector<docx::KeptPart> parts;
    std::string written;
  } cases[] = {
      {"custom XML as text/xml", {part("customXml/item1.xml", "text/xml", xml)}, "customXml/item1.xml"},
      {"custom XML of another type, or not XML",
       {part("customXml/item1.xml", "application/octet-stream", xml), part("customXml/item1.bin", "text/xml", xml)}, ""},
      {"unsafe names",
       {part("customXml//item1.xml", "text/xml", xml), part("customXml/./item1.xml", "text/xml", xml),
        part("customXml/../item1.xml", "text/xml", xml), part("customXml/item 1.xml", "text/xml", xml),
        part("customXml/" + std::string(192, 'a'), "text/xml", xml)},
       ""},
      {"a name of exactly 200 bytes", {part("customXml/" + std::string(186, 'a') + ".xml", "text/xml", xml)},
       "customXml/" + std::string(186, 'a') + ".xml"},
      {"names that differ only in case: the first goes back",
       {part("customXml/item1.xml", "text/xml", xml), part("customXml/ITEM1.xml", "text/xml", xml)}, "customXml/item1.xml"},
      {"data that is not strict base64", {{"customXml/item1.xml", "text/xml", "PHgvPg= ="}}, ""},
      {"UTF-16 XML with its mark", {part("customXml/item1.xml", "text/xml", std::string("\xFF\xFE<\0x\0/\0>\0", 10))},
       "customXml/item1.xml"},
      {"a document type or no element",
       {part("customXml/item1.xml", "text/xml", "<!DOCTYPE x><x/>"), part("customXml/item2.xml", "text/xml", "  ")}, ""},
      {"the glossary without and with embedded binary data",
       {part("word/glossary/document.xml", kW + "document.glossary+xml", "<w:glossaryDocument xmlns:w=\"urn:w\"/>"),
        part("word/glossary/styles.xml", kW + "styles+xml", "<w:styles xmlns:w=\"urn:w\"><w:binData/></w:styles>")},
       "word/glossary/document.xml"},
      {"the glossary document must not be typed as a main document",
       {part("word/glossary/document.xml", kW + "document.main+xml", "<x/>")}, ""},
      {"the same elements in custom XML are not tested", {part("customXml/item1.xml", "text/xml", "<w:binData/>")},
       "customXml/item1.xml"},
      {"pictures: an image type of 6 to 30 bytes",
       {part("word/media/image1.png", "image/png", "p"), part("word/media/image2.png", "image/" + std::string(25, 'x'), "p")},
       "word/media/image1.png"},
      {"ActiveX and macros never", {part("word/activeX/activeX1.xml", "text/xml", xml)}, ""},
      {"an add-in refused takes all add-ins with it",
       {part("word/webextensions/taskpanes.xml", "application/vnd.ms-office.webextensiontaskpanes+xml",
             "<taskpanes xmlns=\"urn:t\"/>"),
        part("word/webextensions/webextension1234567.xml", "application/vnd.ms-office.webextension+xml", webextension())},
       ""},
      {"people and comment extensions by their own types",
       {part("word/people.xml", kW + "people+xml", xml), part("word/commentsIds.xml", kW + "people+xml", xml)},
       "word/people.xml"},
  };
  for (const auto& c : cases) EXPECT_EQ(written(c.parts), c.written) << c.what;
}

// Some parts make sense only together. The font table, its relationships and its fonts go back as
// one group or not at all, and the label part depends on its relationship in the package. Each
// refusal below starts from a group that passes and spoils one thing.
TEST(KeepPackage, GroupsTravelWhole) {
  // The table names `rId1`, which is the id that `font_rels` gives to its first target.
  const std::string table = "<w:fonts xmlns:w=\"urn:w\"><w:font><w:embedRegular r:id=\"rId1\"/></w:font></w:fonts>";
  // Takes targets separated by spaces and numbers them from rId1 in that order.
  auto font_rels = [](const std::string& targets) {
    std::string s = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int n = 0;
    for (std::size_t at = 0; at < targets.size();) {
      auto end = targets.find(' ', at);
      if (end == std::string::npos) end = targets.size();
      s += "<Relationship Id=\"rId" + std::to_string(++n) + "\" Type=\"" + kR + "font\" Target=\"" +
           targets.substr(at, end - at) + "\"/>";
      // Steps over the space. After the last target this passes the end of the string, which ends
      // the loop.
      at = end + 1;
    }
    return s + "</Relationships>";
  };
  const std::string font(40, 'f');
  // With `second_font` a font2 is added that no relationship names, while the rest of the group
  // stays valid.
  const auto group = [&](const std::string& rels_targets, const std::string& font_bytes, bool second_font = false) {
    std::vector<docx::KeptPart> parts = {part("word/fontTable.xml", kW + "fontTable+xml", table),
                                         part("word/_rels/fontTable.xml.rels", kRelsType, font_rels(rels_targets)),
                                         part("word/fonts/font1.odttf",
                                              "application/vnd.openxmlformats-officedocument.obfuscatedFont", font_bytes)};
    if (second_font)
      parts.push_back(part("word/fonts/font2.odttf", "application/vnd.openxmlformats-officedocument.obfuscatedFont", font));
    return parts;
  };
  EXPECT_EQ(written(group("fonts/font1.odttf", font)),
            "word/fontTable.xml word/_rels/fontTable.xml.rels word/fonts/font1.odttf");
  EXPECT_EQ(written(group("fonts/font1.odttf", std::string(11, 'f'))), "") << "a font of 11 bytes";
  EXPECT_EQ(written(group("fonts/font1.odttf", font, true)), "") << "a font the table does not name";
  EXPECT_EQ(written(group("../media/x.odttf", font)), "") << "a target outside word/fonts/";

  // The label: its part goes back only with exactly one label relationship.
  const std::string label = "<clbl:labelList xmlns:clbl=\"" + kLabelNs + "\"/>";
  // The part itself is valid in the first three checks, so the number of relationships is the one
  // thing that changes there.
  const docx::KeptPart label_part = part("docMetadata/LabelInfo.xml", "application/vnd.ms-office.classificationlabels+xml", label);
  const docx::KeptRel rel{"package", "rId9", kLabelType, "docMetadata/LabelInfo.xml"};
  EXPECT_EQ(written({label_part}, {rel}), "docMetadata/LabelInfo.xml");
  EXPECT_EQ(written({label_part}, {}), "");
  // The second relationship names the same part by a path from the root. It still counts as
  // another one, and with two of them the part is not written.
  EXPECT_EQ(written({label_part}, {rel, {"package", "rId8", kLabelType, "/docMetadata/LabelInfo.xml"}}), "");
  // The relationship is right here, but type and content are not those of label metadata, so it
  // cannot save the part.
  EXPECT_EQ(written({part("docMetadata/LabelInfo.xml", "application/xml", "<x/>")}, {rel}), "") << "refused metadata";
}

// `names` stands for the parts that were really written. A relationship goes back only if its
// target is among them, so the saved file gets no link to a part that is not there. The target is
// resolved from its source: from the document, `../customXml/item1.xml` leaves `word/` and gives
// `customXml/item1.xml`, while a package target starts at the root.
TEST(KeepPackage, RelationshipsWrittenBack) {
  const std::vector<std::string> names = {"customXml/item1.xml", "word/glossary/document.xml", "docProps/custom.xml",
                                          "word/people.xml", "word/webextensions/taskpanes.xml"};
  // Each refused row differs from an accepted one in a single respect. The type must fit both the
  // part and the source: the custom XML relationship belongs to the document and is refused on the
  // package. An id of 21 characters or with a space in it is refused too.
  struct Case {
    docx::KeptRel rel;
    bool kept;
  } cases[] = {
      {{"document", "rId5", kR + "customXml", "../customXml/item1.xml"}, true},
      {{"document", "rId6", kR + "glossaryDocument", "glossary/document.xml"}, true},
      {{"package", "rId4", kR + "custom-properties", "docProps/custom.xml"}, true},
      {{"package", "rId7", "http://schemas.microsoft.com/office/2011/relationships/webextensiontaskpanes",
        "word/webextensions/taskpanes.xml"},
       true},
      {{"document", "rId8", "http://schemas.microsoft.com/office/2011/relationships/people", "people.xml"}, true},
      {{"document", "rId9", kR + "customXml", "../customXml/item2.xml"}, false},       // not written
      {{"document", "rId5", kR + "oleObject", "../customXml/item1.xml"}, false},      // another type
      {{"package", "rId5", kR + "customXml", "customXml/item1.xml"}, false},          // another source
      {{"document", "rId 5", kR + "customXml", "../customXml/item1.xml"}, false},     // id
      {{"document", std::string(21, 'a'), kR + "customXml", "../customXml/item1.xml"}, false},
      {{"document", "rId5", kR + "customXml", "file:../customXml/item1.xml"}, false},  // ":" in the target
  };
  for (const auto& c : cases) EXPECT_EQ(docx::keeps_kept_relationship(names, c.rel), c.kept) << c.rel.id << " " << c.rel.target;
}

// ---- Through a whole import and export ------------------------------------------------

const std::string kContentTypes =
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Default Extension="odttf" ContentType="application/vnd.openxmlformats-officedocument.obfuscatedFont"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/glossary/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.glossary+xml"/>)"
    R"(<Override PartName="/word/people.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.people+xml"/>)"
    R"(<Override PartName="/word/fontTable.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"/>)"
    R"(<Override PartName="/docProps/custom.xml" ContentType="application/vnd.openxmlformats-officedocument.custom-properties+xml"/>)"
    R"(<Override PartName="/docMetadata/LabelInfo.xml" ContentType="application/vnd.ms-office.classificationlabels+xml"/>)"
    "</Types>";

// Compared as a whole after the save, so the XML declaration and the order of attributes count
// too.
const std::string kCustom =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/custom-properties" )"
    R"(xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"><property )"
    R"(fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="2" name="Project"><vt:lpwstr>Quill</vt:lpwstr></property></Properties>)";

// `more` is appended behind the four basic parts. The test that gives a part a false size relies
// on this and takes the last index for the part it added.
Parts word_file(Parts more, const std::string& package_rels = "", const std::string& document_rels = "") {
  Parts parts = {
      {"[Content_Types].xml", kContentTypes},
      {"_rels/.rels", quelt::test::relationships(
                          R"(<Relationship Id="rId1" Type=")" + kR + R"(officeDocument" Target="word/document.xml"/>)" +
                          package_rels)},
      {"word/document.xml", quelt::test::document_xml("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>")},
      {"word/_rels/document.xml.rels", quelt::test::relationships(document_rels)},
  };
  parts.insert(parts.end(), more.begin(), more.end());
  return parts;
}

// A decoding error is recorded as a failure of the calling test, which then goes on with whatever
// was decoded.
std::string decoded(const docx::KeptPart& p) {
  std::string out;
  EXPECT_TRUE(quelt::container::base64_decode(p.data, out).has_value());
  return out;
}

// The order of `keptParts` is kept, so the tests check the order of keeping along with the names.
std::vector<std::string> kept_names(const docx::Document& d) {
  std::vector<std::string> out;
  for (const auto& p : d.keptParts) out.push_back(p.name);
  return out;
}

// Compares the start of a note only, so a test can leave the rest of the wording open.
bool has_note(const docx::Document& d, std::string_view start) {
  return std::any_of(d.importNotes.begin(), d.importNotes.end(), [&](const std::string& n) { return n.starts_with(start); });
}

// Follows kept parts the whole way: import, JSON, save, and a look into the saved package.
TEST(KeepPackage, ImportKeepsAndSaveGivesBack) {
  // The line break with CR, the tab and the entity are there because parsing and writing the XML
  // anew could change them. They survive only if the bytes are carried as they are.
  const std::string item = "<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:q\">\t<a>&amp;</a></root>";
  const std::string glossary = "<w:glossaryDocument xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                               "<w:docParts/></w:glossaryDocument>";
  const std::string people = "<w15:people xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"/>";
  const std::string label = "<clbl:labelList xmlns:clbl=\"" + kLabelNs + "\"><clbl:label id=\"{1}\"/></clbl:labelList>";
  const Parts parts = word_file(
      {{"customXml/item1.xml", item},
       {"word/glossary/document.xml", glossary},
       {"word/people.xml", people},
       {"docProps/custom.xml", kCustom},
       {"docMetadata/LabelInfo.xml", label},
       {"word/vbaData.xml", "<x/>"},
       {"word/activeX/activeX1.xml", "<x/>"}},
      R"(<Relationship Id="rId5" Type=")" + kR + R"(custom-properties" Target="docProps/custom.xml"/>)" +
          R"(<Relationship Id="rId6" Type=")" + kLabelType + R"(" Target="docMetadata/LabelInfo.xml"/>)",
      R"(<Relationship Id="rId7" Type=")" + kR + R"(customXml" Target="../customXml/item1.xml"/>)" +
          R"(<Relationship Id="rId8" Type=")" + kR + R"(glossaryDocument" Target="glossary/document.xml"/>)" +
          R"(<Relationship Id="rId9" Type="http://schemas.microsoft.com/office/2011/relationships/people" Target="people.xml"/>)");
  auto doc = quelt::test::import_parts(parts);
  ASSERT_TRUE(doc.has_value()) << doc.error();
  // The names come out sorted, not in the order of the file. The order matters to the next check,
  // which takes index 0 for the custom XML.
  EXPECT_EQ(kept_names(*doc), (std::vector<std::string>{"customXml/item1.xml", "docMetadata/LabelInfo.xml", "docProps/custom.xml",
                                                        "word/glossary/document.xml", "word/people.xml"}));
  EXPECT_EQ(decoded(doc->keptParts[0]), item);
  // Two from the package and three from the document. The relationship to the main document is not
  // among them, since the writer makes that part itself.
  EXPECT_EQ(doc->keptRels.size(), 5u);
  // Macro and ActiveX parts are left out by intent and have a notice of their own, apart from the
  // one for parts that were not read.
  EXPECT_TRUE(has_note(*doc, "2 parts were left out on purpose: word/vbaData.xml, word/activeX/activeX1.xml"));

  // Through JSON (as the page carries it) and back out.
  auto again = docx::document_from_text(docx::document_to_json(*doc));
  ASSERT_TRUE(again.has_value());
  // A failed save becomes an empty string, and the check on the next line then stops the test
  // before the lookups.
  const auto out = export_test::unzip(docx::write_docx_package(*again, export_test::kTime).value_or(""));
  ASSERT_FALSE(out.empty());
  for (const auto& [name, bytes] : parts) {
    // `word_file` also adds parts that the writer makes anew, and those need not match byte for
    // byte. The comparison is therefore limited to four kept parts; the custom properties are
    // compared separately below.
    if (name != "customXml/item1.xml" && name != "word/glossary/document.xml" && name != "word/people.xml" &&
        name != "docMetadata/LabelInfo.xml")
      continue;
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == name; });
    ASSERT_NE(it, out.end()) << name;
    EXPECT_EQ(it->second, bytes) << name;
  }
  // A missing part gives an empty string, so the checks below fail with a plain mismatch and do
  // not read past the end.
  auto get = [&](std::string_view name) {
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == name; });
    return it == out.end() ? std::string() : it->second;
  };
  EXPECT_EQ(get("docProps/custom.xml"), kCustom);
  const std::string rels = get("_rels/.rels");
  // Type and target are checked but not the id, which leaves the writer free to number its
  // relationships.
  EXPECT_TRUE(export_test::contains(rels, kLabelType + "\" Target=\"docMetadata/LabelInfo.xml\"")) << rels;
  const std::string doc_rels = get("word/_rels/document.xml.rels");
  EXPECT_TRUE(export_test::contains(doc_rels, "Target=\"../customXml/item1.xml\"")) << doc_rels;
  EXPECT_TRUE(export_test::contains(doc_rels, "Target=\"glossary/document.xml\"")) << doc_rels;
  const std::string types = get("[Content_Types].xml");
  // The default type for `xml` in this package is plain `application/xml`, so without its own
  // override the glossary would lose its type.
  EXPECT_TRUE(export_test::contains(types, "<Override PartName=\"/word/glossary/document.xml\" ContentType=\"" + kW +
                                               "document.glossary+xml\"/>"))
      << types;
  // A second override for the same part would make the package invalid, so the count has to be
  // exactly one.
  EXPECT_EQ(export_test::count(types, "PartName=\"/word/people.xml\""), 1u);
}

// One text is UTF-16 and the other UTF-8, each with its byte order mark and an accented letter.
// Dropping the mark or changing the encoding would alter the bytes and show in the last check.
TEST(KeepPackage, MarkedPartsGoBackUnchanged) {
  // Before, the package check read every XML part as UTF-8 without a mark and refused the whole save.
  for (const std::string& bytes : {std::string("\xFF\xFE<\0r\0>\0\xE9\0<\0/\0r\0>\0", 18),
                                   std::string("\xEF\xBB\xBF<?xml version=\"1.0\"?><r>\xC3\xA9</r>")}) {
    docx::Document d;
    d.keptParts = {part("customXml/item1.xml", "application/xml", bytes)};
    // The document relationship goes in by hand because this Document was not imported.
    d.keptRels = {{"document", "rId7", kR + "customXml", "../customXml/item1.xml"}};
    auto package = docx::write_docx_package(d, export_test::kTime);
    ASSERT_TRUE(package.has_value()) << package.error();
    const auto out = export_test::unzip(*package);
    auto it = std::find_if(out.begin(), out.end(), [](const auto& e) { return e.first == "customXml/item1.xml"; });
    ASSERT_NE(it, out.end());
    EXPECT_EQ(it->second, bytes);
  }
}

// These parts are refused at opening, each with a notice that names the part or gives the reason.
// The import itself has to succeed, since a part that cannot travel is no ground for refusing the
// file.
TEST(KeepPackage, ImportRefusals) {
  const std::string snapshot = webextension("<we:snapshot r:embed=\"rId1\" xmlns:r=\"urn:r\"/>");
  // An empty `kept` means that nothing was kept. In the add-in case the panes part goes too,
  // because add-in parts stand or fall together. In the glossary case the custom XML stays, so one
  // refusal does not spread to unrelated parts.
  struct Case {
    const char* what;
    Parts more;
    std::string package_rels;
    std::vector<std::string> kept;
    std::string notice;  // the start of a notice that must be there
  } cases[] = {
      {"an add-in snapshot that names a picture refuses every add-in part",
       {{"word/webextensions/webextension1.xml", snapshot}, {"word/webextensions/taskpanes.xml", "<taskpanes/>"}}, "", {},
       "Office add-in parts were not kept: word/webextensions/webextension1.xml: a snapshot that names a picture cannot be "
       "preserved"},
      {"label metadata without its relationship",
       {{"docMetadata/LabelInfo.xml", "<clbl:labelList xmlns:clbl=\"" + kLabelNs + "\"/>"}}, "", {},
       "Sensitivity-label metadata was not kept: the metadata has no package sensitivity-label relationship"},
      {"label metadata with relationships of its own",
       {{"docMetadata/LabelInfo.xml", "<x/>"}, {"docMetadata/_rels/LabelInfo.xml.rels", "<x/>"}}, "", {},
       "Sensitivity-label metadata was not kept: label metadata with additional relationships is not supported"},
      {"a glossary part a save would refuse is named at opening",
       {{"word/glossary/document.xml", "<!DOCTYPE x><x/>"}, {"customXml/item1.xml", "<a/>"}}, "", {"customXml/item1.xml"},
       "1 part of the file could not be kept for a Word save and was left out: word/glossary/document.xml"},
  };
  for (const auto& c : cases) {
    auto doc = quelt::test::import_parts(word_file(c.more, c.package_rels));
    ASSERT_TRUE(doc.has_value()) << c.what;
    EXPECT_EQ(kept_names(*doc), c.kept) << c.what;
    EXPECT_TRUE(has_note(*doc, c.notice)) << c.what << "\n" << ::testing::PrintToString(doc->importNotes);
  }
}

// Letters that do not compress far: the package limits refuse parts packed above 200 to 1.
std::string noise(std::size_t n) {
  std::string out(n, 'a');
  // A fixed start value makes the text the same on each run. It must not be zero, because shifts
  // and exclusive ors would then give zero for ever.
  std::uint32_t x = 2463534242u;
  for (auto& c : out) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    // The remainder lies between 0 and 25, so the result is a letter from a to z. Such text can
    // stand inside an element without escaping.
    c = static_cast<char>('a' + x % 26);
  }
  return out;
}

// The budget counts what the parts hold together when unpacked, not the size of the file.
TEST(KeepPackage, TheBudgetOfAllKeptParts) {
  // Parts of 10 MiB, 15 MiB and 1 KiB in name order: the second passes 24 MiB, so only
  // the first is kept, and the others are named as unread.
  const std::string ten = noise(10u << 20), fifteen = noise(15u << 20);
  auto xml = [](const std::string& fill) { return "<a>" + fill + "</a>"; };
  auto doc = quelt::test::import_parts(
      word_file({{"customXml/item1.xml", xml(ten)}, {"customXml/item2.xml", xml(fifteen)}, {"customXml/item3.xml", xml("c")}}));
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(kept_names(*doc), std::vector<std::string>{"customXml/item1.xml"});
  EXPECT_TRUE(has_note(*doc, "2 parts of the file were not read, so they are not in the saved file: customXml/item2.xml, "
                             "customXml/item3.xml"))
      << ::testing::PrintToString(doc->importNotes);

  // Exactly 24 MiB together is kept.
  const std::string first = noise(12u << 20);
  // The 14 bytes are the two pairs of tags that `xml` adds, 3 + 4 = 7 for each part. With them the
  // total is 24 MiB to the byte, which shows that the limit itself is still allowed.
  const std::string second = noise((24u << 20) - first.size() - 14);
  auto edge = quelt::test::import_parts(word_file({{"customXml/item1.xml", xml(first)}, {"customXml/item2.xml", xml(second)}}));
  ASSERT_TRUE(edge.has_value());
  EXPECT_EQ(kept_names(*edge).size(), 2u);
}

TEST(KeepPackage, APartRefusedWhileKeptIsTold) {
  // customXml/item1.xml packs 2 MiB into a few KiB while the directory says 100 KiB: the
  // keeping step's read is refused for the ratio, and that is told, not dropped in silence.
  Parts parts = word_file({{"customXml/item1.xml", "<a>" + std::string(2u << 20, ' ') + "</a>"}});
  // The package is first built honestly and then changed, so the false size in the directory is
  // the one thing wrong with it.
  std::string zip = quelt::test::package_bytes(parts);
  // The index is that of the custom XML, which `word_file` put last: 4 basic parts and 1 more make
  // 5, so it is 4.
  quelt::test::declare_size(zip, static_cast<int>(parts.size() - 1), 100 * 1024);
  quelt::test::ScratchDir dir;
  auto doc = docx::read_docx(dir.write("ratio.docx", zip));
  // Refusing one part must not refuse the file, so the document still has to open.
  ASSERT_TRUE(doc.has_value()) << doc.error();
  EXPECT_TRUE(kept_names(*doc).empty());
  EXPECT_TRUE(has_note(*doc, "The part customXml/item1.xml ")) << ::testing::PrintToString(doc->importNotes);
}

// Custom XML would sort ahead of `word/`, yet the font group is expected first. With a shared
// budget, the parts kept first are the ones that still find room.
TEST(KeepPackage, EmbeddedFontsComeFirst) {
  const std::string table = "<w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:font "
                            "w:name=\"X\"><w:embedRegular r:id=\"rId1\" w:fontKey=\"{1}\"/></w:font></w:fonts>";
  const std::string rels = quelt::test::relationships("<Relationship Id=\"rId1\" Type=\"" + kR +
                                                      "font\" Target=\"fonts/font1.odttf\"/>");
  auto doc = quelt::test::import_parts(word_file({{"customXml/item1.xml", "<a/>"},
                                                  {"word/fontTable.xml", table},
                                                  {"word/_rels/fontTable.xml.rels", rels},
                                                  {"word/fonts/font1.odttf", std::string(64, 'f')}},
                                                 "", "<Relationship Id=\"rId3\" Type=\"" + kR + "fontTable\" Target=\"fontTable.xml\"/>"));
  ASSERT_TRUE(doc.has_value());
  // Within the font group the names are in byte order, where the underscore of `_rels` comes
  // before the letter f.
  EXPECT_EQ(kept_names(*doc), (std::vector<std::string>{"word/_rels/fontTable.xml.rels", "word/fontTable.xml",
                                                        "word/fonts/font1.odttf", "customXml/item1.xml"}));
  const auto out = export_test::unzip(docx::write_docx_package(*doc, export_test::kTime).value_or(""));
  auto it = std::find_if(out.begin(), out.end(), [](const auto& e) { return e.first == "word/fonts/font1.odttf"; });
  ASSERT_NE(it, out.end());
  EXPECT_EQ(it->second, std::string(64, 'f'));
}

TEST(KeepPackage, UnreadPartsNotice) {
  // Returns the first import note that speaks of parts missing from the saved file, or an empty
  // string if there is none. Other notes, such as those on refused parts, do not disturb the
  // comparison.
  auto notice = [](Parts more) {
    auto doc = quelt::test::import_parts(word_file(std::move(more)));
    EXPECT_TRUE(doc.has_value());
    for (const auto& n : doc->importNotes)
      if (n.find("not in the saved file") != std::string::npos) return n;
    return std::string();
  };
  // The notice has a singular and a plural wording; one part must give the singular throughout.
  EXPECT_EQ(notice({{"word/extra.bin", "x"}}), "1 part of the file was not read, so it is not in the saved file: word/extra.bin");
  EXPECT_EQ(notice({{"word/settings.xml", "<x/>"}, {"word/embeddings/", ""}, {"word/media/image1.png", "p"}}), "")
      << "known names, folders and media nothing uses";
  // Media that only the package's own relationships, or a part not read, point at count as needed.
  {
    // Both pictures are unused by the text, but their relationships differ. image2 hangs on the
    // document's relationships, which the import reads, so it is not named. image1 hangs on the
    // package's own, so it is the single part in the notice.
    auto doc = quelt::test::import_parts(word_file({{"word/media/image1.png", "p"}, {"word/media/image2.png", "p"}},
                                                   "<Relationship Id=\"rId5\" Type=\"" + kR + "image\" Target=\"word/media/image1.png\"/>",
                                                   "<Relationship Id=\"rId6\" Type=\"" + kR + "image\" Target=\"media/image2.png\"/>"));
    ASSERT_TRUE(doc.has_value());
    EXPECT_TRUE(has_note(*doc, "1 part of the file was not read, so it is not in the saved file: word/media/image1.png"))
        << ::testing::PrintToString(doc->importNotes);
  }
  // A relationships part that cannot be read makes every unread picture count as needed:
  // the notice names more, never less.
  EXPECT_EQ(notice({{"word/media/image9.png", "p"}, {"word/_rels/extra.xml.rels", "\xC3("}}),
            "1 part of the file was not read, so it is not in the saved file: word/media/image9.png");
  // Thirteen parts from pa to pm and the settings make 14. The notice lists twelve names, the
  // settings and pa to pk, and counts the other two.
  Parts thirteen;
  for (int i = 0; i < 13; ++i) thirteen.push_back({"extra/p" + std::string(1, static_cast<char>('a' + i)), "x"});
  // Part names are compared with exact case here: this is not the known `word/settings.xml`, so it
  // counts as unread. Its capital W also sorts before the small letters, which puts it first in
  // the list.
  thirteen.push_back({"Word/Settings.xml", "x"});
  const std::string many = notice(thirteen);
  EXPECT_TRUE(many.starts_with("14 parts of the file were not read, so they are not in the saved file: Word/Settings.xml, extra/pa"))
      << many;
  EXPECT_TRUE(many.ends_with("extra/pk, and 2 more")) << many;
}

}  // namespace

// An edited block of a strict file goes in in the file's own vocabulary: its namespaces,
// its names for start and end, its true and false, its percentages, its relationship
// kinds; the file still reads, and what the person did not touch stays as it came.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "export/export.hpp"
#include "export/source_strict.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "source/source.hpp"
#include "source_test_support.hpp"
#include "xmllint.hpp"

namespace quelt::docx {
namespace {

// Builds a small strict WordprocessingML package in memory, edits one block of its model, saves it
// and compares the result with the original bytes. The first test imports the package afresh for
// each edit and checks that the edited body child uses strict forms while its siblings stay
// identical. Every XML part is linted, those under word/ and _rels/ are searched for transitional
// leftovers, and the package is imported again. The second test feeds small fragments straight to
// the conversion functions, without a package.
constexpr const char* kStrictWordNs =
    R"(xmlns:w="http://purl.oclc.org/ooxml/wordprocessingml/main" )"
    R"(xmlns:r="http://purl.oclc.org/ooxml/officeDocument/relationships" )"
    R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")";

// Root is the prefixed name, such as w:styles, and serves for both the opening and closing tag.
// Content is inserted without escaping, so it must already be well-formed markup that uses the w,
// r or mc prefixes.
std::string strict_part(std::string_view root, std::string_view content) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><)") + std::string(root) + " " +
         kStrictWordNs + ">" + std::string(content) + "</" + std::string(root) + ">";
}

// This paragraph is never edited. Its strict alignment and point-valued indent would show a
// difference if the save rewrote it.
const std::string kKept = R"(<w:p><w:pPr><w:jc w:val="end"/><w:ind w:start="36pt"/></w:pPr><w:r><w:t>Keep me</w:t></w:r></w:p>)";
const std::string kTable =
    R"(<w:tbl><w:tblPr><w:tblW w:w="0pt" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="2000"/></w:tblGrid>)"
    R"(<w:tr><w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)";
// The spacing is 12pt, which would be 240 in twips, so finding the literal 12pt after a save shows
// that the property kept its source spelling.
const std::string kEdited = R"(<w:p><w:pPr><w:spacing w:after="12pt"/></w:pPr><w:r><w:t>Edit me</w:t></w:r></w:p>)";
// The section properties are the last of the four body children. Their left and right margins keep
// those names in strict files too.
const std::string kSection = R"(<w:sectPr><w:pgSz w:w="612pt" w:h="792pt"/><w:pgMar w:top="72pt" w:right="72pt" )"
                             R"(w:bottom="72pt" w:left="72pt" w:header="36pt" w:footer="36pt" w:gutter="0pt"/></w:sectPr>)";

// The body order fixes the child indexes used by the cases: kept paragraph 0, table 1, edited
// paragraph 2, section 3. The content types and the package's own namespaces are the same as in a
// transitional file; the strict parts are the markup namespaces and the relationship types.
test::Parts strict_file() {
  const std::string rels = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
  return {{"[Content_Types].xml",
           R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
           R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
           R"(<Default Extension="xml" ContentType="application/xml"/>)"
           R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
           R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
           R"(</Types>)"},
          {"_rels/.rels", test::relationships(R"(<Relationship Id="rId1" Type=")" + rels +
                                              R"(officeDocument" Target="word/document.xml"/>)")},
          {"word/document.xml", strict_part("w:document", "<w:body>" + kKept + kTable + kEdited + kSection + "</w:body>")},
          {"word/_rels/document.xml.rels",
           test::relationships(R"(<Relationship Id="rId1" Type=")" + rels + R"(styles" Target="styles.xml"/>)")},
          {"word/styles.xml", strict_part("w:styles", R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal">)"
                                                      R"(<w:name w:val="Normal"/></w:style>)")}};
}

using test::children_of;
using test::part_of;

// What of a part is not strict: a transitional namespace of one that has a strict form, left
// and right where strict says start and end, on and off, a share of the width in 50ths.
std::vector<std::string> not_strict(const std::string& text) {
  // The patterns name exact elements, because left and right remain valid elsewhere: page margins
  // and paragraph borders pass, while w:ind or a table's borders do not. The width rule wants
  // digits right before the closing quote, so 5000 is caught and 100% is not.
  const std::pair<const char*, const char*> rules[] = {
      {"a transitional namespace", R"re((xmlns:\w+|uri)="http://schemas\.openxmlformats\.org/(wordprocessingml/2006/main|officeDocument/2006/(relationships|math)|drawingml/2006/\w+)")re"},
      {"left or right aligned", R"re(<w:(jc|tab|lvlJc) [^>]*w:val="(left|right)")re"},
      {"an indent from the left or right", R"re(<w:ind [^>]*w:(left|right)(Chars)?=)re"},
      {"on or off", R"re(w:val="(on|off)")re"},
      {"a width in 50ths of a percent", R"re(<w:(tblW|tcW) w:w="\d+" w:type="pct")re"},
      {"a table look's bit mask", R"re(<w:tblLook [^>]*w:val=)re"},
      {"a table side named left or right", R"re(<w:(tblBorders|tcBorders|tblCellMar|tcMar)>(<w:(top|start|bottom|end|insideH|insideV|tl2br|tr2bl)[^>]*/>)*<w:(left|right)\b)re"},
      {"a transitional relationship kind", R"re(Type="http://schemas\.openxmlformats\.org/officeDocument/2006/relationships/)re"},
  };
  std::vector<std::string> out;
  // Each rule reports its first match only, so an empty result means that no rule matched and a
  // failure prints the offending text.
  for (const auto& [what, pattern] : rules)
    if (std::smatch m; std::regex_search(text, m, std::regex(pattern))) out.push_back(std::string(what) + ": " + m.str());
  return out;
}

TEST(SourceStrict, AnEditedBlockOfAStrictFileIsWrittenInTheFilesOwnVocabulary) {
  struct Case {
    const char* name;
    std::function<void(Document&)> edit;
    std::size_t child;         // the body child the edit rewrites
    std::vector<std::string> holds;  // what that child holds once saved
  };
  // Skip counts down only on blocks of the wanted kind. With "p" and 1, the first paragraph uses
  // up the skip, the table is passed over, and the second paragraph is returned. The explicit
  // Block& return type lets the edit change the document itself and not a copy.
  const auto block = [](Document& doc, std::string_view kind, std::size_t skip = 0) -> Block& {
    for (Block& b : doc.blocks)
      if (b.kind == kind && skip-- == 0) return b;
    // This failure does not stop the edit, which goes on with the first block; the HasFailure
    // check after the edit ends the test.
    ADD_FAILURE() << "no " << kind;
    return doc.blocks.front();
  };
  const std::vector<Case> cases = {
      {"a paragraph made bold", [&](Document& doc) {
         Block& p = block(doc, "p", 1);
         p.runs[0].b = true;
         p.sourceCount = 1;  // its own properties read as they came
       }, 2, {R"(<w:spacing w:after="12pt"/>)", "<w:b/>", "Edit me"}},
      {"a paragraph aligned right and indented anew", [&](Document& doc) {
         Block& p = block(doc, "p", 1);
         // The model says right and the file must say end. The source paragraph had neither
         // alignment nor indent, so both expected pieces can come only from these fields.
         p.align = "right";
         p.indentEm = 2;
         p.sourceFrom = p.sourceTo = 0;
       }, 2, {R"(<w:jc w:val="end"/>)", "<w:ind w:start="}},
      {"a table made the page's width with its borders", [&](Document& doc) {
         Block& t = block(doc, "table");
         // The model holds fiftieths of a percent: 5000 / 50 gives the expected 100%.
         t.tableWidth = "pct:5000";
         t.borderColor = "000000";
         t.rows[0][0].runs[0].b = true;
         t.sourceFrom = t.sourceTo = 0;
       }, 1, {R"(<w:tblW w:w="100%" w:type="pct"/>)", "<w:start ", "<w:end "}},
      {"a link typed in", [&](Document& doc) {
         Block& p = block(doc, "p", 1);
         // Copying the first run gives the link the same formatting. The hyperlink's r:id needs a
         // relationship entry, so this case also puts a newly written relationship type before the
         // strict check.
         p.runs.push_back(p.runs[0]);
         p.runs.back().text = " there";
         p.runs.back().link = "https://example.org/strict";
         p.sourceFrom = p.sourceTo = 0;
       }, 2, {"<w:hyperlink r:id=", " there"}},
  };
  const test::Parts file = strict_file();
  const auto before = children_of(part_of(file, "word/document.xml"));
  ASSERT_EQ(before.size(), 4u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh import for each case keeps one edit from leaking into the next.
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    ASSERT_FALSE(doc->sourceParts.empty()) << "the strict file keeps its parts";
    c.edit(*doc);
    // HasFailure covers the whole test, so a failed expectation in an earlier case also stops the
    // loop here.
    if (HasFailure()) return;
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const auto parts = export_test::unzip(*archive);
    const std::string main = part_of(parts, "word/document.xml");
    // The first 120 characters reach into the strict w namespace address, so a changed root would
    // show, while styles further on may differ.
    EXPECT_EQ(part_of(parts, "word/styles.xml").substr(0, 120), part_of(file, "word/styles.xml").substr(0, 120));
    // Spliced, not written whole from the model: the part's own start and the rest as they came.
    ASSERT_TRUE(main.starts_with(part_of(file, "word/document.xml").substr(0, 200))) << main;
    const auto after = children_of(main);
    // The sizes must match before the children are compared by index below.
    ASSERT_EQ(after.size(), before.size()) << main;
    for (std::size_t k = 0; k < before.size(); ++k)
      if (k != c.child) EXPECT_EQ(after[k], before[k]) << k;
    // The search stays inside the edited child because the kept paragraph already holds an end
    // alignment and a start indent, which would satisfy the second case by themselves.
    for (const std::string& piece : c.holds) EXPECT_NE(after[c.child].find(piece), std::string::npos) << piece << "\n" << after[c.child];
    for (const auto& [name, bytes] : parts) {
      // Other entries are not XML. The content types part is linted but not searched for
      // transitional forms.
      if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
      EXPECT_EQ(xmllint(bytes), "") << name;
      if (name.starts_with("word/") || name.starts_with("_rels/"))
        EXPECT_EQ(not_strict(bytes), std::vector<std::string>{}) << name;
    }
    // It opens again, with the edit in it.
    auto again = test::import_parts(parts);
    ASSERT_TRUE(again.has_value());
    // Text is gathered from paragraphs and table cells with no separators, so a phrase split over
    // several runs is still found.
    std::string text;
    for (const Block& b : again->blocks) {
      for (const auto& r : b.runs) text += r.text;
      for (const auto& row : b.rows)
        for (const auto& cell : row)
          for (const auto& r : cell.runs) text += r.text;
    }
    EXPECT_NE(text.find("Keep me"), std::string::npos) << text;
    EXPECT_NE(text.find("Edit me"), std::string::npos) << text;
  }
}

// The forms themselves, one by one, and what is strict already is left as it is.
TEST(SourceStrict, TheWritersFormsHaveTheirStrictCounterparts) {
  // Each pair is input and expected output. Widths divide by 50 only for type pct: 1234 becomes
  // 24.68%, while the same number as dxa stays. The last pair keeps its double space and single
  // quotes, so text that is already strict must return byte for byte.
  const std::pair<const char*, const char*> cases[] = {
      {R"(<w:jc w:val="left"/><w:jc w:val="right"/><w:jc w:val="center"/>)",
       R"(<w:jc w:val="start"/><w:jc w:val="end"/><w:jc w:val="center"/>)"},
      {R"(<w:tabs><w:tab w:val="right" w:pos="9000"/></w:tabs>)", R"(<w:tabs><w:tab w:val="end" w:pos="9000"/></w:tabs>)"},
      {R"(<w:ind w:left="720" w:right="10" w:hanging="360"/>)", R"(<w:ind w:start="720" w:end="10" w:hanging="360"/>)"},
      {R"(<w:b w:val="off"/><w:i w:val="on"/><w:u w:val="single"/>)", R"(<w:b w:val="false"/><w:i w:val="true"/><w:u w:val="single"/>)"},
      {R"(<w:tblW w:w="2500" w:type="pct"/><w:tcW w:w="1234" w:type="pct"/><w:tcW w:w="1234" w:type="dxa"/>)",
       R"(<w:tblW w:w="50%" w:type="pct"/><w:tcW w:w="24.68%" w:type="pct"/><w:tcW w:w="1234" w:type="dxa"/>)"},
      {R"(<w:tblLook w:val="04A0" w:firstRow="1"/>)", R"(<w:tblLook w:firstRow="1"/>)"},
      {R"(<w:tcBorders><w:left w:val="single"/><w:right w:val="nil"/></w:tcBorders><w:pBdr><w:left w:val="single"/></w:pBdr>)",
       R"(<w:tcBorders><w:start w:val="single"/><w:end w:val="nil"/></w:tcBorders><w:pBdr><w:left w:val="single"/></w:pBdr>)"},
      {R"(<w:pgMar w:left="1440" w:right="1440"/><w:textDirection w:val="btLr"/>)",
       R"(<w:pgMar w:left="1440" w:right="1440"/><w:textDirection w:val="lr"/>)"},
      {R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"/>)",
       R"(<a:graphicData uri="http://purl.oclc.org/ooxml/drawingml/picture"/>)"},
      {R"(<w:p xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"/>)",
       R"(<w:p xmlns:wp="http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing"/>)"},
      {R"(<w:jc  w:val='start'/><w:ind w:start='1'/>)", R"(<w:jc  w:val='start'/><w:ind w:start='1'/>)"},
  };
  // A refused conversion turns into "(none)", which matches no expected value and so fails with
  // the input printed.
  for (const auto& [in, want] : cases) EXPECT_EQ(strict_text(in).value_or("(none)"), want) << in;
  // A table side that holds content cannot change its name alone.
  EXPECT_FALSE(strict_text("<w:tcBorders><w:left>x</w:left></w:tcBorders>").has_value());
  // The strict address has no year segment and a different host; the final kind, hyperlink,
  // carries over.
  EXPECT_EQ(strict_relationship_type("http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink"),
            "http://purl.oclc.org/ooxml/officeDocument/relationships/hyperlink");
  // A type outside the standard's own relationship addresses must come back unchanged.
  EXPECT_EQ(strict_relationship_type("http://schemas.microsoft.com/office/2011/relationships/commentsExtended"),
            "http://schemas.microsoft.com/office/2011/relationships/commentsExtended");
}

}  // namespace
}  // namespace quelt::docx

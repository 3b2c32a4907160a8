// The reading side of the source: which parts travel, and which body children each
// top-level block came from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/source_save.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "source/source.hpp"

namespace quelt::docx {
namespace {

using test::import_body;
using test::import_parts;

// Checks both directions of keeping a source file: what an import records about where blocks came
// from, and when a save gives the stored parts back byte for byte. Most write tests follow one
// path: word_file builds a package, import_parts reads it, the test sets sourceUnedited,
// write_docx_package saves, and unzip with part_of fetches the parts to compare. The flag has to
// be set between import and save. A refused source still gives a successful save, written from the
// model, so those tests tell the two outcomes apart by comparing bytes.
constexpr const char* kNumbering =
    R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>)"
    R"(<w:lvlText w:val="%1."/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)";

// Gives exactly one body child per call, which the ranges expected below count on. The text goes
// in unescaped, so it must already be valid XML content.
std::string para(std::string_view text) { return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>"; }
// One list paragraph. Its numId 1 leads through the w:num in kNumbering to abstractNum 0, whose
// level 0 is decimal. Only the range test adds that numbering part to its package.
std::string item(std::string_view text) {
  return R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>)" +
         std::string(text) + "</w:t></w:r></w:p>";
}

// Renders each block as its kind and a half-open range of body children, so a list made from
// children 1 and 2 reads "list 1-3". Plain strings let a failed comparison show the whole layout
// at once.
std::vector<std::string> sources(const Document& doc) {
  std::vector<std::string> out;
  for (const Block& b : doc.blocks) {
    std::string text = b.kind + " " + std::to_string(b.sourceFrom) + "-" + std::to_string(b.sourceTo);
    // A count of zero is left out. A nonzero count tells how many blocks share the same range, as
    // in "p 0-3/2" followed by "pagebreak 0-3/2".
    if (b.sourceCount) text += "/" + std::to_string(b.sourceCount);
    out.push_back(text);
  }
  return out;
}

TEST(SourceRanges, EachBlockNamesTheBodyChildrenItCameFrom) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> want;
  };
  // The table counts as one body child; the paragraph inside its cell is not a child of the body
  // and gets no number.
  const std::string table = "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  // Children are numbered from 0, markers included. In the bookmark case a is 0, the start marker
  // 1, b 2, the end marker 3 and c 4, so b takes 1-3 and c takes 3-5. With two empty paragraphs at
  // the end, b takes 1-4 and the closing sectPr, child 4, stays outside all ranges.
  const std::vector<Case> cases = {
      {"paragraphs", para("a") + para("b"), {"p 0-1", "p 1-2"}},
      {"a list spans its items", para("a") + item("1") + item("2") + para("b"), {"p 0-1", "list 1-3", "p 3-4"}},
      {"a marker goes with the block after it",
       para("a") + R"(<w:bookmarkStart w:id="0" w:name="x"/>)" + para("b") + R"(<w:bookmarkEnd w:id="0"/>)" + para("c"),
       {"p 0-1", "p 1-3", "p 3-5"}},
      {"a table", para("a") + table + para("b"), {"p 0-1", "table 1-2", "p 2-3"}},
      {"the final section is no block's", para("a") + "<w:sectPr/>", {"p 0-1"}},
      {"a list at the end", para("a") + item("1") + item("2"), {"p 0-1", "list 1-3"}},
      {"empty paragraphs at the end go with the block before them",
       para("a") + para("b") + "<w:p/><w:p><w:pPr><w:rPr><w:b/></w:rPr></w:pPr></w:p><w:sectPr/>", {"p 0-1", "p 1-4"}},
      {"section breaks in a body of empty paragraphs take all of it",
       "<w:p/><w:p><w:pPr><w:sectPr/></w:pPr></w:p><w:p/><w:p><w:pPr><w:sectPr/></w:pPr></w:p><w:p/><w:sectPr/>",
       {"pagebreak 0-5/2", "pagebreak 0-5/2"}},
      {"a section break after the text goes with it",
       para("a") + "<w:p><w:pPr><w:sectPr/></w:pPr></w:p><w:p/><w:sectPr/>", {"p 0-3/2", "pagebreak 0-3/2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Document doc = import_body(c.body, {{"word/numbering.xml", test::word_part("w:numbering", kNumbering)}});
    EXPECT_EQ(sources(doc), c.want);
    // The ranges point into the stored body, so they are of use only if the import kept the parts
    // as well.
    EXPECT_FALSE(doc.sourceParts.empty());
  }
}

// ---- writing

const char* const kTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(<Override PartName="/word/gone.xml" ContentType="application/xml"/></Types>)";

const char* const kDocRels =
    R"(<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)";

// A Word file as another program wrote it: odd spacing, its own ids, a style the writer would not make.
test::Parts word_file(const std::string& body) {
  // kTypes declares an override for /word/gone.xml, but no such part is put in the package. The
  // first write test relies on this to see that override dropped.
  return {{"[Content_Types].xml", kTypes},
          {"_rels/.rels", test::relationships(R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)")},
          {"word/document.xml", test::document_xml(body)},
          {"word/_rels/document.xml.rels", test::relationships(kDocRels)},
          {"word/styles.xml", test::word_part("w:styles", R"(<w:style w:type="paragraph" w:styleId="Odd"><w:name w:val="Odd"/></w:style>)")}};
}

// Gives the first part of that name, or "(none)", which keeps an absent part distinct from an
// empty one. Two absent parts would compare equal, so the byte comparisons use names known to be
// in the input.
std::string part_of(const std::vector<std::pair<std::string, std::string>>& parts, std::string_view name) {
  for (const auto& [n, bytes] : parts)
    if (n == name) return bytes;
  return "(none)";
}

TEST(SourceWrite, AnUneditedDocumentGoesBackAsItCame) {
  // The line break between children, the bookmark end without a start and the page size are
  // details that show up in a byte comparison if the body is rebuilt instead of copied.
  const std::string body = para("a") + "\n  " + item("1") + item("2") + R"(<w:bookmarkEnd w:id="9"/>)" + para("b") +
                           R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr>)";
  const test::Parts file = word_file(body);
  auto doc = test::import_parts(file);
  ASSERT_TRUE(doc.has_value());
  // Setting the flag is necessary but not sufficient: the save also checks the blocks against the
  // stored body, as the edit cases further down show.
  doc->sourceUnedited = true;
  auto archive = write_docx_package(*doc, export_test::kTime);
  ASSERT_TRUE(archive.has_value()) << archive.error();
  const auto parts = export_test::unzip(*archive);
  for (const char* name : {"word/document.xml", "word/styles.xml", "word/_rels/document.xml.rels"})
    EXPECT_EQ(part_of(parts, name), part_of(file, name)) << name;
  // The content types cannot be compared whole, because they have to match the parts actually
  // written: the override for the absent part goes, the one for styles stays, and one for
  // docProps/core.xml, which the input does not have, is added.
  const std::string types = part_of(parts, "[Content_Types].xml");
  EXPECT_EQ(types.find("/word/gone.xml"), std::string::npos);
  EXPECT_NE(types.find(R"(<Override PartName="/docProps/core.xml")"), std::string::npos);
  EXPECT_NE(types.find("/word/styles.xml"), std::string::npos);
  EXPECT_NE(part_of(parts, "docProps/core.xml"), "(none)");
}

// Word Online names its main part word/document2.xml: it travels as word/document.xml, which
// the package's relationships, written afresh, name.
TEST(SourceWrite, AMainPartOfAnotherNameGoesBackAsItCame) {
  // The first name is the ordinary one and leaves the package unchanged, so both names must lead
  // to the same output.
  const char* const names[] = {"word/document.xml", "word/document2.xml"};
  const std::string body = para("a") + "\n" + para("b");
  for (const std::string name : names) {
    SCOPED_TRACE(name);
    // Drops the five characters of "word/", so "word/document2.xml" leaves "document2.xml". A
    // part's relationships are found by its file name, so the .rels part has to be renamed along
    // with it.
    const std::string leaf = name.substr(5);
    test::Parts file = word_file(body);
    for (auto& [n, bytes] : file) {
      if (n == "word/document.xml") n = name;
      if (n == "word/_rels/document.xml.rels") n = "word/_rels/" + leaf + ".rels";
      if (n == "_rels/.rels" || n == "[Content_Types].xml") {
        // 17 is the length of "word/document.xml". The search resumes after the inserted name;
        // when that name is the same as the one replaced, resuming at the same place would find it
        // again forever.
        for (std::size_t at = 0; (at = bytes.find("word/document.xml", at)) != std::string::npos; at += name.size())
          bytes.replace(at, 17, name);
      }
    }
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    // Shows that the main part was found under its other name and read, before anything is said
    // about saving it.
    ASSERT_EQ(doc->blocks.size(), 2u);
    doc->sourceUnedited = true;
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const auto parts = export_test::unzip(*archive);
    // The expected bytes come from the body and kDocRels rather than from the input by name, since
    // in the second round the input holds them under document2 names.
    EXPECT_EQ(part_of(parts, "word/document.xml"), test::document_xml(body));
    EXPECT_EQ(part_of(parts, "word/_rels/document.xml.rels"), test::relationships(kDocRels));
    EXPECT_EQ(part_of(parts, "word/document2.xml"), "(none)");
    const std::string types = part_of(parts, "[Content_Types].xml");
    EXPECT_NE(types.find(R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"), std::string::npos) << types;
    EXPECT_EQ(types.find("document2"), std::string::npos) << types;
  }
}

TEST(SourceWrite, AnyChangeToTheBodyWritesItFromTheModel) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each gets the
    // document it is to change.
    void (*edit)(Document&);
  };
  // Except for the first case, the flag stays true, so the refusal must come from the blocks or
  // parts themselves. An edited block is marked by the empty range 0-0. Dropping the last block
  // leaves one block that claims a count of 2, and the copied block claims the range 1-2 a second
  // time.
  const Case cases[] = {
      {"beside the body (the page says)", [](Document& d) { d.sourceUnedited = false; }},
      {"an edited block", [](Document& d) { d.blocks[1].sourceTo = d.blocks[1].sourceFrom = 0; }},
      {"the last children's blocks deleted", [](Document& d) { d.blocks.resize(2); }},
      {"the first block deleted", [](Document& d) { d.blocks.erase(d.blocks.begin()); }},
      {"two blocks swapped", [](Document& d) { std::swap(d.blocks[0], d.blocks[2]); }},
      {"a block copied", [](Document& d) { d.blocks.insert(d.blocks.begin() + 1, d.blocks[1]); }},
      {"one of two blocks from the same children deleted", [](Document& d) { d.blocks.pop_back(); }},
      {"a part the relationships name did not come back",
       [](Document& d) { std::erase_if(d.sourceParts, [](const KeptPart& p) { return p.name == "word/styles.xml"; }); }},
  };
  // The last two paragraphs came from one child together (a paragraph and its drawing, say).
  const std::string body = para("a") + para("b") + para("c") + para("d");
  auto base = test::import_parts(word_file(body));
  ASSERT_TRUE(base.has_value());
  base->sourceUnedited = true;
  // Import gives the ranges 0-1, 1-2, 2-3 and 3-4. These lines turn the last two into 2-4 with a
  // count of 2 on both, so blocks 2 and 3 jointly stand for children 2 and 3.
  base->blocks[3].sourceFrom = base->blocks[2].sourceFrom;
  base->blocks[3].sourceTo = base->blocks[2].sourceTo = 4;
  base->blocks[2].sourceCount = base->blocks[3].sourceCount = 2;
  auto children = source_body_children(test::document_xml(body));
  ASSERT_TRUE(children.has_value());
  // The unchanged base has to pass here; otherwise the cases below could be refused because of the
  // altered ranges and not because of their edits.
  EXPECT_TRUE(blocks_cover_source(base->blocks, *children));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case edits its own copy, so changes do not add up from one case to the next.
    Document d = *base;
    c.edit(d);
    // Asks for the source entries directly, since write_docx_package would go on to save from the
    // model and hide the refusal.
    EXPECT_FALSE(source_package_entries(d, export_test::kTime).has_value());
  }
}

// A file whose body reads as empty (its headers and footers all it shows): the reader gives no
// block, and the save gives the file back only while its body is empty too.
TEST(SourceWrite, ADocumentThatReadsAsEmptyGoesBackAsItCameOnlyFromAnEmptyBody) {
  const std::string section = R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr>)";
  struct Case {
    const char* name;
    std::string body;
    bool clear;  // the blocks taken away, as when everything was deleted
    // Whether the saved word/document.xml must equal the input byte for byte.
    bool as_it_came;
  };
  // The cases with clear set have a body that holds something beyond bare paragraphs, so emptying
  // the model is a real change. With para("a"), the stored body still says "a" while no blocks are
  // left, and the save must not bring that text back.
  const std::vector<Case> cases = {
      {"no paragraph", section, false, true},
      {"an empty paragraph", R"(<w:p w:rsidR="00D555C7"/>)" + section, false, true},
      {"paragraphs with properties only",
       R"(<w:p><w:pPr><w:keepNext/><w:rPr><w:lang w:val="en-US"/></w:rPr></w:pPr></w:p>)" "\n<w:p/>" + section, false, true},
      {"Word's last-edit place in the last paragraph",
       R"(<w:p/><w:p><w:pPr/><w:bookmarkStart w:id="0" w:name="_GoBack"/><w:bookmarkEnd w:id="0"/></w:p>)" + section, false,
       true},
      {"its text deleted", para("a") + section, true, false},
      {"a bookmark in the only paragraph", R"(<w:p><w:bookmarkStart w:id="0" w:name="x"/><w:bookmarkEnd w:id="0"/></w:p>)" + section, true, false},
      {"a table", "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>" + section, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::Parts file = word_file(c.body);
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    if (c.clear) doc->blocks.clear();
    // All cases reach the save with no blocks, whether the reader gave none or they were cleared,
    // so only the stored body can make the results differ.
    ASSERT_TRUE(doc->blocks.empty());
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    // Comparing the equality with the expected flag tests both outcomes: a false case fails if the
    // old bytes do come back.
    EXPECT_EQ(part_of(export_test::unzip(*archive), "word/document.xml") == part_of(file, "word/document.xml"), c.as_it_came);
  }
}

// A link's relationship names a place ("#top", within the document), not a part; a picture's
// names a part, and one the package lacks keeps the file from going back as it came.
TEST(SourceWrite, OnlyARelationshipToAPartMustFindItInThePackage) {
  // Neither target is a part in the package, so what decides is the kind of target: a fragment
  // needs no part, while media/gone.png does.
  const std::pair<const char*, bool> cases[] = {
      {R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="#top"/>)", true},
      {R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/gone.png"/>)", false},
  };
  for (const auto& [rel, as_it_came] : cases) {
    SCOPED_TRACE(rel);
    test::Parts file = word_file(para("a"));
    // The extra relationship follows the one for styles.xml, which the package does hold, so the
    // added one alone decides the result.
    for (auto& [name, bytes] : file)
      if (name == "word/_rels/document.xml.rels") bytes = test::relationships(std::string(kDocRels) + rel);
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    EXPECT_EQ(part_of(export_test::unzip(*archive), "word/_rels/document.xml.rels") == part_of(file, "word/_rels/document.xml.rels"), as_it_came);
  }
}

// The package's own relationships go back as they came (their ids, order and spacing) while
// each names a part the package holds; otherwise they are written afresh.
TEST(SourceWrite, ThePackageRelationshipsGoBackAsTheyCameWhileTheyNameThePackagesParts) {
  // The id R0a and the target with a leading slash are kept as written when the relationships are
  // copied, so a byte comparison notices if they were made anew.
  const std::string office =
      R"(<Relationship Id="R0a" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/word/document.xml"/>)";
  // The input has neither docProps part, yet these relationships are expected to go back: they are
  // judged against the package being written, to which the save adds its properties.
  const std::string properties =
      "\n  " R"(<Relationship Id="R1" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
      R"(<Relationship Id="R2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>)";
  const std::string thumbnail =
      R"(<Relationship Id="R3" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail" Target="docProps/thumbnail.jpeg"/>)";
  struct Case {
    const char* name;
    std::string rels;
    bool with_thumbnail;
    bool as_they_came;
  };
  const std::vector<Case> cases = {
      {"the main part and the properties", office + properties, false, true},
      {"a thumbnail the package holds", office + properties + thumbnail, true, true},
      {"a part the package lacks", office + properties + thumbnail, false, false},
      {"a link out of the package",
       office + R"(<Relationship Id="R4" Type="http://example.invalid/x" Target="http://example.invalid/" TargetMode="External"/>)",
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = word_file(para("a"));
    for (auto& [name, bytes] : file)
      if (name == "_rels/.rels") bytes = test::relationships(c.rels);
    // The length 12 is the four escaped bytes plus the eight characters of " picture". The space
    // also ends the last hex escape, which would otherwise take in any hex digits after it.
    if (c.with_thumbnail) file.push_back({"docProps/thumbnail.jpeg", std::string("\xFF\xD8\xFF\xE0 picture", 12)});
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const auto parts = export_test::unzip(*archive);
    // Unlike the document's own relationships, a package relationship without its part does not
    // stop the body from being copied; only _rels/.rels is rewritten.
    EXPECT_EQ(part_of(parts, "word/document.xml"), part_of(file, "word/document.xml")) << "the document goes back either way";
    const std::string rels = part_of(parts, "_rels/.rels");
    EXPECT_EQ(rels == part_of(file, "_rels/.rels"), c.as_they_came) << rels;
    EXPECT_NE(rels.find("word/document.xml"), std::string::npos) << "the main part is named either way";
    EXPECT_EQ(part_of(parts, "docProps/thumbnail.jpeg") != "(none)", c.with_thumbnail);
  }
}

// The fragments declare no namespace, so the check has to work on the w: prefix as written. Space
// between elements does not count as content, but an empty run does. A bookmark is ignored only
// under the name _GoBack, and text beside it still makes the paragraph not bare. Another element
// or markup that breaks off gives false.
TEST(SourceWrite, ABareParagraphHoldsNothingButItsProperties) {
  const std::pair<const char*, bool> cases[] = {
      {"<w:p/>", true},
      {R"(<w:p w:rsidR="1"><w:pPr><w:jc w:val="right"/></w:pPr></w:p>)", true},
      {"<w:p>\n  <w:pPr/>\n</w:p>", true},
      {"<w:p><w:r><w:t>a</w:t></w:r></w:p>", false},
      {"<w:p><w:pPr/><w:r/></w:p>", false},
      {R"(<w:p><w:bookmarkStart w:id="0" w:name="x"/></w:p>)", false},
      // Word's last-edit place and proofing marks, which the reader drops.
      {R"(<w:p><w:pPr/><w:bookmarkStart w:id="0" w:name="_GoBack"/><w:bookmarkEnd w:id="0"/></w:p>)", true},
      {R"(<w:p><w:proofErr w:type="spellStart"/><w:proofErr w:type="spellEnd"/></w:p>)", true},
      {R"(<w:p><w:bookmarkStart w:id="0" w:name="_GoBack"/><w:r><w:t>a</w:t></w:r></w:p>)", false},
      {"<w:tbl/>", false},
      {"<w:p><w:pPr>", false},
  };
  // The markup itself is the failure message, as these cases have no names.
  for (const auto& [xml, bare] : cases) EXPECT_EQ(is_bare_paragraph(xml), bare) << xml;
}

}  // namespace
}  // namespace quelt::docx

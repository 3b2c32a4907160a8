// An edited Word file goes back with its unedited blocks and parts as they came and only
// the edited blocks written from the model; where that cannot be done soundly, wholly
// from the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "export/body.hpp"
#include "export/source_save.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "source/source.hpp"
#include "source_test_support.hpp"
#include "xmllint.hpp"

namespace quelt::docx {
namespace {

constexpr const char* kRelsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Extensions give rels and xml their types, and three overrides name the main document, the styles
// and the header. Parts a test pushes later, such as word/numbering.xml or word/fontTable.xml,
// fall under the xml default. A test that needs an override of its own inserts it before the
// closing Types tag, as with_settings does.
const char* const kTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>)"
    R"(</Types>)";

// The bodies refer to these ids: sections reach the header through rId8 and links go through rId9.
// The link test also types a link with exactly rId9's target and expects that id to be reused, so
// a change to the id or the target here has to be made there too.
const char* const kDocRels =
    R"(<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(<Relationship Id="rId8" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>)"
    R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="https://example.org/" TargetMode="External"/>)";

// Neither style sets a font or a size, and several tests lean on that. A run written from the
// model has to state w:rFonts and w:sz itself under these styles, while the file's own runs in
// those tests carry no w:sz, so finding w:sz tells which of the two ways a paragraph was written.
const char* const kStyles =
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="Warm"><w:name w:val="Warm"/><w:basedOn w:val="Normal"/>)"
    R"(<w:rPr><w:caps/><w:color w:val="C0504D"/></w:rPr></w:style>)";

// ppr is a whole w:pPr element or empty. Both arguments go in unescaped, so an ampersand has to be
// passed as an entity. The text element gets no xml:space attribute; para("", "b") gives the bare
// one-run paragraph that many tests put after the edited one as an untouched neighbour.
std::string para(std::string_view ppr, std::string_view text) {
  return "<w:p>" + std::string(ppr) + "<w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}

// Put inside a paragraph's w:pPr, this ends a section in that paragraph. It is a namespace-scope
// string, so the c_str() pointer a case table takes from it stays valid while the tests run. The
// page is 11906 by 16838 twentieths of a point, that is 595.3 by 841.9 points, or A4.
const std::string kSection =
    R"(<w:sectPr><w:headerReference w:type="first" r:id="rId8"/><w:type w:val="nextPage"/><w:pgSz w:w="11906" w:h="16838"/>)"
    R"(<w:cols w:space="708"/><w:titlePg/></w:sectPr>)";

// Children: 0 a coloured style's paragraph, 1 a table merged across and down, 2 a plain
// paragraph with its own spacing, 3 the paragraph ending a section with a first-page
// header, 4 a paragraph in two columns, then the body's own two-column section.
std::string fixture_body() {
  // Opens w:tc and w:tcPr and closes neither, so whoever uses it adds a w:vMerge or nothing and
  // then closes both. At 2000 wide it fills one of the two grid columns; the merged cell of the
  // first row is written out separately with 4000 and a gridSpan of 2.
  const std::string cell = "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/>";
  // Three rows over two grid columns. "across" spans both; "down" starts a vertical merge with the
  // value restart, and the third row's first cell continues it with a bare w:vMerge and an empty
  // paragraph, since a cell has to hold a paragraph. "b" and "c" stand beside the merged pair.
  const std::string table =
      R"(<w:tbl><w:tblPr><w:tblW w:w="4000" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid>)"
      R"(<w:tr><w:tc><w:tcPr><w:tcW w:w="4000" w:type="dxa"/><w:gridSpan w:val="2"/><w:shd w:val="clear" w:color="auto" w:fill="DDEEFF"/></w:tcPr><w:p><w:r><w:t>across</w:t></w:r></w:p></w:tc></w:tr>)"
      R"(<w:tr>)" + cell + R"(<w:vMerge w:val="restart"/></w:tcPr><w:p><w:r><w:t>down</w:t></w:r></w:p></w:tc>)" + cell +
      R"(</w:tcPr><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr>)"
      R"(<w:tr>)" + cell + R"(<w:vMerge/></w:tcPr><w:p/></w:tc>)" + cell + R"(</w:tcPr><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)";
  // Counted as body children this gives eight: 0 to 4 are the blocks with text, 5 and 6 the start
  // and end of the bookmark named kept, and 7 the body's own w:sectPr. The line break after the
  // first paragraph is not counted as a child. Tests address children by these numbers, so
  // inserting one here shifts them.
  return para(R"(<w:pPr><w:pStyle w:val="Warm"/></w:pPr>)", "Warm words") + "\n" + table +
         para(R"(<w:pPr><w:spacing w:after="7" w:line="250" w:lineRule="auto"/><w:ind w:left="13"/></w:pPr>)",
              "Edit me here") +
         para("<w:pPr>" + kSection + "</w:pPr>", "The section ends") +
         para(R"(<w:pPr><w:bookmarkStart w:id="3" w:name="x"/></w:pPr>)", "In two columns") +
         R"(<w:bookmarkStart w:id="5" w:name="kept"/><w:bookmarkEnd w:id="5"/>)"
         R"(<w:sectPr><w:headerReference w:type="first" r:id="rId8"/><w:type w:val="continuous"/><w:pgSz w:w="11906" w:h="16838"/><w:cols w:num="2" w:space="567"/><w:titlePg/></w:sectPr>)";
}

// The order matters, because tests replace parts by position: file[0] is the content types,
// file[2] the main document, file[3] its relationships and file[4] the styles. Extra parts are
// pushed at the end, where they move none of these.
test::Parts fixture() {
  return {{"[Content_Types].xml", kTypes},
          {"_rels/.rels", test::relationships(R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)")},
          {"word/document.xml", test::document_xml(fixture_body())},
          {"word/_rels/document.xml.rels", test::relationships(kDocRels)},
          {"word/styles.xml", test::word_part("w:styles", kStyles)},
          {"word/header1.xml", test::word_part("w:hdr", "<w:p><w:r><w:t>First page</w:t></w:r></w:p>")}};
}

using test::children_of;
using test::part_of;

// The block that came from one body child alone.
Block* block_of(Document& doc, std::uint32_t child) {
  // A block's source range is half open, so child 2 alone is the range from 2 to 3 and sourceTo is
  // 3. Matching on the end means a block whose range also covers a textless paragraph before it is
  // found by its last child. Blocks nested in others are not searched. The pointer aims into
  // doc.blocks, so it does not survive blocks being added or erased.
  for (Block& b : doc.blocks)
    if (b.sourceTo == child + 1 && b.sourceCount == 0) return &b;
  return nullptr;
}

// Returns a fresh copy, so that the edit of one case cannot leak into the next. sourceUnedited
// says that what stands beside the blocks is as it came; with it false the splice is refused, as
// the first case of WhatCannotBeKeptSoundlyIsWrittenFromTheModel shows.
Document opened() {
  auto doc = test::import_parts(fixture());
  EXPECT_TRUE(doc.has_value());
  doc->sourceUnedited = true;
  return *doc;
}

// Works in two steps: the whole package is built from the model, with spans noting where the
// blocks stand in it, and the splice then takes the edited pieces from that. Empty means either
// the model failed to build or the splice declined. Tests call this when they must know that the
// splice itself succeeded, because write_docx_package also succeeds by writing from the model.
std::optional<std::vector<PackageEntry>> spliced(const Document& doc) {
  std::vector<BlockSpan> spans;
  auto model = build_docx_entries(doc, export_test::kTime, &spans);
  if (!model) return std::nullopt;
  return spliced_package_entries(doc, export_test::kTime, *model, spans);
}

// Keeps the first run with its looks and drops the others, so breaks or fields held in later runs
// go as well; a block without runs gains a default one. It leaves the source fields alone, and
// callers set those afterwards to say what the edit left as it came.
void set_text(Block& b, std::string_view text) {
  b.runs.resize(1);
  b.runs[0].text = std::string(text);
}

// Sends four edits through the full save and compares the body child by child. The edited child
// has to show the new words and the piece of its own that it keeps; the other seven, the header
// and the document's relationships have to match the file byte for byte.
TEST(SourceSplice, AnEditedParagraphIsTheOnlyChildThatChanges) {
  struct Case {
    const char* name;
    std::uint32_t child;
    bool frame;  // the page says the paragraph's own properties read as they came
    const char* keeps;
  };
  // The keeps string differs in kind. In the first three rows it is a piece of the file's own
  // properties. In the last it is a bare w:pStyle: child 2 came without a style, so one appearing
  // there shows that the model wrote the paragraph whole.
  const Case cases[] = {
      {"words typed into a paragraph", 2, true, R"(<w:spacing w:after="7" w:line="250" w:lineRule="auto"/><w:ind w:left="13"/>)"},
      {"words typed into the coloured style's paragraph", 0, true, R"(<w:pStyle w:val="Warm"/>)"},
      {"words typed into the paragraph that ends a section", 3, true, kSection.c_str()},
      {"a paragraph written whole from the model", 2, false, "<w:pStyle"},
  };
  const test::Parts file = fixture();
  const std::vector<std::string> before = children_of(part_of(file, "word/document.xml"));
  ASSERT_EQ(before.size(), 8u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = opened();
    Block* b = block_of(doc, c.child);
    ASSERT_NE(b, nullptr);
    set_text(*b, "Changed words");
    // These two settings are how the page reports an edit. A count of 1 with the range left in
    // place means the paragraph's own w:pPr still holds and its runs are replaced. A range of 0 to
    // 0 cuts the tie to the file, so the paragraph is written whole, yet it must still come out at
    // the same index.
    if (c.frame) b->sourceCount = 1;
    else b->sourceFrom = b->sourceTo = 0;
    auto archive = write_docx_package(doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const auto parts = export_test::unzip(*archive);
    const std::vector<std::string> after = children_of(part_of(parts, "word/document.xml"));
    ASSERT_EQ(after.size(), before.size());
    // Comparing by index is sound because the counts were asserted equal just before. A block that
    // was doubled, dropped or moved would stop the test there or show up here as a mismatch.
    for (std::size_t k = 0; k < before.size(); ++k) {
      if (k == c.child) continue;
      EXPECT_EQ(after[k], before[k]) << k;
    }
    EXPECT_NE(after[c.child].find("Changed words"), std::string::npos) << after[c.child];
    EXPECT_NE(after[c.child].find(c.keeps), std::string::npos) << after[c.child];
    EXPECT_EQ(after[c.child].find("Edit me"), std::string::npos);
    // Under the file's styles the model's run says the font and size the model's styles gave it.
    EXPECT_NE(after[c.child].find(R"(<w:rFonts w:ascii=")"), std::string::npos) << after[c.child];
    EXPECT_NE(after[c.child].find(R"(<w:sz w:val=")"), std::string::npos) << after[c.child];
    for (const char* name : {"word/header1.xml", "word/_rels/document.xml.rels"})
      EXPECT_EQ(part_of(parts, name), part_of(file, name)) << name;
    // A style the model's paragraph names and the file lacks joins the file's own.
    const std::string styles = part_of(file, "word/styles.xml");
    // The closing w:styles tag is 11 characters long, so cutting 11 compares everything before it.
    // New styles may therefore be added after the file's own, just before the close, but the
    // file's own styles may not be altered or reordered.
    EXPECT_EQ(part_of(parts, "word/styles.xml").substr(0, styles.size() - 11), styles.substr(0, styles.size() - 11));
  }
}

// What an edited paragraph had beside its text goes back as it stood, and every other part
// as it came, also when nothing of the body is left as it came.
TEST(SourceSplice, AnEditedParagraphKeepsWhatItHadBesideItsText) {
  struct Case {
    const char* name;
    std::string body;
    bool frame;  // the page says the paragraph's own properties read as they came
    std::vector<std::string> keeps;
    // A paragraph written whole from the model names the editor's style, which joins the file's.
    bool styles_as_they_came = true;
  };
  // The line breaks and indents inside w:pPr are the point of this string. A kept w:pPr has to be
  // copied as bytes; parsing it and writing it again would lose them, and the keeps check, which
  // also includes the indent before w:pPr, would fail.
  const std::string pretty_props = "<w:pPr>\n    <w:pStyle w:val=\"Warm\"/>\n    <w:jc w:val=\"center\"/>\n  </w:pPr>";
  // The reader makes no blocks for the two empty paragraphs of the third case, yet they are body
  // children and have to return. In the last case the body has one child and that one is edited,
  // so nothing of the body is left as it came while the other parts still are.
  const std::vector<Case> cases = {
      {"a pretty-printed part", "\n<w:p>\n  " + pretty_props + "\n  <w:r>\n    <w:t>Edit me</w:t>\n  </w:r>\n</w:p>\n" + para("", "b"),
       true, {"<w:p>\n  " + pretty_props}},
      {"a bookmark that ends in the next paragraph",
       R"(<w:p><w:bookmarkStart w:id="0" w:name="_GoBack"/><w:r><w:t>Edit me</w:t></w:r></w:p>)"
       R"(<w:p><w:r><w:t>b</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p>)",
       true, {R"(<w:bookmarkStart w:id="0" w:name="_GoBack"/>)"}},
      {"empty paragraphs after it, which the reader leaves out",
       para(R"(<w:pPr><w:jc w:val="center"/></w:pPr>)", "Edit me") + R"(<w:p/><w:p><w:pPr><w:rPr><w:b/></w:rPr></w:pPr></w:p>)",
       true, {R"(<w:pPr><w:jc w:val="center"/></w:pPr>)"}},
      {"the only paragraph, written whole from the model", para(R"(<w:pPr><w:jc w:val="center"/></w:pPr>)", "Edit me"), false,
       {"Changed words"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(c.body);
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    Block& b = doc->blocks[0];
    set_text(b, "Changed words");
    if (c.frame) b.sourceCount = 1;
    else b.sourceFrom = b.sourceTo = 0;
    // This proves the splice was used. The checks on the saved archive alone would not, since
    // write_docx_package falls back to the model without reporting it.
    ASSERT_TRUE(spliced(*doc).has_value()) << "the file's own parts stay";
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const auto parts = export_test::unzip(*archive);
    const std::vector<std::string> before = children_of(part_of(file, "word/document.xml"));
    const std::vector<std::string> after = children_of(part_of(parts, "word/document.xml"));
    ASSERT_EQ(after.size(), before.size());
    // Starts at 1 because child 0 is the edited paragraph. For the case with empty paragraphs this
    // covers the two children that no block stands for; for the case with a single paragraph the
    // loop has nothing to do.
    for (std::size_t k = 1; k < before.size(); ++k) EXPECT_EQ(after[k], before[k]) << k;
    EXPECT_NE(after[0].find("Changed words"), std::string::npos) << after[0];
    for (const std::string& piece : c.keeps) EXPECT_NE(after[0].find(piece), std::string::npos) << after[0];
    for (const char* name : {"word/header1.xml", "word/_rels/document.xml.rels", "_rels/.rels"})
      EXPECT_EQ(part_of(parts, name), part_of(file, name)) << name;
    // With its properties kept, the paragraph brings in no style of the model's, so the styles
    // part has to match to the byte. Written whole it names the editor's style, which is added, so
    // that case switches this check off.
    if (c.styles_as_they_came) EXPECT_EQ(part_of(parts, "word/styles.xml"), part_of(file, "word/styles.xml"));
  }
}

// The edit `from` -> `to` made in the model's text of the first block, in the one run that
// holds `from`; false when no run does.
bool edit_runs(Block& b, std::string_view from, std::string_view to) {
  // Looks inside one run at a time, so words split over two runs are not found. Just the first
  // match is changed. The runs keep their number and looks, which makes this a pure text edit;
  // callers assert the result so that a mistyped search string cannot pass as an edit.
  for (Run& r : b.runs)
    if (const auto at = r.text.find(from); at != std::string::npos) {
      r.text.replace(at, from.size(), to);
      return true;
    }
  return false;
}

// One run holding the same box twice, as a drawing for readers that know wps and as VML for the
// others, both with the text "Inside". The sizes agree: 762000 by 254000 units at 12700 to a point
// is 60 by 20 points, the size given in the VML style. An edit beside this run must leave both
// copies alone.
const char* const kShapeWithFallback =
    R"(<w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing>)"
    R"(<wp:anchor xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( behindDoc="0" distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="1" locked="0" layoutInCell="1" allowOverlap="1">)"
    R"(<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset></wp:positionH>)"
    R"(<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx="762000" cy="254000"/>)"
    R"(<wp:wrapSquare wrapText="bothSides"/><wp:docPr id="3" name="Box"/><a:graphic>)"
    R"(<a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:spPr><a:prstGeom prst="rect"/></wps:spPr>)"
    R"(<wps:txbx><w:txbxContent><w:p><w:r><w:t>Inside</w:t></w:r></w:p></w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor>)"
    R"(</w:drawing></mc:Choice><mc:Fallback><w:pict><v:rect xmlns:v="urn:schemas-microsoft-com:vml" style="width:60pt;height:20pt">)"
    R"(<v:textbox><w:txbxContent><w:p><w:r><w:t>Inside</w:t></w:r></w:p></w:txbxContent></v:textbox></v:rect></w:pict></mc:Fallback></mc:AlternateContent></w:r>)";

// Text typed into or deleted from runs whose looks did not change goes into the file's own
// runs: the saved paragraph is the one that came with only that text changed, and every
// other child is as it came.
TEST(SourceSplice, AnEditedParagraphsTextGoesIntoItsOwnRuns) {
  struct Case {
    const char* name;
    std::string paragraph;
    // Plain model text, where an ampersand is a bare character and a tab is \t. The search takes
    // the first run that holds the string, so from has to be distinct enough to land in the
    // intended run.
    const char *from, *to;         // the edit in the model's text
    // The same edit as it appears in the XML, entities and tags included. The rest of the
    // paragraph has to stay identical, so these two strings describe the whole permitted
    // difference.
    const char *xml_from, *xml_to;  // the one change the saved paragraph shows
  };
  // Holds details that a rewrite from the model could lose: revision save ids on the paragraph and
  // a run, a language on both runs and bold on the paragraph mark. The comparison is of the whole
  // paragraph, so losing one of them fails the case.
  const std::string fancy_runs =
      R"(<w:p w:rsidR="00AB12CD"><w:pPr><w:jc w:val="center"/><w:rPr><w:b/></w:rPr></w:pPr>)"
      R"(<w:r w:rsidR="00A1"><w:rPr><w:rFonts w:ascii="Cambria" w:hAnsi="Cambria"/><w:b/><w:lang w:val="de-DE"/></w:rPr><w:t>Bold</w:t></w:r>)"
      R"(<w:r><w:rPr><w:i/><w:lang w:val="de-DE"/></w:rPr><w:t xml:space="preserve"> words &amp; more</w:t></w:r></w:p>)";
  const std::string field =
      R"(<w:p><w:pPr><w:pStyle w:val="Warm"/></w:pPr><w:r><w:t xml:space="preserve">Figure </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
      R"(<w:r><w:instrText xml:space="preserve"> SEQ Figure \* ARABIC </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)"
      R"(<w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:t>: a caption</w:t></w:r></w:p>)";
  // The field's result "4" is a run of its own between the separate and end marks. Two cases use
  // it, one typing inside that result and one after the end mark, to show that the text lands on
  // the right side of the mark.
  const std::string page =
      R"(<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
      R"(<w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)"
      R"(<w:r><w:t>4</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:t xml:space="preserve"> of the text</w:t></w:r></w:p>)";
  const std::string bookmark =
      R"(<w:p><w:bookmarkStart w:id="7" w:name="_Ref123"/><w:r><w:t>Marked</w:t></w:r><w:bookmarkEnd w:id="7"/>)"
      R"(<w:proofErr w:type="spellStart"/><w:r><w:t xml:space="preserve"> text</w:t></w:r><w:proofErr w:type="spellEnd"/></w:p>)";
  const std::string link =
      R"(<w:p><w:hyperlink r:id="rId9" w:history="1"><w:r><w:rPr><w:color w:val="0563C1"/><w:u w:val="single"/></w:rPr><w:t>example</w:t></w:r></w:hyperlink>)"
      R"(<w:r><w:t xml:space="preserve"> site</w:t></w:r></w:p>)";
  const std::string control =
      R"(<w:p><w:sdt><w:sdtPr><w:alias w:val="Name"/><w:tag w:val="name"/><w:id w:val="12"/></w:sdtPr><w:sdtContent>)"
      R"(<w:r><w:t>Ann</w:t></w:r></w:sdtContent></w:sdt><w:r><w:t xml:space="preserve"> signs</w:t></w:r></w:p>)";
  const std::string shape = std::string(R"(<w:p><w:r><w:t xml:space="preserve">See </w:t></w:r>)") + kShapeWithFallback +
                            R"(<w:r><w:t xml:space="preserve"> here</w:t></w:r></w:p>)";
  // Some characters are elements in the file: a tab becomes w:tab, U+2011 becomes w:noBreakHyphen
  // and U+00AD becomes w:softHyphen. Typing one inside a word splits the text element around it,
  // so "Mar" and "ked" end up in two. Where a new edge space appears, xml:space="preserve" is
  // added, as "Plain " shows, because without it the space would not be kept on reading.
  const std::vector<Case> cases = {
      {"a word typed at the end, beside a run of other looks", fancy_runs, "& more", "& more words",
       "> words &amp; more</w:t>", "> words &amp; more words</w:t>"},
      {"a space typed at the end", fancy_runs, "& more", "& more ", "> words &amp; more</w:t>", "> words &amp; more </w:t>"},
      {"a word deleted inside a run", fancy_runs, " words", "", "> words &amp; more</w:t>", "> &amp; more</w:t>"},
      {"text typed after a field", field, ": a caption", ": a long caption", ": a caption", ": a long caption"},
      {"text typed at the end of a bookmarked word", bookmark, "Marked", "Marked well", "<w:t>Marked</w:t>",
       "<w:t>Marked well</w:t>"},
      {"text typed after a link", link, " site", " site here", " site<", " site here<"},
      {"text typed after a content control", control, " signs", " signs here", " signs<", " signs here<"},
      {"text typed after a drawing with its fallback", shape, " here", " here now", " here<", " here now<"},
      {"text typed before a text box the model writes into the next paragraph",
       R"(<w:p><w:r><w:t xml:space="preserve">Boxed </w:t></w:r><w:r><w:pict><v:shape xmlns:v="urn:schemas-microsoft-com:vml" style="width:60pt;height:20pt">)"
       R"(<v:textbox><w:txbxContent><w:p><w:r><w:t>Inside</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>)",
       "Boxed ", "Boxed in ", R"(>Boxed </w:t>)", R"(>Boxed in </w:t>)"},
      {"text typed after a tab", R"(<w:p><w:r><w:t>Name</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>value</w:t></w:r></w:p>)", "value", "value 2",
       "<w:t>value</w:t>", "<w:t>value 2</w:t>"},
      {"a space typed where the file's text element keeps none", para("", "Plain"), "Plain", "Plain ", "<w:t>Plain</w:t>",
       R"(<w:t xml:space="preserve">Plain </w:t>)"},
      {"a tab typed in place of a space", fancy_runs, "& more", "&\tmore", "> words &amp; more</w:t>",
       R"(> words &amp;</w:t><w:tab/><w:t xml:space="preserve">more</w:t>)"},
      {"a non-breaking hyphen typed at the end", fancy_runs, "& more", "& more\u2011", "> words &amp; more</w:t>",
       "> words &amp; more</w:t><w:noBreakHyphen/>"},
      {"a soft hyphen typed inside a word", bookmark, "Marked", "Mar\u00ADked", "<w:t>Marked</w:t>",
       "<w:t>Mar</w:t><w:softHyphen/><w:t>ked</w:t>"},
      {"a tab deleted", R"(<w:p><w:r><w:t>Name</w:t><w:tab/><w:t>value</w:t></w:r></w:p>)", "Name\tvalue", "Namevalue",
       "<w:tab/>", ""},
      {"text typed before a page break the paragraph ends with",
       R"(<w:p><w:r><w:t>Before the break</w:t></w:r><w:r><w:br w:type="page"/></w:r></w:p>)", "the break", "the page break",
       "<w:t>Before the break</w:t>", "<w:t>Before the page break</w:t>"},
      {"text typed into a field's result", page, "4", "44", "<w:t>4</w:t>", "<w:t>44</w:t>"},
      {"text typed after a field, outside its result", page, " of the text", " of all the text", "> of the text<",
       "> of all the text<"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(c.paragraph + para("", "b"));
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    // A drawing the reader takes out of the paragraph stands beside it, from the same source.
    const auto p = std::find_if(doc->blocks.begin(), doc->blocks.end(), [](const Block& b) { return b.kind == "p"; });
    ASSERT_NE(p, doc->blocks.end());
    ASSERT_TRUE(edit_runs(*p, c.from, c.to));
    // A count above zero here means the paragraph shares its source with other blocks, such as a
    // drawing taken out of it. Overwriting it with 1 would claim the source for this block alone,
    // so it is set just when it is still 0.
    if (p->sourceCount == 0) p->sourceCount = 1;
    // Says that the runs look as they came and that just their text differs. This is what lets the
    // new text go into the file's own runs; with it false the runs are written from the model, as
    // the bold case of the changed-properties test shows.
    p->sourceLooks = true;
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const auto parts = export_test::unzip(*archive);
    const std::vector<std::string> before = children_of(part_of(file, "word/document.xml"));
    const std::vector<std::string> after = children_of(part_of(parts, "word/document.xml"));
    ASSERT_EQ(after.size(), before.size());
    // The expected paragraph is built from the source with one replacement and compared whole. The
    // assert on the position catches a case whose xml_from does not occur in its own paragraph,
    // which would otherwise make replace throw.
    std::string want = before[0];
    const auto at = want.find(c.xml_from);
    ASSERT_NE(at, std::string::npos);
    want.replace(at, std::string_view(c.xml_from).size(), c.xml_to);
    EXPECT_EQ(after[0], want);
    for (std::size_t k = 1; k < before.size(); ++k) EXPECT_EQ(after[k], before[k]) << k;
    // An edit of text alone needs no style, relationship or header from the model, so these parts
    // have to come back to the byte, without even the additions other kinds of edit are allowed.
    for (const char* name : {"word/styles.xml", "word/_rels/document.xml.rels", "word/header1.xml"})
      EXPECT_EQ(part_of(parts, name), part_of(file, name)) << name;
  }
}

// A line break typed or deleted is an edit of the text: it stands in, or goes from, the
// file's own run, as Word writes it, and the run keeps its looks.
TEST(SourceSplice, ALineBreakTypedOrDeletedGoesIntoTheFilesOwnRun) {
  struct Case {
    const char* name;
    std::string paragraph;
    // The edit takes the run list rather than strings, because in the model a line break is a run
    // of its own with br set. Typing one therefore changes the number of runs, although in the
    // file the break stays inside a single w:r.
    std::function<void(std::vector<docx::Run>&)> edit;
    const char *xml_from, *xml_to;
  };
  const std::vector<Case> cases = {
      {"typed between two words",
       R"(<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>one two</w:t></w:r></w:p>)",
       [](std::vector<docx::Run>& runs) {
         ASSERT_EQ(runs.size(), 1u);
         // The one run becomes three copies with the same looks: "one ", the break and "two".
         // Saved, they have to fold back into the single italic w:r, and since the first piece now
         // ends in a space its text element gains xml:space="preserve".
         docx::Run first = runs[0], brk = runs[0], last = runs[0];
         first.text = "one ";
         brk.text.clear();
         brk.br = true;
         last.text = "two";
         runs = {first, brk, last};
       },
       "<w:t>one two</w:t>", R"(<w:t xml:space="preserve">one </w:t><w:br/><w:t>two</w:t>)"},
      {"deleted", R"(<w:p><w:r><w:t>one</w:t><w:br/><w:t>two</w:t></w:r></w:p>)",
       [](std::vector<docx::Run>& runs) {
         // Counts before and after so that the case fails if the reader did not give exactly one
         // break run. What remains is two neighbouring runs, and the saved run keeps two separate
         // text elements with the break gone from between them.
         const auto before = runs.size();
         std::erase_if(runs, [](const docx::Run& r) { return r.br; });
         ASSERT_EQ(runs.size() + 1, before);
       },
       "<w:br/>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(c.paragraph + para("", "b"));
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    Block& p = doc->blocks[0];
    c.edit(p.runs);
    // An ASSERT inside the edit lambda returns from the lambda and not from the test. Without this
    // check the loop would go on and save a paragraph that was never edited as intended.
    if (HasFatalFailure()) return;
    p.sourceCount = 1;
    p.sourceLooks = true;
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const std::vector<std::string> before = children_of(part_of(file, "word/document.xml"));
    const std::vector<std::string> after = children_of(part_of(export_test::unzip(*archive), "word/document.xml"));
    ASSERT_EQ(after.size(), before.size());
    std::string want = before[0];
    const auto at = want.find(c.xml_from);
    ASSERT_NE(at, std::string::npos);
    want.replace(at, std::string_view(c.xml_from).size(), c.xml_to);
    EXPECT_EQ(after[0], want);
    EXPECT_EQ(after[1], before[1]);
  }
}

// A paragraph whose own properties changed (centred, spaced, kept with the next, restyled):
// just those change inside the file's w:pPr, in Word's order, and every other child and
// attribute of it stays as it came; its runs too where only their text changed.
TEST(SourceSplice, AParagraphsChangedPropertiesChangeOnlyThoseInTheFilesOwn) {
  // Each property that a case changes stands beside one it does not. The spacing element holds
  // before, after and line together, so changing the space after must rewrite one attribute and
  // leave the others. The w:b inside w:rPr belongs to the paragraph mark and matters again when
  // the bold case looks for bold runs.
  const std::string ppr =
      R"(<w:pPr><w:pStyle w:val="Warm"/><w:keepNext/><w:spacing w:before="120" w:after="240" w:line="360" w:lineRule="auto"/>)"
      R"(<w:ind w:left="720" w:right="360"/><w:jc w:val="left"/><w:rPr><w:b/></w:rPr></w:pPr>)";
  const std::string source = "<w:p w:rsidR=\"00AB12CD\">" + ppr +
                             R"(<w:r w:rsidR="00A1"><w:rPr><w:lang w:val="de-DE"/></w:rPr><w:t>Some words</w:t></w:r></w:p>)";
  struct Case {
    const char* name;
    std::function<void(Block&)> edit;
    bool looks;  // its runs' looks as they came
    std::vector<std::pair<const char*, const char*>> changes;  // in the saved paragraph, each once
  };
  // The model counts in points and the file in twentieths of a point, so 6 points after becomes
  // w:after="120" in place of the 240 that stood for 12. Keeping lines together adds w:keepLines
  // directly after w:keepNext, because the schema fixes the order of the children of w:pPr and an
  // element out of place makes the file invalid.
  const std::vector<Case> cases = {
      {"centred", [](Block& b) { b.align = "center"; }, true, {{R"(<w:jc w:val="left"/>)", R"(<w:jc w:val="center"/>)"}}},
      {"no longer kept with the next", [](Block& b) { b.keepNext = false; }, true, {{"<w:keepNext/>", ""}}},
      {"kept together", [](Block& b) { b.keepTogether = true; }, true, {{"<w:keepNext/>", "<w:keepNext/><w:keepLines/>"}}},
      {"spaced after", [](Block& b) { b.spaceAfterPt = 6; }, true, {{R"(w:after="240")", R"(w:after="120")"}}},
      {"made a quote", [](Block& b) { b.style = "Quote"; }, true, {{R"(<w:pStyle w:val="Warm"/>)", R"(<w:pStyle w:val="Quote"/>)"}}},
      {"centred with a word typed", [](Block& b) { b.align = "center"; b.runs[0].text = "Some more words"; }, true,
       {{R"(<w:jc w:val="left"/>)", R"(<w:jc w:val="center"/>)"}, {"Some words", "Some more words"}}},
      // Runs whose looks changed are the model's, inside the file's properties so changed.
      {"centred and made bold", [](Block& b) { b.align = "center"; b.runs[0].b = true; }, false,
       {{R"(<w:jc w:val="left"/>)", R"(<w:jc w:val="center"/>)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(source + para("", "b"));
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    Block& p = doc->blocks[0];
    // The copy has to be taken before the edit runs, as it is the record of what the properties
    // were on opening. Runs and source range are cleared because the copy serves for comparing
    // paragraph properties and is no block of its own.
    Block opened = p;
    opened.runs.clear();
    opened.sourceFrom = opened.sourceTo = opened.sourceCount = 0;
    c.edit(p);
    p.sourceCount = 1;
    p.sourceLooks = c.looks;
    // With the opened properties at hand, the writer can tell which ones the edit changed and
    // touch just those in the file's w:pPr. A plain sourceCount of 1 with no such copy stands for
    // properties that read as they came.
    p.sourceProps = opened;
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const std::vector<std::string> before = children_of(part_of(file, "word/document.xml"));
    const std::vector<std::string> after = children_of(part_of(export_test::unzip(*archive), "word/document.xml"));
    ASSERT_EQ(after.size(), before.size());
    std::string want = before[0];
    for (const auto& [from, to] : c.changes) {
      const auto at = want.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      want.replace(at, std::string_view(from).size(), to);
    }
    if (c.looks) {
      EXPECT_EQ(after[0], want);
    } else {
      // When the runs come from the model their exact bytes are not predicted, so the comparison
      // stops at the end of w:pPr. The search for w:b below begins after that point, since the
      // paragraph mark's own bold inside w:pPr would satisfy it even if the runs had stayed plain.
      const auto head = [](const std::string& x) { return x.substr(0, x.find("</w:pPr>")); };
      EXPECT_EQ(head(after[0]), head(want));
      EXPECT_NE(after[0].find("<w:b/>", after[0].find("</w:pPr>")), std::string::npos) << after[0];
    }
    EXPECT_EQ(after[1], before[1]);
    // A style the paragraph now names stands in the file's styles.
    const std::string styles = part_of(export_test::unzip(*archive), "word/styles.xml");
    const auto style = after[0].find("<w:pStyle w:val=\"");
    ASSERT_NE(style, std::string::npos);
    // The opening of the w:pStyle element up to and including the quote is 17 characters, so the
    // id runs from there to the next quote. For the case made a quote this gives "Quote", a style
    // the fixture lacks, so the styles part has to have gained it.
    const std::string id = after[0].substr(style + 17, after[0].find('"', style + 17) - style - 17);
    EXPECT_NE(styles.find("w:styleId=\"" + id + "\""), std::string::npos) << id;
  }
  // A change of the paragraph's own that the file's properties do not take this way is the
  // model's paragraph whole: its shading, or a new style over a list level of its own, which
  // the file's numPr would hold at the old style's level.
  const std::string numbered = "<w:p w:rsidR=\"00AB12CD\"><w:pPr><w:pStyle w:val=\"Heading2\"/>"
                               "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                               "<w:r><w:t>Some words</w:t></w:r></w:p>";
  std::string headings;
  // Adds styles Heading1 and Heading2. The outline level counts from zero, so the digit character
  // minus '1' turns "1" into 0 and "2" into 1.
  for (const char* n : {"1", "2"})
    headings += std::string("<w:style w:type=\"paragraph\" w:styleId=\"Heading") + n + "\"><w:name w:val=\"heading " + n +
                "\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"" + std::to_string(n[0] - '1') +
                "\"/></w:pPr></w:style>";
  struct Whole {
    const char* name;
    const std::string* paragraph;
    std::function<void(Block&)> edit;
    const char* kept;  // what the model's paragraph holds
  };
  // Both edits also set sourceProps and sourceCount, just as the cases above do, so it is the kind
  // of change that sends them to the model. In the first, centring alone could have gone into the
  // file's w:pPr, but the shading beside it takes the whole paragraph along.
  const std::vector<Whole> wholes = {
      {"shaded", &source, [](Block& b) { b.shade = "FFFF00"; b.align = "center"; }, R"(<w:jc w:val="center"/>)"},
      {"a heading made a level higher over a list level of its own", &numbered, [](Block& b) { b.style = "Heading1"; },
       R"(<w:pStyle w:val="Heading1"/>)"},
  };
  for (const Whole& c : wholes) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(*c.paragraph + para("", "b"));
    file[4].second = test::word_part("w:styles", std::string(kStyles) + headings);
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    Block& p = doc->blocks[0];
    Block opened = p;
    opened.runs.clear();
    c.edit(p);
    p.sourceCount = 1;
    p.sourceLooks = true;
    p.sourceProps = opened;
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const std::vector<std::string> after = children_of(part_of(export_test::unzip(*archive), "word/document.xml"));
    ASSERT_FALSE(after.empty());
    // Both source paragraphs carry this revision save id on their w:p element and the model writes
    // none, so its absence shows that the paragraph was replaced whole and not patched.
    EXPECT_EQ(after[0].find("00AB12CD"), std::string::npos) << after[0];
    EXPECT_NE(after[0].find(c.kept), std::string::npos) << after[0];
  }
}

// A word typed into a table's cell or a list's item changes that paragraph's text alone:
// the table's rows, cells, merges and shading and the items' numbering stay as they came.
TEST(SourceSplice, TextTypedIntoACellOrAnItemChangesThatParagraphAlone) {
  const std::string numbered = R"(<w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="7"/></w:numPr></w:pPr>)";
  test::Parts file = fixture();
  // Two list paragraphs stand in front of the fixture's body, which moves its children up by two.
  // The table is therefore child 3, and the second list item is child 1; the case table below uses
  // these numbers.
  file[2].second = test::document_xml(para(numbered, "one") + para(numbered, "two") + fixture_body());
  file.push_back({"word/numbering.xml", test::word_part("w:numbering",
      R"(<w:abstractNum w:abstractNumId="3"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>)"
      R"(<w:lvlText w:val="%1."/></w:lvl></w:abstractNum><w:num w:numId="7"><w:abstractNumId w:val="3"/></w:num>)")});
  // The text of the cell run that reads `from` made `to`.
  const auto in_cell = [](Block& b, std::string_view from, std::string_view to) {
    // Searches head rows as well as body rows, because it does not matter here which of them the
    // reader put a row in. The text has to equal from exactly: with a substring search, "c" would
    // already be found in "across".
    for (auto* rows : {&b.head, &b.rows})
      for (auto& row : *rows)
        for (Cell& cell : row)
          for (docx::Run& r : cell.runs)
            if (r.text == from) {
              r.text = std::string(to);
              return true;
            }
    return false;
  };
  struct Case {
    const char* name;
    const char* kind;
    std::function<void(Block&)> edit;
    std::size_t child;
    const char *xml_from, *xml_to;
  };
  // The lambdas return nothing so that ASSERT_TRUE can be used in them. The second case also shows
  // the edge space rule inside a table: "c " needs xml:space="preserve", which the file's text
  // element did not have.
  const std::vector<Case> cases = {
      {"a word typed into a merged cell", "table", [&](Block& b) { ASSERT_TRUE(in_cell(b, "down", "down here")); }, 3,
       "<w:t>down</w:t>", "<w:t>down here</w:t>"},
      {"a space typed at the end of a cell", "table", [&](Block& b) { ASSERT_TRUE(in_cell(b, "c", "c ")); }, 3,
       "<w:t>c</w:t>", R"(<w:t xml:space="preserve">c </w:t>)"},
      {"a word typed into an item", "list", [](Block& b) { b.items[1].runs[0].text = "two more"; }, 1, "<w:t>two</w:t>",
       "<w:t>two more</w:t>"},
  };
  const std::vector<std::string> before = children_of(part_of(file, "word/document.xml"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    // Takes the first block of the wanted kind. The two numbered paragraphs come in as one list
    // block, so an edit of items[1] is an edit of the second body child and must leave the first
    // as it came.
    const auto b = std::find_if(doc->blocks.begin(), doc->blocks.end(), [&](const Block& b) { return b.kind == c.kind; });
    ASSERT_NE(b, doc->blocks.end());
    c.edit(*b);
    if (HasFatalFailure()) return;
    // For a table or a list this flag is enough. The source range was not cleared and no count is
    // set, so the block still stands for its own children and just the text inside them is
    // compared and replaced.
    b->sourceLooks = true;
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const auto parts = export_test::unzip(*archive);
    const std::vector<std::string> after = children_of(part_of(parts, "word/document.xml"));
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
      std::string want = before[k];
      // Exactly one child is expected to differ, and by one replacement. For a table that child is
      // the whole w:tbl, so the comparison also covers its grid, its merges, its shading and the
      // other cells.
      if (k == c.child) {
        const auto at = want.find(c.xml_from);
        ASSERT_NE(at, std::string::npos);
        want.replace(at, std::string_view(c.xml_from).size(), c.xml_to);
      }
      EXPECT_EQ(after[k], want) << k;
    }
    EXPECT_EQ(part_of(parts, "word/numbering.xml"), part_of(file, "word/numbering.xml"));
  }
}

// A cover page's control holds a table and a paragraph, which the reader gives as blocks of
// one source: a word typed into the paragraph changes its text alone, the control and its
// table as they came.
TEST(SourceSplice, TextTypedIntoAParagraphOfACoverPageControlChangesThatTextAlone) {
  const std::string cover =
      R"(<w:sdt><w:sdtPr><w:id w:val="5"/><w:docPartObj><w:docPartGallery w:val="Cover Pages"/><w:docPartUnique/></w:docPartObj>)"
      R"(</w:sdtPr><w:sdtContent><w:tbl><w:tblPr><w:tblW w:w="4000" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="4000"/></w:tblGrid>)"
      R"(<w:tr><w:tc><w:tcPr><w:tcW w:w="4000" w:type="dxa"/><w:shd w:val="clear" w:color="auto" w:fill="DDEEFF"/></w:tcPr>)"
      R"(<w:p><w:r><w:t>Title</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p><w:r><w:rPr><w:i/></w:rPr><w:t>Subtitle</w:t></w:r></w:p>)"
      R"(</w:sdtContent></w:sdt>)";
  test::Parts file = fixture();
  file[2].second = test::document_xml(cover + para("", "b"));
  auto doc = test::import_parts(file);
  ASSERT_TRUE(doc.has_value());
  doc->sourceUnedited = true;
  // Finds the paragraph by its text, since the table and the paragraph both come out of the first
  // body child and neither the index nor the source range would single it out.
  const auto p = std::find_if(doc->blocks.begin(), doc->blocks.end(), [](const Block& b) {
    return b.kind == "p" && !b.runs.empty() && b.runs[0].text == "Subtitle";
  });
  ASSERT_NE(p, doc->blocks.end());
  // This is the opposite of a block with a child to itself: the count is above 1 because several
  // blocks came from one w:sdt. The test leaves it as the reader set it and adds sourceLooks
  // alone.
  ASSERT_GT(p->sourceCount, 1u) << "the control's blocks share its source";
  p->runs[0].text = "Subtitle more";
  p->sourceLooks = true;
  auto archive = write_docx_package(*doc, export_test::kTime);
  ASSERT_TRUE(archive.has_value()) << archive.error();
  const std::vector<std::string> after = children_of(part_of(export_test::unzip(*archive), "word/document.xml"));
  const std::vector<std::string> before = children_of(part_of(file, "word/document.xml"));
  ASSERT_EQ(after.size(), before.size());
  std::string want = before[0];
  // The search string is 19 characters: 5 for the opening tag, 8 for "Subtitle" and 6 for the
  // closing tag. The expected child is the whole control, so its properties and the table's
  // shading are compared along with the text.
  want.replace(want.find("<w:t>Subtitle</w:t>"), 19, "<w:t>Subtitle more</w:t>");
  EXPECT_EQ(after[0], want);
  EXPECT_EQ(after[1], before[1]);
}

// A heading a cross-reference points at, edited: the page names it anew, as it does on every
// opening, and the reference in the next paragraph follows. Whatever way each goes back, the
// saved reference finds its bookmark.
TEST(SourceSplice, AnEditedHeadingStillHoldsTheBookmarkItsCrossReferenceNames) {
  test::Parts file = fixture();
  // The bookmark wraps the heading's text, and the field in the next paragraph names it in its
  // instruction and repeats that text as its result. The two have to agree on the name after
  // saving, or Word cannot resolve the reference.
  file[2].second = test::document_xml(
      R"(<w:p><w:bookmarkStart w:id="0" w:name="_Ref214226214"/><w:r><w:t>TITLE</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p>)"
      R"(<w:p><w:r><w:t xml:space="preserve">See: </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
      R"(<w:r><w:instrText xml:space="preserve"> REF _Ref214226214 \h </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)"
      R"(<w:r><w:t>TITLE</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)" + para("", "b"));
  auto doc = test::import_parts(file);
  ASSERT_TRUE(doc.has_value());
  doc->sourceUnedited = true;
  ASSERT_GE(doc->blocks.size(), 2u);
  Block& heading = doc->blocks[0];
  Block& see = doc->blocks[1];
  // Plays the page's part: the heading gets an id that does not occur in the file, and the
  // referring run below is pointed at the same id. The writer has to tie both back to one bookmark
  // name.
  heading.id = "01PAGEOWN";
  heading.runs[0].text = "TITLE more";
  heading.sourceCount = 1;
  heading.sourceLooks = true;
  // The run that holds the reference is known by a filled xref. Target and shown text change
  // together, joined by a comma so that both stand under the one condition; the plain "See: " run
  // is left alone.
  for (docx::Run& r : see.runs)
    if (!r.xref.empty()) r.xref = "01PAGEOWN", r.text = "TITLE more";
  // No sourceLooks is set here, so this paragraph keeps its properties and has its runs written
  // from the model, while the heading keeps its own runs. The name must match although the two
  // paragraphs take different ways.
  see.sourceCount = 1;
  auto archive = write_docx_package(*doc, export_test::kTime);
  ASSERT_TRUE(archive.has_value()) << archive.error();
  const std::string main = part_of(export_test::unzip(*archive), "word/document.xml");
  std::smatch ref;
  // The test does not say which name is right. It takes whatever the saved REF instruction names
  // and then asks for a bookmark start of that name, so both the file's own name and a new one
  // pass as long as they agree.
  ASSERT_TRUE(std::regex_search(main, ref, std::regex(R"(REF (\S+) )"))) << main;
  EXPECT_NE(main.find("<w:bookmarkStart w:id=\""), std::string::npos);
  EXPECT_TRUE(std::regex_search(main, std::regex("<w:bookmarkStart w:id=\"[0-9]+\" w:name=\"" + ref[1].str() + "\"/>"))) << main;
  EXPECT_NE(main.find("TITLE more"), std::string::npos);
}

// Typed or deleted with tracking on, the change comes out around just that text in the
// file's own run, with the model's author and date; an accepted change is more than text.
TEST(SourceSplice, ATrackedEditGoesIntoTheFilesOwnRunsAsAChangeOfJustThatText) {
  struct Case {
    const char* name;
    std::string paragraph;
    std::function<void(std::vector<docx::Run>&)> edit;
    const char* want;  // the saved paragraph, revision ids as N; "" when written from the model
  };
  const std::string runs =
      R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r w:rsidR="00A1"><w:rPr><w:b/><w:lang w:val="de-DE"/></w:rPr><w:t>Bold</w:t></w:r>)"
      R"(<w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve"> words &amp; more</w:t></w:r></w:p>)";
  const std::string inserted =
      R"(<w:p><w:r><w:t xml:space="preserve">Kept </w:t></w:r><w:ins w:id="4" w:author="Bo" w:date="2026-05-01T00:00:00Z">)"
      R"(<w:r><w:t>added</w:t></w:r></w:ins></w:p>)";
  // Cuts run at into three with the same looks: the text before from, the piece of the given
  // length marked with the change, and the rest. With " words & more", from 1 and length 5 this
  // gives " ", "words" and " & more". The pieces are copied out before the first is shortened,
  // because they read its text.
  const auto split = [](std::vector<docx::Run>& r, std::size_t at, std::size_t from, std::size_t length, const char* change) {
    docx::Run piece = r[at], rest = r[at];
    piece.text = r[at].text.substr(from, length);
    piece.change = change;
    rest.text = r[at].text.substr(from + length);
    r[at].text.resize(from);
    r.insert(r.begin() + static_cast<std::ptrdiff_t>(at) + 1, {piece, rest});
  };
  const std::vector<Case> cases = {
      {"a word typed at the end", runs,
       [](std::vector<docx::Run>& r) {
         // Typed words arrive as a run of their own, with the neighbour's looks and a change id.
         // In the saved file the source run is split where the insertion stands, which here is its
         // end, so a copy with its properties and no text follows the w:ins.
         docx::Run typed = r.back();
         typed.text = " too";
         typed.change = "c1";
         r.push_back(typed);
       },
       R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r w:rsidR="00A1"><w:rPr><w:b/><w:lang w:val="de-DE"/></w:rPr><w:t>Bold</w:t></w:r>)"
       R"(<w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve"> words &amp; more</w:t></w:r>)"
       R"(<w:ins w:id="N" w:author="Ann" w:date="2027-01-02T09:00:00Z"><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve"> too</w:t></w:r></w:ins>)"
       R"(<w:r><w:rPr><w:i/></w:rPr></w:r></w:p>)"},
      {"a word typed inside a run", runs, [&](std::vector<docx::Run>& r) {
         // The typed text is put in first and then cut out as the change: from 6 for 5 characters
         // splits " words, all & more" into " words", ", all" and " & more". The ampersand is
         // escaped again on saving.
         r[1].text = " words, all & more";
         split(r, 1, 6, 5, "c1");
       },
       R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r w:rsidR="00A1"><w:rPr><w:b/><w:lang w:val="de-DE"/></w:rPr><w:t>Bold</w:t></w:r>)"
       R"(<w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve"> words</w:t></w:r>)"
       R"(<w:ins w:id="N" w:author="Ann" w:date="2027-01-02T09:00:00Z"><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">, all</w:t></w:r></w:ins>)"
       R"(<w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve"> &amp; more</w:t></w:r></w:p>)"},
      {"a word deleted", runs, [&](std::vector<docx::Run>& r) { split(r, 1, 1, 5, "c2"); },
       R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r w:rsidR="00A1"><w:rPr><w:b/><w:lang w:val="de-DE"/></w:rPr><w:t>Bold</w:t></w:r>)"
       R"(<w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve"> </w:t></w:r>)"
       R"(<w:del w:id="N" w:author="Ann" w:date="2027-01-02T09:00:00Z"><w:r><w:rPr><w:i/></w:rPr><w:delText xml:space="preserve">words</w:delText></w:r></w:del>)"
       R"(<w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve"> &amp; more</w:t></w:r></w:p>)"},
      {"a word replaced", runs, [&](std::vector<docx::Run>& r) {
         split(r, 1, 1, 5, "c2");
         docx::Run typed = r[2];
         typed.text = "terms";
         typed.change = "c1";
         r.insert(r.begin() + 3, typed);
       },
       R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r w:rsidR="00A1"><w:rPr><w:b/><w:lang w:val="de-DE"/></w:rPr><w:t>Bold</w:t></w:r>)"
       R"(<w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve"> </w:t></w:r>)"
       R"(<w:del w:id="N" w:author="Ann" w:date="2027-01-02T09:00:00Z"><w:r><w:rPr><w:i/></w:rPr><w:delText xml:space="preserve">words</w:delText></w:r></w:del>)"
       R"(<w:ins w:id="N" w:author="Ann" w:date="2027-01-02T09:00:00Z"><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">terms</w:t></w:r></w:ins>)"
       R"(<w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve"> &amp; more</w:t></w:r></w:p>)"},
      {"the file's own insertion accepted", inserted, [](std::vector<docx::Run>& r) {
         // Clearing the mark turns the inserted text into plain text, so the w:ins around it would
         // have to go. The text itself has not changed, and the empty want says that this has to
         // be written from the model.
         for (docx::Run& run : r) run.change.clear();
       }, ""},
      {"typed after the file's own insertion without tracking", inserted, [](std::vector<docx::Run>& r) { r.back().text += " here"; },
       R"(<w:p><w:r><w:t xml:space="preserve">Kept </w:t></w:r><w:ins w:id="4" w:author="Bo" w:date="2026-05-01T00:00:00Z">)"
       R"(<w:r><w:t>added here</w:t></w:r></w:ins></w:p>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(c.paragraph + para("", "b"));
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    // The runs name their changes by these ids, and the record supplies the kind, the author and
    // the date. Both records are there in all cases, also where no run uses them, and the expected
    // strings show no trace of an unused one.
    doc->changes.push_back({"c1", "ins", "Ann", "2027-01-02T09:00:00Z", ""});
    doc->changes.push_back({"c2", "del", "Ann", "2027-01-02T09:00:00Z", ""});
    Block& b = doc->blocks[0];
    c.edit(b.runs);
    b.sourceCount = 1;
    b.sourceLooks = true;
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const auto parts = export_test::unzip(*archive);
    const std::vector<std::string> before = children_of(part_of(file, "word/document.xml"));
    const std::vector<std::string> after = children_of(part_of(parts, "word/document.xml"));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[1], before[1]);
    if (*c.want) {
      // The ids given to new changes are not part of what is tested, so those written with the
      // model's author are turned into N first. The pattern includes the author on purpose: the
      // insertion the file already had keeps its id 4 and is compared with it.
      EXPECT_EQ(std::regex_replace(after[0], std::regex(R"(( w:id=")([0-9]+)(" w:author="Ann"))"), "$1N$3"), c.want);
      // The new change's id is the file's next.
      EXPECT_EQ(after[0].find(R"( w:id="0" w:author="Ann")"), std::string::npos);
    } else {
      // With the insertion accepted no w:ins may be left, and the w:sz shows that the runs are the
      // model's, since the file's runs and styles state no size.
      EXPECT_EQ(after[0].find("w:ins"), std::string::npos) << after[0];
      EXPECT_NE(after[0].find("<w:sz w:val="), std::string::npos) << "written from the model: " << after[0];
    }
  }
}

// What cannot be put into the file's own runs as text is written from the model inside the
// paragraph's own properties, as before: the person's change is never lost.
TEST(SourceSplice, AnEditThatIsMoreThanTextInTheFilesRunsIsWrittenFromTheModel) {
  struct Case {
    const char* name;
    std::function<void(Block&)> edit;
    const char* shows;  // in the saved paragraph
  };
  const std::string field =
      R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t xml:space="preserve">Page </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
      R"(<w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)"
      R"(<w:r><w:t>4</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:t xml:space="preserve"> of the text</w:t></w:r></w:p>)";
  // In both cases sourceLooks is set as for a plain text edit, so the writer has to find out for
  // itself that the text does not fit. The first adds a run in a look the paragraph did not have;
  // the second overwrites every text, the field's result included, so that nothing is left to line
  // the new words up with the old.
  const std::vector<Case> cases = {
      {"a word typed in a look of its own",
       [](Block& b) {
         docx::Run bold = b.runs.back();
         bold.text = "Bold";
         bold.b = true;
         b.runs.push_back(bold);
       },
       "Bold</w:t>"},
      {"every word replaced", [](Block& b) {
         for (docx::Run& r : b.runs)
           if (!r.text.empty()) r.text = "x";
       }, "<w:t xml:space=\"preserve\">x</w:t>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(field + para("", "b"));
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    Block& b = doc->blocks[0];
    c.edit(b);
    b.sourceCount = 1;
    b.sourceLooks = true;
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const auto parts = export_test::unzip(*archive);
    const std::vector<std::string> before = children_of(part_of(file, "word/document.xml"));
    const std::vector<std::string> after = children_of(part_of(parts, "word/document.xml"));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after[0].find(c.shows), std::string::npos) << after[0];
    // Written from the model: its runs say the font and size the model's styles give them.
    EXPECT_NE(after[0].find("<w:sz w:val="), std::string::npos) << after[0];
    EXPECT_NE(after[0].find(R"(<w:pPr><w:jc w:val="center"/></w:pPr>)"), std::string::npos) << after[0];
    EXPECT_EQ(after[1], before[1]);
  }
}

// A bookmark of a paragraph written whole from the model, which the model does not give
// back, or of a deleted paragraph, still meets its end in the next paragraph: it stands where
// the paragraph stood, as Word keeps it.
TEST(SourceSplice, ABookmarkOfAParagraphWrittenFromTheModelOrDeletedStillMeetsItsEnd) {
  struct Case {
    const char* name;
    bool deleted;
  };
  // Both rounds begin with the same edit. In the second the block is then removed, so the body's
  // first child has no block at all and just its bookmark start has a reason to remain.
  for (const Case& c : {Case{"written whole from the model", false}, Case{"deleted", true}}) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(R"(<w:p><w:bookmarkStart w:id="0" w:name="_GoBack"/><w:r><w:t>Edit me</w:t></w:r></w:p>)"
                                        R"(<w:p><w:r><w:t>b</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p>)");
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    set_text(doc->blocks[0], "Changed words");
    // Cuts the block's tie to the first child, so its paragraph comes from the model, which knows
    // nothing of a bookmark that ends elsewhere. The start tag has to be carried over from the
    // file.
    doc->blocks[0].sourceFrom = doc->blocks[0].sourceTo = 0;
    if (c.deleted) doc->blocks.erase(doc->blocks.begin());
    auto entries = spliced(*doc);
    ASSERT_TRUE(entries.has_value());
    std::string main;
    for (const auto& e : *entries)
      if (e.name == "word/document.xml") main = e.bytes;
    const std::vector<std::string> after = children_of(main);
    // Written from the model, the paragraph carries the start inside it; deleted, the start
    // stands where the paragraph stood.
    ASSERT_EQ(after.size(), 2u) << main;
    if (c.deleted) {
      EXPECT_EQ(after[0], R"(<w:bookmarkStart w:id="0" w:name="_GoBack"/>)");
    } else {
      EXPECT_NE(after[0].find("Changed words"), std::string::npos);
      // The start goes after the model's w:pPr and before its first run. The order is forced:
      // w:pPr has to be the first child of w:p, and a start placed after the run would no longer
      // cover the text it marked.
      const std::string inside = R"(</w:pPr><w:bookmarkStart w:id="0" w:name="_GoBack"/><w:r>)";
      EXPECT_NE(after[0].find(inside), std::string::npos) << after[0];
    }
    EXPECT_EQ(after.back(), R"(<w:p><w:r><w:t>b</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p>)");
  }
}

// A bookmark from one paragraph into the next: the edited one's end of it is the file's,
// and the model's own close of it inside the edited paragraph is not written.
TEST(SourceSplice, ABookmarkThatCrossesIntoAnUneditedParagraphKeepsItsFarEnd) {
  // The bookmark covers the last words of one paragraph and the first words of the next. Both
  // marked pieces read "Edit me", so the same replacement works whichever of the two a case edits.
  const std::string starts = R"(<w:p><w:r><w:t>a </w:t></w:r><w:bookmarkStart w:id="4" w:name="span"/><w:r><w:t>Edit me</w:t></w:r></w:p>)";
  const std::string ends = R"(<w:p><w:r><w:t>Edit me</w:t></w:r><w:bookmarkEnd w:id="4"/><w:r><w:t> b</w:t></w:r></w:p>)";
  struct Case {
    const char* name;
    std::size_t edited;  // the paragraph typed into; the other one is kept
    bool frame;
  };
  const Case cases[] = {
      {"typed into the paragraph it starts in", 0, true},
      {"typed into the paragraph it ends in", 1, true},
      {"the paragraph it starts in written whole from the model", 0, false},
      {"the paragraph it ends in written whole from the model", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(starts + ends + para("", "c"));
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    ASSERT_EQ(doc->blocks.size(), 3u);
    Block& b = doc->blocks[c.edited];
    // Changes the one run that holds the words and keeps the others, unlike set_text, which would
    // drop "a " or " b". The number 7 is the length of "Edit me".
    for (docx::Run& r : b.runs)
      if (const auto at = r.text.find("Edit me"); at != std::string::npos) r.text.replace(at, 7, "Edited");
    if (c.frame) b.sourceCount = 1;
    else b.sourceFrom = b.sourceTo = 0;
    auto entries = spliced(*doc);
    ASSERT_TRUE(entries.has_value()) << "the rest of the file goes back as it came";
    for (const auto& e : *entries) {
      if (e.name != "word/document.xml") continue;
      const auto children = children_of(e.bytes);
      ASSERT_GE(children.size(), 3u) << e.bytes;
      // The kept paragraph as it came; a bookmark end the model left out may stand after
      // the edited one.
      EXPECT_EQ(children[c.edited == 0 ? 1 : 0], c.edited == 0 ? ends : starts);
      EXPECT_EQ(children.back(), para("", "c"));
      EXPECT_NE(e.bytes.find("Edited"), std::string::npos) << e.bytes;
      // The bookmark's two ends now come from paragraphs written in different ways, so their order
      // is checked in the bytes of the whole body: the start has to stand before the end.
      const std::size_t start = e.bytes.find(R"(<w:bookmarkStart w:id="4" w:name="span"/>)");
      const std::size_t end = e.bytes.find(R"(<w:bookmarkEnd w:id="4"/>)");
      ASSERT_NE(start, std::string::npos) << e.bytes;
      EXPECT_LT(start, end);
      // Searching on from one character past the first hit would find a second start tag. This
      // catches a body in which both the file's mark and the model's own copy of it were written.
      EXPECT_EQ(e.bytes.find("<w:bookmarkStart", start + 1), std::string::npos) << e.bytes;
      EXPECT_EQ(e.bytes.find("<w:bookmarkEnd", end + 1), std::string::npos) << e.bytes;
    }
  }
}

// The font table gains the faces the edit brought in, and only those: a face the file
// named before but left out of its table stays out.
TEST(SourceSplice, TheFontTableGainsOnlyTheFacesTheEditBroughtIn) {
  const std::string table = R"(<w:font w:name="Times New Roman"><w:family w:val="roman"/></w:font>)";
  struct Case {
    const char* name;
    const char* typed_face;  // the face the person gave the typed words, if any
  };
  const Case cases[] = {{"words typed in the paragraph's own face", ""}, {"words typed in a face of their own", "Verdana"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    // The defaults use one face and the character style another, and neither is in the font table.
    // A splice that listed each face the styles mention would add both, though the edit brought in
    // neither.
    file[4].second = test::word_part("w:styles",
        R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Georgia" w:hAnsi="Georgia"/></w:rPr></w:rPrDefault></w:docDefaults>)" +
        std::string(kStyles) +
        R"(<w:style w:type="character" w:styleId="Code"><w:name w:val="Code"/><w:rPr><w:rFonts w:ascii="Consolas" w:hAnsi="Consolas"/></w:rPr></w:style>)");
    file.push_back({"word/fontTable.xml", test::word_part("w:fonts", table)});
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    Block* b = block_of(*doc, 2);
    ASSERT_NE(b, nullptr);
    set_text(*b, "Changed words");
    // An empty face stands for the paragraph's own. In that round nothing new is named and the
    // table has to match to the byte; in the other the typed face has to be added.
    b->runs[0].font = c.typed_face;
    b->sourceCount = 1;
    auto entries = spliced(*doc);
    ASSERT_TRUE(entries.has_value());
    const std::string own = part_of(file, "word/fontTable.xml");
    for (const auto& e : *entries) {
      if (e.name != "word/fontTable.xml") continue;
      if (!*c.typed_face) {
        EXPECT_EQ(e.bytes, own);
        continue;
      }
      // The closing w:fonts tag is 10 characters, so the file's table is compared up to it and the
      // new entry may stand just before it. The two faces the file used without listing them have
      // to stay out.
      EXPECT_EQ(e.bytes.substr(0, own.size() - 10), own.substr(0, own.size() - 10));
      EXPECT_NE(e.bytes.find(R"(<w:font w:name="Verdana">)"), std::string::npos) << e.bytes;
      for (const char* face : {"Georgia", "Consolas"}) EXPECT_EQ(e.bytes.find(face), std::string::npos) << e.bytes;
    }
  }
}

// An override the file gives its package relationships stays: those are always written.
TEST(SourceSplice, TheContentTypesKeepTheOverrideOfThePackagesRelationships) {
  const std::string rels_override =
      R"(<Override PartName="/_rels/.rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)";
  test::Parts file = fixture();
  std::string& types = file[0].second;
  // Inserted into the fixture's own types string before the closing tag. The override says the
  // same as the rels default, so it is redundant but valid, and code that drops overrides for
  // parts it does not find among the file's body parts would lose it.
  types.insert(types.find("</Types>"), rels_override);
  auto doc = test::import_parts(file);
  ASSERT_TRUE(doc.has_value());
  doc->sourceUnedited = true;
  Block* b = block_of(*doc, 2);
  ASSERT_NE(b, nullptr);
  set_text(*b, "Changed words");
  b->sourceCount = 1;
  auto entries = spliced(*doc);
  ASSERT_TRUE(entries.has_value());
  for (const auto& e : *entries)
    if (e.name == "[Content_Types].xml") EXPECT_NE(e.bytes.find(rels_override), std::string::npos) << e.bytes;
}

TEST(SourceSplice, ALinkTypedInIsAddedBesideTheFilesOwnRelationships) {
  Document doc = opened();
  Block* b = block_of(doc, 2);
  ASSERT_NE(b, nullptr);
  set_text(*b, "see ");
  // Two links are typed. The first has a target the file has no relationship for. The second,
  // copied from it and given exactly rId9's target, should need no new relationship.
  docx::Run link;
  link.text = "here";
  link.link = "https://example.com/new";
  b->runs.push_back(link);
  docx::Run again = link;
  again.text = " and there";
  again.link = "https://example.org/";
  b->runs.push_back(again);
  b->sourceCount = 1;
  auto entries = spliced(doc);
  ASSERT_TRUE(entries.has_value());
  std::string rels, main;
  for (const auto& e : *entries) {
    if (e.name == "word/_rels/document.xml.rels") rels = e.bytes;
    if (e.name == "word/document.xml") main = e.bytes;
  }
  const std::string own = test::relationships(kDocRels);
  // The closing Relationships tag is 16 characters, so this compares the file's own relationships
  // up to it. New ones may be added after them, but the existing ids have to stay, because
  // unedited children still refer to them.
  EXPECT_EQ(rels.substr(0, own.size() - 16), own.substr(0, own.size() - 16));
  EXPECT_NE(rels.find(R"(Id="rIdT1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="https://example.com/new" TargetMode="External")"), std::string::npos) << rels;
  // The link the file already has is named by its own id.
  EXPECT_NE(main.find(R"(r:id="rId9")"), std::string::npos);
  EXPECT_NE(main.find(R"(r:id="rIdT1")"), std::string::npos);
  // One new id is expected. A second would mean that the link to the known target had been given a
  // relationship of its own instead of reusing rId9.
  EXPECT_EQ(rels.find("rIdT2"), std::string::npos);
  (void)kRelsNs;
}

TEST(SourceSplice, ABookmarkIdTheFileUsesTwiceInTurnIsNoClash) {
  // Wraps a paragraph's text in a bookmark. Called with the id 1 twice, it gives two bookmarks
  // that share an id, the first being closed before the second opens, so start and end can still
  // be paired in reading order.
  const auto marked = [](std::string_view id, std::string_view name, std::string_view text) {
    return "<w:p><w:bookmarkStart w:id=\"" + std::string(id) + "\" w:name=\"" + std::string(name) + "\"/><w:r><w:t>" +
           std::string(text) + "</w:t></w:r><w:bookmarkEnd w:id=\"" + std::string(id) + "\"/></w:p>";
  };
  test::Parts file = fixture();
  file[2].second = test::document_xml(marked("1", "first", "a") + marked("1", "second", "b") + para("", "c"));
  auto doc = test::import_parts(file);
  ASSERT_TRUE(doc.has_value());
  doc->sourceUnedited = true;
  ASSERT_EQ(doc->blocks.size(), 3u);
  for (docx::Run& r : doc->blocks[1].runs)
    if (r.text == "b") r.text = "b and more";
  // The runs written from the model bring their bookmark along, so the writer has to decide
  // whether id 1 clashes with the neighbour's. Here it must not give up the splice: the first
  // paragraph has to return as it came and the edit has to show in the second.
  doc->blocks[1].sourceCount = 1;
  auto entries = spliced(*doc);
  ASSERT_TRUE(entries.has_value());
  for (const auto& e : *entries)
    if (e.name == "word/document.xml") {
      const auto children = children_of(e.bytes);
      ASSERT_EQ(children.size(), 3u);
      EXPECT_EQ(children[0], marked("1", "first", "a"));
      EXPECT_NE(children[1].find("b and more"), std::string::npos) << children[1];
    }
}

TEST(SourceSplice, AnEditedListKeepsTheFilesOwnNumbering) {
  const std::string numbered = R"(<w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="7"/></w:numPr></w:pPr>)";
  test::Parts file = fixture();
  file[2].second = test::document_xml(para("", "a") + para(numbered, "one") + para(numbered, "two") + para("", "b"));
  file.push_back({"word/numbering.xml", test::word_part("w:numbering",
      R"(<w:abstractNum w:abstractNumId="3"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>)"
      R"(<w:lvlText w:val="%1."/></w:lvl><w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="decimal"/>)"
      R"(<w:lvlText w:val="%2."/></w:lvl></w:abstractNum><w:num w:numId="7"><w:abstractNumId w:val="3"/></w:num>)")});
  auto doc = test::import_parts(file);
  ASSERT_TRUE(doc.has_value());
  doc->sourceUnedited = true;
  // Four paragraphs make three blocks, as the two numbered ones are read as a single list. Written
  // back, the list has to become two children again, which is why four are expected below.
  ASSERT_EQ(doc->blocks.size(), 3u);
  ASSERT_EQ(doc->blocks[1].kind, "list");
  doc->blocks[1].items[1].runs[0].text = "two and more";
  // The list loses its range and is written from the model, which has numbering of its own.
  // Writing the model's list id would need a new definition in word/numbering.xml, but that part
  // has to stay as it came, so the paragraphs have to name the file's list 7.
  doc->blocks[1].sourceFrom = doc->blocks[1].sourceTo = 0;
  auto entries = spliced(*doc);
  ASSERT_TRUE(entries.has_value());
  for (const auto& e : *entries) {
    if (e.name == "word/numbering.xml") EXPECT_EQ(e.bytes, part_of(file, "word/numbering.xml"));
    if (e.name != "word/document.xml") continue;
    const auto children = children_of(e.bytes);
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0], para("", "a"));
    EXPECT_EQ(children[3], para("", "b"));
    // Both items are checked, also the one that was not edited. The whole list was written from
    // the model, so each of its paragraphs has to be led back to the file's list.
    for (int k : {1, 2}) EXPECT_NE(children[k].find(R"(<w:numId w:val="7"/>)"), std::string::npos) << children[k];
    EXPECT_NE(children[2].find("two and more"), std::string::npos);
  }
}

// The model numbers an edited list its own way; its paragraphs take the lists the file's
// paragraphs had, their own or their style's, one for one.
TEST(SourceSplice, AnEditedListTakesTheFilesListsParagraphForParagraph) {
  const auto numbered = [](const char* list, const char* level = "0") {
    return std::string("<w:pPr><w:numPr><w:ilvl w:val=\"") + level + "\"/><w:numId w:val=\"" + list +
           "\"/></w:numPr></w:pPr>";
  };
  // A paragraph in this style has no w:numPr of its own; its list comes from the style that the
  // test adds to the styles part. A writer that looked at the paragraph alone would find no list
  // for it.
  const std::string by_style = R"(<w:pPr><w:pStyle w:val="Numbered"/></w:pPr>)";
  const std::string numbering =
      R"(<w:abstractNum w:abstractNumId="3"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>)"
      R"(<w:lvlText w:val="%1."/></w:lvl><w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="decimal"/>)"
      R"(<w:lvlText w:val="%2."/></w:lvl></w:abstractNum><w:num w:numId="7"><w:abstractNumId w:val="3"/></w:num>)"
      R"(<w:num w:numId="8"><w:abstractNumId w:val="3"/></w:num>)";
  struct Case {
    const char* name;
    std::string items;                 // the list's paragraphs, texts "one", "two"
    std::vector<const char*> lists;  // the list each of them names once saved
  };
  // The rows give the list each saved paragraph has to name. In the last one the file uses list 7
  // and then list 8 one level in, and the reader makes one list of both. Giving the whole block a
  // single id would move the second item into the wrong list, hence the pairing by paragraph.
  const Case cases[] = {
      {"numbered by their style", para(by_style, "one") + para(by_style, "two"), {"7", "7"}},
      {"one by its style, one by its own list", para(by_style, "one") + para(numbered("7"), "two"), {"7", "7"}},
      {"two lists of the file's that read as one", para(numbered("7"), "one") + para(numbered("8", "1"), "two"), {"7", "8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(para("", "a") + c.items + para("", "b"));
    file[4].second = test::word_part("w:styles", std::string(kStyles) +
        R"(<w:style w:type="paragraph" w:styleId="Numbered"><w:name w:val="List Number"/><w:basedOn w:val="Normal"/>)"
        R"(<w:pPr><w:numPr><w:numId w:val="7"/></w:numPr></w:pPr></w:style>)");
    file.push_back({"word/numbering.xml", test::word_part("w:numbering", numbering)});
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    Block* list = nullptr;
    for (Block& b : doc->blocks)
      if (b.kind == "list") list = &b;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items.size(), 2u);
    list->items[1].runs[0].text = "two and more";
    // With the range gone the items can no longer be matched by where they came from, so the
    // pairing has to rest on the two paragraphs that the list replaces, taken in order.
    list->sourceFrom = list->sourceTo = 0;
    auto entries = spliced(*doc);
    ASSERT_TRUE(entries.has_value()) << "the rest of the file goes back as it came";
    for (const auto& e : *entries) {
      if (e.name == "word/numbering.xml") {
        EXPECT_EQ(e.bytes, part_of(file, "word/numbering.xml"));
      }
      if (e.name != "word/document.xml") continue;
      const auto children = children_of(e.bytes);
      ASSERT_EQ(children.size(), 4u);
      EXPECT_EQ(children[0], para("", "a"));
      EXPECT_EQ(children[3], para("", "b"));
      for (std::size_t k = 0; k < 2; ++k)
        EXPECT_NE(children[k + 1].find(std::string(R"(<w:numId w:val=")") + c.lists[k] + "\"/>"), std::string::npos)
            << children[k + 1];
      EXPECT_NE(children[2].find("two and more"), std::string::npos);
    }
  }
}

// A list edited in some of its items: each item pairs with its own paragraph, the ones that
// read as they came keep theirs byte for byte, and only the edited ones are written anew.
TEST(SourceSplice, AnEditInSomeItemsOfAListRewritesOnlyThoseItems) {
  // Properties the model does not give back (an exact line, a shading, a tab stop): written
  // from the model, they would be lost.
  const auto item = [](const char* list, std::string_view text) {
    // Each item carries a revision save id, a shading, a tab stop, an exact line and a run style.
    // Items that come back unchanged are compared to the byte, so losing one of these shows at
    // once.
    return std::string(R"(<w:p w:rsidR="00AB12CD"><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val=")") + list +
           R"("/></w:numPr><w:shd w:val="clear" w:color="auto" w:fill="auto"/><w:tabs><w:tab w:val="left" w:pos="250"/></w:tabs>)"
           R"(<w:spacing w:after="140" w:line="154" w:lineRule="exact"/></w:pPr><w:r><w:rPr><w:rStyle w:val="Warm"/></w:rPr><w:t>)" +
           std::string(text) + "</w:t></w:r></w:p>";
  };
  const std::string numbering =
      R"(<w:abstractNum w:abstractNumId="3"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>)"
      R"(<w:lvlText w:val="%1."/></w:lvl></w:abstractNum><w:num w:numId="7"><w:abstractNumId w:val="3"/></w:num>)"
      R"(<w:num w:numId="9"><w:abstractNumId w:val="3"/></w:num>)";
  // The body has eight children: "a" is 0, the items are 1, 2, 4 and 6, the bookmark's start and
  // end are 3 and 5, and "b" is 7. The bookmark marks stand between the items and have to return
  // in place although no item stands for them.
  const std::string body = para("", "a") + item("9", "one") + item("9", "two") + R"(<w:bookmarkStart w:id="4" w:name="mid"/>)" +
                           item("9", "three") + R"(<w:bookmarkEnd w:id="4"/>)" + item("9", "four") + para("", "b");
  struct Case {
    const char* name;
    std::function<void(Block&)> edit;
    // One number for each item. As the checks below use them: 1 is an item as it came, 2 has a
    // change in its text alone, 3 keeps its own properties but takes its runs from the model, and
    // 0 claims nothing and is written anew.
    std::vector<std::uint32_t> states;  // as the page gives them
    std::vector<std::size_t> rewritten;  // body children no longer as they came
  };
  const auto bold = [](Item& it) { it.runs[0].b = true; };
  // Each row pairs the states with the children that may differ. In the second, item 0 has new
  // text and item 3 is bold, which gives the states 2, 1, 1, 3 and the rewritten children 1 and 6.
  // The item moved a level in has changed properties, so it gets 0 and not 3.
  const std::vector<Case> cases = {
      {"one item made bold", [&](Block& b) { bold(b.items[1]); }, {1, 3, 1, 1}, {2}},
      {"a word typed into one, another made bold", [&](Block& b) { b.items[0].runs[0].text = "one more"; bold(b.items[3]); },
       {2, 1, 1, 3}, {1, 6}},
      {"one item moved a level in", [&](Block& b) { b.items[2].indentPt = 40; }, {1, 1, 0, 1}, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(body);
    file.push_back({"word/numbering.xml", test::word_part("w:numbering", numbering)});
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    const auto list = std::find_if(doc->blocks.begin(), doc->blocks.end(), [](const Block& b) { return b.kind == "list"; });
    ASSERT_NE(list, doc->blocks.end());
    ASSERT_EQ(list->items.size(), 4u);
    c.edit(*list);
    // The states are set by hand after the edit, as the page would send them. The list's own range
    // stays as the reader set it, so the writer can find the four paragraphs to pair the items
    // with.
    for (std::size_t i = 0; i < c.states.size(); ++i) list->items[i].sourceState = c.states[i];
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const auto parts = export_test::unzip(*archive);
    for (const char* name : {"word/numbering.xml", "word/_rels/document.xml.rels"})
      EXPECT_EQ(part_of(parts, name), part_of(file, name)) << name;
    // An item written anew may bring in a style of the model's, beside the file's own.
    const std::string styles = part_of(file, "word/styles.xml");
    // The file's styles up to their closing tag have to open the saved part. What follows is free,
    // so that a style of the model's can be added there.
    EXPECT_TRUE(part_of(parts, "word/styles.xml").starts_with(styles.substr(0, styles.rfind("</w:styles>"))));
    const std::string main = part_of(parts, "word/document.xml");
    EXPECT_EQ(xmllint(main), "");
    const auto before = children_of(part_of(file, "word/document.xml"));
    const auto after = children_of(main);
    ASSERT_EQ(after.size(), before.size()) << main;
    for (std::size_t k = 0; k < before.size(); ++k) {
      const bool edited = std::find(c.rewritten.begin(), c.rewritten.end(), k) != c.rewritten.end();
      if (!edited) {
        EXPECT_EQ(after[k], before[k]) << k;
        continue;
      }
      EXPECT_NE(after[k], before[k]) << k;
      // Each edited item stays in the list it came from.
      EXPECT_NE(after[k].find(R"(<w:numId w:val="9"/>)"), std::string::npos) << after[k];
    }
    // Whose own properties read as they came keep them; whose text alone changed keep their runs.
    for (std::size_t i = 0; i < c.states.size(); ++i) {
      // Turns an item's index into its child index. Items 0 and 1 are children 1 and 2; after them
      // a bookmark mark stands before each item, so item 2 is child 4 and item 3 is child 6, twice
      // the index.
      const std::size_t k = i < 2 ? i + 1 : 2 * i;
      const std::string ppr = before[k].substr(before[k].find("<w:pPr>"), before[k].find("</w:pPr>") - before[k].find("<w:pPr>"));
      // States 2 and 3 both keep the file's w:pPr, compared here without its closing tag. State 2
      // also keeps the run with its style around the new text, while state 3 has to show the bold
      // of the model's run.
      if (c.states[i] >= 2) EXPECT_NE(after[k].find(ppr), std::string::npos) << after[k];
      if (c.states[i] == 2) EXPECT_NE(after[k].find(R"(<w:rStyle w:val="Warm"/></w:rPr><w:t>one more</w:t>)"), std::string::npos) << after[k];
      if (c.states[i] == 3) EXPECT_NE(after[k].find("<w:b/>"), std::string::npos) << after[k];
    }
  }
}

// Items that no longer pair with the list's paragraphs (one added or taken out):
// the list is written from the model in the file's own list, and the rest of the
// file as it came.
TEST(SourceSplice, AListWhoseItemsNoLongerPairIsWrittenFromTheModel) {
  const std::string numbered = R"(<w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="7"/></w:numPr></w:pPr>)";
  test::Parts file = fixture();
  file[2].second = test::document_xml(para("", "a") + para(numbered, "one") + para(numbered, "two") + para("", "b"));
  file.push_back({"word/numbering.xml", test::word_part("w:numbering",
      R"(<w:abstractNum w:abstractNumId="3"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>)"
      R"(<w:lvlText w:val="%1."/></w:lvl></w:abstractNum><w:num w:numId="7"><w:abstractNumId w:val="3"/></w:num>)")});
  struct Case {
    const char* name;
    std::function<void(Block&)> edit;
    std::size_t items;  // saved
  };
  const std::vector<Case> cases = {
      {"an item added", [](Block& b) {
         b.items[0].sourceState = b.items[1].sourceState = 1;
         // The new item is a copy of the second and so takes over its state of 1, which would
         // claim that it came from the file unchanged. The reset to 0 further down withdraws that
         // claim.
         b.items.push_back(b.items[1]);
         b.items.back().runs[0].text = "three";
         b.items.back().sourceState = 0;
       }, 3},
      {"an item taken out", [](Block& b) {
         // Here the remaining item still claims state 2, but the list has one item for two
         // paragraphs. Counts that differ rule out pairing one for one, so the claim must not be
         // used to patch a paragraph.
         b.items.pop_back();
         b.items[0].sourceState = 2;
         b.items[0].runs[0].text = "one more";
       }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    Block& list = doc->blocks[1];
    ASSERT_EQ(list.kind, "list");
    c.edit(list);
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const auto parts = export_test::unzip(*archive);
    EXPECT_EQ(part_of(parts, "word/numbering.xml"), part_of(file, "word/numbering.xml"));
    const auto after = children_of(part_of(parts, "word/document.xml"));
    // The items are counted between the two plain paragraphs: three items give five children and
    // one item gives three. A paragraph of the file's list left behind beside the model's items
    // would make the count too high.
    ASSERT_EQ(after.size(), c.items + 2);
    EXPECT_EQ(after.front(), para("", "a"));
    EXPECT_EQ(after.back(), para("", "b"));
    for (std::size_t k = 1; k <= c.items; ++k) EXPECT_NE(after[k].find(R"(<w:numId w:val="7"/>)"), std::string::npos) << after[k];
  }
}

// A paragraph mark inserted or deleted under tracking is written into the mark's
// properties after the body is written: where each block stands follows it, so an edit of
// one of those paragraphs still rewrites that paragraph alone.
TEST(SourceSplice, AnEditedParagraphBesideTrackedParagraphMarksChangesThatParagraphAlone) {
  // A tracked paragraph mark is a w:ins or w:del inside the w:rPr of w:pPr. It marks the
  // paragraph's end and not its text, so the words in these paragraphs are ordinary runs.
  const auto mark = [](const char* kind, int id) {
    return std::string(R"(<w:pPr><w:rPr><w:)") + kind + R"( w:id=")" + std::to_string(id) +
           R"(" w:author="Ann" w:date="2027-01-01T10:00:00Z"/></w:rPr></w:pPr>)";
  };
  // The marks make the first two paragraphs longer in the model's output after their places were
  // noted. If the places did not move along, the text cut out for the second and third block would
  // start too early, which is why each of the three is edited in turn.
  const std::vector<std::string> source = {para(mark("ins", 1), "This is a"), para(mark("del", 2), " split"),
                                           para("", "Paragraph.")};
  struct Case {
    const char* name;
    std::size_t block;
    std::function<void(Block&)> edit;
  };
  const std::vector<Case> cases = {
      {"the paragraph with an inserted mark made bold", 0, [](Block& b) { b.runs[0].b = true; }},
      {"the paragraph with a deleted mark made bold", 1, [](Block& b) { b.runs[0].b = true; }},
      {"the paragraph after them made bold", 2, [](Block& b) { b.runs[0].b = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(source[0] + source[1] + source[2]);
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    ASSERT_EQ(doc->blocks.size(), 3u);
    Block& b = doc->blocks[c.block];
    c.edit(b);
    b.sourceCount = 1;  // its own properties read as they came
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const auto parts = export_test::unzip(*archive);
    EXPECT_EQ(part_of(parts, "word/styles.xml"), part_of(file, "word/styles.xml"));
    const auto after = children_of(part_of(parts, "word/document.xml"));
    ASSERT_EQ(after.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      if (k != c.block) {
        EXPECT_EQ(after[k], source[k]) << k;
        continue;
      }
      // Skips the 5 characters of the opening w:p tag and stops before the first run, which leaves
      // the paragraph's own w:pPr with its tracked mark. For the third paragraph this is empty,
      // and the check just asks for the opening tag.
      const std::string own = source[k].substr(5, source[k].find("<w:r>") - 5);
      EXPECT_TRUE(after[k].starts_with("<w:p>" + own)) << after[k];
      EXPECT_NE(after[k].find("<w:b/>"), std::string::npos) << after[k];
    }
  }
}

// A paragraph that holds no text (it ends a section, it holds a bookmark) makes no block,
// and the block after it takes its range: an edit of that block rewrites its own paragraph,
// and the one without text goes back as it came, its section with it.
TEST(SourceSplice, AnEditedParagraphAfterOneWithoutTextLeavesThatOneAsItCame) {
  const std::string section = R"(<w:sectPr><w:type w:val="continuous"/><w:pgSz w:w="12240" w:h="15840"/><w:titlePg/></w:sectPr>)";
  const std::string own = R"(<w:pPr><w:spacing w:after="120"/><w:ind w:left="1267" w:hanging="1267"/></w:pPr>)";
  struct Case {
    const char* name;
    std::string before;  // the paragraph without text
  };
  const std::vector<Case> cases = {
      {"one that ends a section", "<w:p><w:pPr>" + section + "</w:pPr></w:p>"},
      {"one that ends a section and holds a bookmark",
       "<w:p><w:pPr>" + section + R"(</w:pPr><w:bookmarkStart w:id="1" w:name="TmpSave"/><w:bookmarkEnd w:id="1"/></w:p>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    const std::vector<std::string> source = {c.before, para(own, "Heading words"), para("", "After")};
    file[2].second = test::document_xml(source[0] + source[1] + source[2]);
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    ASSERT_FALSE(doc->blocks.empty());
    Block& b = doc->blocks.front();
    ASSERT_EQ(b.runs.size(), 1u);
    ASSERT_EQ(b.runs[0].text, "Heading words");
    // The range from 0 to 2 covers two children although the block stands for one paragraph with
    // text. The writer has to work out that child 1 is the one to edit, and must not replace the
    // section's end in child 0.
    ASSERT_EQ(b.sourceFrom, 0u);
    ASSERT_EQ(b.sourceTo, 2u) << "the block takes the paragraph before it";
    b.runs[0].b = true;
    b.sourceCount = 1;  // its own properties read as they came
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const auto parts = export_test::unzip(*archive);
    EXPECT_EQ(part_of(parts, "word/styles.xml"), part_of(file, "word/styles.xml"));
    const auto after = children_of(part_of(parts, "word/document.xml"));
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], source[0]);
    // The edited paragraph opens with its own spacing and hanging indent. Had the new runs been
    // put into the first child of the range, the section properties would stand here instead.
    EXPECT_TRUE(after[1].starts_with("<w:p>" + own)) << after[1];
    EXPECT_NE(after[1].find("<w:b/>"), std::string::npos) << after[1];
    EXPECT_EQ(after[2], source[2]);
  }
}

TEST(SourceSplice, AContentsListWhoseHeadingsChangedIsWrittenAfresh) {
  // The list, the heading it names, a plain paragraph.
  const std::string toc =
      R"(<w:p><w:pPr><w:pStyle w:val="TOC1"/></w:pPr><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
      R"(<w:r><w:instrText xml:space="preserve"> TOC \o "1-2" \h \z \u </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)"
      R"(<w:hyperlink w:anchor="_Toc101" w:history="1"><w:r><w:t>Results</w:t></w:r><w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
      R"(<w:r><w:instrText xml:space="preserve"> PAGEREF _Toc101 \h </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>2</w:t></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="end"/></w:r></w:hyperlink>)"
      R"(<w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)";
  const std::string heading =
      R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:bookmarkStart w:id="1" w:name="_Toc101"/><w:r><w:t>Results</w:t></w:r><w:bookmarkEnd w:id="1"/></w:p>)";
  struct Case {
    const char* name;
    bool heading_edited;  // else the plain paragraph is
    bool list_kept;
  };
  // The same words are added in both rounds, to the plain paragraph or to the heading. The
  // contents block itself is not touched either time, so whether its entries still hold has to be
  // judged by the headings.
  const Case cases[] = {
      {"a word typed into the body: the list goes back as it came", false, true},
      {"a word typed into the heading: the list goes back for Word to fill again", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(toc + heading + para("", "Body text"));
    file[4].second = test::word_part("w:styles", std::string(kStyles) +
        R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:pPr><w:outlineLvl w:val="0"/></w:pPr></w:style>)"
        R"(<w:style w:type="paragraph" w:styleId="TOC1"><w:name w:val="toc 1"/><w:basedOn w:val="Normal"/></w:style>)");
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    ASSERT_EQ(doc->blocks.size(), 3u);
    ASSERT_EQ(doc->blocks[0].kind, "contents");
    ASSERT_FALSE(doc->blocks[0].tocPrint.empty());
    Block& edited = doc->blocks[c.heading_edited ? 1 : 2];
    for (docx::Run& r : edited.runs)
      if (!r.text.empty()) r.text += " and outlook";
    edited.sourceCount = 1;
    auto entries = spliced(*doc);
    ASSERT_TRUE(entries.has_value());
    for (const auto& e : *entries) {
      if (e.name != "word/document.xml") continue;
      const auto children = children_of(e.bytes);
      ASSERT_EQ(children.size(), 3u);
      // Compares two truths: whether the list equals its source to the byte, and whether it
      // should. In this way the case with the edited heading also fails if the old list comes back
      // unchanged.
      EXPECT_EQ(children[0] == toc, c.list_kept) << children[0];
      if (!c.list_kept) {
        // The dirty mark on the field asks Word to work the list out again on opening, as the page
        // numbers may be out of date. Until then the entry already has to show the heading's new
        // text.
        EXPECT_NE(children[0].find(R"(w:fldCharType="begin" w:dirty="true")"), std::string::npos) << children[0];
        EXPECT_NE(children[0].find("Results and outlook"), std::string::npos) << children[0];
      }
    }
  }
}

// A contents list in its control, its title inside and the title's bookmark before it, a
// section ending after it: an edit of the title keeps the list's entries, whichever way
// the title goes back.
TEST(SourceSplice, AnEditedTitleOfAContentsControlKeepsTheListsEntries) {
  // The title and the list share one w:sdt, and the title's bookmark starts before the control but
  // ends inside it. An edit of the title thus touches a child that also holds the whole TOC field,
  // and a bookmark whose start belongs to the child before.
  const std::string control =
      R"(<w:bookmarkStart w:id="0" w:name="_Toc100" w:displacedByCustomXml="next"/>)"
      R"(<w:sdt><w:sdtPr><w:id w:val="-1"/><w:docPartObj><w:docPartGallery w:val="Table of Contents"/><w:docPartUnique/></w:docPartObj></w:sdtPr><w:sdtContent>)"
      R"(<w:p><w:pPr><w:pStyle w:val="TOCHeading"/></w:pPr><w:r><w:t>Contents</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p>)"
      R"(<w:p><w:pPr><w:pStyle w:val="TOC1"/></w:pPr><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
      R"(<w:r><w:instrText xml:space="preserve"> TOC \o "1-2" \h \z \u </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)"
      R"(<w:hyperlink w:anchor="_Toc101" w:history="1"><w:r><w:t>Results</w:t></w:r><w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
      R"(<w:r><w:instrText xml:space="preserve"> PAGEREF _Toc101 \h </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>2</w:t></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="end"/></w:r></w:hyperlink></w:p>)"
      R"(<w:p><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p></w:sdtContent></w:sdt>)";
  const std::string heading =
      R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:bookmarkStart w:id="1" w:name="_Toc101"/><w:r><w:t>Results</w:t></w:r><w:bookmarkEnd w:id="1"/></w:p>)";
  const std::vector<bool> bold = {false, true};
  for (const bool b : bold) {
    SCOPED_TRACE(b ? "the title made bold" : "a word typed into the title");
    test::Parts file = fixture();
    file[2].second = test::document_xml(control + "<w:p><w:pPr>" + kSection + "</w:pPr></w:p>" + heading + para("", "Body text"));
    file[4].second = test::word_part("w:styles", std::string(kStyles) +
        R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:pPr><w:outlineLvl w:val="0"/></w:pPr></w:style>)"
        R"(<w:style w:type="paragraph" w:styleId="TOCHeading"><w:name w:val="TOC Heading"/><w:basedOn w:val="Heading1"/></w:style>)"
        R"(<w:style w:type="paragraph" w:styleId="TOC1"><w:name w:val="toc 1"/><w:basedOn w:val="Normal"/></w:style>)");
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    Block* title = nullptr;
    // Finds the title by its text. The list's entries are not at risk of a match, since the run
    // has to read exactly "Contents".
    for (Block& x : doc->blocks)
      for (docx::Run& r : x.runs)
        if (r.text == "Contents") title = &x;
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(edit_runs(*title, "Contents", "Contents here"));
    // The two ways the title can go back. Made bold, it claims its own properties and takes its
    // runs from the model; with a word typed it claims the looks, so the text goes into the file's
    // run. In the second way the count stays as the reader set it.
    if (b) {
      for (docx::Run& r : title->runs) r.b = true;
      title->sourceCount = 1;
    } else {
      title->sourceLooks = true;
    }
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const std::string main = part_of(export_test::unzip(*archive), "word/document.xml");
    // The checks are on the three things that must survive together: the new title, the
    // instruction of the TOC field and the page reference of its entry. A control rewritten with
    // the title alone would lose the last two.
    EXPECT_NE(main.find("Contents here"), std::string::npos) << main;
    EXPECT_NE(main.find(" TOC \\o"), std::string::npos) << main;
    EXPECT_NE(main.find("PAGEREF _Toc101"), std::string::npos) << main;
  }
}

TEST(SourceSplice, AnEditedBlockWhoseSectionEndsInTheParagraphsAfterItLeavesTheRestAsItCame) {
  // The section ends in a paragraph holding nothing but its properties, after the edited
  // block (and, in one file, a page break of its own): the model writes the section's end
  // with that block, the file has it with the paragraphs after.
  const std::string table =
      R"(<w:tbl><w:tblPr><w:tblW w:w="4000" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="4000"/></w:tblGrid>)"
      R"(<w:tr><w:tc><w:tcPr><w:tcW w:w="4000" w:type="dxa"/><w:shd w:val="clear" w:color="auto" w:fill="DDEEFF"/></w:tcPr>)"
      R"(<w:p><w:r><w:t>Cover words</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)";
  const std::string section_end = "<w:p><w:pPr>" + kSection + "</w:pPr></w:p>";
  const std::string page_break = R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)";
  const std::string after = para(R"(<w:pPr><w:spacing w:after="7"/><w:ind w:left="13"/></w:pPr>)", "Kept as it came");
  struct Case {
    const char* name;
    std::string body;
    bool edit_table;  // else the paragraph before the section's end
  };
  // The page break paragraph in the second and third body stands between the edited block and the
  // section's end, so the end is not always in the very next child. The paragraph after it has
  // properties of its own and is compared to the byte.
  const Case cases[] = {
      {"a table, then the section's end", table + section_end + after, true},
      {"a table, a page break, then the section's end", table + page_break + section_end + after, true},
      {"a paragraph, a page break, then the section's end", para("", "Cover words") + page_break + section_end + after, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(c.body + para("", "Last") + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>");
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    bool edited = false;
    for (Block& b : doc->blocks) {
      if (edited) break;
      // Works on a list of runs, so that the same edit serves a table's cells and a paragraph.
      // Setting edited inside the same condition stops the block loop at the next turn and lets
      // the test assert that the words were found.
      const auto edit = [&](std::vector<docx::Run>& runs) {
        for (docx::Run& r : runs)
          if (r.text == "Cover words") r.text = "Cover wordings", edited = true;
      };
      if (c.edit_table && b.kind == "table") {
        for (auto& row : b.rows)
          for (auto& cell : row) edit(cell.runs);
      } else if (!c.edit_table) {
        edit(b.runs);
      }
      // Just the edited block loses its range. The children after it, among them the section's
      // end, keep theirs or belong to no block, and have to come from the file.
      if (edited) b.sourceFrom = b.sourceTo = 0;
    }
    ASSERT_TRUE(edited);
    auto entries = spliced(*doc);
    ASSERT_TRUE(entries.has_value()) << "the rest of the file goes back as it came";
    for (const auto& e : *entries) {
      if (e.name != "word/document.xml") continue;
      EXPECT_NE(e.bytes.find("Cover wordings"), std::string::npos);
      EXPECT_NE(e.bytes.find(after), std::string::npos) << e.bytes;
      std::size_t sections = 0;
      // Two sections are expected, the cover's and the body's own. A count of three would mean
      // that the model's end of the section was written with the edited block and the file's
      // followed as well; the search for kSection then shows that the one kept is the file's.
      for (std::size_t at = e.bytes.find("<w:sectPr>"); at != std::string::npos; at = e.bytes.find("<w:sectPr>", at + 1)) ++sections;
      EXPECT_EQ(sections, 2u) << e.bytes;
      EXPECT_NE(e.bytes.find(kSection), std::string::npos) << e.bytes;
    }
  }
}

// A field that begins in one paragraph and ends in a later one (a list of figures): an
// edited paragraph it runs out of neither loses the field's end nor doubles it, whether
// the paragraph keeps its runs or has them written from the model.
TEST(SourceSplice, AFieldRunningPastAnEditedParagraphKeepsBothItsEnds) {
  // The opening marks stand in the first paragraph and the end mark in the third, so neither
  // paragraph is balanced by itself. Writing one from the model as a complete field would add an
  // end or a begin that the other paragraph already has.
  const std::string begin =
      R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> TOC \h \z \c "Figure" </w:instrText></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r>)";
  const std::string end = R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";
  const std::vector<std::string> source = {
      "<w:p>" + begin + "<w:r><w:t>Figure one</w:t></w:r></w:p>",
      para("", "Figure two"),
      "<w:p><w:r><w:t>Figure three</w:t></w:r>" + end + "</w:p>",
      para("", "After"),
  };
  struct Case {
    const char* name;
    std::size_t child;  // the paragraph edited
    bool bold;          // more than text: its runs written from the model
  };
  const Case cases[] = {
      {"text typed where the field begins", 0, false},
      {"text typed where the field ends", 2, false},
      {"text made bold where the field begins", 0, true},
      {"text made bold where the field ends", 2, true},
  };
  // Moves on by one character after each hit, so the count also holds for text that repeats
  // closely. It is used on the whole main part, because the marks being balanced is a property of
  // the body and not of one paragraph.
  const auto count = [](const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(source[0] + source[1] + source[2] + source[3]);
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    Block* b = block_of(*doc, static_cast<std::uint32_t>(c.child));
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(edit_runs(*b, "Figure", "Fig."));
    // Bold is more than a change of text, so that way claims the properties and has its runs
    // written from the model. The other way sets sourceLooks and leaves the count alone, which
    // keeps the file's runs and with them the field marks.
    if (c.bold) {
      for (docx::Run& r : b->runs) r.b = true;
      b->sourceCount = 1;
    } else {
      b->sourceLooks = true;
    }
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const std::string main = part_of(export_test::unzip(*archive), "word/document.xml");
    // Exactly one begin and one end have to remain. Zero would mean that the edited paragraph lost
    // its mark, and two that the model's closing or opening of the field was written beside the
    // file's.
    EXPECT_EQ(count(main, R"(w:fldCharType="begin")"), 1u) << main;
    EXPECT_EQ(count(main, R"(w:fldCharType="end")"), 1u) << main;
    EXPECT_NE(main.find("Fig."), std::string::npos) << main;
  }
}

TEST(SourceSplice, AnEditedTableKeepsItsPlaceBetweenTheMargins) {
  // The cell's paragraph is aligned right whatever the table's own place is. A writer that took
  // the cell's alignment for the table's, or the other way round, would pass with a table on the
  // right but fail with the centred one or the one without a place.
  const auto table = [](std::string_view jc) {
    return R"(<w:tbl><w:tblPr><w:tblW w:w="4000" w:type="dxa"/>)" + std::string(jc) +
           R"(</w:tblPr><w:tblGrid><w:gridCol w:w="4000"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w="4000" w:type="dxa"/></w:tcPr>)"
           R"(<w:p><w:pPr><w:jc w:val="right"/></w:pPr><w:r><w:t>Cover words</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)";
  };
  const char* const places[] = {R"(<w:jc w:val="center"/>)", R"(<w:jc w:val="right"/>)", ""};
  for (const char* jc : places) {
    SCOPED_TRACE(jc);
    test::Parts file = fixture();
    file[2].second = test::document_xml(para("", "Before") + table(jc) + para("", "After"));
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    Block* edited = nullptr;
    for (Block& b : doc->blocks)
      if (b.kind == "table") edited = &b;
    ASSERT_NE(edited, nullptr);
    (*edited).rows[0][0].runs[0].text = "Cover wordings";
    edited->sourceFrom = edited->sourceTo = 0;
    auto entries = spliced(*doc);
    ASSERT_TRUE(entries.has_value());
    for (const auto& e : *entries) {
      if (e.name != "word/document.xml") continue;
      const std::size_t tbl = e.bytes.find("<w:tbl>");
      ASSERT_NE(tbl, std::string::npos);
      // Cut from the start of the table to the end of w:tblPr, so the w:jc in the cell's paragraph
      // is out of reach. The place is expected straight after the width, as the schema orders
      // these elements.
      const std::string props = e.bytes.substr(tbl, e.bytes.find("</w:tblPr>", tbl) - tbl);
      // In the table's properties, after its width; the cell paragraph's own stays its own.
      if (*jc) EXPECT_NE(props.find(R"( w:type="dxa"/>)" + std::string(jc)), std::string::npos) << props;
      else EXPECT_EQ(props.find("<w:jc"), std::string::npos) << props;
      EXPECT_NE(e.bytes.find("Cover wordings"), std::string::npos);
    }
  }
}

TEST(SourceSplice, AnEditedTableCellsLineSpacingGoesBackAsItCame) {
  // The body in Calibri on Word's 1.08 lines; the cells' paragraphs in Segoe UI on single
  // lines, or on one and a half.
  const std::string defaults =
      R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/></w:rPr></w:rPrDefault>)"
      R"(<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>)";
  const auto cell_para = [](std::string_view line, std::string_view text) {
    return R"(<w:p><w:pPr><w:spacing w:after="0" w:line=")" + std::string(line) +
           R"(" w:lineRule="auto"/></w:pPr><w:r><w:rPr><w:rFonts w:ascii="Segoe UI" w:hAnsi="Segoe UI"/></w:rPr><w:t>)" +
           std::string(text) + "</w:t></w:r></w:p>";
  };
  for (const char* line : {"240", "360"}) {
    SCOPED_TRACE(line);
    test::Parts file = fixture();
    file[4].second = test::word_part("w:styles", defaults + kStyles);
    file[2].second = test::document_xml(
        para("", "Before") +
        R"(<w:tbl><w:tblPr><w:tblW w:w="4000" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="4000"/></w:tblGrid>)"
        R"(<w:tr><w:tc><w:tcPr><w:tcW w:w="4000" w:type="dxa"/></w:tcPr>)" +
        cell_para(line, "Cover words") + cell_para(line, "Second line") + "</w:tc></w:tr></w:tbl>" + para("", "After"));
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    Block* table = nullptr;
    for (Block& b : doc->blocks)
      if (b.kind == "table") table = &b;
    ASSERT_NE(table, nullptr);
    bool edited = false;
    // The cell has two paragraphs, and their text is reached through the cell's blocks. The tests
    // with one paragraph in a cell reach it through the cell's runs instead.
    for (auto& row : table->rows)
      for (Cell& cell : row)
        for (Block& p : cell.blocks)
          for (docx::Run& r : p.runs)
            if (r.text == "Cover words") r.text = "Cover wordings", edited = true;
    ASSERT_TRUE(edited);
    table->sourceFrom = table->sourceTo = 0;
    auto entries = spliced(*doc);
    ASSERT_TRUE(entries.has_value());
    for (const auto& e : *entries) {
      if (e.name != "word/document.xml") continue;
      const std::string tbl = e.bytes.substr(e.bytes.find("<w:tbl>"));
      EXPECT_NE(tbl.find("Cover wordings"), std::string::npos);
      std::size_t lines = 0;
      const std::string want = std::string(R"( w:line=")") + line + R"(" w:lineRule="auto")";
      // Counts the spacing attributes up to the end of the table, so that nothing after it adds to
      // the number. Both cell paragraphs are expected to have it, also the second, which was not
      // edited but is written from the model with the rest of the table.
      for (std::size_t at = tbl.find(want); at != std::string::npos && at < tbl.find("</w:tbl>"); at = tbl.find(want, at + 1)) ++lines;
      EXPECT_EQ(lines, 2u) << tbl.substr(0, tbl.find("</w:tbl>"));
    }
  }
}

// A floating text box the model writes into the paragraph before it: that paragraph,
// edited, goes back from the model with the box's own, and the rest of the body as it came.
TEST(SourceSplice, AnEditedParagraphTheModelWritesAFloatingBoxIntoTakesTheBoxsParagraphWithIt) {
  // A shape placed against the page and behind the text, alone in its paragraph. The wp and a
  // prefixes are declared on the drawing itself and not on the document's root, so text lifted
  // from the model has to bring its own declarations along.
  const std::string shape =
      R"(<w:p><w:r><w:drawing xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="7" behindDoc="1" locked="0" layoutInCell="1" allowOverlap="1">)"
      R"(<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="page"><wp:posOffset>95250</wp:posOffset></wp:positionH><wp:positionV relativeFrom="page"><wp:posOffset>190500</wp:posOffset></wp:positionV>)"
      R"(<wp:extent cx="952500" cy="476250"/><wp:wrapNone/><wp:docPr id="7" name="S"/><a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">)"
      R"(<wps:wsp><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="952500" cy="476250"/></a:xfrm><a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom>)"
      R"(<a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></wps:spPr><wps:txbx><w:txbxContent><w:p><w:r><w:t>In the box</w:t></w:r></w:p></w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>)";
  test::Parts file = fixture();
  const std::string main = test::document_xml(para("", "a") + para("", "Edit me") + shape + para("", "c"));
  file[2].second = main;
  auto doc = test::import_parts(file);
  ASSERT_TRUE(doc.has_value());
  doc->sourceUnedited = true;
  Block* edited = nullptr;
  // The words are looked for in the blocks' own runs, so the text in the box is not touched. The
  // assignment and the pointer are joined by a comma to stand under the one condition.
  for (Block& b : doc->blocks)
    for (docx::Run& r : b.runs)
      if (r.text == "Edit me") r.text = "Edited", edited = &b;
  ASSERT_NE(edited, nullptr);
  // The box's block keeps its source although the model writes it into this paragraph. Both the
  // edited paragraph and the box's then have to be replaced as one stretch, or the shape would
  // appear twice or not at all.
  edited->sourceCount = 1;
  auto entries = spliced(*doc);
  ASSERT_TRUE(entries.has_value()) << "the rest of the file goes back as it came";
  for (const auto& e : *entries) {
    if (e.name != "word/document.xml") continue;
    // The file declares the shape's prefix where it uses it; the edited text does the same.
    EXPECT_EQ(e.bytes.substr(0, e.bytes.find("<w:body>")), main.substr(0, main.find("<w:body>")));
    EXPECT_EQ(xmllint(e.bytes), "");
    const auto children = children_of(e.bytes);
    ASSERT_GE(children.size(), 3u) << e.bytes;
    EXPECT_EQ(children.front(), para("", "a"));
    EXPECT_EQ(children.back(), para("", "c"));
    EXPECT_NE(e.bytes.find("Edited"), std::string::npos) << e.bytes;
    // Counts the anchors in the whole part. One is right whether the shape ends up in the edited
    // paragraph or in one of its own; the test leaves that open, as it does the exact number of
    // children.
    std::size_t shapes = 0;
    for (std::size_t at = e.bytes.find("<wp:anchor"); at != std::string::npos; at = e.bytes.find("<wp:anchor", at + 1)) ++shapes;
    EXPECT_EQ(shapes, 1u) << e.bytes;
  }
}

// A section of three paragraphs in two columns between two of one column.
std::string columns_body() {
  const std::string one = R"(<w:sectPr><w:type w:val="continuous"/><w:pgSz w:w="11906" w:h="16838"/><w:cols w:space="708"/></w:sectPr>)";
  const std::string two =
      R"(<w:sectPr><w:type w:val="continuous"/><w:pgSz w:w="11906" w:h="16838"/><w:cols w:num="2" w:space="567"/></w:sectPr>)";
  // A section's properties stand in its last paragraph, so "Above" closes the first section and
  // "Three" the one in two columns, which makes children 1 to 3 the columns. "Below" belongs to
  // the last section, whose properties are child 5, after the paragraphs.
  return para("<w:pPr>" + one + "</w:pPr>", "Above") + para(R"(<w:pPr><w:jc w:val="center"/></w:pPr>)", "One") +
         para(R"(<w:pPr><w:ind w:left="240"/></w:pPr>)", "Two") + para("<w:pPr>" + two + "</w:pPr>", "Three") +
         para("", "Below") + one;
}

TEST(SourceSplice, AnEditInsideColumnsChangesOnlyItsParagraph) {
  struct Case {
    const char* name;
    std::size_t inner;  // the paragraph of the columns edited
    bool frame;         // its own properties read as they came
    const char* keeps;  // what the edited paragraph keeps of its own
  };
  const Case cases[] = {
      {"words typed into the middle paragraph", 1, true, R"(<w:ind w:left="240"/>)"},
      {"the middle paragraph written whole from the model", 1, false, ""},
      {"the first paragraph written whole from the model", 0, false, ""},
      {"words typed into the paragraph that ends the section", 2, true, R"(<w:cols w:num="2" w:space="567"/>)"},
  };
  test::Parts file = fixture();
  file[2].second = test::document_xml(columns_body());
  const std::vector<std::string> before = children_of(file[2].second);
  ASSERT_EQ(before.size(), 6u);  // the body's own section properties last
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    Block* columns = nullptr;
    for (Block& b : doc->blocks)
      if (b.kind == "columns") columns = &b;
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->blocks.size(), 3u);
    // The blocks inside the columns carry ranges of their own, counted in body children and not
    // within the columns. As "Above" is child 0, inner block k stands for child k + 1 alone.
    for (std::uint32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(columns->blocks[k].sourceFrom, k + 1);
      EXPECT_EQ(columns->blocks[k].sourceTo, k + 2);
    }
    // The page tells the edited columns apart from those as they came.
    columns->sourceFrom = columns->sourceTo = 0;
    // The columns block has just lost its range but its inner blocks still have theirs. This is
    // what lets an edit stay within one paragraph; when they are missing too, the splice is
    // refused, as a case of the next test shows.
    Block& edited = columns->blocks[c.inner];
    set_text(edited, "Edited");
    if (c.frame) edited.sourceCount = 1;
    else edited.sourceFrom = edited.sourceTo = 0;
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const auto parts = export_test::unzip(*archive);
    const std::string main = part_of(parts, "word/document.xml");
    EXPECT_EQ(xmllint(main), "");
    const auto after = children_of(main);
    ASSERT_EQ(after.size(), before.size()) << main;
    // Inner block k is child k + 1, and just that child may differ. The paragraph that ends the
    // section is among those compared in three of the cases, so the columns' own section
    // properties are covered too.
    for (std::size_t k = 0; k < before.size(); ++k) {
      if (k == c.inner + 1) {
        EXPECT_NE(after[k].find("Edited"), std::string::npos) << after[k];
        EXPECT_NE(after[k].find(c.keeps), std::string::npos) << after[k];
      } else {
        EXPECT_EQ(after[k], before[k]) << "child " << k;
      }
    }
    // The body's own section properties, after the last paragraph, as they came.
    EXPECT_EQ(main.substr(main.rfind("</w:p>")), file[2].second.substr(file[2].second.rfind("</w:p>")));
    // The content types gain only the package's properties, written afresh.
    for (const auto& [name, bytes] : file)
      if (name != "word/document.xml" && name != "[Content_Types].xml") EXPECT_EQ(part_of(parts, name), bytes) << name;
  }
}

TEST(SourceSplice, WhatCannotBeKeptSoundlyIsWrittenFromTheModel) {
  struct Case {
    const char* name;
    std::string body;
    // A plain function pointer, so the lambdas in the table can capture nothing; what they need
    // they find in the document they are given.
    void (*edit)(Document&);
  };
  const auto plain = [](std::string_view t) { return para("", t); };
  const Case cases[] = {
      {"something beside the body changed", plain("a") + plain("b"),
       [](Document& d) {
         // The block is edited just as in the tests that succeed, with its properties claimed.
         // Only the document's flag differs, which shows that the flag alone is enough to refuse
         // the splice.
         d.sourceUnedited = false;
         set_text(d.blocks[0], "changed");
         d.blocks[0].sourceCount = 1;
       }},
      {"a paragraph made a list item (no list of the file's to stand for the model's)", plain("a") + plain("b"),
       [](Document& d) {
         // Turns the paragraph into a list of one item by moving its runs there, and drops the
         // range. The file has no numbering, so there is no list of its own for the new item to
         // name.
         Block& b = d.blocks[0];
         b.kind = "list";
         b.ordered = true;
         b.items.resize(1);
         b.items[0].runs = b.runs;
         b.runs.clear();
         b.sourceFrom = b.sourceTo = 0;
       }},
      {"a section break deleted", para("<w:pPr>" + kSection + "</w:pPr>", "a") + plain("b"),
       [](Document& d) {
         // Removes the block whose range ends after child 0, the paragraph that carries the
         // section's properties. Without it the text before the break would fall under the next
         // section.
         std::erase_if(d.blocks, [](const Block& b) { return b.sourceTo == 1; });
       }},
      {"a paragraph of a section in columns whose blocks name no children of their own", fixture_body(),
       [](Document& d) {
         for (Block& b : d.blocks)
           if (b.kind == "columns") {
             // Clears the columns and the blocks in them, so nothing says which children the
             // section came from. The same edit with the inner ranges left in place is spliced in
             // the test before this one.
             b.sourceFrom = b.sourceTo = 0;
             for (Block& inner : b.blocks) inner.sourceFrom = inner.sourceTo = inner.sourceCount = 0;
           }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Parts file = fixture();
    file[2].second = test::document_xml(c.body);
    {
      // First the same file is opened and not edited, and it has to go back as it came. That shows
      // the refusal further down comes from the edit and not from something in the body. The inner
      // scope ends that document, and the edit is made on a second import.
      auto doc = test::import_parts(file);
      ASSERT_TRUE(doc.has_value());
      doc->sourceUnedited = true;
      EXPECT_TRUE(source_package_entries(*doc, export_test::kTime).has_value()) << "unedited, it goes back as it came";
    }
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    c.edit(*doc);
    EXPECT_FALSE(spliced(*doc).has_value());
    // The save still goes through, from the model.
    EXPECT_TRUE(write_docx_package(*doc, export_test::kTime).has_value());
  }
}

// A file with its own settings part, tracking or not.
test::Parts with_settings(bool tracks) {
  test::Parts file = fixture();
  // The position is looked up in one temporary copy of the types and used in another; this works
  // because both hold the same text. The settings part also gets a relationship, rId10, so the
  // file has it declared, related and present.
  file[0].second = std::string(kTypes).insert(std::string(kTypes).find("</Types>"),
                                              R"(<Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>)");
  file[3].second = test::relationships(std::string(kDocRels) +
                                       R"(<Relationship Id="rId10" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/>)");
  // The tracking switch stands between the zoom and the default tab stop, where the schema puts
  // it. The w:compat at the end plays no part in tracking and is there to show that the rest of
  // the settings survives.
  file.push_back({"word/settings.xml", test::word_part("w:settings", std::string(R"(<w:zoom w:percent="120"/>)") +
                                                                         (tracks ? "<w:trackRevisions/>" : "") +
                                                                         R"(<w:defaultTabStop w:val="720"/><w:compat/>)")});
  return file;
}

// A reviewer's typing goes back in its own block with its marks, who made them and when, and
// the file's tracking switch says what the document says, the rest of the file as it came.
TEST(SourceSplice, ATrackedEditGoesBackInItsBlockAndTheTrackingSwitchAsTheDocumentSaysIt) {
  struct Case {
    const char* name;
    bool file_tracks, doc_tracks, typed;
  };
  const Case cases[] = {
      {"a word typed into a file that tracks", true, true, true},
      {"tracking turned on and a word typed", false, true, true},
      {"tracking turned off in a file that tracked", true, false, true},
      {"tracking turned on, nothing typed", false, true, false},
      {"tracking turned off, nothing typed", true, false, false},
  };
  // These include the neighbours on both sides, so they check the place of the switch as well as
  // its presence: turned on, it has to stand between zoom and tab stop, and turned off, nothing
  // may be left between them.
  const std::string on = R"(<w:zoom w:percent="120"/><w:trackRevisions/><w:defaultTabStop w:val="720"/>)";
  const std::string off = R"(<w:zoom w:percent="120"/><w:defaultTabStop w:val="720"/>)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::Parts file = with_settings(c.file_tracks);
    auto doc = test::import_parts(file);
    ASSERT_TRUE(doc.has_value());
    doc->sourceUnedited = true;
    ASSERT_TRUE(doc->settings.has_value());
    auto& items = doc->settings->items;
    // Any switch is removed first and one is then added if wanted, so the document ends up with
    // none or one whatever the file had. The order in this list differs from the file's, since the
    // new one goes last, yet the saved part has to have it in its proper place.
    std::erase_if(items, [](const TextPair& kv) { return kv.first == "w:trackRevisions"; });
    if (c.doc_tracks) items.push_back({"w:trackRevisions", "<w:trackRevisions/>"});
    if (c.typed) {
      Block* b = block_of(*doc, 2);
      ASSERT_NE(b, nullptr);
      b->sourceCount = 1;
      // Builds a replacement of "here" by "now". The typed run is copied before the first run's
      // text is cut to "Edit me ", and the deleted one after it, but both then get a text of their
      // own, so what they take over is the looks.
      docx::Run typed = b->runs[0];
      b->runs[0].text = "Edit me ";
      typed.text = "now ";
      typed.change = "01TYPED";
      docx::Run gone = b->runs[0];
      gone.text = "here";
      gone.change = "01GONE";
      // The braces copy the three runs before the old ones are replaced, so using the block's own
      // first run on the right is sound. In order they read "Edit me ", the inserted "now " and
      // the deleted "here".
      b->runs = {b->runs[0], typed, gone};
      doc->changes.push_back({"01TYPED", "ins", "Ann Reviewer", "2027-01-02T06:00:00.000Z", ""});
      doc->changes.push_back({"01GONE", "del", "Ann Reviewer", "2027-01-02T06:00:01.000Z", ""});
    }
    auto archive = write_docx_package(*doc, export_test::kTime);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    const auto parts = export_test::unzip(*archive);
    // Three parts may differ: the main document, the settings and the content types. The styles,
    // the header and both relationship parts have to match to the byte in all five cases, whether
    // or not something was typed.
    for (const auto& [name, bytes] : file) {
      if (name == "word/document.xml" || name == "word/settings.xml" || name == "[Content_Types].xml") continue;
      EXPECT_EQ(part_of(parts, name), bytes) << name;
    }
    const std::string settings = part_of(parts, "word/settings.xml");
    EXPECT_NE(settings.find(c.doc_tracks ? on : off), std::string::npos) << settings;
    EXPECT_NE(settings.find(R"(<w:compat/>)"), std::string::npos) << settings;
    // When the document and the file agree on tracking, there is nothing to change in the
    // settings, and the part has to be the file's own to the byte rather than one written again
    // with the same meaning.
    if (c.doc_tracks == c.file_tracks) EXPECT_EQ(settings, part_of(file, "word/settings.xml"));
    const std::vector<std::string> before = children_of(part_of(file, "word/document.xml"));
    const std::vector<std::string> after = children_of(part_of(parts, "word/document.xml"));
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k)
      if (k != 2 || !c.typed) EXPECT_EQ(after[k], before[k]) << k;
    if (!c.typed) continue;
    const std::string& p = after[2];
    EXPECT_NE(p.find(R"(<w:spacing w:after="7" w:line="250" w:lineRule="auto"/>)"), std::string::npos) << p;
    // Finds the author and date of the insertion and then checks which element they belong to: the
    // nearest w:ins before them has to be the nearest w element of any name. Found on a w:del or a
    // run in between, the two positions would differ.
    const auto ins = p.find(R"(w:author="Ann Reviewer" w:date="2027-01-02T06:00:00.000Z")");
    ASSERT_NE(ins, std::string::npos) << p;
    EXPECT_EQ(p.rfind("<w:ins ", ins), p.rfind("<w:", ins)) << p;
    EXPECT_NE(p.find("now </w:t></w:r></w:ins>"), std::string::npos) << p;
    EXPECT_NE(p.find(R"(<w:del w:id=")"), std::string::npos) << p;
    EXPECT_NE(p.find(">here</w:delText></w:r></w:del>"), std::string::npos) << p;
  }
}

// A file with no settings part of its own cannot be told to track without one: it is
// written from the model, which writes the switch.
TEST(SourceSplice, TrackingTurnedOnInAFileWithoutSettingsIsWrittenFromTheModel) {
  // The plain fixture is used here, which has no settings part, no relationship to one and no
  // override for it. Nothing is edited in the body either, so the switch is the one thing the file
  // cannot take in.
  auto doc = test::import_parts(fixture());
  ASSERT_TRUE(doc.has_value());
  doc->sourceUnedited = true;
  // Settings are given as the document would hold them: the namespaces first, then the items as
  // pairs of a name and the element written out.
  doc->settings = KeptSettings{{{"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"}},
                               {{"w:trackRevisions", "<w:trackRevisions/>"}}};
  EXPECT_FALSE(source_package_entries(*doc, export_test::kTime).has_value());
  // The refusal above must not stop the save. The package is written from the model, and the
  // switch has to be found in the settings part that the model writes.
  auto archive = write_docx_package(*doc, export_test::kTime);
  ASSERT_TRUE(archive.has_value()) << archive.error();
  EXPECT_NE(part_of(export_test::unzip(*archive), "word/settings.xml").find("<w:trackRevisions/>"), std::string::npos);
}

}  // namespace
}  // namespace quelt::docx

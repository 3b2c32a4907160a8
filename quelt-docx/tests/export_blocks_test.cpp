// Body blocks: paragraphs, headings and their numbering, lists, the fixed blocks,
// captions, cross-reference and contents bookmarks.
#include <gtest/gtest.h>

#include "export/blocks.hpp"
#include "export/setup.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"

namespace export_test {
namespace {

// The body of a document holding the blocks, with optional document members.
std::string body_of(std::string_view blocks, std::string_view more = "") {
  // Both arguments are pasted in as raw JSON: blocks must be a whole array, and more must be
  // members without a leading comma or outer braces.
  std::string json = "{\"blocks\":" + std::string(blocks);
  if (!more.empty()) json += "," + std::string(more);
  return body(doc(json + "}"));
}

// Six empty level objects are enough to turn heading numbering on. The list must hold six: the
// last case of ParagraphProperties gives five and expects no w:numPr at all.
const std::string kSixLevels = R"("headingNumbers":[{},{},{},{},{},{}])";

// Pins how paragraph members become Word properties. Lengths come out in twips, 20 to a point, and
// one em here is 240 of them, so 1.5 em gives 360. Values that are unknown or out of range are
// dropped one by one while the rest of the paragraph stays: a style spelt "heading1" falls back to
// Body, outline 9 and a right indent of 5000 vanish, and of three tab stops just the one with a
// known kind and a position in range is left.
TEST(ExportBlocks, ParagraphProperties) {
  struct Case {
    std::string block;
    std::string more;
    std::string expected;  // the w:pPr
  };
  // A hanging first line needs a left indent at least as large. With 1 em and -18 pt, 240 is less
  // than 360, so left is raised to 360; with 2 em, 480 is already enough and stays. A first line
  // of 0 is still written out, unlike a missing one. The widowDefault value is matched by exact
  // case: with "off", a plain paragraph asks for widow control and noWidowControl writes nothing,
  // while "Off" is ignored and noWidowControl writes an explicit 0. numberStep counts from 1 and
  // w:ilvl from 0, so step 2 becomes level 1, and numberList 5, which names no set here, uses the
  // first set's id 20.
  std::vector<Case> cases = {
      {R"({"kind":"p","style":"heading1"})", "", "<w:pPr><w:pStyle w:val=\"Body\"/></w:pPr>"},
      {R"({"kind":"p","style":"Heading2","keepNext":true,"keepTogether":true})", "",
       "<w:pPr><w:pStyle w:val=\"Heading2\"/><w:keepNext/><w:keepLines/></w:pPr>"},
      {R"({"kind":"p"})", R"("widowDefault":"off")", "<w:pPr><w:pStyle w:val=\"Body\"/><w:widowControl/></w:pPr>"},
      {R"({"kind":"p","noWidowControl":true})", R"("widowDefault":"off")", "<w:pPr><w:pStyle w:val=\"Body\"/></w:pPr>"},
      {R"({"kind":"p","noWidowControl":true})", R"("widowDefault":"Off")",
       "<w:pPr><w:pStyle w:val=\"Body\"/><w:widowControl w:val=\"0\"/></w:pPr>"},
      {R"({"kind":"p","indentEm":1.5})", "", "<w:pPr><w:pStyle w:val=\"Body\"/><w:ind w:left=\"360\"/></w:pPr>"},
      {R"({"kind":"p","indentEm":1,"firstLinePt":-18})", "",
       "<w:pPr><w:pStyle w:val=\"Body\"/><w:ind w:left=\"360\" w:hanging=\"360\"/></w:pPr>"},
      {R"({"kind":"p","indentEm":2,"firstLinePt":-18})", "",
       "<w:pPr><w:pStyle w:val=\"Body\"/><w:ind w:left=\"480\" w:hanging=\"360\"/></w:pPr>"},
      {R"({"kind":"p","indentEm":1,"firstLinePt":250})", "", "<w:pPr><w:pStyle w:val=\"Body\"/><w:ind w:left=\"240\"/></w:pPr>"},
      {R"({"kind":"p","firstLinePt":0})", "", "<w:pPr><w:pStyle w:val=\"Body\"/><w:ind w:left=\"0\" w:firstLine=\"0\"/></w:pPr>"},
      {R"({"kind":"p","firstLinePt":12})", "", "<w:pPr><w:pStyle w:val=\"Body\"/><w:ind w:left=\"0\" w:firstLine=\"240\"/></w:pPr>"},
      {R"({"kind":"p","indentRightTwips":85})", "", "<w:pPr><w:pStyle w:val=\"Body\"/><w:ind w:right=\"85\"/></w:pPr>"},
      {R"({"kind":"p","indentEm":1,"indentRightTwips":-113,"firstLinePt":-18})", "",
       "<w:pPr><w:pStyle w:val=\"Body\"/><w:ind w:left=\"360\" w:right=\"-113\" w:hanging=\"360\"/></w:pPr>"},
      {R"({"kind":"p","indentRightTwips":5000})", "", "<w:pPr><w:pStyle w:val=\"Body\"/></w:pPr>"},
      {R"({"kind":"p","indentEm":-0.5})", "", "<w:pPr><w:pStyle w:val=\"Body\"/><w:ind w:left=\"-120\"/></w:pPr>"},
      {R"({"kind":"p","indentEm":-0.5,"firstLinePt":12})", "",
       "<w:pPr><w:pStyle w:val=\"Body\"/><w:ind w:left=\"-120\" w:firstLine=\"240\"/></w:pPr>"},
      {R"({"kind":"p","spaceAuto":"both"})", "",
       "<w:pPr><w:pStyle w:val=\"Body\"/><w:spacing w:beforeAutospacing=\"1\" w:afterAutospacing=\"1\"/></w:pPr>"},
      {R"({"kind":"p","spaceAuto":"after","spaceBeforePt":6})", "",
       "<w:pPr><w:pStyle w:val=\"Body\"/><w:spacing w:afterAutospacing=\"1\" w:before=\"120\"/></w:pPr>"},
      {R"({"kind":"p","outline":2,"align":"justify"})", "",
       "<w:pPr><w:pStyle w:val=\"Body\"/><w:jc w:val=\"both\"/><w:outlineLvl w:val=\"2\"/></w:pPr>"},
      {R"({"kind":"p","style":"Heading2","outline":2})", "", "<w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr>"},
      {R"({"kind":"p","outline":9})", "", "<w:pPr><w:pStyle w:val=\"Body\"/></w:pPr>"},
      {R"({"kind":"p","rtl":true,"noLineNumbers":true,"tabs":[{"pos":720,"kind":"right","leader":"dot"},{"pos":40000,"kind":"left"},{"pos":10,"kind":"middle"}]})",
       "",
       "<w:pPr><w:pStyle w:val=\"Body\"/><w:suppressLineNumbers/><w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" "
       "w:pos=\"720\"/></w:tabs><w:bidi/></w:pPr>"},
      {R"({"kind":"p","numberStep":2,"numberList":5})", kSixLevels,
       "<w:pPr><w:pStyle w:val=\"Body\"/><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"20\"/></w:numPr></w:pPr>"},
      {R"({"kind":"p","style":"Heading3"})", kSixLevels,
       "<w:pPr><w:pStyle w:val=\"Heading3\"/><w:numPr><w:ilvl w:val=\"2\"/><w:numId w:val=\"20\"/></w:numPr></w:pPr>"},
      {R"({"kind":"p","style":"Heading3","numberOff":true})", kSixLevels, "<w:pPr><w:pStyle w:val=\"Heading3\"/></w:pPr>"},
      {R"({"kind":"p","style":"Heading3"})", R"("headingNumbers":[{},{},{},{},{}])", "<w:pPr><w:pStyle w:val=\"Heading3\"/></w:pPr>"},
  };
  for (const auto& c : cases) {
    std::string xml = body_of("[" + c.block + "]", c.more);
    // The expected text ends with the closing w:pPr, so the match covers the complete properties
    // and their order; an extra element would fail it. What follows in the paragraph is left open.
    EXPECT_TRUE(xml.starts_with("<w:p>" + c.expected)) << c.block << "\n" << xml;
  }
}

TEST(ExportBlocks, HeadingRestarts) {
  // Two heading sets and two restarts: a restart replaces its set's id for the headings
  // that follow (22, then 23); set 1 keeps 21. A heading inside a table cell takes no
  // restart: the numbering part defines restarts only for top-level headings.
  std::string xml = body_of(
      R"([{"kind":"p","style":"Heading1","numberAt":1},{"kind":"p","style":"Heading1"},
          {"kind":"p","style":"Heading1","numberAt":4},{"kind":"p","style":"Heading1","numberList":1},
          {"kind":"table","rows":[[{"blocks":[{"kind":"p","style":"Heading1","numberList":1,"numberAt":2}]}]]}])",
      R"("headingNumbers":[{},{},{},{},{},{}],"headingLists":[[{},{},{},{},{},{}]])");
  // The first set starts at id 20 and the second at 21, so restarts take ids from 22 on. The first
  // heading restarts its set and gets 22, and the second follows it with 22; the third restarts
  // again and gets 23.
  EXPECT_EQ(count(xml, "<w:numId w:val=\"22\"/>"), 2u) << xml;
  EXPECT_EQ(count(xml, "<w:numId w:val=\"23\"/>"), 1u) << xml;
  // Both headings with numberList 1 count here, the top-level one and the one in the cell, whose
  // numberAt is ignored.
  EXPECT_EQ(count(xml, "<w:numId w:val=\"21\"/>"), 2u) << "a heading in a table cell takes no restart";
}

// Pins the list rules: the marker format picks the numbering id, levels are clamped, and indents
// are worked out from level and hang.
TEST(ExportBlocks, Lists) {
  struct Case {
    std::string block;
    // Each piece may stand anywhere in the body, so the order of items is not checked here.
    std::vector<std::string> pieces;
  };
  // Level 12 is held at 8, the deepest w:ilvl Word knows, and markerHidden moves that item to
  // numbering id 1000. An item that gives its own hang gets a full w:ind: level 3 stands at 720 *
  // (3 + 1) = 2880 twips and 9 pt hangs by 180. An indent of -100 pt is raised to 0 and the hang
  // stays at 360. An item keeps the style "Heading+2", but "Heading7" is replaced by
  // ListParagraph.
  std::vector<Case> cases = {
      {R"({"kind":"list","ordered":true,"listFormat":"upperRoman","items":[{"runs":[{"text":"a"}]},{"level":1}]})",
       {"<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"6\"/></w:numPr>", "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"6\"/></w:numPr>"}},
      {R"({"kind":"list","items":[{},{"level":12,"markerHidden":true}]})",
       {"<w:numPr><w:ilvl w:val=\"8\"/><w:numId w:val=\"1000\"/></w:numPr>"}},
      {R"({"kind":"list","items":[{"level":3,"hangPt":9}]})",
       {"<w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"3\"/><w:numId w:val=\"1\"/></w:numPr><w:ind "
        "w:left=\"2880\" w:hanging=\"180\"/></w:pPr>"}},
      {R"({"kind":"list","items":[{"indentPt":-100}]})", {"<w:ind w:left=\"0\" w:hanging=\"360\"/>"}},
      {R"({"kind":"list","items":[{"style":"Heading+2"},{"style":"Heading7"}]})",
       {"<w:pStyle w:val=\"Heading+2\"/>", "<w:pStyle w:val=\"ListParagraph\"/>"}},
      {R"({"kind":"list","items":[{"runs":[{"text":"go","link":"https://x"}]}]})",
       {"<w:hyperlink r:id=\"rId10\"><w:r><w:rPr><w:color w:val=\"C23049\"/><w:u w:val=\"single\"/></w:rPr><w:t xml:space=\"preserve\">go</w:t></w:r></w:hyperlink>"}},
  };
  for (const auto& c : cases) {
    std::string xml = body_of("[" + c.block + "]");
    for (const auto& piece : c.pieces) EXPECT_TRUE(contains(xml, piece)) << c.block << "\n" << xml;
  }
}

// A link whose target Word would run or open from the disk goes out as its text alone, in a
// list item as in a paragraph; a web or mail link goes out as a link in both.
TEST(ExportBlocks, OnlySafeLinkTargetsBecomeLinks) {
  struct Case {
    const char* target;
    bool linked;
  };
  const Case cases[] = {{"javascript:alert(1)", false}, {"file:///etc/passwd", false}, {"https://x.example/", true}};
  for (const char* block : {R"({"kind":"p","runs":[{"text":"go","link":"TARGET"}]})",
                            R"({"kind":"list","items":[{"runs":[{"text":"go","link":"TARGET"}]}]})"}) {
    for (const Case& c : cases) {
      std::string json = block;
      // The placeholder is six characters long and stands once in each block, so a single replace
      // is enough.
      json.replace(json.find("TARGET"), 6, c.target);
      auto list = entries(doc(R"({"blocks":[)" + json + "]}"));
      std::string xml = part(list, "word/document.xml");
      // The body names a link by relationship id alone; its target stands in this part. Both are
      // checked, so that a refused target does not stay behind in the relationships after the link
      // itself is gone.
      std::string rels = part(list, "word/_rels/document.xml.rels");
      EXPECT_EQ(contains(xml, "<w:hyperlink"), c.linked) << json;
      EXPECT_EQ(contains(rels, c.target), c.linked) << json << "\n" << rels;
      EXPECT_TRUE(contains(xml, ">go</w:t>")) << "the text stays: " << json;
    }
  }
}

// Pins the blocks with a fixed form and the numbering of captions. A block with nothing to show
// writes nothing at all, but an empty text box still writes its frame.
TEST(ExportBlocks, FixedBlocksAndCaptions) {
  struct Case {
    std::string blocks;
    std::string expected;
  };
  // A rule ignores its runs. Equation markup loses the line breaks around it before it is wrapped
  // in m:oMathPara; markup with an unknown element is given up whole, and the tex source goes out
  // as escaped text in its place. With neither markup nor tex, the body stays empty.
  std::vector<Case> cases = {
      {R"([{"kind":"rule","runs":[{"text":"gone"}]}])",
       "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"C9D0DC\"/></w:pBdr></w:pPr></w:p>"},
      {R"([{"kind":"pagebreak"}])", "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"},
      {R"([{"kind":"equation","omml":"\n<m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>\n","tex":"x"}])",
       "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><m:oMathPara><m:oMath><m:r><m:t>x</m:t></m:r></m:oMath></m:oMathPara></w:p>"},
      {R"([{"kind":"equation","omml":"<m:oMath><bad/></m:oMath>","tex":"a<b"}])",
       "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t xml:space=\"preserve\">a&lt;b</w:t></w:r></w:p>"},
      {R"([{"kind":"equation"}])", ""},
      {R"([{"kind":"image","data":""}])", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(body_of(c.blocks), c.expected) << c.blocks;
  // The text box goes straight to write_block with its own fresh state, relationships and media
  // list, so no document numbering or earlier block affects the result.
  docx::ExportRels rels;
  docx::MediaList media;
  docx::Block textbox = docx::new_block();
  textbox.kind = "textbox";
  docx::DocxExportState state;
  const std::string empty_box = docx::write_block(state, textbox, rels, media, 9000);
  EXPECT_TRUE(empty_box.starts_with("<w:p><w:r><mc:AlternateContent")) << empty_box;
  EXPECT_TRUE(contains(empty_box, "<w:txbxContent><w:p/></w:txbxContent>")) << "an empty box still holds a paragraph";
  EXPECT_TRUE(empty_box.ends_with("</w:r></w:p>")) << empty_box;

  // Figures and tables count apart: One and Two become Figure 1 and 2, and Three becomes Table 1.
  // The last paragraph refers to f2, the caption that has an id.
  std::string captions = body_of(
      R"([{"kind":"p","style":"Caption","captionKind":"figure","runs":[{"text":"One"}]},
          {"kind":"p","style":"Caption","captionKind":"figure","id":"f2","runs":[{"text":"Two"}]},
          {"kind":"p","style":"Caption","captionKind":"table","runs":[{"text":"Three"}]},
          {"kind":"p","runs":[{"text":"see","xref":"f2","xrefShow":"number"}]}])");
  EXPECT_TRUE(contains(captions, "<w:r><w:t xml:space=\"preserve\">Figure </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> SEQ Figure \\* ARABIC </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"));
  EXPECT_TRUE(contains(captions, "<w:t>2</w:t>"));
  EXPECT_TRUE(contains(captions, "SEQ Table \\* ARABIC </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t>"));
  // The caption with an id gets three bookmarks: _Reff2 around label and number, _Reff2_n inside
  // it around the number alone, and _Reff2_t for the text after them. The first caption has no id
  // and takes no bookmark, so the ids here start at 1.
  EXPECT_TRUE(contains(captions, "<w:bookmarkStart w:id=\"1\" w:name=\"_Reff2\"/><w:r><w:t xml:space=\"preserve\">Figure </w:t></w:r><w:bookmarkStart w:id=\"2\" w:name=\"_Reff2_n\"/>"));
  EXPECT_TRUE(contains(captions, "<w:bookmarkEnd w:id=\"2\"/><w:bookmarkEnd w:id=\"1\"/><w:bookmarkStart w:id=\"3\" w:name=\"_Reff2_t\"/>"));
  // A reference that shows the number points at the inner bookmark; the outer one would bring the
  // word "Figure" along.
  EXPECT_TRUE(contains(captions, "<w:instrText xml:space=\"preserve\"> REF _Reff2_n \\h </w:instrText>"));
  // A second export numbers them the same way.
  EXPECT_EQ(captions, body_of(R"([{"kind":"p","style":"Caption","captionKind":"figure","runs":[{"text":"One"}]},
          {"kind":"p","style":"Caption","captionKind":"figure","id":"f2","runs":[{"text":"Two"}]},
          {"kind":"p","style":"Caption","captionKind":"table","runs":[{"text":"Three"}]},
          {"kind":"p","runs":[{"text":"see","xref":"f2","xrefShow":"number"}]}])"));
}

// Pins which blocks become reference targets, how their bookmarks are named, and which field a
// reference turns into. Bookmark names must be unique in the document, so the cases are mostly
// about ids that would end up with the same name.
TEST(ExportBlocks, CrossReferencesAndContentsBookmarks) {
  struct Case {
    const char* what;
    std::string blocks;
    // Pieces that must be in the body, and below them pieces that must not.
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  // Characters such as "-", "." and spaces become underscores, so "a-b" and "a.b" both want
  // _Refa_b and the second gets _Refa_b1. A caption's derived names count as taken too: caption
  // "a" holds _Refa_n, so the paragraph with id "a_n" gets _Refa_n1. Each target uses up three
  // bookmark ids even if it is no caption, which is why the second one starts at 4. Contents
  // bookmarks count from 100000, well apart from those; a name that is malformed or already used
  // takes no id, so 100002 must not appear.
  std::vector<Case> cases = {
      {"safe names and numbers",
       R"([{"kind":"p","id":"01HXYZ-a b"},{"kind":"p","id":"q"},{"kind":"p","runs":[{"text":"r","xref":"01HXYZ-a b","xrefShow":"label"},{"text":"s","xref":"q","xrefShow":"page"}]}])",
       {"<w:bookmarkStart w:id=\"1\" w:name=\"_Ref01HXYZ_a_b\"/>", "<w:bookmarkStart w:id=\"4\" w:name=\"_Refq\"/>",
        "> REF _Ref01HXYZ_a_b \\h <", "> PAGEREF _Refq \\h <"},
       {}},
      {"names that clash get numbers",
       R"([{"kind":"p","id":"a-b"},{"kind":"p","id":"a.b"},{"kind":"p","runs":[{"xref":"a-b","xrefShow":"label"},{"xref":"a.b","xrefShow":"label"}]}])",
       {"w:name=\"_Refa_b\"", "w:name=\"_Refa_b1\""},
       {}},
      {"a caption's number name is never another target's name",
       R"([{"kind":"p","id":"a","captionKind":"figure"},{"kind":"p","id":"a_n"},{"kind":"p","runs":[{"xref":"a","xrefShow":"label"},{"xref":"a_n","xrefShow":"label"}]}])",
       {"w:name=\"_Refa_n1\""},
       {}},
      {"number to a heading is plain text, hnumber a field",
       R"([{"kind":"p","style":"Heading1","id":"h"},{"kind":"p","runs":[{"text":"N","xref":"h","xrefShow":"number"},{"text":"H","xref":"h","xrefShow":"hnumber"}]}])",
       {"<w:r><w:t xml:space=\"preserve\">N</w:t></w:r>", "> REF _Refh \\r \\h <"},
       {}},
      {"a missing target and a list item are no targets",
       R"([{"kind":"list","items":[{"runs":[{"text":"i"}]}]},{"kind":"p","runs":[{"text":"gone","xref":"nowhere","xrefShow":"label"}]}])",
       {"<w:r><w:t xml:space=\"preserve\">gone</w:t></w:r>"},
       {"REF"}},
      {"a heading in a cell is a target",
       R"([{"kind":"table","rows":[[{"blocks":[{"kind":"p","style":"Heading2","id":"c"}]}]]},{"kind":"p","runs":[{"text":"x","xref":"c","xrefShow":"text"}]}])",
       {"<w:bookmarkStart w:id=\"1\" w:name=\"_Refc\"/>", "> REF _Refc \\h <"},
       {}},
      {"contents bookmarks: valid names once, in order, ended in reverse",
       R"([{"kind":"p","tocMarks":["_Toc123","_Toc-1","Toc5","_Toc9"]},{"kind":"p","tocMarks":["_Toc123"]}])",
       {"<w:bookmarkStart w:id=\"100000\" w:name=\"_Toc123\"/><w:bookmarkStart w:id=\"100001\" w:name=\"_Toc9\"/><w:bookmarkEnd "
        "w:id=\"100001\"/><w:bookmarkEnd w:id=\"100000\"/>"},
       {"_Toc-1", "Toc5", "w:id=\"100002\""}},
      {"a run's kept bookmark never takes a contents name",
       R"([{"kind":"p","tocMarks":["_Toc123"]},{"kind":"p","runs":[{"text":"k","mark":"_Toc123"}]}])",
       {"w:id=\"100000\""},
       {"w:id=\"200001\""}},
  };
  for (const auto& c : cases) {
    std::string xml = body_of(c.blocks);
    // The ">" before REF in some pieces ties the match to the start of the field's instruction; a
    // bare "REF" would also be found inside PAGEREF.
    for (const auto& piece : c.in) EXPECT_TRUE(contains(xml, piece)) << c.what << "\n" << xml;
    for (const auto& piece : c.out) EXPECT_FALSE(contains(xml, piece)) << c.what << "\n" << xml;
  }
}

// Takes a small Word file through import, export and import again, to see that an alignment set
// against the paragraph style survives the whole way.
TEST(ExportBlocks, ALeftParagraphOfAJustifiedWordStyleGoesBackLeft) {
  namespace t = quelt::test;
  // Normal is the default paragraph style here and is justified, so a paragraph that names no
  // style inherits that.
  const std::string styles = t::word_part(
      "w:styles", R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>)"
                  R"(<w:pPr><w:jc w:val="both"/></w:pPr></w:style>)");
  const std::string body_xml = R"(<w:p><w:pPr><w:jc w:val="left"/></w:pPr><w:r><w:t>Left</w:t></w:r></w:p>)"
                               R"(<w:p><w:r><w:t>Justified as its style</w:t></w:r></w:p>)";
  auto read = t::import_parts({{"word/document.xml", t::document_xml(body_xml)}, {"word/styles.xml", styles}});
  ASSERT_TRUE(read.has_value()) << read.error();
  const auto written = entries(*read);
  const std::string xml = body(*read);
  // The first closing tag divides the body: the left paragraph lies before it and the justified
  // one after it.
  const std::size_t split = xml.find("</w:p>");
  // Needed before the cuts below, as substr throws when given npos as its start.
  ASSERT_NE(split, std::string::npos) << xml;
  EXPECT_TRUE(contains(xml.substr(0, split), "<w:jc w:val=\"left\"/>")) << xml;
  // The second paragraph had no w:jc of its own in the source; the export writes the inherited
  // value on the paragraph itself.
  EXPECT_TRUE(contains(xml.substr(split), "<w:jc w:val=\"both\"/>")) << xml;

  // Read again, the saved file shows the same.
  t::Parts again;
  // The complete package goes back in, not just the body, so the exported styles take part in the
  // second reading.
  for (const auto& e : written) again.push_back({e.name, e.bytes});
  auto reread = t::import_parts(again);
  ASSERT_TRUE(reread.has_value()) << reread.error();
  // Stops here if the count is wrong, since both blocks are then reached by index.
  ASSERT_EQ(reread->blocks.size(), 2u);
  EXPECT_EQ(reread->blocks[0].align, "left");
  EXPECT_EQ(reread->blocks[1].align, "justify");
}

// Calls the small writers directly for limits and spellings that would be hard to see through a
// full document.
TEST(ExportBlocks, SmallWriters) {
  std::vector<docx::TabStop> tabs;
  for (int i = 0; i < 70; ++i) tabs.push_back({i * 10, "left", ""});
  // Of 70 valid stops, 64 are written. The space in the search text keeps the enclosing w:tabs
  // element out of the count.
  EXPECT_EQ(count(docx::write_tabs(tabs), "<w:tab "), 64u);
  EXPECT_EQ(docx::write_tabs({{10, "bar", "heavy"}}), "<w:tabs><w:tab w:val=\"bar\" w:leader=\"heavy\" w:pos=\"10\"/></w:tabs>");
  // An unknown leader drops the stop itself, not just the leader, and with no stop left there is
  // no empty w:tabs either.
  EXPECT_EQ(docx::write_tabs({{10, "left", "dots"}}), "");
  EXPECT_EQ(docx::write_justification("justify"), "<w:jc w:val=\"both\"/>");
  // The model's word is "justify"; "both" is Word's own spelling and is not accepted as input.
  EXPECT_EQ(docx::write_justification("both"), "");
  // Types are told by the leading bytes alone: the full eight for PNG, three for JPEG. GIF needs a
  // known version, so GIF90a gives none.
  EXPECT_EQ(docx::sniff_picture_type(std::string("\x89PNG\r\n\x1a\n", 8)), "image/png");
  EXPECT_EQ(docx::sniff_picture_type("\xFF\xD8\xFF"), "image/jpeg");
  EXPECT_EQ(docx::sniff_picture_type("GIF89a"), "image/gif");
  EXPECT_EQ(docx::sniff_picture_type("GIF90a"), std::nullopt);
  // A long run of FF bytes starts like a JPEG but lacks the D8 that must come second.
  EXPECT_EQ(docx::sniff_picture_type(std::string(65537, '\xFF')), std::nullopt);
}

}  // namespace
}  // namespace export_test

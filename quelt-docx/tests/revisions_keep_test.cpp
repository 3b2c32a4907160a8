// Word's tracked changes through the editor and back: the saved file holds the kinds the
// editor keeps as the original did, element by element, after the document went through
// the model's JSON as an edited one does (no source to give back).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "keep/keep.hpp"

namespace {

namespace docx = quelt::docx;

// Sends one body full of tracked changes through import, the model's JSON and export, then
// compares the revision elements of the saved word/document.xml with those cut straight from this
// text. Formatting and cell changes have to match byte for byte, while insertions, deletions and
// moves are compared by count, author and date. A few exact strings then pin where an element sits
// inside its parent. A second test hands text directly to the filter for kept changes, without a
// document around it. The ids run from 1 to 22 and some checks name them, so renumbering an
// element here means changing those strings too.
const char* const kBody =
    R"~(<w:p><w:r><w:t xml:space="preserve">Plain start. </w:t></w:r><w:ins w:id="1" w:author="Ann" w:date="2024-01-02T10:00:00Z"><w:r><w:t>inserted</w:t></w:r></w:ins><w:r><w:t xml:space="preserve"> and </w:t></w:r><w:del w:id="2" w:author="Bob" w:date="2024-01-03T11:00:00Z"><w:r><w:delText>deleted</w:delText></w:r></w:del></w:p>)~"
    R"~(<w:p><w:pPr><w:rPr><w:ins w:id="3" w:author="Ann" w:date="2024-01-02T10:00:00Z"/></w:rPr></w:pPr><w:r><w:t>Paragraph whose end was inserted</w:t></w:r></w:p>)~"
    R"~(<w:p><w:pPr><w:rPr><w:del w:id="4" w:author="Bob" w:date="2024-01-03T11:00:00Z"/></w:rPr></w:pPr><w:r><w:t>Paragraph whose end was deleted</w:t></w:r></w:p>)~"
    R"~(<w:p><w:moveFromRangeStart w:id="5" w:author="Cy" w:date="2024-01-04T09:00:00Z" w:name="move1"/><w:moveFrom w:id="6" w:author="Cy" w:date="2024-01-04T09:00:00Z"><w:r><w:t>moved text</w:t></w:r></w:moveFrom><w:moveFromRangeEnd w:id="5"/><w:r><w:t xml:space="preserve"> stays.</w:t></w:r></w:p>)~"
    R"~(<w:p><w:r><w:t xml:space="preserve">Here: </w:t></w:r><w:moveToRangeStart w:id="7" w:author="Cy" w:date="2024-01-04T09:00:00Z" w:name="move1"/><w:moveTo w:id="8" w:author="Cy" w:date="2024-01-04T09:00:00Z"><w:r><w:t>moved text</w:t></w:r></w:moveTo><w:moveToRangeEnd w:id="7"/></w:p>)~"
    R"~(<w:p><w:pPr><w:jc w:val="center"/><w:rPr><w:b/><w:rPrChange w:id="9" w:author="Dee" w:date="2024-01-05T08:00:00Z"><w:rPr/></w:rPrChange></w:rPr><w:pPrChange w:id="10" w:author="Dee" w:date="2024-01-05T08:00:00Z"><w:pPr><w:jc w:val="left"/></w:pPr></w:pPrChange></w:pPr><w:r><w:rPr><w:b/><w:rPrChange w:id="11" w:author="Dee" w:date="2024-01-05T08:00:00Z"><w:rPr><w:i/></w:rPr></w:rPrChange></w:rPr><w:t>Bold now, italic before</w:t></w:r><w:r><w:t xml:space="preserve"> then plain.</w:t></w:r></w:p>)~"
    R"~(<w:p><w:pPr><w:pStyle w:val="ListParagraph"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/><w:numberingChange w:id="12" w:author="Eve" w:date="2024-01-06T08:00:00Z" w:original="%1."/></w:numPr></w:pPr><w:r><w:t>A numbered item whose numbering changed</w:t></w:r></w:p>)~"
    R"~(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblPrChange w:id="13" w:author="Fay" w:date="2024-01-07T08:00:00Z"><w:tblPr><w:tblW w:w="5000" w:type="pct"/></w:tblPr></w:tblPrChange></w:tblPr><w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/><w:tblGridChange w:id="14"><w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="4000"/></w:tblGrid></w:tblGridChange></w:tblGrid>)~"
    R"~(<w:tr><w:trPr><w:cantSplit/><w:trPrChange w:id="15" w:author="Fay" w:date="2024-01-07T08:00:00Z"><w:trPr/></w:trPrChange></w:trPr><w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/><w:shd w:val="clear" w:color="auto" w:fill="FFFF00"/><w:tcPrChange w:id="16" w:author="Fay" w:date="2024-01-07T08:00:00Z"><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr></w:tcPrChange></w:tcPr><w:p><w:r><w:t>shaded now</w:t></w:r></w:p></w:tc><w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/><w:cellIns w:id="17" w:author="Gus" w:date="2024-01-08T08:00:00Z"/></w:tcPr><w:p><w:r><w:t>inserted cell</w:t></w:r></w:p></w:tc></w:tr>)~"
    R"~(<w:tr><w:trPr><w:ins w:id="18" w:author="Gus" w:date="2024-01-08T08:00:00Z"/></w:trPr><w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>inserted row</w:t></w:r></w:p></w:tc><w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/><w:cellDel w:id="19" w:author="Gus" w:date="2024-01-08T08:00:00Z"/></w:tcPr><w:p><w:r><w:t>deleted cell</w:t></w:r></w:p></w:tc></w:tr>)~"
    R"~(<w:tr><w:trPr><w:del w:id="20" w:author="Hal" w:date="2024-01-09T08:00:00Z"/></w:trPr><w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>deleted row</w:t></w:r></w:p></w:tc><w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/><w:cellMerge w:id="21" w:author="Hal" w:date="2024-01-09T08:00:00Z" w:vMerge="cont"/></w:tcPr><w:p><w:r><w:t>merge</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)~"
    R"~(<w:p><w:r><w:t>Another paragraph, the one a user edits.</w:t></w:r></w:p>)~"
    R"~(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/><w:sectPrChange w:id="22" w:author="Ivy" w:date="2024-01-10T08:00:00Z"><w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr></w:sectPrChange></w:sectPr>)~";

// Gives numId 1, which the numbered item in kBody refers to, a definition through abstractNum 0.
// The middle piece needs the ~ delimiter because its value %1) is followed by a quote, and that
// pair would end a plain raw string early.
const char* const kNumbering =
    R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>)"
    R"~(<w:lvlText w:val="%1)"/><w:lvlJc w:val="left"/></w:lvl></w:abstractNum>)~"
    R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)";

// Each element of that kind as written, in order.
std::vector<std::string> elements(const std::string& xml, const std::string& kind) {
  // Works on the raw text without parsing it, so that the comparison sees the exact bytes. This
  // relies on input where no attribute value holds a '>', each opened element has its closing tag,
  // and no element contains another of its own kind; a nested one would end the outer one too
  // early.
  std::vector<std::string> out;
  // The character after the name has to be a space, a slash or '>'. Without it "del" would also
  // find w:delText, and "moveFrom" would also find w:moveFromRangeStart and w:moveFromRangeEnd.
  const std::regex open("<w:" + kind + "[ />]");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), open); it != std::sregex_iterator(); ++it) {
    const std::size_t at = static_cast<std::size_t>(it->position());
    const std::size_t tag_end = xml.find('>', at);
    std::size_t end = tag_end + 1;
    // A slash before the '>' means the element ends with its own tag, as the inserted paragraph
    // mark does. Otherwise it runs through the first closing tag of that kind; the 5 counts the
    // characters of "</w:" and ">" around the name, so for "ins" the end lies 3 + 5 = 8 characters
    // past the start of the closing tag.
    if (xml[tag_end - 1] != '/') end = xml.find("</w:" + kind + ">", at) + kind.size() + 5;
    out.push_back(xml.substr(at, end - at));
  }
  return out;
}

docx::Document saved_again(const docx::Document& read) {
  // An edited document comes back from the page as JSON and is written from the model.
  auto again = docx::document_from_text(docx::document_to_json(read));
  // An ASSERT can't be used in a function that returns a value, so a failed parse is recorded here
  // and the function goes on with an empty document. The comparisons in the caller then fail as
  // well instead of reading a missing value.
  EXPECT_TRUE(again.has_value()) << (again ? "" : again.error());
  docx::Document d = again.value_or(docx::Document{});
  // Drops what the model still holds of the original file, so that the changes found in the saved
  // text have come through the model and not from source parts handed back as they were.
  d.sourceParts.clear();
  d.sourceUnedited = false;
  return d;
}

TEST(KeptRevisions, EveryKindGoesBackAsItCame) {
  // The numbering part goes in with the body because one paragraph points at numId 1 and carries a
  // numberingChange inside its w:numPr.
  const docx::Document read = quelt::test::import_body(kBody, {{"word/numbering.xml", quelt::test::word_part("w:numbering", kNumbering)}});
  const std::string saved = export_test::part(export_test::entries(saved_again(read)), "word/document.xml");
  // The expected side is the literal itself, not a second reading of it, so a change lost on
  // import shows up as a difference too.
  const std::string original = kBody;
  // Property changes of runs, paragraphs, their marks, numbering and tables, and cells'
  // changes: the same elements, byte for byte.
  for (const std::string kind : {"rPrChange", "pPrChange", "numberingChange", "tblPrChange", "tblGridChange", "trPrChange",
                                 "tcPrChange", "cellIns", "cellDel", "cellMerge"}) {
    SCOPED_TRACE(kind);
    // Order counts as well as content: for rPrChange both lists must hold id 9, from the paragraph
    // mark, and then id 11, from the run. Each kind listed occurs at least once in kBody, so two
    // empty lists can't pass for a match.
    EXPECT_EQ(elements(saved, kind), elements(original, kind));
  }
  // Text and marks inserted, deleted and moved, and rows inserted and deleted: as many, each
  // with its author and date.
  for (const std::string kind : {"ins", "del", "moveFrom", "moveTo", "moveFromRangeStart", "moveToRangeStart"}) {
    SCOPED_TRACE(kind);
    // Reduces each element to its author and date and leaves ids and content out of the
    // comparison. An element without that pair adds an empty text instead of being skipped, so the
    // lists still differ when the counts do. For "ins" the original gives three entries: a run, a
    // paragraph mark and a table row.
    auto who = [](const std::vector<std::string>& list) {
      std::vector<std::string> out;
      const std::regex by(R"~(w:author="[^"]*" w:date="[^"]*")~");
      for (const auto& e : list) {
        std::smatch m;
        // Only the opening tag is searched, so the author of a change nested inside can't stand in
        // for one missing on the element itself.
        const std::string tag = e.substr(0, e.find('>'));
        out.push_back(std::regex_search(tag, m, by) ? m.str() : "");
      }
      return out;
    };
    EXPECT_EQ(who(elements(saved, kind)), who(elements(original, kind)));
  }
  // The row's own property has to come before its change record, as in kBody.
  EXPECT_TRUE(export_test::contains(saved, R"(<w:trPr><w:cantSplit/><w:trPrChange )"));
  // Each in its place: the run's last in its w:rPr, the mark's in the paragraph's w:rPr before
  // the paragraph's own, the numbering's in w:numPr.
  EXPECT_TRUE(export_test::contains(saved, R"(<w:rPrChange w:id="11" w:author="Dee" w:date="2024-01-05T08:00:00Z"><w:rPr><w:i/></w:rPr></w:rPrChange></w:rPr><w:t)")) << saved;
  // The expected text has the change directly after the opening w:rPr, without the w:b that kBody
  // puts on this paragraph mark. The paragraph's own pPrChange must follow as soon as that w:rPr
  // closes.
  EXPECT_TRUE(export_test::contains(saved, R"(<w:rPr><w:rPrChange w:id="9" w:author="Dee" w:date="2024-01-05T08:00:00Z"><w:rPr/></w:rPrChange></w:rPr><w:pPrChange w:id="10" )")) << saved;
  EXPECT_TRUE(export_test::contains(saved, R"(<w:numberingChange w:id="12" w:author="Eve" w:date="2024-01-06T08:00:00Z" w:original="%1."/></w:numPr>)")) << saved;
  // Row insertions and deletions share their element names with those of text, so the comparison
  // by author above can't tell where they ended up. These two strings tie ids 18 and 20 to w:trPr,
  // as its first child.
  EXPECT_TRUE(export_test::contains(saved, R"(<w:trPr><w:ins w:id="18" )"));
  EXPECT_TRUE(export_test::contains(saved, R"(<w:trPr><w:del w:id="20" )"));
}

// A kept change travels only as WordprocessingML that reads: one naming a relationship, or
// that the page hands back broken, is left out; the rest of the text still goes.
TEST(KeptRevisions, OnlyWellFormedWordElementsTravel) {
  // One call to the filter: the text handed in and what should come out, where an empty result
  // means that nothing is kept.
  struct Case {
    const char* name;
    std::string text;
    std::string written;
  };
  // The one well-formed change the cases build on; where it is expected to survive, it must come
  // back unaltered.
  const std::string change = R"(<w:rPrChange w:id="1" w:author="A" w:date="D"><w:rPr><w:b/></w:rPr></w:rPrChange>)";
  // Two outcomes are kept apart here. A well-formed element of a kind not asked for is dropped
  // alone, and the change after it survives. Text that is broken or reaches outside the Word
  // namespace gives nothing at all: in the last case the stray closing tag also costs the good
  // change in front of it.
  for (const auto& c : std::vector<Case>{
           {"one change", change, change},
           {"other kinds left out", R"(<w:pPrChange w:id="2"/>)" + change, change},
           {"a relationship", R"(<w:rPrChange w:id="1" r:id="rId9"/>)", ""},
           {"another namespace inside", R"(<w:rPrChange w:id="1"><w:rPr><v:shape/></w:rPr></w:rPrChange>)", ""},
           {"not closed", R"(<w:rPrChange w:id="1"><w:rPr>)", ""},
           {"markup after it", change + "</k><x>", ""},
       }) {
    SCOPED_TRACE(c.name);
    // The second argument lists the element names to keep, prefix included; that list is why the
    // w:pPrChange of the second case is left out.
    EXPECT_EQ(docx::kept_revisions(c.text, {"w:rPrChange"}), c.written);
  }
}

}  // namespace

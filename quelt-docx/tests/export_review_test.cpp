// The export's set-up and the run rewrites: notes, tracked changes, comments and the
// state that every export starts afresh.
#include <gtest/gtest.h>

#include "export/bookmarks.hpp"
#include "export/comments.hpp"
#include "export/runs.hpp"
#include "export/setup.hpp"
#include "export/notes.hpp"
#include "export/numbering.hpp"
#include "export_test_support.hpp"
#include "xmllint.hpp"

namespace export_test {
namespace {

// Footnotes and endnotes are counted separately in the order of their references, so n3 is the
// second footnote although it is the third note.
TEST(ExportNotes, LabelsAndParts) {
  auto d = doc(R"({"blocks":[{"kind":"p","runs":[{"text":"a","noteId":"n1"},{"text":"b","noteId":"n2"},{"text":"c","noteId":"n3"},
                                                   {"text":"gone","noteId":"missing"},{"text":"stays"}]}],
      "notes":[{"id":"n1","kind":"foot","runs":[{"text":"a"},{"br":true},{"text":"b"}]},
               {"id":"n2","kind":"end","runs":[]},
               {"id":"n3","kind":"foot","runs":[{"text":"L","link":"https://x"},{"text":"ref","noteId":"n1"}]}]})");
  docx::DocxExportState state;
  // The call fills the state and also returns working data for this one export, here the label of
  // each note: a letter for its kind, a colon and its number.
  auto locals = docx::fill_export_state(state, d);
  EXPECT_EQ(locals.noteLabels.at("n1"), "f:1");
  EXPECT_EQ(locals.noteLabels.at("n2"), "e:1");
  EXPECT_EQ(locals.noteLabels.at("n3"), "f:2");
  auto list = entries(d);
  std::string xml = body(d);
  // The number in the label is the id in the body: n3 has f:2 and so refers to footnote 2.
  EXPECT_TRUE(contains(xml, "<w:footnoteReference w:id=\"2\"/>"));
  EXPECT_TRUE(contains(xml, "<w:endnoteReference w:id=\"1\"/>"));
  // A run whose noteId names no note disappears together with its text; the run after it is
  // untouched.
  EXPECT_FALSE(contains(xml, "gone"));
  EXPECT_TRUE(contains(xml, "stays"));

  std::string foot = part(list, "word/footnotes.xml");
  EXPECT_EQ(xmllint(foot), "");
  // The separator takes the id -1, which leaves 1 free for the first real footnote.
  EXPECT_TRUE(contains(foot, "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
                             "w:lineRule=\"auto\"/></w:pPr><w:r><w:separator/></w:r></w:p></w:footnote>"));
  // A break in a note starts a new paragraph instead of a w:br. Each paragraph repeats the note
  // style, but the mark and the space after it appear only in the first.
  EXPECT_TRUE(contains(foot, "<w:footnote w:id=\"1\"><w:p><w:pPr><w:pStyle w:val=\"FootnoteText\"/></w:pPr><w:r><w:rPr><w:rStyle "
                             "w:val=\"FootnoteReference\"/></w:rPr><w:footnoteRef/></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r><w:r><w:t "
                             "xml:space=\"preserve\">a</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val=\"FootnoteText\"/></w:pPr><w:r><w:t "
                             "xml:space=\"preserve\">b</w:t></w:r></w:p></w:footnote>"));
  // A link in a note is a link of the notes part, in the link's look; a note reference inside
  // a note is left out.
  EXPECT_TRUE(contains(foot, "<w:hyperlink r:id=\"rId10\"><w:r><w:rPr><w:color w:val=\"C23049\"/><w:u w:val=\"single\"/></w:rPr>"
                             "<w:t xml:space=\"preserve\">L</w:t></w:r></w:hyperlink></w:p></w:footnote>"));
  // The link belongs to the footnotes part, so its relationship must be in that part's own list
  // and not in the document's.
  EXPECT_TRUE(contains(part(list, "word/_rels/footnotes.xml.rels"), "Id=\"rId10\""));
  EXPECT_FALSE(contains(foot, ">ref<"));
  std::string end = part(list, "word/endnotes.xml");
  // A note without runs still gets a paragraph with its mark and the space.
  EXPECT_TRUE(contains(end, "<w:endnote w:id=\"1\"><w:p><w:pPr><w:pStyle w:val=\"EndnoteText\"/></w:pPr><w:r><w:rPr><w:rStyle "
                            "w:val=\"EndnoteReference\"/></w:rPr><w:endnoteRef/></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r></w:p></w:endnote>"));
}

// The space between a note's mark and its text is written once, whether or not the text
// brought its own (as text read from a Word file does).
TEST(ExportNotes, OneSpaceAfterTheMark) {
  struct Case {
    const char* runs;
    // The exact XML expected right behind the mark, not just somewhere in the note.
    const char* after_mark;
  };
  const std::string mark = "<w:footnoteRef/></w:r>";
  // The space is added unless the note's first text that is not empty already begins with white
  // space. In the third row that text starts with a tab behind an empty run, so the empty run
  // follows the mark directly. In the fourth the break comes first, so the space stands alone in
  // the first paragraph.
  for (const auto& c : std::vector<Case>{
           {R"([{"text":"Hello"}])", R"(<w:r><w:t xml:space="preserve"> </w:t></w:r><w:r><w:t xml:space="preserve">Hello</w:t></w:r>)"},
           {R"([{"text":" Hello"}])", R"(<w:r><w:t xml:space="preserve"> Hello</w:t></w:r>)"},
           {R"([{"text":""},{"text":"\tHello"}])", R"(<w:r><w:t xml:space="preserve"></w:t></w:r>)"},
           {R"([{"br":true},{"text":" x"}])", R"(<w:r><w:t xml:space="preserve"> </w:t></w:r></w:p>)"},
           {R"([])", R"(<w:r><w:t xml:space="preserve"> </w:t></w:r></w:p>)"},
       }) {
    auto d = doc(std::string(R"({"blocks":[{"kind":"p","runs":[{"text":"a","noteId":"n"}]}],"notes":[{"id":"n","kind":"foot","runs":)") + c.runs + "}]}");
    std::string foot = part(entries(d), "word/footnotes.xml");
    EXPECT_EQ(xmllint(foot), "") << c.runs;
    auto at = foot.find(mark);
    // The substr below needs a real position; npos plus the mark's length would wrap to a small
    // offset.
    ASSERT_NE(at, std::string::npos) << c.runs;
    EXPECT_EQ(foot.substr(at + mark.size(), std::string_view(c.after_mark).size()), c.after_mark) << c.runs;
  }
}

TEST(ExportReview, ChangeRecordsAndCommentNumbers) {
  // A record joins kind, number, author and date in that order. The number is the change's place
  // in the list counted from 1, a missing author leaves an empty field, and a missing date gets a
  // fixed one. Kinds are matched exactly, so "Del" and "format" both turn into ins.
  auto records = docx::make_change_records(
      doc(R"({"changes":[{"id":"a","kind":"del","author":"A","at":"T"},{"id":"b","kind":"ins"},{"id":"c","kind":"Del"},{"id":"d","kind":"format"}]})").changes);
  const std::string s(1, docx::kChangeFieldSeparator);
  EXPECT_EQ(records.at("a"), "del" + s + "1" + s + "A" + s + "T");
  EXPECT_EQ(records.at("b"), "ins" + s + "2" + s + s + "2026-01-01T00:00:00Z");
  EXPECT_TRUE(records.at("c").starts_with("ins" + s + "3"));
  EXPECT_TRUE(records.at("d").starts_with("ins" + s + "4"));

  // Numbers start at 0 and run through a thread before the next one begins: t1, r1, r2, then t2.
  // The thread's entry lists its own number followed by those of its replies.
  auto numbers = docx::number_comments(doc(R"({"comments":[{"id":"t1","replies":[{"id":"r1"},{"id":"r2"}]},{"id":"t2"}]})").comments);
  EXPECT_EQ(numbers.numbers.at("t1"), 0u);
  EXPECT_EQ(numbers.numbers.at("r2"), 2u);
  EXPECT_EQ(numbers.numbers.at("t2"), 3u);
  EXPECT_EQ(numbers.threads.at("t1"), (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(ExportReview, CommentRangesAndMarks) {
  // Naming t1 on a run marks the whole thread, so numbers 0, 1 and 2 open together at "a". The
  // thread is named again at "b" and "c", so its ranges stay open across the paragraph end and
  // close after "c", where only t2 has to open. The id "nobody" matches no comment and adds
  // nothing.
  auto xml = body(doc(R"({"comments":[{"id":"t1","replies":[{"id":"r1"},{"id":"r2"}]},{"id":"t2"}],
      "blocks":[{"kind":"p","runs":[{"text":"a","comments":["t1"]},{"text":"b","comments":["t1","r1"]}]},
                {"kind":"p","runs":[{"text":"c","comments":["t1","t2","nobody"]}]}]})"));
  EXPECT_TRUE(contains(xml, "<w:commentRangeStart w:id=\"0\"/><w:commentRangeStart w:id=\"1\"/><w:commentRangeStart w:id=\"2\"/><w:r><w:t xml:space=\"preserve\">a</w:t></w:r><w:r><w:t "
                         "xml:space=\"preserve\">b</w:t></w:r></w:p>")) << "the middle run carries no marks";
  EXPECT_TRUE(contains(xml, "<w:commentRangeStart w:id=\"3\"/><w:r><w:t xml:space=\"preserve\">c</w:t></w:r><w:commentRangeEnd w:id=\"0\"/>"));
  // One reference for each of the four comment numbers, even though t1 is named on three runs.
  EXPECT_EQ(count(xml, "<w:commentReference "), 4u);
}

TEST(ExportReview, CommentsParts) {
  // The entries cover a text of two lines, a blank author, a paragraph id used twice, one that is
  // out of range and a comment id that occurs twice.
  auto list = entries(doc(R"({"comments":[
      {"id":"t1","author":"Ann  Lee","text":"a\nb","resolved":true,"para":"1a2b3c4d","replies":[{"id":"r1","author":" ","text":"","para":"1a2b3c4d"}]},
      {"id":"t2","author":"Émile","at":"2020-01-01T00:00:00Z","text":"x","para":"80000000"},
      {"id":"t2","author":"twin","text":"same id"}]})"));
  std::string comments = part(list, "word/comments.xml");
  std::string extended = part(list, "word/commentsExtended.xml");
  EXPECT_EQ(xmllint(comments), "");
  EXPECT_EQ(xmllint(extended), "");
  // The line break gives two paragraphs, and the paragraph id goes on the last one, in upper case.
  // The two spaces in the author's name do not disturb the initials.
  EXPECT_TRUE(contains(comments, "<w:comment w:id=\"0\" w:author=\"Ann  Lee\" w:date=\"2026-01-01T00:00:00Z\" w:initials=\"AL\"><w:p><w:pPr><w:pStyle "
                                 "w:val=\"CommentText\"/></w:pPr><w:r><w:rPr><w:rStyle w:val=\"CommentReference\"/></w:rPr><w:annotationRef/></w:r><w:r><w:t "
                                 "xml:space=\"preserve\">a</w:t></w:r></w:p><w:p w14:paraId=\"1A2B3C4D\"><w:pPr>"));
  // The reply asks for the id its parent already has, so it gets 10000000 plus its own number,
  // here 1. An author of blanks gives empty initials.
  EXPECT_TRUE(contains(comments, "<w:comment w:id=\"1\" w:author=\" \" w:date=\"2026-01-01T00:00:00Z\" w:initials=\"\"><w:p w14:paraId=\"10000001\">"));
  // The initial is a whole character, although this letter takes two bytes in UTF-8.
  EXPECT_TRUE(contains(comments, "w:initials=\"É\""));
  // The suffix 3 is the comment's number: the two t2 entries are third and fourth when counted
  // from 0, and the later number is the one that stays.
  EXPECT_TRUE(contains(comments, "w14:paraId=\"10000003\"")) << "80000000 is too large; a repeated id keeps one number";
  EXPECT_EQ(count(comments, "<w:comment "), 3u) << "each comment number is written once";
  // The extended part refers to comments by paragraph id, not by number, so these ids must match
  // the ones in the comments part. Only the thread's head was resolved; the reply has done 0.
  EXPECT_TRUE(contains(extended, "<w15:commentEx w15:paraId=\"1A2B3C4D\" w15:done=\"1\"/><w15:commentEx w15:paraId=\"10000001\" "
                                 "w15:paraIdParent=\"1A2B3C4D\" w15:done=\"0\"/>"));
}

TEST(ExportReview, ParagraphIdsAreFree) {
  std::unordered_map<std::uint32_t, std::string> ids;
  // Holds the ids already given out. The calls below add to it, which is why asking for the same
  // id twice ends differently the second time.
  std::unordered_set<std::string> used = {"10000005"};
  // Seven digits are not a valid id, so one is made: 10000000 plus 5, in hexadecimal. That is
  // taken, and the next try adds 1000000 to give 11000005.
  docx::assign_comment_para_ids(ids, used, 5, "0a1b2c3");
  EXPECT_EQ(ids.at(5), "11000005");
  docx::assign_comment_para_ids(ids, used, 6, "0a1b2c3d");
  EXPECT_EQ(ids.at(6), "0A1B2C3D");
  // Letter case makes no difference: this is the id comment 6 just received, so comment 7 gets a
  // made one.
  docx::assign_comment_para_ids(ids, used, 7, "0A1B2C3D");
  EXPECT_EQ(ids.at(7), "10000007");
  // Every made candidate taken: the next free id after them.
  std::unordered_set<std::string> full;
  // Blocks each id a made candidate for number 9 can have. The 128 steps change only the top byte,
  // and the mask keeps it at 7F or less: step 112 gives 80000009, which becomes 00000009.
  for (std::uint32_t k = 0; k < 128; ++k) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", (k * 0x1000000u + 0x10000009u) & 0x7FFFFFFFu);
    full.insert(buffer);
  }
  std::unordered_map<std::uint32_t, std::string> more;
  docx::assign_comment_para_ids(more, full, 9, "");
  // With those candidates gone, the search goes on from 10000009 by one.
  EXPECT_EQ(more.at(9), "1000000A");
}

// Deletions, comment anchors and citations in table cells and notes are written as
// such, never as live text.
TEST(ExportReview, ChangesInCellsAndNotesStayChanges) {
  // The same deletion is used in a cell's own runs, in a paragraph nested in a cell and in a
  // footnote, so each way of reaching runs is covered.
  auto d = doc(R"({"changes":[{"id":"c1","kind":"del","author":"A"},{"id":"c2","kind":"ins","author":"B"}],
      "comments":[{"id":"t1"}],
      "blocks":[{"kind":"table","rows":[[{"runs":[{"text":"cellrun","change":"c1"}]},
                                         {"blocks":[{"kind":"p","runs":[{"text":"nested","change":"c1","comments":["t1"]}]},
                                                    {"kind":"list","items":[{"runs":[{"text":"item","change":"c2"}]}]}]}]]},
                {"kind":"p","runs":[{"text":"n","noteId":"f"}]}],
      "notes":[{"id":"f","kind":"foot","runs":[{"text":"in note","change":"c1"}]}]})");
  auto list = entries(d);
  std::string xml = part(list, "word/document.xml");
  // c1 is first in the list of changes and gets w:id 1; each place that uses it repeats that
  // number, author and date.
  EXPECT_TRUE(contains(xml, "<w:del w:id=\"1\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"><w:r><w:delText xml:space=\"preserve\">cellrun</w:delText>"));
  // The comment's range encloses the deletion, so its start and end stand outside w:del.
  EXPECT_TRUE(contains(xml, "<w:commentRangeStart w:id=\"0\"/><w:del w:id=\"1\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"><w:r><w:delText xml:space=\"preserve\">nested</w:delText></w:r></w:del><w:commentRangeEnd w:id=\"0\"/>"));
  EXPECT_TRUE(contains(xml, "<w:ins w:id=\"2\" w:author=\"B\""));
  // Deleted text belongs in w:delText; in a w:t it would be read as text that is still there.
  EXPECT_FALSE(contains(xml, "<w:t xml:space=\"preserve\">nested"));
  EXPECT_TRUE(contains(part(list, "word/footnotes.xml"), "<w:del w:id=\"1\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"><w:r><w:delText xml:space=\"preserve\">in note</w:delText>"));
  // A link in a change: the change sits inside the link, where Word's schema allows it.
  const std::string linked = part(entries(doc(R"({"changes":[{"id":"c1","kind":"del","author":"A"},{"id":"c2","kind":"ins","author":"B"}],
      "blocks":[{"kind":"list","items":[{"runs":[{"text":"gone ","change":"c1"},{"text":"tilaka","link":"https://example.org/","change":"c1"}]}]},
                {"kind":"p","runs":[{"text":"new","link":"https://example.org/","change":"c2"}]}]})")),
                                  "word/document.xml");
  EXPECT_EQ(xmllint(linked), "");
  // The quote and bracket at the front close the hyperlink's opening tag, so this shows the change
  // as the first thing inside the link.
  EXPECT_TRUE(contains(linked, "\"><w:del w:id=\"1\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"><w:r><w:rPr>")) << linked;
  EXPECT_TRUE(contains(linked, "tilaka</w:delText></w:r></w:del></w:hyperlink>")) << linked;
  EXPECT_TRUE(contains(linked, "\"><w:ins w:id=\"2\" w:author=\"B\"")) << linked;
  EXPECT_FALSE(contains(linked, "\"><w:hyperlink ")) << "no link inside a change";
  // A run without a change is no change, even beside a change with an empty id.
  EXPECT_EQ(body(doc(R"({"changes":[{"id":"","kind":"del"}],"blocks":[{"kind":"p","runs":[{"text":"x"}]}]})")),
            "<w:p><w:pPr><w:pStyle w:val=\"Body\"/></w:pPr><w:r><w:t xml:space=\"preserve\">x</w:t></w:r></w:p>");
  // A change id that names no change is dropped.
  EXPECT_TRUE(contains(body(doc(R"({"blocks":[{"kind":"p","runs":[{"text":"x","change":"zz"}]}]})")),
                       "<w:r><w:t xml:space=\"preserve\">x</w:t></w:r>"));
}

// Moved text goes back as a move: w:moveFrom and w:moveTo, each side's named range opened
// before its first run and closed after its last, across paragraphs; a move without a
// name has no range, and a line break in a move does not close its range.
TEST(ExportReview, MovesGoBackWithTheirRanges) {
  // The attributes that all changes and range starts in this test share, so the expected strings
  // differ only in ids and text.
  const std::string who = R"( w:author="A" w:date="2024-05-06T07:08:09Z")";
  // f1 and f2 carry the same move name and form one range that opens before "a" and closes after
  // "b" in the next paragraph, with the unchanged "-" inside it. t1 is the other side of the same
  // move, and u has no name.
  auto xml = body(doc(R"({"changes":[{"id":"f1","kind":"moveFrom","author":"A","at":"2024-05-06T07:08:09Z","move":"move1"},
                                      {"id":"f2","kind":"moveFrom","author":"A","at":"2024-05-06T07:08:09Z","move":"move1"},
                                      {"id":"t1","kind":"moveTo","author":"A","at":"2024-05-06T07:08:09Z","move":"move1"},
                                      {"id":"u","kind":"moveTo","author":"A","at":"2024-05-06T07:08:09Z"}],
      "blocks":[{"kind":"p","runs":[{"text":"a","change":"f1"},{"text":"-"}]},
                {"kind":"p","runs":[{"text":"b","change":"f2"},{"br":true,"change":"f2"}]},
                {"kind":"p","runs":[{"text":"ab","change":"t1"},{"text":"c","change":"u"}]}]})"));
  // The body is a fragment without a root or a namespace declaration, so it is wrapped before
  // xmllint parses it.
  EXPECT_EQ(xmllint("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + xml +
                    "</w:body></w:document>"),
            "");
  struct Case {
    const char* name;
    std::string part;
  };
  // The four changes use ids 1 to 4, and the ranges go on with 5 and 6, so no id is used for both.
  // A range's start and end must carry the same id, which pairs them.
  for (const auto& c : std::vector<Case>{
           {"range of the text moved away opens", "<w:moveFromRangeStart w:id=\"5\"" + who + " w:name=\"move1\"/><w:moveFrom w:id=\"1\"" + who +
                                                     "><w:r><w:delText xml:space=\"preserve\">a</w:delText></w:r></w:moveFrom><w:r>"},
           {"and closes after its last run", "<w:moveFrom w:id=\"2\"" + who + "><w:r><w:delText xml:space=\"preserve\">b</w:delText></w:r></w:moveFrom>"
                                             "<w:moveFromRangeEnd w:id=\"5\"/><w:r><w:br/></w:r>"},
           {"the other side has its own range", "<w:moveToRangeStart w:id=\"6\"" + who + " w:name=\"move1\"/><w:moveTo w:id=\"3\"" + who +
                                                   "><w:r><w:t xml:space=\"preserve\">ab</w:t></w:r></w:moveTo><w:moveToRangeEnd w:id=\"6\"/>"},
           {"no name, no range", "<w:moveToRangeEnd w:id=\"6\"/><w:moveTo w:id=\"4\"" + who + "><w:r><w:t xml:space=\"preserve\">c</w:t></w:r></w:moveTo></w:p>"},
       }) {
    EXPECT_TRUE(contains(xml, c.part)) << c.name << "\n" << xml;
  }
  // Two pairs, one for each side of move1; u would have added a third.
  EXPECT_EQ(count(xml, "RangeStart "), 2u);
  EXPECT_EQ(count(xml, "RangeEnd "), 2u);
}

// A paragraph's end inserted or deleted goes back in the paragraph mark's properties, ahead
// of what the mark already holds, in paragraphs with and without properties, in cells and in
// notes; a paragraph of a text box before the mark is not taken for the mark's paragraph.
TEST(ExportReview, ParagraphEndsGoBackInTheirMarks) {
  const std::string who = R"( w:author="A" w:date="2024-05-06T07:08:09Z")";
  // An empty run with paraMark set stands for the end of its paragraph. In the last body paragraph
  // its change id names no change, so that paragraph's mark must stay plain.
  auto d = doc(R"({"changes":[{"id":"i","kind":"ins","author":"A","at":"2024-05-06T07:08:09Z"},
                              {"id":"d","kind":"del","author":"A","at":"2024-05-06T07:08:09Z"}],
      "blocks":[{"kind":"p","runs":[{"text":"a"},{"text":"","paraMark":true,"change":"i"}]},
                {"kind":"p","style":"Heading1","runs":[{"text":"h","change":"d"},{"text":"","paraMark":true,"change":"d"}]},
                {"kind":"table","rows":[[{"runs":[{"text":"c"},{"text":"","paraMark":true,"change":"i"}]}]]},
                {"kind":"p","runs":[{"text":"n","noteId":"f"},{"text":"","paraMark":true,"change":"nothing"}]}],
      "notes":[{"id":"f","kind":"foot","runs":[{"text":"x"},{"text":"","paraMark":true,"change":"d"}]}]})");
  auto list = entries(d);
  const std::string xml = part(list, "word/document.xml");
  const std::string foot = part(list, "word/footnotes.xml");
  EXPECT_EQ(xmllint(xml), "");
  EXPECT_EQ(xmllint(foot), "");
  // These control characters are not allowed in XML, so none may be left in the finished part.
  EXPECT_EQ(xml.find('\x02'), std::string::npos);
  EXPECT_EQ(xml.find('\x03'), std::string::npos);
  // The closing slash picks out paragraph marks, since a change around runs has an opening tag
  // without it. Two insertions are expected, from the first paragraph and the table cell, and one
  // deletion, from the heading.
  EXPECT_EQ(count(xml, "<w:ins w:id=\"1\"" + who + "/>"), 2u) << xml;
  EXPECT_EQ(count(xml, "<w:del w:id=\"2\"" + who + "/>"), 1u) << xml;
  EXPECT_EQ(count(foot, "<w:del w:id=\"2\"" + who + "/>"), 1u) << foot;
  // Each sits first in the w:rPr of a w:pPr, and that w:rPr ends the w:pPr.
  for (const std::string* text : {&xml, &foot})
    for (std::size_t at = text->find("/>"); at != std::string::npos; at = text->find("/>", at + 2)) {
      // Steps back from the end of an empty element to its start, which leaves the tag's name and
      // attributes without the closing slash.
      const std::size_t open = text->rfind('<', at);
      const std::string_view tag = std::string_view(*text).substr(open, at - open);
      if (!tag.starts_with("<w:ins ") && !tag.starts_with("<w:del ")) continue;
      // The opening w:rPr tag is seven characters long and must touch the change, so nothing else
      // comes first in the mark's properties.
      EXPECT_EQ(text->substr(open - 7, 7), "<w:rPr>") << tag;
      const std::size_t props = text->rfind("<w:pPr>", open);
      EXPECT_NE(props, std::string::npos) << tag;
      // No run may begin between the paragraph's properties and the change; otherwise the change
      // would sit in a run's properties instead of the mark's.
      const std::size_t run = text->rfind("<w:r>", open);
      EXPECT_TRUE(run == std::string::npos || run < props) << tag;
      // The closing w:rPr tag has eight characters, so the paragraph properties must end directly
      // behind it.
      EXPECT_EQ(text->find("</w:pPr>", props), text->find("</w:rPr>", open) + 8) << tag;
    }
}

TEST(ExportReview, HeadersAndFootersArePreparedLikeTheBody) {
  auto d = doc(R"({"changes":[{"id":"c1","kind":"del","author":"A"}],
      "furniture":[{"role":"header","blocks":[{"kind":"table","rows":[[{"blocks":[{"kind":"p","runs":[{"text":"x","change":"c1"},{"text":"n","noteId":"f"}]}]}]]}]}],
      "sections":[{"id":"s","break":"nextPage","furniture":[{"role":"footer","blocks":[{"kind":"p","runs":[{"text":"y","change":"c1"}]}]}]}],
      "notes":[{"id":"f","kind":"foot"}]})");
  // Looks at the prepared copies returned by the set-up, before any XML is written, so it tests
  // the preparation alone.
  docx::DocxExportState state;
  auto locals = docx::fill_export_state(state, d);
  const auto& runs = locals.furniture.at(0).blocks.at(0).rows.at(0).at(0).blocks.at(0).runs;
  // One of the paragraph's two runs referred to a note and is gone. The check has to stop the test
  // here because the next line reads the first run.
  ASSERT_EQ(runs.size(), 1u) << "no note references in a header";
  // After preparation the field holds the whole change record, which begins with its kind, and no
  // longer the id c1.
  EXPECT_TRUE(runs[0].change.starts_with("del"));
  // Indexed by section first and then by the header or footer within it.
  EXPECT_TRUE(locals.sectionFurniture.at(0).at(0).blocks.at(0).runs.at(0).change.starts_with("del"));
}

TEST(ExportState, NumberingIdsStayInTheirRanges) {
  // Restarts never reach the list instances' 1000, list instances never the picture bullets' 10000.
  std::string blocks;
  // A thousand headings that each ask for their number to start again, more than the range has
  // room for.
  for (int i = 0; i < 1000; ++i) blocks += std::string(i ? "," : "") + R"({"kind":"p","style":"Heading1","numberAt":1})";
  auto headings = doc(R"({"headingNumbers":[{},{},{},{},{},{}],"blocks":[)" + blocks + "]}");
  // 979 is the count of ids from 21 to 999; the remaining restarts get none.
  EXPECT_EQ(docx::collect_heading_restarts(headings).size(), 979u);
  std::string numbering = part(entries(headings), "word/numbering.xml");
  EXPECT_TRUE(contains(numbering, "<w:num w:numId=\"999\">"));
  EXPECT_FALSE(contains(numbering, "<w:num w:numId=\"1000\">"));

  docx::Document lists;
  for (int i = 0; i < 9001; ++i) {
    docx::Block& list = lists.blocks.emplace_back(docx::new_block());
    list.kind = "list";
    // One empty item, so that the list still writes a paragraph that shows which numId it got.
    list.items.emplace_back();
    // A distinct restart pattern over the nine levels for every list.
    for (int level = 0, n = i; level < 5; ++level, n /= 10) list.levelMarks.push_back("::" + std::to_string(n % 10));
  }
  docx::DocxExportState state;
  docx::fill_export_state(state, lists);
  // Ids 1000 to 9999 make 9000 instances, one fewer than there are lists.
  EXPECT_EQ(state.listVariants.size(), 9000u);
  std::string xml = body(lists);
  EXPECT_TRUE(contains(xml, "<w:numId w:val=\"9999\"/>"));
  EXPECT_FALSE(contains(xml, "<w:numId w:val=\"10000\"/>"));
  // The list left over is the last one, and it falls back to numId 1.
  EXPECT_TRUE(xml.ends_with("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:p>"));
}

TEST(ExportState, SetUp) {
  struct Case {
    const char* json;
    std::size_t schemes;
    bool widow_off;
  };
  // A set of heading numbers counts only with exactly six levels. With five or seven there is no
  // scheme, even if headingLists holds a complete set; in the third row one main set and two more
  // make 3. The widow setting must be exactly "off", so a trailing space leaves the control on.
  for (auto c : std::vector<Case>{{R"({"headingNumbers":[{},{},{},{},{}],"headingLists":[[{},{},{},{},{},{}]]})", 0, false},
                                  {R"({"headingNumbers":[{},{},{},{},{},{},{}]})", 0, false},
                                  {R"({"headingNumbers":[{},{},{},{},{},{}],"headingLists":[[{},{},{},{},{},{}],[{},{},{},{},{},{}]]})", 3, false},
                                  {R"({"widowDefault":"off"})", 0, true},
                                  {R"({"widowDefault":"off "})", 0, false}}) {
    docx::DocxExportState state;
    docx::fill_export_state(state, doc(c.json));
    EXPECT_EQ(docx::heading_scheme_count(state), c.schemes) << c.json;
    EXPECT_EQ(state.widowControlOff, c.widow_off) << c.json;
  }
  docx::DocxExportState state;
  // A reference, so it shows the ids that the following call puts into the state.
  auto& ids = state.headingNumIds;
  docx::fill_export_state(state, doc(R"({"headingNumbers":[{},{},{},{},{},{}],"headingLists":[[{},{},{},{},{},{}],[{},{},{},{},{},{}]]})"));
  // Three schemes take consecutive ids from 20.
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{20, 21, 22}));

  // Picture bullets: the 33rd gets none, a known one its first id.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(docx::intern_picture_bullet(state, "b" + std::to_string(i), i), 10000u + i);
  // All 32 ids are taken at this point, so a new picture gets no id, while one that is already
  // known still gets its own.
  EXPECT_EQ(docx::intern_picture_bullet(state, "b32", 32), std::nullopt);
  EXPECT_EQ(docx::intern_picture_bullet(state, "b3", 32), 10003u);

  // Contents bookmarks stop at 199999.
  state.tocCounter = 199999;
  // Two names ask for a number but only one is left, so one entry comes back.
  EXPECT_EQ(docx::renumber_toc_bookmarks(state, {"_TocA", "_TocB"}).size(), 1u);
  // The used state is filled a second time, which must reset the counter and forget the 32
  // bullets.
  docx::fill_export_state(state, doc("{}"));
  EXPECT_EQ(state.tocCounter, 100000u);
  EXPECT_TRUE(state.pictureBullets.empty());
}

TEST(ExportState, TwoExportsInARowWriteTheSame) {
  // A caption, a contents mark, a cross-reference and a link all need numbers or ids made during
  // the export, so a counter that carried over would change the second package.
  auto d = doc(R"({"blocks":[{"kind":"p","id":"t","style":"Caption","captionKind":"figure","tocMarks":["_Toc1"],"runs":[{"text":"c","mark":"k"}]},
                             {"kind":"p","runs":[{"text":"r","xref":"t","xrefShow":"label"},{"text":"l","link":"https://x"}]}]})");
  auto first = docx::write_docx_package(d, kTime);
  auto second = docx::write_docx_package(d, kTime);
  ASSERT_TRUE(first && second);
  // Compares whole packages byte by byte; both were given the same time.
  EXPECT_EQ(*first, *second);

  // A content control opened again in its table takes a fresh id: the first of each save.
  auto rows = doc(R"({"blocks":[{"kind":"table","rows":[[{"runs":[{"text":"a"}]}],[{"runs":[{"text":"b"}]}],[{"runs":[{"text":"c"}]}]]}]})");
  const std::vector<docx::SdtLayer> a = {{"a", R"(<w:sdtPr><w:id w:val="7"/></w:sdtPr>)"}};
  const std::vector<docx::SdtLayer> other = {{"b", R"(<w:sdtPr><w:id w:val="8"/></w:sdtPr>)"}};
  // One entry per row. The control of the first row ends where the second row's begins, so the
  // third row has to open it again as a separate element.
  rows.blocks[0].rowSdt = {a, other, a};
  // The first opening keeps its own id 7 and the second takes 2000000000. Saving twice shows that
  // this number starts over and does not move on to 2000000001.
  for (int save = 0; save < 2; ++save) {
    const std::string xml = part(entries(rows), "word/document.xml");
    EXPECT_EQ(count(xml, R"(<w:id w:val="7"/>)"), 1u) << xml;
    EXPECT_EQ(count(xml, R"(<w:id w:val="2000000000"/>)"), 1u) << "save " << save << "\n" << xml;
  }
}

}  // namespace
}  // namespace export_test

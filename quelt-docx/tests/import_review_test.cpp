// Tracked changes and comments read from tiny Word files, and written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export.hpp"
#include "import/review.hpp"
#include "import_test_support.hpp"

namespace quelt::docx {
namespace {

using test::import_body;

// Starts with a space because it is pasted straight after the closing quote of the w:id attribute.
constexpr const char* kDate = R"( w:author="Ann" w:date="2024-01-02T03:04:05Z")";

// The text goes in unescaped, so a caller must pass text that is already valid XML. The space
// attribute keeps blanks at the edges, which cases such as "keep " rely on.
std::string r(std::string_view text) { return "<w:r><w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r>"; }
// Removed text sits in w:delText instead of w:t, so this goes inside w:del and w:moveFrom, where r
// would describe live text.
std::string dr(std::string_view text) { return "<w:r><w:delText>" + std::string(text) + "</w:delText></w:r>"; }
// With an empty inner it gives the bare marker that stands in a paragraph mark's properties, as in
// ins(5, "").
std::string ins(int id, std::string_view inner) {
  return "<w:ins w:id=\"" + std::to_string(id) + "\"" + kDate + ">" + std::string(inner) + "</w:ins>";
}
std::string del(int id, std::string_view inner) {
  return "<w:del w:id=\"" + std::to_string(id) + "\"" + kDate + ">" + std::string(inner) + "</w:del>";
}
std::string p(std::string_view inner) { return "<w:p>" + std::string(inner) + "</w:p>"; }
// The cell content must be whole paragraphs or tables, not bare runs; passing two paragraphs gives
// a cell that holds more than one block.
std::string cell_table(std::string_view cell) {
  return "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" + std::string(cell) +
         "</w:tc></w:tr></w:tbl>";
}

// Writes each run as its text, then "@" and its change, then "#" for each comment: text "b" in
// change wt1 under comments wc1 and wc2 gives "b@wt1#wc1#wc2". Runs without text and line breaks
// are skipped, except that a revised paragraph mark has no text of its own and shows as the
// pilcrow sign.
void flatten(const std::vector<Run>& runs, std::vector<std::string>& out) {
  for (const Run& run : runs) {
    if ((run.text.empty() && !run.paraMark) || run.br) continue;
    std::string mark = run.paraMark ? "\xC2\xB6" : run.text;
    if (!run.change.empty()) mark += "@" + run.change;
    for (const auto& c : run.comments) mark += "#" + c;
    out.push_back(mark);
  }
}
// Calls itself for blocks inside cells and blocks, and every level appends to the same list, so
// the marks come out in one fixed order. Both a cell's runs and its blocks are read, so a test
// need not care in which of the two the import put a paragraph.
void flatten(const std::vector<Block>& blocks, std::vector<std::string>& out) {
  for (const Block& block : blocks) {
    flatten(block.runs, out);
    for (const Item& item : block.items) flatten(item.runs, out);
    for (const auto* rows : {&block.head, &block.rows})
      for (const auto& row : *rows)
        for (const Cell& cell : row) {
          flatten(cell.runs, out);
          flatten(cell.blocks, out);
        }
    flatten(block.blocks, out);
  }
}
// Every text run at any depth as "text@change#comment...".
std::vector<std::string> marks(const Document& doc) {
  std::vector<std::string> out;
  flatten(doc.blocks, out);
  return out;
}
// Missing parts stay as empty fields, so a move without author or date reads "wt5:moveFrom::". The
// "@" and move name are added only when there is one.
std::vector<std::string> records(const Document& doc) {
  std::vector<std::string> out;
  for (const Change& c : doc.changes)
    out.push_back(c.id + ":" + c.kind + ":" + c.author + ":" + c.at + (c.move.empty() ? "" : "@" + c.move));
  return out;
}

// Both expected lists are compared in order: marks in the order flatten visits the text, records
// in the order of doc.changes.
struct ChangeCase {
  const char* name;
  std::string body;
  std::vector<std::string> marks;
  std::vector<std::string> records;
};

TEST(ImportReview, TrackedChanges) {
  const std::string ann = ":Ann:2024-01-02T03:04:05Z";
  // Each change id is the Word id with "wt" in front, and only "wt" when the Word id is missing.
  // Two pieces with id 7 share one record, but a deletion using an insertion's id becomes
  // "wt1-del", as one record cannot be both kinds. An insertion inside a deletion takes the outer
  // id and leaves no record; its text then joins its neighbours as "abc@wt1". A revision around
  // nothing leaves no mark and no record, unless it belongs to a paragraph mark.
  const std::vector<ChangeCase> cases = {
      {"insertion", p(r("a") + ins(3, r("x"))), {"a", "x@wt3"}, {"wt3:ins" + ann}},
      {"deletion", p(del(4, dr("old")) + r("new")), {"old@wt4", "new"}, {"wt4:del" + ann}},
      {"moves", p("<w:moveFrom w:id=\"5\">" + dr("m") + "</w:moveFrom><w:moveTo w:id=\"6\">" + r("n") + "</w:moveTo>"),
       {"m@wt5", "n@wt6"}, {"wt5:moveFrom::", "wt6:moveTo::"}},
      // A move takes the name of the range it stands in; the ranges of the two sides pair it.
      {"moves in named ranges",
       p("<w:moveFromRangeStart w:id=\"20\" w:name=\"move7\"" + std::string(kDate) + "/><w:moveFrom w:id=\"21\">" + dr("m") +
         "</w:moveFrom><w:moveFromRangeEnd w:id=\"20\"/>" + r("x") + "<w:moveFrom w:id=\"24\">" + dr("o") + "</w:moveFrom>") +
           p("<w:moveToRangeStart w:id=\"22\" w:name=\"move7\"/><w:moveTo w:id=\"23\">" + r("m") +
             "</w:moveTo><w:moveToRangeEnd w:id=\"22\"/>"),
       {"m@wt21", "x", "o@wt24", "m@wt23"}, {"wt21:moveFrom::@move7", "wt24:moveFrom::", "wt23:moveTo::@move7"}},
      {"one record per id", p(ins(7, r("a")) + r("-") + ins(7, r("b"))), {"a@wt7", "-", "b@wt7"}, {"wt7:ins" + ann}},
      // The rest of the outer revision stays in it after a nested one ends.
      {"deletion inside insertion", p(ins(1, r("a") + del(2, dr("b")) + r("c"))), {"a@wt1", "b@wt2", "c@wt1"},
       {"wt1:ins" + ann, "wt2:del" + ann}},
      // Inserted and then deleted (or moved away): gone once everything is accepted.
      {"insertion inside deletion", p(del(1, dr("a") + ins(2, r("b")) + dr("c")) + r("d")),
       {"abc@wt1", "d"}, {"wt1:del" + ann}},
      {"insertion inside a move away", p("<w:moveFrom w:id=\"6\">" + ins(7, r("b")) + "</w:moveFrom>" + r("e")),
       {"b@wt6", "e"}, {"wt6:moveFrom::"}},
      {"deletion in a cell of two paragraphs", cell_table(p(r("k")) + p(del(8, dr("gone")))) + p(r("z")),
       {"k", "gone@wt8", "z"}, {"wt8:del" + ann}},
      {"deletion in a cell of one paragraph", cell_table(p(del(9, dr("gone")))) + p(r("z")), {"gone@wt9", "z"},
       {"wt9:del" + ann}},
      {"paragraph mark revision", "<w:p><w:pPr><w:rPr><w:ins w:id=\"10\" w:author=\"B\"/></w:rPr></w:pPr>" + r("q") + "</w:p>",
       {"q", "\xC2\xB6@wt10"}, {"wt10:ins:B:"}},
      {"paragraph mark deleted in a cell, and empty", cell_table(p(r("k")) + "<w:p><w:pPr><w:rPr>" + del(12, "") +
                                                      "</w:rPr></w:pPr></w:p>") + p(r("z")),
       {"k", "\xC2\xB6@wt12", "z"}, {"wt12:del" + ann}},
      {"empty mark", p("<w:ins w:id=\"11\"/>" + r("e")), {"e"}, {}},
      {"insertion and deletion sharing an id", p(ins(1, r("moved")) + r("-") + del(1, dr("moved"))),
       {"moved@wt1", "-", "moved@wt1-del"}, {"wt1:ins" + ann, "wt1-del:del" + ann}},
      {"id missing", p("<w:del>" + dr("x") + "</w:del>"), {"x@wt"}, {"wt:del::"}},
  };
  for (const auto& c : cases) {
    // Adds the case name to any failure below, since all cases share the same two checks.
    SCOPED_TRACE(c.name);
    const Document doc = import_body(c.body);
    // Marks show which text points at a change and records say what that change is. Checking both
    // catches a run whose id has no record, and a record that no text uses.
    EXPECT_EQ(marks(doc), c.marks);
    EXPECT_EQ(records(doc), c.records);
  }
}

// Tracked changes the editor does not keep are named, once each kind with its count, so a
// save over the Word file says what it loses; the kinds it keeps are not named.
TEST(ImportReview, ChangesNotKeptAreNamed) {
  // A formatting change on a run is kept, so it must not be named.
  const std::string format = "<w:r><w:rPr><w:b/><w:rPrChange w:id=\"1\"><w:rPr/></w:rPrChange></w:rPr><w:t>b</w:t></w:r>";
  // The same paragraph serves two cases: its formatting change is kept in the body but lost inside
  // a table cell.
  const std::string paragraph = "<w:p><w:pPr><w:jc w:val=\"center\"/><w:pPrChange w:id=\"2\"><w:pPr/></w:pPrChange></w:pPr>" + r("c") + "</w:p>";
  // Holds an inserted row and an inserted cell, two kinds that are kept both in an outer table and
  // in a nested one.
  const std::string row = "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:trPr><w:ins w:id=\"3\"" + std::string(kDate) +
                          "/></w:trPr><w:tc><w:tcPr><w:cellIns w:id=\"4\"/></w:tcPr>" + p(r("x")) + "</w:tc></w:tr></w:tbl>";
  // A change to section properties is not kept. In the bodies it comes last, where Word expects
  // the section properties of the document.
  const std::string section = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:sectPrChange w:id=\"7\"><w:sectPr/></w:sectPrChange></w:sectPr>";
  const std::string in_cell = "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" + paragraph + "</w:tc></w:tr></w:tbl>";
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> notes;
  };
  // The middle of the notice is the same for one change and for many; only the count, the noun and
  // the closing words differ. In the third case in_cell and section add one each and row adds
  // none, which makes 2.
  const std::string formats = " (of sections, of paragraphs in tables or text boxes, or of tables inside tables) came in as the document now looks: ";
  for (const auto& c : std::vector<Case>{
           {"kept kinds", p(ins(1, r("a")) + del(2, dr("b")) + format) + paragraph + "<w:p><w:pPr><w:rPr>" + ins(5, "") + "</w:rPr></w:pPr></w:p>", {}},
           {"one formatting change", p(r("s")) + section, {"1 tracked formatting change" + formats + "the change will not go back to Word, where it could no longer be rejected"}},
           {"two, and a row and a cell, which are kept", in_cell + row + p(r("z")) + section,
            {"2 tracked formatting changes" + formats + "the changes will not go back to Word, where they could no longer be rejected"}},
           // A table inside a table is read as a table of its own, and keeps its changes as the outer one does.
           {"a nested table's own, kept", "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:tbl><w:tblPr><w:tblPrChange w:id=\"6\"><w:tblPr/></w:tblPrChange></w:tblPr>"
                                     "<w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" + p(r("n")) + "</w:tc></w:tr></w:tbl>" + p(r("y")) + "</w:tc></w:tr></w:tbl>",
            {}},
           {"a row of a nested table, kept", "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" + row + p(r("y")) + "</w:tc></w:tr></w:tbl>",
            {}},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> notes;
    // Only notices that mention "tracked" are compared, so other import notices cannot break the
    // test. For kept kinds the list must be empty.
    for (const std::string& note : import_body(c.body).importNotes)
      if (note.find("tracked") != std::string::npos) notes.push_back(note);
    EXPECT_EQ(notes, c.notes);
  }
}

// Has no records field: these cases import without a comments part, so only the anchors on the
// text can be checked.
struct AnchorCase {
  const char* name;
  std::string body;
  std::vector<std::string> marks;
};

TEST(ImportReview, CommentAnchors) {
  // A run with a reference and no text, so flatten skips it and it shows only through the text it
  // anchors to.
  const std::string ref7 = "<w:r><w:commentReference w:id=\"7\"/></w:r>";
  // A reference without a range falls back on the last text before it that is not blank: "abc"
  // gets wc7 and the two spaces do not. The search stays in the paragraph, so a reference at its
  // start marks nothing. Ranges may overlap instead of nesting: 2 opens inside 1 and outlives it,
  // so "b" has both ids and "c" only wc2. A range stays open over a paragraph end, and one without
  // an id never opens.
  const std::vector<AnchorCase> cases = {
      {"range and reference", p("<w:commentRangeStart w:id=\"7\"/>" + r("a") + "<w:r><w:rPr><w:b/></w:rPr><w:t>b</w:t></w:r>"
                                "<w:commentRangeEnd w:id=\"7\"/>" + ref7),
       {"a#wc7", "b#wc7"}},
      {"reference alone", p(r("abc") + "<w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">  </w:t></w:r>" + ref7),
       {"abc#wc7", "  "}},
      {"reference first in a paragraph", p(r("x")) + p(ref7 + r("y")), {"x", "y"}},
      {"nested ranges", p("<w:commentRangeStart w:id=\"1\"/>" + r("a") + "<w:commentRangeStart w:id=\"2\"/>" +
                          r("b") + "<w:commentRangeEnd w:id=\"1\"/>" + r("c") + "<w:commentRangeEnd w:id=\"2\"/>" +
                          r("d")),
       {"a#wc1", "b#wc1#wc2", "c#wc2", "d"}},
      {"across two paragraphs", p("<w:commentRangeStart w:id=\"3\"/>" + r("one")) + p(r("two") +
                                "<w:commentRangeEnd w:id=\"3\"/>") + p(r("three")),
       {"one#wc3", "two#wc3", "three"}},
      {"no id", p("<w:commentRangeStart/>" + r("a")), {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(marks(import_body(c.body)), c.marks);
  }
}

// A comments part with the entries given, each "id|author|text" with paragraphs split by "/".
std::string comments_part(const std::vector<std::string>& rows, const std::vector<std::string>& para_ids) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto bar1 = rows[i].find('|');
    const auto bar2 = rows[i].find('|', bar1 + 1);
    out += "<w:comment w:id=\"" + rows[i].substr(0, bar1) + "\" w:author=\"" + rows[i].substr(bar1 + 1, bar2 - bar1 - 1) +
           "\" w:date=\"2024-05-06T00:00:00Z\">";
    std::string text = rows[i].substr(bar2 + 1);
    std::size_t start = 0;
    // Runs at least once, so a row with empty text such as "2|Bo|" still gets one empty paragraph
    // to carry its id.
    for (;;) {
      const auto slash = text.find('/', start);
      const std::string piece = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      const bool last = slash == std::string::npos;
      // The id goes on the last paragraph only: for "one/two" it stands on "two". That is the
      // paragraph by which the extended part names a comment.
      out += std::string("<w:p") + (last && i < para_ids.size() ? " w14:paraId=\"" + para_ids[i] + "\"" : "") + ">" +
             r(piece) + "</w:p>";
      if (last) break;
      start = slash + 1;
    }
    out += "</w:comment>";
  }
  return "<w:comments xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">" +
         out + "</w:comments>";
}
// Takes raw XML for entries comments_part cannot write, such as tabs, escaped names or text that
// breaks off. The w14 namespace must be declared because the paragraph ids use its prefix.
std::string wrap_comments(const std::string& inner) {
  return "<w:comments xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">" +
         inner + "</w:comments>";
}
std::string extended_part(const std::string& rows) {
  return "<w15:commentsEx xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">" + rows +
         "</w15:commentsEx>";
}
// An empty argument leaves the attribute out altogether, so a case can tell a missing done from
// done="0". The ids are paragraph ids, not comment ids.
std::string ex(std::string_view para, std::string_view parent, std::string_view done) {
  std::string out = "<w15:commentEx w15:paraId=\"" + std::string(para) + "\"";
  if (!parent.empty()) out += " w15:paraIdParent=\"" + std::string(parent) + "\"";
  if (!done.empty()) out += " w15:done=\"" + std::string(done) + "\"";
  return out + "/>";
}

// Threads as "id:author:text:resolved:para[replies...]".
std::vector<std::string> shape(const std::vector<Thread>& threads) {
  // A reply shows no open or done state, and its thread lists all replies in one flat row. Line
  // ends in a text stay as they are, so two paragraphs read "one\ntwo".
  std::vector<std::string> out;
  for (const Thread& t : threads) {
    std::string s = t.id + ":" + t.author + ":" + t.text + ":" + (t.resolved ? "done" : "open") + ":" + t.para;
    for (const Reply& reply : t.replies) s += " [" + reply.id + ":" + reply.author + ":" + reply.text + ":" + reply.para + "]";
    out.push_back(s);
  }
  return out;
}

// No value in extended means the package has no such part, which differs from a part without
// entries. Since damaged defaults to false, a row that does not mention it also checks that no
// damage is reported.
struct ThreadCase {
  const char* name;
  std::string comments;
  std::optional<std::string> extended;
  std::vector<std::string> threads;
  bool damaged = false;
};

std::vector<ThreadCase> thread_cases() {
  // An id that is not exactly eight hex digits is ignored, but its comment stays, with an empty
  // para. Only done="1" resolves a thread; "true" leaves it open. A reply to a reply goes under
  // the top thread, since replies have no replies of their own. In the damaged case comment 2
  // never closes, so "half" is dropped though its paragraph was complete.
  std::vector<ThreadCase> cases = {
      {"two paragraphs, no extended part", comments_part({"1|Ann|one/two", "2|Bo|"}, {"0000000A", "0000000B"}),
       std::nullopt, {"wc1:Ann:one\ntwo:open:0000000A", "wc2:Bo::open:0000000B"}},
      {"tab, break and markup as text",
       wrap_comments("<w:comment w:id=\"1\" w:author=\"&lt;b&gt;Ann\"><w:p w14:paraId=\"1234abcd\"><w:r><w:t>a</w:t>"
                     "<w:tab/><w:t>b</w:t><w:br/><w:t>&lt;i&gt;</w:t></w:r></w:p></w:comment>"),
       std::nullopt, {"wc1:<b>Ann:a\tb<i>:open:1234abcd"}},
      {"paragraph ids that are not eight hex digits", comments_part({"1|A|x", "2|B|y"}, {"1234567", "1234567G"}),
       std::nullopt, {"wc1:A:x:open:", "wc2:B:y:open:"}},
      {"done only for 1", comments_part({"1|A|x", "2|B|y", "3|C|z"}, {"00000001", "00000002", "00000003"}),
       extended_part(ex("00000001", "", "1") + ex("00000002", "", "true") + ex("00000003", "", "0")),
       {"wc1:A:x:done:00000001", "wc2:B:y:open:00000002", "wc3:C:z:open:00000003"}},
      {"reply to a reply files under the thread",
       comments_part({"1|A|q", "2|B|r1", "3|C|r2"}, {"00000001", "00000002", "00000003"}),
       extended_part(ex("00000001", "", "") + ex("00000002", "00000001", "") + ex("00000003", "00000002", "")),
       {"wc1:A:q:open:00000001 [wc2:B:r1:00000002] [wc3:C:r2:00000003]"}},
      // A circle reaches no thread: both stay, as threads of their own.
      {"parents in a circle", comments_part({"1|A|x", "2|B|y"}, {"00000001", "00000002"}),
       extended_part(ex("00000001", "00000002", "") + ex("00000002", "00000001", "")),
       {"wc1:A:x:open:00000001", "wc2:B:y:open:00000002"}},
      {"damaged part keeps the threads before the damage",
       wrap_comments("<w:comment w:id=\"1\" w:author=\"A\"><w:p w14:paraId=\"00000001\"><w:r><w:t>x</w:t></w:r></w:p>"
                     "</w:comment><w:comment w:id=\"2\"><w:p><w:r><w:t>half</w:t></w:r></w:p><bad"),
       std::nullopt, {"wc1:A:x:open:00000001"}, true},
  };
  // A chain of 20 replies, each answering the one before.
  std::vector<std::string> rows = {"0|A|top"};
  // The first entry belongs to comment 0, the top of the chain; paras then grows along with rows
  // so that positions keep matching.
  std::vector<std::string> paras = {"10000000"};
  std::string extended = ex("10000000", "", "");
  std::string expected = "wc0:A:top:open:10000000";
  for (int i = 1; i <= 20; ++i) {
    // Eight characters and the closing zero: i = 1 gives "10000001" and i = 20 gives "10000020".
    // All are valid hex digits, so the ids are accepted.
    char para[9];
    std::snprintf(para, sizeof para, "1000%04d", i);
    rows.push_back(std::to_string(i) + "|B|r" + std::to_string(i));
    // paras.back() is still the comment before, because the new id is pushed on the next line.
    // Swapping the two would make each reply its own parent.
    extended += ex(para, paras.back(), "");
    paras.push_back(para);
    // The climb from a reply to its thread is limited. Reply 18 gets to the top in 18 steps and is
    // filed there; replies 19 and 20 are too far away and stay as threads of their own instead of
    // being lost.
    if (i <= 18) expected += " [wc" + std::to_string(i) + ":B:r" + std::to_string(i) + ":" + para + "]";
  }
  cases.push_back({"chain of twenty replies", comments_part(rows, paras), extended_part(extended),
                   {expected, "wc19:B:r19:open:10000019", "wc20:B:r20:open:10000020"}});
  return cases;
}

TEST(ImportReview, CommentThreads) {
  for (const auto& c : thread_cases()) {
    SCOPED_TRACE(c.name);
    // The view points into c.extended, which lives as long as this turn of the loop. An absent
    // part is passed on as absent, not as an empty string.
    const CommentsRead read = read_comments(c.comments, c.extended ? std::optional<std::string_view>(*c.extended) : std::nullopt);
    EXPECT_EQ(shape(read.threads), c.threads);
    // Damage is reported beside the threads and does not replace them, so both need a check.
    EXPECT_EQ(read.damaged, c.damaged);
  }
}

TEST(ImportReview, CommentsPartInThePackage) {
  const std::string body = p("<w:commentRangeStart w:id=\"1\"/>" + r("a") + "<w:commentRangeEnd w:id=\"1\"/>");
  // Without the part: no threads, the anchor stays.
  Document none = import_body(body);
  EXPECT_TRUE(none.comments.empty());
  // An anchor may thus name a comment that doc.comments does not hold, and code that looks one up
  // has to allow for that.
  EXPECT_EQ(marks(none), std::vector<std::string>{"a#wc1"});
  // A damaged part: the threads read stand and a notice says so.
  Document damaged = import_body(body, {{"word/comments.xml", comments_part({"1|A|x"}, {}) + "<oops"}});
  // The damage comes after the closing root tag, so the whole thread was read by then. Its para is
  // empty because no paragraph ids were passed.
  EXPECT_EQ(shape(damaged.comments), std::vector<std::string>{"wc1:A:x:open:"});
  bool told = false;
  // Only the start of the notice is compared, which leaves its further wording free to change.
  for (const auto& note : damaged.importNotes) told = told || note.starts_with("word/comments.xml is damaged");
  EXPECT_TRUE(told);
}

// Import, write back, import again: every mark and record survives.
TEST(ImportReview, WrittenBackTheSame) {
  // One comment range covers kept, deleted and inserted text, and a second deletion stands in a
  // cell of two paragraphs, so anchors and changes have to survive together and inside a table.
  const std::string body =
      p("<w:commentRangeStart w:id=\"4\"/>" + r("keep ") + del(1, dr("gone")) + ins(2, r("new")) +
        "<w:commentRangeEnd w:id=\"4\"/><w:r><w:commentReference w:id=\"4\"/></w:r>") +
      cell_table(p(r("k")) + p(del(3, dr("cell gone")))) + p(r("end"));
  // The extended part makes comment 5 a reply to comment 4 and marks 4 as done, two facts that the
  // comments part alone does not hold.
  const Document first = import_body(
      body, {{"word/comments.xml", comments_part({"4|Ann|look", "5|Bo|ok"}, {"00000004", "00000005"})},
             {"word/commentsExtended.xml", extended_part(ex("00000004", "", "1") + ex("00000005", "00000004", ""))}});
  // Pins the first import before anything is written, so that a failure here is not mistaken for a
  // fault in the export.
  ASSERT_EQ(shape(first.comments), std::vector<std::string>{"wc4:Ann:look:done:00000004 [wc5:Bo:ok:00000005]"});
  ASSERT_EQ(records(first).size(), 3u);
  test::ScratchDir dir;
  const std::string path = dir.path("again.docx");
  auto written = export_docx_to_path(first, path, "2026-01-01T00:00:00Z");
  // What follows << is evaluated only when the check fails, so error() is never called on a result
  // that holds a value.
  ASSERT_TRUE(written.has_value()) << written.error();
  auto second = read_docx(path);
  ASSERT_TRUE(second.has_value()) << second.error();
  // Ids are renumbered on the way out; what they stand for is not.
  auto plain = [](const Document& d) {
    std::vector<std::string> out;
    std::vector<std::string> m = marks(d);
    for (std::string s : m) {
      // The id must be followed by the end of the string or by "#". Without that check "@wt1"
      // would also match the start of "@wt12".
      for (const Change& c : d.changes)
        if (auto at = s.find("@" + c.id); at != std::string::npos && (at + 1 + c.id.size() == s.size() || s[at + 1 + c.id.size()] == '#'))
          s.replace(at, 1 + c.id.size(), "@" + c.kind + "/" + c.author);
      // Word ranges a reply with its thread; the thread's id names the text.
      for (const Thread& t : d.comments) {
        // Replies are erased before the thread id turns into its text. A mark with both ids,
        // "#wc4#wc5", thus ends as "#look", the same as one that had only the thread.
        for (const Reply& reply : t.replies)
          if (auto at = s.find("#" + reply.id); at != std::string::npos) s.erase(at, 1 + reply.id.size());
        if (auto at = s.find("#" + t.id); at != std::string::npos) s.replace(at, 1 + t.id.size(), "#" + t.text);
      }
      out.push_back(s);
    }
    return out;
  };
  EXPECT_EQ(plain(*second), plain(first));
  // Comparing the two documents alone would pass if both had lost the same mark, so the expected
  // list is also written out.
  EXPECT_EQ(plain(first), (std::vector<std::string>{"keep #look", "gone@del/Ann#look", "new@ins/Ann#look", "k",
                                                    "cell gone@del/Ann", "end"}));
  // Stops the test when the count is wrong, before the lines below index into the list.
  ASSERT_EQ(second->comments.size(), 1u);
  EXPECT_TRUE(second->comments[0].resolved);
  ASSERT_EQ(second->comments[0].replies.size(), 1u);
  EXPECT_EQ(second->comments[0].replies[0].text, "ok");
  // The deletion, the insertion and the deletion in the cell are still three separate records.
  EXPECT_EQ(second->changes.size(), 3u);
}

}  // namespace
}  // namespace quelt::docx

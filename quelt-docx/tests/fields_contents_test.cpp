// Contents lists and reference lists: read from small Word files as one block each,
// and written back as Word's own fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export_test_support.hpp"
#include "fields/contents.hpp"
#include "import/block_styles.hpp"
#include "import_test_support.hpp"
#include "model/value_texts.hpp"
#include "xmllint.hpp"

namespace {

using namespace quelt;
using test::import_body;

// The importer is given these styles because the test paragraphs refer to them by id: headings and
// contents lines take their levels from Heading1, Heading2, TOC1 and TOC2.
const test::Parts kStyles = {
    {"word/styles.xml",
     test::word_part("w:styles",
                     R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/></w:style>)"
                     R"(<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/></w:style>)"
                     R"(<w:style w:type="paragraph" w:styleId="TOC1"><w:name w:val="toc 1"/></w:style>)"
                     R"(<w:style w:type="paragraph" w:styleId="TOC2"><w:name w:val="toc 2"/></w:style>)")}};

// The text goes into the XML unescaped, so callers must pass text that is already valid there. The
// preserve attribute keeps spaces at its ends.
std::string r(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
const std::string kTab = "<w:r><w:tab/></w:r>";
const std::string kPageBreak = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
// Opens a field and leaves it open in its result part. The caller must add kEnd later, in the same
// paragraph or in a later one, which is how a contents field comes to span many paragraphs.
std::string begin(const std::string& instruction) {
  return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">" + instruction +
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
}
const std::string kEnd = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
// A complete field, begun and ended here, so it can sit inside the result of a contents field that
// is still open.
std::string pageref(const std::string& mark, const std::string& page) {
  return begin(" PAGEREF " + mark + " \\h ") + r(page) + kEnd;
}
std::string para(const std::string& style, const std::string& inner) {
  // Without a style no w:pPr is written at all, which makes a plain body paragraph.
  return "<w:p>" + (style.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>") + inner + "</w:p>";
}
// One line as Word writes it: a link to the heading's bookmark around its text, a tab
// and the page field; `head`/`tail` add the contents field's begin or end.
std::string line(const std::string& style, const std::string& text, const std::string& mark, const std::string& page,
                 const std::string& head = "", const std::string& tail = "") {
  // `head` and `tail` stand outside the link, so the contents field's own marks are not part of
  // the hyperlink. The page field is inside it, as the last thing in the link.
  return para(style, head + "<w:hyperlink w:anchor=\"" + mark + "\" w:history=\"1\">" + r(text) + kTab +
                         pageref(mark, page) + "</w:hyperlink>" + tail);
}
// The spaces at both ends are as in a Word file; the tests expect the kept instruction without
// them.
const std::string kToc = " TOC \\o \"1-3\" \\h \\z \\u ";
// The same id on the start and end marks pairs them, so each heading in one body needs an id of
// its own.
std::string heading(const std::string& style, const std::string& text, const std::string& mark, int id) {
  const std::string n = std::to_string(id);
  return para(style, "<w:bookmarkStart w:id=\"" + n + "\" w:name=\"" + mark + "\"/>" + r(text) +
                         "<w:bookmarkEnd w:id=\"" + n + "\"/>");
}
// The bookmarks _Toc1 to _Toc3 are the ones the contents lines point at, and the levels 1, 2, 1
// match the styles of those lines.
const std::string kHeadings = heading("Heading1", "Intro", "_Toc1", 1) + heading("Heading2", "Scope", "_Toc2", 2) +
                              heading("Heading1", "End", "_Toc3", 3);

// Returns the first block of the kind or null. The pointer leads into the document's own blocks,
// so the document must outlive it.
const docx::Block* find_kind(const docx::Document& d, std::string_view kind) {
  for (const auto& b : d.blocks)
    if (b.kind == kind) return &b;
  return nullptr;
}

// Puts all members of a line in one string so that a whole list compares at once. A level 2 line
// after a page break reads "2!:Scope", then a tab and "2|_Toc2|PAGEREF _Toc2 \h;". A list without
// lines gives an empty string.
std::string lines_summary(const docx::Block& b) {
  std::string out;
  for (const auto& l : b.tocLines) {
    out += std::to_string(l.level) + (l.breakBefore ? "!" : "") + ":" + l.text + "|" + l.anchor + "|" + l.pageref + ";";
  }
  return out;
}

// Compares only the beginning, so a test need not repeat the whole wording of a notice.
bool has_notice(const docx::Document& d, std::string_view start) {
  for (const auto& n : d.importNotes)
    if (n.starts_with(start)) return true;
  return false;
}

// The block keeps Word's lines only if every paragraph in the field can be read as one. Otherwise
// the list is still read as a contents block, without lines and with a notice; a list that Word
// never filled keeps its message and gives no notice.
TEST(FieldsContents, ReadingKeepsWordsLinesWhereTheyCanBeTrusted) {
  struct Case {
    const char* name;
    std::string body;
    std::string lines;       // the kept lines, summarised
    // True when a page break stands between the last line and the end of the field; a break
    // between two lines belongs to the line after it.
    bool break_end;
    std::string instr;       // the kept instruction
    std::string placeholder;
    bool unpopulated;
    std::string notice;      // the start of the notice it adds, "" for none
  };
  const std::string three = line("TOC1", "Intro", "_Toc1", "1", begin(kToc)) + line("TOC2", "Scope", "_Toc2", "2") +
                            line("TOC1", "End", "_Toc3", "3", "", kEnd);
  // One line that opens the field and 500 more make 501. The closing paragraph holds nothing but
  // the field's end and is not a line.
  std::string many = line("TOC1", "L", "_Toc1", "1", begin(kToc));
  for (int i = 0; i < 500; ++i) many += line("TOC1", "L", "_Toc1", "1");
  many += para("TOC1", kEnd);
  // The stray paragraph costs all the lines, not just itself, and the notice counts it among the
  // 3. In the last row the text before the padding has 13 bytes, so 13 + 388 gives 401; there the
  // instruction is not kept either, while the other rows without lines still keep theirs.
  const std::vector<Case> cases = {
      {"three lines in toc 1, toc 2, toc 1", three,
       "1:Intro\t1|_Toc1|PAGEREF _Toc1 \\h;2:Scope\t2|_Toc2|PAGEREF _Toc2 \\h;1:End\t3|_Toc3|PAGEREF _Toc3 \\h;", false,
       "TOC \\o \"1-3\" \\h \\z \\u", "", false, ""},
      {"a page break between lines and one after the last",
       line("TOC1", "Intro", "_Toc1", "1", begin(kToc)) + kPageBreak + line("TOC2", "Scope", "_Toc2", "2") +
           kPageBreak + para("", kEnd),
       "1:Intro\t1|_Toc1|PAGEREF _Toc1 \\h;2!:Scope\t2|_Toc2|PAGEREF _Toc2 \\h;", true, "TOC \\o \"1-3\" \\h \\z \\u",
       "", false, ""},
      {"a body paragraph among the lines",
       line("TOC1", "Intro", "_Toc1", "1", begin(kToc)) + para("", r("stray")) + line("TOC1", "End", "_Toc3", "3", "", kEnd),
       "", false, "TOC \\o \"1-3\" \\h \\z \\u", "", false,
       "1 contents list was read as a field whose 3 lines"},
      {"a list Word never filled",
       para("TOC1", begin(kToc) + r("No table of contents entries found.") + kEnd), "", false,
       "TOC \\o \"1-3\" \\h \\z \\u", "No table of contents entries found.", true, ""},
      {"501 lines", many, "", false, "TOC \\o \"1-3\" \\h \\z \\u", "", false, "1 contents list"},
      {"an instruction of 401 bytes",
       para("TOC1", begin("TOC \\o \"1-3\" " + std::string(388, 'x')) + r("A\t1") + kEnd), "", false, "", "", false,
       "1 contents list was read as a field whose line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The headings before the list and the paragraph after it show in the outline below that the
    // field took its own paragraphs and no others.
    const auto d = import_body(kHeadings + c.body + para("", r("after")), kStyles);
    const docx::Block* b = find_kind(d, "contents");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(lines_summary(*b), c.lines);
    EXPECT_EQ(b->tocBreakEnd, c.break_end);
    EXPECT_EQ(b->tocInstr, c.instr);
    EXPECT_EQ(b->tocPlaceholder, c.placeholder);
    EXPECT_EQ(b->unpopulated, c.unpopulated);
    // The depth holds in every row, also where the instruction itself is not kept.
    EXPECT_EQ(b->levels, 3u);
    // The print goes with the lines: it is what later tells whether they still fit the headings,
    // so it has no use without them.
    EXPECT_EQ(b->tocPrint.empty(), c.lines.empty());
    if (c.notice.empty()) {
      EXPECT_FALSE(has_notice(d, "1 contents list"));
    } else {
      EXPECT_TRUE(has_notice(d, c.notice)) << (d.importNotes.empty() ? "" : d.importNotes.back());
    }
    // The list replaces its paragraphs: the headings, the list, the paragraph after.
    EXPECT_EQ(test::outline(d.blocks),
              (std::vector<std::string>{"p:Intro", "p:Scope", "p:End", "contents:", "p:after"}));
    // Holds for every row, so the text the block took the place of is recorded even when no lines
    // were kept.
    EXPECT_FALSE(d.replaced_field_texts.empty());
  }
}

// Word ends a section where its w:sectPr stands, also in a line of a contents list whose
// field ends later: the list's lines become one block, and the break must follow that block,
// not stand as many blocks further on as the list had lines.
TEST(FieldsContents, ASectionEndingInsideTheListEndsRightAfterIt) {
  // Inside a paragraph's properties, w:sectPr ends the section with that paragraph. The format
  // given here is therefore that of the first section, not of the text after the list.
  const std::string sect_next = "<w:sectPr><w:pgNumType w:fmt=\"lowerRoman\"/></w:sectPr>";
  // Like para(), but the paragraph also closes the section. The style comes first because w:pPr
  // has a fixed order of children.
  auto ended = [&](const std::string& style, const std::string& inner) {
    return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/>" + sect_next + "</w:pPr>" + inner + "</w:p>";
  };
  // One line, five more and the last one make seven paragraphs that shrink to one block, enough to
  // show a break whose position was counted before the shrinking.
  std::string lines = line("TOC1", "Intro", "_Toc1", "1", begin(kToc));
  for (int i = 0; i < 5; ++i) lines += line("TOC2", "Scope", "_Toc2", "2");
  const std::string last_line = "<w:hyperlink w:anchor=\"_Toc3\" w:history=\"1\">" + r("End") + kTab +
                                pageref("_Toc3", "3") + "</w:hyperlink>";
  // Three paragraphs follow so that a misplaced break would land visibly among or after them.
  const std::string after = para("", r("one")) + para("", r("two")) + para("", r("three"));
  struct Case {
    const char* name;
    std::string list;
  };
  // The field may end after the section's last paragraph or within it; both must give the same
  // outline. The third row adds a line with a page break of its own, which must not become a
  // separate block beside the list.
  const std::vector<Case> cases = {
      {"the field ends in a paragraph after the line with the section",
       lines + ended("TOC1", last_line) + para("", kEnd)},
      {"the field ends in the line with the section", lines + ended("TOC1", last_line + kEnd)},
      {"a pageBreakBefore line inside the list", line("TOC1", "Intro", "_Toc1", "1", begin(kToc)) +
                                                     "<w:p><w:pPr><w:pStyle w:val=\"TOC2\"/><w:pageBreakBefore/></w:pPr>" + r("x") + "</w:p>" +
                                                     ended("TOC1", last_line) + para("", kEnd)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The w:sectPr at the end of the body describes the last section, the one that starts after
    // the list.
    const auto d = import_body(kHeadings + c.list + after + "<w:sectPr><w:pgNumType w:start=\"1\"/></w:sectPr>", kStyles);
    const auto shape = test::outline(d.blocks);
    // This must stop the test on failure, because the next lines index the blocks and sections.
    ASSERT_EQ(shape, (std::vector<std::string>{"p:Intro", "p:Scope", "p:End", "contents:", "pagebreak:", "p:one",
                                                "p:two", "p:three"}));
    // The break block names the section it opens, and that section's restart at 1 is in
    // `sections`. The first section has no entry there: its number format is on the document
    // itself.
    EXPECT_EQ(d.blocks[4].section, "ws1");
    ASSERT_EQ(d.sections.size(), 1u);
    EXPECT_EQ(d.sections[0].restart, 1);
    EXPECT_EQ(d.numberFormat, "lowerRoman");
  }
}

// w:lastRenderedPageBreak only marks where Word last broke the page: it breaks nothing,
// in a run of text or of an equation.
TEST(FieldsContents, WordsLastPageBreakMarksBreakNothing) {
  const std::string mark = "<w:lastRenderedPageBreak/>";
  // Three paragraphs carry the mark in three places: a run of text, an equation on its own line
  // and an equation within a line of text.
  const auto d = import_body(para("", "<w:r>" + mark + "<w:t>a</w:t></w:r>") +
                             para("", "<m:oMathPara><m:oMath><m:r>" + mark + "<m:t>x</m:t></m:r></m:oMath></m:oMathPara>") +
                             para("", "<w:r><w:t>b</w:t></w:r><m:oMath><m:r>" + mark + "<w:t>y</w:t></m:r></m:oMath>"));
  for (const auto& b : d.blocks) EXPECT_NE(b.kind, "pagebreak");
  const auto shape = test::outline(d.blocks);
  EXPECT_EQ(shape.front(), "p:a");
  // Besides the missing break blocks, the count shows that no paragraph was split in two at the
  // mark.
  EXPECT_EQ(shape.size(), 3u);
}

// Only a list of headings that stands among the body's paragraphs becomes a contents block. One in
// a table cell, or one that lists captions, stays as the paragraphs it was made of.
TEST(FieldsContents, ListFieldsInTablesAndListsOfFiguresStayParagraphs) {
  const std::string in_cell = "<w:tbl><w:tr><w:tc>" + para("TOC1", begin(kToc) + r("A\t1") + kEnd) + "</w:tc></w:tr></w:tbl>";
  auto d = import_body(in_cell + para("", r("x")), kStyles);
  EXPECT_EQ(find_kind(d, "contents"), nullptr);
  ASSERT_EQ(d.blocks.at(0).kind, "table");
  const auto& runs = d.blocks[0].rows.at(0).at(0).runs;
  ASSERT_FALSE(runs.empty());
  // Cuts the one space at each end of kToc, since the importer trims the instruction.
  EXPECT_EQ(runs[0].fldCode, kToc.substr(1, kToc.size() - 2));  // kept as an ordinary field

  // With \c the field lists the captions of one label, so there is no set of headings to compare
  // it with; its shown text stays as an ordinary paragraph.
  d = import_body(para("TOC1", begin(" TOC \\h \\z \\c \"Figure\" ") + r("Figure 1\t2") + kEnd), kStyles);
  EXPECT_EQ(find_kind(d, "contents"), nullptr);
  EXPECT_EQ(test::outline(d.blocks), (std::vector<std::string>{"p:Figure 1\t2"}));
}

TEST(FieldsContents, ReferenceListsKeepTheirEntries) {
  const std::string instr = " ADDIN ZOTERO_BIBL {\"uncited\":[],\"omitted\":[],\"custom\":[]} CSL_BIBLIOGRAPHY ";
  // A tracked deletion with its text in w:delText. The paragraph that holds nothing else must not
  // turn up as an empty entry between the two real ones.
  const std::string deleted = "<w:del w:id=\"7\" w:author=\"a\"><w:r><w:delText>Gone, 1999.</w:delText></w:r></w:del>";
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> entries;  // empty: not kept
    std::string notice;
  };
  // A table cannot be held as an entry, so the second list is given up as a whole and not kept
  // with a gap; its notice counts the table along with the two paragraphs, which makes 3.
  const std::vector<Case> cases = {
      {"two entries and a deleted one",
       para("", begin(instr) + r("Adams, 2001.")) + para("", deleted) + para("", r("Brown, 2002.") + kEnd),
       {"Adams, 2001.", "Brown, 2002."}, ""},
      {"a table among the entries",
       para("", begin(instr) + r("Adams, 2001.")) + "<w:tbl><w:tr><w:tc>" + para("", r("cell")) + "</w:tc></w:tr></w:tbl>" +
           para("", r("Brown, 2002.") + kEnd),
       {}, "The reference list came in as Tavlen's own: its 3 entries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = import_body(c.body + para("", r("after")));
    const docx::Block* b = find_kind(d, "bibliography");
    ASSERT_NE(b, nullptr);
    std::vector<std::string> got;
    for (const auto& item : b->bibItems) got.push_back(test::run_texts(item.runs));
    EXPECT_EQ(got, c.entries);
    // The original instruction and the print are set together with the entries and are empty
    // without them, so a half kept list cannot reach the writer.
    EXPECT_EQ(b->bibOriginal.empty(), c.entries.empty());
    EXPECT_EQ(b->bibPrint.empty(), c.entries.empty());
    // Rows without a notice check nothing here; they do not prove that none was given.
    if (!c.notice.empty()) EXPECT_TRUE(has_notice(d, c.notice));
    EXPECT_EQ(test::outline(d.blocks).back(), "p:after");
  }
}

TEST(FieldsContents, ListsWithTheSameDepthShareOnePrint) {
  // The field begins and ends in the same paragraph, so putting the string in twice makes two
  // separate lists.
  const std::string list = line("TOC1", "Intro", "_Toc1", "1", begin(kToc), kEnd);
  const auto d = import_body(kHeadings + list + list, kStyles);
  std::vector<std::string> prints;
  for (const auto& b : d.blocks)
    if (b.kind == "contents") prints.push_back(b.tocPrint);
  // Stops here unless both lists were found, as the next lines read both prints.
  ASSERT_EQ(prints.size(), 2u);
  EXPECT_EQ(prints[0], prints[1]);
  // The print is a key computed from the document's headings down to the list's depth, so anyone
  // holding the document can compute it again and compare.
  EXPECT_EQ(prints[0], docx::toc_key(docx::collect_headings(d.blocks), 3));
}

TEST(FieldsContents, TheContentsLooksFollowHowWordSetItsLines) {
  // Word gives sizes in half-points, so 28 means 14 points.
  const std::string look = "<w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:b/><w:sz w:val=\"28\"/></w:rPr>";
  // Word gives spacing in twentieths of a point: 120 / 20 = 6 before and 60 / 20 = 3 after.
  const std::string spaced = "<w:pPr><w:pStyle w:val=\"TOC1\"/><w:spacing w:before=\"120\" w:after=\"60\"/></w:pPr>";
  // Both lines have the same direct formatting, and the TOC1 style above defines none. The look
  // found for TOC1 must therefore come from the lines themselves.
  const std::string lines = "<w:p>" + spaced + begin(kToc) + "<w:r>" + look + "<w:t>Intro</w:t></w:r></w:p>" + "<w:p>" +
                            spaced + "<w:r>" + look + "<w:t>End</w:t></w:r>" + kEnd + "</w:p>";
  const auto d = import_body(kHeadings + lines, kStyles);
  const docx::StyleLook* toc1 = nullptr;
  for (const auto& l : d.looks)
    if (l.style == "TOC1") toc1 = &l;
  ASSERT_NE(toc1, nullptr);
  EXPECT_EQ(toc1->font, "Arial");
  EXPECT_EQ(toc1->sizePt, 14.0f);
  EXPECT_EQ(toc1->bold, true);
  EXPECT_EQ(toc1->beforePt, 6.0f);
  EXPECT_EQ(toc1->afterPt, 3.0f);
}

// ---- Writing ----------------------------------------------------------------------------

std::string headings_json(bool changed = false) {
  // Every block ends with a comma, so a further block must follow in the array. `changed` alters
  // just the text of the second heading. The Heading4 one has no bookmark and lies below the usual
  // depth, which makes its text a probe for lists that reach too deep.
  return std::string(R"({"kind":"p","style":"Heading1","runs":[{"text":"Intro"}],"tocMarks":["_Toc1"]},)") +
         R"({"kind":"p","style":"Heading2","runs":[{"text":")" + (changed ? "Range" : "Scope") +
         R"("}],"tocMarks":["_Toc2"]},)" + R"({"kind":"p","style":"Heading4","runs":[{"text":"Deep"}]},)";
}

std::string print_of(const std::string& headings_blocks, std::uint32_t levels) {
  // The empty paragraph takes up the trailing comma of the headings and, being no heading, leaves
  // the key alone.
  const auto d = export_test::doc(R"({"blocks":[)" + headings_blocks + R"({"kind":"p"}]})");
  return docx::toc_key(docx::collect_headings(d.blocks), levels);
}

// The writer reuses Word's lines while the stored print equals the one computed from the present
// headings. When they differ, or no lines were stored, it builds a list from the headings instead.
TEST(FieldsContents, WritingGivesWordsLinesBackWhileTheyFit) {
  // Taken from the unchanged headings at depth 2. The row with the changed heading stores this
  // same print, and that is what makes it out of date there.
  const std::string print = print_of(headings_json(), 2);
  // The second line has a number before its text, so it splits at two tabs. The third points at
  // _Toc99, a bookmark that no heading in the document has.
  const std::string kept_lines =
      R"("tocLines":[{"level":1,"text":"Intro\t1","anchor":"_Toc1","pageref":"PAGEREF _Toc1 \\h"},)"
      R"({"level":2,"text":"1.1\tScope\t4","anchor":"_Toc2","pageref":"PAGEREF _Toc2 \\h"},)"
      R"({"level":1,"text":"Lost\t9","anchor":"_Toc99","pageref":"PAGEREF _Toc99 \\h","breakBefore":true}])";
  struct Case {
    const char* name;
    std::string headings;
    std::string contents;  // the block's members
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // The \o range always follows `levels`: "1-2" becomes "1-4" for 4, and a missing one is
  // appended. An added Heading3 leaves a depth 2 print as it was. In the row with 990 letters the
  // instruction has 999 characters and fits by itself, but the 9 of the appended range make 1008,
  // over the limit of 1000, so the default is written. The placeholder is trimmed, and one of 301
  // characters gives way to the standard hint.
  const std::vector<Case> cases = {
      {"kept lines with links and page fields", headings_json(),
       R"("levels":2,"tocInstr":"TOC \\o \"1-2\" \\h","tocPrint":")" + print + "\"," + kept_lines,
       {R"(<w:instrText xml:space="preserve"> TOC \o "1-2" \h </w:instrText>)",
        R"(<w:hyperlink w:anchor="_Toc2" w:history="1"><w:r><w:t xml:space="preserve">1.1</w:t></w:r><w:r><w:tab/></w:r>)"
        R"(<w:r><w:t xml:space="preserve">Scope</w:t></w:r><w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
        R"(<w:r><w:instrText xml:space="preserve"> PAGEREF _Toc2 \h </w:instrText></w:r>)",
        R"(<w:tab w:val="left" w:pos="880"/>)", R"(<w:pStyle w:val="TOC2"/>)",
        // a line whose bookmark no heading carries: no link, no page field, after a page break
        R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p><w:p><w:pPr><w:pStyle w:val="TOC1"/>)",
        R"(<w:r><w:t xml:space="preserve">Lost</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t xml:space="preserve">9</w:t></w:r>)"},
       {"w:dirty", "_Toc99", "Deep"}},
      {"a heading deeper than the list keeps the lines",
       headings_json() + R"({"kind":"p","style":"Heading3","runs":[{"text":"More"}]},)",
       R"("levels":2,"tocInstr":"TOC \\o \"1-2\" \\h","tocPrint":")" + print + "\"," + kept_lines,
       {R"(PAGEREF _Toc2 \h)"}, {"w:dirty"}},
      {"a changed heading makes a fresh list", headings_json(true),
       R"("levels":2,"tocInstr":"toc \\o \"1-2\"","tocPrint":")" + print + "\"," + kept_lines,
       {R"(<w:fldChar w:fldCharType="begin" w:dirty="true"/>)", R"( toc \o "1-2" </w:instrText>)",
        R"(<w:t xml:space="preserve">Range</w:t>)", R"(<w:pStyle w:val="TOC2"/><w:tabs><w:tab w:val="right" w:leader="dot")"},
       {"PAGEREF", "w:hyperlink", "Deep"}},
      {"no instruction: the default one, headings to level 3", headings_json(), "",
       {R"( TOC \o "1-3" \h \z \u </w:instrText>)", R"(<w:t xml:space="preserve">Intro</w:t>)"}, {"Deep"}},
      {"the range set to the list's depth", headings_json(), R"("levels":4,"tocInstr":"TOC \\o \"1-2\" \\h")",
       {R"( TOC \o "1-4" \h </w:instrText>)", R"(<w:t xml:space="preserve">Deep</w:t>)"}, {}},
      {"a range appended when there is none", headings_json(), R"("levels":2,"tocInstr":"TOC \\h   \\z")",
       {R"( TOC \h \z \o "1-2" </w:instrText>)"}, {}},
      {"an instruction of another field gives the default", headings_json(),
       R"("levels":2,"tocInstr":"HYPERLINK \"https://a.example\"")", {R"( TOC \o "1-2" \h \z \u </w:instrText>)"},
       {"HYPERLINK"}},
      {"a tab in the instruction gives the default", headings_json(), R"("levels":2,"tocInstr":"TOC\t\\o \"1-2\"")",
       {R"( TOC \o "1-2" \h \z \u </w:instrText>)"}, {}},
      {"an instruction that would include a file gives the default", headings_json(),
       R"("levels":2,"tocInstr":"TOC \\o \"1-2\" \\\\server\\share")", {R"( TOC \o "1-2" \h \z \u </w:instrText>)"},
       {"server"}},
      {"a range that would make the instruction too long gives the default", headings_json(),
       R"("levels":2,"tocInstr":"TOC \\t \")" + std::string(990, 'x') + R"(\"")",
       {R"( TOC \o "1-2" \h \z \u </w:instrText>)"}, {"xxx"}},
      {"quotes stay plain, ampersands are escaped", headings_json(), R"("levels":2,"tocInstr":"TOC \\o \"1-2\" \\t \"A&B,1\"")",
       {R"( TOC \o "1-2" \t "A&amp;B,1" </w:instrText>)"}, {"&quot;"}},
      {"an unfilled list keeps its placeholder", headings_json(),
       R"("unpopulated":true,"tocInstr":"TOC \\o \"1-3\"","tocPlaceholder":"  Nothing yet.  ")",
       {R"(<w:t xml:space="preserve">Nothing yet.</w:t>)"}, {"Intro"}},
      {"an unfilled list with a long placeholder says how to fill it", headings_json(),
       R"("unpopulated":true,"tocPlaceholder":")" + std::string(301, 'x') + "\"",
       {"Right-click and choose Update Field to populate the table of contents."}, {"xxx"}},
      {"a document without headings", "", R"("levels":2)",
       {"Right-click and choose Update Field to populate the table of contents.", R"(<w:pStyle w:val="TOC1"/>)"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The comma before the members is added only if there are some, or the JSON would not parse.
    const auto d = export_test::doc(R"({"blocks":[)" + c.headings + R"({"kind":"contents")" +
                                    (c.contents.empty() ? "" : "," + c.contents) + "}]}");
    const auto list = export_test::entries(d);
    const std::string xml = export_test::part(list, "word/document.xml");
    // An empty answer means that the checker had no complaint about the XML.
    EXPECT_EQ(xmllint(xml), "");
    const std::string body = export_test::body(d);
    // Cuts the body from the start of the paragraph with the first "TOC". The headings before it
    // would otherwise satisfy or break the checks for "Intro" and "Deep". The search respects
    // case, so the "_Toc1" bookmarks on the headings do not match.
    const std::size_t at = body.find("TOC");
    const std::string written = at == std::string::npos ? body : body.substr(body.rfind("<w:p>", at));
    for (const auto& piece : c.present) EXPECT_TRUE(export_test::contains(written, piece)) << piece << "\n" << written;
    for (const auto& piece : c.absent) EXPECT_FALSE(export_test::contains(written, piece)) << piece << "\n" << written;
    // The field opens and closes once.
    EXPECT_EQ(export_test::count(written, R"(<w:fldChar w:fldCharType="begin")"),
              export_test::count(written, R"(<w:fldChar w:fldCharType="end"/>)"));
  }
}

TEST(FieldsContents, WritingEndsTheFieldOnThePageAfterTheList) {
  const std::string print = print_of(headings_json(), 2);
  // The line has neither bookmark nor page field, so its "1" is written as plain text after the
  // tab. The break asked for before it is the first thing in the list and has nothing to separate.
  const auto d = export_test::doc(R"({"blocks":[)" + headings_json() +
                                  R"({"kind":"contents","levels":2,"tocInstr":"TOC \\o \"1-2\"","tocPrint":")" + print +
                                  R"(","tocBreakEnd":true,"tocLines":[{"level":1,"text":"Intro\t1","breakBefore":true}]}]})");
  const std::string body = export_test::body(d);
  // With a break at the end, the field must close in a paragraph of its own after the break. If it
  // closed in the last line, the break would fall outside the field.
  EXPECT_TRUE(export_test::contains(
      body, R"(<w:r><w:t xml:space="preserve">1</w:t></w:r></w:p><w:p><w:r><w:br w:type="page"/></w:r></w:p>)"
            R"(<w:p><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)"))
      << body;
  EXPECT_EQ(export_test::count(body, R"(<w:br w:type="page"/>)"), 1u);  // none before the first line
}

TEST(FieldsContents, WritingReferenceLists) {
  // The quotes are escaped twice, once for C++ and once for the JSON string this goes into; the
  // document itself holds plain quotes.
  const std::string zotero = "ADDIN ZOTERO_BIBL {\\\"uncited\\\":[]} CSL_BIBLIOGRAPHY";
  const std::string cites = R"({"kind":"p","runs":[{"text":"A1","cite":"01HZZZZZZZZZZZZZZZZZZZZZZA"}]},)";
  // The key for a document that cites exactly this one work. Rows whose blocks cite the same work
  // match it, and a second cited work makes it stale.
  const std::string print = docx::bibliography_key("", {"01HZZZZZZZZZZZZZZZZZZZZZZA"});
  // The entry has a link so that the first row can show that none is written in a kept list.
  const std::string kept_items = R"("bibItems":[{"runs":[{"text":"Kept entry","link":"https://a.example"}]}])";
  const std::string own_items = R"("items":[{"runs":[{"text":"Own entry"}]}])";
  const std::string fixed = R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> )"
                            R"(ADDIN ZOTERO_BIBL {"uncited":[],"omitted":[],"custom":[]} CSL_BIBLIOGRAPHY </w:instrText></w:r>)"
                            R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r>)";
  // Pins the length of the expected field head, so that a slip in the long literal above shows up
  // here and not as a puzzling mismatch in the rows below.
  EXPECT_EQ(fixed.size(), 228u);
  struct Case {
    const char* name;
    std::string blocks;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // A kept list goes back only if its print still fits and its instruction begins with ADDIN and
  // is free of control characters. Failing either, the fixed field is written and the kept entries
  // are left out, since they belong to the old instruction; the block's own `items` take their
  // place if there are any. A tab is enough to disqualify an instruction here, although
  // check_field_instruction keeps a DATE with one.
  const std::vector<Case> cases = {
      {"a fitting kept list goes back under its own instruction",
       cites + R"({"kind":"bibliography","bibOriginal":")" + zotero + R"(","bibPrint":")" + print + "\"," + kept_items +
           "," + own_items + "}",
       {R"( ADDIN ZOTERO_BIBL {"uncited":[]} CSL_BIBLIOGRAPHY </w:instrText>)", "Kept entry",
        R"(<w:p><w:pPr><w:ind w:left="720" w:hanging="720"/></w:pPr>)"},
       {"Own entry", "w:hyperlink"}},
      {"one more cited work: the editor's entries under the fixed field",
       cites + R"({"kind":"p","runs":[{"text":"B1","cite":"01HZZZZZZZZZZZZZZZZZZZZZZB"}]},)" +
           R"({"kind":"bibliography","bibOriginal":")" + zotero + R"(","bibPrint":")" + print + "\"," + kept_items + "," +
           own_items + "}",
       {fixed, "Own entry"}, {"Kept entry"}},
      {"another reference manager's list goes back under its own instruction",
       cites + R"({"kind":"bibliography","bibOriginal":"ADDIN CitaviBibliography","bibPrint":")" + print + "\"," + kept_items +
           "}",
       {"> ADDIN CitaviBibliography </w:instrText>", "Kept entry"}, {"ZOTERO_BIBL"}},
      {"an instruction that is no add-in's is not written",
       cites + R"({"kind":"bibliography","bibOriginal":"INCLUDETEXT x","bibPrint":")" + print + "\"," + kept_items + "}",
       {fixed}, {"INCLUDETEXT", "Kept entry"}},
      {"a control character in the instruction",
       cites + R"({"kind":"bibliography","bibOriginal":"ADDIN EN.REFLIST\tx","bibPrint":")" + print + "\"," + kept_items + "}",
       {fixed}, {"EN.REFLIST", "Kept entry"}},
      {"nothing at all still makes the field", R"({"kind":"bibliography"})",
       {R"(<w:p><w:pPr><w:ind w:left="720" w:hanging="720"/></w:pPr>)" + fixed +
        R"(<w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = export_test::doc(R"({"blocks":[)" + c.blocks + "]}");
    const auto list = export_test::entries(d);
    EXPECT_EQ(xmllint(export_test::part(list, "word/document.xml")), "");
    // The whole body is searched, not a cut as for contents lists, because the citing paragraphs
    // contain none of the pieces looked for.
    const std::string body = export_test::body(d);
    for (const auto& piece : c.present) EXPECT_TRUE(export_test::contains(body, piece)) << piece << "\n" << body;
    for (const auto& piece : c.absent) EXPECT_FALSE(export_test::contains(body, piece)) << piece << "\n" << body;
  }
}

// Ties reading and writing together: the print stored on import must equal the one the writer
// computes, or the lines would be built anew.
TEST(FieldsContents, ARoundTripGivesWordTheSameList) {
  const std::string three = line("TOC1", "Intro", "_Toc1", "1", begin(kToc)) + line("TOC2", "Scope", "_Toc2", "2") +
                            line("TOC1", "End", "_Toc3", "3", "", kEnd);
  const auto d = import_body(kHeadings + three, kStyles);
  const std::string body = export_test::body(d);
  // Three links and three page fields, one pair for each line, show that every bookmark was still
  // found on its heading after the import.
  EXPECT_EQ(export_test::count(body, "<w:hyperlink w:anchor=\"_Toc"), 3u) << body;
  EXPECT_EQ(export_test::count(body, " PAGEREF _Toc"), 3u);
  // Word's request to update the field would mean that the writer had made a fresh list instead of
  // giving back the kept one.
  EXPECT_FALSE(export_test::contains(body, "w:dirty"));
  EXPECT_TRUE(export_test::contains(body, R"(<w:instrText xml:space="preserve"> TOC \o "1-3" \h \z \u </w:instrText>)"));
}

}  // namespace

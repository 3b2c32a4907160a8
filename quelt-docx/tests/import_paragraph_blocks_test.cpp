// Finishing a read paragraph into a paragraph block, and the builders around it.
#include "import/paragraph_blocks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

using namespace quelt::docx;
// Inside a test "Run" names the test's own member.
using TextRun = quelt::docx::Run;

namespace {

// A size of 0 and an empty font stand for "not set on the run", and the paragraph's body size and
// font then apply.
TextRun text_run(std::string text, float size = 0, std::string font = "") {
  TextRun r = new_run();
  r.text = std::move(text);
  r.sizePt = size;
  r.font = std::move(font);
  return r;
}

std::vector<std::string> texts(const std::vector<TextRun>& runs) {
  std::vector<std::string> out;
  for (const auto& r : runs) out.push_back(r.text);
  return out;
}

std::vector<std::string> marks(const std::vector<TextRun>& runs) {
  std::vector<std::string> out;
  for (const auto& r : runs) out.push_back(r.mark);
  return out;
}

// Holds everything finish_paragraph needs, with an 11 pt Calibri body as the base. The context
// points at the sheet and ids members of this same object, so a copied or moved Paragraph would
// still refer to the old one.
struct Paragraph {
  ParagraphState state;
  FinishContext context;
  StyleSheet sheet;
  std::unordered_map<std::string, std::string> ids;

  Paragraph(std::vector<TextRun> runs, std::string style = "Body") {
    state.runs = std::move(runs);
    context.blockStyle = std::move(style);
    context.sheet = &sheet;
    context.styleIds = &ids;
    context.lineFont = "Calibri";
    context.bodyFont = "Calibri";
    context.bodySizePt = 11;
  }
  // Uses up the state: the runs move into the block, so a Paragraph is good for one call.
  Block finish() { return finish_paragraph(state, context); }
};

}  // namespace

// A caption mark holds a kind, a count of runs and a byte offset into the last counted run. With
// {"figure", 2, 1} the run "Figure " goes whole and "1: A picture" loses one byte. A count beyond
// the runs stops at the last one, so "ab" with 5 and 1 leaves "b". An offset inside a two-byte
// character drops that run altogether.
TEST(FinishParagraph, CaptionCut) {
  struct Case {
    const char* what;
    std::vector<TextRun> runs;
    CaptionMark mark;
    std::vector<std::string> want;
  } cases[] = {
      {"label run and number run with words after the field",
       {text_run("Figure "), text_run("1: A picture")}, {"figure", 2, 1}, {": A picture"}},
      {"offset at the end of its run removes it", {text_run("Figure "), text_run("1"), text_run(" words")},
       {"figure", 2, 1}, {" words"}},
      {"no runs counted removes nothing", {text_run("Figure 1")}, {"figure", 0, 0}, {"Figure 1"}},
      {"more runs counted than there are", {text_run("ab")}, {"", 5, 1}, {"b"}},
      {"offset inside a character", {text_run("\xC3\xA9t\xC3\xA9")}, {"", 1, 1}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Paragraph p(c.runs);
    p.context.caption = c.mark;
    const Block b = p.finish();
    EXPECT_EQ(texts(b.runs), c.want);
    // The fixture's style is "Body"; having a caption mark is enough to replace it, even when the
    // kind is empty.
    EXPECT_EQ(b.style, "Caption");
    EXPECT_EQ(b.captionKind, c.mark.kind);
  }
}

// Ranges are byte offsets with an exclusive end, counted after the prefix: with a prefix of 4, the
// range 0 to 5 in "1.2 Title words" covers bytes 4 to 9, "Title". A range over the whole
// paragraph, a blank one, an empty one or one past the end adds no mark and leaves the runs whole.
TEST(FinishParagraph, BookmarksBecomeMarks) {
  struct Case {
    const char* what;
    std::vector<TextRun> runs;
    std::vector<BookmarkRange> ranges;
    std::size_t prefix;
    std::vector<std::string> want_texts;
    std::vector<std::string> want_marks;
  };
  TextRun note = text_run("1");
  // A note reference inside the range prevents the mark, though the runs have been split at both
  // ends by then: "see " still comes out as "se" and "e ".
  note.noteId = "wf1";
  TextRun marked = text_run("two");
  // An existing mark is kept, and the rest of the range stays unmarked too, so a bookmark is not
  // left covering half its text.
  marked.mark = "old";
  const Case cases[] = {
      {"one word in the middle of a run", {text_run("one two three")}, {{"bm", 4, 7}}, 0,
       {"one ", "two", " three"}, {"", "bm", ""}},
      {"the whole paragraph with other spacing", {text_run("one  two")}, {{"bm", 0, 8}}, 0, {"one  two"}, {""}},
      {"a blank range", {text_run("a   b")}, {{"bm", 1, 4}}, 0, {"a   b"}, {""}},
      {"over a note reference", {text_run("see "), note, text_run(" here")}, {{"bm", 2, 7}}, 0,
       {"se", "e ", "1", " h", "ere"}, {"", "", "", "", ""}},
      {"over runs already marked", {text_run("one "), marked}, {{"bm", 2, 7}}, 0, {"on", "e ", "two"}, {"", "", "old"}},
      {"after a heading number", {text_run("1.2 Title words")}, {{"bm", 0, 5}}, 4, {"1.2 ", "Title", " words"},
       {"", "bm", ""}},
      {"past the end", {text_run("abc")}, {{"bm", 1, 9}}, 0, {"abc"}, {""}},
      {"empty range", {text_run("abc")}, {{"bm", 2, 2}}, 0, {"abc"}, {""}},
      {"inside a character", {text_run("\xC3\xA9t\xC3\xA9 x")}, {{"bm", 1, 3}}, 0, {"\xC3\xA9t\xC3\xA9 x"}, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Paragraph p(c.runs);
    p.state.bookmarkRanges = c.ranges;
    p.state.prefixLength = c.prefix;
    // A bookmark that was opened but has no end. It gives no mark and must not stay behind in the
    // state.
    p.state.openBookmarks.push_back({"9", "open", 0});
    const Block b = p.finish();
    EXPECT_EQ(texts(b.runs), c.want_texts);
    EXPECT_EQ(marks(b.runs), c.want_marks);
    // Ranges, open bookmarks and runs are all emptied, so nothing carries over if the same state
    // goes on to another paragraph.
    EXPECT_TRUE(p.state.bookmarkRanges.empty());
    EXPECT_TRUE(p.state.openBookmarks.empty());
    EXPECT_TRUE(p.state.runs.empty());
  }
}

TEST(FinishParagraph, NoMarksInACaptionWithAKind) {
  Paragraph p({text_run("Figure "), text_run("1 A cat")});
  p.context.caption = CaptionMark{"figure", 2, 1};
  // Once the caption label is cut, the text is " A cat", where bytes 3 to 6 are exactly "cat". In
  // a body paragraph that range would split the run and be marked; here the single unmarked run
  // stays.
  p.state.bookmarkRanges = {{"cat", 3, 6}};
  EXPECT_EQ(marks(p.finish().runs), std::vector<std::string>{""});
}

// A spacing value is written to the block only where it differs from the style's base by more than
// 0.05 pt. Heading1 has 16 pt before, so 16.04 is left out and 16.1 is kept. A style without a
// known base is compared with zero.
TEST(FinishParagraph, SpacingAgainstTheBaseLook) {
  struct Case {
    const char* what;
    std::string style;
    // Plain function pointers, so the lambdas in the table cannot capture; each works on its
    // argument alone.
    void (*set)(ParaProps&);
    void (*check)(const Block&);
  } cases[] = {
      {"built-in heading spacing", "Heading1", [](ParaProps& p) { p.space_before = 16.0f; },
       [](const Block& b) { EXPECT_FALSE(b.spaceBeforePt); }},
      {"within 0.05", "Heading1", [](ParaProps& p) { p.space_before = 16.04f; },
       [](const Block& b) { EXPECT_FALSE(b.spaceBeforePt); }},
      {"beyond 0.05", "Heading1", [](ParaProps& p) { p.space_before = 16.1f; },
       [](const Block& b) { EXPECT_EQ(b.spaceBeforePt, 16.1f); }},
      {"built-in after differs", "Heading1", [](ParaProps&) {},
       [](const Block& b) { EXPECT_EQ(b.spaceAfterPt, 0.0f); }},
      {"automatic before", "Body",
       [](ParaProps& p) {
         p.before_autospacing = true;
         // Set to show that automatic spacing wins: the block gets 14 pt, not 3.
         p.space_before = 3.0f;
       },
       [](const Block& b) {
         EXPECT_EQ(b.spaceBeforePt, 14.0f);
         EXPECT_EQ(b.spaceAuto, "before");
       }},
      {"both automatic", "Body",
       [](ParaProps& p) {
         p.before_autospacing = true;
         p.after_autospacing = true;
       },
       [](const Block& b) { EXPECT_EQ(b.spaceAuto, "both"); }},
      {"unknown style against zero", "Odd", [](ParaProps& p) { p.space_after = 0.04f; },
       [](const Block& b) { EXPECT_FALSE(b.spaceAfterPt); }},
      {"first line", "Body", [](ParaProps& p) { p.first_line = -18.0f; },
       [](const Block& b) { EXPECT_EQ(b.firstLinePt, -18.0f); }},
      {"indent 720", "Body", [](ParaProps& p) { p.indent_left = 720.0f; },
       [](const Block& b) { EXPECT_EQ(b.indentEm, 3.0f); }},
      {"indent 300", "Body", [](ParaProps& p) { p.indent_left = 300.0f; },
       [](const Block& b) { EXPECT_EQ(b.indentEm, 1.3f); }},
      {"no indent", "Body", [](ParaProps&) {},
       [](const Block& b) {
         // Left indents turn from twips into ems of 240 twips, rounded to one decimal: 720 gives
         // 3.0, and 300 gives 1.25, so 1.3. The right indent stays in twips and keeps its sign.
         EXPECT_EQ(b.indentEm, 0.0f);
         EXPECT_EQ(b.indentRightTwips, 0);
       }},
      {"right indent 85", "Body", [](ParaProps& p) { p.indent_right = 85.0f; },
       [](const Block& b) { EXPECT_EQ(b.indentRightTwips, 85); }},
      {"right indent -113", "Body", [](ParaProps& p) { p.indent_right = -113.0f; },
       [](const Block& b) { EXPECT_EQ(b.indentRightTwips, -113); }},
      {"flags", "Body",
       [](ParaProps& p) {
         p.keep_next = true;
         p.keep_lines = true;
         p.suppress_line_numbers = true;
         p.bidi = true;
         // Needs an explicit false. The last case leaves the property unset, and noWidowControl
         // stays off there.
         p.widow_control = false;
         p.align = "center";
         // The "clear" stop at 720 does not reach the block; the one at 1440 passes through
         // unchanged.
         p.tabs = {TabStop{720, "clear", ""}, TabStop{1440, "right", "dot"}};
       },
       [](const Block& b) {
         EXPECT_TRUE(b.keepNext && b.keepTogether && b.noLineNumbers && b.rtl && b.noWidowControl);
         EXPECT_EQ(b.align, "center");
         EXPECT_EQ(b.tabs, (std::vector<TabStop>{TabStop{1440, "right", "dot"}}));
       }},
      {"unset widow control", "Body", [](ParaProps&) {}, [](const Block& b) { EXPECT_FALSE(b.noWidowControl); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Paragraph p({text_run("x")}, c.style);
    c.set(p.context.props);
    c.check(p.finish());
  }
}

TEST(FinishParagraph, TheDocumentsOwnStyleIsTheBase) {
  Paragraph p({text_run("x")}, "Heading1");
  // Replaces the sheet's contents in place, so the pointer the context took in the constructor
  // still holds. 480 twips before is 24 pt, and the exact line of 240 is 12 pt.
  p.sheet = read_styles(R"(<w:styles><w:style w:type="paragraph" w:styleId="H1"><w:name w:val="heading 1"/>)"
                        R"(<w:pPr><w:spacing w:before="480" w:after="0" w:line="240" w:lineRule="exact"/></w:pPr>)"
                        R"(</w:style></w:styles>)",
                        std::nullopt);
  // Links the block style name to the document's own style id; this is how the base is looked up
  // in the sheet rather than in the built-in table.
  p.ids["Heading1"] = "H1";
  p.context.props.space_before = 24.0f;
  const Block b = p.finish();
  EXPECT_FALSE(b.spaceBeforePt);
  // The paragraph sets no spacing after, which equals the document style's 0. Against the built-in
  // Heading1 the same paragraph gets an explicit 0.
  EXPECT_FALSE(b.spaceAfterPt);
  EXPECT_EQ(b.lineHeight, "1.22");  // no line setting against an exact base: a single line of the font
}

// An empty result means the line matches the base. Otherwise the height is size times the font's
// line factor times the multiple, to one decimal: 14 x 1.22 = 17.08 gives 17.1pt, and with 1.2 on
// top 20.5pt; 11 x 1.15 x 1.15 = 14.55 gives 14.5pt. One size or font has to cover about 90
// percent of the text: 17 of 20 characters, 85 percent, is too few.
TEST(FinishParagraph, LineHeights) {
  struct Case {
    const char* what;
    std::vector<TextRun> runs;
    LineSetting line;
    std::string line_font;
    const char* want;
  } cases[] = {
      {"single line like the base", {text_run("x")}, {}, "Calibri", ""},
      {"exact height", {text_run("x")}, LineSetting::points(18.0f), "Calibri", "18pt"},
      {"14 pt text in an 11 pt body", {text_run("Big text", 14, "Calibri")}, {}, "Calibri", "17.1pt"},
      {"and a multiple of 1.2", {text_run("Big text", 14, "Calibri")}, LineSetting::multiple(1.2f), "Calibri",
       "20.5pt"},
      {"11.3 pt is too close to the body", {text_run("Big text", 11.3f)}, {}, "Calibri", ""},
      {"85 percent is not enough", {text_run("aaaaaaaaaaaaaaaaa", 14), text_run("bbb")}, {}, "Calibri", ""},
      {"only superscript is sized", {text_run("body text"), [] {
                                       TextRun r = text_run("2", 20);
                                       // Superscript text does not count towards the line, so its
                                       // 20 pt leaves the height at the base.
                                       r.sup = true;
                                       return r;
                                     }()},
       {}, "Calibri", ""},
      {"body font when the group names none", {text_run("xx", 20)}, {}, "Calibri", "24.4pt"},
      // Word's automatic line follows the font the text is set in: 11 pt Times New Roman (1.15)
      // under a Calibri body (1.22) at a multiple of 1.15.
      {"body size in a font of another line", {text_run("Text in Times", 0, "Times New Roman")},
       LineSetting::multiple(1.15f), "Calibri", "14.5pt"},
      {"a font of the same line as the body's", {text_run("Text in Carlito", 0, "Carlito")}, {}, "Calibri", ""},
      {"mixed fonts, none at 90 percent", {text_run("aaaaaaaaaaaaaaaa", 0, "Times New Roman"), text_run("bbbbbbbb")}, {},
       "Calibri", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Paragraph p(c.runs);
    p.context.props.line_spacing = c.line;
    p.context.lineFont = c.line_font;
    EXPECT_EQ(p.finish().lineHeight, c.want);
  }
}

// An "at least" line is the text's own line where that is taller; an exact one is the setting.
TEST(FinishParagraph, AtLeastLinesGrowToTheText) {
  // Times New Roman has a factor of 1.15: 12 pt gives 13.8, above the 12.5 set, and 8 pt gives
  // 9.2, below it. With "at least" the larger of the two is used.
  struct Case {
    const char* what;
    float size;
    bool at_least;
    const char* want;
  } cases[] = {
      {"12 pt Times New Roman at least 12.5 pt: its own 13.8 pt", 12, true, "13.8pt"},
      {"exactly 12.5 pt", 12, false, "12.5pt"},
      {"8 pt text at least 12.5 pt: the setting", 8, true, "12.5pt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Paragraph p({text_run("text", c.size, "Times New Roman")});
    p.context.props.line_spacing = LineSetting::points(12.5f);
    // LineSetting::points carries just the height; this separate flag tells a minimum from an
    // exact line.
    p.context.props.line_at_least = c.at_least;
    EXPECT_EQ(p.finish().lineHeight, c.want);
  }
}

TEST(FinishParagraph, KeptTokensHeadingEntryAndOutline) {
  Paragraph p({text_run("1 Intro")}, "Heading1");
  // Kept tokens are taken from the state's own properties, while the spacing tests set theirs on
  // the context. They are joined with semicolons in the order given.
  p.state.props.kept = {"snapToGrid=0", "kinsoku=0"};
  // Level 12 is beyond Word's nine list levels, 0 to 8, and comes out as 8.
  std::optional<WordNumbering> cell = make_list_entry("abs", {}, "5", "1", 12);
  p.context.headingEntry = &cell;
  p.context.outline = 0u;
  const Block b = p.finish();
  EXPECT_EQ(b.kept, "snapToGrid=0;kinsoku=0");
  ASSERT_TRUE(b.wordNumbering);
  EXPECT_EQ(b.wordNumbering->level, 8u);
  EXPECT_EQ(b.wordNumbering->numId, "5");
  // The entry is handed to the block and the caller's cell is emptied, so one entry numbers one
  // paragraph. Moving from an optional does not clear it, so the reset has to be explicit.
  EXPECT_FALSE(cell);
  // Zero is a real outline level here, not a sign that none is set.
  EXPECT_EQ(b.outline, 0u);
}

TEST(SplitRunAt, OnlyPlainRunsAtCharacterBoundaries) {
  // Offsets are bytes over all runs together: "abc" takes 0 to 3 and the two-byte characters 3 to
  // 5 and 5 to 7, so 5 is a legal place to split and 4 is not.
  std::vector<TextRun> runs{text_run("abc"), text_run("\xC3\xA9\xC3\xA9")};
  split_run_at(runs, 3);  // a run boundary: nothing to split
  EXPECT_EQ(runs.size(), 2u);
  split_run_at(runs, 4);  // inside "é"
  EXPECT_EQ(runs.size(), 2u);
  split_run_at(runs, 5);
  EXPECT_EQ(texts(runs), (std::vector<std::string>{"abc", "\xC3\xA9", "\xC3\xA9"}));
  // A run that carries a citation stays whole even at a character boundary, since its text belongs
  // to one reference.
  runs[0].cite = "item";
  split_run_at(runs, 1);
  EXPECT_EQ(runs.size(), 3u);
}

TEST(Builders, BodyParagraphsRunRangesAndSizes) {
  const Block body = new_body_paragraph({text_run("x")});
  EXPECT_EQ(body.style, "Body");
  // An explicit zero, not an unset value; an empty optional would fail this comparison.
  EXPECT_EQ(body.spaceBeforePt, 0.0f);
  EXPECT_EQ(body.spaceAfterPt, 0.0f);

  TextRun br = new_run();
  br.br = true;
  // Breaks at the end of a cloned range are dropped, while those at the start or in the middle
  // stay. The full range gives "a", break, "b"; from index 1 to beyond the end it gives break,
  // "b".
  const std::vector<TextRun> runs{text_run("a"), br, text_run("b"), br, br};
  EXPECT_EQ(clone_run_range(runs, 0, 5).size(), 3u);
  EXPECT_EQ(clone_run_range(runs, 0, 2).size(), 1u);
  EXPECT_TRUE(clone_run_range(runs, 4, 2).empty());
  EXPECT_EQ(clone_run_range(runs, 1, 9).size(), 2u);

  EXPECT_EQ(builtin_style_spacing("Heading2"), std::make_pair(14.0f, 4.5f));
  // Style names are matched with their exact case.
  EXPECT_FALSE(builtin_style_spacing("heading2"));

  const StyleSheet sheet = read_styles(
      R"(<w:styles><w:style w:styleId="S"><w:rPr><w:sz w:val="28"/></w:rPr></w:style></w:styles>)", std::nullopt);
  // w:sz counts half points, so 28 is 14 pt. A style the sheet does not have yields the fallback.
  EXPECT_EQ(style_number_or(sheet, "S", 11), 14.0f);
  EXPECT_EQ(style_number_or(sheet, "T", 11), 11.0f);

  struct Group {
    int id;
    std::size_t count;
  };
  // On a tie the later element wins: ids 2 and 3 both have a count of 5, and 3 is returned. An
  // empty vector yields nothing.
  EXPECT_EQ(max_by_count(std::vector<Group>{{1, 3}, {2, 5}, {3, 5}})->id, 3);
  EXPECT_FALSE(max_by_count(std::vector<Group>{}));
}

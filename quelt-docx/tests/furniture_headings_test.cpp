// Word's heading numbering read as the editor's: the level texts and counters, and the
// whole build on small Word files.
#include <gtest/gtest.h>

#include "import/headings.hpp"
#include "import_test_support.hpp"

namespace {

namespace docx = quelt::docx;
using docx::HeadingLevel;

HeadingLevel level(std::string fmt, std::string text, std::int64_t start = 1,
                   std::optional<std::uint32_t> restart = std::nullopt, bool legal = false) {
  HeadingLevel l;
  l.fmt = std::move(fmt);
  l.text = std::move(text);
  l.start = start;
  l.restart = restart;
  l.legal = legal;
  return l;
}

TEST(FurnitureHeadings, StyleLevels) {
  struct Case {
    const char* id;
    std::optional<std::uint32_t> level;
  };
  // What follows "Heading" is read as a number, so a plus sign and leading zeros pass ("Heading+3"
  // and "Heading03" both give 3), while the result must lie from 1 to 6. The last two rows bound
  // the length: ten digits after the plus are read, a longer row of zeros before a 1 is not. The
  // match is case sensitive and allows nothing after the digits.
  const Case cases[] = {{"Heading1", 1},         {"Heading6", 6},        {"Heading7", {}},  {"Heading0", {}},
                        {"Heading", {}},         {"Heading 1", {}},      {"heading1", {}},  {"Heading1a", {}},
                        {"Heading-1", {}},       {"Heading+3", 3},       {"Heading03", 3},  {"Heading+", {}},
                        {"Heading-", {}},        {"Heading99999999999999999999999", {}},
                        {"Heading+0000000006", 6}, {"Heading00000000001", {}}};
  for (const Case& c : cases) EXPECT_EQ(docx::heading_style_level(c.id), c.level) << c.id;
}

TEST(FurnitureHeadings, ShiftingLevels) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> restart;
    std::int32_t offset;
    std::optional<std::string> out_text;
    std::optional<std::uint32_t> out_restart;
  };
  // The offset moves placeholders and restart together: with 1, "%1.%2." becomes "%2.%3." and a
  // restart of 2 becomes 3. A percent sign without a digit after it is plain text and stays. A
  // restart of 0 stays 0, since it means the level does not restart. A placeholder or restart
  // moved past 6 is refused, and so are "%0" and "%7" even with an offset of 0.
  const Case cases[] = {
      {"%1.%2.", std::nullopt, 1, "%2.%3.", std::nullopt},
      {"100% %a", 2, 1, "100% %a", 3},
      {"%1", 0, 1, "%2", 0},
      {"%6", std::nullopt, 1, std::nullopt, std::nullopt},
      {"%1", 6, 1, std::nullopt, std::nullopt},
      {"%0", std::nullopt, 0, std::nullopt, std::nullopt},
      {"%7", std::nullopt, 0, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto out = docx::shift_heading_level(level("decimal", c.text, 1, c.restart), c.offset);
    ASSERT_EQ(out.has_value(), c.out_text.has_value());
    if (!out) continue;
    EXPECT_EQ(out->text, *c.out_text);
    EXPECT_EQ(out->restart, c.out_restart);
  }
}

std::vector<HeadingLevel> decimal_list() {
  return {level("decimal", "%1."), level("decimal", "%1.%2."), level("decimal", "%1.%2.%3."),
          level("decimal", "%4"),  level("decimal", "%5"),      level("decimal", "%6")};
}

TEST(FurnitureHeadings, ListsCountersAndTexts) {
  // With an offset of 2 the list's first level lands at index 2, its "%1." now "%3.". The two
  // heading levels above it have no list level behind them and are filled with a bare "%1" and
  // "%2".
  const auto shifted = docx::heading_levels_for_list(decimal_list(), 2);
  ASSERT_TRUE(shifted);
  EXPECT_EQ((*shifted)[0].text, "%1");
  EXPECT_EQ((*shifted)[1].text, "%2");
  EXPECT_EQ((*shifted)[2].text, "%3.");
  auto seven = decimal_list();
  seven[0].text = "%1%%%%%%";
  EXPECT_FALSE(docx::heading_levels_for_list(seven, 0));

  const auto levels = *docx::heading_levels_for_list(decimal_list(), 0);
  auto own = decimal_list();
  own[2].start = 7;  // start is not compared
  // List levels count from 0, so level 2 with no offset is heading level 3. Below, level 5 with an
  // offset of 1 would be heading 7, past the last one, and gives no match.
  EXPECT_EQ(docx::match_heading_level(2, own, levels, 0), 3u);
  EXPECT_EQ(docx::match_heading_level(5, own, levels, 1), std::nullopt);

  // Stepping 1, 2, 2 gives the counters 1 and 2, shown as "1.2.". The next step of level 1 makes
  // it 2 and sets level 2 back to 0, so that its next heading starts at 1 again.
  auto counters = docx::initial_heading_counters(&levels);
  docx::step_heading_counters(counters, levels, 1);
  docx::step_heading_counters(counters, levels, 2);
  docx::step_heading_counters(counters, levels, 2);
  EXPECT_EQ(docx::heading_number_text(levels, counters, 2), "1.2.");
  docx::step_heading_counters(counters, levels, 1);
  EXPECT_EQ(docx::heading_number_text(levels, counters, 1), "2.");
  EXPECT_EQ(counters[1], 0);

  std::vector<HeadingLevel> roman = {level("upperRoman", "%1"), level("lowerLetter", "%1.%2"), level("decimal", "%3"),
                                     level("decimal", "%4"),    level("decimal", "%5"),        level("decimal", "%6")};
  docx::HeadingCounters c{3, 2, 0, 0, 0, 0};
  EXPECT_EQ(docx::heading_number_text(roman, c, 2), "III.b");
  // A legal level shows its parts in digits: the counters 3 and 2, "III.b" before, become "3.2".
  roman[1].legal = true;
  EXPECT_EQ(docx::heading_number_text(roman, c, 2), "3.2");
  roman[1].fmt = "decimalZero";
  EXPECT_EQ(docx::heading_number_text(roman, c, 2), "3.02") << "a padded level stays padded in a legal number";
  // Counters saturate rather than wrap.
  docx::HeadingCounters top{INT64_MAX, 0, 0, 0, 0, 0};
  docx::step_heading_counters(top, levels, 1);
  EXPECT_EQ(top[0], INT64_MAX);
  // A deeper level whose restart is 0 keeps counting.
  auto keep = levels;
  keep[1].restart = 0;
  docx::HeadingCounters k{1, 4, 0, 0, 0, 0};
  // Level 1 goes from 1 to 2 while level 2 keeps its 4; without the restart of 0 it would drop to
  // 0, as counters[1] did above.
  docx::step_heading_counters(k, keep, 1);
  EXPECT_EQ(k[1], 4);
}

// ---- On Word files ---------------------------------------------------------------------

std::string numbering_xml(int heading1_level) {
  std::string lvls;
  // w:ilvl counts from 0 and the placeholders from 1, so ilvl 1 carries "%1.%2.". Nine levels are
  // written, three more than the six heading levels, which leaves room for list items too deep to
  // be claimed.
  const char* texts[] = {"%1.", "%1.%2.", "%1.%2.%3.", "%4.", "%5.", "%6.", "%7.", "%8.", "%9."};
  for (int k = 0; k < 9; ++k) {
    lvls += "<w:lvl w:ilvl=\"" + std::to_string(k) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
            "<w:lvlText w:val=\"" + texts[k] + "\"/></w:lvl>";
  }
  (void)heading1_level;
  return quelt::test::word_part("w:numbering", "<w:abstractNum w:abstractNumId=\"0\">" + lvls +
                                                   "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
}

std::string styles_xml() {
  std::string styles;
  for (int k = 1; k <= 3; ++k) {
    const std::string n = std::to_string(k);
    styles += "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + n + "\"><w:name w:val=\"heading " + n +
              "\"/><w:pPr><w:outlineLvl w:val=\"" + std::to_string(k - 1) + "\"/></w:pPr></w:style>";
  }
  return quelt::test::word_part("w:styles", styles);
}

std::string heading(int style_level, int ilvl, const std::string& text) {
  return "<w:p><w:pPr><w:pStyle w:val=\"Heading" + std::to_string(style_level) +
         "\"/><w:numPr><w:ilvl w:val=\"" + std::to_string(ilvl) +
         "\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

TEST(FurnitureHeadings, WordNumberedHeadingsAreNumberedByTheEditor) {
  struct Case {
    const char* name;
    std::string body;
    bool numbered;
  };
  // The offset is the heading's place, counted from 0, minus the list level: Heading1 at level 0
  // gives 0, Heading1 at level 1 gives -1. A negative one is not taken over, so no heading numbers
  // are set and Word's number stays in the text.
  const Case cases[] = {
      {"levels 0 to 2", heading(1, 0, "Intro") + heading(2, 1, "Scope") + heading(1, 0, "Method"), true},
      {"Heading1 at list level 1: a negative offset", heading(1, 1, "Intro") + heading(2, 2, "Scope"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const docx::Document d = quelt::test::import_body(
        c.body + "<w:p><w:r><w:t>body text</w:t></w:r></w:p>",
        {{"word/numbering.xml", numbering_xml(0)}, {"word/styles.xml", styles_xml()}});
    std::vector<std::string> texts;
    for (const auto& b : d.blocks) {
      if (b.style.starts_with("Heading")) texts.push_back(quelt::test::run_texts(b.runs));
    }
    if (c.numbered) {
      ASSERT_EQ(d.headingNumbers.size(), 6u);
      EXPECT_EQ(d.headingNumbers[1].text, "%1.%2.");
      // The bare titles show that Word's numbers are not in the text; left there, they would stand
      // beside the ones the editor adds.
      EXPECT_EQ(texts, (std::vector<std::string>{"Intro", "Scope", "Method"}));
      for (const auto& b : d.blocks) {
        if (b.style.starts_with("Heading")) EXPECT_FALSE(b.numberOff);
      }
      for (const auto& n : d.importNotes) EXPECT_FALSE(n.find("numbered by Word") != std::string::npos) << n;
    } else {
      EXPECT_TRUE(d.headingNumbers.empty());
      ASSERT_FALSE(texts.empty());
      EXPECT_NE(texts[0], "Intro");  // the number stays as text
    }
  }
}

// Takes any style name but the same w:numId of 1 as heading(), so these paragraphs run on the
// headings' own counters.
std::string numbered(const char* style, int ilvl, const std::string& text) {
  return std::string("<w:p><w:pPr><w:pStyle w:val=\"") + style + "\"/><w:numPr><w:ilvl w:val=\"" + std::to_string(ilvl) +
         "\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// Numbered paragraphs that step the headings' counters say so; a list is claimed whole
// or not at all.
TEST(FurnitureHeadings, NumberedParagraphsBetweenHeadingsStepTheirCounters) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> blocks;  // kind:style:text[:list/step]
  };
  // A suffix of "0/1" means list 0, heading level 1. In the second case "Deep" sits at list level
  // 7, past the six heading levels, so "Sub" at level 1 is not claimed either and both stay one
  // list. Claimed list items become Body paragraphs, while the caption keeps its style.
  const Case cases[] = {
      {"a list item at the headings' level, then the heading after it",
       heading(1, 0, "Intro") + numbered("ListParagraph", 0, "A step") + numbered("ListParagraph", 0, "Another") +
           heading(1, 0, "Method"),
       {"p:Heading1:Intro", "p:Body:A step:0/1", "p:Body:Another:0/1", "p:Heading1:Method"}},
      {"a list only partly claimed stays a list",
       heading(1, 0, "Intro") + numbered("ListParagraph", 1, "Sub") + numbered("ListParagraph", 7, "Deep") +
           heading(1, 0, "Method"),
       {"p:Heading1:Intro", "list::Sub|Deep", "p:Heading1:Method"}},
      {"a numbered caption keeps itself and steps the counter",
       heading(1, 0, "Intro") + numbered("Caption", 1, "Figure") + heading(2, 1, "Scope"),
       {"p:Heading1:Intro", "p:Caption:Figure:0/2", "p:Heading2:Scope"}},
  };
  std::string styles = styles_xml();
  // The new styles must go inside the root element, so they are put before its closing tag. insert
  // throws if the tag is not found, as rfind then gives npos.
  styles.insert(styles.rfind("</w:styles>"),
                R"(<w:style w:type="paragraph" w:styleId="Caption"><w:name w:val="caption"/></w:style>)"
                R"(<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/></w:style>)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const docx::Document d = quelt::test::import_body(
        c.body + "<w:p><w:r><w:t>body text</w:t></w:r></w:p>",
        {{"word/numbering.xml", numbering_xml(0)}, {"word/styles.xml", styles}});
    std::vector<std::string> shown;
    for (const auto& b : d.blocks) {
      if (b.runs.size() == 1 && b.runs[0].text == "body text") continue;
      std::string line = b.kind + ":" + (b.kind == "p" ? b.style : "") + ":";
      if (b.kind == "list") {
        for (std::size_t i = 0; i < b.items.size(); ++i) line += (i ? "|" : "") + quelt::test::run_texts(b.items[i].runs);
      } else {
        line += quelt::test::run_texts(b.runs);
      }
      // The headings are expected without a suffix, so their numberStep must be 0; the paragraphs
      // between them say which counter they move.
      if (b.numberStep) line += ":" + std::to_string(b.numberList) + "/" + std::to_string(b.numberStep);
      shown.push_back(line);
      EXPECT_FALSE(b.numberOff) << line;
      EXPECT_EQ(b.paragraphIndex, 0u) << "the reader's index never leaves the import";
      for (const auto& item : b.items) EXPECT_EQ(item.paragraphIndex, 0u);
    }
    EXPECT_EQ(shown, c.blocks);
    EXPECT_EQ(d.headingNumbers.size(), 6u);
  }
}

}  // namespace

namespace {

// 10,000 numbered headings over 30 lists, each in an instance of its own and each shown
// with a number counting cannot reach: every restart search runs, and the shared budget
// ends the work; no heading is numbered by the editor and the blocks stay as they were.
TEST(FurnitureHeadings, AWorstCaseStaysWithinTheBudget) {
  std::vector<docx::Block> blocks;
  for (int k = 0; k < 10000; ++k) {
    docx::Block b = docx::new_block();
    b.kind = "p";
    b.style = "Heading1";
    docx::WordNumbering w;
    w.abstractId = std::to_string(k % 30);
    w.numId = std::to_string(k);
    // Counting 10,000 headings from 1 ends far below 99999, so the shown number is out of reach
    // whichever list a heading is in.
    w.numberText = "99999";
    w.levels = decimal_list();
    b.wordNumbering = w;
    docx::Run r = docx::new_run();
    r.text = "99999 ";
    b.runs.push_back(r);
    blocks.push_back(std::move(b));
  }
  const auto before = blocks.size();
  EXPECT_FALSE(docx::build_heading_numbering(blocks));
  ASSERT_EQ(blocks.size(), before);
  // Nothing may be half done when the build gives up: the number must still be in the first
  // heading's text and the Word numbering still on the last heading.
  EXPECT_EQ(blocks[0].runs.at(0).text, "99999 ");
  EXPECT_TRUE(blocks[9999].wordNumbering.has_value());
}

}  // namespace

// Block style names of Word paragraph styles, heading entries and plain run text.
#include "import/block_styles.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace quelt::docx;

namespace {

// The extra text lands inside the start tag right after the id's closing quote, so it has to begin
// with a space. The inner text follows the name element.
std::string style(const std::string& id, const std::string& name, const std::string& inner = "",
                  const std::string& extra = "") {
  return R"(<w:style w:type="paragraph" w:styleId=")" + id + "\"" + extra + "><w:name w:val=\"" + name + "\"/>" +
         inner + "</w:style>";
}

StyleSheet sheet_of(const std::string& body) { return read_styles("<w:styles>" + body + "</w:styles>", std::nullopt); }

// Word counts outline levels from 0, so outline(0) stands for a first level heading.
std::string outline(int level) { return "<w:pPr><w:outlineLvl w:val=\"" + std::to_string(level) + "\"/></w:pPr>"; }

// Makes one run for each text, so a test can split a heading across runs and see the pieces joined
// again.
Block block(const std::string& style, std::vector<std::string> texts) {
  Block b = new_block();
  b.kind = "p";
  b.style = style;
  for (auto& t : texts) {
    Run r = new_run();
    r.text = t;
    b.runs.push_back(r);
  }
  return b;
}

}  // namespace

// Case and white space do not matter, and the Dutch, French and German names count as well. Levels
// above 6 end at Heading6, while 0 or no number gives no name. 4294967296 is 2 to the 32nd power
// and would become 0 if it wrapped in 32 bits; it must give no name either.
TEST(BlockStyleName, NamesInLanguagesAndSpellings) {
  struct Case {
    std::string name;
    std::optional<std::string_view> want;
  } cases[] = {
      {"Title", "Title"},
      {"sub title", "Subtitle"},
      {"Block Text", "Quote"},
      {"Intense Quote", "Quote"},
      {"HTML Preformatted", "Code"},
      {"TOC Heading", "Body"},
      {"Heading 9", "Heading6"},
      {"heading\xC2\xA0" "2", "Heading2"},  // a no-break space is white space too
      {"Heading 0", std::nullopt},
      {"Heading", std::nullopt},
      {"Heading 1 Char", std::nullopt},
      {"\xC3\x9C" "berschrift 1", "Heading1"},  // capital Ü
      {"\xC3\xBC" "berschrift 1", "Heading1"},
      {"berschrift3", "Heading3"},
      {"Titre 3", "Heading3"},
      {"Kop 4", "Heading4"},
      {"Heading10", "Heading6"},
      {"Heading +2", "Heading2"},
      {"Heading 4294967296", std::nullopt},
      {"Normal", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(block_style_name(c.name), c.want) << c.name;
}

TEST(BlockStyleOf, ChainAndOutlineLevels) {
  // A heading's outline level beats the number in its name: H3 is called "Heading 3" but has level
  // 0 and becomes Heading1. A title keeps its name whatever its level. Out4 gives 4 + 1 = 5, Out7
  // would give 8 and is held at 6, and Odd and Inherit get theirs through basedOn.
  const StyleSheet sheet = sheet_of(
      style("H3", "Heading 3", outline(0)) + style("TitleBase", "Title") +
      style("Odd", "My fancy", R"(<w:basedOn w:val="TitleBase"/>)") + style("Out7", "Plain", outline(7)) +
      style("Out4", "Plain", outline(4)) + style("TitleOut", "Title", outline(2)) +
      style("Inherit", "Plain", R"(<w:basedOn w:val="Out4"/>)") +
      style("Normal", "Normal", "", R"( w:default="1")") + style("Heading2", "Something"));
  struct Case {
    std::string id;
    std::optional<std::string_view> want;
  } cases[] = {
      {"H3", "Heading1"},          {"Odd", "Title"},           {"Out7", "Heading6"},
      {"Out4", "Heading5"},        {"TitleOut", "Title"},      {"Inherit", "Heading5"},
      {"", std::nullopt},          {"Heading2", "Heading2"},  // the id itself names it
      {"Heading10", "Heading6"},   {"Nope", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(block_style_of(sheet, c.id), c.want) << c.id;
  // With no styles at all there is no default style to fall back on either, and the empty id still
  // has to give no name instead of failing.
  EXPECT_EQ(block_style_of(sheet_of(""), ""), std::nullopt);
}

// Works from the id alone and ends in Body, so the caller gets a name for each of these ids. An id
// that starts like a heading but has no usable level at its end becomes Heading6, as "heading0"
// and "Heading 1 Char" do.
TEST(BlockStyleFallback, RawIds) {
  struct Case {
    const char* id;
    const char* want;
  } cases[] = {
      {"", "Body"},           {"CODE", "Code"},           {"heading 3", "Heading3"},  {"Heading3", "Heading3"},
      {"berschrift6", "Heading6"}, {"Heading 1 Char", "Heading6"}, {"heading0", "Heading6"}, {"Heading", "Heading6"}, {"headin", "Body"},
      {"IntenseQuote", "Quote"},   {"sourceCode", "Code"},  {"Normal", "Body"},      {"TOCHeading", "Body"},
  };
  for (const auto& c : cases) EXPECT_EQ(block_style_fallback(c.id), c.want) << c.id;
}

TEST(Headings, EntriesOfBlocksAndTheirChildren) {
  EXPECT_FALSE(heading_of_block(block("Heading2", {"  ", "\t"})));
  EXPECT_FALSE(heading_of_block(block("Heading10", {"x"})));
  // Unlike the reading of Word's names above, this takes the style of a finished block, whose
  // spelling and case must match exactly.
  EXPECT_FALSE(heading_of_block(block("heading2", {"x"})));
  // The runs are joined before the ends are trimmed, so " Intro" and "duction " become one word.
  // Trimming each run by itself would eat spaces between words.
  const auto zero = heading_of_block(block("Heading0", {" Intro", "duction "}));
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->level, 0u);
  EXPECT_EQ(zero->text, "Introduction");

  Block parent = block("Body", {"p"});
  Block child = block("Heading1", {"Child"});
  child.blocks.push_back(block("Heading2", {"Grandchild"}));
  parent.blocks.push_back(child);
  const auto entries = collect_headings({block("Heading3", {"Top"}), parent});
  // The search goes down into the children of a Body block and finds Child, but not into those of
  // a heading, so Grandchild has no entry.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "Top");
  EXPECT_EQ(entries[1].text, "Child");
}

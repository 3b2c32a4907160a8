// Numbered paragraphs of the body gathered into list blocks.
#include "import/list_blocks.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace quelt::docx;
// Inside a test "Run" names the test's own member.
using TextRun = quelt::docx::Run;

namespace {

// Numbering shared by the tests, parsed once and kept for the whole run, so references into it
// stay valid. Lists 1 and 2 use one decimal definition, 3 is bullets, 4 has the format none and 5
// is roman. In the decimal definition, level 0 is centred, level 1 hangs by 400 twentieths (20 pt)
// with a hidden marker, and level 2 hangs by 370 (18.5 pt). No list 99 is defined, so that id
// serves as the unknown one.
const NumberingDefs& defs() {
  static const NumberingDefs d = read_numbering(
      R"(<w:numbering>)"
      R"(<w:abstractNum w:abstractNumId="dec"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/><w:lvlJc w:val="center"/></w:lvl>)"
      R"(<w:lvl w:ilvl="1"><w:numFmt w:val="decimal"/><w:pPr><w:ind w:hanging="400"/></w:pPr><w:rPr><w:vanish/></w:rPr></w:lvl>)"
      R"(<w:lvl w:ilvl="2"><w:pPr><w:ind w:hanging="370"/></w:pPr></w:lvl></w:abstractNum>)"
      R"(<w:abstractNum w:abstractNumId="bul"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/><w:lvlText w:val="o"/></w:lvl></w:abstractNum>)"
      R"(<w:abstractNum w:abstractNumId="none"><w:lvl w:ilvl="0"><w:numFmt w:val="none"/></w:lvl></w:abstractNum>)"
      R"(<w:abstractNum w:abstractNumId="roman"><w:lvl w:ilvl="0"><w:numFmt w:val="lowerRoman"/></w:lvl></w:abstractNum>)"
      R"(<w:num w:numId="1"><w:abstractNumId w:val="dec"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="dec"/></w:num>)"
      R"(<w:num w:numId="3"><w:abstractNumId w:val="bul"/></w:num><w:num w:numId="4"><w:abstractNumId w:val="none"/></w:num>)"
      R"(<w:num w:numId="5"><w:abstractNumId w:val="roman"/></w:num></w:numbering>)");
  return d;
}

TextRun text_run(std::string text) {
  TextRun r = new_run();
  r.text = std::move(text);
  return r;
}

// Stands in for a numbered paragraph as the importer collects it. An id of nullopt is a candidate
// without a list, which is not the same as an id that the numbering does not define.
ListCandidate candidate(std::optional<std::string> num_id, std::uint32_t ilvl = 0, std::string text = "item") {
  ListCandidate c;
  c.runs = {text_run(std::move(text))};
  c.numId = std::move(num_id);
  c.ilvl = ilvl;
  return c;
}

// An ordinary paragraph among the entries. Without runs it is an empty one, as the tests of
// trailing paragraphs use it.
Block paragraph(std::vector<TextRun> runs) {
  Block b = new_block();
  b.kind = "p";
  b.style = "Body";
  b.runs = std::move(runs);
  return b;
}

// Boils blocks down to a text that a table can compare: a list shows its kind and one digit per
// item for the level, other blocks their kind, each followed by a space. Levels 0 1 0 in an
// ordered list give "ol(010) ".
std::string shape(const std::vector<Block>& blocks) {
  std::string out;
  for (const Block& b : blocks) {
    if (b.kind == "list") {
      out += std::string(b.ordered ? "ol(" : "ul(");
      for (const Item& i : b.items) out += std::to_string(i.level);
      out += ") ";
    } else {
      out += b.kind + " ";
    }
  }
  return out;
}

// With keep set, empty paragraphs at the end stay; otherwise they are removed.
std::vector<Block> build(std::vector<PendingParagraph> entries, bool keep = false) {
  return build_list_blocks(std::move(entries), defs(), keep);
}

}  // namespace

TEST(BuildListBlocks, GroupingTable) {
  struct Case {
    const char* what;
    std::vector<PendingParagraph> entries;
    std::string want;
  };
  Block table = new_block();
  table.kind = "table";
  std::vector<Case> cases;
  cases.push_back({"levels 0 1 0 in one list", {candidate("1", 0), candidate("1", 1), candidate("1", 0)}, "ol(010) "});
  // The ids differ, but both lists are ordered, so they form one block. In the next row the change
  // from ordered to bullets starts a new one.
  cases.push_back({"two decimal lists join", {candidate("1"), candidate("2")}, "ol(00) "});
  cases.push_back({"decimal then bullets", {candidate("1"), candidate("3")}, "ol(0) ul(0) "});
  // Any block between two items closes the list, even when the same numbering goes on after it.
  cases.push_back({"a paragraph between", {candidate("1"), paragraph({text_run("x")}), candidate("1")}, "ol(0) p ol(0) "});
  cases.push_back({"none is not ordered", {candidate("4")}, "ul(0) "});
  cases.push_back({"roman is ordered", {candidate("5")}, "ol(0) "});
  // An id without a definition still makes a list, an unordered one.
  cases.push_back({"unknown list", {candidate("99")}, "ul(0) "});
  // Levels end at 8, so a deeper one is brought down to it.
  cases.push_back({"level 12", {candidate("1", 12)}, "ol(8) "});
  cases.push_back({"no numbering id", {candidate(std::nullopt)}, "p "});
  // The entries are moved out of each case, hence the loop over references that are not const; the
  // name and the expected text are still intact for the comparison.
  for (auto& c : cases) EXPECT_EQ(shape(build(std::move(c.entries))), c.want) << c.what;
}

TEST(BuildListBlocks, ItemAndBlockMembers) {
  // Level 1 has a hang of 20 pt in the numbering, so this item puts the paragraph's own value up
  // against it.
  ListCandidate own_hang = candidate("1", 1);
  own_hang.spacing.hangPt = 30.0f;
  ListCandidate numbered = candidate("1", 1);
  numbered.spacing.lineHeight = "1.50";
  numbered.spacing.spaceBeforePt = 4.0f;
  numbered.kept = "snapToGrid=0";
  numbered.rtl = true;
  numbered.align = "center";  // not used for items
  // The first four candidates belong to the ordered list 1. The last has an unknown id and so is
  // unordered, which puts it in a second block.
  const auto blocks = build({candidate("1", 0), numbered, own_hang, candidate("1", 2), candidate("99", 12)});
  ASSERT_EQ(blocks.size(), 2u);
  const Block& list = blocks[0];
  // Level 0 alone has a mark to record, its centred number, and the vector stops there instead of
  // holding empty entries for the levels below.
  EXPECT_EQ(list.levelMarks, (std::vector<std::string>{"center::"}));
  EXPECT_TRUE(list.levelKept.empty());
  EXPECT_TRUE(list.levelBullets.empty());
  EXPECT_EQ(list.style, "");
  ASSERT_EQ(list.items.size(), 4u);
  EXPECT_FALSE(list.items[0].hangPt);
  EXPECT_EQ(list.items[1].hangPt, 20.0f);  // the level's 20 pt
  EXPECT_TRUE(list.items[1].markerHidden);
  EXPECT_EQ(list.items[1].lineHeight, "1.50");
  EXPECT_EQ(list.items[1].spaceBeforePt, 4.0f);
  EXPECT_EQ(list.items[1].kept, "snapToGrid=0");
  EXPECT_TRUE(list.items[1].rtl);
  EXPECT_EQ(list.items[2].hangPt, 30.0f);  // the paragraph's own hang wins
  EXPECT_FALSE(list.items[3].hangPt);      // 18.5 pt is Word's usual
  // An unknown list has no level to look up, so hang, hidden marker and marks all keep their
  // defaults.
  EXPECT_FALSE(blocks[1].items[0].hangPt);
  EXPECT_FALSE(blocks[1].items[0].markerHidden);
  EXPECT_TRUE(blocks[1].levelMarks.empty());
}

TEST(BuildListBlocks, ParagraphWithoutNumberingId) {
  ListCandidate c = candidate(std::nullopt);
  c.align = "right";
  // A candidate carries a line height for use as a plain paragraph apart from the one in its
  // spacing values. Without a list the block takes this one.
  c.bodyLineHeight = "14pt";
  c.tabs = {TabStop{720, "left", ""}};
  c.sdt = "sdt1";
  c.outline = 2u;
  const auto blocks = build({c});
  ASSERT_EQ(blocks.size(), 1u);
  const Block& b = blocks[0];
  EXPECT_EQ(b.style, "Body");
  EXPECT_EQ(b.align, "right");
  EXPECT_EQ(b.lineHeight, "14pt");
  // The spacing is an explicit 0 here, not an unset value, although the candidate gives none.
  EXPECT_EQ(b.spaceBeforePt, 0.0f);
  EXPECT_EQ(b.spaceAfterPt, 0.0f);
  EXPECT_EQ(b.sdt, "sdt1");
  EXPECT_EQ(b.outline, 2u);
  EXPECT_EQ(b.tabs.size(), 1u);
}

TEST(BuildListBlocks, TrailingEmptyParagraphs) {
  Block table = new_block();
  table.kind = "table";
  TextRun picture = new_run();
  // The picture has no text, so a check of the text alone would take its paragraph for an empty
  // one. The equation below is such a case too.
  picture.picture = Picture{};
  TextRun equation = new_run();
  equation.math = "x";
  // This paragraph has no runs at all; its content control is the one reason to keep it.
  Block control = paragraph({});
  control.sdt = "c1";
  struct Case {
    const char* what;
    std::vector<PendingParagraph> entries;
    bool keep;
    std::string want;
  };
  std::vector<Case> cases;
  // Blank here covers spaces and a lone form feed, the character that stands for a page break in a
  // run's text.
  cases.push_back({"empty, blank and page-break-only paragraphs go",
                   {candidate("1"), paragraph({}), paragraph({text_run("  ")}), paragraph({text_run("\f")})}, false,
                   "ol(0) "});
  cases.push_back({"a picture stays", {paragraph({picture}), paragraph({})}, false, "p "});
  cases.push_back({"an equation stays", {paragraph({equation})}, false, "p "});
  cases.push_back({"a content control stays", {control}, false, "p "});
  // The removal works back from the end and stops at the first block that is not an empty
  // paragraph. The last paragraph goes, while the empty one ahead of the table stays.
  cases.push_back({"removal stops at a table", {paragraph({}), table, paragraph({})}, false, "p table "});
  cases.push_back({"kept when asked", {paragraph({}), paragraph({})}, true, "p p "});
  for (auto& c : cases) EXPECT_EQ(shape(build(std::move(c.entries), c.keep)), c.want) << c.what;
}

TEST(ListItemBuilders, NewListItemAndNumberFormat) {
  // The kept settings are joined with a semicolon into one text. Both calls in this test pass the
  // style "Quote" but different flags, and here the item ends up without it.
  const Item item = new_list_item({text_run("x")}, 3, 1.0f, std::nullopt, 2.0f, std::nullopt, "1.15", false, "Quote",
                                  true, true, false, {"a", "b=1"}, {TabStop{10, "left", ""}});
  EXPECT_EQ(item.level, 3u);
  EXPECT_EQ(item.style, "");
  EXPECT_EQ(item.kept, "a;b=1");
  EXPECT_TRUE(item.markerHidden);
  EXPECT_TRUE(item.noLineNumbers);
  EXPECT_EQ(new_list_item({}, 0, {}, {}, {}, {}, "", true, "Quote", false, false, false, {}, {}).style, "Quote");
  // The lookup is dereferenced at once, which needs an id and level that the shared numbering
  // defines.
  EXPECT_EQ(take_num_fmt(*lookup_list_level(defs(), "5", 0)), "lowerRoman");
}

namespace {

// An item of another definition joining a numbered list at a level the list has not used
// brings its own look for that level: a bullet under numbered items stays a bullet.
TEST(BuildListBlocks, AJoiningItemBringsItsLevelsLook) {
  // The two definitions agree on level 0 and differ on level 1, a lower-case letter against a
  // bullet. Level 0 lets their items join, and level 1 shows whose look was taken.
  const NumberingDefs d = read_numbering(
      R"(<w:numbering>)"
      R"(<w:abstractNum w:abstractNumId="n"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl>)"
      R"(<w:lvl w:ilvl="1"><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%2."/></w:lvl></w:abstractNum>)"
      R"(<w:abstractNum w:abstractNumId="m"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl>)"
      R"(<w:lvl w:ilvl="1"><w:numFmt w:val="bullet"/><w:lvlText w:val="o"/>)"
      R"(<w:rPr><w:rFonts w:ascii="Courier New" w:hAnsi="Courier New"/></w:rPr></w:lvl></w:abstractNum>)"
      R"(<w:num w:numId="1"><w:abstractNumId w:val="n"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="m"/></w:num>)"
      R"(</w:numbering>)");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::uint32_t>> items;  // num id, level
    bool bullet_at_level_1;
  };
  // The look of a level belongs to the first item that uses it. In the first case list 1 never
  // reaches level 1, so list 2 brings its bullet; in the second, list 1 has set letters there
  // before list 2 joins, and they stay.
  const Case cases[] = {
      {"a bullet level of another list under a numbered item", {{"1", 0}, {"2", 1}, {"2", 1}}, true},
      {"the level already used by the list's own items", {{"1", 0}, {"1", 1}, {"2", 1}}, false},
      {"one definition throughout", {{"1", 0}, {"1", 1}}, false},
  };
  for (const Case& c : cases) {
    std::vector<PendingParagraph> entries;
    for (const auto& [num, level] : c.items) entries.emplace_back(candidate(num, level));
    auto out = build_list_blocks(std::move(entries), d, false);
    // A single block proves that the items joined; with two, the first would say nothing about the
    // look of the joining item.
    ASSERT_EQ(out.size(), 1u) << c.name;
    const Block& list = out[0];
    EXPECT_TRUE(list.ordered) << c.name;
    // The vectors can be shorter than the deepest level in use, so a missing entry reads as an
    // empty text.
    const std::string number = list.levelNumbers.size() > 1 ? list.levelNumbers[1] : std::string();
    const std::string bullet = list.levelBullets.size() > 1 ? list.levelBullets[1] : std::string();
    // The bullet is recorded in two places, as a prefix of the level's number format and as a
    // bullet text, and the two must agree.
    EXPECT_EQ(number.starts_with("bullet:"), c.bullet_at_level_1) << c.name << ": " << number;
    EXPECT_EQ(!bullet.empty(), c.bullet_at_level_1) << c.name << ": " << bullet;
  }
}

}  // namespace

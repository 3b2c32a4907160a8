// Numbering definitions, the per-level texts of list blocks, picture bullets and
// list numbers.
#include "import/numbering.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "import/state.hpp"
#include "import/list_numbers.hpp"
#include "quelt-container/src/zip.hpp"

using namespace quelt::docx;

namespace {

std::string numbering(const std::string& body) { return "<w:numbering>" + body + "</w:numbering>"; }

// The id is a text, not a number: tests below use names such as "plain" and "mixed", and w:num has
// to repeat the same text to reach the definition.
std::string abstract(const std::string& id, const std::string& levels) {
  return "<w:abstractNum w:abstractNumId=\"" + id + "\">" + levels + "</w:abstractNum>";
}

std::string lvl(int ilvl, const std::string& inner) {
  return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\">" + inner + "</w:lvl>";
}

// Writes start, format and text together. A test that needs another start can append a second
// w:start after this one, since the later element wins.
std::string fmt(const std::string& f, const std::string& text, int start = 1) {
  return "<w:start w:val=\"" + std::to_string(start) + "\"/><w:numFmt w:val=\"" + f + "\"/><w:lvlText w:val=\"" +
         text + "\"/>";
}

// The extra text lands inside w:num after its abstractNumId, which is where level overrides
// belong.
std::string num(const std::string& id, const std::string& abstract_id, const std::string& extra = "") {
  return "<w:num w:numId=\"" + id + "\"><w:abstractNumId w:val=\"" + abstract_id + "\"/>" + extra + "</w:num>";
}

std::string start_override(int ilvl, int value) {
  return "<w:lvlOverride w:ilvl=\"" + std::to_string(ilvl) + "\"><w:startOverride w:val=\"" +
         std::to_string(value) + "\"/></w:lvlOverride>";
}

// Fails the test when the level is not found, but then returns an empty static level instead of
// following a null pointer, so the remaining checks still run and report.
const ListLevelDef& level_of(const NumberingDefs& defs, const std::string& num_id, std::uint32_t level) {
  const ListLevelDef* found = find_list_level(defs, num_id, level);
  EXPECT_NE(found, nullptr) << num_id << " level " << level;
  static const ListLevelDef none;
  return found ? *found : none;
}

std::vector<std::string> numbers(NumberingDefs& defs, const std::vector<std::pair<std::string, std::uint32_t>>& paras) {
  std::vector<std::string> out;
  for (const auto& [id, level] : paras) {
    auto n = list_number_text(defs, level, id);
    out.push_back(n ? n->text : "<none>");
  }
  return out;
}

}  // namespace

TEST(ReadNumbering, EmptyDefinitionsFindNothing) {
  const NumberingDefs defs = new_numbering_defs();
  EXPECT_FALSE(lookup_list_level(defs, "1", 0));
  EXPECT_FALSE(is_numbered_level(defs, "1"));
  // Empty input is read as a part without definitions, not as a failure.
  EXPECT_TRUE(read_numbering("").nums.empty());
}

// Every row puts its XML into level 1 of one definition and reads it back through an instance, so
// the lookup by list id is exercised along with the parser.
TEST(ReadNumbering, LevelValuesTable) {
  struct Case {
    const char* what;
    std::string inner;
    // A plain function pointer is enough because the lambdas in the rows capture nothing.
    void (*check)(const ListLevelDef&);
  } cases[] = {
      {"defaults at opening", "",
       [](const ListLevelDef& l) {
         // These values are set when the level opens, before any child is read. The rows after
         // this one show that a start that is no whole number leaves the 1 in place, while a
         // w:numFmt without a value does replace "decimal" with an empty text.
         EXPECT_EQ(l.start, 1);
         EXPECT_EQ(l.num_fmt, "decimal");
         EXPECT_EQ(l.lvl_text, "");
       }},
      {"numFmt without a value", "<w:numFmt/>", [](const ListLevelDef& l) { EXPECT_EQ(l.num_fmt, ""); }},
      {"negative start", R"(<w:start w:val="-3"/>)", [](const ListLevelDef& l) { EXPECT_EQ(l.start, -3); }},
      {"fractional start", R"(<w:start w:val="2.5"/>)", [](const ListLevelDef& l) { EXPECT_EQ(l.start, 1); }},
      {"empty start", R"(<w:start w:val=""/>)", [](const ListLevelDef& l) { EXPECT_EQ(l.start, 1); }},
      {"restart 9", R"(<w:lvlRestart w:val="9"/>)", [](const ListLevelDef& l) { EXPECT_EQ(l.restart, 9u); }},
      {"restart 10", R"(<w:lvlRestart w:val="10"/>)", [](const ListLevelDef& l) { EXPECT_FALSE(l.restart); }},
      {"jc start", R"(<w:lvlJc w:val="start"/>)", [](const ListLevelDef& l) { EXPECT_EQ(l.lvl_jc, ""); }},
      {"jc right", R"(<w:lvlJc w:val="right"/>)", [](const ListLevelDef& l) { EXPECT_EQ(l.lvl_jc, "right"); }},
      {"suffix case-sensitive", R"(<w:suff w:val="Tab"/>)", [](const ListLevelDef& l) { EXPECT_EQ(l.suff, ""); }},
      {"isLgl bare", "<w:isLgl/>", [](const ListLevelDef& l) { EXPECT_TRUE(l.is_lgl); }},
      {"isLgl true", R"(<w:isLgl w:val="true"/>)", [](const ListLevelDef& l) { EXPECT_TRUE(l.is_lgl); }},
      {"isLgl off", R"(<w:isLgl w:val="off"/>)", [](const ListLevelDef& l) { EXPECT_FALSE(l.is_lgl); }},
      {"indents", R"(<w:pPr><w:ind w:start="720" w:hanging="360"/></w:pPr>)",
       [](const ListLevelDef& l) {
         // The two fields have different units: the left indent stays in twips, while the hanging
         // indent is turned into points, 360 / 20 = 18.
         EXPECT_EQ(l.left_twips, 720.0f);
         EXPECT_EQ(l.hanging_pt, 18.0f);
       }},
      {"a later w:ind sets both again", R"(<w:pPr><w:ind w:left="100" w:hanging="360"/><w:ind w:left="720"/></w:pPr>)",
       [](const ListLevelDef& l) {
         EXPECT_EQ(l.left_twips, 720.0f);
         // The second w:ind has no hanging value and so clears the 360 of the first. Elements are
         // not merged attribute by attribute.
         EXPECT_FALSE(l.hanging_pt);
       }},
      {"font in the run properties", R"(<w:rPr><w:rFonts w:hAnsi="Symbol"/></w:rPr>)",
       [](const ListLevelDef& l) { EXPECT_EQ(l.font, "Symbol"); }},
      {"font outside the run properties", R"(<w:rFonts w:ascii="Symbol"/>)",
       [](const ListLevelDef& l) { EXPECT_EQ(l.font, ""); }},
      {"kept run tokens and vanish", R"(<w:rPr><w:dstrike/><w:b/><w:kern w:val="8"/><w:vanish/></w:rPr>)",
       [](const ListLevelDef& l) {
         // Bold is read past without a token, a setting with a value is stored as name=value, and
         // vanish goes to its own flag instead of this list.
         EXPECT_EQ(l.kept, (std::vector<std::string>{"dstrike", "kern=8"}));
         EXPECT_TRUE(l.vanish);
       }},
      {"tab stops", R"(<w:pPr><w:tabs><w:tab w:val="num" w:pos="720"/></w:tabs></w:pPr>)",
       [](const ListLevelDef& l) {
         ASSERT_EQ(l.para.tabs.size(), 1u);
         // The file's "num" kind of tab stop is stored as "left".
         EXPECT_EQ(l.para.tabs[0].kind, "left");
       }},
      {"picture bullet id", R"(<w:lvlPicBulletId w:val="3"/>)",
       [](const ListLevelDef& l) { EXPECT_EQ(l.pic_bullet_id, "3"); }},
  };
  for (const auto& c : cases) {
    // The checks inside the lambdas do not print the row's name, so the trace adds it to any
    // failure.
    SCOPED_TRACE(c.what);
    const NumberingDefs defs = read_numbering(numbering(abstract("7", lvl(1, c.inner)) + num("1", "7")));
    c.check(level_of(defs, "1", 1));
  }
}

TEST(ReadNumbering, LevelNumbersInstancesAndCutText) {
  // Definition 1 holds levels with the ids 0, "x", 2 and 12, and three instances use it. Id 5 is
  // declared twice, the second time with a start override.
  const NumberingDefs defs = read_numbering(numbering(
      abstract("1", lvl(0, fmt("decimal", "A")) + "<w:lvl w:ilvl=\"x\">" + fmt("decimal", "B") + "</w:lvl>" +
                        "<w:lvl w:ilvl=\"2\"/>" + lvl(12, fmt("decimal", "C"))) +
      num("5", "1") + num("5", "1", start_override(0, 4)) + num("6", "1", "<w:lvlOverride><w:startOverride w:val=\"9\"/></w:lvlOverride>") +
      num("8", "1", "<w:lvlOverride w:ilvl=\"0\">" + lvl(0, fmt("bullet", "Z")) + "</w:lvlOverride>")));
  EXPECT_EQ(level_of(defs, "5", 0).lvl_text, "B");  // a level without a number replaces level 0
  EXPECT_FALSE(lookup_list_level(defs, "5", 2));    // an empty-element level is never stored
  EXPECT_FALSE(lookup_list_level(defs, "5", 12));   // only levels 0..8 are kept
  // The override stands in the second w:num with id 5, so a repeated id must not leave the first
  // declaration in force.
  EXPECT_EQ(defs.nums.at("5").start_overrides.at(0), 4);
  // An override that names no level is dropped, unlike the level with the unreadable number "x",
  // which takes the place of level 0.
  EXPECT_TRUE(defs.nums.at("6").start_overrides.empty());
  EXPECT_EQ(level_of(defs, "8", 0).lvl_text, "Z");  // an instance's own level stands for the definition's
  EXPECT_EQ(level_of(defs, "5", 0).lvl_text, "B");  // for that instance only
  EXPECT_FALSE(lookup_list_level(defs, "05", 0));          // ids are exact texts

  // The text breaks off inside level 1 of definition 2, before its end tag.
  const std::string cut = "<w:numbering>" + abstract("1", lvl(0, fmt("decimal", "one"))) +
                          "<w:abstractNum w:abstractNumId=\"2\">" + lvl(0, fmt("decimal", "two")) +
                          "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/>";
  const NumberingDefs partial = read_numbering(cut);
  EXPECT_EQ(partial.abstracts.at("1").at(0).lvl_text, "one");
  EXPECT_EQ(partial.abstracts.at("2").at(0).lvl_text, "two");
  // A level is stored when its end tag is reached, so the half-read one is absent, while the
  // finished level 0 beside it and the whole of definition 1 are kept.
  EXPECT_FALSE(partial.abstracts.at("2").contains(1));
}

// rId1 has to win over a second image in the same bullet and over a later bullet with the same id
// 0. The last image stands outside any bullet and must add no entry.
TEST(ReadNumbering, PictureBulletsFirstImageWins) {
  const NumberingDefs defs = read_numbering(numbering(
      R"(<w:numPicBullet w:numPicBulletId="0"><w:pict><v:shape><v:imagedata r:id="rId1"/></v:shape>)"
      R"(<v:imagedata r:id="rId2"/></w:pict></w:numPicBullet>)"
      R"(<w:numPicBullet w:numPicBulletId="0"><w:pict><v:imagedata r:id="rId3"/></w:pict></w:numPicBullet>)"
      R"(<v:imagedata r:id="rId9"/>)"));
  ASSERT_EQ(defs.picture_bullets.size(), 1u);
  EXPECT_EQ(defs.picture_bullets.at("0"), "rId1");
}

// Instance 3 has a decimal format, but on level 1, and the question is about level 0, so it does
// not count as numbered. An unknown id gives the same answer as the format "none".
TEST(IsNumberedLevel, FormatsOfLevelZero) {
  const NumberingDefs defs = read_numbering(numbering(
      abstract("1", lvl(0, fmt("none", ""))) + abstract("2", lvl(0, fmt("lowerRoman", "%1."))) +
      abstract("3", lvl(1, fmt("decimal", "%2."))) + num("1", "1") + num("2", "2") + num("3", "3")));
  EXPECT_FALSE(is_numbered_level(defs, "1"));
  EXPECT_TRUE(is_numbered_level(defs, "2"));
  EXPECT_FALSE(is_numbered_level(defs, "3"));
  EXPECT_FALSE(is_numbered_level(defs, "4"));
}

// The three functions return one text per level, with the level as index. Levels with nothing
// unusual are empty, and empty texts at the end are cut, so a list without peculiarities gives an
// empty vector.
TEST(LevelTexts, MarksKeptAndBullets) {
  const NumberingDefs defs = read_numbering(numbering(
      abstract("plain", lvl(0, R"(<w:lvlJc w:val="left"/><w:suff w:val="tab"/><w:lvlRestart w:val="0"/>)") +
                            lvl(1, R"(<w:lvlRestart w:val="1"/>)")) +
      abstract("centre2", lvl(0, "") + lvl(1, "") + lvl(2, R"(<w:lvlJc w:val="center"/>)")) +
      abstract("mixed", lvl(1, R"(<w:lvlRestart w:val="0"/>)") +
                            lvl(4, R"(<w:lvlJc w:val="right"/><w:suff w:val="nothing"/><w:lvlRestart w:val="2"/>)")) +
      abstract("bullets", lvl(0, fmt("bullet", "\xE2\x80\xA2")) + lvl(1, fmt("bullet", "\xE2\x80\xA2")) +
                              lvl(2, fmt("bullet", "\xEF\x82\xB7") + R"(<w:rPr><w:rFonts w:ascii="Symbol"/></w:rPr>)") +
                              lvl(3, fmt("bullet", "o") + R"(<w:rPr><w:rFonts w:ascii="Courier New"/></w:rPr>)") +
                              lvl(4, fmt("bullet", "abcde")) +
                              lvl(5, fmt("decimal", "%6") + R"(<w:rPr><w:rFonts w:ascii="Arial"/><w:dstrike/><w:kern w:val="2"/></w:rPr>)")) +
      num("plain", "plain") + num("centre2", "centre2") + num("mixed", "mixed") + num("bullets", "bullets")));
  // Left alignment and a tab suffix are the usual values and leave no mark. Neither does restart 0
  // on level 0, which has no level above it, nor restart 1 on level 1.
  EXPECT_TRUE(level_marks(defs, "plain").empty());
  // Two empty texts come first so that the mark of level 2 stays at index 2.
  EXPECT_EQ(level_marks(defs, "centre2"), (std::vector<std::string>{"", "", "center::"}));
  // A mark has the form alignment:suffix:restart, and the colons stay when a part is empty. Level
  // 1 has just restart 0, giving "::0"; level 4 has all three parts. Levels 0, 2 and 3 are not
  // defined and fill in as empty texts.
  EXPECT_EQ(level_marks(defs, "mixed"), (std::vector<std::string>{"", "::0", "", "", "right:nothing:2"}));
  // A bullet is written as its code point in hex, a colon and the font. The round bullet is the
  // usual one on level 0 and so stays empty there, but on level 1 it is written as "2022:". Level
  // 4, whose text has five characters, and the decimal level 5 give nothing and are cut from the
  // end.
  EXPECT_EQ(level_bullets(defs, "bullets"),
            (std::vector<std::string>{"", "2022:", "F0B7:Symbol", "6F:Courier New"}));
  // Tokens are joined by semicolons. The Arial font of level 5 is not among them.
  EXPECT_EQ(level_kept_texts(defs, "bullets"), (std::vector<std::string>{"", "", "", "", "", "dstrike;kern=2"}));
  EXPECT_TRUE(level_marks(defs, "unknown").empty());
  EXPECT_TRUE(level_bullets(defs, "unknown").empty());
  EXPECT_TRUE(level_kept_texts(defs, "unknown").empty());
}

// Builds the levels as a numbered heading would use them: an instance's start is applied, indents
// are rounded to whole twips, and usual values become empty texts.
TEST(ListLevelLookup2, HeadingLevelsOfAList) {
  const NumberingDefs defs = read_numbering(numbering(
      abstract("A", lvl(0, fmt("upperRoman", "%1.") + R"(<w:pPr><w:ind w:left="720.5" w:hanging="360"/></w:pPr>)") +
                        lvl(1, R"(<w:numFmt w:val=""/><w:suff w:val="space"/><w:pPr><w:ind w:left="-0.5" w:hanging="360"/></w:pPr>)") +
                        lvl(2, R"(<w:suff w:val="space"/>)") + lvl(3, R"(<w:isLgl/><w:lvlJc w:val="left"/>)")) +
      num("1", "A", start_override(2, 5)) + num("2", "missing")));
  // Instance 2 exists but names a definition that does not, and id 3 has no instance. Both give no
  // result.
  EXPECT_FALSE(list_level_lookup2(defs, "2"));
  EXPECT_FALSE(list_level_lookup2(defs, "3"));
  const auto found = list_level_lookup2(defs, "1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->abstract_id, "A");
  // The definition has levels 0 to 3, yet six entries come back. Check an entry's content, not its
  // presence, to learn whether the file defined that level.
  ASSERT_EQ(found->levels.size(), 6u);
  const auto& l = found->levels;
  EXPECT_EQ(l[0].fmt, "upperRoman");
  // Halves round away from zero: 720.5 gives 721, and the -0.5 of the next level gives -1.
  EXPECT_EQ(l[0].left, 721);
  EXPECT_EQ(l[0].hanging, 360);
  EXPECT_EQ(l[0].suff, "");  // tab with a hanging indent is the usual
  // An empty format is replaced by "decimal" here, although the parsed level itself keeps the
  // empty text.
  EXPECT_EQ(l[1].fmt, "decimal");
  EXPECT_EQ(l[1].left, -1);
  EXPECT_EQ(l[1].suff, "space");
  EXPECT_EQ(l[2].suff, "");  // space without a hanging indent is the usual
  // The 5 comes from the instance's override. The definition must keep its own start of 1, since
  // other instances may share it.
  EXPECT_EQ(l[2].start, 5);
  EXPECT_EQ(defs.abstracts.at("A").at(2).start, 1);
  EXPECT_TRUE(l[3].legal);
  EXPECT_EQ(l[3].jc, "");
  EXPECT_EQ(l[3].suff, "tab");  // an unset suffix is tab, unusual without a hanging indent
  EXPECT_EQ(l[5].fmt, "decimal");
  // Start 0 belongs to a level the file did not define; a level that was read without a w:start
  // has 1.
  EXPECT_EQ(l[5].start, 0);
  EXPECT_EQ(l[5].left, 0);
  EXPECT_EQ(l[5].hanging, 0);
  EXPECT_EQ(l[5].text, "");
}

TEST(ListNumberText, CountingTable) {
  struct Case {
    const char* what;
    std::string part;
    std::vector<std::pair<std::string, std::uint32_t>> paras;
    std::vector<std::string> want;
  } cases[] = {
      {"three at level 0", abstract("a", lvl(0, fmt("decimal", "%1."))) + num("1", "a"),
       {{"1", 0}, {"1", 0}, {"1", 0}}, {"1.", "2.", "3."}},
      {"level 1 first, then level 0 and back",
       abstract("a", lvl(0, fmt("decimal", "%1.")) + lvl(1, fmt("decimal", "%1.%2"))) + num("1", "a"),
       {{"1", 1}, {"1", 1}, {"1", 0}, {"1", 1}}, {"1.1", "1.2", "2.", "2.1"}},
      {"level 1 never restarts",
       abstract("a", lvl(0, fmt("decimal", "%1.")) + lvl(1, fmt("decimal", "%1.%2") + R"(<w:lvlRestart w:val="0"/>)")) +
           num("1", "a"),
       {{"1", 1}, {"1", 1}, {"1", 0}, {"1", 1}}, {"1.1", "1.2", "2.", "2.3"}},
      {"a second instance continues", abstract("a", lvl(0, fmt("decimal", "%1."))) + num("1", "a") + num("2", "a"),
       {{"1", 0}, {"1", 0}, {"2", 0}, {"1", 0}}, {"1.", "2.", "3.", "4."}},
      {"a second instance restarts once",
       abstract("a", lvl(0, fmt("decimal", "%1."))) + num("1", "a") + num("2", "a", start_override(0, 1)),
       {{"1", 0}, {"1", 0}, {"2", 0}, {"2", 0}, {"1", 0}}, {"1.", "2.", "1.", "2.", "3."}},
      {"start 0 decimal and letters",
       abstract("a", lvl(0, fmt("decimal", "%1", 0)) + lvl(1, fmt("lowerLetter", "%2", 0))) + num("1", "a"),
       {{"1", 0}, {"1", 1}}, {"0", ""}},
      {"negative start shows 0", abstract("a", lvl(0, fmt("decimal", "%1", -2))) + num("1", "a"),
       {{"1", 0}, {"1", 0}, {"1", 0}, {"1", 0}}, {"0", "0", "0", "1"}},
      {"legal numbering",
       abstract("a", lvl(0, fmt("upperRoman", "%1.")) + lvl(1, fmt("decimal", "%1.%2") + "<w:isLgl/>")) +
           num("1", "a"),
       {{"1", 0}, {"1", 1}}, {"I.", "1.1"}},
      {"legal numbering keeps a padded level padded",
       abstract("a", lvl(0, fmt("upperRoman", "Article %1.")) +
                         lvl(1, fmt("decimalZero", "Section %1.%2") + "<w:isLgl/>") +
                         lvl(2, fmt("lowerLetter", "%1.%2.%3") + "<w:isLgl/>")) +
           num("1", "a"),
       {{"1", 0}, {"1", 1}, {"1", 2}, {"1", 0}, {"1", 1}}, {"Article I.", "Section 1.01", "1.01.1", "Article II.", "Section 2.01"}},
      {"a bullet level counts but shows nothing",
       abstract("a", lvl(0, fmt("bullet", "\xE2\x80\xA2")) + lvl(1, fmt("decimal", "%1.%2"))) + num("1", "a"),
       {{"1", 0}, {"1", 0}, {"1", 1}}, {"", "", ".1"}},  // the bullet level's placeholder writes nothing
      {"trimmed", abstract("a", lvl(0, fmt("decimal", " %1 "))) + num("1", "a"), {{"1", 0}}, {"1"}},
      {"words stay", abstract("a", lvl(0, fmt("decimal", "Step %1", 3))) + num("1", "a"), {{"1", 0}}, {"Step 3"}},
      {"level 12 counts as 8", abstract("a", lvl(8, fmt("decimal", "%9)"))) + num("1", "a"), {{"1", 12}}, {"1)"}},
      {"unknown lists change nothing", abstract("a", lvl(0, fmt("decimal", "%1."))) + num("1", "a") + num("2", "gone"),
       {{"1", 0}, {"9", 0}, {"2", 0}, {"1", 0}}, {"1.", "<none>", "<none>", "2."}},
      {"a placeholder of a missing level is decimal", abstract("a", lvl(1, fmt("lowerLetter", "%1-%2"))) + num("1", "a"),
       {{"1", 1}}, {"1-a"}},
      // An instance that defines a level anew shows it in its own format, on the
      // definition's count; its level's start restarts nothing.
      {"a level defined anew by an instance",
       abstract("a", lvl(0, fmt("decimal", "%1"))) + num("1", "a") +
           num("2", "a", R"(<w:lvlOverride w:ilvl="0">)" + lvl(0, fmt("upperLetter", "%1")) + "</w:lvlOverride>"),
       {{"1", 0}, {"2", 0}, {"2", 0}, {"1", 0}}, {"1", "B", "C", "4"}},
  };
  // Instances of one definition share its count: the paragraph of list 2 after 1. and 2. is 3.,
  // and list 1 then goes on with 4. A start override restarts that shared count at the first
  // paragraph of its instance and not again, so the numbers run 1., 2., 1., 2. and then 3. for
  // list 1.
  for (const auto& c : cases) {
    // The running counts live in defs, so each row needs a freshly read one. From start -2 the
    // count runs -2, -1, 0, 1, and the text shows 0, 0, 0, 1.
    NumberingDefs defs = read_numbering(numbering(c.part));
    EXPECT_EQ(numbers(defs, c.paras), c.want) << c.what;
  }
}

TEST(ListNumberText, ExtremeStartsSaturateAndLongFormsStayBounded) {
  // fmt already writes a w:start, and the one appended after it takes its place, so the levels
  // begin at the largest, the smallest and again the largest signed 64-bit value.
  NumberingDefs defs = read_numbering(numbering(
      abstract("a", lvl(0, fmt("decimal", "%1", 0) + R"(<w:start w:val="9223372036854775807"/>)") +
                        lvl(1, fmt("lowerRoman", "%2") + R"(<w:start w:val="-9223372036854775808"/>)") +
                        lvl(2, fmt("upperLetter", "%3") + R"(<w:start w:val="9223372036854775807"/>)")) +
      num("1", "a")));
  EXPECT_EQ(list_number_text(defs, 0, "1")->text, "9223372036854775807");
  // The second paragraph cannot count past the maximum, so it repeats the number instead of
  // wrapping to a negative one.
  EXPECT_EQ(list_number_text(defs, 0, "1")->text, "9223372036854775807");
  EXPECT_EQ(list_number_text(defs, 1, "1")->text, "");
  // As letters this number would need an enormous run of one repeated letter, so the digits are
  // written instead.
  EXPECT_EQ(list_number_text(defs, 2, "1")->text, "9223372036854775807");

  std::string long_text;
  // 88888 in Roman form is 88 times m and then dccclxxxviii, 100 letters in all. With 5000
  // placeholders the text would reach 500,000 bytes without a limit.
  for (int k = 0; k < 5000; ++k) long_text += "%1";
  NumberingDefs many = read_numbering(numbering(abstract("a", lvl(0, fmt("lowerRoman", long_text, 88888))) + num("1", "a")));
  // The bound alone is checked, so the place where the text is cut may change.
  EXPECT_LE(list_number_text(many, 0, "1")->text.size(), kMaxNumberTextBytes);
}

// Letters repeat instead of carrying over: 26 is z, 27 is aa, 28 is BB and 53 is aaa. An empty,
// unknown or wrongly cased format falls back to decimal digits, while "bullet" and "none" give an
// empty text.
TEST(FormatListNumber, FormatsTable) {
  struct Case {
    std::uint64_t n;
    const char* format;
    const char* want;
  } cases[] = {
      {1, "lowerLetter", "a"},      {26, "lowerLetter", "z"},    {27, "lowerLetter", "aa"},
      {52, "lowerLetter", "zz"},    {53, "lowerLetter", "aaa"},  {28, "upperLetter", "BB"},
      {0, "lowerLetter", ""},       {4, "lowerRoman", "iv"},     {9, "lowerRoman", "ix"},
      {14, "lowerRoman", "xiv"},    {1999, "lowerRoman", "mcmxcix"}, {3999, "lowerRoman", "mmmcmxcix"},
      {4000, "lowerRoman", "mmmm"}, {14, "upperRoman", "XIV"},   {0, "decimalZero", "00"},
      {5, "decimalZero", "05"},     {12, "decimalZero", "12"},   {123, "decimalZero", "123"},
      {7, "ordinal", "7th"},        {7, "", "7"},                {7, "bullet", ""},
      {7, "none", ""},              {7, "LowerRoman", "7"},      {200000, "lowerRoman", "200000"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_list_number(c.n, c.format), c.want) << c.n << " " << c.format;
  EXPECT_EQ(roman_numeral(0), "");
  EXPECT_EQ(roman_numeral(-5), "");
}

// Past 3999 the thousands go on as m's; past 100,000 (the longest written) the digits stand.
TEST(FormatListNumber, RomanNumerals) {
  // The cases lie on both sides of each change of rule: 3999 and 4000, 100000 with its hundred
  // m's, and 100001, which is written in digits.
  const std::pair<std::int64_t, std::string> cases[] = {
      {1, "i"},       {4, "iv"},          {9, "ix"},           {14, "xiv"},      {40, "xl"},
      {90, "xc"},     {400, "cd"},        {1994, "mcmxciv"},   {3999, "mmmcmxcix"}, {0, ""},
      {-1, ""},       {4000, "mmmm"},     {4444, "mmmmcdxliv"}, {100000, std::string(100, 'm')},
      {100001, "100001"}, {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
  };
  for (const auto& [n, want] : cases) {
    EXPECT_EQ(roman_numeral(n), want) << n;
    // Negative values make sense for the signed function alone. Cast to unsigned, -1 would turn
    // into the largest 64-bit number and be formatted as that.
    if (n < 0) continue;
    EXPECT_EQ(format_list_number(static_cast<std::uint64_t>(n), "lowerRoman"), want) << n;
    // Raising the case leaves digits as they are, so the same expectation also serves the numbers
    // too large for Roman form.
    EXPECT_EQ(format_list_number(static_cast<std::uint64_t>(n), "upperRoman"), ascii_upper(want)) << n;
  }
  // This value does not fit a signed 64-bit integer. Narrowed on the way to the Roman writer it
  // would turn negative and come out empty.
  EXPECT_EQ(format_list_number(std::numeric_limits<std::uint64_t>::max(), "upperRoman"), "18446744073709551615");
}

// As Word shows them (and LibreOffice's text conversion prints them).
TEST(FormatListNumber, WordsOrdinalsAndChineseCounting) {
  // Several formats have a range, and outside it plain digits are written: circled numbers end at
  // 20, ideographTraditional at 10 and chosung at 14. Words give digits for 0 and for 1000000. The
  // ordinal rows cover 11 to 13 and 112, which take th in spite of their last digit.
  struct Case {
    std::uint64_t n;
    const char* format;
    const char* want;
  } cases[] = {
      {1, "ordinal", "1st"},
      {2, "ordinal", "2nd"},
      {3, "ordinal", "3rd"},
      {11, "ordinal", "11th"},
      {12, "ordinal", "12th"},
      {13, "ordinal", "13th"},
      {21, "ordinal", "21st"},
      {112, "ordinal", "112th"},
      {1, "cardinalText", "One"},
      {13, "cardinalText", "Thirteen"},
      {21, "cardinalText", "Twenty-one"},
      {105, "cardinalText", "One hundred five"},
      {2040, "cardinalText", "Two thousand forty"},
      {1, "ordinalText", "First"},
      {12, "ordinalText", "Twelfth"},
      {20, "ordinalText", "Twentieth"},
      {25, "ordinalText", "Twenty-fifth"},
      {19, "ordinalText", "Nineteenth"},
      {0, "cardinalText", "0"},
      {1000000, "cardinalText", "1000000"},
      {1, "chineseCounting", "一"},
      {10, "chineseCounting", "十"},
      {11, "chineseCounting", "十一"},
      {20, "chineseCounting", "二十"},
      {25, "chineseCounting", "二十五"},
      {101, "chineseCounting", "一百零一"},
      {110, "chineseCounting", "一百一十"},
      {10001, "chineseCounting", "一万零一"},
      {1, "japaneseCounting", "一"},
      {10, "japaneseCounting", "十"},
      {11, "japaneseCounting", "十一"},
      {20, "japaneseCounting", "二十"},
      {101, "japaneseCounting", "百一"},
      {110, "japaneseCounting", "百十"},
      {1010, "japaneseCounting", "千十"},
      {10001, "japaneseCounting", "一万一"},
      {100000, "japaneseCounting", "100000"},
      {7, "decimalFullWidth", "７"},
      {10, "decimalFullWidth", "１０"},
      {1, "decimalEnclosedCircle", "①"},
      {20, "decimalEnclosedCircle", "⑳"},
      {21, "decimalEnclosedCircle", "21"},
      {0, "decimalEnclosedCircle", "0"},
      {10, "ideographTraditional", "癸"},
      {11, "ideographTraditional", "11"},
      {12, "ideographZodiac", "亥"},
      {3, "ganada", "다"},
      {14, "chosung", "ㅎ"},
      {15, "chosung", "15"},
  };
  // The two counting systems differ in their ones and zeros: 101 is 一百零一 in Chinese counting but
  // 百一 in Japanese, and 110 is 一百一十 against 百十. Chinese also shortens a leading ten, so 10 is 十
  // while the ten inside 110 keeps its 一.
  for (const auto& c : cases) EXPECT_EQ(format_list_number(c.n, c.format), c.want) << c.n << " " << c.format;
}

// Numbers in words and ordinals in the languages Word spells them, as the page spells them;
// English for a language not spelt here.
TEST(FormatListNumber, WordsInTheTextsLanguage) {
  // The language may carry a region, so fr-CA is spelt like fr. Dutch and an empty language get
  // English words, and a format without words, such as upperRoman, ignores the language.
  struct Case {
    const char* lang;
    const char* format;
    std::vector<std::uint64_t> ns;
    std::vector<std::string> want;
  };
  // Numbers are picked where the spelling breaks its own pattern. French 80 has an s that 81
  // drops, German 100 ends in -ste but 101 in -erste, Spanish Cien becomes Ciento before 1, and
  // Italian 23 loses its accent in the ordinal.
  const Case cases[] = {
      {"fr", "ordinalText", {1, 2, 5, 9, 11, 17, 21, 30, 71, 80, 81, 100, 200},
       {"Premier", "Deuxième", "Cinquième", "Neuvième", "Onzième", "Dix-septième", "Vingt et unième", "Trentième",
        "Soixante et onzième", "Quatre-vingtième", "Quatre-vingt-unième", "Centième", "Deux centième"}},
      {"fr-CA", "cardinalText", {1, 21, 70, 80, 91, 200, 201, 1000, 2000},
       {"Un", "Vingt et un", "Soixante-dix", "Quatre-vingts", "Quatre-vingt-onze", "Deux cents", "Deux cent un", "Mille", "Deux mille"}},
      {"fr", "ordinal", {1, 2, 21}, {"1er", "2e", "21e"}},
      {"de-DE", "ordinalText", {1, 3, 7, 8, 12, 19, 20, 21, 100, 101},
       {"Erste", "Dritte", "Siebte", "Achte", "Zwölfte", "Neunzehnte", "Zwanzigste", "Einundzwanzigste", "Einhundertste", "Einhunderterste"}},
      {"de", "cardinalText", {1, 21, 30, 101, 1001}, {"Eins", "Einundzwanzig", "Dreißig", "Einhunderteins", "Eintausendeins"}},
      {"de", "ordinal", {3}, {"3."}},
      {"es", "ordinalText", {1, 3, 11, 13, 20, 21, 100},
       {"Primero", "Tercero", "Undécimo", "Decimotercero", "Vigésimo", "Vigésimo primero", "Centésimo"}},
      {"es-MX", "cardinalText", {16, 21, 31, 100, 101, 500, 21000, 31000},
       {"Dieciséis", "Veintiuno", "Treinta y uno", "Cien", "Ciento uno", "Quinientos", "Veintiún mil", "Treinta y un mil"}},
      {"it", "ordinalText", {1, 10, 11, 21, 23, 26, 30}, {"Primo", "Decimo", "Undicesimo", "Ventunesimo", "Ventitreesimo", "Ventiseiesimo", "Trentesimo"}},
      {"it", "cardinalText", {21, 23, 28, 2000}, {"Ventuno", "Ventitré", "Ventotto", "Duemila"}},
      {"nl-NL", "ordinalText", {1, 30}, {"First", "Thirtieth"}},
      {"", "cardinalText", {21}, {"Twenty-one"}},
      {"FR", "upperRoman", {4}, {"IV"}},
  };
  // The row is gathered first and compared once, so a failure prints the whole sequence of
  // results.
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (auto n : c.ns) got.push_back(format_list_number(n, c.format, c.lang));
    EXPECT_EQ(got, c.want) << c.lang << " " << c.format;
  }
}

TEST(ListNumberText, CustomZeroPaddedFormatFromItsChoice) {
  // The level offers its format twice: a custom one in the Choice and plain decimal in the
  // Fallback. The shown number follows the Choice, the stored format the Fallback, so both have to
  // survive reading.
  const std::string custom =
      R"(<w:start w:val="1"/><mc:AlternateContent><mc:Choice Requires="w14">)"
      R"(<w:numFmt w:val="custom" w:format="0001, 0002, 0003, ..."/></mc:Choice>)"
      R"(<mc:Fallback><w:numFmt w:val="decimal"/></mc:Fallback></mc:AlternateContent><w:lvlText w:val="%1."/>)";
  NumberingDefs defs = read_numbering(numbering(abstract("a", lvl(0, custom)) + num("1", "a")));
  EXPECT_EQ(numbers(defs, {{"1", 0}, {"1", 0}}), (std::vector<std::string>{"0001.", "0002."}));
  // What is kept and written back is the plain fallback.
  EXPECT_EQ(level_of(defs, "1", 0).num_fmt, "decimal");
  // The first sample sets the width: "001" has three digits, so 12 becomes "012". Samples that are
  // letters give no value at all.
  EXPECT_EQ(custom_list_number(12, "001, 002, 003, ..."), "012");
  EXPECT_EQ(custom_list_number(12, "A, B, C, ..."), std::nullopt);
}

// ---- Picture bullets ---------------------------------------------------------------------

namespace {

// Makes a part of an exact size that starts with the PNG signature and is padded with x. That is
// no real image, but the signature is enough to be recognised. Pass at least 8, since a smaller
// size would cut the signature itself.
std::string png_of(std::size_t size) {
  std::string bytes = "\x89PNG\r\n\x1A\n";
  bytes.resize(size, 'x');
  return bytes;
}

// Holds the finished zip in memory. open() takes the result without checking it, so bytes must be
// a readable archive, such as one from package_with.
struct Package {
  std::string bytes;
  quelt::container::ZipArchive open() const { return *quelt::container::ZipArchive::open_bytes(bytes); }
};

Package package_with(std::vector<std::pair<std::string, std::string>> parts) {
  std::vector<quelt::container::ZipEntrySource> entries;
  for (auto& [name, data] : parts) {
    // The callback captures its own copy of the data, so it does not depend on parts when the
    // writer calls it. The size given beside it has to match what the callback delivers.
    entries.push_back({name, false, data.size(), [data](std::string& out) -> std::expected<void, std::string> {
                         out = data;
                         return {};
                       }});
  }
  return Package{*quelt::container::write_zip_bytes(entries)};
}

// Three lists for three outcomes: list 1 has the picture on level 0, list 2 has it on level 1 with
// an ordinary bullet above, and list 3 points to a picture bullet that contains no image.
const std::string kBulletNumbering = numbering(
    R"(<w:numPicBullet w:numPicBulletId="0"><w:pict><v:imagedata r:id="rId1"/></w:pict></w:numPicBullet>)"
    R"(<w:numPicBullet w:numPicBulletId="1"><w:pict/></w:numPicBullet>)" +
    abstract("pic", lvl(0, fmt("bullet", "") + R"(<w:lvlPicBulletId w:val="0"/>)")) +
    abstract("deep", lvl(0, fmt("bullet", "x")) + lvl(1, fmt("bullet", "") + R"(<w:lvlPicBulletId w:val="0"/>)")) +
    abstract("noimage", lvl(0, fmt("bullet", "") + R"(<w:lvlPicBulletId w:val="1"/>)")) +
    num("1", "pic") + num("2", "deep") + num("3", "noimage"));

}  // namespace

// A picture is accepted up to and including 65536 bytes, and its type comes from its first bytes,
// not from the file name: JPEG data named .png is reported as image/jpeg. The picture has to be on
// level 0 of the list.
TEST(PictureBullet, SizeKindAndLevelRules) {
  const NumberingDefs defs = read_numbering(kBulletNumbering);
  // The target is relative to the word folder, so it resolves to word/media/image1.png, the name
  // used for the part below.
  const RelTargets rels{{"rId1", "media/image1.png"}};
  struct Case {
    const char* what;
    std::string bytes;
    std::string num_id;
    std::optional<std::string> mime;
  } cases[] = {
      {"a PNG of exactly 64 KiB", png_of(65536), "1", "image/png"},
      {"one byte more", png_of(65537), "1", std::nullopt},
      {"a JPEG named .png", "\xFF\xD8\xFF\xE0rest", "1", "image/jpeg"},
      {"a GIF", "GIF89a......", "1", "image/gif"},
      {"a BMP", "BM\x00\x00\x00\x00", "1", std::nullopt},
      {"an empty part", "", "1", std::nullopt},
      {"only level 1 has the picture", png_of(100), "2", std::nullopt},
      {"no image in the picture bullet", png_of(100), "3", std::nullopt},
      {"an unknown list", png_of(100), "9", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The record of parts read outlives a single call. Without this reset, a part read in an
    // earlier row would make part_was_read true for a later row that expects no picture.
    clear_read_part_names();
    const Package package = package_with({{"word/media/image1.png", c.bytes}});
    const auto archive = package.open();
    const auto found = picture_bullet(defs, archive, rels, c.num_id);
    EXPECT_EQ(found ? std::optional<std::string>(found->mime) : std::nullopt, c.mime);
    // A part counts as read when its picture was used. One that was refused for its size or type
    // must stay unmarked.
    EXPECT_EQ(part_was_read("word/media/image1.png"), c.mime.has_value());
    if (found) {
      // Base64 writes 4 characters for every 3 bytes begun: 65536 bytes give (65536 + 2) / 3 =
      // 21846 groups, or 87384 characters.
      EXPECT_EQ(found->data.size(), (c.bytes.size() + 2) / 3 * 4);
    }
  }
  // Leaves the shared record empty for the tests that run afterwards.
  clear_read_part_names();
}

TEST(PictureBullet, MissingRelationshipOrPartGivesNothing) {
  const NumberingDefs defs = read_numbering(kBulletNumbering);
  const Package package = package_with({{"word/media/other.png", png_of(10)}});
  const auto archive = package.open();
  // The first call has no relationship for rId1; the second has one, but its target is not in the
  // package. Both must end without a picture and without a failure.
  EXPECT_FALSE(picture_bullet(defs, archive, RelTargets{}, "1"));
  EXPECT_FALSE(picture_bullet(defs, archive, RelTargets{{"rId1", "media/image1.png"}}, "1"));
  // A target that starts with a slash counts from the root of the package, so word is not put in
  // front of it again.
  const auto found = picture_bullet(defs, archive, RelTargets{{"rId1", "/word/media/other.png"}}, "1");
  ASSERT_TRUE(found);
  // The part has 10 bytes, the 8 of the signature and two x, which makes 16 characters with two
  // padding signs at the end.
  EXPECT_EQ(found->data, "iVBORw0KGgp4eA==");
  clear_read_part_names();
}

// Font line factors, line height texts and the spacing values of list paragraphs.
#include "import/line_spacing.hpp"

#include <gtest/gtest.h>

using namespace quelt::docx;
// Inside a test "Run" names the test's own member.
using TextRun = quelt::docx::Run;

// Names are matched without regard to case or outer spaces, but otherwise whole: "CAMBRIA" gets
// Cambria's factor while "Cambria Math" falls back to 1.15, and a hyphen in place of the space in
// "Calibri Light" does the same. Variants such as "Aptos Display" or "DengXian Light" have a
// factor only where the lookup knows them, and an empty name takes the fallback. The floats are
// compared exactly, so a changed digit in a factor fails here.
TEST(FontLineFactor, FamiliesTable) {
  struct Case {
    const char* font;
    float want;
  } cases[] = {
      {" Calibri Light ", 1.2207f},   {"Calibri-Light", 1.15f},   {"CAMBRIA", 1.1724f},
      {"Cambria Math", 1.15f},        {"Noto Sans CJK JP", 1.362f}, {"Segoe UI Semibold", 1.3301f},
      {"Palatino Linotype", 1.3491f}, {"Palatino Linotype Bold", 1.15f}, {"Courier New", 1.1328f},
      {"Courier New Bold", 1.15f},    {"", 1.15f},                {"Aptos Display", 1.2207f},
      {"DejaVu Serif Condensed", 1.1641f}, {"Liberation Mono", 1.1328f},
      {"Tahoma", 1.207f},             {"verdana", 1.2153f},       {"Georgia", 1.1362f},
      {"Trebuchet MS", 1.1611f},      {"Arial Black", 1.4102f},   {"Arial", 1.15f},
      {"Microsoft YaHei", 1.3198f},   {"Microsoft YaHei UI", 1.3198f}, {"\u5fae\u8f6f\u96c5\u9ed1", 1.3198f},
      {"DengXian Light", 1.3f},       {"\u7b49\u7ebf", 1.3f},
  };
  for (const auto& c : cases) EXPECT_EQ(font_line_factor(c.font), c.want) << c.font;
}

TEST(LineHeightText, PointsAndMultiples) {
  struct Case {
    const char* font;
    LineSetting setting;
    const char* want;
  } cases[] = {
      {"", LineSetting::points(12.0f), "12pt"},
      {"", LineSetting::points(13.96f), "14pt"},
      {"", LineSetting::points(13.94f), "13.9pt"},
      {"", LineSetting::points(0.04f), "0pt"},
      {"Calibri", LineSetting::multiple(1.0f), "1.22"},
      {"Unknown Sans", LineSetting::multiple(1.0f), "1.15"},
      {"Calibri", LineSetting::multiple(5.0f), "4.00"},
      {"Courier New", LineSetting::multiple(0.5f), "0.80"},
      {"Calibri", LineSetting{}, "1.22"},
  };
  for (const auto& c : cases) EXPECT_EQ(line_height_text(c.font, c.setting), c.want) << c.want;
}

TEST(ParagraphSpacingValues, ListParagraphTable) {
  struct Case {
    const char* what;
    // What the paragraph itself sets, apart from what holds once its styles are counted in. The
    // two are passed separately because some rules ask where a value came from.
    ParaProps own;
    ParaProps effective;
    std::uint32_t level;
    // The left indent of the numbering level in twentieths of a point, used when the paragraph has
    // none of its own.
    std::optional<float> level_left;
    // A plain function pointer suffices because the checks capture nothing.
    void (*check)(const ListSpacing&);
  };
  // Starts from default properties and applies one change, so a row shows just the values it is
  // about.
  auto with = [](auto set) {
    ParaProps p;
    set(p);
    return p;
  };
  // A value is left unset where it matches what a list has anyway. The usual left indent is 720
  // twentieths for each level counted from one, so level 1 has 1440, and 1800 leaves 360, which is
  // 18 pt. Level 12 is treated as level 8: 7000 less 9 times 720 is 520, or 26 pt. Indents are in
  // twentieths but first lines are in points, where a negative value is a hang; one near 18 pt is
  // usual, and 250 is too large to be kept.
  const Case cases[] = {
      {"after of 3 is the usual", {}, with([](ParaProps& p) { p.space_after = 3.0f; }), 0, std::nullopt,
       [](const ListSpacing& s) { EXPECT_FALSE(s.spaceAfterPt); }},
      {"after of 3.1", {}, with([](ParaProps& p) { p.space_after = 3.1f; }), 0, std::nullopt,
       [](const ListSpacing& s) { EXPECT_EQ(s.spaceAfterPt, 3.1f); }},
      {"after of 0", {}, with([](ParaProps& p) { p.space_after = 0.0f; }), 0, std::nullopt,
       [](const ListSpacing& s) { EXPECT_EQ(s.spaceAfterPt, 0.0f); }},
      {"before of 0 is dropped", {}, with([](ParaProps& p) { p.space_before = 0.0f; }), 0, std::nullopt,
       [](const ListSpacing& s) { EXPECT_FALSE(s.spaceBeforePt); }},
      {"automatic before", {}, with([](ParaProps& p) {
         // The amount is set as well, to show that automatic spacing overrides it and does not
         // merely fill a gap.
         p.space_before = 10.0f;
         p.before_autospacing = true;
       }),
       0, std::nullopt, [](const ListSpacing& s) { EXPECT_FALSE(s.spaceBeforePt); }},
      {"contextual spacing and a before from the style", {}, with([](ParaProps& p) {
         // The amount stands in the effective properties alone, so it comes from a style, and
         // contextual spacing then drops it.
         p.space_before = 10.0f;
         p.contextual_spacing = true;
       }),
       0, std::nullopt, [](const ListSpacing& s) { EXPECT_FALSE(s.spaceBeforePt); }},
      {"contextual spacing and an own before", with([](ParaProps& p) { p.space_before = 10.0f; }),
       with([](ParaProps& p) {
         // The same effective values as in the row before, but the paragraph also sets the amount
         // itself, and that keeps it.
         p.space_before = 10.0f;
         p.contextual_spacing = true;
       }),
       0, std::nullopt, [](const ListSpacing& s) { EXPECT_EQ(s.spaceBeforePt, 10.0f); }},
      {"level 1 at its default indent", with([](ParaProps& p) { p.indent_left = 1440.0f; }), {}, 1, std::nullopt,
       [](const ListSpacing& s) { EXPECT_FALSE(s.indentPt); }},
      {"level 1 indented further", with([](ParaProps& p) { p.indent_left = 1800.0f; }), {}, 1, std::nullopt,
       [](const ListSpacing& s) { EXPECT_EQ(s.indentPt, 18.0f); }},
      {"ten twips are not more than ten", with([](ParaProps& p) { p.indent_left = 1450.0f; }), {}, 1, std::nullopt,
       [](const ListSpacing& s) { EXPECT_FALSE(s.indentPt); }},
      {"the level's indent when the paragraph has none", {}, {}, 12, 7000.0f,
       [](const ListSpacing& s) { EXPECT_EQ(s.indentPt, 26.0f); }},
      {"hang of 18", with([](ParaProps& p) { p.first_line = -18.0f; }), {}, 0, std::nullopt,
       [](const ListSpacing& s) { EXPECT_FALSE(s.hangPt); }},
      {"hang of 18.9", with([](ParaProps& p) { p.first_line = -18.9f; }), {}, 0, std::nullopt,
       [](const ListSpacing& s) { EXPECT_FALSE(s.hangPt); }},
      {"hang of 19.5", with([](ParaProps& p) { p.first_line = -19.5f; }), {}, 0, std::nullopt,
       [](const ListSpacing& s) { EXPECT_EQ(s.hangPt, 19.5f); }},
      {"hang of 250", with([](ParaProps& p) { p.first_line = -250.0f; }), {}, 0, std::nullopt,
       [](const ListSpacing& s) { EXPECT_FALSE(s.hangPt); }},
      {"a positive first line is no hang", with([](ParaProps& p) { p.first_line = 30.0f; }), {}, 0, std::nullopt,
       [](const ListSpacing& s) { EXPECT_FALSE(s.hangPt); }},
      {"line equal to the base", {}, with([](ParaProps& p) { p.line_spacing = LineSetting::multiple(1.0f); }), 0,
       std::nullopt, [](const ListSpacing& s) { EXPECT_EQ(s.lineHeight, ""); }},
      {"line in points", {}, with([](ParaProps& p) { p.line_spacing = LineSetting::points(15.0f); }), 0, std::nullopt,
       [](const ListSpacing& s) { EXPECT_EQ(s.lineHeight, "15pt"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // No runs are passed, so the font is the default Calibri. The base line is single, which is
    // why a row with a multiple of 1 gives an empty height.
    c.check(paragraph_spacing_values(c.own, c.effective, {}, "Calibri", c.level, c.level_left, LineSetting::multiple(1.0f)));
  }
}

TEST(ParagraphSpacingValues, TheFirstRunFontSetsTheLineFactor) {
  ParaProps effective;
  effective.line_spacing = LineSetting::multiple(2.0f);
  TextRun plain = new_run();
  TextRun courier = new_run();
  courier.font = "Courier New";
  // The plain run names no font and is passed over, so Courier New sets the factor: 2 times 1.1328
  // is 2.27. With the plain run alone, the default Calibri gives 2 times 1.2207, or 2.44.
  EXPECT_EQ(paragraph_spacing_values({}, effective, {plain, courier}, "Calibri", 0, std::nullopt, {}).lineHeight, "2.27");
  EXPECT_EQ(paragraph_spacing_values({}, effective, {plain}, "Calibri", 0, std::nullopt, {}).lineHeight, "2.44");
}

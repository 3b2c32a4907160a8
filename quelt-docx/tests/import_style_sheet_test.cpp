// The style sheet reader, its chain queries, paragraph and run resolution, and looks.
#include "import/style_sheet.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

using namespace quelt::docx;

namespace {

// Adds the root element around a body. The namespace is a dummy, so these tests depend on the w:
// prefix in the names.
std::string styles(const std::string& body) {
  return R"(<?xml version="1.0"?><w:styles xmlns:w="x">)" + body + "</w:styles>";
}

// Pastes its arguments in unescaped, so they must already be valid XML. extra lands directly after
// the closing quote of the id and therefore needs its own leading space, as in the w:default
// cases.
std::string para_style(const std::string& id, const std::string& name, const std::string& inner = "",
                       const std::string& extra = "") {
  return R"(<w:style w:type="paragraph" w:styleId=")" + id + "\"" + extra + "><w:name w:val=\"" + name + "\"/>" +
         inner + "</w:style>";
}

// The text is a local that is gone when the caller uses the sheet, so the sheet has to hold its
// own strings.
StyleSheet sheet_of(const std::string& body, std::optional<std::string> theme = std::nullopt) {
  const std::string text = styles(body);
  if (theme) return read_styles(text, *theme);
  return read_styles(text, std::nullopt);
}

// Returns the names of the styles in the chain, nearest first, not their ids, which is why the
// expected lists read "child", "base". Copying the names also lets the answer outlive the sheet,
// whose definitions style_chain only points to.
std::vector<std::string> chain_ids(const StyleSheet& sheet, const std::string& id) {
  std::vector<std::string> out;
  for (const StyleDef* def : style_chain(sheet, id)) out.push_back(def->name);
  return out;
}

}  // namespace

TEST(ReadStyles, DefaultParagraphStyleRules) {
  // A paragraph default needs the paragraph type and the value "1" exactly; "true" does not do.
  // When two styles claim it, the one closed first keeps it.
  struct Case {
    const char* what;
    std::string body;
    std::optional<std::string> want;
  } cases[] = {
      {"first of two by end tag",
       para_style("A", "a", "", R"( w:default="1")") + para_style("B", "b", "", R"( w:default="1")"), "A"},
      {"character style is not a paragraph default",
       R"(<w:style w:type="character" w:default="1" w:styleId="C"><w:name w:val="c"/></w:style>)", std::nullopt},
      {"table style is not a paragraph default",
       R"(<w:style w:type="table" w:default="1" w:styleId="T"><w:name w:val="t"/></w:style>)", std::nullopt},
      {"true is not 1", para_style("A", "a", "", R"( w:default="true")"), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sheet_of(c.body).default_para_style, c.want) << c.what;
  }
}

TEST(ReadStyles, LaterStyleOfOneIdReplacesTheEarlierAndTheDefaultIdStays) {
  // The second A does not claim to be the default. Its definition replaces the first, but the
  // default was recorded as an id, so it still names A and now leads to the new definition.
  const StyleSheet sheet =
      sheet_of(para_style("A", "first", "", R"( w:default="1")") + para_style("A", "second"));
  EXPECT_EQ(sheet.default_para_style, "A");
  ASSERT_EQ(sheet.styles.count("A"), 1u);
  EXPECT_EQ(sheet.styles.at("A").name, "second");
}

TEST(ReadStyles, UnfinishedStylesAreNotStored) {
  // A style is stored when its end tag is met after content; a self-closing one leaves nothing
  // behind.
  EXPECT_TRUE(sheet_of(R"(<w:style w:type="paragraph" w:styleId="E"/>)").styles.empty());
  // Left open when the part ends (the text is cut inside the style).
  const std::string cut = R"(<w:styles><w:style w:styleId="K"><w:name w:val="k"/></w:style>)"
                          R"(<w:style w:styleId="Open"><w:name w:val="o"/>)";
  const StyleSheet sheet = read_styles(cut, std::nullopt);
  // K was closed before the cut and survives; only the style still open is lost.
  EXPECT_EQ(sheet.styles.count("K"), 1u);
  EXPECT_EQ(sheet.styles.count("Open"), 0u);
}

// The empty id is a real key in the map. Elsewhere an empty id asks for the default paragraph
// style, and the ResolvedStyles tests pin down which question takes which meaning.
TEST(ReadStyles, StyleWithoutIdIsStoredUnderTheEmptyId) {
  const StyleSheet sheet = sheet_of(R"(<w:style w:type="paragraph"><w:name w:val="anon"/></w:style>)");
  ASSERT_EQ(sheet.styles.count(""), 1u);
  EXPECT_EQ(sheet.styles.at("").name, "anon");
}

TEST(ReadStyles, RecordedPropertyChangesNeverReachTheProperties) {
  // The change records hold the formatting from before a tracked change. Each is placed between or
  // ahead of live properties, so the test sees both that its content is skipped and that reading
  // resumes after it, with w:u and w:keepNext.
  const StyleSheet sheet = sheet_of(para_style(
      "A", "a",
      R"(<w:rPr><w:b/><w:rPrChange w:id="1"><w:rPr><w:i/><w:sz w:val="40"/></w:rPr></w:rPrChange><w:u/></w:rPr>)"
      R"(<w:pPr><w:pPrChange><w:pPr><w:jc w:val="center"/></w:pPr></w:pPrChange><w:keepNext/></w:pPr>)"));
  const StyleDef& a = sheet.styles.at("A");
  EXPECT_EQ(a.run_props.bold, true);
  EXPECT_EQ(a.run_props.underline, true);
  // Unset, not false: an unset property lets the parent style or the defaults show through, while
  // false would override them.
  EXPECT_FALSE(a.run_props.italic);
  EXPECT_FALSE(a.run_props.size_pt);
  EXPECT_FALSE(a.para_props.align);
  EXPECT_EQ(a.para_props.keep_next, true);
}

TEST(ReadStyles, DocumentDefaultsAndNestedRunPropertiesOfParagraphProperties) {
  const StyleSheet sheet = sheet_of(
      R"(<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/><w:rFonts w:asciiTheme="minorHAnsi"/></w:rPr>)"
      R"(</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="160"/><w:widowControl w:val="off"/></w:pPr>)"
      R"(</w:pPrDefault></w:docDefaults>)" +
      para_style("A", "a", R"(<w:pPr><w:jc w:val="center"/><w:rPr><w:b/></w:rPr></w:pPr>)"));
  // Units are converted while reading: 22 half-points give 11 pt here, and 160 twentieths of a
  // point give 8 pt of space below.
  EXPECT_EQ(sheet.default_run.size_pt, 11.0f);
  // A theme reference is stored with a leading @ and left unresolved; resolve_theme_font turns it
  // into a face later.
  EXPECT_EQ(sheet.default_run.font, "@minorHAnsi");
  EXPECT_EQ(sheet.default_para.space_after, 8.0f);
  // The value "off" is recorded as false, which is not the same as the property being absent.
  EXPECT_EQ(sheet.default_para.widow_control, false);
  // A w:rPr inside a w:pPr feeds the run properties while it is open.
  EXPECT_EQ(sheet.styles.at("A").run_props.bold, true);
  EXPECT_EQ(sheet.styles.at("A").para_props.align, "center");
}

// While reading, the first-row properties land in the style's own run_props beside the whole-table
// ones. Looks resolved in a table leave them out: Grid in the sheet below answers 9 pt and not the
// 20 of its first row.
TEST(ReadStyles, TableStyleConditionalPropertiesFeedTheTableStyle) {
  const StyleSheet sheet = sheet_of(
      R"(<w:style w:type="table" w:styleId="T"><w:name w:val="t"/><w:rPr><w:b/></w:rPr>)"
      R"(<w:tblStylePr w:type="firstRow"><w:rPr><w:i/></w:rPr></w:tblStylePr></w:style>)");
  EXPECT_EQ(sheet.styles.at("T").run_props.italic, true);
  EXPECT_EQ(sheet.styles.at("T").run_props.bold, true);
}

TEST(ReadStyles, ThemeFontsFirstNonEmptyLatinOfEachCollection) {
  // Each collection holds a trap: a second face after a good one, a face outside both collections,
  // and an empty face before a good one. The empty one is skipped and does not end the search.
  const std::string theme =
      R"(<a:theme><a:fontScheme><a:majorFont><a:latin typeface="Major One"/><a:latin typeface="Later"/></a:majorFont>)"
      R"(<a:latin typeface="Outside"/><a:minorFont><a:latin typeface=""/><a:latin typeface="Minor Two"/>)"
      R"(</a:minorFont></a:fontScheme></a:theme>)";
  const StyleSheet sheet = sheet_of("", theme);
  EXPECT_EQ(sheet.theme_major_font, "Major One");
  EXPECT_EQ(sheet.theme_minor_font, "Minor Two");
}

TEST(ReadStyles, DamagedOrMissingPartsGiveWhatWasRead) {
  EXPECT_TRUE(read_styles(std::nullopt, std::nullopt).styles.empty());
  // The end tag does not match what is open, so B is never finished and reading stops there. A was
  // complete and is kept.
  const std::string broken = styles(para_style("A", "a") + "<w:style w:styleId=\"B\"><w:name w:val=\"b\"/></w:bogus>");
  const StyleSheet sheet = read_styles(broken, "<a:theme><a:minorFont><a:latin typeface=\"X\"/></a:majorFont>");
  EXPECT_EQ(sheet.styles.size(), 1u);
  // The theme follows the same rule: its mismatched end tag comes after the face was read, so the
  // face stays.
  EXPECT_EQ(sheet.theme_minor_font, "X");
}

// The limit of 25 is what ends a loop in basedOn; no check for repeated styles shortens the chain,
// so a loop fills it completely.
TEST(StyleChain, BasedOnCyclesStopAt25AndMissingParentsEndTheChain) {
  const StyleSheet sheet = sheet_of(para_style("A", "a", R"(<w:basedOn w:val="B"/>)") +
                                    para_style("B", "b", R"(<w:basedOn w:val="A"/>)") +
                                    para_style("C", "c", R"(<w:basedOn w:val="Missing"/>)") +
                                    para_style("S", "s", R"(<w:basedOn w:val="S"/>)"));
  const auto cycle = chain_ids(sheet, "A");
  ASSERT_EQ(cycle.size(), 25u);
  // The walk goes A, B, A and so on, so even positions hold "a" and odd ones "b". A style based on
  // itself fills the same 25 places.
  for (std::size_t k = 0; k < cycle.size(); ++k) EXPECT_EQ(cycle[k], k % 2 == 0 ? "a" : "b");
  // The missing parent adds no entry and is no error. An unknown starting id gives an empty chain
  // by the same rule.
  EXPECT_EQ(chain_ids(sheet, "C"), std::vector<std::string>{"c"});
  EXPECT_EQ(chain_ids(sheet, "S").size(), 25u);
  EXPECT_TRUE(chain_ids(sheet, "Nope").empty());
  // Resolution over a cycle ends too.
  EXPECT_FALSE(style_para_props(sheet, "A").align);
}

TEST(StylesNamed, CaseInsensitiveNameAndSmallestId) {
  const StyleSheet sheet = sheet_of(para_style("Zeta", "toc 1") + para_style("Alpha", "TOC 1") +
                                    para_style("Alpha2", "toc 2"));
  // Zeta and Alpha both match once case is ignored. Alpha wins by id although it comes second in
  // the part.
  EXPECT_EQ(styles_named(sheet, "TOC 1"), "Alpha");
  EXPECT_EQ(styles_named(sheet, "toc 2"), "Alpha2");
  EXPECT_EQ(styles_named(sheet, "toc 3"), std::nullopt);
}

TEST(StyleKeptParaAttrs, NearerStyleWinsKeyByKeyAfterTheDefault) {
  const StyleSheet sheet = sheet_of(
      R"(<w:docDefaults><w:pPrDefault><w:pPr><w:snapToGrid w:val="0"/><w:kinsoku w:val="0"/></w:pPr>)"
      R"(</w:pPrDefault></w:docDefaults>)" +
      para_style("Base", "base", R"(<w:pPr><w:wordWrap w:val="0"/></w:pPr>)") +
      para_style("Child", "child", R"(<w:basedOn w:val="Base"/><w:pPr><w:snapToGrid/></w:pPr>)", R"( w:default="1")"));
  // The defaults give snapToGrid=0 and kinsoku=0, then Base adds wordWrap=0. Child's snapToGrid
  // without a value replaces the default's entry and moves to the end, so the order of the tokens
  // is part of the result.
  EXPECT_EQ(style_kept_para_attrs(sheet, "Child"), "kinsoku=0;wordWrap=0;snapToGrid");
  EXPECT_EQ(style_kept_para_attrs(sheet, ""), "kinsoku=0;wordWrap=0;snapToGrid");
  // An unknown id gets the document defaults alone. It does not fall back to the default paragraph
  // style as the empty id does.
  EXPECT_EQ(style_kept_para_attrs(sheet, "Unknown"), "snapToGrid=0;kinsoku=0");
}

TEST(StyleParaProps, LayersAndTabResolution) {
  const StyleSheet sheet = sheet_of(
      R"(<w:docDefaults><w:pPrDefault><w:pPr><w:spacing w:after="200"/></w:pPr></w:pPrDefault></w:docDefaults>)" +
      para_style("Base", "base", R"(<w:pPr><w:jc w:val="center"/><w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs></w:pPr>)") +
      para_style("Child", "child", R"(<w:basedOn w:val="Base"/><w:pPr><w:jc w:val="both"/></w:pPr>)"));
  const ParaProps child = style_para_props(sheet, "Child");
  // Child's own "both" beats Base's "center" and is renamed on reading. The spacing comes from the
  // document defaults, 200 twentieths of a point, or 10 pt.
  EXPECT_EQ(child.align, "justify");
  EXPECT_EQ(child.space_after, 10.0f);
  const ParaProps unknown = style_para_props(sheet, "Nope");
  EXPECT_EQ(unknown, sheet.default_para);

  // The paragraph clears the style's stop.
  ParaProps own;
  // A "clear" stop removes the inherited one at the same position, here Base's 720 reaching Child,
  // and is itself left out of the result.
  own.tabs.push_back(TabStop{720, "clear", ""});
  EXPECT_TRUE(resolve_paragraph_tabs(own, sheet, "Child", nullptr).empty());

  // Style, level and own stops together: the 64 with the smallest positions.
  ParaProps level;
  // Thirty level stops run from 100 to 390, the style adds 720, and 39 own stops run from 2000 to
  // 2380, 70 in all. Cutting to 64 leaves room for 33 of the own stops, so the last is the one
  // with k = 32, at 2320.
  for (int k = 0; k < 30; ++k) level.tabs.push_back(TabStop{100 + k * 10, "left", ""});
  ParaProps many;
  for (int k = 0; k < 39; ++k) many.tabs.push_back(TabStop{2000 + k * 10, "right", ""});
  const auto resolved = resolve_paragraph_tabs(many, sheet, "Child", &level);
  ASSERT_EQ(resolved.size(), 64u);
  EXPECT_EQ(resolved.front().pos, 100);
  // The style's stop sits after the thirty level stops: the three sources are sorted by position,
  // not listed one after another.
  EXPECT_EQ(resolved[30].pos, 720);
  EXPECT_EQ(resolved.back().pos, 2000 + 32 * 10);

  // The whole look in the same order: the level over the style, the own properties over both.
  struct Layers {
    std::optional<std::string> level_align, own_align, want;
  };
  const Layers layers[] = {
      {std::nullopt, std::nullopt, "justify"},
      {"right", std::nullopt, "right"},
      {"right", "left", "left"},
      {std::nullopt, "left", "left"},
  };
  for (const Layers& c : layers) {
    ParaProps lvl, mine;
    lvl.align = c.level_align;
    mine.align = c.own_align;
    // Set in each case so that tabs are seen to be resolved here too: the 720 from the style has
    // to be gone.
    mine.tabs.push_back(TabStop{720, "clear", ""});
    const ParaProps look = resolve_paragraph_props(mine, sheet, "Child", &lvl);
    EXPECT_EQ(look.align, c.want) << c.level_align.value_or("-") << " " << c.own_align.value_or("-");
    // No case sets a spacing, so the document default shows through whichever alignment wins.
    EXPECT_EQ(look.space_after, 10.0f);
    EXPECT_TRUE(look.tabs.empty());
  }
}

TEST(BodyRunProps, LayersAndThemeFonts) {
  const StyleSheet sheet = sheet_of(
      R"(<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/><w:color w:val="111111"/></w:rPr></w:rPrDefault></w:docDefaults>)" +
      para_style("Normal", "Normal", R"(<w:rPr><w:b/></w:rPr>)", R"( w:default="1")") +
      para_style("P", "p", R"(<w:basedOn w:val="Normal"/><w:rPr><w:i/></w:rPr>)") +
      R"(<w:style w:type="character" w:styleId="C"><w:name w:val="c"/><w:rPr><w:b w:val="0"/></w:rPr></w:style>)",
      R"(<a:theme><a:majorFont><a:latin typeface="Big"/></a:majorFont><a:minorFont><a:latin typeface="Small"/></a:minorFont></a:theme>)");
  const RunProps body = body_run_props(sheet, "P", "C");
  // Normal turns bold on and P inherits it, but the character style's explicit off lies on top. It
  // has to stay a set false, because an unset value would let Normal's bold through.
  EXPECT_EQ(body.bold, false);
  EXPECT_EQ(body.italic, true);
  EXPECT_EQ(body.size_pt, 11.0f);
  EXPECT_EQ(body_run_props(sheet, "", "").bold, true);  // the default paragraph style
  // An id that no style has skips the default paragraph style, unlike the empty id above, so
  // Normal's bold is not found.
  EXPECT_EQ(body_run_props(sheet, std::string(1, '\0'), "").bold, std::nullopt);
  EXPECT_EQ(style_run_props(sheet, "").italic, std::nullopt);
  // The based-on chain is followed here too: bold comes from Normal, P itself sets only italic.
  EXPECT_EQ(style_run_props(sheet, "P").bold, true);
  EXPECT_EQ(style_run_props(sheet, "P").size_pt, std::nullopt);  // no document defaults

  // A name without @ is returned as it is. After an @, only references starting with "major" take
  // the major face; anything else, even "@" alone or the cut "@majo", takes the minor one.
  struct Case {
    const char* in;
    const char* out;
  } fonts[] = {{"", ""}, {"Arial", "Arial"}, {"@majorHAnsi", "Big"}, {"@major", "Big"},
               {"@minorEastAsia", "Small"}, {"@", "Small"}, {"@majo", "Small"}};
  for (const auto& f : fonts) EXPECT_EQ(resolve_theme_font(sheet, f.in), f.out) << f.in;
}

// With nothing set the size is 10 pt. The document defaults replace that, and the default
// paragraph style's 24 half-points, 12 pt, win over both.
TEST(DefaultFontAndSize, SizeLayers) {
  struct Case {
    std::string body;
    float size;
  } cases[] = {
      {"", 10.0f},
      {R"(<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>)", 11.0f},
      {R"(<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>)" +
           para_style("N", "Normal", R"(<w:rPr><w:sz w:val="24"/></w:rPr>)", R"( w:default="1")"),
       12.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(default_font_and_size(sheet_of(c.body)).size_pt, c.size) << c.body;
}

TEST(DefaultFontAndSize, ThemeReferenceWithAndWithoutATheme) {
  const std::string body =
      R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme="minorHAnsi"/></w:rPr></w:rPrDefault></w:docDefaults>)";
  // The theme is given as a bare fragment: the reader finds the collection without the usual root
  // element around it.
  EXPECT_EQ(default_font_and_size(sheet_of(body, "<a:minorFont><a:latin typeface=\"Aptos\"/></a:minorFont>")).font,
            "Aptos");
  // A reference that cannot be followed gives an empty font, so the raw "@minorHAnsi" never
  // reaches the caller.
  EXPECT_EQ(default_font_and_size(sheet_of(body)).font, "");
}

TEST(StyleLookOf, ColoursFlagsAndParagraphValues) {
  const StyleSheet sheet = sheet_of(
      para_style("Auto", "auto", R"(<w:rPr><w:color w:val="auto"/></w:rPr>)") +
      para_style("Black", "black", R"(<w:rPr><w:color w:val="000000"/></w:rPr>)") +
      para_style("Root", "root", R"(<w:rPr><w:b/></w:rPr><w:pPr><w:spacing w:before="120" w:line="276"/></w:pPr>)") +
      para_style("Leaf", "leaf", R"(<w:basedOn w:val="Root"/><w:rPr><w:b w:val="0"/></w:rPr><w:pPr><w:ind w:hanging="240"/></w:pPr>)"));
  // An automatic colour counts as no colour in a look, while black written out is a colour like
  // any other.
  EXPECT_FALSE(style_look_of(sheet, "Auto").color);
  EXPECT_EQ(style_look_of(sheet, "Black").color, "000000");
  const ResolvedLook leaf = style_look_of(sheet, "Leaf");
  // Bold off is a value of its own and hides Root's bold.
  EXPECT_EQ(leaf.bold, false);
  EXPECT_EQ(leaf.space_before, 6.0f);
  // A hanging indent becomes a negative first line: 240 twentieths are 12 pt to the left. The 120
  // inherited from Root become 6 pt above, and its line value of 276 over 240 gives a factor of
  // 1.15.
  EXPECT_EQ(leaf.first_line, -12.0f);
  EXPECT_EQ(leaf.line_spacing, LineSetting::multiple(276.0f / 240.0f));
  // No style or default sets a size, and the look says so; the 10 pt fallback belongs to
  // default_font_and_size.
  EXPECT_FALSE(leaf.size_pt);
}

namespace {

// One question the import asks of a sheet, and its answer.
using Answer = std::variant<ParaProps, RunProps, ResolvedLook, BodyDefaults, std::string, std::vector<std::string>>;
// Wrapping the answers in one variant lets a single loop compare questions of different result
// types. Two answers are equal only if they hold the same alternative with equal values.
struct Question {
  const char* what;
  std::function<Answer(const StyleSheet&)> ask;
};

// The list is asked from front to back and from back to front, so it mixes queries that could
// share kept results: paragraph and run, with and without a table, empty id and named id. A new
// query that keeps what it resolves belongs here.
std::vector<Question> every_question() {
  return {
      {"paragraph, default", [](const StyleSheet& s) { return Answer(style_para_props(s, "")); }},
      {"paragraph, derived", [](const StyleSheet& s) { return Answer(style_para_props(s, "Child")); }},
      {"paragraph, unknown", [](const StyleSheet& s) { return Answer(style_para_props(s, "Nope")); }},
      {"in the default table", [](const StyleSheet& s) { return Answer(style_para_props_in_table(s, "Child", "")); }},
      {"in a table style", [](const StyleSheet& s) { return Answer(style_para_props_in_table(s, "Child", "Grid")); }},
      {"default in a table style", [](const StyleSheet& s) { return Answer(style_para_props_in_table(s, "", "Grid")); }},
      {"look in a table style", [](const StyleSheet& s) { return Answer(style_look_in_table(s, "Child", "Grid")); }},
      {"look in the default table", [](const StyleSheet& s) { return Answer(style_look_in_table(s, "", "")); }},
      {"body run, default", [](const StyleSheet& s) { return Answer(body_run_props(s, "", "")); }},
      {"body run, both styles", [](const StyleSheet& s) { return Answer(body_run_props(s, "Child", "Strong")); }},
      {"body run, character only", [](const StyleSheet& s) { return Answer(body_run_props(s, "", "Strong")); }},
      {"style run, none", [](const StyleSheet& s) { return Answer(style_run_props(s, "")); }},
      {"style run, character", [](const StyleSheet& s) { return Answer(style_run_props(s, "Strong")); }},
      {"kept paragraph, default", [](const StyleSheet& s) { return Answer(style_kept_para_attrs(s, "")); }},
      {"kept paragraph, derived", [](const StyleSheet& s) { return Answer(style_kept_para_attrs(s, "Child")); }},
      {"kept run, empty id", [](const StyleSheet& s) { return Answer(style_kept_run_attrs(s, "")); }},
      {"kept run, derived", [](const StyleSheet& s) { return Answer(style_kept_run_attrs(s, "Child")); }},
      {"kept through styles, character",
       [](const StyleSheet& s) { return Answer(run_kept_through_styles(s, "", "Strong", {"rev=1", "em=dot"})); }},
      {"kept through styles, paragraph",
       [](const StyleSheet& s) { return Answer(run_kept_through_styles(s, "Child", "", {})); }},
      {"look, default", [](const StyleSheet& s) { return Answer(style_look_of(s, "")); }},
      {"look, derived", [](const StyleSheet& s) { return Answer(style_look_of(s, "Child")); }},
      {"body font and size", [](const StyleSheet& s) { return Answer(default_font_and_size(s)); }},
      {"chain of the empty id", [](const StyleSheet& s) { return Answer(chain_ids(s, "")); }},
      {"chain, derived", [](const StyleSheet& s) { return Answer(chain_ids(s, "Child")); }},
  };
}

// Defaults, a chain, a character style, a table style with a conditional part, and a
// style without an id: the empty id is that style for some questions and the default
// paragraph style (or none) for others.
std::string resolving_sheet(bool with_default) {
  // The flag makes Base the default paragraph style and adds Plain as the default table style;
  // without it neither kind has a default. Neighbouring values differ on purpose: the em marks are
  // comma in the defaults, circle in the style without an id and dot in Child, so a wrong layer
  // shows in the answer.
  return R"(<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/><w:em w:val="comma"/></w:rPr></w:rPrDefault>)"
         R"(<w:pPrDefault><w:pPr><w:spacing w:after="160"/><w:kinsoku w:val="0"/></w:pPr></w:pPrDefault></w:docDefaults>)"
         R"(<w:style w:type="paragraph"><w:name w:val="anon"/><w:rPr><w:i/><w:em w:val="circle"/></w:rPr>)"
         R"(<w:pPr><w:jc w:val="right"/></w:pPr></w:style>)" +
         para_style("Base", "base", R"(<w:pPr><w:jc w:val="center"/><w:wordWrap w:val="0"/></w:pPr><w:rPr><w:b/></w:rPr>)",
                    with_default ? R"( w:default="1")" : "") +
         para_style("Child", "child",
                    R"(<w:basedOn w:val="Base"/><w:pPr><w:spacing w:before="120"/></w:pPr><w:rPr><w:em w:val="dot"/></w:rPr>)") +
         R"(<w:style w:type="character" w:styleId="Strong"><w:name w:val="Strong"/><w:rPr><w:b w:val="0"/>)"
         R"(<w:color w:val="FF0000"/></w:rPr></w:style>)"
         R"(<w:style w:type="table" w:styleId="Grid"><w:name w:val="Table Grid"/><w:pPr><w:spacing w:line="240"/>)"
         R"(</w:pPr><w:rPr><w:sz w:val="18"/></w:rPr><w:tblStylePr w:type="firstRow"><w:rPr><w:sz w:val="40"/></w:rPr>)"
         R"(</w:tblStylePr></w:style>)" +
         (with_default ? R"(<w:style w:type="table" w:default="1" w:styleId="Plain"><w:name w:val="Normal Table"/>)"
                         R"(<w:rPr><w:caps/></w:rPr></w:style>)"
                       : std::string());
}

}  // namespace

// The sheet keeps what it resolved: an answer must not depend on what was asked before it.
TEST(ResolvedStyles, EveryAnswerTheSameWhateverWasAskedBefore) {
  const std::vector<Question> questions = every_question();
  for (const bool with_default : {true, false}) {
    const std::string body = resolving_sheet(with_default);
    std::vector<Answer> fresh;
    // Each baseline answer comes from a sheet that was asked nothing before. The sheet is a
    // temporary, so an answer may not point into it.
    for (const Question& q : questions) fresh.push_back(q.ask(sheet_of(body)));
    // From here one sheet takes all questions in turn, and anything kept from an earlier one is in
    // place when the next is asked.
    const StyleSheet forward = sheet_of(body);
    for (std::size_t k = 0; k < questions.size(); ++k)
      EXPECT_EQ(questions[k].ask(forward), fresh[k]) << questions[k].what << ", asked in order, default " << with_default;
    const StyleSheet backward = sheet_of(body);
    // Tests k before lowering it, so the body runs from the last index down to 0 and the unsigned
    // counter does not wrap inside it.
    for (std::size_t k = questions.size(); k-- > 0;)
      EXPECT_EQ(questions[k].ask(backward), fresh[k]) << questions[k].what << ", asked backward, default " << with_default;
  }
}

TEST(ResolvedStyles, EmptyIdIsTheDefaultStyleOrNoneForAParagraph) {
  const StyleSheet with = sheet_of(resolving_sheet(true));
  const StyleSheet without = sheet_of(resolving_sheet(false));
  struct Case {
    const char* what;
    // A reference, so that both sheets are shared by the cases; they must be declared before the
    // table and live as long as it.
    const StyleSheet& sheet;
    std::optional<std::string> align;  // the paragraph's
    std::string kept_run;              // the empty id's own style's
  } cases[] = {
      {"the default paragraph style", with, "center", "em=circle"},
      {"no default: the document default alone", without, std::nullopt, "em=circle"},
  };
  for (const auto& c : cases) {
    // For a paragraph the empty id means the default style, hence Base's "center". The style
    // stored under the empty id says "right", and that must show in neither case.
    EXPECT_EQ(style_para_props(c.sheet, "").align, c.align) << c.what;
    // For kept run properties the same empty id means the style without an id, so both sheets
    // answer with its circle, default or not.
    EXPECT_EQ(style_kept_run_attrs(c.sheet, ""), c.kept_run) << c.what;
  }
  // A table style's whole-table run properties lie under the paragraph style's, its
  // conditional parts' nowhere; an empty table id is the default table style.
  EXPECT_EQ(style_look_in_table(with, "Child", "Grid").size_pt, 9.0f);
  // Bold reaches Child from Base. The 9 pt above are Grid's 18 half-points: Child's chain sets no
  // size, and the table style lies over the 11 pt of the document defaults.
  EXPECT_EQ(style_look_in_table(with, "Child", "Grid").bold, true);
  // Plain sets caps, but this query names no table, so the default table style must stay out of
  // it.
  EXPECT_EQ(body_run_props(with, "", "").caps, std::nullopt);
  // Plain sets no paragraph properties, so Base's alignment comes through unchanged.
  EXPECT_EQ(resolved_in_table(with, "Child", "").para.align, "center");
  // Grid's line value of 240 is exactly one line, and neither Child nor Base sets another.
  EXPECT_EQ(resolved_in_table(with, "Child", "Grid").para.line_spacing, LineSetting::multiple(1.0f));
}

// What a sheet keeps points into its own styles: a copy or an assignment answers for the
// sheet it is, never from what another sheet resolved.
TEST(ResolvedStyles, CopiedAndAssignedSheetsAnswerForThemselves) {
  // Held by pointer so that the original can be destroyed while the copy is still in use.
  auto original = std::make_unique<StyleSheet>(sheet_of(resolving_sheet(true)));
  // Asked before the copy is made, so the original already holds resolved results that a careless
  // copy would take along.
  const ResolvedLook before = style_look_of(*original, "Child");
  const StyleSheet copy = *original;
  // From here a kept pointer into the original's styles would dangle, so both answers below have
  // to come from the copy's own definitions.
  original.reset();
  EXPECT_EQ(style_look_of(copy, "Child"), before);
  EXPECT_EQ(chain_ids(copy, "Child"), (std::vector<std::string>{"child", "base"}));

  StyleSheet assigned = sheet_of(resolving_sheet(true));
  // Makes the sheet keep an answer before it is overwritten. After the assignment the same
  // question must give nothing, because the new sheet has no default paragraph style.
  EXPECT_EQ(style_para_props(assigned, "").align, "center");
  assigned = sheet_of(resolving_sheet(false));
  EXPECT_EQ(style_para_props(assigned, "").align, std::nullopt);
  // The chain has the same names in both sheets, but its definitions now have to be those of the
  // assigned one.
  EXPECT_EQ(chain_ids(assigned, "Child"), (std::vector<std::string>{"child", "base"}));
}

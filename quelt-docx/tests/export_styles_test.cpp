// The styles part and the numbering part.
#include <gtest/gtest.h>

#include "export/setup.hpp"
#include "export/numbering.hpp"
#include "export/styles.hpp"
#include "model/style_ids.hpp"
#include "export_test_support.hpp"
#include "xmllint.hpp"

namespace export_test {
namespace {

std::string styles(std::string_view json) { return part(entries(doc(json)), "word/styles.xml"); }

// The w:style element of one id.
std::string style(const std::string& text, std::string_view id) {
  // The closing quote is part of the search, so TOC1 cannot match TOC10. The search then goes
  // backwards to the opening tag, because other attributes may stand before the id, and the space
  // after "w:style" keeps the enclosing w:styles element from matching.
  std::size_t at = text.find("w:styleId=\"" + std::string(id) + "\"");
  if (at == std::string::npos) return {};
  std::size_t start = text.rfind("<w:style ", at);
  std::size_t end = text.find("</w:style>", at);
  // The 10 is the length of the closing tag, so the returned text includes it and a test can check
  // what stands directly before the end of the style.
  return text.substr(start, end + 10 - start);
}

TEST(ExportStyles, Defaults) {
  struct Case {
    std::string json;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  // Sizes are written in half-points: 10.25 * 2 = 20.5, which rounds to 21, and 4 is accepted as
  // 8. 72.5 is out of range and falls back to the default 22. A language that is not a tag, such
  // as "english", writes no w:lang. The widow setting is compared with case: "off" writes the
  // value 0, "Off" writes no widowControl anywhere in the part, and leaving the key out writes the
  // bare element.
  std::vector<Case> cases = {
      {"{}",
       {"<w:rFonts w:ascii=\"Georgia\" w:hAnsi=\"Georgia\" w:cs=\"Georgia\"/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr>",
        "<w:pPrDefault><w:pPr><w:widowControl/><w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/>"},
       {"<w:lang"}},
      {R"({"bodySizePt":10.25,"lang":"en-US","widowDefault":"off","bodyFont":" Carlito "})",
       {"<w:rFonts w:ascii=\"Carlito\"", "<w:sz w:val=\"21\"/>", "<w:lang w:val=\"en-US\"/>", "<w:widowControl w:val=\"0\"/>"},
       {}},
      {R"({"bodySizePt":72.5,"lang":"english","widowDefault":"Off"})", {"<w:sz w:val=\"22\"/><w:szCs"}, {"<w:lang", "widowControl"}},
      {R"({"bodySizePt":4})", {"<w:sz w:val=\"8\"/><w:szCs"}, {}},
  };
  for (const auto& c : cases) {
    std::string text = styles(c.json);
    for (const auto& piece : c.in) EXPECT_TRUE(contains(text, piece)) << c.json << "\n" << text.substr(0, 1500);
    for (const auto& piece : c.out) EXPECT_FALSE(contains(text, piece)) << c.json;
  }
  EXPECT_EQ(xmllint(styles("{}")), "");
}

// A look replaces parts of a style's built-in appearance, and the cases fix which parts. Giving
// Heading1 just a font drops its bold and its built-in font but keeps its size of 34, whereas
// Quote keeps its italic until the look sets it to false.
TEST(ExportStyles, LooksOfParagraphStyles) {
  struct Case {
    const char* what;
    std::string json;
    std::string id;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  // A negative first line becomes a hanging indent: -12 points give 240 for both left and hanging,
  // so the first line starts at the margin. A colour is trimmed, loses its hash and is written in
  // capitals. A size of 11 points equals the body default of 22 half-points and is left out, while
  // 3 is out of range and the built-in 26 stays. ListParagraph takes line height and font from
  // Body together: 1.5 gives 295 with Carlito, but without a line height the font is not taken
  // over either. Style names in looks match with case.
  std::vector<Case> cases = {
      {"Heading1 without a look", "{}", "Heading1",
       {"<w:pPr><w:keepNext/><w:spacing w:before=\"320\" w:after=\"100\"/><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:rFonts "
        "w:ascii=\"Segoe UI\" w:hAnsi=\"Segoe UI\" w:cs=\"Segoe UI\"/><w:b/><w:sz w:val=\"34\"/><w:szCs w:val=\"34\"/></w:rPr>"},
       {}},
      {"Heading1 with a look that gives only a font", R"({"looks":[{"style":"Heading1","font":"Carlito"}]})", "Heading1",
       {"<w:rPr><w:sz w:val=\"34\"/><w:szCs w:val=\"34\"/><w:rFonts w:ascii=\"Carlito\" w:hAnsi=\"Carlito\" w:cs=\"Carlito\"/></w:rPr>"},
       {"<w:b/>", "Segoe UI"}},
      {"Heading3 capitals and letter spacing", "{}", "Heading3", {"<w:caps/><w:spacing w:val=\"14\"/><w:b/>"}, {}},
      {"Quote keeps italic without a look's say", R"({"looks":[{"style":"Quote","firstLinePt":12}]})", "Quote",
       {"<w:i/>", "<w:ind w:left=\"567\"/>"}, {"firstLine"}},
      {"Quote loses italic when the look says so", R"({"looks":[{"style":"Quote","italic":false}]})", "Quote", {}, {"<w:i/>"}},
      {"Body hanging", R"({"looks":[{"style":"Body","firstLinePt":-12}]})", "Body", {"<w:ind w:left=\"240\" w:hanging=\"240\"/>"}, {}},
      {"Body first line out of range", R"({"looks":[{"style":"Body","firstLinePt":250}]})", "Body", {}, {"<w:ind"}},
      {"Caption colour name is no colour", R"({"looks":[{"style":"Caption","color":"red"}]})", "Caption", {}, {"w:color"}},
      {"Caption colour with a hash", R"({"looks":[{"style":"Caption","color":" #c23049"}]})", "Caption",
       {"<w:color w:val=\"C23049\"/>"}, {"5B6270"}},
      {"a look size equal to the default", R"({"looks":[{"style":"Subtitle","sizePt":11}]})", "Subtitle", {}, {"<w:sz "}},
      {"a look size out of range", R"({"looks":[{"style":"Subtitle","sizePt":3}]})", "Subtitle", {"<w:sz w:val=\"26\"/>"}, {}},
      {"ListParagraph borrows the Body look", R"({"looks":[{"style":"Body","lineHeight":"1.5","font":"Carlito"}]})",
       "ListParagraph",
       {"<w:spacing w:before=\"0\" w:after=\"60\" w:line=\"295\" w:lineRule=\"auto\"/>", "<w:rFonts w:ascii=\"Carlito\""}, {}},
      {"ListParagraph without a Body line height", R"({"looks":[{"style":"Body","font":"Carlito"}]})", "ListParagraph",
       {"<w:spacing w:before=\"0\" w:after=\"60\"/>"}, {"Carlito"}},
      {"a look for heading1 in lower case applies to nothing", R"({"looks":[{"style":"heading1","bold":false}]})", "Heading1",
       {"<w:b/>"}, {}},
      {"TOC4 without a look", "{}", "TOC4", {"<w:pPr><w:spacing w:after=\"60\"/><w:ind w:left=\"720\"/></w:pPr></w:style>"}, {}},
  };
  for (const auto& c : cases) {
    // The checks look at one style's element and not at the whole part, because pieces such as w:b
    // also occur in other styles and would satisfy or break a check meant for this one.
    std::string element = style(styles(c.json), c.id);
    // An empty text would pass every check for absent pieces, so a style that is not found has to
    // stop the test here.
    ASSERT_FALSE(element.empty()) << c.what;
    for (const auto& piece : c.in) EXPECT_TRUE(contains(element, piece)) << c.what << "\n" << element;
    for (const auto& piece : c.out) EXPECT_FALSE(contains(element, piece)) << c.what << "\n" << element;
  }
}

TEST(ExportStyles, BuiltInIds) {
  // Ids compare without case, and a TOC id takes a single digit, so toc0 counts as built in and
  // TOC10 does not. TableGrid is left open for a kept style, while the id that the writer's own
  // grid moves to in that event, tested below, is reserved.
  for (auto [id, builtin] : std::vector<std::pair<std::string, bool>>{{"heading1", true},
                                                                       {"TOC3", true},
                                                                       {"toc0", true},
                                                                       {"TOC10", false},
                                                                       {"normal", true},
                                                                       {"TableGrid", false},
                                                                       {"queltTableGrid", true},
                                                                       {"MyTable", false}})
    EXPECT_EQ(docx::is_builtin_style_id(id), builtin) << id;
  std::vector<docx::TextPair> pairs = {{"A", "a"}, {"heading1", "h"}, {"B", "b"}};
  // Entries are removed in place by their first member, and the others keep their order.
  docx::remove_builtin_style_entries(pairs);
  EXPECT_EQ(pairs, (std::vector<docx::TextPair>{{"A", "a"}, {"B", "b"}}));

  // A kept "TableGrid" renames the writer's own grid.
  const docx::DocxExportState state;
  // Two styles cannot share one id. The kept style therefore stays as it is, and the writer's grid
  // takes another id and another name.
  std::string text = docx::write_styles_part(state, "", 0, {}, "", "", {{"TableGrid", "<w:style w:styleId=\"TableGrid\"/>"}});
  EXPECT_TRUE(contains(text, "w:styleId=\"QueltTableGrid\"><w:name w:val=\"Table Grid (Tavlen)\"/>"));
  EXPECT_TRUE(contains(text, "<w:style w:styleId=\"TableGrid\"/>"));
}

TEST(ExportNumbering, FixedDefinitions) {
  std::string text = docx::write_numbering_part({}, {});
  EXPECT_EQ(xmllint(text), "");
  // The space after the name matters in both counts: without it, w:abstractNumId would be counted
  // as w:abstractNum, and w:numFmt as w:num.
  EXPECT_EQ(count(text, "<w:abstractNum "), 6u);
  EXPECT_EQ(count(text, "<w:num "), 6u);
  // Levels count from 0 and each indents by 720, so level 4 stands at (4 + 1) * 720 = 3600.
  EXPECT_TRUE(contains(text, "<w:lvl w:ilvl=\"4\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText "
                             "w:val=\"&#9702;\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"3600\""));
  // In the level text the placeholder counts from 1, so %6 belongs to the level with ilvl 5.
  EXPECT_TRUE(contains(text, "<w:numFmt w:val=\"lowerRoman\"/><w:lvlText w:val=\"%6.\"/>"));
  EXPECT_TRUE(contains(text, "<w:abstractNum w:abstractNumId=\"4\"><w:multiLevelType w:val=\"hybridMultilevel\"/><w:lvl "
                             "w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerRoman\"/>"));
  // The fixed nums are numbered one above their definitions, so num 6 points at definition 5. In
  // this format numId 0 means no numbering.
  EXPECT_TRUE(contains(text, "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"5\"/></w:num>"));
}

TEST(ExportNumbering, HeadingSetsAndRestarts) {
  // The main set and the first and third lists have six levels each, while the second list has
  // one. Of the blocks, the first two ask for a valid restart. The others fail on a heading level
  // of 7, a negative level, a start of 100001 and a number that is switched off.
  auto d = doc(R"({"headingNumbers":[{"fmt":"upperRoman","text":"%1.","start":1,"left":720,"hanging":0},{"hanging":360,"left":0},{},{"suff":"nothing","left":5},{"restart":12,"jc":"both"},{"legal":true,"restart":3}],
      "headingLists":[[{},{},{},{},{},{}],[{}],[{},{},{},{},{},{}]],
      "blocks":[{"kind":"p","style":"Heading3","numberAt":5,"numberList":7},{"kind":"p","style":"Heading+2","numberAt":2},
                {"kind":"p","style":"Heading7","numberAt":2},{"kind":"p","style":"Heading-2","numberAt":2},
                {"kind":"p","style":"Heading1","numberAt":100001},{"kind":"p","style":"Heading1","numberAt":1,"numberOff":true}]})");
  auto sets = docx::collect_heading_level_sets(d);
  // Three sets remain from four: the list with a single level is dropped, and the sets after it
  // move up.
  EXPECT_EQ(sets.size(), 3u);
  auto restarts = docx::collect_heading_restarts(d);
  ASSERT_EQ(restarts.size(), 2u);
  // The block asks for list 7, which does not exist, and gets set 2, the last one.
  EXPECT_EQ(restarts[0].set, 2u);
  EXPECT_EQ(restarts[0].level, 3u);
  EXPECT_EQ(restarts[0].start, 5);
  EXPECT_EQ(restarts[1].level, 2u);

  std::string text = docx::write_numbering_part(sets, restarts);
  EXPECT_EQ(xmllint(text), "");
  // Sets take the ids from 20 on, here 20 to 22, and restarts follow them, so the first restart is
  // num 23. It points at definition 20 + 2 = 22. The restarted level is 3 counted from 1, which is
  // ilvl 2 in the file.
  EXPECT_TRUE(contains(text, "<w:num w:numId=\"23\"><w:abstractNumId w:val=\"22\"/><w:lvlOverride w:ilvl=\"2\"><w:startOverride "
                             "w:val=\"5\"/></w:lvlOverride></w:num>"));
  EXPECT_TRUE(contains(text, "<w:numFmt w:val=\"upperRoman\"/><w:suff w:val=\"space\"/><w:lvlText w:val=\"%1.\"/><w:lvlJc "
                             "w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"0\"/></w:pPr>"));
  EXPECT_TRUE(contains(text, "<w:suff w:val=\"tab\"/>"));
  EXPECT_TRUE(contains(text, "<w:suff w:val=\"nothing\"/>"));
  EXPECT_TRUE(contains(text, "<w:ind w:left=\"0\" w:firstLine=\"0\"/>"));
  // A restart of 3 is valid on the sixth level and is written before the legal flag. The 12 asked
  // for on the fifth level is dropped without failing the set.
  EXPECT_TRUE(contains(text, "<w:lvlRestart w:val=\"3\"/><w:isLgl/>"));
  EXPECT_FALSE(contains(text, "<w:lvlRestart w:val=\"12\"/>"));
  // The document describes six levels, so the one with ilvl 6 comes from the writer's defaults:
  // decimal, starting at 1, followed by a space.
  EXPECT_TRUE(contains(text, "<w:lvl w:ilvl=\"6\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:suff w:val=\"space\"/><w:lvlText w:val=\"%7\"/>"));
  // Heading abstractNums stand before the first fixed num, their nums at the end.
  EXPECT_LT(text.find("w:abstractNumId=\"20\">"), text.find("<w:num w:numId=\"1\">"));
  EXPECT_GT(text.find("<w:num w:numId=\"20\">"), text.find("<w:num w:numId=\"6\">"));

  // The main set decides for the whole document: with five levels it is too short, and then the
  // complete six-level list and the restart are dropped as well.
  auto five = doc(R"({"headingNumbers":[{},{},{},{},{}],"headingLists":[[{},{},{},{},{},{}]],"blocks":[{"kind":"p","style":"Heading1","numberAt":1}]})");
  EXPECT_TRUE(docx::collect_heading_level_sets(five).empty());
  EXPECT_TRUE(docx::collect_heading_restarts(five).empty());
}

TEST(ExportNumbering, ListInstances) {
  // Ten lists yield eight variants. The first has no real marks and is plain, and the third equals
  // the second. The fourth has the same marks but is ordered, so it counts separately. The others
  // differ by marks, bullet or hidden marker, and lists inside table cells, columns and the header
  // are found too.
  auto d = doc(R"({"blocks":[
      {"kind":"list","levelMarks":["","::"]},
      {"kind":"list","levelMarks":["","center:tab:"]},
      {"kind":"list","levelMarks":["","center:tab:"]},
      {"kind":"list","ordered":true,"levelMarks":["","center:tab:"]},
      {"kind":"list","levelMarks":["right:nothing:3"],"levelBullets":["F0B7:Symbol"]},
      {"kind":"list","ordered":true,"levelBullets":["F0B7:Symbol"]},
      {"kind":"list","items":[{},{"level":1,"markerHidden":true}]},
      {"kind":"table","head":[[{"blocks":[{"kind":"list","levelMarks":["left::"]}]}]]},
      {"kind":"columns","blocks":[{"kind":"list","levelMarks":["left:space:"]}]}],
      "furniture":[{"role":"header","blocks":[{"kind":"list","levelMarks":["left:tab:"]}]}]})");
  docx::DocxExportState state;
  docx::fill_export_state(state, d);
  const auto& variants = state.listVariants;
  ASSERT_EQ(variants.size(), 8u);
  // The signature joins the marks of the levels with a bar, so the empty first level shows as
  // nothing before it. Bullets follow after two hashes, as in variant 2. Equal signatures share an
  // instance just when the kind is equal too, where 1 stands for bullets and 2 for ordered lists.
  EXPECT_EQ(variants[0].signature, "|center:tab:");
  EXPECT_EQ(variants[0].kind, 1);
  EXPECT_EQ(variants[1].kind, 2);
  EXPECT_EQ(variants[2].signature, "right:nothing:3##F0B7:Symbol");
  // This list has neither marks nor bullets. A hidden marker on one of its items is enough to make
  // it a variant.
  EXPECT_EQ(variants[4].hiddenLevels, 2);
  EXPECT_EQ(variants[7].signature, "left:tab:") << "the header's lists come after the body's";

  std::string text = docx::write_list_numbering(docx::write_numbering_part({}, {}), variants);
  EXPECT_EQ(xmllint(text), "");
  // The six fixed definitions and one for each of the eight variants make 14. Variant definitions
  // count from 1000 in the order of the vector, so the order in which lists are collected decides
  // the ids searched for below.
  EXPECT_EQ(count(text, "<w:abstractNum "), 14u);
  std::string first = text.substr(text.find("w:abstractNumId=\"1000\">"));
  // Cutting at the end of the definition keeps a match in a later definition from passing for this
  // one.
  first = first.substr(0, first.find("</w:abstractNum>"));
  EXPECT_TRUE(contains(first, "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:suff w:val=\"tab\"/><w:lvlText "
                              "w:val=\"&#9702;\"/><w:lvlJc w:val=\"center\"/>")) << first;
  std::string marked = text.substr(text.find("w:abstractNumId=\"1002\">"));
  // The mark "right:nothing:3" reads as alignment, what follows the marker, and restart level. The
  // elements come out in a different order, with the restart first and the alignment last, as the
  // schema asks.
  EXPECT_TRUE(contains(marked, "<w:lvlRestart w:val=\"3\"/><w:suff w:val=\"nothing\"/><w:lvlText w:val=\"&#xF0B7;\"/><w:lvlJc "
                               "w:val=\"right\"/>"));
  EXPECT_TRUE(contains(marked, "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\" w:hint=\"default\"/></w:rPr></w:lvl>"));
  std::string ordered = text.substr(text.find("w:abstractNumId=\"1003\">"));
  // This is the ordered list that was given a bullet: its first level still shows decimal numbers.
  // The cut at 200 characters keeps the check on that first level.
  EXPECT_TRUE(contains(ordered.substr(0, 200), "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"));
  std::string hidden = text.substr(text.find("w:abstractNumId=\"1004\">"));
  EXPECT_TRUE(contains(hidden, "<w:lvl w:ilvl=\"1\">"));
  EXPECT_TRUE(contains(hidden.substr(hidden.find("<w:lvl w:ilvl=\"1\">"), 400), "<w:rPr><w:vanish/></w:rPr></w:lvl>"));
  // UTF-8 is decoded before the references are written: the bytes EF 82 B7 are the single
  // character F0B7 and give one reference, not three.
  EXPECT_EQ(docx::hex_character_references("A\xEF\x82\xB7"), "&#x41;&#xF0B7;");

  // The body uses the instances: two equal bullet lists share 1000, the plain one keeps 1.
  std::string xml = body(d);
  EXPECT_EQ(count(xml, "<w:numId w:val=\"1000\"/>"), 0u) << "lists without items write no paragraphs";
  // A mark made of empty fields asks for nothing, so the list keeps the fixed num 1 and gets no
  // instance of its own.
  EXPECT_TRUE(contains(body(doc(R"({"blocks":[{"kind":"list","levelMarks":["::"],"items":[{}]}]})")), "<w:numId w:val=\"1\"/>"));
}

}  // namespace
}  // namespace export_test

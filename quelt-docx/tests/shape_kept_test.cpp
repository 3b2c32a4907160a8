// Drawings kept whole: fragments, relationships, previews, presets, colours, and the
// way back to Word.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "export/drawings.hpp"
#include "export/export.hpp"
#include "export/rels.hpp"
#include "export/state.hpp"
#include "import_test_support.hpp"
#include "quelt-container/src/base64.hpp"
#include "shape/kept.hpp"
#include "shape_test_support.hpp"
#include "shape/presets.hpp"
#include "xmllint.hpp"

namespace {

namespace docx = quelt::docx;
using shape_testing::kRootNs;

bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Decodes what follows the first comma, so a string with no comma is decoded whole (`npos + 1`
// wraps to 0). A decoding failure is recorded but does not stop the test; the caller then gets
// whatever `out` holds.
std::string unbase64(std::string_view data_url) {
  std::string out;
  auto comma = data_url.find(',');
  EXPECT_TRUE(quelt::container::base64_decode(data_url.substr(comma + 1), out).has_value());
  return out;
}

TEST(ShapePresets, TheNinetyOutlines) {
  // A fixed count, so adding or dropping a preset has to be done here as well.
  EXPECT_EQ(docx::preset_names().size(), 90u);
  // An empty `adjust` leaves the preset's own defaults in force. An empty `path` means the name is
  // not a preset.
  struct Case {
    std::string name;
    double w, h;
    docx::AdjustValues adjust;
    std::optional<docx::PresetPath> path;
  };
  // The numbers follow from the box. An `adj` of 100000 on a 100 by 50 roundRect is held to half
  // the shorter side, so the radius is 25 and not 50. The connector bends at 25000/100000 of its
  // width, x = 25. The right arrow's head is as long as half its height (40 / 2 = 20, so it starts
  // at x = 80), and its shaft fills the middle half, y 10 to 30. A callout whose tip is at the
  // centre is a plain rectangle. The flag is false for outlines left open, and names match by
  // exact case.
  const std::vector<Case> cases = {
      {"rect", 100, 50, {}, docx::PresetPath{"M0 0H100V50H0Z", true}},
      {"cloud", 100, 50, {}, docx::PresetPath{"M0 25A50 25 0 1 0 100 25A50 25 0 1 0 0 25Z", true}},
      {"arc", 100, 100, {}, docx::PresetPath{"M50 0A50 50 0 0 1 100 50", false}},
      {"roundRect", 100, 50, {{"adj", 100000}},
       docx::PresetPath{"M25 0H75A25 25 0 0 1 100 25V25A25 25 0 0 1 75 50H25A25 25 0 0 1 0 25V25A25 25 0 0 1 25 0Z", true}},
      {"rightBracket", 10, 100, {}, docx::PresetPath{"M0 0Q10 0 10 8.33V91.67Q10 100 0 100", false}},
      {"wedgeRectCallout", 100, 50, {{"adj1", 0}, {"adj2", 0}}, docx::PresetPath{"M0 0L100 0L100 50L0 50Z", true}},
      {"diamond", 10, 20, {}, docx::PresetPath{"M5 0L10 10L5 20L0 10Z", true}},
      {"line", 30, 40, {}, docx::PresetPath{"M0 0L30 40", false}},
      {"bentConnector3", 100, 40, {{"adj1", 25000}}, docx::PresetPath{"M0 0H25V40H100", false}},
      {"rightArrow", 100, 40, {}, docx::PresetPath{"M0 10L80 10L80 0L100 20L80 40L80 30L0 30Z", true}},
      {"upArrow", 40, 100, {}, docx::PresetPath{"M10 100L10 20L0 20L20 0L40 20L30 20L30 100Z", true}},
      {"Rect", 10, 10, {}, std::nullopt},
      {"roundrect", 10, 10, {}, std::nullopt},
      {"heart", 10, 10, {}, std::nullopt},
  };
  // Optionals are compared whole, so one check covers the path text, the flag and the unknown
  // names.
  for (const auto& c : cases) EXPECT_EQ(docx::preset_geometry_path(c.name, c.w, c.h, c.adjust), c.path) << c.name;

  // A five-pointed star has ten corners, tips and notches by turns: one `M` and nine `L`. Seven
  // points give fourteen corners and thirteen `L`.
  auto star5 = docx::preset_geometry_path("star5", 100, 100, {});
  ASSERT_TRUE(star5);
  EXPECT_TRUE(star5->d.starts_with("M50 0L"));
  EXPECT_EQ(std::count(star5->d.begin(), star5->d.end(), 'L'), 9);
  auto star7 = docx::preset_geometry_path("star7", 100, 100, {});
  EXPECT_EQ(std::count(star7->d.begin(), star7->d.end(), 'L'), 13);
  // Each head is half the width long, 40 / 2 = 20. In a height of 60 the heads end at y = 20 and y
  // = 40, which leaves a shaft of 20 between them.
  auto updown = docx::preset_geometry_path("upDownArrow", 40, 60, {});
  EXPECT_EQ(updown->d, "M20 0L0 20L10 20L10 40L0 40L20 60L40 40L30 40L30 20L40 20Z")
      << "heads meet but do not cross";

  // Every name draws a path in a box of any size, none with a number that is not finite.
  for (auto name : docx::preset_names())
    for (auto [w, h] : {std::pair{100.0, 50.0}, std::pair{0.0, 0.0}, std::pair{1e10, 1.0}}) {
      // The empty box would show up a division by a side, and the very long flat one a ratio that
      // runs out of range.
      auto p = docx::preset_geometry_path(name, w, h, {});
      // Asserted and not just expected, because the next lines dereference the result.
      ASSERT_TRUE(p) << name;
      EXPECT_FALSE(p->d.empty()) << name;
      EXPECT_FALSE(has(p->d, "nan") || has(p->d, "inf")) << name << " " << p->d;
    }
}

TEST(ShapePresets, NumbersAndMirrors) {
  struct Case {
    double v;
    std::string text;
  };
  // Two decimals with trailing zeros dropped. A value that rounds to nothing must be "0" and not
  // "-0", large numbers are written without an exponent, and NaN and infinity become "0" so that a
  // path stays readable.
  for (const auto& c : std::vector<Case>{{1, "1"}, {8.333, "8.33"}, {-0.001, "0"}, {2.5, "2.5"}, {1e10, "10000000000"},
                                         {NAN, "0"}, {INFINITY, "0"}, {-3.14159, "-3.14"}})
    EXPECT_EQ(docx::svg_number(c.v), c.text) << c.v;
  // Each x becomes 10 - x while y stays, so the parser has to know which number of a command is
  // which: `M10 0` becomes `M0 0`, but the lone number after `V` is a y and stays 91.67.
  EXPECT_EQ(docx::mirror_path_x("M10 0Q0 0 0 8.33V91.67Q0 100 10 100", 10), "M0 0Q10 0 10 8.33V91.67Q10 100 0 100");
  EXPECT_EQ(docx::polygon_path({{0, 0}, {10, 0}, {5, 8.66}}), "M0 0L10 0L5 8.66Z");
}

TEST(ShapeFragments, EndsNamespacesAndRelationships) {
  struct Case {
    std::string text;
    // Offset just past the first element, counted from the start of the text; empty when the text
    // does not begin with a complete element.
    std::optional<std::size_t> end;
  };
  const std::string drawing = "<w:drawing><wp:inline/></w:drawing>";
  // Blanks and comments before the element count towards the offset: 2 spaces, 10 characters of
  // comment, 14 of start tag and 9 of end tag make 35. The text after the element is not looked
  // at, but a leading end tag or an element left open gives no result.
  for (const auto& c : std::vector<Case>{{drawing + "<w:t>x</w:t>", drawing.size()},
                                         {"<w:pict/><w:r/>", 9},
                                         {"</a><b/>", std::nullopt},
                                         {"<w:drawing><a>", std::nullopt},
                                         {"  <!-- c --><w:pict a=\"1\"></w:pict>", 35}})
    EXPECT_EQ(docx::first_element_end(c.text), c.end) << c.text;

  // Covers an id given twice, a target mode in either case, an entry without a type and one
  // without a target. The entry without a target is dropped, which leaves two.
  auto rels = docx::read_shape_rels(
      R"(<Relationships xmlns="x"><Relationship Id="a" Type="T" Target="media/a.png"/>)"
      R"(<Relationship Id="b" Target="http://x" TargetMode="EXTERNAL"/><Relationship Id="c" Type="T"/>)"
      R"(<Relationship Id="a" Type="U" Target="media/b.png" TargetMode="external"/></Relationships>)");
  ASSERT_EQ(rels.size(), 2u);
  // The repeated id keeps the place of its first entry and takes the values of its last, so "a"
  // still comes before "b".
  EXPECT_EQ(rels[0].first, "a");
  EXPECT_EQ(rels[0].second.type, "U") << "a repeated id keeps the last";
  EXPECT_TRUE(rels[0].second.external);
  EXPECT_EQ(rels[1].second.type, "");
  EXPECT_TRUE(rels[1].second.external);

  // A part cut short gives the drawings what the body reader finds in it too.
  const std::string cut = R"(<Relationships><Relationship Id="p" Type="T" Target="media/p.png"/><Relationship Id="q)";
  // The complete entry survives and the one cut off inside its id is dropped.
  const auto kept = docx::read_shape_rels(cut);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].second.target, "media/p.png");
  EXPECT_EQ(docx::read_relationships(cut).at("p"), "media/p.png");
}

constexpr const char* kImage = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
// The eight-byte PNG signature and two filler bytes, 10 in all, which is the amount the budget
// checks count. There is no image behind it, so these tests rest on names and bytes and not on
// pixels.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "px";

// A red ellipse of 952500 by 476250 EMU. At 9525 EMU to the pixel that is 100 by 50, the size the
// preview checks expect. `inner` lands after the shape properties, where a text box or a foreign
// element would stand.
std::string wsp(const std::string& inner = "") {
  return R"(<wps:wsp><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="952500" cy="476250"/></a:xfrm><a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom>)"
         R"(<a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></wps:spPr>)" + inner + "</wps:wsp>";
}

// `attrs` is joined straight to the element name, so it must begin with a space. The extent
// matches the one in `wsp`, so the shape fills its drawing exactly.
std::string drawing_of(const std::string& graphic, const std::string& placement = "wp:inline",
                       const std::string& attrs = "") {
  return "<w:drawing><" + placement + attrs + R"(><wp:extent cx="952500" cy="476250"/><wp:docPr id="7" name="S"/><a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">)" +
         graphic + "</a:graphicData></a:graphic></" + placement + "></w:drawing>";
}

// Takes the budget by value, so a caller cannot see what was spent; tests about the budget call
// `read_drawing` themselves.
std::optional<docx::ImportedDrawing> read(const std::string& xml, const docx::ShapeRels& rels = {},
                                          std::uint64_t budget = 1 << 20, bool furniture = false) {
  docx::PartReader reader = [](const std::string& path) -> std::optional<std::string> {
    // The same bytes answer for every known path, so a difference in outcome between two pictures
    // comes from their names. Any other path reads as a missing part.
    if (path == "word/media/p.png" || path == "word/media/x.xyz" || path == "word/media/b.bmp") return kPng;
    return std::nullopt;
  };
  return docx::read_drawing(xml, "shape1", kRootNs, rels, {}, budget, reader, furniture);
}

TEST(ShapeKept, WhatIsKeptWhole) {
  struct Case {
    const char* what;
    std::string xml;
    bool kept;
  };
  const std::string pic_only =
      R"(<w:drawing><wp:inline><wp:extent cx="1" cy="1"/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic/></a:graphicData></a:graphic></wp:inline></w:drawing>)";
  // Pairs that differ in one thing show where the line runs. A text box is kept only inside a
  // group and only with plain text, because there the group's preview draws it; a table in it is
  // too much. VML pictures, rules and text boxes are left out while a bare VML rectangle is kept.
  // An undeclared prefix rules a drawing out, since the fragment could not stand alone as XML.
  const std::vector<Case> cases = {
      {"a shape", drawing_of(wsp()), true},
      {"a picture alone", pic_only, false},
      {"a text box outside a group", drawing_of(wsp("<wps:txbx><w:txbxContent><w:p/></w:txbxContent></wps:txbx>")), false},
      {"a plain text box in a group",
       drawing_of("<wpg:wgp><wpg:grpSpPr/>" + wsp("<wps:txbx><w:txbxContent><w:p><w:r><w:t>x</w:t></w:r></w:p></w:txbxContent></wps:txbx>") + "</wpg:wgp>"),
       true},
      {"a table in a grouped text box",
       drawing_of("<wpg:wgp>" + wsp("<wps:txbx><w:txbxContent><w:tbl/><w:p/></w:txbxContent></wps:txbx>") + "</wpg:wgp>"), false},
      {"a VML rectangle", R"(<w:pict><v:rect style="width:100pt;height:50pt"/></w:pict>)", true},
      {"a VML picture", R"(<w:pict><v:shape><v:imagedata r:id="rIdP"/></v:shape></w:pict>)", false},
      {"a VML rule", R"(<w:pict><v:rect o:hr="t"/></w:pict>)", false},
      {"a VML text box", R"(<w:pict><v:rect><v:textbox/></v:rect></w:pict>)", false},
      {"a prefix declared nowhere", drawing_of(wsp("<zz:extra/>")), false},
      {"another root", "<w:p/>", false},
      {"not XML", "<w:drawing>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.xml).has_value(), c.kept) << c.what;
}

// What a grouped text box may hold and still be drawn in its group's preview: Word writes
// spelling marks and page-break hints into nearly every file; numbering, revisions and
// section breaks the preview cannot carry.
TEST(ShapeKept, PlainTextInAGroupedTextBox) {
  // Puts the paragraphs in the one place where a text box may be kept, so only their content
  // decides the outcome.
  const auto grouped = [](const std::string& paragraphs) {
    return drawing_of("<wpg:wgp><wpg:grpSpPr/>" + wsp("<wps:txbx><w:txbxContent>" + paragraphs + "</w:txbxContent></wps:txbx>") +
                      "</wpg:wgp>");
  };
  std::string deep = "<w:r><w:t>x</w:t></w:r>";
  // Fourteen tags put the text one level too deep: the paragraph is level 1, the tags are 2 to 15,
  // the run is 16 and `w:t` is 17.
  for (int i = 0; i < 14; ++i) deep = "<w:smartTag>" + deep + "</w:smartTag>";
  struct Case {
    const char* what;
    std::string paragraphs;
    // The transparent wrappers and layout hints pass. What needs the document's numbering, its
    // revisions, its sections or a link target does not, even when the text inside is plain.
    bool plain;
  } cases[] = {
      {"a spelling mark", R"(<w:p><w:proofErr w:type="spellStart"/><w:r><w:t>Teh</w:t></w:r><w:proofErr w:type="spellEnd"/></w:p>)", true},
      {"a page-break hint", "<w:p><w:r><w:lastRenderedPageBreak/><w:t>x</w:t></w:r></w:p>", true},
      {"a smart tag in custom XML",
       R"(<w:p><w:customXml w:element="a"><w:customXmlPr/><w:smartTag w:element="b"><w:smartTagPr/><w:r><w:t>x</w:t></w:r></w:smartTag></w:customXml></w:p>)",
       true},
      {"hyphens and a carriage return", "<w:p><w:r><w:softHyphen/><w:noBreakHyphen/><w:cr/><w:t>x</w:t></w:r></w:p>", true},
      {"plain paragraph properties", R"(<w:p><w:pPr><w:jc w:val="center"/><w:spacing w:after="0"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)", true},
      {"numbering", R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)", false},
      {"a section break", "<w:p><w:pPr><w:sectPr/></w:pPr></w:p>", false},
      {"a tracked paragraph mark", R"(<w:p><w:pPr><w:rPr><w:ins w:id="1" w:author="a"/></w:rPr></w:pPr></w:p>)", false},
      {"a tracked format change", R"(<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id="1" w:author="a"><w:rPr/></w:rPrChange></w:rPr><w:t>x</w:t></w:r></w:p>)", false},
      {"an insertion", R"(<w:p><w:ins w:id="1" w:author="a"><w:r><w:t>x</w:t></w:r></w:ins></w:p>)", false},
      {"a hyperlink", R"(<w:p><w:hyperlink w:anchor="a"><w:r><w:t>x</w:t></w:r></w:hyperlink></w:p>)", false},
      {"text 17 levels below the content", "<w:p>" + deep + "</w:p>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fragment declares no namespaces; the tree is built from the names as written, prefix
    // included.
    const auto content = docx::parse_xml_tree("<w:txbxContent>" + c.paragraphs + "</w:txbxContent>");
    ASSERT_TRUE(content);
    // The rule is checked alone and then through the whole reader, so the two cannot drift apart
    // unnoticed.
    EXPECT_EQ(docx::is_plain_box_text(*content), c.plain);
    EXPECT_EQ(read(grouped(c.paragraphs)).has_value(), c.plain);
  }
  std::string shallow = "<w:r><w:t>x</w:t></w:r>";
  // One tag fewer puts `w:t` at level 16, the deepest that is accepted.
  for (int i = 0; i < 13; ++i) shallow = "<w:smartTag>" + shallow + "</w:smartTag>";
  EXPECT_TRUE(docx::is_plain_box_text(*docx::parse_xml_tree("<w:txbxContent><w:p>" + shallow + "</w:p></w:txbxContent>")))
      << "text 16 levels below the content still passes";
}

TEST(ShapeKept, TheRunsOfAShapeParagraph) {
  // Custom XML and smart tags are looked through, however they nest. Hyperlinks, insertions and
  // content controls are skipped along with the runs inside them. The letters a, b and c also show
  // that document order is kept.
  const auto p = docx::parse_xml_tree(
      R"(<w:p><w:pPr/><w:r><w:t>a</w:t></w:r><w:customXml><w:smartTag><w:r><w:t>b</w:t></w:r></w:smartTag></w:customXml>)"
      R"(<w:hyperlink><w:r><w:t>link</w:t></w:r></w:hyperlink><w:ins><w:r><w:t>ins</w:t></w:r></w:ins>)"
      R"(<w:sdt><w:sdtContent><w:r><w:t>sdt</w:t></w:r></w:sdtContent></w:sdt><w:smartTag><w:r><w:t>c</w:t></w:r></w:smartTag></w:p>)");
  ASSERT_TRUE(p);
  std::string texts;
  // Relies on each run starting with a `w:t` that holds text, as all the runs above do.
  for (const docx::XmlNode* run : docx::paragraph_runs(*p)) texts += run->children.front().children.front().text;
  EXPECT_EQ(texts, "abc");
}

TEST(ShapeKept, StandsAloneWithSizeWrapAndPreview) {
  // The `wp14` element is there to make the reader declare one more prefix. The top distance of
  // 9525 EMU is one pixel.
  auto d = read(drawing_of(wsp("<wp14:x/>"), "wp:anchor", " distT=\"9525\""));
  ASSERT_TRUE(d);
  // The kept fragment declares on its own root the prefixes it uses, in alphabetical order. `r`
  // would come between `a` and `w`; it is absent because nothing here uses it.
  EXPECT_TRUE(d->shape.xml.starts_with(
      R"(<w:drawing xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:wp14=)"))
      << d->shape.xml;
  // `xmllint` gives back its complaints, so an empty string means the text is well formed.
  EXPECT_EQ(xmllint(d->shape.xml), "");
  EXPECT_FLOAT_EQ(d->widthPx, 100);
  EXPECT_FLOAT_EQ(d->heightPx, 50);
  ASSERT_TRUE(d->wrap);
  // An anchor with no wrap element and no `behindDoc` counts as in front of the text.
  EXPECT_EQ(d->wrap->mode, "front");
  EXPECT_DOUBLE_EQ(d->wrap->dist[0], 1);
  ASSERT_TRUE(d->shape.svg.starts_with("data:image/svg+xml;base64,"));
  const std::string svg = unbase64(d->shape.svg);
  EXPECT_EQ(xmllint(svg), "");
  // The picture is sized in pixels but its view box is in EMU, so paths can use the drawing's own
  // coordinates. The ellipse radii below are half the extent, 476250 and 238125.
  EXPECT_TRUE(svg.starts_with(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50" viewBox="0 0 952500 476250" preserveAspectRatio="none" overflow="visible">)"))
      << svg;
  EXPECT_TRUE(has(svg, R"(<path d="M0 238125A476250 238125 0 1 0 952500 238125)")) << svg;
  EXPECT_TRUE(has(svg, R"(fill="#ff0000")")) << svg;

  auto vml = read(R"(<w:pict><v:rect style="width:100pt;height:50pt" fillcolor="#0f0"/></w:pict>)");
  ASSERT_TRUE(vml);
  // VML sizes are in points, at 96/72 pixels each: 100pt is 133.33 and 50pt is 66.67. The view box
  // stays in points, and the short colour form is written out in full.
  EXPECT_NEAR(vml->widthPx, 133.33333, 1e-4);
  EXPECT_NEAR(vml->heightPx, 66.66667, 1e-4);
  EXPECT_TRUE(has(unbase64(vml->shape.svg), R"(viewBox="0 0 100 50")"));
  EXPECT_TRUE(has(unbase64(vml->shape.svg), R"(fill="#00ff00")"));
  // A shape that gives no size falls back to 96 pixels, one inch.
  auto bare = read(R"(<w:pict><v:rect/></w:pict>)");
  EXPECT_FLOAT_EQ(bare->widthPx, 96);
  // A level line has no height of its own. It is given one point, 1.33 pixels, so that the block
  // does not collapse.
  auto line = read(R"(<w:pict><v:line from="0,0" to="100pt,0"/></w:pict>)");
  EXPECT_NEAR(line->widthPx, 133.33333, 1e-4);
  EXPECT_NEAR(line->heightPx, 1.33333, 1e-4);

  // The extent is held to 10000000000 EMU, and dividing that by 9525 gives 1049868.75 as a float.
  // A zero height becomes one pixel. The preview has a lower limit of its own, 20000 pixels
  // across, while the stored width keeps the larger value.
  auto huge = read("<w:drawing><wp:inline><wp:extent cx=\"30000000000\" cy=\"0\"/><a:graphic><a:graphicData>" +
                   wsp() + "</a:graphicData></a:graphic></wp:inline></w:drawing>");
  ASSERT_TRUE(huge);
  EXPECT_FLOAT_EQ(huge->widthPx, 1049868.75f);
  EXPECT_FLOAT_EQ(huge->heightPx, 1);
  EXPECT_TRUE(has(unbase64(huge->shape.svg), R"(width="20000")"));

  auto empty_group = read(drawing_of("<wpg:wgp/>"));
  ASSERT_TRUE(empty_group);
  EXPECT_TRUE(has(unbase64(empty_group->shape.svg), "stroke-dasharray=\"4 3\"")) << "nothing drawn: the placeholder";
}

TEST(ShapeKept, RelationshipsAndPictures) {
  const std::string pic = R"(<pic:pic><pic:blipFill><a:blip r:embed="rIdP"/></pic:blipFill><pic:spPr/></pic:pic>)";
  // Every group already holds a shape and one picture, so the counts below start at one
  // relationship and one media part.
  auto group_with = [&](const std::string& extra) { return drawing_of("<wpg:wgp>" + wsp() + pic + extra + "</wpg:wgp>"); };
  // `rIdP` is relative to the `word` folder and `rIdQ` is absolute, yet both lead to
  // `word/media/p.png`. Of the two external targets only the hyperlink is acceptable.
  const docx::ShapeRels rels = {
      {"rIdP", {kImage, "media/p.png", false}},
      {"rIdQ", {kImage, "/word/media/p.png", false}},
      {"rIdB", {kImage, "media/b.bmp", false}},
      {"rIdS", {kImage, "media/a b.png", false}},
      {"rIdL", {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink", "http://x.invalid/", true}},
      {"rIdO", {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject", "x.bin", true}},
  };
  struct Case {
    const char* what;
    std::string extra;
    bool kept;
    // Looked at only when the drawing is kept; the zeros of the refused rows are never compared.
    std::size_t rels, media;
  };
  // Relationships are counted by id and media by part, so a second id for the same picture adds
  // one to the first and nothing to the second. The bmp is refused although its part can be read.
  // An empty id refers to nothing, so it neither adds a relationship nor rules the drawing out.
  const std::vector<Case> cases = {
      {"one picture", "", true, 1, 1},
      {"two relationships to one picture", R"(<pic:pic><a:blip r:embed="rIdQ"/></pic:pic>)", true, 2, 1},
      {"a hyperlink", R"(<a:hlinkClick r:id="rIdL"/>)", true, 2, 1},
      {"a bmp picture", R"(<a:blip r:embed="rIdB"/>)", false, 0, 0},
      {"a name with a space", R"(<a:blip r:embed="rIdS"/>)", false, 0, 0},
      {"an external object", R"(<a:x r:id="rIdO"/>)", false, 0, 0},
      {"a missing relationship", R"(<a:x r:id="rIdZ"/>)", false, 0, 0},
      {"an empty id", R"(<a:x r:id=""/>)", true, 1, 1},
  };
  for (const auto& c : cases) {
    // A new budget for each row, because `read_drawing` takes the bytes it loads out of the
    // variable it is given.
    std::uint64_t budget = 1 << 20;
    docx::PartReader reader = [](const std::string& path) -> std::optional<std::string> {
      return path == "word/media/p.png" || path == "word/media/b.bmp" ? std::optional<std::string>(kPng) : std::nullopt;
    };
    auto d = docx::read_drawing(group_with(c.extra), "shape1", kRootNs, rels, {}, budget, reader, false);
    ASSERT_EQ(d.has_value(), c.kept) << c.what;
    if (!d) continue;
    EXPECT_EQ(d->shape.rels.size(), c.rels) << c.what;
    EXPECT_EQ(d->shape.media.size(), c.media) << c.what;
    // 1048576 less the 10 bytes of `kPng`. A picture used through two ids must not be charged
    // twice.
    EXPECT_EQ(budget, (1u << 20) - kPng.size()) << c.what << ": the picture counts once";
    EXPECT_TRUE(has(unbase64(d->shape.svg), "<image ")) << c.what;
  }
  // Two bytes cannot pay for a picture of ten. The budget must come out untouched, or a refused
  // drawing would use up the allowance of the ones that follow.
  std::uint64_t small = 2;
  docx::PartReader reader = [](const std::string&) -> std::optional<std::string> { return kPng; };
  EXPECT_FALSE(docx::read_drawing(group_with(""), "s", kRootNs, rels, {}, small, reader, false)) << "past the budget";
  EXPECT_EQ(small, 2u) << "a drawing that fails leaves the budget";
}

TEST(ShapeKept, RewriteAndWriteBack) {
  // Shared by all calls of `fresh`, so successive drawing ids come out as 200001, 200002 and so
  // on.
  int next = 0;
  auto map = [](const std::string& id) -> std::optional<std::string> {
    if (id == "rIdP") return "rId10";
    if (id == "rIdL") return "rId11";
    return std::nullopt;
  };
  auto fresh = [&] { return static_cast<std::uint64_t>(200001 + next++); };
  const std::string xml =
      R"(<w:drawing xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><wp:docPr id="5"/><a:blip r:embed="rIdP" r:link="rIdL"/><v:x o:relid="rIdP"/><a:y r:id=""/><wp:docPr id="6"/></w:drawing>)";
  // Relationship ids change wherever they stand, in `r:embed`, `r:link` and `o:relid`, while an
  // empty id stays empty. Each `wp:docPr` takes the next fresh id in order of appearance, so
  // copies of one drawing do not share ids.
  EXPECT_EQ(docx::rewrite_kept_drawing(xml, map, fresh),
            R"(<w:drawing xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><wp:docPr id="200001"/><a:blip r:embed="rId10" r:link="rId11"/><v:x o:relid="rId10"/><a:y r:id=""/><wp:docPr id="200002"/></w:drawing>)");
  // The prefix is found through its namespace and not by its spelling. Here `rr` is the
  // relationship prefix, so `r:id` is an ordinary attribute: it stays, and its unmapped value does
  // not drop the drawing.
  const std::string other_prefix =
      R"(<w:pict xmlns:rr="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><a rr:id="rIdP" r:id="keep"/></w:pict>)";
  EXPECT_EQ(docx::rewrite_kept_drawing(other_prefix, map, fresh),
            R"(<w:pict xmlns:rr="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><a rr:id="rId10" r:id="keep"/></w:pict>)");
  // With no declaration in the text, `r` itself is taken as the relationship prefix; otherwise the
  // unmapped id would go unnoticed.
  EXPECT_FALSE(docx::rewrite_kept_drawing(R"(<w:drawing><a r:embed="rIdP"/><b r:id="rIdZ"/></w:drawing>)", map, fresh))
      << "one unmapped id drops the drawing";
  EXPECT_FALSE(docx::rewrite_kept_drawing("<w:p/>", map, fresh));

  // Writing: relationships registered again, media parts added, the wrapper by prefix.
  docx::DocxExportState state;
  docx::Block block = docx::new_block();
  block.kind = "shape";
  docx::Shape shape;
  shape.id = "shape1";
  shape.xml = R"(<w:drawing xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><wpc:wpc><wps:wsp/><a:blip r:embed="rIdP"/><a:h r:id="rIdL"/></wpc:wpc><wp:docPr id="1"/></w:drawing>)";
  // The ids on the left are those inside the kept XML. The writer registers each entry for the new
  // file and puts the id it gets in its place: rId10 for the first and rId11 for the second.
  shape.rels = {{"rIdP", kImage, "p.png", false},
                {"rIdL", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink", "http://x.invalid/", true}};
  std::string data;
  quelt::container::base64_encode(kPng, data);
  // Media is held as base64 under the name that the relationship's target uses.
  shape.media = {{"p.png", "image/png", data}};
  block.shape = shape;
  docx::ExportRels rels;
  docx::MediaList media;
  const std::string run = docx::write_kept_drawing(state, block, rels, media);
  // The drawing uses both canvas and shape elements. `Requires` names only the canvas prefix,
  // while both namespaces are declared on the choice, since the prefixes are used inside it.
  EXPECT_TRUE(run.starts_with(R"(<w:r><mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"><mc:Choice Requires="wpc" xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" xmlns:wpc="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas">)"))
      << run;
  EXPECT_TRUE(has(run, R"(r:embed="rId10")")) << run;
  EXPECT_TRUE(has(run, R"(r:id="rId11")")) << run;
  // This id comes from the export state; the `fresh` counter above has already moved on.
  EXPECT_TRUE(has(run, R"(<wp:docPr id="200001"/>)")) << run;
  ASSERT_EQ(media.size(), 1u);
  // The base64 text has been decoded again: the new package gets the picture's bytes.
  EXPECT_EQ(media[0].bytes, kPng);

  shape.rels[1].target = "http://x.invalid/\"a";
  // The block holds its own copy of the shape, so a change to `shape` has to be assigned again.
  block.shape = shape;
  // One relationship that cannot be registered drops the whole run, although the picture's own
  // would have been fine.
  EXPECT_EQ(docx::write_kept_drawing(state, block, rels, media), "") << "a target with a quote is not registered";
  block.shape->rels.clear();
  block.shape->xml = R"(<w:pict><wps:wsp/></w:pict>)";
  // A `w:pict` goes straight into the run. It gets no compatibility wrapper, even with a `wps`
  // element inside.
  EXPECT_EQ(docx::write_kept_drawing(state, block, rels, media), "<w:r><w:pict><wps:wsp/></w:pict></w:r>");
}

// A body drawing comes in whole, whatever attributes its start tag carries, and goes
// back to Word with its kept values.
// A floating ellipse behind the text, placed from the page.
std::string anchored_drawing() {
  return std::string("<w:drawing w14:anchorId=\"1\" xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">") +
         R"(<wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="7" behindDoc="1" locked="0" layoutInCell="1" allowOverlap="1">)"
         R"(<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="page"><wp:posOffset>95250</wp:posOffset></wp:positionH><wp:positionV relativeFrom="page"><wp:posOffset>190500</wp:posOffset></wp:positionV>)"
         R"(<wp:extent cx="952500" cy="476250"/><wp:wrapNone/><wp:docPr id="7" name="S"/><a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">)" +
         wsp() + "</a:graphicData></a:graphic></wp:anchor></w:drawing>";
}

// A document part of these paragraphs, with the drawing namespaces on its root.
std::string drawings_document(const std::string& paragraphs) {
  const std::string ns =
      R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:v="urn:schemas-microsoft-com:vml")";
  std::string document = quelt::test::document_xml(paragraphs);
  // The text must contain ` xmlns:w=`; without it `find` gives `npos` and `insert` throws.
  document.insert(document.find(" xmlns:w="), ns);
  return document;
}

// The document part of the Word file a document is saved as.
std::string written_document(const docx::Document& doc) {
  auto out = docx::build_docx_entries(doc, "2026-01-01T00:00:00Z");
  EXPECT_TRUE(out.has_value());
  if (!out) return {};
  for (const auto& e : *out)
    if (e.name == "word/document.xml") return e.bytes;
  return {};
}

TEST(ShapeKept, BodyDrawingsRoundTrip) {
  const std::string anchored = anchored_drawing();
  // The same anchored drawing stands in the first and the last paragraph, so the reader must carry
  // on past the first and must give equal drawings separate ids.
  const std::string document = drawings_document("<w:p><w:r>" + anchored + "</w:r><w:r><w:t>after</w:t></w:r></w:p>"
                                                 "<w:p><w:r><w:pict><v:oval style=\"width:20pt;height:20pt\"/></w:pict></w:r></w:p>"
                                                 "<w:p><w:r>" + anchored + "</w:r></w:p>");
  auto doc = quelt::test::import_parts({{"word/document.xml", document}});
  ASSERT_TRUE(doc.has_value()) << doc.error();
  std::vector<std::string> ids;
  for (const auto& b : doc->blocks)
    if (b.kind == "shape") ids.push_back(b.shape->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"shape1", "shape2", "shape3"})) << "every drawing of the part is kept";
  // The floating drawing becomes a block of its own, ahead of the text it shared a paragraph with.
  ASSERT_EQ(doc->blocks[0].kind, "shape");
  ASSERT_TRUE(doc->blocks[0].wrap);
  EXPECT_EQ(doc->blocks[0].wrap->mode, "behind");

  const std::string written = written_document(*doc);
  EXPECT_EQ(xmllint(written), "");
  // The two attributes stand side by side as they did in the source, which shows that the anchor
  // was written from the kept text.
  EXPECT_TRUE(has(written, R"(relativeHeight="7" behindDoc="1")")) << written;
  EXPECT_TRUE(has(written, "<w:pict><v:oval") || has(written, "<w:pict xmlns")) << written;
  EXPECT_EQ(std::count(written.begin(), written.end(), 'S') > 0, true);
  // Two, because the VML oval goes back as `w:pict`.
  std::size_t drawings = 0;
  for (std::size_t at = written.find("<w:drawing"); at != std::string::npos; at = written.find("<w:drawing", at + 1)) ++drawings;
  EXPECT_EQ(drawings, 2u);
}

// Word places a floating drawing from the top of its paragraph; the page places it from the
// block after it, so one that follows a drawing in line must not come after that drawing.
TEST(ShapeKept, FloatingDrawingsComeBeforeWhatTheirParagraphHoldsInLine) {
  // The drawing in line comes first in the source and so takes the id shape1; the floating one is
  // read second.
  const std::string document = drawings_document("<w:p><w:r>" + drawing_of(wsp()) + "</w:r><w:r>" + anchored_drawing() +
                                                 "</w:r></w:p><w:p><w:r><w:t>next</w:t></w:r></w:p>");
  auto doc = quelt::test::import_parts({{"word/document.xml", document}});
  ASSERT_TRUE(doc.has_value()) << doc.error();
  std::vector<std::string> order;
  // A block with a wrap floats and one without it is in line. The order changes but the ids do
  // not, so shape2 comes before shape1. The paragraph that held only drawings leaves no "p" of its
  // own; the one listed is "next".
  for (const auto& b : doc->blocks) order.push_back(b.kind == "shape" ? b.shape->id + (b.wrap ? " floating" : " in line") : b.kind);
  EXPECT_EQ(order, (std::vector<std::string>{"shape2 floating", "shape1 in line", "p"}));
}

// Word's floating VML: the style places the shape, and the page places it through the
// same record the anchors fill.
TEST(ShapeKept, FloatingVmlShapesTakeTheirPlacement) {
  struct Case {
    const char* what;
    std::string style, inner;
    std::optional<docx::Wrap> wrap;
  };
  const std::string size = "width:72pt;height:36pt;";
  // Points become pixels at 4/3: 36pt is 48, -9pt is -12, 9pt is 12 and 3pt is 4. The distances
  // run top, bottom, left, right. A negative `z-index` means behind the text. An alignment such as
  // `center` replaces the offset, `text` counts as the column, and a vertical place left out
  // counts from the paragraph.
  const std::vector<Case> cases = {
      {"in line", size, "", std::nullopt},
      {"behind, centred on the margin",
       "position:absolute;" + size + "z-index:-251658752;mso-position-horizontal:center;mso-position-horizontal-relative:margin;"
       "mso-position-vertical:center;mso-position-vertical-relative:margin",
       R"(<w10:wrap anchorx="margin" anchory="margin"/>)",
       docx::Wrap{"behind", "", {0, 0, 0, 0}, {"margin", "center", 0}, {"margin", "center", 0}, ""}},
      {"in front at offsets from the page and the paragraph",
       "position:absolute;margin-left:36pt;margin-top:-9pt;" + size + "z-index:3;mso-position-horizontal-relative:page",
       "", docx::Wrap{"front", "", {0, 0, 0, 0}, {"page", "", 48}, {"paragraph", "", -12}, ""}},
      {"square on the left with distances",
       "position:absolute;margin-left:0;margin-top:0;" + size + "z-index:1;mso-wrap-distance-left:9pt;mso-wrap-distance-top:3pt;"
       "mso-position-horizontal:right;mso-position-horizontal-relative:text;mso-position-vertical-relative:line",
       R"(<w10:wrap type="square" side="left"/>)",
       docx::Wrap{"square", "left", {4, 0, 12, 0}, {"column", "right", 0}, {"line", "", 0}, ""}},
      {"top and bottom, an unknown place counts from the column",
       "position:absolute;" + size + "mso-position-horizontal:middle;mso-position-horizontal-relative:nowhere",
       R"(<w10:wrap type="topAndBottom"/>)",
       docx::Wrap{"top-bottom", "", {0, 0, 0, 0}, {"column", "", 0}, {"paragraph", "", 0}, ""}},
      // Turned a quarter: the picture is 48 by 96 pixels about the 96 by 48 box's centre.
      {"a turned shape's offset is its picture's",
       "position:absolute;margin-left:72pt;margin-top:0;" + size + "rotation:90", "",
       docx::Wrap{"front", "", {0, 0, 0, 0}, {"column", "", 120}, {"paragraph", "", -24}, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string xml = "<w:pict><v:rect style=\"" + c.style + "\">" + c.inner + "</v:rect></w:pict>";
    auto d = read(xml);
    ASSERT_TRUE(d);
    // Compares the optionals, so the row in line also checks that no wrap was made up.
    EXPECT_EQ(d->wrap, c.wrap);
    EXPECT_TRUE(has(d->shape.xml, c.style)) << "the style goes back as it came";
  }

  // A body paragraph's floating VML shape is placed, and goes back to Word as it came.
  const std::string shape = R"(<w:pict><v:oval style="position:absolute;margin-left:10pt;margin-top:20pt;width:20pt;height:20pt;z-index:-1" fillcolor="red"><w10:wrap anchorx="page"/></v:oval></w:pict>)";
  std::string document = drawings_document("<w:p><w:r>" + shape + "</w:r><w:r><w:t>after</w:t></w:r></w:p>");
  // `drawings_document` declares no `w10`, and the wrap element inside the shape needs it.
  document.insert(document.find(" xmlns:w="), R"( xmlns:w10="urn:schemas-microsoft-com:office:word")");
  auto doc = quelt::test::import_parts({{"word/document.xml", document}});
  ASSERT_TRUE(doc.has_value()) << doc.error();
  ASSERT_EQ(doc->blocks.at(0).kind, "shape");
  ASSERT_TRUE(doc->blocks[0].wrap);
  EXPECT_EQ(doc->blocks[0].wrap->mode, "behind");
  // 10pt × 4/3.
  EXPECT_NEAR(doc->blocks[0].wrap->h.offset, 13.3333, 1e-3);
  const std::string written = written_document(*doc);
  EXPECT_EQ(xmllint(written), "");
  // Style, colour and wrap element return unchanged and in the same order, because the kept text
  // is written and not values worked out from the wrap record.
  EXPECT_TRUE(has(written, R"(style="position:absolute;margin-left:10pt;margin-top:20pt;width:20pt;height:20pt;z-index:-1" fillcolor="red"><w10:wrap anchorx="page"/></v:oval>)")) << written;
  EXPECT_FALSE(has(written, "<wp:anchor")) << "no anchor of its own: the VML places it";
}

// A WordArt watermark: its text in its font, its colour and opacity, turned, in a picture
// as large as the turned box.
TEST(ShapeKept, WordArtPreviewDrawsItsText) {
  // The shape gets its text path from the type it refers to by `#` id, and adds only the string
  // and the font. The font size of 1pt is a placeholder, as `fitshape` stretches the text to the
  // box.
  const std::string pict =
      R"(<w:pict><v:shapetype id="_x0000_t136" coordsize="21600,21600" o:spt="136" adj="10800" path="m@7,l@8,m@5,21600l@6,21600e">)"
      R"(<v:path textpathok="t"/><v:textpath on="t" fitshape="t"/></v:shapetype>)"
      R"(<v:shape id="W" type="#_x0000_t136" style="position:absolute;margin-left:0;margin-top:0;width:400pt;height:100pt;rotation:315;z-index:-1" )"
      R"(fillcolor="silver" stroked="f"><v:fill opacity=".5"/><v:textpath style="font-family:&quot;Calibri&quot;;font-size:1pt" string="A &amp; B"/></v:shape></w:pict>)";
  auto d = read(pict);
  ASSERT_TRUE(d);
  const std::string svg = unbase64(d->shape.svg);
  EXPECT_EQ(xmllint(svg), "");
  // (400 + 100) × cos 45° = 353.55 points, 471.4 pixels.
  EXPECT_NEAR(d->widthPx, 471.4045, 1e-3);
  EXPECT_NEAR(d->heightPx, 471.4045, 1e-3);
  EXPECT_TRUE(has(svg, R"(viewBox="0 0 353.55 353.55")")) << svg;
  // Read from the right, the transform moves the 400 by 100 box to be centred on the origin, turns
  // it and sets it in the middle of the picture, 353.55 / 2 = 176.78. The text is as high as the
  // box, 100, with its baseline at 86, and `textLength` stretches it to the full 400. The raw
  // string needs its `~` delimiter because the text itself contains a parenthesis followed by a
  // quote.
  EXPECT_TRUE(has(svg, R"~(<text transform="translate(176.78 176.78) rotate(315) translate(-200 -50)" x="200" y="86" font-family="Calibri, sans-serif" font-size="100" text-anchor="middle" textLength="400" lengthAdjust="spacingAndGlyphs" fill="#c0c0c0" fill-opacity="0.5">A &amp; B</text>)~")) << svg;
  EXPECT_FALSE(has(svg, "<path")) << "the text, not the shape's box";
  // Without its type's text path on, the shape is its box.
  std::string off = pict;
  // The first match is the one in the shape type, and 18 is the length of the text replaced. The
  // shape still has its string, so this shows that the type's switch decides.
  off.replace(off.find(R"(<v:textpath on="t")"), 18, R"(<v:textpath on="f")");
  EXPECT_TRUE(has(unbase64(read(off)->shape.svg), "<path")) << "no text path: a box";
}

}  // namespace

// How previews are painted: colours and their modifiers, lines, dashes and line ends,
// VML shapes, page-number boxes and the arrow point helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "quelt-container/src/base64.hpp"
#include "shape/kept.hpp"
#include "shape_test_support.hpp"
#include "shape/paint.hpp"
#include "shape/presets.hpp"
#include "xmllint.hpp"

namespace {

namespace docx = quelt::docx;
using shape_testing::kRootNs;

bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Parses a test fragment into a node tree. A parse failure is recorded without stopping the test,
// and an element named "none" is handed back so that the caller never dereferences an empty
// optional.
docx::XmlNode tree(const std::string& xml) {
  auto node = docx::parse_xml_tree(xml);
  EXPECT_TRUE(node) << xml;
  return node ? *node : docx::XmlNode::element("none");
}

// Resolves the colour found among the children of the given element, so the holder's own name does
// not matter and callers wrap their XML in whatever they like. alpha is written only when a colour
// is found, so a caller that reads it afterwards must set a starting value first.
std::optional<std::string> resolved(const std::string& holder, const docx::ThemeColours& theme, double* alpha = nullptr) {
  const docx::XmlNode node = tree(holder);
  auto c = docx::resolve_scheme_colour(node.children, theme);
  if (!c) return std::nullopt;
  if (alpha) *alpha = c->alpha;
  return docx::colour_text(*c);
}

// Each row runs one colour element and its modifiers through the resolver. Half of FFFFFF is
// 127.5, which is cut to 7f rather than rounded to 80. With lumMod 50000 and lumOff 50000, 808080
// goes from a lightness of 0.502 to 0.251 and then 0.751, and 191.5 is cut to bf.
TEST(ShapeColours, ModifiersOverTheDefaultTheme) {
  const docx::ThemeColours theme = docx::default_theme_colours();
  // An empty text means that no colour may come out at all. Rows to note: a lumOff without val
  // whitens as a full offset would, an unreadable srgbClr gives way to the next sibling, phClr
  // counts as black, and a missing scrgbClr channel counts as 0. A sysClr with an unreadable
  // lastClr gives nothing, while one without lastClr goes by its name.
  struct Case {
    std::string inner;
    std::optional<std::string> text;
    double alpha;
  };
  // Worked channels are truncated to a byte, as Word writes the theme colours it works out.
  const std::vector<Case> cases = {
      {R"~(<a:schemeClr val="accent1"><a:lumMod val="60000"/><a:lumOff val="40000"/></a:schemeClr>)~", "#8eaadb", 1},
      {R"~(<a:schemeClr val="accent1"><a:lumMod val="75000"/></a:schemeClr>)~", "#2f5496", 1},
      {R"~(<a:schemeClr val="tx2"><a:lumMod val="20000"/><a:lumOff val="80000"/></a:schemeClr>)~", "#d6dce4", 1},
      {R"~(<a:schemeClr val="accent2"><a:lumMod val="50000"/></a:schemeClr>)~", "#833c0b", 1},
      {R"~(<a:schemeClr val="accent1"><a:shade val="50000"/></a:schemeClr>)~", "#223962", 1},
      {R"~(<a:srgbClr val="000000"><a:tint val="50000"/></a:srgbClr>)~", "#7f7f7f", 1},
      {R"~(<a:srgbClr val="FFFFFF"><a:shade val="50000"/></a:srgbClr>)~", "#7f7f7f", 1},
      {R"~(<a:srgbClr val="FF0000"><a:satMod val="50000"/></a:srgbClr>)~", "#bf3f3f", 1},
      {R"~(<a:srgbClr val="808080"><a:lumMod val="50000"/><a:lumOff val="50000"/></a:srgbClr>)~", "#bfbfbf", 1},
      {R"~(<a:srgbClr val="123456"><a:lumOff/></a:srgbClr>)~", "#ffffff", 1},
      {R"~(<a:srgbClr val="00FF00"><a:alpha val="50000"/></a:srgbClr>)~", "#00ff00", 0.5},
      {R"~(<a:srgbClr val="00FF00"><a:alpha val="150000"/></a:srgbClr>)~", "#00ff00", 1},
      {R"~(<a:srgbClr val="XYZ"/><a:schemeClr val="accent2"/>)~", "#ed7d31", 1},
      {R"~(<a:schemeClr val="phClr"><a:tint val="50000"/></a:schemeClr>)~", "#7f7f7f", 1},
      {R"~(<a:sysClr val="windowText" lastClr="111111"/>)~", "#111111", 1},
      {R"~(<a:sysClr val="window"/>)~", "#ffffff", 1},
      {R"~(<a:sysClr val="windowText"/>)~", "#000000", 1},
      {R"~(<a:sysClr val="window" lastClr="zz"/>)~", std::nullopt, 1},
      {R"~(<a:prstClr val="dkBlue"/>)~", "#0000ff", 1},
      {R"~(<a:prstClr val="ltGray"/>)~", "#808080", 1},
      {R"~(<a:prstClr val="medBlue"/>)~", std::nullopt, 1},
      {R"~(<a:scrgbClr r="100000" g="50000"/>)~", "#ff7f00", 1},
      {R"~(<a:schemeClr val="accent9"/>)~", std::nullopt, 1},
      {R"~(<a:schemeClr/>)~", std::nullopt, 1},
      {"", std::nullopt, 1},
  };
  for (const auto& c : cases) {
    // Starts at 1 in every round, because the rows that resolve to nothing leave it untouched and
    // still expect 1.
    double alpha = 1;
    EXPECT_EQ(resolved("<a:solidFill>" + c.inner + "</a:solidFill>", theme, &alpha), c.text) << c.inner;
    EXPECT_DOUBLE_EQ(alpha, c.alpha) << c.inner;
  }
}

// Covers the ways a colour enters other than by modifiers: bare hex text, the theme part, the fill
// elements of a shape and the colour attributes of VML.
TEST(ShapeColours, ColourTextThemesFillsAndVml) {
  struct Hex {
    std::string text;
    bool reads;
  };
  // Readable text has three or six hex digits once outer blanks and leading hash signs are gone,
  // even two of them. A letter beyond F, five digits or blanks between the digits make it
  // unreadable. Every readable row names the same colour, so one expected value serves them all.
  for (const auto& c : std::vector<Hex>{{"#abc", true}, {"abc", true}, {"  ##AABBCC ", true}, {"ABCDEFG", false},
                                        {"12345", false}, {"#12 34 5", false}}) {
    auto colour = docx::parse_hex_colour(c.text);
    EXPECT_EQ(colour.has_value(), c.reads) << c.text;
    if (colour) { EXPECT_EQ(docx::colour_text(*colour), "#aabbcc") << c.text; }
  }

  // A theme colour without a readable value keeps the default; the same sysClr in a fill is black.
  const auto theme = docx::read_theme_colours(
      R"~(<a:theme xmlns:a="x"><a:themeElements><a:clrScheme name="S"><a:accent1><a:sysClr val="windowText"/></a:accent1>)~"
      R"~(<a:accent2><a:srgbClr val="#0f0"/></a:accent2><a:custom1><a:srgbClr val="010203"/></a:custom1></a:clrScheme></a:themeElements></a:theme>)~");
  // The theme gives accent1 only a sysClr without lastClr, so the entry stays at the default
  // 4472c4 instead of turning black.
  EXPECT_EQ(resolved(R"~(<f><a:schemeClr val="accent1"/></f>)~", theme), "#4472c4");
  EXPECT_EQ(resolved(R"~(<f><a:schemeClr val="accent2"/></f>)~", theme), "#00ff00");
  // A name outside the default set is added to the table and can be looked up like the others.
  EXPECT_EQ(resolved(R"~(<f><a:schemeClr val="custom1"/></f>)~", theme), "#010203");
  EXPECT_EQ(resolved(R"~(<f><a:sysClr val="windowText"/></f>)~", theme), "#000000");
  // A theme that cannot be parsed still yields a full table of twelve entries, so lookups of the
  // standard names go on working.
  EXPECT_EQ(docx::read_theme_colours("<not xml").size(), 12u);

  using Kind = docx::ShapeFill::Kind;
  // The kind keeps "nothing said about a fill" apart from "said to have none", so a caller can
  // fall back on something else only in the first case. The text is compared only for
  // Kind::Colour.
  struct Fill {
    std::string children;
    Kind kind;
    std::string text;
  };
  // The first fill element decides: noFill wins over the solidFill after it, and the a:ln before
  // both is passed over. A fill that is stated but gives no colour ends as NoFill, not Unstated. A
  // gradient is reduced to its first stop and a pattern to its foreground, while a picture fill
  // gets a fixed pale colour.
  const std::vector<Fill> fills = {
      {R"~(<a:xfrm/><a:prstGeom prst="rect"/>)~", Kind::Unstated, ""},
      {R"~(<a:ln/><a:noFill/><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>)~", Kind::NoFill, ""},
      {R"~(<a:solidFill><a:schemeClr val="nothere"/></a:solidFill>)~", Kind::NoFill, ""},
      {R"~(<a:grpFill/>)~", Kind::NoFill, ""},
      {R"~(<a:gradFill><a:gsLst><a:gs pos="0"><a:srgbClr val="00FF00"/></a:gs><a:gs pos="1"><a:srgbClr val="0000FF"/></a:gs></a:gsLst></a:gradFill>)~", Kind::Colour, "#00ff00"},
      {R"~(<a:gradFill/>)~", Kind::NoFill, ""},
      {R"~(<a:pattFill><a:fgClr><a:srgbClr val="0000FF"/></a:fgClr></a:pattFill>)~", Kind::Colour, "#0000ff"},
      {R"~(<a:pattFill/>)~", Kind::NoFill, ""},
      {R"~(<a:blipFill/>)~", Kind::Colour, "#d9dee6"},
  };
  for (const auto& f : fills) {
    const docx::XmlNode sp = tree("<wps:spPr>" + f.children + "</wps:spPr>");
    const auto fill = docx::resolve_shape_fill(sp.children, docx::default_theme_colours());
    EXPECT_EQ(fill.kind, f.kind) << f.children;
    if (fill.kind == Kind::Colour) { EXPECT_EQ(docx::colour_text(fill.colour), f.text) << f.children; }
  }

  struct Vml {
    std::string value;
    std::optional<std::string> text;
  };
  // Blank text reads as black, but "none", unknown names and function forms give no colour, so
  // callers must treat the two differently. A bracketed index after the hex digits is dropped, so
  // "#4f81bd [3204]" reads as 4f81bd. Names match in spite of a capital letter.
  for (const auto& c : std::vector<Vml>{{"#abc", "#aabbcc"}, {"#a1b2c3", "#a1b2c3"}, {"Red", "#ff0000"},
                                        {"#4f81bd [3204]", "#4f81bd"}, {"", "#000000"}, {"   ", "#000000"},
                                        {"window", "#ffffff"}, {"windowText", "#000000"}, {"#ab", std::nullopt},
                                        {"none", std::nullopt}, {"buttonFace", std::nullopt},
                                        {"darken(128)", std::nullopt}}) {
    auto colour = docx::vml_colour(c.value);
    EXPECT_EQ(colour ? std::optional(docx::colour_text(*colour)) : std::nullopt, c.text) << c.value;
  }
  // Each of the three digits is written twice, f0a becoming ff00aa. A length of two is refused
  // rather than padded.
  EXPECT_EQ(docx::double_hex_digits("f0a"), "ff00aa");
  EXPECT_EQ(docx::double_hex_digits("f0"), std::nullopt);
}

TEST(ShapeLines, NumbersTransformsWidthsAndDashes) {
  // Numbers carry at most two decimals with trailing zeros removed. 1.005 gives 1 because the
  // nearest double lies just below it, and a small negative value must come out as 0 without a
  // minus sign.
  EXPECT_EQ(docx::svg_number(12.345), "12.35");
  EXPECT_EQ(docx::svg_number(1.005), "1");
  EXPECT_EQ(docx::svg_number(-0.004), "0");
  // SVG applies the list from right to left: the box is moved so that its middle is at the origin,
  // then flipped, then turned, then set in place. The middle is 10 + 100/2 = 60 and 20 + 50/2 =
  // 45. In another order the flip or the turn would not be about the middle.
  EXPECT_EQ(docx::shape_transform(10, 20, 100, 50, 90, true, false),
            "translate(60 45) rotate(90) scale(-1 1) translate(-50 -25)");
  // A turn too small to show is left out, while the two moves are written even though they cancel
  // to the plain offset.
  EXPECT_EQ(docx::shape_transform(0, 0, 100, 50, 0.0000005, false, false), "translate(50 25) translate(-50 -25)");
  // Whole turns are taken off, so 450 becomes 90. The next check shows that the sign survives: -90
  // is not rewritten as 270.
  EXPECT_EQ(docx::shape_transform(0, 0, 2, 2, 450, false, true), "translate(1 1) rotate(90) scale(1 -1) translate(-1 -1)");
  EXPECT_EQ(docx::shape_transform(0, 0, 2, 2, -90, true, true), "translate(1 1) rotate(-90) scale(-1 -1) translate(-1 -1)");

  const auto theme = docx::default_theme_colours();
  const docx::ShapeColour blue{0, 0, 1, 1};
  // One line element, the style reference it may fall back on, and the paint attributes expected.
  // A reference can exist without giving a colour, which is why has_ref stands beside the optional
  // colour.
  struct Case {
    std::string ln;  // empty: no a:ln
    std::optional<docx::ShapeColour> ref;
    bool has_ref;
    std::string written;  // the path element's paint
  };
  // Widths: 0 counts as not given and becomes 9525, 10 is kept, and 1000000 is capped at 254000.
  // Dashes are multiples of the width, so "dash" at 9525 gives 4 x 9525 = 38100 and 3 x 9525 =
  // 28575, and an unknown dash name draws a solid line. An explicit noFill beats the reference's
  // colour, while a line element without a fill of its own takes it.
  const std::vector<Case> cases = {
      {"", std::nullopt, false, R"~( fill="none" stroke="none")~"},
      {"", std::nullopt, true, R"~( fill="none" stroke="none")~"},
      {"", blue, true, R"~( fill="none" stroke="#0000ff" stroke-width="9525")~"},
      {R"~(<a:ln w="1000000"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></a:ln>)~", std::nullopt, false,
       R"~( fill="none" stroke="#ff0000" stroke-width="254000")~"},
      {R"~(<a:ln w="0"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></a:ln>)~", std::nullopt, false,
       R"~( fill="none" stroke="#ff0000" stroke-width="9525")~"},
      {R"~(<a:ln w="50000"><a:noFill/></a:ln>)~", blue, true, R"~( fill="none" stroke="none")~"},
      {R"~(<a:ln><a:solidFill><a:srgbClr val="000000"><a:alpha val="50000"/></a:srgbClr></a:solidFill><a:prstDash val="dash"/></a:ln>)~",
       std::nullopt, false, R"~( fill="none" stroke="#000000" stroke-width="9525" stroke-opacity="0.5" stroke-dasharray="38100 28575")~"},
      {R"~(<a:ln w="10"><a:solidFill><a:srgbClr val="000000"/></a:solidFill><a:prstDash val="sysDashDotDot"/></a:ln>)~",
       std::nullopt, false, R"~( fill="none" stroke="#000000" stroke-width="10" stroke-dasharray="80 30 10 30")~"},
      {R"~(<a:ln w="10"><a:prstDash val="wavy"/></a:ln>)~", blue, true, R"~( fill="none" stroke="#0000ff" stroke-width="10")~"},
      {R"~(<a:ln w="10"><a:gradFill><a:gsLst><a:gs><a:srgbClr val="00FF00"/></a:gs></a:gsLst></a:gradFill></a:ln>)~",
       std::nullopt, false, R"~( fill="none" stroke="#00ff00" stroke-width="10")~"},
  };
  for (const auto& c : cases) {
    // The placeholder element is never read: an empty ln passes a null pointer below, which is how
    // a shape without a:ln is presented.
    const docx::XmlNode ln = c.ln.empty() ? docx::XmlNode::element("x") : tree(c.ln);
    docx::PathCanvas canvas;
    docx::write_shape_path(canvas, "M0 0", docx::read_line_style(c.ln.empty() ? nullptr : &ln, c.ref, c.has_ref, theme), "");
    EXPECT_EQ(canvas.body, "<path d=\"M0 0\"" + c.written + "/>") << c.ln;
  }

  // Both paths go to one canvas, which shows that writing appends to the body. An opacity of 1 and
  // an empty transform leave their attributes out, and a style with only a fill states
  // stroke="none" outright.
  docx::PathCanvas canvas;
  docx::ShapeStyle fill_only;
  fill_only.fill = docx::ShapeColour{1, 0, 0, 1};
  docx::write_shape_path(canvas, "M0 0", fill_only, "translate(1 1)");
  fill_only.fill->alpha = 0.5;
  docx::write_shape_path(canvas, "M0 0", fill_only, "");
  EXPECT_EQ(canvas.body, R"~(<path d="M0 0" fill="#ff0000" stroke="none" transform="translate(1 1)"/>)~"
                         R"~(<path d="M0 0" fill="#ff0000" fill-opacity="0.5" stroke="none"/>)~");
}

// Markers are collected in the canvas's defs while the paths go to its body, so paths with equal
// ends and colour can point to one definition.
TEST(ShapeLines, LineEndsShareTheirMarkers) {
  const auto theme = docx::default_theme_colours();
  const docx::XmlNode ln = tree(
      R"~(<a:ln w="12700"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill><a:headEnd type="arrow" w="lg" len="sm"/><a:tailEnd type="triangle"/></a:ln>)~");
  const docx::ShapeStyle style = docx::read_line_style(&ln, std::nullopt, false, theme);
  ASSERT_TRUE(style.head && style.tail);
  // The first number is the width across the line and the second the length along it, both in
  // multiples of the stroke width. Here lg is 5 and sm is 2, and an end that states neither, like
  // the tail below, gets 3 by 3.
  EXPECT_EQ(*style.head, (docx::LineEnd{"arrow", 5, 2}));
  EXPECT_EQ(*style.tail, (docx::LineEnd{"triangle", 3, 3}));
  // An end of type "none" and an end without a type both count as no end, so neither may produce a
  // marker.
  const docx::XmlNode none = tree(R"~(<a:ln><a:headEnd type="none"/><a:tailEnd/></a:ln>)~");
  const auto plain = docx::read_line_style(&none, std::nullopt, false, theme);
  EXPECT_FALSE(plain.head || plain.tail);

  docx::PathCanvas canvas;
  docx::write_shape_path(canvas, "M0 0L10 0", style, "");
  docx::write_shape_path(canvas, "M0 0L0 10", style, "");
  EXPECT_EQ(canvas.marker_keys.size(), 2u) << "a head and a tail; the second line reuses both";
  // Each path holds three hash signs, one in its stroke colour and one in each of its two marker
  // links, so two paths make six.
  EXPECT_EQ(std::count(canvas.body.begin(), canvas.body.end(), '#'), 6) << canvas.body;
  EXPECT_TRUE(has(canvas.body, R"~(marker-start="url(#m0)" marker-end="url(#m1)")~")) << canvas.body;
  // The viewBox puts the length first, so the 5 by 2 head becomes "0 0 2 5". refX is 0.8 of the
  // length (1.6 of 2, 2.4 of 3) and refY half the width, which lets the tip reach a little past
  // the end of the line. The head uses auto-start-reverse because its outline also points along
  // the line, so it must be turned round at the start. An "arrow" is an open stroke, a triangle a
  // closed fill.
  EXPECT_EQ(canvas.defs,
            R"~(<marker id="m0" viewBox="0 0 2 5" refX="1.6" refY="2.5" markerWidth="2" markerHeight="5" markerUnits="strokeWidth" orient="auto-start-reverse" overflow="visible">)~"
            R"~(<path d="M0 0L2 2.5L0 5" fill="none" stroke="#ff0000" stroke-width="0.35"/></marker>)~"
            R"~(<marker id="m1" viewBox="0 0 3 3" refX="2.4" refY="1.5" markerWidth="3" markerHeight="3" markerUnits="strokeWidth" orient="auto" overflow="visible">)~"
            R"~(<path d="M0 0L3 1.5L0 3Z" fill="#ff0000"/></marker>)~");

  // The same end at a head is a marker of its own; each kind has its shape.
  struct Kind {
    std::string type;
    std::string shape;
  };
  // The notch of "stealth" lies at 0.3 of the length, 0.9 of 3. A type that is not known is drawn
  // as a triangle rather than dropped.
  for (const auto& k : std::vector<Kind>{{"stealth", R"~(<path d="M0 0L3 1.5L0 3L0.9 1.5Z" fill="#000000"/>)~"},
                                         {"diamond", R"~(<path d="M0 1.5L1.5 0L3 1.5L1.5 3Z" fill="#000000"/>)~"},
                                         {"oval", R"~(<ellipse cx="1.5" cy="1.5" rx="1.5" ry="1.5" fill="#000000"/>)~"},
                                         {"other", R"~(<path d="M0 0L3 1.5L0 3Z" fill="#000000"/>)~"}}) {
    docx::PathCanvas c;
    // Asking again for the same end, colour and flag must return the first id and add nothing.
    // Only the flag differs in the second call, and that alone makes a new marker, since the
    // orientation is part of the definition.
    EXPECT_EQ(docx::line_end_marker(c, {k.type, 3, 3}, "#000000", false), "m0");
    EXPECT_EQ(docx::line_end_marker(c, {k.type, 3, 3}, "#000000", true), "m1");
    EXPECT_EQ(docx::line_end_marker(c, {k.type, 3, 3}, "#000000", false), "m0");
    EXPECT_TRUE(has(c.defs, k.shape)) << k.type << " " << c.defs;
  }
}

// ---- drawings read whole: DrawingML lines and VML shapes

std::optional<docx::ImportedDrawing> read(const std::string& xml, bool furniture = false) {
  // Every read gets a fresh budget, so no case can use up the allowance of another.
  std::uint64_t budget = 1 << 20;
  return docx::read_drawing(xml, "shape1", kRootNs, {}, docx::default_theme_colours(), budget, nullptr, furniture);
}

// Returns the decoded SVG of a drawing's preview. The preview is held as a data URI, so the base64
// text starts after the first comma. The SVG is also checked for being well formed, which gives
// every caller that check for free. A drawing that does not read is reported and gives an empty
// string.
std::string preview_of(const std::string& xml) {
  auto d = read(xml);
  EXPECT_TRUE(d) << xml;
  if (!d) return {};
  std::string svg;
  auto comma = d->shape.svg.find(',');
  EXPECT_TRUE(quelt::container::base64_decode(std::string_view(d->shape.svg).substr(comma + 1), svg).has_value());
  EXPECT_EQ(xmllint(svg), "") << svg;
  return svg;
}

std::string pict(const std::string& inner) { return "<w:pict>" + inner + "</w:pict>"; }

TEST(ShapePreviews, ArrowsOfADrawingMlLine) {
  // The line's own colour must win over the accent2 of its lnRef, and the fillRef must not fill
  // it. accent1 at 75% lightness is 2f5496, and the marker takes that same colour. The tail states
  // only w="lg", so it is 5 wide with the default length of 3, hence the viewBox "0 0 3 5".
  const std::string line =
      R"~(<w:drawing><wp:inline><wp:extent cx="952500" cy="9525"/><wp:docPr id="1" name="L"/><a:graphic><a:graphicData>)~"
      R"~(<wps:wsp><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="952500" cy="0"/></a:xfrm><a:prstGeom prst="line"/>)~"
      R"~(<a:ln w="19050"><a:solidFill><a:schemeClr val="accent1"><a:lumMod val="75000"/></a:schemeClr></a:solidFill><a:tailEnd type="stealth" w="lg"/></a:ln></wps:spPr>)~"
      R"~(<wps:style><a:lnRef idx="1"><a:schemeClr val="accent2"/></a:lnRef><a:fillRef idx="1"><a:schemeClr val="accent1"/></a:fillRef></wps:style></wps:wsp>)~"
      R"~(</a:graphicData></a:graphic></wp:inline></w:drawing>)~";
  const std::string svg = preview_of(line);
  EXPECT_TRUE(has(svg, R"~(<defs><marker id="m0" viewBox="0 0 3 5")~")) << svg;
  EXPECT_TRUE(has(svg, R"~(fill="none" stroke="#2f5496" stroke-width="19050" marker-end="url(#m0)")~")) << svg;
  EXPECT_TRUE(has(svg, R"~(<path d="M0 0L3 2.5L0 5L0.9 2.5Z" fill="#2f5496"/>)~")) << svg;
}

TEST(ShapePreviews, CustomOutlines) {
  // Puts a path list into a shape of 100 by 100 with a green fill, so a path with w and h of 100
  // keeps its numbers and a smaller one shows its scaling.
  auto shape = [](const std::string& path_list) {
    return R"~(<w:drawing><wp:inline><wp:extent cx="100" cy="100"/><wp:docPr id="1" name="C"/><a:graphic><a:graphicData>)~"
           R"~(<wps:wsp><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="100" cy="100"/></a:xfrm><a:custGeom><a:pathLst>)~" +
           path_list +
           R"~(</a:pathLst></a:custGeom><a:solidFill><a:srgbClr val="00FF00"/></a:solidFill></wps:spPr></wps:wsp>)~"
           R"~(</a:graphicData></a:graphic></wp:inline></w:drawing>)~";
  };
  struct Case {
    const char* what;
    std::string paths;
    std::string path;  // the path element's start
  };
  // The arc starts at angle 0, so (0,0) is the rightmost point of a circle about (-100,0), and a
  // sweep of 5400000, 90 degrees, ends at (-100,100). Left open, it is not filled. In the curve
  // row a path 50 wide in a box of 100 doubles each number, 10 becoming 20 and 25 becoming 50.
  // When a point is incomplete or a curve has the wrong number of points, the whole outline is
  // replaced by the box's rectangle.
  const std::vector<Case> cases = {
      {"an arc", R"~(<a:path w="100" h="100"><a:moveTo><a:pt x="0" y="0"/></a:moveTo><a:arcTo wR="100" hR="100" stAng="0" swAng="5400000"/></a:path>)~",
       R"~(<path d="M0 0A100 100 0 0 1 -100 100" fill="none")~"},
      {"curves scaled to the box", R"~(<a:path w="50" h="50"><a:moveTo><a:pt x="0" y="0"/></a:moveTo><a:cubicBezTo><a:pt x="10" y="0"/><a:pt x="20" y="5"/><a:pt x="25" y="25"/></a:cubicBezTo><a:quadBezTo><a:pt x="0" y="50"/><a:pt x="0" y="0"/></a:quadBezTo><a:close/></a:path>)~",
       R"~(<path d="M0 0C20 0 40 10 50 50Q0 100 0 0Z" fill="#00ff00")~"},
      {"a closed path not to be filled", R"~(<a:path fill="none"><a:moveTo><a:pt x="0" y="0"/></a:moveTo><a:lnTo><a:pt x="100" y="0"/></a:lnTo><a:close/></a:path>)~",
       R"~(<path d="M0 0L100 0Z" fill="none")~"},
      {"a curve of three points is no quadratic", R"~(<a:path><a:moveTo><a:pt x="0" y="0"/></a:moveTo><a:quadBezTo><a:pt x="1" y="1"/><a:pt x="2" y="2"/><a:pt x="3" y="3"/></a:quadBezTo></a:path>)~",
       R"~(<path d="M0 0H100V100H0Z" fill="#00ff00")~"},
      {"a point without y", R"~(<a:path><a:moveTo><a:pt x="0"/></a:moveTo></a:path>)~", R"~(<path d="M0 0H100V100H0Z")~"},
  };
  for (const auto& c : cases) {
    const std::string svg = preview_of(shape(c.paths));
    EXPECT_TRUE(has(svg, c.path)) << c.what << "\n" << svg;
  }
}

// Lengths come out in points here, so a bare rectangle shows all the defaults: white fill, black
// line, 0.75 wide. A case passes when each of its pieces occurs somewhere in the SVG.
TEST(ShapePreviews, VmlShapes) {
  struct Case {
    const char* what;
    std::string xml;
    std::vector<std::string> pieces;
  };
  // Numbers without a unit are pixels: a weight of 3 gives 3 x 0.75 = 2.25. The corner radius is a
  // share of the shorter side: 10923/65536 of 50 is 8.33, the default is 0.2 and the cap 0.5. Of
  // two rotations the last counts, and a square of 10 turned by 45 needs a box of 14.14. A group
  // without its own coordinate size is 1000 by 1000, so 200pt by 100pt scales by 0.2 and 0.1, and
  // a member's width given with a unit counts as 0.
  const std::vector<Case> cases = {
      {"a bare rectangle", pict(R"~(<v:rect style="width:100pt;height:50pt"/>)~"),
       {R"~(<path d="M0 0H100V50H0Z" fill="#ffffff" stroke="#000000" stroke-width="0.75" transform="translate(50 25) translate(-50 -25)"/>)~"}},
      {"no fill", pict(R"~(<v:rect style="width:100pt;height:50pt" filled="f"/>)~"), {R"~(fill="none")~"}},
      {"fill off in its child", pict(R"~(<v:rect style="width:10pt;height:5pt" filled="t"><v:fill on="f"/></v:rect>)~"), {R"~(fill="none")~"}},
      {"True is no boolean", pict(R"~(<v:rect style="width:10pt;height:5pt" filled="True"/>)~"), {R"~(fill="#ffffff")~"}},
      {"a short colour", pict(R"~(<v:rect style="width:10pt;height:5pt" fillcolor="#f00"/>)~"), {R"~(fill="#ff0000")~"}},
      {"none fills white", pict(R"~(<v:rect style="width:10pt;height:5pt" fillcolor="none"><v:fill color="red"/></v:rect>)~"), {R"~(fill="#ffffff")~"}},
      {"weight in points", pict(R"~(<v:rect style="width:10pt;height:5pt" strokeweight="2pt"/>)~"), {R"~(stroke-width="2")~"}},
      {"weight in pixels", pict(R"~(<v:rect style="width:10pt;height:5pt" strokeweight="3"/>)~"), {R"~(stroke-width="2.25")~"}},
      {"weight of an unknown unit", pict(R"~(<v:rect style="width:10pt;height:5pt" strokeweight="1em"/>)~"), {R"~(stroke-width="0.75")~"}},
      {"weight 0", pict(R"~(<v:rect style="width:10pt;height:5pt" strokeweight="0"/>)~"), {R"~(stroke="none")~"}},
      {"turned and flipped", pict(R"~(<v:rect style="Rotation : 90 ; rotation: 45;flip:x;width:10pt;height:10pt"/>)~"),
       // In the middle of the box it takes when turned, so that no corner is cut off.
       {R"~(viewBox="0 0 14.14 14.14")~", R"~(transform="translate(7.07 7.07) rotate(45) scale(-1 1) translate(-5 -5)")~"}},
      {"a line", pict(R"~(<v:line from="10pt,10pt" to="110pt,60pt"/>)~"), {R"~(<path d="M0 0L100 50" fill="none" stroke="#000000" stroke-width="0.75"/>)~"}},
      {"a polyline", pict(R"~(<v:polyline points="0,0 10,10 20,0" filled="t" style="width:20pt;height:10pt"/>)~"),
       {R"~(<path d="M0 0L7.5 7.5L15 0" fill="none")~"}},
      {"arcsize of 65536ths", pict(R"~(<v:roundrect style="width:100pt;height:50pt" arcsize="10923f"/>)~"), {"M8.33 0H91.67"}},
      {"arcsize in percent", pict(R"~(<v:roundrect style="width:100pt;height:50pt" arcsize="30%"/>)~"), {"M15 0H85"}},
      {"arcsize capped", pict(R"~(<v:roundrect style="width:100pt;height:50pt" arcsize="2"/>)~"), {"M25 0H75"}},
      {"arcsize by default", pict(R"~(<v:roundrect style="width:100pt;height:50pt"/>)~"), {"M10 0H90"}},
      {"arrows of a line", pict(R"~(<v:line from="0,0" to="100pt,0"><v:stroke startarrow="block" endarrow="classic"/></v:line>)~"),
       {R"~(marker-start="url(#m0)" marker-end="url(#m1)")~", R"~(<path d="M0 0L3 1.5L0 3Z" fill="#000000"/>)~",
        R"~(<path d="M0 0L3 1.5L0 3L0.9 1.5Z" fill="#000000"/>)~"}},
      {"an open arrow", pict(R"~(<v:line from="0,0" to="100pt,0"><v:stroke endarrow="open"/></v:line>)~"), {R"~(stroke-width="0.35")~"}},
      {"a group", pict(R"~(<v:group style="width:200pt;height:100pt"><v:rect style="left:500;top:0;width:500;height:1000"/></v:group>)~"),
       {R"~(<g transform="translate(100 50) translate(-100 -50) scale(0.200000 0.100000) translate(0 0)">)~",
        R"~(<path d="M0 0H500V1000H0Z" fill="#ffffff" stroke="#000000" stroke-width="0.75" transform="translate(750 500) translate(-250 -500)"/>)~"}},
      {"a group member with units", pict(R"~(<v:group style="width:200pt;height:100pt"><v:rect style="width:500pt;height:10"/></v:group>)~"),
       {R"~(<path d="M0 0H0V10H0Z")~"}},
      {"a line in a group", pict(R"~(<v:group style="width:200pt;height:100pt"><v:line from="10,10" to="110,60"/></v:group>)~"),
       {R"~(<path d="M10 10L110 60")~"}},
  };
  for (const auto& c : cases) {
    const std::string svg = preview_of(c.xml);
    for (const auto& piece : c.pieces) EXPECT_TRUE(has(svg, piece)) << c.what << "\n" << svg;
  }
  // One number makes no pair and so no point. The preview must still be well-formed SVG, only
  // without a path.
  EXPECT_FALSE(has(preview_of(pict(R"~(<v:polyline points="5" style="width:20pt;height:10pt"/>)~")), "<path"))
      << "a lone number draws no element";
  EXPECT_FALSE(has(preview_of(pict(R"~(<v:line from="0,0" to="100pt,0"/>)~")), "marker"))
      << "no arrow without a stroke element";

  // The rectangle ends up inside 34 groups, one more than are followed. The drawing as a whole
  // must still read, so the limit drops the deep content and not the preview.
  std::string nested = R"~(<v:rect style="width:1;height:1"/>)~";
  for (int i = 0; i < 34; ++i) nested = R"~(<v:group style="width:10pt;height:10pt">)~" + nested + "</v:group>";
  EXPECT_FALSE(has(preview_of(pict(nested)), "<path")) << "groups past 33 levels draw nothing";
}

// A text box in a header becomes a page box when its text is one PAGE field and nothing else. Then
// alignment, anchor and the look of the number are carried over. Otherwise it stays an ordinary
// shape.
TEST(ShapePageBoxes, ALonePageNumberInAHeaderBox) {
  // Builds an anchored text box round the given content. The body properties are a separate
  // argument because the vertical anchor is read from them.
  auto box = [](const std::string& content, const std::string& body_pr = "<wps:bodyPr/>") {
    return R"~(<w:drawing><wp:anchor><wp:extent cx="952500" cy="476250"/><wp:docPr id="1" name="T"/><a:graphic><a:graphicData>)~"
           R"~(<wps:wsp><wps:spPr/><wps:txbx><w:txbxContent>)~" + content + "</w:txbxContent></wps:txbx>" + body_pr +
           "</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>";
  };
  // The field as a run of parts: begin, instruction, separator, stored result, end. The stored 3
  // must not count as text beside the field, and the lower-case name with its switch must still be
  // taken as PAGE.
  const std::string complex_page =
      R"~(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> page \* MERGEFORMAT </w:instrText></w:r>)~"
      R"~(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>3</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>)~";
  struct Case {
    const char* what;
    std::string xml;
    std::optional<docx::PageBox> page_box;
  };
  // The PageBox values are alignment, anchor, size in points, colour and bold, where 0 and an
  // empty colour mean that the run states none. w:sz counts half points, so 28 gives 14. The
  // formatted row swaps the first run for one with properties and reuses the rest of complex_page.
  // Empty paragraphs do no harm, but a table, a word, a second field or a field without its end
  // does.
  const std::vector<Case> cases = {
      {"a centred complex field", box(R"~(<w:p><w:pPr><w:jc w:val="center"/></w:pPr>)~" + complex_page + "</w:p>"),
       docx::PageBox{"center", "top", 0, "", false}},
      {"a word before the field", box("<w:p><w:r><w:t>Page </w:t></w:r>" + complex_page + "</w:p>"), std::nullopt},
      {"a second empty paragraph, the look of the first run",
       box(R"~(<w:p><w:pPr><w:jc w:val="end"/></w:pPr><w:r><w:rPr><w:b/><w:sz w:val="28"/><w:color w:val="1F4E79"/></w:rPr><w:fldChar w:fldCharType="begin"/></w:r>)~" +
               complex_page.substr(complex_page.find("<w:r><w:instrText")) + "</w:p><w:p/>",
           R"~(<wps:bodyPr anchor="b"/>)~"),
       docx::PageBox{"right", "bottom", 14, "1F4E79", true}},
      {"a table inside", box("<w:p>" + complex_page + "</w:p><w:tbl/>"), std::nullopt},
      {"a simple field", box(R"~(<w:p><w:fldSimple w:instr="page \* Arabic"><w:r><w:t>1</w:t></w:r></w:fldSimple></w:p>)~", R"~(<wps:bodyPr anchor="ctr"/>)~"),
       docx::PageBox{"left", "middle", 0, "", false}},
      {"two page fields", box(R"~(<w:p><w:fldSimple w:instr="PAGE"/><w:fldSimple w:instr="PAGE"/></w:p>)~"), std::nullopt},
      {"another field", box(R"~(<w:p><w:fldSimple w:instr="NUMPAGES"/></w:p>)~"), std::nullopt},
      {"a field left open", box(R"~(<w:p><w:r><w:fldChar w:fldCharType="begin"/><w:instrText>PAGE</w:instrText></w:r></w:p>)~"), std::nullopt},
  };
  // A box that is no page box is kept as it is, a shape of the header like any other.
  for (const auto& c : cases) {
    auto d = read(c.xml, true);
    // Must stop the test on failure, as the next line dereferences the result.
    ASSERT_TRUE(d.has_value()) << c.what;
    EXPECT_EQ(d->pageBox, c.page_box) << c.what;
  }
  // The same XML that makes a page box in a header gives none when it is read as body content.
  EXPECT_FALSE(read(cases[0].xml, false) && read(cases[0].xml, false)->pageBox) << "the body makes no page box";
  // The number in the picture would stand under the page's own: a page box's preview has no text.
  const auto with_text = [](const docx::ImportedDrawing& d) {
    std::string svg;
    EXPECT_TRUE(quelt::container::base64_decode(std::string_view(d.shape.svg).substr(d.shape.svg.find(',') + 1), svg).has_value());
    return svg.find("<text") != std::string::npos;
  };
  EXPECT_FALSE(with_text(*read(cases[0].xml, true)));
  // Word shows a header's box of words on every page: it is kept, drawn with its words.
  const std::string plain_box = box("<w:p><w:r><w:t>Harbour</w:t></w:r></w:p>");
  const auto words = read(plain_box, true);
  ASSERT_TRUE(words) << "a header text box with words is kept";
  EXPECT_FALSE(words->pageBox);
  EXPECT_TRUE(with_text(*words));
  EXPECT_TRUE(words->shape.xml.find("Harbour") != std::string::npos);
  // Turning the drawing into a block must keep the page box along with the shape and its wrapping,
  // since the block is a separate object with fields of its own.
  const docx::Block block = docx::drawing_block(*read(cases[0].xml, true));
  EXPECT_EQ(block.kind, "shape");
  EXPECT_EQ(block.pageBox, cases[0].page_box) << "the header's shape block carries its page box";
  EXPECT_TRUE(block.shape && block.wrap);

  // In VML the vertical place comes from v-text-anchor in the style attribute, not from body
  // properties. With no paragraph alignment the result is "left", as for DrawingML.
  const std::string vml = pict(R"~(<v:rect style="width:40pt;height:20pt;v-text-anchor:middle"><v:textbox><w:txbxContent><w:p><w:fldSimple w:instr="PAGE"/></w:p></w:txbxContent></v:textbox></v:rect>)~");
  auto d = read(vml, true);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->pageBox, (docx::PageBox{"left", "middle", 0, "", false}));
}

// Shape text: wrapped by an estimated width, each run in its own look, the block set at
// the shape's top, middle or bottom.
std::string shape_text(const std::string& paragraphs, const std::string& body_pr = "", double W = 1182880,
                       double H = 1000000) {
  const docx::XmlNode content = tree("<w:txbxContent>" + paragraphs + "</w:txbxContent>");
  // Has to outlive the drawing call, which gets a pointer into it. An empty body_pr passes null,
  // and the default insets and top anchor then apply.
  std::optional<docx::XmlNode> pr;
  if (!body_pr.empty()) pr = tree(body_pr);
  std::string body;
  docx::draw_shape_text(body, content, pr ? &*pr : nullptr, W, H, "translate(0 0)");
  return body;
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  // Steps on by one character, not by the length of the piece, so overlapping matches would be
  // counted too.
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Puts text and properties into the XML as they are, so markup characters in them must already be
// escaped. Preserved space is needed by the cases that depend on leading or trailing blanks.
std::string run(const std::string& text, const std::string& rpr = "") {
  return "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// The first baseline is the top inset plus the font size, 3.6 + 11 = 14.6. A line is 1.2 times the
// size high, so the next is at 14.6 + 13.2 = 27.8. After the 20 point line, the next keeps that
// size: 3.6 + 24 + 20 = 47.6.
TEST(ShapeText, LinesWrapAndTakeTheirRunsLooks) {
  const std::string plain = R"~(font-family="sans-serif" font-size="11" fill="#000000")~";
  struct Case {
    const char* what;
    std::string paragraphs, body_pr;
    double W, H;
    std::vector<std::string> pieces;
    std::size_t lines;  // <text> elements written
  };
  // The box is 93.14 points wide, so centred text sits at 46.57 and right-aligned text at 93.14 -
  // 7.2 = 85.94. It is 78.74 high: a centred line has its top at (78.74 - 13.2) / 2 = 32.77 and
  // its baseline at 43.77, a bottom one ends 3.6 above the edge and has its baseline at 72.94. A
  // w:sz of 1 is refused and gives the default 11, while 3276 is taken as 1638.
  const std::vector<Case> cases = {
      {"two words in a width of 1000000 stay one segment", "<w:p>" + run("Hello world") + "</w:p>", "", 1182880, 1000000,
       {R"~(<g transform="translate(0 0) scale(12700)"><text x="7.2" y="14.6" text-anchor="start" xml:space="preserve"><tspan )~" +
        plain + ">Hello world</tspan></text></g>"},
       1},
      {"the second word wraps in a narrower box", "<w:p>" + run("Hello world") + "</w:p>", "", 682880, 1000000,
       {">Hello </tspan>", R"~(y="27.8" text-anchor="start" xml:space="preserve"><tspan )~" + plain + ">world</tspan>"}, 2},
      {"a piece wider than the box stays on its empty line", "<w:p>" + run("Unbreakable") + "</w:p>", "", 200000, 1000000,
       {">Unbreakable</tspan>"}, 1},
      {"spaces never start a line", "<w:p>" + run("Hello            ") + "</w:p>", "", 682880, 1000000, {">Hello            </tspan>"}, 1},
      {"a break keeps the height of the line before it",
       "<w:p>" + run("Big", R"~(<w:sz w:val="40"/>)~") + "<w:r><w:br/></w:r>" + run("small") + "</w:p>", "", 1182880, 1000000,
       {R"~(y="23.6")~", R"~(y="47.6")~"}, 2},
      {"a carriage return breaks too", "<w:p><w:r><w:t>a</w:t><w:cr/><w:t>b</w:t></w:r></w:p>", "", 1182880, 1000000,
       {">a</tspan>", R"~(y="27.8" text-anchor="start" xml:space="preserve"><tspan )~" + plain + ">b</tspan>"}, 2},
      {"an empty paragraph moves the next one down", "<w:p/><w:p>" + run("x") + "</w:p>", "", 1182880, 1000000, {R"~(y="27.8")~"}, 1},
      {"each run its own colour, size, weight and slant",
       "<w:p>" + run("Red ", R"~(<w:b/><w:color w:val="AbCdEf"/>)~") + run("auto", R"~(<w:i/><w:color w:val="auto"/><w:sz w:val="3276"/>)~") +
           run(" tiny", R"~(<w:sz w:val="1"/><w:rFonts w:ascii="Ari&lt;al;"/>)~") + run(" spaces", R"~(<w:rFonts w:ascii="  "/>)~") + "</w:p>",
       "", 100000000, 100000000,
       {R"~(<tspan font-family="sans-serif" font-size="11" fill="#abcdef" font-weight="bold">Red </tspan>)~",
        R"~(<tspan font-family="sans-serif" font-size="1638" fill="#000000" font-style="italic">auto</tspan>)~",
        R"~(<tspan font-family="&apos;Arial&apos;, sans-serif" font-size="11" fill="#000000"> tiny</tspan>)~",
        R"~(<tspan font-family="sans-serif" font-size="11" fill="#000000"> spaces</tspan>)~"},
       1},
      {"centred and right-aligned paragraphs",
       R"~(<w:p><w:pPr><w:jc w:val="center"/></w:pPr>)~" + run("c") + R"~(</w:p><w:p><w:pPr><w:jc w:val="end"/></w:pPr>)~" + run("e") + "</w:p>",
       "", 1182880, 1000000, {R"~(x="46.57" y="14.6" text-anchor="middle")~", R"~(x="85.94" y="27.8" text-anchor="end")~"}, 2},
      {"centred anchor", "<w:p>" + run("x") + "</w:p>", R"~(<wps:bodyPr anchor="ctr"/>)~", 1182880, 1000000, {R"~(y="43.77")~"}, 1},
      {"bottom anchor", "<w:p>" + run("x") + "</w:p>", R"~(<wps:bodyPr anchor="b"/>)~", 1182880, 1000000, {R"~(y="72.94")~"}, 1},
      {"insets out of range take the defaults", "<w:p>" + run("x") + "</w:p>", R"~(<wps:bodyPr lIns="-5" tIns="1e9"/>)~", 1182880,
       1000000, {R"~(x="7.2" y="14.6")~"}, 1},
      {"own insets", "<w:p>" + run("x") + "</w:p>", R"~(<wps:bodyPr lIns="0" tIns="0"/>)~", 1182880, 1000000, {R"~(x="0" y="11")~"}, 1},
      {"tabs and non-breaking hyphens", "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:noBreakHyphen/><w:t>c</w:t></w:r></w:p>", "",
       1182880, 1000000, {">a    b-c</tspan>"}, 1},
      {"runs in links, insertions and fields are not shown",
       "<w:p>" + run("seen") + "<w:hyperlink>" + run("link") + "</w:hyperlink><w:ins>" + run("ins") + "</w:ins>" +
           R"~(<w:fldSimple w:instr="PAGE">)~" + run("7") + "</w:fldSimple></w:p>",
       "", 1182880, 1000000, {">seen</tspan>"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string svg = shape_text(c.paragraphs, c.body_pr, c.W, c.H);
    for (const auto& piece : c.pieces) EXPECT_TRUE(has(svg, piece)) << piece << "\n" << svg;
    // Counts the lines written, not those laid out: the empty paragraph moves the next one down
    // but writes no text element.
    EXPECT_EQ(count_of(svg, "<text "), c.lines) << svg;
    // The fragment has no root or namespace of its own, so it is wrapped in an svg element before
    // the check.
    if (!svg.empty()) EXPECT_EQ(xmllint("<svg xmlns=\"http://www.w3.org/2000/svg\">" + svg + "</svg>"), "");
  }
  EXPECT_EQ(shape_text("<w:p>" + run("   ") + "</w:p><w:p/>"), "") << "only blanks: nothing written";
}

// Both caps cut the text quietly: what came before them is still drawn and nothing is reported as
// an error.
TEST(ShapeText, AtMostFiveHundredLinesAndTenThousandCharacters) {
  std::string many;
  for (int i = 0; i < 501; ++i) many += "<w:p>" + run("L" + std::to_string(i)) + "</w:p>";
  const std::string lines = shape_text(many, "", 1182880, 1e9);
  EXPECT_EQ(count_of(lines, "<text "), 500u);
  // Labels start at 0, so L499 is the 500th line and the last one drawn. The angle brackets make
  // the match cover the whole label.
  EXPECT_TRUE(has(lines, ">L499<"));
  EXPECT_FALSE(has(lines, ">L500<"));

  // Words of ten characters: the thousandth ends the 10,000th character, the next is dropped.
  std::string words;
  // 1001 words of ten characters make 10010, ten over the cap. The huge width below keeps wrapping
  // out of the count.
  for (int i = 0; i < 1001; ++i) words += "abcdefghi ";
  const std::string text = shape_text("<w:p>" + run(words) + "</w:p><w:p>" + run("later") + "</w:p>", "", 1e12, 1e9);
  EXPECT_EQ(count_of(text, "abcdefghi "), 1000u);
  EXPECT_FALSE(has(text, "later")) << "the paragraphs after the cap are skipped";

  // A tab turns into a space, while the control character, the line feed, U+FFFE and U+FFFF, which
  // XML 1.0 forbids or the text does not want, are dropped and the accented letter stays. The
  // literal is split before the c because a hex escape would otherwise take it as another digit.
  EXPECT_EQ(docx::clean_shape_text("a\tb\x01\n\xEF\xBF\xBE" "c\xEF\xBF\xBF\xC3\xA9"), "a bc\xC3\xA9");
}

TEST(ShapePoints, PathPointsAndArrowOrientation) {
  // Both factors are applied: 1e3 x 2 = 2000 and -2.5 x 4 = -10. Exponents and outer blanks are
  // accepted in the numbers, and text or other elements between the points are passed over.
  const docx::XmlNode good = tree(R"~(<a:cubicBezTo><a:pt x="1e3" y=" -2.5 "/>text<a:other/></a:cubicBezTo>)~");
  EXPECT_EQ(docx::collect_path_points(good.children, 2, 4), (docx::PathPoints{{2000, -10}}));
  // One unreadable coordinate voids the whole list, so a curve is never drawn from the points that
  // happened to be good.
  const docx::XmlNode bad = tree(R"~(<a:lnTo><a:pt x="1" y="2"/><a:pt x="1" y=""/></a:lnTo>)~");
  EXPECT_EQ(docx::collect_path_points(bad.children, 1, 1), std::nullopt);
  // No points at all is an empty list, not a failure, and callers have to tell the two apart.
  const docx::XmlNode text_only = tree("<a:lnTo>text</a:lnTo>");
  EXPECT_EQ(docx::collect_path_points(text_only.children, 1, 1), docx::PathPoints{});

  struct Case {
    std::string name;
    docx::PathPoints out;
  };
  // The points are given for an arrow along x with a length of 100. Up maps (x, y) to (y, 100 -
  // x), so (100,30) becomes (30,0). Down and up-down swap to (y, x), and left mirrors to (100 - x,
  // y). The names are matched with their case, so "UpArrow" leaves the points as they are.
  const docx::PathPoints in = {{100, 30}, {0, 30}};
  for (const auto& c : std::vector<Case>{{"upArrow", {{30, 0}, {30, 100}}},
                                         {"downArrow", {{30, 100}, {30, 0}}},
                                         {"upDownArrow", {{30, 100}, {30, 0}}},
                                         {"leftArrow", {{0, 30}, {100, 30}}},
                                         {"rightArrow", in},
                                         {"UpArrow", in}})
    EXPECT_EQ(docx::orient_preset_points(in, c.name, 100), c.out) << c.name;
}

}  // namespace

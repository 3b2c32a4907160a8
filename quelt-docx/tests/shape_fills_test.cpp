// Fills of kept drawings' previews beyond one colour: pictures stretched, cropped and
// tiled, gradients, in DrawingML and VML shapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quelt-container/src/base64.hpp"
#include "shape/kept.hpp"
#include "shape_test_support.hpp"
#include "xmllint.hpp"

namespace {

namespace docx = quelt::docx;
using shape_testing::kRootNs;

constexpr const char* kImage = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// Casting to char keeps the low eight bits, so the shifts need no mask. The high byte goes first,
// as PNG stores its sizes: be32(20) gives the bytes 0, 0, 0, 20.
std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// The head of a PNG picture of 20 by 10 pixels: all a preview reads of it.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + be32(20) + be32(10) + std::string(17, '\0');

std::string b64(std::string_view bytes) {
  std::string out;
  quelt::container::base64_encode(bytes, out);
  return out;
}

// A 100 x 50 px rectangle with the given fill and a blue outline.
std::string shape_with(const std::string& fill) {
  // At 9525 EMU to a pixel, 952500 by 476250 is 100 by 50. The fill goes between the geometry and
  // the outline, where DrawingML has it, and the outline is there whatever the fill, so a case can
  // check the stroke apart from the paint.
  return R"-(<w:drawing><wp:inline><wp:extent cx="952500" cy="476250"/><wp:docPr id="7" name="S"/><a:graphic>)-"
         R"-(<a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:spPr>)-"
         R"-(<a:xfrm><a:off x="0" y="0"/><a:ext cx="952500" cy="476250"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>)-" +
         fill + R"-(<a:ln w="19050"><a:solidFill><a:srgbClr val="1F3864"/></a:solidFill></a:ln></wps:spPr><wps:bodyPr/></wps:wsp>)-"
                "</a:graphicData></a:graphic></wp:inline></w:drawing>";
}

// The blip is closed before inner, so inner can hold a crop, a stretch or a tile but nothing that
// belongs inside the blip; the faded picture's case writes its whole fill out for that reason.
std::string blip_fill(const std::string& inner) { return R"-(<a:blipFill><a:blip r:embed="rIdP"/>)-" + inner + "</a:blipFill>"; }

// Reads one drawing and returns its preview as plain SVG text, taken out of the data URI. A
// drawing that is not kept gives a short text without any SVG, so the pieces a case wants are not
// found and the failure shows that text.
std::string preview(const std::string& xml) {
  const docx::ShapeRels rels = {{"rIdP", {kImage, "media/p.png", false}}};
  // The relationship's target is relative to the word folder while the reader answers for the full
  // path alone, so the picture turns up only if the target was resolved first.
  docx::PartReader reader = [](const std::string& path) -> std::optional<std::string> {
    return path == "word/media/p.png" ? std::optional<std::string>(kPng) : std::nullopt;
  };
  // One MiB is far more than the 41 bytes of the picture, so the budget decides none of the
  // results here.
  std::uint64_t budget = 1 << 20;
  auto d = docx::read_drawing(xml, "shape1", kRootNs, rels, {}, budget, reader, true);
  if (!d) return "(not kept)-";
  std::string svg;
  // The first comma of a data URI ends its head; what follows it is the base64 text.
  const auto comma = d->shape.svg.find(',');
  EXPECT_TRUE(quelt::container::base64_decode(std::string_view(d->shape.svg).substr(comma + 1), svg).has_value());
  // This runs for each case, so a preview that is not well-formed fails even where all its wanted
  // pieces are found.
  EXPECT_EQ(xmllint(svg), "");
  return svg;
}

TEST(ShapeFills, PicturesAndGradientsPaintTheShape) {
  // The picture's bytes must reach the SVG unchanged and inside it, since a preview has no media
  // part to point to.
  const std::string href = "href=\"data:image/png;base64," + b64(kPng) + "\"";
  // DrawingML paints count in pixels and are scaled back to EMU inside the shape's clip.
  const std::string painted = R"-(<g clip-path="url(#clip-fill1)" transform="translate(476250 238125) translate(-476250 -238125)">)-"
                              R"-(<rect transform="scale(9525)" x="0" y="0" width="100" height="50" fill="url(#fill1)"/></g>)-";
  const std::string grey = "fill=\"#d9dee6\"";
  // Pieces are matched as exact substrings, so the order of attributes and the way numbers are
  // written count as well as their values.
  struct Case {
    const char* what;
    std::string xml;
    std::vector<std::string> has;
    std::vector<std::string> lacks;
  };
  // The crop of a quarter on each side leaves half the picture for a box 90 wide, so the image is
  // 90 / 0.5 = 180 wide and starts at -0.25 * 180 = -45. Half-size tiles are 10 by 5, and centred
  // they start at (100 - 10) / 2 = 45 and (50 - 5) / 2 = 22.5. Mirroring both ways doubles the
  // cell to 40 by 20. The round gradient's radius is half the diagonal, 55.9. In VML the 20 pixels
  // of the picture are 15 points.
  const std::vector<Case> cases = {
      {"a picture stretched over the shape", shape_with(blip_fill("<a:stretch><a:fillRect/></a:stretch>")),
       {R"-(<pattern id="fill1" patternUnits="userSpaceOnUse" x="0" y="0" width="100" height="50"><svg x="0" y="0" width="100" height="50" overflow="hidden"><image x="0" y="0" width="100" height="50" preserveAspectRatio="none" )-" + href,
        painted, R"-(<path d="M0 0H952500V476250H0Z" fill="none" stroke="#1f3864")-"},
       {grey}},
      {"a cropped picture in an inset fill box",
       shape_with(blip_fill(R"-(<a:srcRect l="25000" r="25000"/><a:stretch><a:fillRect l="10000"/></a:stretch>)-")),
       {R"-(<svg x="10" y="0" width="90" height="50" overflow="hidden"><image x="-45" y="0" width="180" height="50" )-"}, {grey}},
      {"a picture tiled at half its size from the middle",
       shape_with(blip_fill(R"-(<a:tile tx="0" ty="0" sx="50000" sy="50000" flip="none" algn="ctr"/>)-")),
       {R"-(<pattern id="fill1" patternUnits="userSpaceOnUse" x="45" y="22.5" width="10" height="5"><svg x="0" y="0" width="10" height="5")-"},
       {"scale(-1"}},
      {"tiles mirrored both ways", shape_with(blip_fill(R"-(<a:tile sx="100000" sy="100000" flip="xy"/>)-")),
       {R"-(width="40" height="20">)-", R"-(<g transform="translate(40 20) scale(-1 -1)">)-"}, {}},
      {"a faded picture", shape_with(R"-(<a:blipFill><a:blip r:embed="rIdP"><a:alphaModFix amt="40000"/></a:blip><a:stretch/></a:blipFill>)-"),
       {R"-(opacity="0.4")-"}, {}},
      {"a picture fill without a picture keeps its stand-in colour", shape_with("<a:blipFill><a:blip/><a:stretch/></a:blipFill>"),
       {grey}, {"<pattern"}},
      {"a gradient from top to bottom",
       shape_with(R"-(<a:gradFill><a:gsLst><a:gs pos="100000"><a:srgbClr val="C55A11"/></a:gs><a:gs pos="0"><a:srgbClr val="FFE699"><a:alpha val="50000"/></a:srgbClr></a:gs></a:gsLst><a:lin ang="5400000"/></a:gradFill>)-"),
       {R"-(<linearGradient id="fill1" gradientUnits="userSpaceOnUse" x1="50" y1="0" x2="50" y2="50"><stop offset="0" stop-color="#ffe699" stop-opacity="0.5"/><stop offset="1" stop-color="#c55a11"/></linearGradient>)-",
        painted},
       {}},
      {"a gradient out from the middle",
       shape_with(R"-(<a:gradFill><a:gsLst><a:gs pos="0"><a:srgbClr val="FFFFFF"/></a:gs><a:gs pos="100000"><a:srgbClr val="000000"/></a:gs></a:gsLst><a:path path="circle"><a:fillToRect l="50000" t="50000" r="50000" b="50000"/></a:path></a:gradFill>)-"),
       {R"-(<radialGradient id="fill1" gradientUnits="userSpaceOnUse" cx="50" cy="25" r="55.9">)-"}, {}},
      {"a gradient of one stop stays a colour",
       shape_with(R"-(<a:gradFill><a:gsLst><a:gs pos="0"><a:srgbClr val="00FF00"/></a:gs></a:gsLst></a:gradFill>)-"),
       {R"-(fill="#00ff00")-"}, {"Gradient"}},
      {"a cropped picture in a group",
       R"-(<w:drawing><wp:inline><wp:extent cx="952500" cy="476250"/><wp:docPr id="7" name="S"/><a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"><wpg:wgp>)-"
       R"-(<pic:pic><pic:blipFill><a:blip r:embed="rIdP"/><a:srcRect t="50000"/></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="952500" cy="476250"/></a:xfrm></pic:spPr></pic:pic></wpg:wgp></a:graphicData></a:graphic></wp:inline></w:drawing>)-",
       {R"-(<svg x="0" y="0" width="952500" height="476250" overflow="hidden"><image x="0" y="-476250" width="952500" height="952500" )-"}, {}},
      // VML counts in points: its paints need no scale.
      {"a VML picture framed in the shape",
       R"-(<w:pict><v:rect style="width:100pt;height:50pt" strokecolor="#7030a0"><v:fill r:id="rIdP" type="frame"/></v:rect></w:pict>)-",
       {R"-(<pattern id="fill1" patternUnits="userSpaceOnUse" x="0" y="0" width="100" height="50"><svg x="0" y="0" width="100" height="50" overflow="hidden"><image x="0" y="0" width="100" height="50" preserveAspectRatio="none" )-" + href,
        R"-(<rect x="0" y="0" width="100" height="50" fill="url(#fill1)"/>)-", R"-(fill="none" stroke="#7030a0")-"},
       {"scale(9525)-"}},
      {"a VML picture tiled at its size", R"-(<w:pict><v:rect style="width:100pt;height:50pt"><v:fill r:id="rIdP" type="tile"/></v:rect></w:pict>)-",
       {R"-(<pattern id="fill1" patternUnits="userSpaceOnUse" x="0" y="0" width="15" height="7.5">)-"}, {}},
      {"a VML gradient from color2 at the top", R"-(<w:pict><v:rect style="width:100pt;height:50pt" fillcolor="red"><v:fill type="gradient" color2="blue"/></v:rect></w:pict>)-",
       {R"-(x1="50" y1="0" x2="50" y2="50"><stop offset="0" stop-color="#0000ff"/><stop offset="1" stop-color="#ff0000"/>)-"}, {}},
      {"a VML gradient with color2 in the middle, turned a quarter",
       R"-(<w:pict><v:rect style="width:100pt;height:50pt" fillcolor="red"><v:fill type="gradient" color2="blue" focus="50%" angle="90"/></v:rect></w:pict>)-",
       {R"-(x1="0" y1="25" x2="100" y2="25"><stop offset="0" stop-color="#ff0000"/><stop offset="0.5" stop-color="#0000ff"/><stop offset="1" stop-color="#ff0000"/>)-"}, {}},
      {"a VML flat fill stays a colour", R"-(<w:pict><v:rect style="width:100pt;height:50pt" fillcolor="red"><v:fill opacity=".5"/></v:rect></w:pict>)-",
       {R"-(fill="#ff0000")-"}, {"<pattern", "Gradient"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string svg = preview(c.xml);
    // These are expectations and not assertions, so one run reports each missing piece of each
    // case, with the SVG it was looked for in.
    for (const auto& piece : c.has) EXPECT_NE(svg.find(piece), std::string::npos) << piece << "\n" << svg;
    for (const auto& piece : c.lacks) EXPECT_EQ(svg.find(piece), std::string::npos) << piece << "\n" << svg;
  }
}

}  // namespace

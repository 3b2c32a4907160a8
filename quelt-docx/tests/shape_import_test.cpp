// Pictures and text boxes of a Word body as the reader brings them in.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "import_test_support.hpp"
#include "quelt-container/src/base64.hpp"
#include "shape/shape.hpp"

namespace {

namespace docx = quelt::docx;
using quelt::test::import_body;
using quelt::test::outline;
using quelt::test::Parts;
using quelt::test::relationships;

// The signature is enough to tell a PNG, and there is no header to read a size from. The 12 bytes
// make 16 characters of base64, the figure behind the budget tests below.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "tiny";

std::string b64(std::string_view bytes) {
  std::string out;
  quelt::container::base64_encode(bytes, out);
  return out;
}

// Three image relationships: a usable part, a part whose extension tells nothing though its bytes
// are a PNG's, and an external link. Callers can add more through rels. The order matters, as the
// test of too many pixels replaces the bytes of the second entry, word/media/p.png.
Parts media_parts(std::string rels = "") {
  return {{"word/_rels/document.xml.rels",
           relationships(R"(<Relationship Id="rIdP" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/p.png"/>)"
                         R"(<Relationship Id="rIdX" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/p.xyz"/>)"
                         R"(<Relationship Id="rIdL" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="http://example.invalid/x.png" TargetMode="External"/>)" +
                         rels)},
          {"word/media/p.png", kPng},
          {"word/media/p.xyz", kPng}};
}

// Begins with a space so that it can follow a tag's name directly.
constexpr const char* kDrawingNs =
    R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture")";

// The blip is closed here, so after_blip lands between it and the stretch, where a crop belongs.
// The xfrm text goes into pic:spPr as it stands, and the outline test uses the same slot for an
// a:ln.
std::string graphic(const std::string& blip_attrs, const std::string& after_blip = "", const std::string& xfrm = "") {
  return R"(<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic>)"
         R"(<pic:nvPicPr><pic:cNvPr id="1" name="p"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip )" +
         blip_attrs + "/>" + after_blip + R"(<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr>)" + xfrm +
         R"(</pic:spPr></pic:pic></a:graphicData></a:graphic>)";
}

// The extent of 952500 by 476250 EMU is 100 by 50 pixels. The doc_pr text is the attributes that
// hold the description and title, so a case can replace or drop the default description.
std::string inline_picture(const std::string& blip = R"(r:embed="rIdP")", const std::string& after = "",
                           const std::string& xfrm = "", const std::string& doc_pr = R"(descr="A hill")") {
  return std::string("<w:r><w:drawing") + kDrawingNs + R"(><wp:inline><wp:extent cx="952500" cy="476250"/><wp:docPr id="1" name="P" )" +
         doc_pr + "/>" + graphic(blip, after, xfrm) + "</wp:inline></w:drawing></w:r>";
}

// In pixels of 9525 EMU this picture is 200 by 100, stands 10 below its paragraph's top and keeps
// 12 from the text at its left and right. It is placed by a named side across and by an offset
// down, so both ways of placing are covered.
std::string anchored_picture(const std::string& wrap = R"(<wp:wrapSquare wrapText="bothSides"/>)") {
  return std::string("<w:r><w:drawing") + kDrawingNs +
         R"(><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="251659264" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">)"
         R"(<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:align>right</wp:align></wp:positionH>)"
         R"(<wp:positionV relativeFrom="paragraph"><wp:posOffset>95250</wp:posOffset></wp:positionV>)"
         R"(<wp:extent cx="1905000" cy="952500"/><wp:effectExtent l="0" t="0" r="0" b="0"/>)" +
         wrap + R"(<wp:docPr id="2" name="F"/><wp:cNvGraphicFramePr/>)" + graphic(R"(r:embed="rIdP")") +
         "</wp:anchor></w:drawing></w:r>";
}

// Spaces at the ends of the text are kept, which the cases that put a picture between words depend
// on.
std::string text(const std::string& t) { return "<w:r><w:t xml:space=\"preserve\">" + t + "</w:t></w:r>"; }

// A picture alone in its paragraph becomes a block in place of the paragraph, one among words
// becomes a run of the paragraph, and a floating one becomes a block of its own before the
// paragraph's text.
TEST(ShapeImport, PicturesTakeTheirPlace) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> outline;
  };
  // An outline shows a block's kind and text but not its picture runs, so the picture between
  // words leaves two spaces side by side. A picture that is only linked or has an unknown id is
  // dropped, and a paragraph that held nothing else goes with it. A floating picture whose
  // paragraph has text after a page break follows that break and stands before the text.
  const std::vector<Case> cases = {
      {"alone in a paragraph", "<w:p>" + inline_picture() + "</w:p>", {"image:"}},
      {"between words", "<w:p>" + text("left ") + inline_picture() + text(" right") + "</w:p>", {"p:left  right"}},
      {"floating beside text", "<w:p>" + text("Words") + anchored_picture() + "</w:p>", {"image:", "p:Words"}},
      {"in a table cell", "<w:tbl><w:tr><w:tc><w:p>" + inline_picture() + "</w:p></w:tc></w:tr></w:tbl>", {"table:"}},
      {"linked only", "<w:p>" + inline_picture(R"(r:link="rIdL")") + text("x") + "</w:p>", {"p:x"}},
      {"unknown relationship", "<w:p>" + inline_picture(R"(r:embed="rIdZ")") + "</w:p>", {}},
      // A page break after a picture alone in its paragraph ends the picture's page, not the one before.
      {"before a page break", "<w:p>" + inline_picture() + "<w:r><w:br w:type=\"page\"/></w:r></w:p>" + "<w:p>" + text("next") + "</w:p>",
       {"image:", "pagebreak:", "p:next"}},
      {"between page breaks",
       "<w:p><w:r><w:br w:type=\"page\"/></w:r>" + inline_picture() + "<w:r><w:br w:type=\"page\"/></w:r>" + inline_picture() + "</w:p>",
       {"pagebreak:", "image:", "pagebreak:", "image:"}},
      {"floating, before a page break", "<w:p>" + anchored_picture() + "<w:r><w:br w:type=\"page\"/></w:r>" + text("b") + "</w:p>",
       {"pagebreak:", "image:", "p:b"}},
  };
  for (const auto& c : cases) {
    auto doc = import_body(c.body, media_parts());
    EXPECT_EQ(outline(doc.blocks), c.outline) << c.what;
  }

  // The outlines show only that an image is there; from here on the blocks are checked for what
  // they carry.
  auto alone = import_body("<w:p>" + inline_picture() + "</w:p>", media_parts());
  ASSERT_EQ(alone.blocks.size(), 1u);
  const docx::Block& image = alone.blocks[0];
  EXPECT_EQ(image.mime, "image/png");
  EXPECT_EQ(image.data, b64(kPng));
  EXPECT_FLOAT_EQ(image.widthPx, 100);
  EXPECT_FLOAT_EQ(image.heightPx, 50);
  EXPECT_EQ(image.alt, "A hill");
  // A wrap is what marks a floating picture, so one in line must have none.
  EXPECT_FALSE(image.wrap);

  // Word sets such a picture with its paragraph's space before and after it (14 pt where the
  // paragraph spaces itself as a web page does); a picture in a line of text has the line's.
  struct Spaced {
    std::string ppr;
    float before, after;
  };
  // Word counts spacing in twentieths of a point, so 120 and 240 are 6 and 12 points. The second
  // case sets an automatic space before and an explicit 0 after, so the two sides are seen to be
  // settled apart.
  for (const Spaced& c : std::vector<Spaced>{{"<w:spacing w:before=\"120\" w:after=\"240\"/>", 6, 12},
                                             {"<w:spacing w:beforeAutospacing=\"1\" w:after=\"0\"/>", 14, 0},
                                             {"", 0, 0}}) {
    auto spaced = import_body("<w:p><w:pPr>" + c.ppr + "</w:pPr>" + inline_picture() + "</w:p>", media_parts());
    ASSERT_EQ(spaced.blocks.size(), 1u) << c.ppr;
    EXPECT_EQ(spaced.blocks[0].spaceBeforePt, c.before) << c.ppr;
    EXPECT_EQ(spaced.blocks[0].spaceAfterPt, c.after) << c.ppr;
  }

  // The picture must split the text into a run before it and a run after it, and hold its own data
  // and size there.
  auto between = import_body("<w:p>" + text("left ") + inline_picture() + text(" right") + "</w:p>", media_parts());
  ASSERT_EQ(between.blocks.size(), 1u);
  ASSERT_EQ(between.blocks[0].runs.size(), 3u);
  ASSERT_TRUE(between.blocks[0].runs[1].picture);
  EXPECT_EQ(between.blocks[0].runs[1].picture->data, b64(kPng));
  EXPECT_FLOAT_EQ(between.blocks[0].runs[1].picture->widthPx, 100);

  auto floating = import_body("<w:p>" + text("Words") + anchored_picture() + "</w:p>", media_parts());
  ASSERT_TRUE(floating.blocks[0].wrap);
  EXPECT_EQ(floating.blocks[0].wrap->mode, "square");
  // A named side leaves the offset at 0, while an offset leaves the side empty: 95250 EMU is the
  // 10 pixels on the next line.
  EXPECT_EQ(floating.blocks[0].wrap->h, (docx::Pos{"column", "right", 0}));
  EXPECT_EQ(floating.blocks[0].wrap->v, (docx::Pos{"paragraph", "", 10}));
  // The anchor's other attributes travel as JSON text, so the test looks for one of them and does
  // not depend on the rest.
  EXPECT_TRUE(floating.blocks[0].wrap->extra.find("\"relativeHeight\":\"251659264\"") != std::string::npos);
  EXPECT_FLOAT_EQ(floating.blocks[0].widthPx, 200);

  auto cell = import_body("<w:tbl><w:tr><w:tc><w:p>" + anchored_picture() + "</w:p></w:tc></w:tr></w:tbl>", media_parts());
  ASSERT_EQ(cell.blocks.size(), 1u);
  ASSERT_FALSE(cell.blocks[0].rows.empty());
  bool found = false;
  // The position of the picture among the cell's runs is left open; it is known by its data.
  for (const auto& r : cell.blocks[0].rows[0][0].runs) found = found || (r.picture && r.picture->data == b64(kPng));
  EXPECT_TRUE(found) << "a picture in a cell is a run of the cell, even when anchored";
}

// An inline picture's effect extent (a shadow's or a glow's room) comes with it into its line
// or its cell; a floating picture keeps its own with its wrap.
TEST(ShapeImport, InlineEffectExtent) {
  using Effect = std::optional<std::array<std::int32_t, 4>>;
  // The effect extent goes in just before wp:docPr, its place after wp:extent. The same picture
  // can then be tried in a line and in a cell.
  auto with_effect = [](const std::string& effect) {
    std::string d = inline_picture();
    d.insert(d.find("<wp:docPr"), effect);
    return d;
  };
  struct Case {
    const char* what;
    std::string effect;
    Effect want;
  };
  // The four sides are kept in EMU in the order left, top, right, bottom. They count only
  // together: all zeros give nothing, and one negative or missing side drops the whole extent,
  // even where the other sides could be read.
  const std::vector<Case> cases = {
      {"a shadow", R"(<wp:effectExtent l="19050" t="0" r="57150" b="38100"/>)", std::array<std::int32_t, 4>{19050, 0, 57150, 38100}},
      {"none", R"(<wp:effectExtent l="0" t="0" r="0" b="0"/>)", std::nullopt},
      {"negative", R"(<wp:effectExtent l="-9525" t="0" r="0" b="0"/>)", std::nullopt},
      {"a side missing", R"(<wp:effectExtent l="9525" t="0" r="0"/>)", std::nullopt},
  };
  for (const auto& c : cases) {
    auto between = import_body("<w:p>" + text("left ") + with_effect(c.effect) + text(" right") + "</w:p>", media_parts());
    ASSERT_EQ(between.blocks.size(), 1u) << c.what;
    ASSERT_EQ(between.blocks[0].runs.size(), 3u) << c.what;
    ASSERT_TRUE(between.blocks[0].runs[1].picture) << c.what;
    EXPECT_EQ(between.blocks[0].runs[1].picture->effect, c.want) << c.what;
    // The same drawing goes through a table cell as well, since its picture must keep the extent
    // as a run there too.
    auto cell = import_body("<w:tbl><w:tr><w:tc><w:p>" + with_effect(c.effect) + "</w:p></w:tc></w:tr></w:tbl>", media_parts());
    ASSERT_EQ(cell.blocks.size(), 1u) << c.what;
    ASSERT_FALSE(cell.blocks[0].rows.empty()) << c.what;
    Effect got;
    for (const auto& r : cell.blocks[0].rows[0][0].runs)
      if (r.picture) got = r.picture->effect;
    EXPECT_EQ(got, c.want) << c.what << " in a cell";
  }
  // The next picture of the paragraph takes none of the last one's.
  auto two = import_body("<w:p>" + text("a ") + with_effect(cases[0].effect) + text(" b ") + inline_picture() + "</w:p>", media_parts());
  ASSERT_EQ(two.blocks.size(), 1u);
  std::vector<Effect> seen;
  for (const auto& r : two.blocks[0].runs)
    if (r.picture) seen.push_back(r.picture->effect);
  // The order is that of the paragraph: the first picture with its shadow's room, then the plain
  // one with none.
  EXPECT_EQ(seen, (std::vector<Effect>{cases[0].want, std::nullopt}));
}

// A picture's outline (a:ln in its pic:spPr) comes with it, in its line, in a cell and
// floating; a line of no colour draws none, and a line without a width is Word's thin one.
TEST(ShapeImport, PictureOutline) {
  // An empty colour and no width mean that no outline is drawn.
  struct Case {
    const char* what;
    std::string ln;
    std::string line;
    std::optional<float> width;
  };
  // Colours come out in capitals whatever the file's case. At 9525 EMU to a pixel, 25400 is about
  // 2.67 pixels, and a line without a width gets 1. A fully transparent colour counts as no line,
  // and its width is dropped with it.
  const std::vector<Case> cases = {
      {"two points, blue", R"(<a:ln w="25400"><a:solidFill><a:srgbClr val="1f4e79"/></a:solidFill></a:ln>)", "1F4E79", 25400 / 9525.0f},
      {"no width", R"(<a:ln><a:solidFill><a:srgbClr val="C00000"/></a:solidFill></a:ln>)", "C00000", 1.0f},
      {"no fill", R"(<a:ln w="25400"><a:noFill/></a:ln>)", "", std::nullopt},
      {"transparent", R"(<a:ln w="25400"><a:solidFill><a:srgbClr val="1F4E79"><a:alpha val="0"/></a:srgbClr></a:solidFill></a:ln>)", "", std::nullopt},
      {"none", "", "", std::nullopt},
  };
  // Both must be empty or both hold nearly the same width. The first comparison makes sure that a
  // is empty only when b is, so neither is read without a value.
  auto near = [](std::optional<float> a, std::optional<float> b) { return a.has_value() == b.has_value() && (!a || std::abs(*a - *b) < 0.01f); };
  for (const auto& c : cases) {
    auto line = import_body("<w:p>" + text("left ") + inline_picture(R"(r:embed="rIdP")", "", c.ln) + text(" right") + "</w:p>", media_parts());
    ASSERT_EQ(line.blocks.size(), 1u) << c.what;
    ASSERT_EQ(line.blocks[0].runs.size(), 3u) << c.what;
    ASSERT_TRUE(line.blocks[0].runs[1].picture) << c.what;
    EXPECT_EQ(line.blocks[0].runs[1].picture->line, c.line) << c.what;
    EXPECT_TRUE(near(line.blocks[0].runs[1].picture->lineWidth, c.width)) << c.what;
    auto cell = import_body("<w:tbl><w:tr><w:tc><w:p>" + inline_picture(R"(r:embed="rIdP")", "", c.ln) + "</w:p></w:tc></w:tr></w:tbl>", media_parts());
    ASSERT_EQ(cell.blocks.size(), 1u) << c.what;
    // Points into the blocks of cell, so it may be used only while that document lives.
    const docx::Picture* in_cell = nullptr;
    for (const auto& r : cell.blocks[0].rows[0][0].runs)
      if (r.picture) in_cell = &*r.picture;
    ASSERT_TRUE(in_cell) << c.what;
    EXPECT_EQ(in_cell->line, c.line) << c.what << " in a cell";
    // An anchored picture takes no shape properties of its own, so the outline is put in before
    // their closing tag.
    std::string floating = anchored_picture();
    floating.insert(floating.find("</pic:spPr>"), c.ln);
    auto body = import_body("<w:p>" + floating + text("beside") + "</w:p>", media_parts());
    const docx::Block* image = nullptr;
    // The paragraph's text stands beside the picture, so the image is looked for by its kind and
    // not by its position.
    for (const auto& b : body.blocks)
      if (b.kind == "image") image = &b;
    ASSERT_TRUE(image) << c.what;
    // A floating picture is a block and carries its outline in the block's box fields, where a
    // picture in a line has it in the run's picture.
    EXPECT_EQ(image->boxLine, c.line) << c.what << " floating";
    EXPECT_TRUE(near(image->boxLineWidth, c.width)) << c.what << " floating";
  }
  // The next picture of the paragraph takes none of the last one's.
  auto two = import_body("<w:p>" + inline_picture(R"(r:embed="rIdP")", "", cases[0].ln) + text(" b ") + inline_picture() + "</w:p>", media_parts());
  std::vector<std::string> seen;
  for (const auto& r : two.blocks[0].runs)
    if (r.picture) seen.push_back(r.picture->line);
  // An empty colour for the second picture shows that the outline was forgotten once the first had
  // taken it.
  EXPECT_EQ(seen, (std::vector<std::string>{"1F4E79", ""}));
}

// Each case is a picture alone in its paragraph, so what was read from its crop, turn and
// description is found on the block itself.
TEST(ShapeImport, CropTurnTypeAndAlt) {
  struct Case {
    const char* what;
    std::string drawing;
    std::optional<std::array<std::int32_t, 4>> crop;
    std::optional<docx::Turn> turn;
    std::string mime;
    std::string alt;
  };
  // Crops of 50% on the left and on the right add up to the whole width, and such a crop is
  // dropped so that the full picture stays. A turn of -5400000 becomes 16200000, and a full turn
  // leaves only its flip. The part with the unknown extension still gets image/png. A description
  // of one space gives an empty text and keeps the title from being used.
  const std::vector<Case> cases = {
      {"crop", inline_picture(R"(r:embed="rIdP")", R"(<a:srcRect l="10000" r="10000"/>)"),
       std::array<std::int32_t, 4>{10000, 0, 10000, 0}, std::nullopt, "image/png", "A hill"},
      {"crop that leaves nothing", inline_picture(R"(r:embed="rIdP")", R"(<a:srcRect l="50000" r="50000"/>)"),
       std::nullopt, std::nullopt, "image/png", "A hill"},
      {"turn", inline_picture(R"(r:embed="rIdP")", "", R"(<a:xfrm rot="-5400000"/>)"), std::nullopt,
       docx::Turn{16200000, false, false}, "image/png", "A hill"},
      {"full turn with a flip", inline_picture(R"(r:embed="rIdP")", "", R"(<a:xfrm rot="21600000" flipH="1"/>)"),
       std::nullopt, docx::Turn{0, true, false}, "image/png", "A hill"},
      {"full turn", inline_picture(R"(r:embed="rIdP")", "", R"(<a:xfrm rot="21600000"/>)"), std::nullopt,
       std::nullopt, "image/png", "A hill"},
      {"unknown extension", inline_picture(R"(r:embed="rIdX")"), std::nullopt, std::nullopt, "image/png", "A hill"},
      {"blank descr wins over title", inline_picture(R"(r:embed="rIdP")", "", "", R"(descr=" " title="T")"),
       std::nullopt, std::nullopt, "image/png", ""},
      {"title without descr", inline_picture(R"(r:embed="rIdP")", "", "", R"(title="T")"), std::nullopt,
       std::nullopt, "image/png", "T"},
  };
  for (const auto& c : cases) {
    auto doc = import_body("<w:p>" + c.drawing + "</w:p>", media_parts());
    ASSERT_EQ(doc.blocks.size(), 1u) << c.what;
    EXPECT_EQ(doc.blocks[0].crop, c.crop) << c.what;
    EXPECT_EQ(doc.blocks[0].turn, c.turn) << c.what;
    EXPECT_EQ(doc.blocks[0].mime, c.mime) << c.what;
    EXPECT_EQ(doc.blocks[0].alt, c.alt) << c.what;
  }
}

// VML gives sizes in points in its style, and at 96 pixels to 72 points 144pt by 72pt is 192 by 96
// pixels. Its crop is a fraction, so 0.1 becomes 10000, the same unit as a DrawingML crop.
TEST(ShapeImport, VmlPicturesSizesAndRules) {
  const std::string pict =
      R"(<w:r><w:pict xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office">)"
      R"(<v:shape style="width:144pt;height:72pt"><v:imagedata r:id="rIdP" cropleft="0.1"/></v:shape></w:pict></w:r>)";
  auto doc = import_body("<w:p>" + pict + "</w:p>", media_parts());
  ASSERT_EQ(doc.blocks.size(), 1u);
  EXPECT_FLOAT_EQ(doc.blocks[0].widthPx, 192);
  EXPECT_FLOAT_EQ(doc.blocks[0].heightPx, 96);
  EXPECT_EQ(doc.blocks[0].crop, (std::array<std::int32_t, 4>{10000, 0, 0, 0}));

  // 1e39 is past the largest float, about 3.4e38, so the width is infinite once held as one. The
  // picture itself must still come in.
  const std::string huge =
      R"(<w:r><w:pict xmlns:v="urn:schemas-microsoft-com:vml"><v:shape style="width:1e39pt;height:72pt"><v:imagedata r:id="rIdP"/></v:shape></w:pict></w:r>)";
  auto odd = import_body("<w:p>" + huge + "</w:p>", media_parts());
  ASSERT_EQ(odd.blocks.size(), 1u);
  EXPECT_EQ(odd.blocks[0].widthPx, 0) << "a size that is not finite does not count";

  // The o:hr mark makes this rectangle a horizontal rule, which becomes a block of its own in
  // spite of its width of 0.
  const std::string rule =
      R"(<w:r><w:pict xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office"><v:rect o:hr="t" style="width:0;height:1.5pt"/></w:pict></w:r>)";
  auto ruled = import_body("<w:p>" + rule + "</w:p>", media_parts());
  EXPECT_EQ(outline(ruled.blocks), (std::vector<std::string>{"rule:"}));
}

// A VML picture placed absolutely floats where its style says, with its w10:wrap; one in a
// group is placed in the group's coordinates and stays in the line.
TEST(ShapeImport, VmlPicturesPlacedAbsolutelyFloatAtTheirPlace) {
  const std::string ns = R"( xmlns:v="urn:schemas-microsoft-com:vml" xmlns:w10="urn:schemas-microsoft-com:office:word")";
  // The z-index is negative, yet the w10:wrap decides: this picture wraps tightly and does not go
  // behind the text. The margins of 36pt and 9pt are the 48 and 12 pixels expected below, measured
  // from the page and from the paragraph.
  const std::string placed = "<w:r><w:pict" + ns +
                             R"(><v:shape style="position:absolute;margin-left:36pt;margin-top:9pt;width:144pt;height:72pt;z-index:-3;)"
                             R"(mso-position-horizontal-relative:page;mso-position-vertical-relative:paragraph"><v:imagedata r:id="rIdP"/>)"
                             R"(<w10:wrap type="tight" side="right"/></v:shape></w:pict></w:r>)";
  auto doc = import_body("<w:p>" + text("Around") + placed + "</w:p>", media_parts());
  ASSERT_EQ(outline(doc.blocks), (std::vector<std::string>{"image:", "p:Around"}));
  ASSERT_TRUE(doc.blocks[0].wrap);
  EXPECT_EQ(doc.blocks[0].wrap->mode, "tight");
  EXPECT_EQ(doc.blocks[0].wrap->side, "right");
  EXPECT_EQ(doc.blocks[0].wrap->h, (docx::Pos{"page", "", 48}));
  EXPECT_EQ(doc.blocks[0].wrap->v, (docx::Pos{"paragraph", "", 12}));
  EXPECT_FLOAT_EQ(doc.blocks[0].widthPx, 192);

  // The same negative z-index as above but no w10:wrap, so only the z-index is left to say how the
  // picture stands to the text.
  const std::string behind = "<w:r><w:pict" + ns +
                             R"(><v:shape style="position:absolute;margin-left:0;margin-top:0;width:144pt;height:72pt;z-index:-3">)"
                             R"(<v:imagedata r:id="rIdP"/></v:shape></w:pict></w:r>)";
  auto back = import_body("<w:p>" + text("Over") + behind + "</w:p>", media_parts());
  ASSERT_FALSE(back.blocks.empty());
  // The picture's place among the blocks is not part of this check, so it is looked for by kind.
  const docx::Block* picture = nullptr;
  for (const auto& b : back.blocks)
    if (b.kind == "image") picture = &b;
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(picture->wrap);
  EXPECT_EQ(picture->wrap->mode, "behind") << "no w10:wrap: behind the text, by its z-index";

  // The shape's left of 100 counts in the group's own 2000 by 1000 units and is no distance on the
  // page, so its absolute position must not make it float.
  const std::string grouped = "<w:r><w:pict" + ns +
                              R"(><v:group style="width:144pt;height:72pt" coordsize="2000,1000"><v:shape style="position:absolute;left:100;top:0;width:1900;height:1000">)"
                              R"(<v:imagedata r:id="rIdP"/></v:shape></v:group></w:pict></w:r>)";
  auto group = import_body("<w:p>" + grouped + "</w:p>", media_parts());
  for (const auto& b : group.blocks) EXPECT_FALSE(b.wrap.has_value()) << b.kind;
}

// A box anchored in a paragraph becomes a block that holds its own blocks, with its place, wrap
// and size taken from the anchor as a floating picture's are.
TEST(ShapeImport, TextBoxesTakeWrapAndSize) {
  // The box is the Choice of an AlternateContent that has no fallback, so it comes in only if that
  // Choice is read.
  const std::string box =
      std::string("<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing") + kDrawingNs +
      R"(><wp:anchor distT="45720" distB="45720" distL="114300" distR="114300" simplePos="0" relativeHeight="5" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">)"
      R"(<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="page"><wp:posOffset>952500</wp:posOffset></wp:positionH>)"
      R"(<wp:positionV relativeFrom="paragraph"><wp:align>top</wp:align></wp:positionV><wp:extent cx="1905000" cy="762000"/>)"
      R"(<wp:wrapTopAndBottom/><wp:docPr id="3" name="Box"/><a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">)"
      R"(<wps:wsp><wps:spPr/><wps:txbx><w:txbxContent><w:p><w:r><w:t>Inside</w:t></w:r></w:p></w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp>)"
      R"(</a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice></mc:AlternateContent></w:r>)";
  auto doc = import_body("<w:p>" + text("Around") + box + "</w:p>");
  // It stands from its paragraph's top, so it goes before the paragraph's text.
  EXPECT_EQ(outline(doc.blocks), (std::vector<std::string>{"textbox:", "p:Around"}));
  ASSERT_EQ(doc.blocks.size(), 2u);
  const docx::Block& tb = doc.blocks[0];
  ASSERT_TRUE(tb.wrap);
  EXPECT_EQ(tb.wrap->mode, "top-bottom");
  // 952500 EMU from the page's edge is 100 pixels; the size further down is worked out the same
  // way, 1905000 by 762000 giving 200 by 80.
  EXPECT_EQ(tb.wrap->h, (docx::Pos{"page", "", 100}));
  EXPECT_EQ(tb.wrap->v, (docx::Pos{"paragraph", "top", 0}));
  EXPECT_FLOAT_EQ(tb.widthPx, 200);
  EXPECT_FLOAT_EQ(tb.heightPx, 80);
  // The text of the box belongs to the box and must not show up among the document's own blocks.
  EXPECT_EQ(outline(tb.blocks), (std::vector<std::string>{"p:Inside"}));
  EXPECT_EQ(doc.importNotes, std::vector<std::string>{}) << "the box's own shape is not counted as left out";
}

// How a text box keeps or fits its size, and where an absolutely placed VML one stands.
TEST(ShapeImport, TextBoxesKeepTheirSizeOrFitTheirTextAsWordSays) {
  // The anchor stays the same in all the DrawingML cases and body_pr varies, since the properties
  // of the text body say whether the box fits its text, wraps its lines and how far it sets them
  // in.
  auto drawing = [](const std::string& body_pr, const std::string& wrap = "<wp:wrapSquare wrapText=\"bothSides\"/>") {
    return std::string("<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing") + kDrawingNs +
           R"(><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="5" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">)"
           R"(<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>2160270</wp:posOffset></wp:positionH>)"
           R"(<wp:positionV relativeFrom="paragraph"><wp:posOffset>71755</wp:posOffset></wp:positionV><wp:extent cx="1799590" cy="701675"/>)" +
           wrap + R"(<wp:docPr id="3" name="Box"/><a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">)"
           R"(<wps:wsp><wps:spPr/><wps:txbx><w:txbxContent><w:p><w:r><w:t>Inside</w:t></w:r></w:p></w:txbxContent></wps:txbx>)" +
           body_pr + "</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice></mc:AlternateContent></w:r>";
  };
  // The place, size and line wrapping stand in the rectangle's style, the fit and the insets on
  // the v:textbox. What comes after the text box, such as a w10:wrap, goes into the rectangle.
  auto vml = [](const std::string& shape_style, const std::string& box_attrs, const std::string& after = "") {
    return "<w:r><w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:w10=\"urn:schemas-microsoft-com:office:word\">"
           "<v:rect style=\"" + shape_style + "\"><v:textbox " + box_attrs +
           "><w:txbxContent><w:p><w:r><w:t>Inside</w:t></w:r></w:p></w:txbxContent></v:textbox>" + after +
           "</v:rect></w:pict></w:r>";
  };
  // An empty fit means that the box grows with its text, and "fixed" that it keeps its size. The
  // insets are left, top, right, bottom in pixels.
  struct Case {
    const char* what;
    std::string run;
    std::string fit;
    bool no_wrap;
    std::vector<float> insets;
    std::optional<docx::Wrap> wrap;
  };
  // The DrawingML cases share this place: 2160270 and 71755 EMU are 226.8 and about 7.53 pixels.
  // The distances begin with top and bottom and end with the two sides, where 114300 EMU is 12
  // pixels.
  docx::Wrap at_offset{"square", "both", {0, 0, 12, 12}, {"column", "", 226.8f}, {"paragraph", "", 7.5333333f}, "{\"allowOverlap\":\"1\",\"layoutInCell\":\"1\",\"locked\":\"0\",\"relativeHeight\":\"5\",\"simplePos\":\"0\"}"};
  // Insets that are not given are 9.6 pixels at the sides and 4.8 above and below, also in VML,
  // and lIns="190500" replaces the left one alone with 20. VML insets are in points: 36pt is 48
  // pixels and 10.8pt is 14.4. A VML box without a fit setting is fixed. One that is placed
  // absolutely without a w10:wrap stands in front when its z-index is positive, and one in line
  // has no wrap.
  const Case cases[] = {
      {"LibreOffice's frame: no auto-fit, no insets", drawing(R"(<wps:bodyPr wrap="square" lIns="0" rIns="0" tIns="0" bIns="0" anchor="t"><a:noAutofit/></wps:bodyPr>)"),
       "fixed", false, {0, 0, 0, 0}, at_offset},
      {"fitted to its text, Word's insets", drawing(R"(<wps:bodyPr><a:spAutoFit/></wps:bodyPr>)"), "", false, {9.6f, 4.8f, 9.6f, 4.8f}, at_offset},
      {"lines that do not wrap", drawing(R"(<wps:bodyPr wrap="none" lIns="190500"><a:spAutoFit/></wps:bodyPr>)"), "", true, {20, 4.8f, 9.6f, 4.8f}, at_offset},
      {"a VML box fitted to its text, in front, centred on the page",
       vml("position:absolute;margin-left:0;margin-top:0;width:532pt;height:114.3pt;z-index:2;mso-wrap-distance-top:7.2pt;"
           "mso-position-horizontal:center;mso-position-horizontal-relative:page;mso-position-vertical:top;mso-position-vertical-relative:page",
           R"(style="mso-fit-shape-to-text:t" inset="36pt,0,10.8pt,0")"),
       "", false, {48, 0, 14.4f, 0}, docx::Wrap{"front", "", {9.6f, 0, 12, 12}, {"page", "center", 0}, {"page", "top", 0}, ""}},
      {"a VML box of fixed size, square wrap at an offset",
       vml("position:absolute;margin-left:170.1pt;margin-top:5.65pt;width:141.65pt;height:55.2pt;mso-wrap-style:square", "",
           "<w10:wrap type=\"square\" side=\"largest\"/>"),
       "fixed", false, {9.6f, 4.8f, 9.6f, 4.8f}, docx::Wrap{"square", "largest", {0, 0, 12, 12}, {"column", "", 226.8f}, {"paragraph", "", 7.5333333f}, ""}},
      {"a VML box in line", vml("width:150pt;height:75pt;mso-wrap-style:none", "inset=\"0,0,0,0\""), "fixed", true, {0, 0, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = import_body("<w:p>" + text("Around") + c.run + "</w:p>");
    const docx::Block* box = nullptr;
    for (const auto& b : doc.blocks)
      if (b.kind == "textbox") box = &b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::string(box->boxFit), c.fit);
    EXPECT_EQ(box->boxNoWrap, c.no_wrap);
    // The sizes must agree before the loop reads both lists by index.
    ASSERT_EQ(box->boxInsets.size(), c.insets.size());
    for (std::size_t i = 0; i < c.insets.size(); ++i) EXPECT_NEAR(box->boxInsets[i], c.insets[i], 0.01) << i;
    // This also covers the box in line, which must have no wrap; after it, a wrap in the case
    // means that the box has one to read.
    ASSERT_EQ(box->wrap.has_value(), c.wrap.has_value());
    if (c.wrap) {
      EXPECT_EQ(box->wrap->mode, c.wrap->mode);
      EXPECT_EQ(box->wrap->side, c.wrap->side);
      for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(box->wrap->dist[i], c.wrap->dist[i], 0.01) << i;
      EXPECT_EQ(box->wrap->h.from, c.wrap->h.from);
      EXPECT_EQ(box->wrap->h.align, c.wrap->h.align);
      EXPECT_NEAR(box->wrap->h.offset, c.wrap->h.offset, 0.01);
      EXPECT_EQ(box->wrap->v.from, c.wrap->v.from);
      EXPECT_EQ(box->wrap->v.align, c.wrap->v.align);
      EXPECT_NEAR(box->wrap->v.offset, c.wrap->v.offset, 0.01);
    }
    // The narrowest box is 141.65pt or about 189 pixels wide, so a width left in points would fall
    // below this floor.
    EXPECT_GT(box->widthPx, 180.0f);
  }
}

// A text box is painted as its file says: DrawingML's own fill and line, else its style's
// references; VML's colours and stroke, white and black where it says nothing.
TEST(ShapeImport, TextBoxesTakeTheirFillOutlineAndTextAnchorFromTheFile) {
  // The shape properties come with their own tags, so a case can pass an empty wps:spPr. The style
  // follows them and is left out by an empty text.
  auto drawing = [](const std::string& sp_pr, const std::string& style, const std::string& body_pr) {
    return std::string("<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing") + kDrawingNs +
           R"(><wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="2" behindDoc="1" locked="0" layoutInCell="0" allowOverlap="1">)"
           R"(<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>914400</wp:posOffset></wp:positionH>)"
           R"(<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx="1435100" cy="533400"/>)"
           R"(<wp:wrapTopAndBottom/><wp:docPr id="3" name="Frame"/><a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">)"
           "<wps:wsp><wps:cNvSpPr/>" + sp_pr + style + "<wps:txbx><w:txbxContent><w:p><w:r><w:t>Buoy B-7</w:t></w:r></w:p></w:txbxContent></wps:txbx>" +
           body_pr + "</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice></mc:AlternateContent></w:r>";
  };
  // The fill and stroke elements go in before the text box. The extra style is added to the
  // rectangle's own, which is where VML keeps the text's anchor.
  auto vml = [](const std::string& attrs, const std::string& inside, const std::string& style = "") {
    return "<w:r><w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:w10=\"urn:schemas-microsoft-com:office:word\">"
           "<v:rect style=\"position:absolute;width:113pt;height:42pt;" + style + "\" " + attrs + ">" + inside +
           "<v:textbox><w:txbxContent><w:p><w:r><w:t>Buoy B-7</w:t></w:r></w:p></w:txbxContent></v:textbox>"
           "<w10:wrap type=\"topAndBottom\"/></v:rect></w:pict></w:r>";
  };
  // Centres the text in a box of fixed size, for the DrawingML cases that vary only in paint.
  const std::string fixed = R"(<wps:bodyPr lIns="0" tIns="0" rIns="0" bIns="0" anchor="ctr"><a:noAutofit/></wps:bodyPr>)";
  const std::string prst = R"(<a:xfrm><a:off x="0" y="0"/><a:ext cx="1435100" cy="533400"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>)";
  // The word none means that the fill or line is known to be absent. A width of 0 stands for no
  // line, and an empty anchor for a file that gives none.
  struct Case {
    const char* what;
    std::string run;
    std::string fill, line;
    float width;
    std::string anchor;
  };
  const Case cases[] = {
      {"LibreOffice's frame, its text in the middle",
       drawing("<wps:spPr>" + prst + R"(<a:solidFill><a:srgbClr val="ffe699"/></a:solidFill><a:ln w="25400"><a:solidFill><a:srgbClr val="1f4e79"/></a:solidFill></a:ln></wps:spPr>)",
               R"(<wps:style><a:lnRef idx="0"/><a:fillRef idx="0"/><a:effectRef idx="0"/><a:fontRef idx="minor"/></wps:style>)", fixed),
       "FFE699", "1F4E79", 2.6667f, "ctr"},
      {"Word's text box: the theme's light colour, a thin black line",
       drawing("<wps:spPr>" + prst + R"(<a:solidFill><a:schemeClr val="lt1"/></a:solidFill><a:ln w="6350"><a:solidFill><a:prstClr val="black"/></a:solidFill></a:ln></wps:spPr>)",
               R"(<wps:style><a:lnRef idx="0"><a:scrgbClr r="0" g="0" b="0"/></a:lnRef><a:fillRef idx="0"><a:scrgbClr r="0" g="0" b="0"/></a:fillRef><a:effectRef idx="0"/><a:fontRef idx="minor"/></wps:style>)",
               "<wps:bodyPr anchor=\"b\"><a:spAutoFit/></wps:bodyPr>"),
       "FFFFFF", "000000", 0.6667f, "b"},
      {"a shape that leaves its paint to its style",
       drawing("<wps:spPr>" + prst + R"(<a:ln><a:prstDash val="dash"/></a:ln></wps:spPr>)",
               R"(<wps:style><a:lnRef idx="2"><a:srgbClr val="2F528F"/></a:lnRef><a:fillRef idx="1"><a:srgbClr val="4472C4"/></a:fillRef><a:effectRef idx="0"/><a:fontRef idx="minor"/></wps:style>)", fixed),
       "4472C4", "2F528F", 1.3333f, "ctr"},
      {"neither fill nor line", drawing("<wps:spPr>" + prst + "<a:noFill/><a:ln><a:noFill/></a:ln></wps:spPr>", "", fixed), "none", "none", 0, "ctr"},
      {"nothing said", drawing("<wps:spPr/>", "", "<wps:bodyPr/>"), "none", "none", 0, ""},
      {"VML's colours and a stroke of its own weight", vml(R"(fillcolor="#C6E0B4" strokecolor="#375623")", R"(<v:stroke weight="1.5pt"/>)"),
       "C6E0B4", "375623", 2, ""},
      {"LibreOffice's VML: a stroke in EMU, the text in the middle",
       vml(R"(fillcolor="#ffe699" stroked="t")", R"(<v:fill type="solid" color2="#001966"/><v:stroke color="#1f4e79" weight="25560" joinstyle="round"/>)",
           "v-text-anchor:middle"),
       "FFE699", "1F4E79", 2.6835f, "ctr"},
      {"VML that says nothing: white, a black line of three quarters of a point", vml("", ""), "FFFFFF", "000000", 1, ""},
      {"VML neither filled nor stroked", vml(R"(filled="f" stroked="f")", ""), "none", "none", 0, ""},
      {"VML whose fill and stroke are off", vml(R"(fillcolor="red")", R"(<v:fill on="false"/><v:stroke on="f"/>)"), "none", "none", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = import_body("<w:p>" + text("Harbour") + c.run + "</w:p>");
    const docx::Block* box = nullptr;
    for (const auto& b : doc.blocks)
      if (b.kind == "textbox") box = &b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::string(box->boxFill), c.fill);
    EXPECT_EQ(std::string(box->boxLine), c.line);
    // A box without a line may have no width at all, which counts as 0 here.
    EXPECT_NEAR(box->boxLineWidth.value_or(0), c.width, 0.01);
    EXPECT_EQ(std::string(box->boxAnchor), c.anchor);
  }
}

// The box stands inside a paragraph of the body and holds a table of its own, so a table is read
// while the outer paragraph is still open. The table after it in the body shows that the two are
// kept apart.
TEST(ShapeImport, ATableInATextBoxStaysATable) {
  // This box has no absolute position, so it does not float, and its block comes after the words
  // before it in the paragraph.
  const std::string box =
      "<w:r><w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:shape style=\"width:144pt;height:72pt\"><v:textbox><w:txbxContent>"
      "<w:p><w:r><w:t>Before</w:t></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:p><w:r><w:t>After</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
  auto doc = import_body("<w:p>" + text("Around") + box + "</w:p>" + "<w:tbl><w:tr><w:tc><w:p>" + text("body cell") +
                         "</w:p></w:tc></w:tr></w:tbl>");
  EXPECT_EQ(outline(doc.blocks), (std::vector<std::string>{"p:Around", "textbox:", "table:"}));
  ASSERT_GE(doc.blocks.size(), 2u);
  const docx::Block& tb = doc.blocks[1];
  // The order inside the box is kept, with the table between its two paragraphs and not moved out
  // to the body.
  EXPECT_EQ(outline(tb.blocks), (std::vector<std::string>{"p:Before", "table:", "p:After"}));
  ASSERT_EQ(tb.blocks.size(), 3u);
  ASSERT_EQ(tb.blocks[1].rows.size(), 1u);
  ASSERT_EQ(tb.blocks[1].rows[0].size(), 2u);
  // The second cell is read to show that the row kept its cells apart and did not run their text
  // together.
  EXPECT_EQ(quelt::test::run_texts(tb.blocks[1].rows[0][1].runs), "b");
  EXPECT_FLOAT_EQ(tb.widthPx, 192);
  ASSERT_EQ(doc.blocks.back().rows.size(), 1u);
  EXPECT_EQ(quelt::test::run_texts(doc.blocks.back().rows[0][0].runs), "body cell") << "a body table after the box is untouched";
}

// The five pictures name one part, yet each use takes its share of the budget, so naming the same
// part again does not get round the limit.
TEST(ShapeImport, EachPartIsReadOnceAndPicturesShareOneBudget) {
  std::string body = "<w:p>";
  for (int k = 0; k < 5; ++k) body += inline_picture();
  body += "</w:p>";
  // Three times the 16 characters of the picture's base64 is 48: the first three pictures use it
  // up and the other two are left out.
  docx::set_picture_budget(b64(kPng).size() * 3);
  auto doc = import_body(body, media_parts());
  // The budget outlives the import, so it is put back before the first assertion; one that failed
  // would leave the test early and the later tests with 48 bytes.
  docx::set_picture_budget(docx::kPictureBudget);
  EXPECT_EQ(outline(doc.blocks), (std::vector<std::string>{"image:", "image:", "image:"}));
  ASSERT_FALSE(doc.importNotes.empty());
  // The two pictures left out share one notice with their number, and no notice is given for each.
  EXPECT_EQ(doc.importNotes.back(),
            "2 pictures were left out: the document's pictures together take more than Tavlen reads from one file "
            "(512 MiB)");
}

// A part whose directory gives more than the budget has left is left out before it is
// read (here it could not be: its bytes are damaged), counted once per use; a smaller
// picture after it still comes in.
TEST(ShapeImport, APicturePastWhatTheBudgetLeftIsCountedBeforeItIsRead) {
  // 3012 bytes, or 4016 characters in base64, against the 16 of the small picture.
  const std::string big = kPng + std::string(3000, 'x');
  Parts parts = media_parts(R"(<Relationship Id="rIdB" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/big.png"/>)");
  parts.push_back({"word/media/big.png", big});
  const std::string body = "<w:p>" + inline_picture() + inline_picture(R"(r:embed="rIdB")") + inline_picture() +
                           inline_picture(R"(r:embed="rIdB")") + "</w:p>";
  // The package is put together by hand here because its bytes have to be changed before it is
  // read.
  parts.insert(parts.begin(), std::pair<std::string, std::string>("word/document.xml", quelt::test::document_xml(body)));
  std::string bytes = quelt::test::package_bytes(parts);
  // The large part's data, a byte of it changed: reading it would fail its check.
  const std::size_t name = bytes.find("word/media/big.png");
  ASSERT_NE(name, std::string::npos);
  // The two bytes before the name give the length of the header's extra field, low byte first. The
  // casts keep a byte above 127 from turning negative.
  const std::size_t extra = static_cast<unsigned char>(bytes[name - 2]) | static_cast<unsigned char>(bytes[name - 1]) << 8;
  // The name is 18 characters long and the extra field follows it, so this is the third byte of
  // the data. An exclusive or with a value other than 0 is sure to change it.
  bytes[name + 18 + extra + 2] ^= 0x55;
  // 32 for two small pictures and 2008 for half the large one make 2040. After the first small
  // picture 2024 are left: too few for the large one, whichever way its size is counted, and
  // enough for the second small one.
  docx::set_picture_budget(b64(kPng).size() * 2 + b64(big).size() / 2);
  quelt::test::ScratchDir dir;
  auto doc = docx::read_docx(dir.write("t.docx", bytes));
  // Put back before anything is asserted, as the budget would otherwise stay lowered for the tests
  // that follow.
  docx::set_picture_budget(docx::kPictureBudget);
  ASSERT_TRUE(doc.has_value()) << doc.error();
  EXPECT_EQ(outline(doc->blocks), (std::vector<std::string>{"image:", "image:"}));
  // The two images must both be the small picture, so neither can be a damaged large one.
  for (const auto& b : doc->blocks) EXPECT_EQ(b.data, b64(kPng));
  // The large part is used twice and counted twice, although it is a single part of the package.
  EXPECT_EQ(doc->importNotes, (std::vector<std::string>{"2 pictures were left out: the document's pictures together take "
                                                         "more than Tavlen reads from one file (512 MiB)"}));
}

// What a picture says it holds is read from its header; one past the bound is left out
// with a notice before it is encoded, whatever its bytes after the header.
TEST(ShapeImport, APictureOfTooManyPixelsIsLeftOut) {
  // Writes the n low bytes of v with the highest first: be(16, 2) gives the bytes 0 and 16.
  auto be = [](std::uint32_t v, int n) { std::string out; for (int k = n - 1; k >= 0; --k) out += static_cast<char>(v >> (8 * k) & 0xFF); return out; };
  // The lengths given with the literals are needed, since a string made from a literal alone would
  // end at its first zero byte.
  auto png = [&](std::uint32_t w, std::uint32_t h) { return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + be(w, 4) + be(h, 4) + std::string(8, '\0'); };
  // GIF stores its width and height in two bytes each with the low byte first, the other way round
  // from PNG and JPEG.
  auto gif = [&](std::uint16_t w, std::uint16_t h) { return std::string("GIF89a") + static_cast<char>(w & 0xFF) + static_cast<char>(w >> 8) + static_cast<char>(h & 0xFF) + static_cast<char>(h >> 8) + std::string(8, '\0'); };
  // The APP0 segment's length of 16 counts its own two bytes and the 14 after them, so a reader
  // has to step over it to reach the frame header. There the height comes before the width.
  auto jpeg = [&](std::uint16_t w, std::uint16_t h) {
    return std::string("\xFF\xD8\xFF\xE0", 4) + be(16, 2) + std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14) + std::string("\xFF\xC0", 2) + be(17, 2) + "\x08" + be(h, 2) + be(w, 2) + std::string(12, '\0');
  };
  // No value means that the header gives no size, which is something else than a picture of 0
  // pixels.
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::uint64_t> pixels;
  };
  // The products need 64 bits on the way: 65535 * 65535 is 4294836225, just below 2 to the 32nd,
  // and 60000 * 60000 is already past what a signed 32-bit number holds. The JPEG cut short ends
  // inside its first segment, before any size.
  const Case cases[] = {
      {"PNG", png(100, 50), 5000},
      {"PNG past the bound", png(20000, 20000), 400000000},
      {"GIF past the bound", gif(65535, 65535), 4294836225ull},
      {"JPEG after its APP0", jpeg(640, 480), 307200},
      {"JPEG past the bound", jpeg(60000, 60000), 3600000000ull},
      {"no header", std::string(64, '\0'), std::nullopt},
      {"a JPEG cut short", std::string("\xFF\xD8\xFF\xE0\x00\x10JF", 8), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(docx::declared_pixels(c.bytes), c.pixels);
    Parts parts = media_parts();
    // The second entry is word/media/p.png, the part that the inline picture names.
    parts[1].second = c.bytes;
    auto doc = import_body("<w:p>" + inline_picture() + "</w:p>", parts);
    // Worked out from the bound itself, so the expectation follows if the bound is changed. A
    // picture whose size cannot be read is not left out.
    const bool out = c.pixels && *c.pixels > docx::kMaxPicturePixels;
    EXPECT_EQ(outline(doc.blocks), out ? std::vector<std::string>{} : std::vector<std::string>{"image:"});
    const std::vector<std::string> told = {"1 picture was left out: drawing it would take more than Tavlen gives one picture (512 MiB)"};
    // A picture that comes in must leave no notice at all, so the whole list is compared and not
    // searched.
    EXPECT_EQ(doc.importNotes, out ? told : std::vector<std::string>{});
  }
}

}  // namespace

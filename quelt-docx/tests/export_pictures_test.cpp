// Pictures written as DrawingML runs, and their media parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/pictures.hpp"
#include "export/setup.hpp"
#include "export/state.hpp"
#include "export_test_support.hpp"
#include "preview/preview.hpp"
#include "quelt-container/src/base64.hpp"
#include "xmllint.hpp"

namespace export_test {
namespace {

// The model holds picture data as base64, while the media parts hold the raw bytes; tests use this
// to get from one to the other.
std::string b64(std::string_view bytes) {
  std::string out;
  quelt::container::base64_encode(bytes, out);
  return out;
}

// Only the leading bytes of these two are in the form of a real picture, which is enough for tests
// that look at types, names and sizes and never decode an image.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a png";
const std::string kBmp = "BM" + std::string(40, '\x01');

// Takes raw bytes and encodes them. A width or height left at 0 means that the picture states no
// size.
docx::Picture picture(std::string mime, std::string bytes, float w = 0, float h = 0) {
  docx::Picture p;
  p.mime = std::move(mime);
  p.data = b64(bytes);
  p.widthPx = w;
  p.heightPx = h;
  return p;
}

// The rows run in order against one relationship list and one media list, so each expected name
// and id depends on the rows before it.
TEST(ExportPictures, MediaPartsAreSharedByBytesAndExtension) {
  docx::ExportRels rels;
  docx::MediaList media;
  struct Case {
    std::string mime, bytes, name, rel;
  };
  // Same bytes and same extension reuse a part, but the PNG bytes declared as GIF get a second
  // one. An unknown type is settled by the leading bytes, so the BMP bytes find image3.bmp again;
  // bytes that tell nothing become png. Relationship ids start at rId10 and grow only with a new
  // part.
  const std::vector<Case> cases = {
      {"image/png", kPng, "image1.png", "rId10"},
      {"image/png", kPng, "image1.png", "rId10"},
      {"image/gif", kPng, "image2.gif", "rId11"},
      {"image/bmp", kBmp, "image3.bmp", "rId12"},
      {"image/x-unknown", kBmp, "image3.bmp", "rId12"},
      {"image/x-unknown", "no known bytes", "image4.png", "rId13"},
      {"", std::string("\xFF\xD8\xFF\xE0", 4), "image5.jpeg", "rId14"},
  };
  for (const auto& c : cases) {
    auto [name, rel] = docx::add_media_part_linked(c.bytes, c.mime, rels, media);
    EXPECT_EQ(name, c.name) << c.mime;
    EXPECT_EQ(rel, c.rel) << c.mime;
  }
  // Seven calls leave five parts, since rows two and five reused earlier ones.
  EXPECT_EQ(media.size(), 5u);
  EXPECT_EQ(media[2].bytes, kBmp) << "bytes are stored unchanged";
  // A fresh relationship list starts again at rId10 even though the media list already holds five
  // parts.
  docx::ExportRels header;
  EXPECT_EQ(docx::add_media_part_linked(kPng, "image/png", header, media),
            (std::pair<std::string, std::string>{"image1.png", "rId10"}))
      << "another part's list links the same media part";
  EXPECT_EQ(docx::media_content_type("bmp"), "image/bmp");
}

TEST(ExportPictures, InlineRunsWithSizeCropAndTurn) {
  struct Case {
    const char* what;
    docx::Picture pic;
    // Width of the text area in twips, the limit for the picture's width; one twip is 635 EMU, so
    // 9000 twips are 5715000 EMU.
    std::int64_t width;
    // Fragments that must each occur somewhere in the run; their order is not checked.
    std::vector<std::string> pieces;
  };
  // Changes a copy and returns it, so a row can set crop, turn or outline inside the table.
  auto with = [](docx::Picture p, auto change) {
    change(p);
    return p;
  };
  // One pixel is 9525 EMU, so 100 by 50 pixels give 952500 by 476250. Without a size the extent is
  // 480 by 320 pixels. A picture 1000 pixels wide is 9525000 EMU, more than the 5715000 available,
  // so both sides shrink by 0.6 and the height goes from 4762500 to 2857500. A negative text width
  // becomes 720 twips, which is 457200 EMU.
  const std::vector<Case> cases = {
      {"plain", picture("image/png", kPng, 100, 50), 9000,
       {R"(<wp:extent cx="952500" cy="476250"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:docPr id="1" name="Picture 1" descr=""/>)",
        R"(<pic:cNvPr id="1" name="image1.png" descr=""/>)", R"(<a:blip r:embed="rId10"/><a:stretch>)", "<a:xfrm><a:off"}},
      {"no size", picture("image/png", kPng), 9000, {R"(<wp:extent cx="4572000" cy="3048000"/>)"}},
      {"wider than the text", picture("image/png", kPng, 1000, 500), 9000,
       {R"(<wp:extent cx="5715000" cy="2857500"/>)"}},
      {"a negative text width counts as 720 twips", picture("image/png", kPng, 1000, 500), -5,
       {R"(<wp:extent cx="457200" cy="228600"/>)"}},
      {"crop and alt", with(picture("image/png", kPng, 10, 10), [](auto& p) {
         // A negative crop is kept as it is, and quotes and ampersands in the alternative text are
         // escaped because it ends up in an attribute.
         p.crop = std::array<std::int32_t, 4>{-5000, 0, 0, 0};
         p.alt = "a \"b\" & c";
       }),
       9000, {R"(<a:srcRect l="-5000" t="0" r="0" b="0"/>)", R"(descr="a &quot;b&quot; &amp; c")"}},
      {"turned a quarter", with(picture("image/png", kPng, 200, 100), [](auto& p) { p.turn = docx::Turn{-16200000, false, false}; }),
       9000, {R"(<wp:effectExtent l="0" t="476250" r="0" b="476250"/>)", R"(<a:xfrm rot="5400000">)"}},
      {"the file's own effect extent, turned or not", with(picture("image/png", kPng, 200, 100), [](auto& p) {
         // An effect extent that came with the picture wins over the one worked out from the turn.
         // That one is seen in the row before: -16200000 is -270 degrees and becomes 5400000, and
         // a picture of 200 by 100 pixels then sticks out by (1905000 - 952500) / 2 = 476250 EMU
         // above and below.
         p.turn = docx::Turn{5400000, false, false};
         p.effect = std::array<std::int32_t, 4>{19050, 9525, 57150, 38100};
       }),
       9000, {R"(<wp:effectExtent l="19050" t="9525" r="57150" b="38100"/>)"}},
      {"an outline", with(picture("image/png", kPng, 200, 100), [](auto& p) { p.line = "1F4E79"; p.lineWidth = 25400 / 9525.0f; }),
       9000, {R"(<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:ln w="25400"><a:solidFill><a:srgbClr val="1F4E79"/></a:solidFill></a:ln></pic:spPr>)"}},
      {"a full turn with a flip", with(picture("image/png", kPng, 20, 10), [](auto& p) { p.turn = docx::Turn{21600000, false, true}; }),
       9000, {R"(<wp:effectExtent l="0" t="0" r="0" b="0"/>)", R"(<a:xfrm flipV="1">)"}},
  };
  // State and lists are new for each row, so the expected ids stay docPr 1 and rId10 wherever a
  // row stands in the table.
  for (const auto& c : cases) {
    docx::DocxExportState state;
    docx::ExportRels rels;
    docx::MediaList media;
    const std::string run = docx::write_inline_picture(state, c.pic, c.width, rels, media);
    for (const auto& piece : c.pieces) EXPECT_TRUE(contains(run, piece)) << c.what << "\n" << run;
  }

  // Crops that leave nothing are dropped.
  for (auto crop : {std::array<std::int32_t, 4>{0, 0, 0, 0}, std::array<std::int32_t, 4>{49500, 0, 49500, 0}}) {
    // The second crop takes 49500 twice from a whole of 100000, so one percent would remain; it is
    // dropped just like the crop of four zeros.
    auto p = picture("image/png", kPng, 10, 10);
    p.crop = crop;
    docx::DocxExportState state;
    docx::ExportRels rels;
    docx::MediaList media;
    EXPECT_FALSE(contains(docx::write_inline_picture(state, p, 9000, rels, media), "srcRect"));
  }
}

TEST(ExportPictures, BadDataWritesNothingAndTakesNoNumber) {
  docx::DocxExportState state;
  docx::ExportRels rels;
  docx::MediaList media;
  // Three kinds of unusable data: none at all, base64 with a line break inside, and a length that
  // is not a multiple of four.
  for (std::string data : {std::string(), std::string("iVBO\nRw=="), std::string("abc")}) {
    docx::Picture p = picture("image/png", kPng);
    p.data = data;
    EXPECT_EQ(docx::write_inline_picture(state, p, 9000, rels, media), "");
  }
  EXPECT_TRUE(media.empty());
  // The same state is used again, and the first good picture still gets number 1, so the refused
  // ones took no number.
  EXPECT_TRUE(contains(docx::write_inline_picture(state, picture("image/png", kPng), 9000, rels, media), "docPr id=\"1\""));
}

TEST(ExportPictures, MetafilesTakeTheirNaturalSize) {
  // A header of 44 bytes, just long enough to include the signature at offset 40. Left and top of
  // the frame stay zero, so right and bottom are the width and height.
  std::string emf(44, '\0');
  // Writes a 32-bit value with its lowest byte first, the byte order of the metafile header.
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) emf[at + k] = static_cast<char>(v >> (8 * k) & 0xFF);
  };
  put(0, 1);
  // The frame is measured in hundredths of a millimetre: 2540 is one inch or 96 pixels, and 1270
  // is half an inch or 48 pixels.
  put(32, 2540);  // right: 25.4 mm
  put(36, 1270);  // bottom
  put(40, 0x464D4520);
  auto size = docx::metafile_size_px("image/x-emf", emf);
  ASSERT_TRUE(size);
  EXPECT_FLOAT_EQ(size->first, 96);
  EXPECT_FLOAT_EQ(size->second, 48);
  // No size comes back when the type is not a metafile, or when the bytes end at 40, before the
  // signature.
  EXPECT_FALSE(docx::metafile_size_px("image/png", emf));
  EXPECT_FALSE(docx::metafile_size_px("image/x-emf", emf.substr(0, 40)));

  docx::DocxExportState state;
  docx::ExportRels rels;
  docx::MediaList media;
  // With no size stated, the natural 96 by 48 pixels are used, which give 914400 by 457200 EMU.
  EXPECT_TRUE(contains(docx::write_inline_picture(state, picture("image/x-emf", emf), 9000, rels, media),
                       R"(<wp:extent cx="914400" cy="457200"/>)"));
  EXPECT_TRUE(contains(docx::write_inline_picture(state, picture("image/x-emf", emf, 96), 9000, rels, media),
                       R"(<wp:extent cx="914400" cy="3048000"/>)"))
      << "only a width given: the height is the default, not the metafile's";
}

TEST(ExportPictures, FloatingPicturesAndTextBoxesInAPackage) {
  const std::string png = b64(kPng);
  // The box's last block is a table, which the check for a closing paragraph depends on, and the
  // bitmap sits inside a paragraph's runs, so floating and inline pictures share one media list.
  auto d = doc(R"({"blocks":[
    {"kind":"image","mime":"image/png","data":")" + png + R"(","widthPx":100,"heightPx":50,
     "wrap":{"mode":"square","side":"left","dist":[0,0,12,12],"h":{"from":"page","align":"","offset":50},"v":{"from":"paragraph","align":"top","offset":0},
             "extra":"{\"relativeHeight\":\"251659264\",\"layoutInCell\":\"1\"}"}},
    {"kind":"p","runs":[{"text":"Next to the picture"},{"picture":{"mime":"image/bmp","data":")" + b64(kBmp) + R"(","widthPx":10,"heightPx":10}}]},
    {"kind":"textbox","widthPx":200,"heightPx":80,"wrap":{"mode":"tight","dist":[0,0,0,0],"h":{"from":"column","align":"right","offset":0},"v":{"from":"paragraph","align":"","offset":0}},
     "blocks":[{"kind":"p","runs":[{"text":"Boxed"}]},{"kind":"table","rows":[[{"runs":[{"text":"cell"}]}]]}]}
  ]})");
  auto list = entries(d);
  const std::string document = part(list, "word/document.xml");
  EXPECT_EQ(xmllint(document), "");
  EXPECT_TRUE(contains(document, R"(relativeHeight="251659264")"));
  // The offset of 50 pixels becomes 50 * 9525 = 476250 EMU.
  EXPECT_TRUE(contains(document, R"(<wp:positionH relativeFrom="page"><wp:posOffset>476250</wp:posOffset>)"));
  EXPECT_TRUE(contains(document, R"(<wp:wrapSquare wrapText="left"/><wp:docPr id="1" name="Picture 1")"));
  // The box follows two pictures, yet its number lies far above theirs, so the two kinds do not
  // meet in one docPr id.
  EXPECT_TRUE(contains(document, R"(<wp:docPr id="100003" name="Text Box 100003"/>)"));
  EXPECT_TRUE(contains(document, "<w:tbl>")) << "a table stays a table inside its box";
  EXPECT_TRUE(contains(document, "</w:tbl><w:p>")) << "the box's content ends with a paragraph";
  EXPECT_TRUE(has_part(list, "word/media/image1.png"));
  EXPECT_EQ(part(list, "word/media/image2.bmp"), kBmp);
  const std::string types = part(list, "[Content_Types].xml");
  EXPECT_TRUE(contains(types, R"(<Default Extension="bmp" ContentType="image/bmp"/>)"));
  const std::string rels = part(list, "word/_rels/document.xml.rels");
  EXPECT_EQ(count(rels, "media/image"), 2u);
}

// A text box goes back with its size, its place, how it fits its text and its paint.
TEST(ExportPictures, TextBoxesKeepTheirFitLinesAndInsets) {
  struct Case {
    const char* what;
    // Extra JSON members for the box. Each non-empty value must end with a comma, because widthPx
    // follows directly.
    std::string members;
    std::string body_pr;
    // Left out by rows that look only at the body properties; the search for it then succeeds on
    // its own.
    std::string paint = "";
  };
  // Insets are in pixels, and the defaults 91440 and 45720 equal 9.6 and 4.8 pixels. Each inset is
  // judged by itself: in [-1,1e30,3,4] the first two fall back to the defaults while 3 and 4
  // become 28575 and 38100. A line width of 2.6667 pixels gives 25400. Unusable colours, widths
  // and anchors also fall back one by one.
  const Case cases[] = {
      {"the editor's own box", "", R"(wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" anchor="t"><a:spAutoFit/>)",
       R"(<a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill><a:ln w="9525"><a:solidFill><a:srgbClr val="D5DBE6"/></a:solidFill></a:ln></wps:spPr>)"},
      {"a frame's own fill and line, its text in the middle",
       R"("boxFit":"fixed","boxInsets":[0,0,0,0],"boxFill":"FFE699","boxLine":"1F4E79","boxLineWidth":2.6667,"boxAnchor":"ctr",)",
       R"(lIns="0" tIns="0" rIns="0" bIns="0" anchor="ctr"><a:noAutofit/>)",
       R"(<a:solidFill><a:srgbClr val="FFE699"/></a:solidFill><a:ln w="25400"><a:solidFill><a:srgbClr val="1F4E79"/></a:solidFill></a:ln></wps:spPr>)"},
      {"a box with neither", R"("boxFill":"none","boxLine":"none","boxAnchor":"b",)", R"(anchor="b">)", "<a:noFill/><a:ln><a:noFill/></a:ln></wps:spPr>"},
      {"paint that is not a colour is the editor's", R"("boxFill":"#12","boxLine":"red","boxLineWidth":1e30,"boxAnchor":"middle",)", R"(anchor="t">)",
       R"(<a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill><a:ln w="9525">)"},
      {"a fixed box without insets", R"("boxFit":"fixed","boxInsets":[0,0,0,0],)", R"(wrap="square" lIns="0" tIns="0" rIns="0" bIns="0" anchor="t"><a:noAutofit/>)"},
      {"lines that do not wrap", R"("boxNoWrap":true,"boxInsets":[20,4.8,9.6,4.8],)", R"(wrap="none" lIns="190500" tIns="45720" rIns="91440" bIns="45720" anchor="t"><a:spAutoFit/>)"},
      {"insets out of range take Word's", R"("boxInsets":[-1,1e30,3,4],)", R"(lIns="91440" tIns="45720" rIns="28575" bIns="38100")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Size and place are the same in each row, so they must come out alike whatever the members
    // say.
    const std::string document = part(entries(doc(R"({"blocks":[{"kind":"textbox",)" + c.members +
                                                  R"("widthPx":189,"heightPx":73.7,"wrap":{"mode":"square","side":"both","dist":[0,0,7.5,7.5],)"
                                                  R"("h":{"from":"column","align":"","offset":226.8},"v":{"from":"paragraph","align":"","offset":7.5}},)"
                                                  R"("blocks":[{"kind":"p","runs":[{"text":"Boxed"}]}]}]})")),
                                      "word/document.xml");
    EXPECT_EQ(xmllint(document), "");
    EXPECT_TRUE(contains(document, c.body_pr)) << document;
    EXPECT_TRUE(contains(document, c.paint)) << document;
    EXPECT_TRUE(contains(document, R"(<wp:positionH relativeFrom="column"><wp:posOffset>2160270</wp:posOffset></wp:positionH>)"));
    // 189 * 9525 is 1800225 exactly, while 73.7 * 9525 is 701992.5 and is rounded up to 701993.
    EXPECT_TRUE(contains(document, R"(<wp:extent cx="1800225" cy="701993"/>)")) << document;
    EXPECT_TRUE(contains(document, R"(<wp:wrapSquare wrapText="bothSides"/>)"));
  }
}

}  // namespace
}  // namespace export_test

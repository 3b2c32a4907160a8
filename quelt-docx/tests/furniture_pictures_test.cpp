// Pictures and drawings in headers and footers: read from small Word files into image
// and shape blocks, and written back into the header parts with their own media.
#include <gtest/gtest.h>

#include "export/body.hpp"
#include "export/export.hpp"
#include "import/furniture.hpp"
#include "import/notices.hpp"
#include "shape/shape.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "preview_support.hpp"
#include "quelt-container/src/base64.hpp"
#include "xmllint.hpp"

namespace {

namespace docx = quelt::docx;
using quelt::test::import_parts;
using quelt::test::Parts;
using quelt::test::relationships;
using quelt::test::run_texts;

// Eight signature bytes plus the text "logo", twelve in all. There is no image data to decode
// behind it, so the pixel sizes the tests expect have to come from the markup around a picture,
// while its content is compared byte for byte.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "logo";

std::string b64(std::string_view bytes) {
  std::string out;
  quelt::container::base64_encode(bytes, out);
  return out;
}

// An EMF of 25.4 by 12.7 millimetres that draws one rectangle.
std::string emf() { return preview_testing::Emf(0, 0, 2540, 1270).add(42, preview_testing::dwords({1, 2, 30, 40})).end(); }

// Prefixes for the markup the tests build. hdr() puts them on the header's root, and the picture
// budget test puts them on a body of its own, so a fragment with a new prefix needs its
// declaration added here.
constexpr const char* kNs =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
    R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
    R"(xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" )"
    R"(xmlns:v="urn:schemas-microsoft-com:vml" )"
    R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
    R"(xmlns:o="urn:schemas-microsoft-com:office:office" )"
    R"(xmlns:w10="urn:schemas-microsoft-com:office:word" )"
    R"(xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape")";

// Content goes in unescaped as finished markup; the root element carries the namespace
// declarations, so fragments inside need none.
std::string hdr(const std::string& content) { return std::string("<w:hdr ") + kNs + ">" + content + "</w:hdr>"; }

// Returns a whole run, w:r included, so it can stand beside text() in a paragraph. `id` must match
// a relationship of the header part. The default extent is 100 by 50 pixels at 9525 EMU to the
// pixel (952500 / 9525 and 476250 / 9525); passing an empty extent leaves the element out, and the
// size must then come from the image itself.
std::string picture(std::string_view id, std::string_view extent = R"(<wp:extent cx="952500" cy="476250"/>)",
                    std::string_view descr = "Logo") {
  return std::string("<w:r><w:drawing><wp:inline>") + std::string(extent) + R"(<wp:docPr id="1" name="P" descr=")" +
         std::string(descr) +
         R"("/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic>)"
         R"(<pic:blipFill><a:blip r:embed=")" +
         std::string(id) + R"("/><a:stretch><a:fillRect/></a:stretch></pic:blipFill></pic:pic></a:graphicData></a:graphic>)"
                           "</wp:inline></w:drawing></w:r>";
}

// A blue ellipse of 100 by 100 pixels that refers to no relationship, so a header holding just
// this can have an empty relationships part. The save test looks for its colour, 2E74B5, to see
// that the drawing came back whole.
std::string shape_drawing() {
  return R"(<w:r><w:drawing><wp:inline><wp:extent cx="952500" cy="952500"/><wp:docPr id="2" name="S"/><a:graphic>)"
         R"(<a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:spPr>)"
         R"(<a:xfrm><a:off x="0" y="0"/><a:ext cx="952500" cy="952500"/></a:xfrm><a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom>)"
         R"(<a:solidFill><a:srgbClr val="2E74B5"/></a:solidFill></wps:spPr><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic>)"
         R"(</wp:inline></w:drawing></w:r>)";
}

std::string para(const std::string& runs) { return "<w:p>" + runs + "</w:p>"; }
// The text is not escaped, so it must not hold markup characters such as & or <.
std::string text(std::string_view t) { return "<w:r><w:t>" + std::string(t) + "</w:t></w:r>"; }

constexpr const char* kImage = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// A one-section document whose default header is `header` at `header_path`, with the
// header's relationships beside it and the media given.
Parts document(const std::string& header, const std::string& header_rels, Parts media = {},
               std::string header_path = "word/header1.xml") {
  // Drops the leading "word/", because a target is resolved from the folder of word/document.xml:
  // "word/sub/header1.xml" becomes "sub/header1.xml". A header_path must therefore begin with
  // "word/".
  const std::string target = header_path.substr(5);
  // The order matters: the picture budget test replaces the body as parts[0] and the body's
  // relationships as parts[1].
  Parts parts = {
      {"word/document.xml",
       quelt::test::document_xml(para(text("Body")) + R"(<w:sectPr><w:headerReference w:type="default" r:id="h1"/></w:sectPr>)")},
      {"word/_rels/document.xml.rels",
       relationships(R"(<Relationship Id="h1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target=")" +
                     target + "\"/>")},
      {header_path, hdr(header)},
  };
  // A part's relationships lie in a _rels folder beside it: "word/sub/header1.xml" gets
  // "word/sub/_rels/header1.xml.rels". Targets inside are resolved from the header's own folder,
  // which is why a header in word/sub names its logo "../media/logo.png".
  const auto slash = header_path.rfind('/');
  parts.emplace_back(header_path.substr(0, slash + 1) + "_rels/" + header_path.substr(slash + 1) + ".rels",
                     relationships(header_rels));
  for (auto& p : media) parts.push_back(std::move(p));
  return parts;
}

// An image relationship. The target is relative to the folder of the part that owns the
// relationships, not to the package root.
std::string rel(std::string_view id, std::string_view target) {
  return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + kImage + "\" Target=\"" + std::string(target) + "\"/>";
}

// Flattens blocks to short strings so a test can compare a header's whole content and order at
// once. A paragraph reading Acme becomes "p:Acme", a picture block "image", and a table row with a
// logo cell and a text cell "table|[picture]|Right".
std::vector<std::string> kinds(const std::vector<docx::Block>& blocks) {
  std::vector<std::string> out;
  for (const auto& b : blocks) {
    std::string shown = b.kind == "p" ? "p:" + run_texts(b.runs) : b.kind;
    // A table shows its cells, a picture in one as "[picture]".
    if (b.kind == "table")
      for (const auto& row : b.rows)
        for (const auto& cell : row) {
          // Cells are run together across rows with no mark between rows, so a table of two rows
          // of one cell looks the same as one row of two.
          shown += "|";
          for (const auto& r : cell.runs) shown += r.picture ? "[picture]" : r.text;
        }
    out.push_back(shown);
  }
  return out;
}

// The first header found, or null when the document has none. The pointer leads into `d`, so the
// document must outlive it; callers check for null with ASSERT_NE before reading on.
const docx::Furniture* header_of(const docx::Document& d) {
  for (const auto& f : d.furniture)
    if (f.role == "header") return &f;
  return nullptr;
}

TEST(FurniturePictures, PicturesAndDrawingsOfAHeaderComeInAsBlocks) {
  // `rels` and `media` are given apart so that a case can name a part that is not in the package,
  // and `path` moves the header to test how targets resolve.
  struct Case {
    const char* what;
    std::string header;
    std::string rels;
    Parts media;
    std::string path;
    std::vector<std::string> blocks;
  };
  const Parts png = {{"word/media/logo.png", kPng}};
  // A picture in line becomes a block of its own ahead of its paragraph's text, and a paragraph
  // left with nothing else gives no "p:" block. In a table the picture stays in its cell's runs
  // instead.
  const std::vector<Case> cases = {
      {"a logo before its line's text", para(picture("rIdL") + text("Acme Ltd")), rel("rIdL", "media/logo.png"), png,
       "word/header1.xml", {"image", "p:Acme Ltd"}},
      {"a logo alone", para(picture("rIdL")), rel("rIdL", "media/logo.png"), png, "word/header1.xml", {"image"}},
      {"a picture whose part is missing", para(picture("rIdL") + text("Acme")), rel("rIdL", "media/gone.png"), png,
       "word/header1.xml", {"p:Acme"}},
      {"a picture in a table row", "<w:tbl><w:tr><w:tc>" + para(picture("rIdL")) + "</w:tc><w:tc>" + para(text("Right")) +
           "</w:tc></w:tr></w:tbl>",
       // The picture stands in its cell, beside the next cell's text, as in Word.
       rel("rIdL", "media/logo.png"), png, "word/header1.xml", {"table|[picture]|Right"}},
      {"a shape kept whole", para(shape_drawing() + text("Beside")), "", {}, "word/header1.xml", {"shape", "p:Beside"}},
      {"a header in a folder of its own names its media from there", para(picture("rIdL")),
       rel("rIdL", "../media/logo.png"), png, "word/sub/header1.xml", {"image"}},
      // Word for the Mac gives a logo as a PDF picture, which needs its own drawing namespace,
      // and as a PNG in the fallback: the fallback is what shows.
      {"a choice needing what the reader does not read gives way to its fallback",
       para("<mc:AlternateContent><mc:Choice Requires=\"ma\">" + picture("rIdX") + "</mc:Choice><mc:Fallback>" + picture("rIdL") +
            "</mc:Fallback></mc:AlternateContent>" + text("Acme")),
       rel("rIdX", "media/logo.pdf") + rel("rIdL", "media/logo.png"), {{"word/media/logo.pdf", "%PDF-1.3"}, png[0]},
       "word/header1.xml", {"image", "p:Acme"}},
      {"a choice the reader reads hides its fallback",
       para("<mc:AlternateContent><mc:Choice Requires=\"wps\">" + shape_drawing() + "</mc:Choice><mc:Fallback>" +
            picture("rIdL") + "</mc:Fallback></mc:AlternateContent>"),
       rel("rIdL", "media/logo.png"), png, "word/header1.xml", {"shape"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case goes through the whole import from a package of its own, so shape numbering starts
    // afresh every time.
    auto d = import_parts(document(c.header, c.rels, c.media, c.path));
    ASSERT_TRUE(d) << d.error();
    const docx::Furniture* h = header_of(*d);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(kinds(h->blocks), c.blocks);
    // These checks hold for whatever images, pictures in cells and shapes a case yields, so a new
    // case needs no assertions of its own as long as it uses the same logo, size and alt text.
    for (const auto& b : h->blocks) {
      if (b.kind == "image") {
        EXPECT_EQ(b.mime, "image/png");
        EXPECT_EQ(b.data, b64(kPng));
        // 952500 EMU / 9525 = 100 pixels, and 476250 / 9525 = 50 for the height.
        EXPECT_FLOAT_EQ(b.widthPx, 100);
        EXPECT_FLOAT_EQ(b.heightPx, 50);
        EXPECT_EQ(b.alt, "Logo");
      }
      // Gathers the block's own runs and those of its cells, since a picture in a table is held by
      // a run and would be missed by the check on image blocks.
      std::vector<docx::Run> runs = b.runs;
      for (const auto& row : b.rows)
        for (const auto& cell : row) runs.insert(runs.end(), cell.runs.begin(), cell.runs.end());
      for (const auto& r : runs) {
        if (!r.picture) continue;
        EXPECT_EQ(r.picture->data, b64(kPng));
        EXPECT_FLOAT_EQ(r.picture->heightPx, 50);
        EXPECT_EQ(r.picture->alt, "Logo");
      }
      if (b.kind == "shape") {
        ASSERT_TRUE(b.shape);
        // The body is plain text, so the header's shape is the first drawing of the document and
        // takes number 1.
        EXPECT_EQ(b.shape->id, "shape1");
        EXPECT_TRUE(b.shape->svg.starts_with("data:image/svg+xml;base64,"));
        EXPECT_TRUE(b.shape->xml.starts_with("<w:drawing"));
        EXPECT_FLOAT_EQ(b.widthPx, 100);
      }
    }
    // Holds for the missing picture as well: its text is kept and no notice speaks of headers and
    // footers.
    for (const auto& n : d->importNotes) EXPECT_EQ(n.find("headers and footers"), std::string::npos) << n;
  }
}

TEST(FurniturePictures, PicturesAndShapesInLineTakeTheirParagraphsAlignment) {
  // One centred paragraph with a picture and a shape but no words: it gives two blocks and no
  // paragraph block, so the alignment can survive only on the blocks themselves.
  const std::string centred = "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" + picture("rIdL") + shape_drawing() + "</w:p>";
  // The second paragraph has no w:jc, which shows that the centring of the first does not carry
  // over: its image and its text both have an empty alignment.
  auto d = import_parts(document(centred + para(picture("rIdL") + text("Left")), rel("rIdL", "media/logo.png"),
                                 {{"word/media/logo.png", kPng}}));
  ASSERT_TRUE(d) << d.error();
  const docx::Furniture* h = header_of(*d);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(kinds(h->blocks), (std::vector<std::string>{"image", "shape", "image", "p:Left"}));
  std::vector<std::string> aligns;
  for (const auto& b : h->blocks) aligns.push_back(b.align);
  EXPECT_EQ(aligns, (std::vector<std::string>{"center", "center", "", ""}));
}

// A floating logo keeps where its anchor puts it, read and saved; a VML one too.
TEST(FurniturePictures, AFloatingPictureKeepsItsPlace) {
  // Not behind the text and with no wrapping, which reads as mode "front". The offsets are 5114925
  // / 9525 = 537 pixels across and -95250 / 9525 = -10 down, so a negative offset must be kept
  // too.
  const std::string anchored =
      R"(<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="251663360" )"
      R"(behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>)"
      R"(<wp:positionH relativeFrom="column"><wp:posOffset>5114925</wp:posOffset></wp:positionH>)"
      R"(<wp:positionV relativeFrom="paragraph"><wp:posOffset>-95250</wp:posOffset></wp:positionV>)"
      R"(<wp:extent cx="952500" cy="476250"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapNone/><wp:docPr id="4" name="Logo" descr="Logo"/>)"
      R"(<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:blipFill><a:blip r:embed="rIdL"/>)"
      R"(<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>)";
  // The same kind of placement in VML, measured in points at 96 / 72 pixels each: 300pt is 400
  // pixels and 6pt is 8. The negative z-index is what puts it behind the text.
  const std::string vml =
      R"(<w:r><w:pict><v:shape style="position:absolute;margin-left:300pt;margin-top:6pt;width:75pt;height:37.5pt;z-index:-1;)"
      R"(mso-position-horizontal-relative:margin;mso-position-vertical-relative:page"><v:imagedata r:id="rIdL" o:title=""/></v:shape></w:pict></w:r>)";
  struct Case {
    const char* what;
    std::string run;
    docx::Pos h, v;
    std::string mode;
  };
  // A position is what it is measured from, a named alignment, and an offset in pixels. The
  // alignment is empty here because both pictures are placed by offset.
  const Case cases[] = {
      {"DrawingML", anchored, {"column", "", 537}, {"paragraph", "", -10}, "front"},
      {"VML", vml, {"margin", "", 400}, {"page", "", 8}, "behind"},
  };
  // Each case is read, saved and read again, and the second reading is compared with the first, so
  // a loss in either direction shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto first = import_parts(document(para(c.run + text("Acme")), rel("rIdL", "media/logo.png"), {{"word/media/logo.png", kPng}}));
    ASSERT_TRUE(first) << first.error();
    const docx::Furniture* h = header_of(*first);
    ASSERT_NE(h, nullptr);
    // The floating picture still comes out as a block before the text of the paragraph it is
    // anchored in.
    ASSERT_EQ(kinds(h->blocks), (std::vector<std::string>{"image", "p:Acme"}));
    ASSERT_TRUE(h->blocks[0].wrap);
    EXPECT_EQ(h->blocks[0].wrap->mode, c.mode);
    EXPECT_EQ(h->blocks[0].wrap->h, c.h);
    EXPECT_EQ(h->blocks[0].wrap->v, c.v);

    auto package = docx::write_docx_package(*first, export_test::kTime);
    ASSERT_TRUE(package) << package.error();
    std::string header;
    for (const auto& [name, bytes] : export_test::unzip(*package))
      if (name == "word/header1.xml") header = bytes;
    // Expected of both cases: the picture that came in as VML is written as a DrawingML anchor.
    EXPECT_NE(header.find("<wp:anchor"), std::string::npos) << header;
    EXPECT_EQ(xmllint(header), "");
    // Holds the saved package as a file, because read_docx takes a path. It is declared before the
    // reading so that the folder lasts until the end of the case.
    quelt::test::ScratchDir dir;
    auto second = docx::read_docx(dir.write("again.docx", *package));
    ASSERT_TRUE(second) << second.error();
    const docx::Furniture* again = header_of(*second);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(kinds(again->blocks), (std::vector<std::string>{"image", "p:Acme"}));
    ASSERT_TRUE(again->blocks[0].wrap);
    EXPECT_EQ(again->blocks[0].wrap->h, h->blocks[0].wrap->h);
    EXPECT_EQ(again->blocks[0].data, b64(kPng));
  }
}

// The unread-parts notice names a header's picture only when nothing shows it in its place.
TEST(FurniturePictures, AFallbacksPictureIsNoLossBesideTheChoiceDrawnButAPassedOverChoicesIs) {
  // A rectangle filled with the picture rIdA. It is a bare w:drawing without a run, since
  // alternate() adds the run around both branches.
  const std::string filled =
      R"(<w:drawing><wp:inline><wp:extent cx="952500" cy="476250"/><wp:docPr id="3" name="Filled"/><a:graphic>)"
      R"(<a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:spPr>)"
      R"(<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:blipFill><a:blip r:embed="rIdA"/><a:stretch/></a:blipFill></wps:spPr>)"
      R"(<wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:inline></w:drawing>)";
  // The VML twin of the shape, filled with another picture, rIdB, so that a notice would tell
  // which of the two went unread.
  const std::string vml = R"(<w:pict><v:rect style="width:75pt;height:37.5pt"><v:fill r:id="rIdB" type="frame"/></v:rect></w:pict>)";
  // Puts w:r outside the choice and the fallback. picture() brings a run of its own, which
  // drawing_of strips first: 5 characters of "<w:r>" at the front and 6 of "</w:r>" at the end, 11
  // in all.
  const auto alternate = [](std::string_view requires_value, const std::string& choice, const std::string& fallback) {
    return "<w:r><mc:AlternateContent><mc:Choice Requires=\"" + std::string(requires_value) + "\">" + choice +
           "</mc:Choice><mc:Fallback>" + fallback + "</mc:Fallback></mc:AlternateContent></w:r>";
  };
  // A picture's run without its w:r.
  const auto drawing_of = [](const std::string& run) { return run.substr(5, run.size() - 11); };
  struct Case {
    const char* what;
    std::string run;
    std::vector<std::string> notes;
  };
  // In the first case the shape is drawn from its choice, so the fallback's b.png counts as no
  // loss. In the second the reader does not know "ma" and shows b.png from the fallback; a.pdf is
  // shown nowhere, so it is named.
  const std::vector<Case> cases = {
      {"a shape drawn from its choice", alternate("wps", filled, vml), {}},
      {"a Mac PDF logo passed over for its fallback", alternate("ma", drawing_of(picture("rIdA")), drawing_of(picture("rIdB"))),
       {"1 part of the file was not read, so it is not in the saved file: word/media/a.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's label decides the file name: one containing "PDF" gets media/a.pdf, others
    // media/a.png. Rewording a label can therefore change what the case tests.
    const std::string a = std::string(c.what).find("PDF") != std::string::npos ? "media/a.pdf" : "media/a.png";
    auto d = import_parts(document(para(c.run + text("Acme")), rel("rIdA", a) + rel("rIdB", "media/b.png"),
                                   {{"word/" + a, kPng}, {"word/media/b.png", kPng + "b"}}));
    ASSERT_TRUE(d) << d.error();
    // Compares the whole list, so an extra notice fails the test as much as a missing one.
    EXPECT_EQ(d->importNotes, c.notes);
  }
}

TEST(FurniturePictures, AMetafileLogoGetsItsSizeAndPreviewAndIsNotToldOf) {
  // The empty extent leaves the drawing without a size, so the import has to take it from the
  // metafile.
  auto d = import_parts(document(para(picture("rIdE", "")), rel("rIdE", "media/logo.emf"), {{"word/media/logo.emf", emf()}}));
  ASSERT_TRUE(d) << d.error();
  const docx::Furniture* h = header_of(*d);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->blocks.size(), 1u);
  const docx::Block& b = h->blocks[0];
  EXPECT_EQ(b.mime, "image/x-emf");
  // 25.4 mm is one inch, 96 pixels, and 12.7 mm is half of that, 48. The small tolerance allows
  // for rounding in the conversion.
  EXPECT_NEAR(b.widthPx, 96, 0.01);
  EXPECT_NEAR(b.heightPx, 48, 0.01);
  // The stored type stays image/x-emf; the SVG is a separate preview beside the original data.
  EXPECT_TRUE(b.preview.starts_with("data:image/svg+xml")) << b.preview.substr(0, 40);
  for (const auto& n : d->importNotes) EXPECT_EQ(n.find("cannot show"), std::string::npos) << n;
}

TEST(FurniturePictures, ShapesBeyondTheLimitAreCountedAndTheirPicturesRead) {
  std::string runs;
  // Two more than are kept, all in one paragraph followed by the text "x", so the shapes come
  // first among the blocks and the paragraph last.
  for (std::size_t k = 0; k < docx::kMaxFurnitureShapes + 2; ++k) runs += shape_drawing();
  auto d = import_parts(document(para(runs + text("x")), ""));
  ASSERT_TRUE(d) << d.error();
  const docx::Furniture* h = header_of(*d);
  ASSERT_NE(h, nullptr);
  std::size_t shapes = 0;
  for (const auto& b : h->blocks) shapes += b.kind == "shape";
  EXPECT_EQ(shapes, docx::kMaxFurnitureShapes);
  // The last block is the paragraph "x": text after the limit is still read, and no shape over the
  // limit is attached to it.
  EXPECT_EQ(h->blocks.back().shape, std::nullopt);
  bool told = false;
  // The sentence must match in full. It spells out the limit as 50, so a change to
  // kMaxFurnitureShapes needs a change here, and the 2 is the excess added above.
  for (const auto& n : d->importNotes)
    told = told || n == "2 shapes were in headers and footers left out: Tavlen keeps the first 50 shapes there";
  EXPECT_TRUE(told);
  // Ids go on from the body's drawings and never repeat.
  EXPECT_EQ(h->blocks.front().shape->id, "shape1");
  // The kept shapes are numbered without gaps, so with 50 of them the one at index 49 is
  // "shape50".
  EXPECT_EQ(h->blocks[shapes - 1].shape->id, "shape" + std::to_string(shapes));
}

// A text box holding one line is kept without a word; one too large to keep is dropped and named
// in a notice, while the import itself still succeeds.
TEST(FurniturePictures, AHeaderTextBoxPastWhatIsKeptIsToldOf) {
  struct Case {
    std::size_t paragraphs;
    bool drawn;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {1, true, {}},
      // Past 4 MiB no fragment of it is kept: it is left out, and said to be.
      {100000, false, {"1 shape was in headers and footers left out, with any text inside: Tavlen keeps a shape there "
                       "when it has no text, or only a page number"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paragraphs);
    std::string inner;
    // A paragraph comes to about 62 bytes of markup, so 100000 of them make roughly 6.2 million
    // bytes, well over 4 MiB (4194304).
    for (std::size_t k = 0; k < c.paragraphs; ++k) inner += para(text("Line " + std::to_string(k) + " of the box's text."));
    const std::string box =
        R"(<w:r><w:drawing><wp:inline><wp:extent cx="952500" cy="952500"/><wp:docPr id="2" name="T"/><a:graphic>)"
        R"(<a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:cNvSpPr txBox="1"/>)"
        R"(<wps:spPr><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></wps:spPr><wps:txbx><w:txbxContent>)" +
        inner + R"(</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)";
    // Makes sure the large case really passes the limit. Without this, shortening the line of text
    // could leave a box that fits, and the test would no longer try what it is for.
    if (!c.drawn) ASSERT_GT(box.size(), 4u << 20);
    auto d = import_parts(document(para(box + text("Acme")), ""));
    ASSERT_TRUE(d) << d.error();
    const docx::Furniture* h = header_of(*d);
    ASSERT_NE(h, nullptr);
    std::size_t shapes = 0;
    for (const auto& b : h->blocks) shapes += b.kind == "shape";
    EXPECT_EQ(shapes, c.drawn ? 1u : 0u);
    EXPECT_EQ(d->importNotes, c.notes);
  }
}

TEST(FurniturePictures, HeaderPicturesShareTheImportsPictureBudget) {
  // Room for one copy of the logo: the body's takes it, the header's is left out and told of.
  const std::string body_picture =
      R"(<w:p><w:r><w:drawing><wp:inline><wp:extent cx="952500" cy="476250"/><wp:docPr id="9" name="B"/><a:graphic>)"
      R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:blipFill>)"
      R"(<a:blip r:embed="rIdB"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)";
  // The two pictures differ in bytes as well as in name, so the header's logo cannot pass as a
  // second use of the body's picture.
  Parts parts = document(para(picture("rIdL") + text("Acme")), rel("rIdL", "media/logo.png"),
                         {{"word/media/logo.png", kPng}, {"word/media/body.png", kPng + "body"}});
  // The body is written out here with kNs because its picture needs the drawing prefixes. The
  // header reference must be repeated, or the header would not be reached at all.
  parts[0].second = std::string("<w:document ") + kNs + "><w:body>" + body_picture +
                    R"(<w:sectPr><w:headerReference w:type="default" r:id="h1"/></w:sectPr></w:body></w:document>)";
  // Replaces the body's relationships as a whole, so h1 has to be listed again beside the new
  // rIdB.
  parts[1].second = relationships(
      R"(<Relationship Id="h1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>)" +
      rel("rIdB", "media/body.png"));
  // The body's picture is 16 bytes, 24 characters in base64, which makes the budget 28. That
  // leaves 4, and the 12-byte logo needs 16.
  docx::set_picture_budget(b64(kPng + "body").size() + 4);
  auto d = import_parts(parts);
  // Put back straight after the import and before the first ASSERT, which returns from the test
  // when it fails; a later test would otherwise run with the small budget.
  docx::set_picture_budget(docx::kPictureBudget);
  ASSERT_TRUE(d) << d.error();
  ASSERT_FALSE(d->blocks.empty());
  const docx::Furniture* h = header_of(*d);
  ASSERT_NE(h, nullptr);
  // The logo is dropped but the text of its paragraph stays.
  EXPECT_EQ(kinds(h->blocks), (std::vector<std::string>{"p:Acme"}));
  bool told = false;
  for (const auto& n : d->importNotes) told = told || n.starts_with("1 picture was in headers and footers left out");
  EXPECT_TRUE(told);
}

// A crop read after a paragraph was emitted belongs to no picture, not to a drawing
// pending in the next paragraph.
TEST(FurniturePictures, ACropAfterItsParagraphGoesNowhere) {
  docx::FurnitureServices services;
  services.media = [](std::string_view) { return std::optional<std::pair<std::string, std::string>>({"image/png", "AA=="}); };
  // Answers for shapes alone. For a picture's fragment it returns nothing, and the picture is made
  // from the media service instead.
  services.drawing = [](std::string_view fragment) -> std::optional<docx::Block> {
    if (fragment.find("wps:wsp") == std::string_view::npos) return std::nullopt;
    docx::Block b = docx::new_block();
    b.kind = "shape";
    return b;
  };
  // By the time the stray a:srcRect is met, the first paragraph's image is already out and the
  // second paragraph's shape is waiting. The crop stands outside both drawings, so neither may
  // take it.
  const std::string part = hdr(para(picture("rIdL")) + "<w:p>" + shape_drawing() + R"(<a:srcRect l="10000"/>)" + text("x") + "</w:p>");
  const auto blocks = docx::read_furniture_blocks(part, services);
  ASSERT_EQ(kinds(blocks), (std::vector<std::string>{"image", "shape", "p:x"}));
  EXPECT_EQ(blocks[1].crop, std::nullopt);
}

// Reads, saves and reads again a header with a picture, text and a shape in two paragraphs,
// checking the package in between.
TEST(FurniturePictures, AHeaderLogoAndShapeSurviveASave) {
  auto first = import_parts(document(para(picture("rIdL") + text("Acme Ltd")) + para(shape_drawing()),
                                     rel("rIdL", "media/logo.png"), {{"word/media/logo.png", kPng}}));
  ASSERT_TRUE(first) << first.error();
  auto package = docx::write_docx_package(*first, export_test::kTime);
  ASSERT_TRUE(package) << package.error();
  std::string header_rels;
  bool media = false;
  for (const auto& [name, bytes] : export_test::unzip(*package)) {
    // Covers the package's XML and relationship parts in general, not the header alone.
    if (name.ends_with(".xml") || name.ends_with(".rels")) EXPECT_EQ(xmllint(bytes), "") << name;
    if (name == "word/_rels/header1.xml.rels") header_rels = bytes;
    // Finds the logo by its bytes, as the writer is free to name the media file as it likes.
    if (name.starts_with("word/media/") && bytes == kPng) media = true;
  }
  EXPECT_TRUE(media) << "the logo's bytes are in the package";
  EXPECT_NE(header_rels.find("media/"), std::string::npos) << header_rels;
  quelt::test::ScratchDir dir;
  auto second = docx::read_docx(dir.write("again.docx", *package));
  ASSERT_TRUE(second) << second.error();
  const docx::Furniture* a = header_of(*first);
  const docx::Furniture* b = header_of(*second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Comparing the two readings shows that nothing was lost or moved; the literal list that follows
  // rules out both being wrong in the same way.
  EXPECT_EQ(kinds(a->blocks), kinds(b->blocks));
  ASSERT_EQ(kinds(b->blocks), (std::vector<std::string>{"image", "p:Acme Ltd", "shape"}));
  EXPECT_EQ(b->blocks[0].data, a->blocks[0].data);
  EXPECT_FLOAT_EQ(b->blocks[0].widthPx, 100);
  EXPECT_EQ(b->blocks[0].alt, "Logo");
  ASSERT_TRUE(b->blocks[2].shape);
  EXPECT_NE(b->blocks[2].shape->xml.find("2E74B5"), std::string::npos);
}

// A shape filled with a picture, DrawingML or VML, shows the picture in its preview, is
// told of by no notice, and goes back to Word with the picture in the header's own part.
TEST(FurniturePictures, AShapeFilledWithAPictureShowsItAndKeepsItInTheSavedHeader) {
  // 160 by 40 pixels (1524000 / 9525 and 381000 / 9525). The picture is reached through the
  // shape's fill and not through a pic:pic element, so it has to be found inside the drawing.
  const std::string drawingml =
      R"(<w:r><w:drawing><wp:inline><wp:extent cx="1524000" cy="381000"/><wp:docPr id="3" name="Filled"/><a:graphic>)"
      R"(<a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:spPr>)"
      R"(<a:xfrm><a:off x="0" y="0"/><a:ext cx="1524000" cy="381000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>)"
      R"(<a:blipFill><a:blip r:embed="rIdF"/><a:stretch><a:fillRect/></a:stretch></a:blipFill></wps:spPr><wps:bodyPr/></wps:wsp>)"
      R"(</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)";
  const std::string vml = R"(<w:r><w:pict><v:rect style="width:60pt;height:30pt"><v:fill r:id="rIdF" type="frame"/></v:rect></w:pict></w:r>)";
  // The marker is the text that stands right before the relationship id in the saved header. It
  // differs by case because a VML shape goes back as VML.
  for (const auto& [what, run, marker] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"DrawingML", drawingml, "<a:blip r:embed=\""}, {"VML", vml, "<v:fill r:id=\""}}) {
    SCOPED_TRACE(what);
    auto first = import_parts(document(para(run + text("Acme")), rel("rIdF", "media/fill.png"), {{"word/media/fill.png", kPng}}));
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->importNotes, std::vector<std::string>{}) << "nothing was left out";
    const docx::Furniture* h = header_of(*first);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(kinds(h->blocks), (std::vector<std::string>{"shape", "p:Acme"}));
    ASSERT_TRUE(h->blocks[0].shape);
    // The shape carries the bytes of its fill along, which is what lets the save write them out
    // again.
    ASSERT_EQ(h->blocks[0].shape->media.size(), 1u);
    std::string svg;
    const std::string& url = h->blocks[0].shape->svg;
    // The preview is a data URL, so what follows the first comma is the SVG in base64.
    ASSERT_TRUE(quelt::container::base64_decode(std::string_view(url).substr(url.find(',') + 1), svg));
    EXPECT_NE(svg.find("<pattern"), std::string::npos) << svg;
    EXPECT_NE(svg.find("data:image/png;base64," + b64(kPng)), std::string::npos) << "the picture itself is drawn";

    auto package = docx::write_docx_package(*first, export_test::kTime);
    ASSERT_TRUE(package) << package.error();
    std::string header, header_rels;
    std::vector<std::pair<std::string, std::string>> files = export_test::unzip(*package);
    for (const auto& [name, bytes] : files) {
      if (name == "word/header1.xml") header = bytes;
      if (name == "word/_rels/header1.xml.rels") header_rels = bytes;
    }
    // From here the test follows the saved reference as a reader would: the id in the header, the
    // relationship with that id, its target, and the bytes of that part.
    const auto at = header.find(marker);
    ASSERT_NE(at, std::string::npos) << header;
    // The id runs from the end of the marker to the next quote. An id of rId7, for example, is cut
    // out of r:id="rId7" without its quotes.
    const std::string id = header.substr(at + marker.size(), header.find('"', at + marker.size()) - at - marker.size());
    // The closing quote is part of the search, so rId1 does not match rId10.
    const auto rel_at = header_rels.find("Id=\"" + id + "\"");
    ASSERT_NE(rel_at, std::string::npos) << id << " in " << header_rels;
    // 8 is the length of Target=" with its quote. The search starts at the id, so it relies on
    // Target coming after Id in the relationship.
    const auto target_at = header_rels.find("Target=\"", rel_at) + 8;
    const std::string target = header_rels.substr(target_at, header_rels.find('"', target_at) - target_at);
    bool media = false;
    // The target is relative to the header's folder, so "word/" goes in front before it is
    // compared with the package's names.
    for (const auto& [name, bytes] : files) media = media || (name == "word/" + target && bytes == kPng);
    EXPECT_TRUE(media) << target << " holds the picture";

    quelt::test::ScratchDir dir;
    auto second = docx::read_docx(dir.write("again.docx", *package));
    ASSERT_TRUE(second) << second.error();
    const docx::Furniture* again = header_of(*second);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(kinds(again->blocks), (std::vector<std::string>{"shape", "p:Acme"}));
    EXPECT_EQ(again->blocks[0].shape->media.size(), 1u);
    EXPECT_EQ(second->importNotes, std::vector<std::string>{});
  }
}

// Word's watermark: a WordArt VML shape in a content control of a header with no words.
std::string watermark() {
  // The shape is centred on the margins both ways and has a negative z-index, which the test below
  // expects to read back as its placement. The word in its v:textpath is what that test looks for
  // in the saved header.
  return R"(<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val="Watermarks"/><w:docPartUnique/></w:docPartObj></w:sdtPr>)"
         R"(<w:sdtContent><w:p><w:pPr><w:pStyle w:val="Header"/></w:pPr><w:r><w:rPr><w:noProof/></w:rPr><w:pict>)"
         R"(<v:shapetype id="_x0000_t136" coordsize="21600,21600" o:spt="136" path="m@7,l@8,m@5,21600l@6,21600e"><v:textpath on="t" fitshape="t"/></v:shapetype>)"
         R"(<v:shape id="PowerPlusWaterMarkObject1" type="#_x0000_t136" style="position:absolute;margin-left:0;margin-top:0;width:400pt;height:100pt;rotation:315;)"
         R"(z-index:-251658752;mso-position-horizontal:center;mso-position-horizontal-relative:margin;mso-position-vertical:center;mso-position-vertical-relative:margin" )"
         R"(fillcolor="silver" stroked="f"><v:fill opacity=".5"/><v:textpath style="font-family:&quot;Calibri&quot;;font-size:1pt" string="CONFIDENTIAL"/>)"
         R"(<w10:wrap anchorx="margin" anchory="margin"/></v:shape></w:pict></w:r></w:p></w:sdtContent></w:sdt>)";
}

// A header that shows only a watermark is shown: as the document's when the longest section's
// header shows nothing, as a later section's own when it differs from the document's.
TEST(FurniturePictures, AWatermarkHeaderIsShownWhereItsSectionIs) {
  const std::string hrel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
  // Two sections of `first` and `second` paragraphs. A section ends with the paragraph that holds
  // its w:sectPr, while the last section's w:sectPr stands at the end of the body. The counts
  // decide which section is the longer.
  auto body = [](int first, int second) {
    std::string out;
    for (int k = 0; k < first; ++k) out += para(text("a"));
    out += R"(<w:p><w:pPr><w:sectPr><w:headerReference w:type="default" r:id="h1"/></w:sectPr></w:pPr></w:p>)";
    for (int k = 0; k < second; ++k) out += para(text("b"));
    return out + R"(<w:sectPr><w:headerReference w:type="default" r:id="h2"/></w:sectPr>)";
  };
  struct Case {
    const char* what;
    int first, second;
    std::string header1, header2;
    bool document_watermark;  // else the second section's own
  };
  // With 3 and 9 paragraphs the longer section's header is blank, so the watermark from the first
  // becomes the document's. With 9 and 3 the longer section comes first and is blank, so the
  // document has no header and the second section keeps the watermark as its own.
  const Case cases[] = {
      {"a short first section with the watermark", 3, 9, watermark(), para(""), true},
      {"a later section with the watermark", 9, 3, para(""), watermark(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Parts parts = {
        {"word/document.xml", quelt::test::document_xml(body(c.first, c.second))},
        {"word/_rels/document.xml.rels",
         relationships("<Relationship Id=\"h1\" Type=\"" + hrel + "\" Target=\"header1.xml\"/><Relationship Id=\"h2\" Type=\"" +
                       hrel + "\" Target=\"header2.xml\"/>")},
        {"word/header1.xml", hdr(c.header1)},
        {"word/header2.xml", hdr(c.header2)},
    };
    auto d = import_parts(parts);
    ASSERT_TRUE(d) << d.error();
    // Two sections give one entry, and it stands for the later one.
    ASSERT_EQ(d->sections.size(), 1u);
    const docx::Furniture* header = header_of(*d);
    // Stays null when the header expected to hold the watermark is absent or empty, and the ASSERT
    // after the branches then ends the test before it is read.
    const docx::Block* mark = nullptr;
    if (c.document_watermark) {
      ASSERT_NE(header, nullptr);
      EXPECT_TRUE(d->sections[0].hidden) << "the later section shows no header";
      mark = header->blocks.empty() ? nullptr : &header->blocks[0];
    } else {
      EXPECT_EQ(header, nullptr) << "the document's header shows nothing";
      const auto& own = d->sections[0].furniture;
      for (const auto& f : own)
        if (f.role == "header" && !f.blocks.empty()) mark = &f.blocks[0];
    }
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(mark->kind, "shape");
    ASSERT_TRUE(mark->wrap);
    // "behind" comes from the negative z-index. Both positions are named alignments, centred on
    // the margin, so their offsets are 0.
    EXPECT_EQ(*mark->wrap, (docx::Wrap{"behind", "", {0, 0, 0, 0}, {"margin", "center", 0}, {"margin", "center", 0}, ""}));

    // Saved as Word, the header holds the watermark as it came.
    auto package = docx::write_docx_package(*d, export_test::kTime);
    ASSERT_TRUE(package) << package.error();
    // Any header part may hold it, since the watermark belongs to a different section in each
    // case.
    bool kept = false;
    for (const auto& [name, bytes] : export_test::unzip(*package))
      if (name.starts_with("word/header") && name.ends_with(".xml")) {
        EXPECT_EQ(xmllint(bytes), "") << name;
        kept = kept || bytes.find(R"(string="CONFIDENTIAL")") != std::string::npos;
      }
    EXPECT_TRUE(kept);
  }
}

}  // namespace

// Pictures and drawings of header and footer parts, fed element by element as the header
// and footer reader meets them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quelt-container/src/base64.hpp"
#include "shape/shape.hpp"
#include "xml/reader.hpp"

namespace {

namespace docx = quelt::docx;

std::string b64(std::string_view bytes) {
  std::string out;
  quelt::container::base64_encode(bytes, out);
  return out;
}

// The first 44 bytes of an EMF header, enough to give a size. The frame's right and bottom edges,
// at 32 and 36, count in hundredths of a millimetre: 2540 is one inch or 96 pixels, and 1270 is
// 48.
std::string emf() {
  // The zeros also serve as the frame's left and top edges, so its right and bottom are its width
  // and height.
  std::string e(44, '\0');
  auto put = [&](std::size_t at, std::uint32_t v) {
    // EMF is little-endian, so the low byte goes first; the shift binds tighter than the mask.
    for (int k = 0; k < 4; ++k) e[at + k] = static_cast<char>(v >> (8 * k) & 0xFF);
  };
  put(0, 1);
  put(32, 2540);
  put(36, 1270);
  put(40, 0x464D4520);
  return e;
}

// Gives a picture's type and base64 data by relationship id, and nothing for an id it does not
// know. The bytes under rIdP are no real PNG, so no size can be read from them and only an extent
// can give one.
const docx::FurnitureMedia kMedia = [](std::string_view id) -> std::optional<std::pair<std::string, std::string>> {
  if (id == "rIdP") return std::pair<std::string, std::string>{"image/png", b64("png bytes")};
  if (id == "rIdE") return std::pair<std::string, std::string>{"image/x-emf", b64(emf())};
  return std::nullopt;
};

// Every start and empty tag of the text through the handlers.
std::vector<docx::Block> feed(const std::string& xml) {
  // A picture's size, description, crop and turn stand in different elements, so one state has to
  // last over the whole text.
  docx::FurniturePictures st;
  std::vector<docx::Block> pending;
  docx::XmlReader reader(xml);
  for (;;) {
    auto e = reader.next();
    if (e.kind == docx::XmlEventKind::Eof) break;
    if (e.kind == docx::XmlEventKind::Start || e.kind == docx::XmlEventKind::Empty)
      docx::furniture_picture_element(st, pending, e, kMedia);
  }
  return pending;
}

// The extent and the description come before the blip that makes the block, the crop and the turn
// after it, so these cases cover both what is remembered for a picture and what is added to it
// later.
TEST(ShapeFurniture, PicturesTheirSizeCropTurnAndDescription) {
  // A width and height of 0 stand for no known size. The crop is left, top, right, bottom in
  // thousandths of a percent.
  struct Case {
    const char* what;
    std::string xml;
    std::size_t count;
    float w, h;
    std::string alt;
    std::optional<std::array<std::int32_t, 4>> crop;
    std::optional<docx::Turn> turn;
  };
  // Angles count in sixtieths of a thousandth of a degree, 21600000 to a full turn: -5400000 comes
  // out as 16200000, and a full turn without a flip as no turn at all. The VML cropleft of 0.1
  // becomes 10000.
  const std::vector<Case> cases = {
      {"extent", R"(<r><wp:extent cx="952500" cy="476250"/><a:blip r:embed="rIdP"/></r>)", 1, 100, 50, "", std::nullopt, std::nullopt},
      {"no extent", R"(<r><a:blip r:embed="rIdP"/></r>)", 1, 0, 0, "", std::nullopt, std::nullopt},
      {"metafile size", R"(<r><a:blip r:embed="rIdE"/></r>)", 1, 96, 48, "", std::nullopt, std::nullopt},
      {"turned back", R"(<r><a:blip r:embed="rIdP"/><a:xfrm rot="-5400000"/></r>)", 1, 0, 0, "", std::nullopt, docx::Turn{16200000, false, false}},
      {"a full turn", R"(<r><a:blip r:embed="rIdP"/><a:xfrm rot="21600000"/></r>)", 1, 0, 0, "", std::nullopt, std::nullopt},
      {"a flip", R"(<r><a:blip r:embed="rIdP"/><a:xfrm rot="0" flipH="1"/></r>)", 1, 0, 0, "", std::nullopt, docx::Turn{0, true, false}},
      {"zero crop", R"(<r><a:blip r:embed="rIdP"/><a:srcRect l="0" t="0" r="0" b="0"/></r>)", 1, 0, 0, "", std::nullopt, std::nullopt},
      {"crop", R"(<r><a:blip r:embed="rIdP"/><a:srcRect l="10000"/></r>)", 1, 0, 0, "", std::array<std::int32_t, 4>{10000, 0, 0, 0}, std::nullopt},
      {"blank descr", R"(<r><wp:docPr descr="" title="T"/><a:blip r:embed="rIdP"/></r>)", 1, 0, 0, "", std::nullopt, std::nullopt},
      {"title", R"(<r><wp:docPr title="T"/><a:blip r:embed="rIdP"/></r>)", 1, 0, 0, "T", std::nullopt, std::nullopt},
      {"VML crop, no turn", R"(<r><v:imagedata r:id="rIdP" cropleft="0.1"/><a:xfrm rot="60000"/></r>)", 1, 0, 0, "",
       std::array<std::int32_t, 4>{10000, 0, 0, 0}, std::nullopt},
      {"unknown id", R"(<r><a:blip r:embed="rIdZ"/><a:srcRect l="1"/></r>)", 0, 0, 0, "", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto pending = feed(c.xml);
    ASSERT_EQ(pending.size(), c.count) << c.what;
    // Without a picture there is no first block to look at.
    if (!c.count) continue;
    EXPECT_EQ(pending[0].kind, "image") << c.what;
    EXPECT_FLOAT_EQ(pending[0].widthPx, c.w) << c.what;
    EXPECT_FLOAT_EQ(pending[0].heightPx, c.h) << c.what;
    EXPECT_EQ(pending[0].alt, c.alt) << c.what;
    EXPECT_EQ(pending[0].crop, c.crop) << c.what;
    EXPECT_EQ(pending[0].turn, c.turn) << c.what;
  }
  auto two = feed(R"(<r><wp:docPr descr="First"/><a:blip r:embed="rIdP"/><a:blip r:embed="rIdP"/></r>)");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].alt, "") << "a description is not carried to the next picture";
}

// A drawing's start tag goes to the cut, which hands the whole element's text to the callback. If
// the callback gives a block, the reader must go on after the drawing's end; if it gives none, the
// reader must go on into the drawing's children.
TEST(ShapeFurniture, DrawingsAreCutWholeWhateverTheirAttributes) {
  const std::string text =
      R"(<w:hdr><w:p><w:r><w:drawing w14:anchorId="1" xmlns:w14="x"><wp:inline><a:blip r:embed="rIdP"/></wp:inline></w:drawing></w:r>)"
      R"(<w:r><w:pict><v:rect/></w:pict></w:r></w:p></w:hdr>)";
  docx::FurniturePictures st;
  std::vector<docx::Block> pending;
  std::vector<std::string> fragments;
  docx::FurnitureShape shape = [&](std::string_view fragment) -> std::optional<docx::Block> {
    fragments.emplace_back(fragment);
    docx::Block b = docx::new_block();
    b.kind = "shape";
    return b;
  };
  // The cut gets this reader and the same text it reads, since the fragment is a piece of that
  // text.
  docx::XmlReader reader(text);
  std::size_t taken = 0;
  for (;;) {
    auto e = reader.next();
    if (e.kind == docx::XmlEventKind::Eof) break;
    if (e.kind == docx::XmlEventKind::Start && (e.name == "w:drawing" || e.name == "w:pict"))
      taken += docx::furniture_drawing_cut(st, pending, reader, text, e, shape) ? 1 : 0;
    else if (e.kind == docx::XmlEventKind::Start || e.kind == docx::XmlEventKind::Empty)
      docx::furniture_picture_element(st, pending, e, kMedia);
  }
  // The reader that the cut moved on must still see balanced tags up to the end of the part.
  EXPECT_EQ(reader.error(), docx::XmlError::None);
  EXPECT_EQ(taken, 2u) << "a drawing whose start tag has attributes does not stop the later ones";
  ASSERT_EQ(fragments.size(), 2u);
  EXPECT_TRUE(fragments[0].starts_with("<w:drawing w14:anchorId=\"1\"")) << fragments[0];
  EXPECT_TRUE(fragments[0].ends_with("</w:drawing>"));
  EXPECT_EQ(fragments[1], "<w:pict><v:rect/></w:pict>");
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].kind, "shape") << "the picture inside a drawing taken whole is not read again";

  // A declined drawing is read for its pictures.
  docx::FurniturePictures st2;
  std::vector<docx::Block> pending2;
  docx::XmlReader again(text);
  for (;;) {
    auto e = again.next();
    if (e.kind == docx::XmlEventKind::Eof) break;
    if (e.kind == docx::XmlEventKind::Start && (e.name == "w:drawing" || e.name == "w:pict")) {
      // The callback declines both drawings, so the loop goes on to their children; the blip
      // inside the first gives the one image, and the rectangle gives none.
      if (docx::furniture_drawing_cut(st2, pending2, again, text, e, [](std::string_view) { return std::optional<docx::Block>(); }))
        continue;
    } else if (e.kind == docx::XmlEventKind::Start || e.kind == docx::XmlEventKind::Empty) {
      docx::furniture_picture_element(st2, pending2, e, kMedia);
    }
  }
  ASSERT_EQ(pending2.size(), 1u);
  EXPECT_EQ(pending2[0].kind, "image");
}

TEST(ShapeFurniture, ADrawingTheReaderStopsInsideIsNotTaken) {
  // The cut reads the drawing alone and finds its end; the part's reader, four elements
  // deeper, stops inside it for depth.
  const std::string text = R"(<w:hdr><w:p><w:r><w:drawing><wp:inline><a:x/></wp:inline></w:drawing></w:r></w:p></w:hdr>)";
  docx::FurniturePictures st;
  std::vector<docx::Block> pending;
  // This callback would take the drawing, so a refusal can only come from the reader's failure to
  // reach its end.
  docx::FurnitureShape shape = [](std::string_view) -> std::optional<docx::Block> { return docx::new_block(); };
  // The header, paragraph, run and drawing use up the four levels and wp:inline would be the
  // fifth. Read alone, the drawing is three levels deep and stays within the limit.
  docx::XmlReader reader(text, {.max_depth = 4});
  bool taken = false;
  // The reader gives Eof after an error too, so the loop ends and the error has to be asked for
  // afterwards.
  for (auto e = reader.next(); e.kind != docx::XmlEventKind::Eof; e = reader.next())
    if (e.kind == docx::XmlEventKind::Start && e.name == "w:drawing")
      taken = docx::furniture_drawing_cut(st, pending, reader, text, e, shape);
  EXPECT_NE(reader.error(), docx::XmlError::None);
  EXPECT_FALSE(taken);
  // The block the callback gave must not be left behind when the drawing is refused.
  EXPECT_TRUE(pending.empty());
}

}  // namespace

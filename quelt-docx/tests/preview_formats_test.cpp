// Whole metafiles through the renderer: the shared record readers, the file headers,
// the record loops and their limits, and what the records of each format draw.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "preview/preview.hpp"
#include "preview/records.hpp"
#include "preview_support.hpp"

using namespace quelt::docx;
using namespace quelt::docx::preview;
using namespace preview_testing;

TEST(PreviewRecords, ReadersSkipOrZeroWhatLiesOutside) {
  const std::string twenty = dwords({1, 2, 3, 4, 5});
  EXPECT_EQ(read_points32(twenty, 0, 3), (std::vector<Point>{{1, 2}, {3, 4}}));
  EXPECT_EQ(read_points16(words({-1, 2, 3}), 0, 2), (std::vector<Point>{{-1, 2}}));
  // The count word first, then x and y; a point past the end reads as (0, 0).
  EXPECT_EQ(read_wmf_points(words({2, 7, -8}), 0, 2), (std::vector<Point>{{7, -8}, {0, 0}}));
  EXPECT_EQ(read_wmf_counts(words({3, 4, 5}), 0, 3), (std::vector<std::uint32_t>{4, 5, 0}));
  EXPECT_EQ(read_advances16(words({-3, 4}) + "x", 0, 3), (std::vector<double>{-3, 4}));
  EXPECT_EQ(read_advances32(dwords({-7, 9})), (std::vector<double>{-7, 9}));
  const std::string font = std::string(28, '\0');
  EXPECT_EQ(read_face_name_units(font + words({'A', 'r', 'i', 'a', 'l', 0, 'x'}), 0), u"Arial");
  std::string full = font;
  for (int i = 0; i < 40; ++i) full += le16('a' + i % 26);
  EXPECT_EQ(read_face_name_units(full, 0).size(), 32u);
  EXPECT_EQ(read_face_name_units(font + words({0, 'x'}), 0), u"");
  EXPECT_EQ(read_colour_table(std::string("\x10\x20\x30\x00\x01\x02", 6), 0, 2),
            (std::vector<Rgb>{{0x30, 0x20, 0x10}, {0, 0, 0}}));
  EXPECT_EQ(utf16_units(std::string("a\0b\0", 4)), u"ab");
  MappingState m;
  m.window_x = m.window_y = 100, m.sx = 2, m.sy = -2;
  EXPECT_EQ(map_points_to_output(m, {{150, 50}}), (std::vector<Point>{{100, 100}}));
  EXPECT_EQ(decode_utf16(u"a\xD800" u"b"), U"a\uFFFDb");
  EXPECT_EQ(decode_latin1("\xE9"), U"\u00E9");
}

namespace {

std::string render(std::string_view mime, const std::string& bytes, PreviewBudget& budget) {
  return svg_text(render_metafile_svg(mime, bytes, 0, budget));
}
std::string render(std::string_view mime, const std::string& bytes) {
  PreviewBudget budget;
  return render(mime, bytes, budget);
}
// The body between the start tag and the end tag.
std::string body_of(const std::string& svg) {
  const auto a = svg.find(">\n");
  const auto b = svg.rfind("</svg>");
  if (a == std::string::npos || b == std::string::npos) return "(none)";
  return svg.substr(a + 2, b - a - 2);
}
std::string start_tag(const std::string& svg) { return svg.substr(0, svg.find('\n')); }
// The start tag with this viewBox, or the empty text for no result.
std::string expected_tag(const char* viewbox) {
  if (!viewbox) return "";
  return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"") + viewbox +
         "\" preserveAspectRatio=\"none\" overflow=\"hidden\">";
}

const std::string kRect = words({30, 40, 10, 20});  // bottom, right, top, left

}  // namespace

TEST(PreviewWmf, PictureBoxes) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* viewbox;  // nullptr: no result
  };
  const Case cases[] = {
      {"window origin and negative extent",
       Wmf().add(0x020B, words({50, 100})).add(0x020C, words({300, -200})).add(0x041B, kRect).end(),
       "-100 50 200 300"},
      {"placeable box wins over the window",
       Wmf({{10, 20, 0, 0}}).add(0x020C, words({7, 7})).add(0x041B, kRect).end(), "0 0 10 20"},
      {"extent alone has origin 0, 0", Wmf().add(0x020C, words({300, 200})).add(0x041B, kRect).end(), "0 0 200 300"},
      {"no window records", Wmf().add(0x041B, kRect).end(), nullptr},
      {"zero extent", Wmf().add(0x020C, words({0, 200})).add(0x041B, kRect).end(), nullptr},
      {"nothing drawn", Wmf({{0, 0, 10, 10}}).add(0x001E, "").end(), nullptr},
      {"header size not 9", std::string("\x01\x00\x08\x00", 4) + std::string(20, '\0'), nullptr},
      {"three bytes", "abc", nullptr},
      {"placeable key and 13 bytes", le32(0x9AC6CDD7) + std::string(9, '\0'), nullptr},
      {"a brush whose colour ends past the bytes",
       Wmf({{0, 0, 10, 10}}).add(0x041B, kRect).bytes + le32(4) + le16(0x02FC) + le16(0) + le16(0), nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(start_tag(render("image/x-wmf", c.bytes)), expected_tag(c.viewbox)) << c.what;
}

TEST(PreviewWmf, RecordsDraw) {
  const std::string stroke = " stroke=\"#000000\" stroke-width=\"1\" stroke-linejoin=\"round\"/>\n";
  const std::string white = " fill=\"#ffffff\" fill-rule=\"evenodd\"";
  struct Case {
    const char* what;
    Wmf wmf;
    std::string body;
  };
  const Case cases[] = {
      {"polygon count 3 in a record of size 7 uses 2 points", Wmf({{0, 0, 9, 9}}).add(0x0324, words({3, 1, 2, 3})),
       // the missing y is read from the next bytes of the picture (the end record's size, 3)
       "<path d=\"M1 2 L3 3 Z\"" + white + stroke},
      {"polyline of one point draws nothing",
       Wmf({{0, 0, 9, 9}}).add(0x0325, words({1, 1, 2})).add(0x0325, words({2, 0, 0, 5, 5})),
       "<path d=\"M0 0 L5 5 \" fill=\"none\"" + stroke},
      {"a palette selected changes nothing",
       Wmf({{0, 0, 9, 9}}).add(0x00F7, words({0x300, 0})).add(0x012D, words({0})).add(0x041B, kRect),
       "<path d=\"M20 10 L40 10 L40 30 L20 30 Z\"" + white + stroke},
      {"a null pen then a rectangle: filled without outline",
       Wmf({{0, 0, 9, 9}}).add(0x02FA, words({5, 0, 0}) + le32(0)).add(0x012D, words({0})).add(0x041B, kRect),
       "<path d=\"M20 10 L40 10 L40 30 L20 30 Z\"" + white + " stroke=\"none\" stroke-linejoin=\"round\"/>\n"},
      {"deleted slot takes the next pen",
       Wmf({{0, 0, 9, 9}})
           .add(0x02FC, words({0}) + le32(0x0000ff))
           .add(0x02FC, words({0}) + le32(0x00ff00))
           .add(0x01F0, words({0}))
           .add(0x02FA, words({0, 3, 0}) + le32(0xff0000))
           .add(0x012D, words({0}))
           .add(0x012D, words({1}))
           .add(0x0324, words({3, 0, 0, 4, 0, 4, 4})),
       "<path d=\"M0 0 L4 0 L4 4 Z\" fill=\"#00ff00\" fill-rule=\"evenodd\" stroke=\"#0000ff\" stroke-width=\"3\" "
       "stroke-linejoin=\"round\"/>\n"},
      {"polypolygon with a short second polygon",
       Wmf({{0, 0, 9, 9}}).add(0x0106, words({2})).add(0x0538, words({2, 3, 9, 0, 0, 4, 0, 4, 4})),
       "<path d=\"M0 0 L4 0 L4 4 Z \" fill=\"#ffffff\" fill-rule=\"nonzero\"" + stroke},
      {"textout of length 3 reads y at +6 and x at +8; Latin-1 text",
       Wmf({{0, 0, 9, 9}}).add(0x0521, words({3}) + "a\xE9" "b" + std::string(1, '\0') + words({7, 5})),
       "<text x=\"5\" y=\"7\" font-family=\"sans-serif\" font-size=\"9.6\" fill=\"#000000\" text-anchor=\"start\" "
       "dominant-baseline=\"text-before-edge\" xml:space=\"preserve\">a\xC3\xA9" "b</text>\n"},
      {"exttextout opaque with a zero-width rectangle draws only the text",
       Wmf({{0, 0, 9, 9}}).add(0x0A32, words({7, 5, 2, 2, 1, 1, 1, 9}) + "hi"),
       "<text x=\"5\" y=\"7\" font-family=\"sans-serif\" font-size=\"9.6\" fill=\"#000000\" text-anchor=\"start\" "
       "dominant-baseline=\"text-before-edge\" xml:space=\"preserve\">hi</text>\n"},
      {"exttextout opaque fills with the background, advances used",
       Wmf({{0, 0, 9, 9}})
           .add(0x0201, le32(0x0000ff))
           .add(0x0A32, words({7, 5, 2, 2, 0, 0, 3, 3}) + "hi" + words({4, 6})),
       "<path d=\"M0 0 L3 0 L3 3 L0 3 Z\" fill=\"#ff0000\" fill-rule=\"evenodd\" stroke=\"none\" "
       "stroke-linejoin=\"round\"/>\n<text x=\"5 9\" y=\"7\" font-family=\"sans-serif\" font-size=\"9.6\" "
       "fill=\"#000000\" text-anchor=\"start\" dominant-baseline=\"text-before-edge\" "
       "xml:space=\"preserve\">hi</text>\n"},
      {"font record", Wmf({{0, 0, 9, 9}})
                          .add(0x02FB, words({-20, 0, 900, 0, 700}) + std::string("\x01\x00", 2) +
                                           std::string(6, '\0') + "Ar'ial\0")
                          .add(0x012D, words({0}))
                          .add(0x0521, words({1}) + std::string("x\0", 2) + words({0, 0})),
       "<text x=\"0\" y=\"0\" font-family=\"'Arial', sans-serif\" font-size=\"20\" font-weight=\"bold\" "
       "font-style=\"italic\" fill=\"#000000\" text-anchor=\"start\" dominant-baseline=\"text-before-edge\" "
       "transform=\"rotate(-90 0 0)\" xml:space=\"preserve\">x</text>\n"},
      {"patblot and the empty dibbitblt",
       Wmf({{0, 0, 9, 9}}).add(0x061D, le32(0x00000042) + words({2, 3, 0, 0})).add(0x0940, le32(0x00FF0062) + words({0, 0, 0, 2, 2, 5, 5})),
       "<path d=\"M0 0 L3 0 L3 2 L0 2 Z\" fill=\"#000000\" fill-rule=\"evenodd\" stroke=\"none\" "
       "stroke-linejoin=\"round\"/>\n<path d=\"M5 5 L7 5 L7 7 L5 7 Z\" fill=\"#ffffff\" fill-rule=\"evenodd\" "
       "stroke=\"none\" stroke-linejoin=\"round\"/>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(body_of(render("image/x-wmf", c.wmf.end())), c.body) << c.what;
}

TEST(PreviewEmf, HeadersAndLoops) {
  const std::string rect = dwords({1, 2, 30, 40});
  struct Case {
    const char* what;
    std::string bytes;
    const char* viewbox;
  };
  std::string bad_type = Emf().add(43, rect).end();
  bad_type[0] = 2;
  std::string bad_sig = Emf().add(43, rect).end();
  bad_sig[40] = 'x';
  std::string small_device = Emf().add(43, rect).end();
  small_device[80] = 0;
  std::string um = Emf().bytes;
  um.replace(4, 4, le32(108));
  um += dwords({0, 0, 0, 50000, 50000});
  Emf umf;
  umf.bytes = um;
  umf.add(43, rect);
  std::string um_short = Emf().bytes;
  um_short.replace(4, 4, le32(108));
  const Case cases[] = {
      {"a rectangle", Emf().add(43, rect).end(), "0 0 100 50"},
      {"first record not a header", bad_type, nullptr},
      {"signature", bad_sig, nullptr},
      {"device size below 1", small_device, nullptr},
      {"inverted frame", Emf(0, 0, -100, 100).add(43, rect).end(), nullptr},
      {"only state records", Emf().add(33, "").add(34, le32(-1)).end(), nullptr},
      {"device size in micrometres", umf.end(), "0 0 200 100"},
      {"a 108-byte header in fewer bytes", um_short, nullptr},
      {"a record of size 6 ends the loop", Emf().add(43, rect).bytes + dwords({43, 6}), "0 0 100 50"},
      {"a record of size 10 ends the loop", Emf().add(43, rect).bytes + dwords({43, 10, 0}), "0 0 100 50"},
      {"a pen declared 16 bytes at the very end", Emf().add(43, rect).bytes + dwords({38, 16, 1, 0}), nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(start_tag(render("image/x-emf", c.bytes)), expected_tag(c.viewbox)) << c.what;
}

TEST(PreviewEmf, ARenderWithoutAResultSaysWhy) {
  std::string bad_sig = Emf().add(43, dwords({1, 2, 30, 40})).end();
  bad_sig[40] = 'x';
  const struct {
    const char* mime;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"image/x-emf", bad_sig, "not an EMF header"},
      {"image/x-emf", Emf().add(33, "").end(), "nothing drawn"},
      {"image/x-wmf", "ab", "not a WMF header"},
      {"image/png", "", "a type that is not previewed"},
  };
  for (const auto& c : cases) {
    PreviewBudget budget;
    const auto url = render_metafile_svg(c.mime, c.bytes, 0, budget);
    ASSERT_FALSE(url) << c.why;
    EXPECT_EQ(url.error(), c.why);
  }
}

TEST(PreviewEmf, RecordAllowanceAndBudget) {
  Emf many;
  for (int i = 0; i < 250000; ++i) many.add(54, dwords({i % 100, 1}));
  const std::string bytes = many.end();
  PreviewBudget budget;
  const std::string svg = render("image/x-emf", bytes, budget);
  // The header and 199,999 line records: the last line drawn goes to (98, 1).
  EXPECT_EQ(budget.records, 2000000u - 200000u);
  std::size_t paths = 0;
  for (auto at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) ++paths;
  EXPECT_EQ(paths, 199999u);
  EXPECT_NE(svg.find("L98 1 \" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\" stroke-linejoin=\"round\"/>\n</svg>"),
            std::string::npos);

  PreviewBudget none{268435456, 0};
  EXPECT_EQ(render("image/x-emf", Emf().add(43, dwords({1, 2, 30, 40})).end(), none), "");
  EXPECT_EQ(none.records, 0u);

  PreviewBudget a, b;
  const std::string rect = Emf().add(42, dwords({1, 2, 30, 40})).end();
  EXPECT_EQ(render_metafile_svg("image/x-emf", rect, 0, a), render_metafile_svg("image/x-emf", rect, 0, b));
  PreviewBudget untouched;
  EXPECT_FALSE(render_metafile_svg("image/X-EMF", rect, 0, untouched));
  EXPECT_EQ(untouched.records, 2000000u);
}

TEST(PreviewEmf, RecordsDraw) {
  const std::string stroke = " stroke=\"#000000\" stroke-width=\"1\" stroke-linejoin=\"round\"/>\n";
  const std::string white = " fill=\"#ffffff\" fill-rule=\"evenodd\"";
  const std::string line = dwords({0, 0, 0, 0, 2, 0, 0, 5, 0});  // bounds, count 2, (0,0) (5,0)
  struct Case {
    const char* what;
    Emf emf;
    std::string body;
  };
  const Case cases[] = {
      {"modify mode 2 puts the translation under the scale",
       Emf().add(35, f32(2) + f32(0) + f32(0) + f32(2) + f32(0) + f32(0))
           .add(36, f32(1) + f32(0) + f32(0) + f32(1) + f32(10) + f32(0) + le32(2))
           .add(4, line),
       "<path d=\"M20 0 L30 0 \" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\" stroke-linejoin=\"round\"/>\n"},
      {"modify mode 3 puts it after",
       Emf().add(35, f32(2) + f32(0) + f32(0) + f32(2) + f32(0) + f32(0))
           .add(36, f32(1) + f32(0) + f32(0) + f32(1) + f32(10) + f32(0) + le32(3))
           .add(4, line),
       "<path d=\"M10 0 L20 0 \" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\" stroke-linejoin=\"round\"/>\n"},
      {"stock null brush", Emf().add(37, le32(0x80000005)).add(43, dwords({0, 0, 2, 2})),
       "<path d=\"M0 0 L2 0 L2 2 L0 2 Z\" fill=\"none\"" + stroke},
      {"stock white brush after black", Emf().add(37, le32(0x80000004)).add(37, le32(0x80000000)).add(43, dwords({0, 0, 2, 2})),
       "<path d=\"M0 0 L2 0 L2 2 L0 2 Z\"" + white + stroke},
      {"a pen declared short reads on into the next record",
       Emf().add(38, dwords({1, 0, 4})).add(37, le32(1)).add(4, line),
       // width 4 from +16; the colour at +24 is the next record's size (12)
       "<path d=\"M0 0 L5 0 \" fill=\"none\" stroke=\"#0c0000\" stroke-width=\"4\" stroke-linejoin=\"round\"/>\n"},
      {"extended pen with a null brush is invisible",
       Emf().add(95, dwords({1, 0, 0, 0, 0, 0, 3, 1, 0xff})).add(37, le32(1)).add(4, line), "(none)"},
      {"polypolygon whose second group is too long",
       Emf().add(8, dwords({0, 0, 0, 0, 2, 0, 3, 9, 0, 0, 4, 0, 4, 4})),
       "<path d=\"M0 0 L4 0 L4 4 Z \"" + white + stroke},
      {"polypolyline16 draws each group",
       Emf().add(90, dwords({0, 0, 0, 0, 2, 0, 2, 2}) + words({0, 0, 1, 1, 5, 5, 6, 6})),
       "<path d=\"M0 0 L1 1 \" fill=\"none\"" + stroke + "<path d=\"M5 5 L6 6 \" fill=\"none\"" + stroke},
      {"fill path without begin", Emf().add(62, "").add(4, line), "<path d=\"M0 0 L5 0 \" fill=\"none\"" + stroke},
      {"end path between begin and stroke changes nothing",
       Emf().add(59, "").add(27, dwords({1, 1})).add(54, dwords({3, 3})).add(58, "").add(61, "").add(64, ""),
       "<path d=\"M1 1 L3 3 Z \" fill=\"none\"" + stroke},
      {"bezier to inside a path continues",
       Emf().add(59, "").add(27, dwords({0, 0})).add(5, dwords({0, 0, 0, 0, 3, 1, 1, 2, 2, 3, 3})).add(63, ""),
       "<path d=\"M0 0 C1 1 2 2 3 3  \"" + white + stroke},
      {"a path never ended draws nothing", Emf().add(59, "").add(3, line), "(none)"},
      {"text with no advances writes one x",
       Emf().add(84, dwords({0, 0, 0, 0, 1, 0, 0, 5, 7, 2, 76, 0, 0, 0, 0, 0, 0}) + std::string("h\0i\0", 4)),
       "<text x=\"5\" y=\"7\" font-family=\"sans-serif\" font-size=\"9.6\" fill=\"#000000\" text-anchor=\"start\" "
       "dominant-baseline=\"text-before-edge\" xml:space=\"preserve\">hi</text>\n"},
      {"font record and a text",
       Emf()
           .add(82, le32(1) + dwords({-40, 0, 0, 0, 700}) + std::string("\x01\x01\0\0", 4) + le32(0) +
                        std::string("V\0e\0r\0\0\0", 8) + std::string(54, '\0'))
           .add(37, le32(1))
           .add(84, dwords({0, 0, 0, 0, 1, 0, 0, 5, 7, 1, 76, 0, 0, 0, 0, 0, 0}) + std::string("h\0\0\0", 4)),
       "<text x=\"5\" y=\"7\" font-family=\"'Ver', sans-serif\" font-size=\"40\" font-weight=\"bold\" "
       "font-style=\"italic\" text-decoration=\"underline\" fill=\"#000000\" text-anchor=\"start\" "
       "dominant-baseline=\"text-before-edge\" xml:space=\"preserve\">h</text>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(body_of(render("image/x-emf", c.emf.end())), c.body) << c.what;
}

TEST(PreviewEmf, LongTextKeepsTenThousandCharacters) {
  std::string text;
  for (int i = 0; i < 12000; ++i) text += std::string("z\0", 2);
  const std::string svg =
      render("image/x-emf", Emf().add(84, dwords({0, 0, 0, 0, 1, 0, 0, 5, 7, 12000, 76, 0, 0, 0, 0, 0, 0}) + text).end());
  EXPECT_NE(svg.find(">" + std::string(10000, 'z') + "</text>"), std::string::npos);
}

TEST(PreviewEmf, FieldsPastAShortRecordAtTheEndAreNotRead) {
  // A font record of exactly the 32 bytes it needs, last in the picture: its italic and
  // underline bytes lie past the input and read as false. The picture sits in a heap
  // block of its own size so a read past it is caught.
  const std::string bytes = Emf().add(43, dwords({1, 2, 30, 40})).bytes + dwords({82, 32, 1, -20, 0, 0, 0, 700});
  std::unique_ptr<char[]> exact(new char[bytes.size()]);
  std::memcpy(exact.get(), bytes.data(), bytes.size());
  PreviewBudget budget;
  EXPECT_TRUE(render_metafile_svg("image/x-emf", std::string_view(exact.get(), bytes.size()), 0, budget));
  // Declared 24 bytes long at the end, its needs pass the end of the input: no result.
  const std::string short_font = Emf().add(43, dwords({1, 2, 30, 40})).bytes + dwords({82, 24, 1, -20, 0, 0});
  EXPECT_FALSE(render_metafile_svg("image/x-emf", short_font, 0, budget));
}

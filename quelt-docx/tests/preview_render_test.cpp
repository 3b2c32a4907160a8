// The drawing model of the previews: numbers, mapping, objects and saved states, and
// the path, text and picture elements, pinned as the exact text they write.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "preview/render.hpp"

using namespace quelt::docx::preview;

namespace {

// The tests lean on the renderer's defaults: a visible black pen of width 0, which is written as
// stroke-width 1, a white brush, even-odd filling and a font height of 12.
MetafileRenderer fresh() { return MetafileRenderer{}; }

}  // namespace

TEST(PreviewNumber, RoundsToHundredthsAndWritesPlainDecimals) {
  const double inf = std::numeric_limits<double>::infinity();
  // Ties round away from zero, so 2.005 gives 2.01 and -0.005 gives -0.01, and trailing zeros are
  // dropped. A result of zero loses its sign, as -0.004 shows. Infinities become the limits of a
  // signed 64-bit integer.
  const std::pair<double, const char*> cases[] = {
      {2.0, "2"},          {2.005, "2.01"},    {12.345, "12.35"},   {0.1, "0.1"},
      {-0.004, "0"},       {-0.25, "-0.25"},   {12.5, "12.5"},      {0.01, "0.01"},
      {-0.005, "-0.01"},   {123456789.125, "123456789.13"},
      {inf, "9223372036854775807"}, {-inf, "-9223372036854775808"},
      {std::nan(""), "NaN"}, {-0.0, "0"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(svg_number(v), text) << v;
}

TEST(PreviewMapping, ScalesOfTheMappingModes) {
  struct Case {
    std::uint32_t mode;
    double ppmm;
    double wx, wy, vx, vy;
    const char* mapped;  // the point (100, 100)
  };
  // Mode 2 counts tenths of a millimetre: 100 * 0.1 * 3.78 = 37.8, with y negated because its axis
  // points up. Mode 3 counts hundredths, and mode 6 counts 1/1440 inch: 100 / 1440 * 25.4 = 1.76.
  // Mode 8 divides viewport by window extent on each axis, and a window extent of 0 gives scale 1.
  // Mode 7 computes 2 and -4, then uses the smaller size on both axes and keeps the signs. Modes 1
  // and 99 ignore resolution and extents.
  const Case cases[] = {
      {1, 3.78, 1, 1, 1, 1, "100 100"},
      {2, 3.78, 1, 1, 1, 1, "37.8 -37.8"},
      {3, 1, 1, 1, 1, 1, "1 -1"},
      {6, 1, 1, 1, 1, 1, "1.76 -1.76"},
      {8, 1, 0, 200, 50, 100, "100 50"},      // scale (1, 0.5)
      {7, 1, 100, -100, 200, 400, "200 -200"},  // scale (2, -2)
      {99, 2, 5, 5, 9, 9, "100 100"},
  };
  for (const auto& c : cases) {
    auto r = fresh();
    r.st.map_mode = c.mode;
    r.ppmm_x = r.ppmm_y = c.ppmm;
    r.st.window_ext_x = c.wx, r.st.window_ext_y = c.wy, r.st.viewport_ext_x = c.vx, r.st.viewport_ext_y = c.vy;
    std::string out;
    append_point(out, r, {100, 100});
    EXPECT_EQ(out, c.mapped) << c.mode;
  }
}

TEST(PreviewMapping, WorldTransformsCompose) {
  // The first argument acts first: (x + 10) * 2 = 2x + 20 in one order, 2x + 10 in the other.
  const Xform scale2{2, 0, 0, 2, 0, 0}, move10{1, 0, 0, 1, 10, 0};
  // The translation applied first is scaled; applied after, it is not.
  EXPECT_EQ(multiply_xform(move10, scale2), (Xform{2, 0, 0, 2, 20, 0}));
  EXPECT_EQ(multiply_xform(scale2, move10), (Xform{2, 0, 0, 2, 10, 0}));
}

TEST(PreviewObjects, SavedStatesRestoreAsWindowsDoes) {
  struct Case {
    int saves;
    std::int64_t n;
    double expected_height;  // states saved with heights 1, 2, ...; current 99
    std::size_t left;
  };
  // The count -3 reaches past the two saved states and stops at the oldest. With nothing saved,
  // the current state stays. The stack holds at most 1000 states, so after 1001 saves the newest
  // is number 1000, and restoring it leaves 999.
  const Case cases[] = {
      {2, -3, 1, 0},  // pops both, the older wins
      {2, 5, 2, 1},   // a positive count acts as -1
      {2, -1, 2, 1},
      {0, -1, 99, 0},
      {1001, -1, 1000, 999},  // the 1001st save saves nothing
  };
  for (const auto& c : cases) {
    auto r = fresh();
    for (int i = 1; i <= c.saves; ++i) {
      // Setting the height before the save lets a restored state be recognised by its number; 99
      // marks the state that a restore throws away.
      r.st.font_height = i;
      save_dc(r);
    }
    r.st.font_height = 99;
    restore_dc(r, c.n);
    EXPECT_EQ(r.st.font_height, c.expected_height) << c.saves << " " << c.n;
    EXPECT_EQ(r.saved.size(), c.left);
  }
}

TEST(PreviewObjects, TableSlotsAndStockObjects) {
  auto r = fresh();
  // The pen width equals the slot number, so a selection that should have no effect would show up
  // in pen_width. Without an index a free slot is taken, and stores beyond 65536 slots are
  // dropped.
  for (int i = 0; i < 70000; ++i) store_object(r, Pen{static_cast<double>(i), 0, true, {}}, std::nullopt);
  EXPECT_EQ(r.objects.size(), 65536u);
  store_object(r, Pen{}, 70000u);  // an EMF index above 65535 is discarded
  EXPECT_EQ(r.objects.size(), 65536u);
  free_object(r, 7);
  store_object(r, Brush{true, {1, 2, 3}}, std::nullopt);  // the freed slot is reused
  ASSERT_TRUE(std::holds_alternative<Brush>(*r.objects[7]));
  select_object(r, 7);
  EXPECT_EQ(r.st.brush_colour, (Rgb{1, 2, 3}));
  select_object(r, 70000);  // missing: nothing
  // An explicit index overwrites the pen of width 3 in slot 3. The width still being 0 below shows
  // that neither this selection nor the missing one took effect.
  store_object(r, Placeholder{}, 3u);
  select_object(r, 3);  // a palette changes nothing
  EXPECT_EQ(r.st.pen_width, 0);

  // Stock object 15 is a font and puts back the empty face and height 12. Brush 5 turns filling
  // off, so brush 0 must turn it on again besides setting white.
  r.st.font_face = "Arial", r.st.font_height = 30;
  select_stock_object(r, 15);
  EXPECT_EQ(r.st.font_face, "");
  EXPECT_EQ(r.st.font_height, 12);
  select_stock_object(r, 5);
  EXPECT_FALSE(r.st.brush_fills);
  select_stock_object(r, 0);
  EXPECT_TRUE(r.st.brush_fills);
  EXPECT_EQ(r.st.brush_colour, (Rgb{255, 255, 255}));
  select_stock_object(r, 8);
  EXPECT_FALSE(r.st.pen_visible);
}

TEST(PreviewPaths, ElementsAsWritten) {
  struct Case {
    const char* what;
    std::function<void(MetafileRenderer&)> draw;
    const char* body;
  };
  // The ellipse has centre (10, 5), radii 10 and 5, and control points about 0.5523 of a radius
  // out: 5 + 0.5523 * 5 = 7.76. Seven Bezier points make two full groups of three, and the last
  // point is dropped.
  const Case cases[] = {
      {"null brush, visible pen",
       [](auto& r) {
         // Closing adds Z even without a fill, while the fill rule is left out.
         r.st.brush_fills = false;
         draw_polyline(r, {{0, 0}, {10, 0}, {10, 5}}, true);
       },
       "<path d=\"M0 0 L10 0 L10 5 Z\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\" "
       "stroke-linejoin=\"round\"/>\n"},
      {"null brush and pen",
       [](auto& r) {
         r.st.brush_fills = false, r.st.pen_visible = false;
         draw_polyline(r, {{0, 0}, {10, 0}}, true);
       },
       ""},
      {"one point", [](auto& r) { draw_polyline(r, {{1, 1}}, false); }, ""},
      {"two points closed", [](auto& r) { draw_polyline(r, {{1, 2}, {3, 4}}, true); },
       "<path d=\"M1 2 L3 4 Z\" fill=\"#ffffff\" fill-rule=\"evenodd\" stroke=\"#000000\" stroke-width=\"1\" "
       "stroke-linejoin=\"round\"/>\n"},
      {"width 10 in mapping mode 2",
       [](auto& r) {
         // The pen width is scaled like a length, 10 * 0.1 * 3.78 = 3.78. The line is open, so it
         // gets no fill although the brush is white.
         r.st.map_mode = 2, r.ppmm_x = r.ppmm_y = 3.78, r.st.pen_width = 10;
         draw_polyline(r, {{0, 0}, {100, 0}}, false);
       },
       "<path d=\"M0 0 L37.8 0 \" fill=\"none\" stroke=\"#000000\" stroke-width=\"3.78\" "
       "stroke-linejoin=\"round\"/>\n"},
      {"dash at 1.5",
       [](auto& r) {
         // Dash lengths are multiples of the pen width: 4 and 2 times 1.5 give 6 and 3. The dot
         // below uses 1 and 2 times the width.
         r.st.pen_width = 1.5, r.st.pen_style = 1;
         draw_polyline(r, {{0, 0}, {1, 0}}, false);
       },
       "<path d=\"M0 0 L1 0 \" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.5\" stroke-dasharray=\"6 3\" "
       "stroke-linejoin=\"round\"/>\n"},
      {"dot at 1.5",
       [](auto& r) {
         r.st.pen_width = 1.5, r.st.pen_style = 2;
         draw_polyline(r, {{0, 0}, {1, 0}}, false);
       },
       "<path d=\"M0 0 L1 0 \" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.5\" stroke-dasharray=\"1.5 3\" "
       "stroke-linejoin=\"round\"/>\n"},
      {"dash-dot-dot",
       [](auto& r) {
         r.st.pen_style = 4, r.st.nonzero = true;
         draw_polyline(r, {{0, 0}, {1, 0}}, true);
       },
       "<path d=\"M0 0 L1 0 Z\" fill=\"#ffffff\" fill-rule=\"nonzero\" stroke=\"#000000\" stroke-width=\"1\" "
       "stroke-dasharray=\"4 2 1 2 1 2\" stroke-linejoin=\"round\"/>\n"},
      {"move and line outside a path",
       [](auto& r) {
         // With no open path, line_to writes its element at once, starting at the point move_to
         // left.
         move_to(r, {1, 2});
         line_to(r, {{3, 4}});
       },
       "<path d=\"M1 2 L3 4 \" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\" stroke-linejoin=\"round\"/>\n"},
      {"two polygons in one path, filled",
       [](auto& r) {
         // Giving open_path a value, even an empty one, opens a path; both polygons are added to
         // it and end_path writes them as one element. Its flags ask for fill without stroke, so
         // the visible pen is ignored.
         r.open_path = std::string();
         draw_polyline(r, {{0, 0}, {1, 0}, {1, 1}}, true);
         draw_polyline(r, {{5, 5}, {6, 5}, {6, 6}}, true);
         end_path(r, true, false);
       },
       "<path d=\"M0 0 L1 0 L1 1 Z M5 5 L6 5 L6 6 Z \" fill=\"#ffffff\" fill-rule=\"evenodd\" stroke=\"none\" "
       "stroke-linejoin=\"round\"/>\n"},
      {"fill without a path", [](auto& r) { end_path(r, true, false); }, ""},
      {"bezier of 7 points uses 6",
       [](auto& r) { draw_bezier(r, {0, 0}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}, false); },
       "<path d=\"M0 0 C1 1 2 2 3 3 C4 4 5 5 6 6 \" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\" "
       "stroke-linejoin=\"round\"/>\n"},
      {"ellipse",
       [](auto& r) { draw_ellipse(r, 0, 0, 20, 10); },
       "<path d=\"M20 5 C20 7.76 15.52 10 10 10 C4.48 10 0 7.76 0 5 C0 2.24 4.48 0 10 0 C15.52 0 20 2.24 20 5 Z\" "
       "fill=\"#ffffff\" fill-rule=\"evenodd\" stroke=\"#000000\" stroke-width=\"1\" stroke-linejoin=\"round\"/>\n"},
      {"round rectangle with corner 0",
       [](auto& r) { draw_round_rect(r, 0, 0, 4, 2, 0, 0); },
       "<path d=\"M0 0 L4 0 L4 2 L0 2 Z\" fill=\"#ffffff\" fill-rule=\"evenodd\" stroke=\"#000000\" "
       "stroke-width=\"1\" stroke-linejoin=\"round\"/>\n"},
      {"patcopy with a red brush",
       [](auto& r) {
         // These fills paint their box without an outline: this operation takes the brush colour,
         // while blackness ignores the brush.
         r.st.brush_colour = {255, 0, 0};
         pattern_blit(r, 0x00F00021, 0, 0, 2, 2);
       },
       "<path d=\"M0 0 L2 0 L2 2 L0 2 Z\" fill=\"#ff0000\" fill-rule=\"evenodd\" stroke=\"none\" "
       "stroke-linejoin=\"round\"/>\n"},
      {"dstinvert draws nothing", [](auto& r) { pattern_blit(r, 0x00550009, 0, 0, 2, 2); }, ""},
      {"blackness",
       [](auto& r) { pattern_blit(r, 0x00000042, 0, 0, 2, 2); },
       "<path d=\"M0 0 L2 0 L2 2 L0 2 Z\" fill=\"#000000\" fill-rule=\"evenodd\" stroke=\"none\" "
       "stroke-linejoin=\"round\"/>\n"},
  };
  for (const auto& c : cases) {
    auto r = fresh();
    c.draw(r);
    EXPECT_EQ(r.body, c.body) << c.what;
    EXPECT_EQ(r.elements, std::string_view(c.body).empty() ? 0u : 1u) << c.what;
  }
}

TEST(PreviewPaths, TheBodyLimitStopsThePicture) {
  auto r = fresh();
  // The line needs fewer than 100 bytes and would fit in the 205 left, yet the picture stops: the
  // check keeps a reserve. No part of the element stays in the body.
  r.body.assign(kBodyLimit - 205, ' ');
  draw_polyline(r, {{0, 0}, {1, 0}}, false);
  EXPECT_TRUE(r.stop);
  EXPECT_EQ(r.elements, 0u);
  draw_polyline(r, {{0, 0}, {1, 0}}, false);  // nothing once stopped
  EXPECT_EQ(r.body.size(), kBodyLimit - 205);
}

TEST(PreviewText, TextElementsAsWritten) {
  struct Case {
    const char* what;
    std::function<void(MetafileRenderer&)> set;
    std::u32string text;
    std::vector<double> advances;
    const char* body;
  };
  // A negative height is the font size itself, a positive one is multiplied by 0.8, so the default
  // 12 gives 9.6, and 0 gives 12. Advances add up to the x positions 5, 5 + 10 and 15 + 20,
  // leaving the last advance unused; three advances for four characters are ignored as a whole.
  // Alignment 0x18 is the baseline and writes no dominant-baseline. Mode 2 flips y, so the
  // rotation changes sign too.
  const Case cases[] = {
      {"height -20", [](auto& r) { r.st.font_height = -20; }, U"Hi", {},
       "<text x=\"5\" y=\"7\" font-family=\"sans-serif\" font-size=\"20\" fill=\"#000000\" text-anchor=\"start\" "
       "dominant-baseline=\"text-before-edge\" xml:space=\"preserve\">Hi</text>\n"},
      {"height 20 gives 16", [](auto& r) { r.st.font_height = 20; }, U"Hi", {},
       "<text x=\"5\" y=\"7\" font-family=\"sans-serif\" font-size=\"16\" fill=\"#000000\" text-anchor=\"start\" "
       "dominant-baseline=\"text-before-edge\" xml:space=\"preserve\">Hi</text>\n"},
      {"height 0 gives 12", [](auto& r) { r.st.font_height = 0; }, U"Hi", {},
       "<text x=\"5\" y=\"7\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#000000\" text-anchor=\"start\" "
       "dominant-baseline=\"text-before-edge\" xml:space=\"preserve\">Hi</text>\n"},
      {"right and baseline", [](auto& r) { r.st.text_align = 0x18 | 2; }, U"Hi", {},
       "<text x=\"5\" y=\"7\" font-family=\"sans-serif\" font-size=\"9.6\" fill=\"#000000\" text-anchor=\"end\" "
       "xml:space=\"preserve\">Hi</text>\n"},
      {"face with an apostrophe, bold italic underlined",
       [](auto& r) {
         // The family name is wrapped in apostrophes, so its own apostrophe is dropped; outer
         // blanks are trimmed and the ampersand is escaped. Control characters in the text are
         // left out, as XML 1.0 does not allow them.
         r.st.font_face = " O'Brien & Co ", r.st.font_weight = 700, r.st.font_italic = true;
         r.st.font_underline = true, r.st.text_align = 8, r.st.text_colour = {0x12, 0xab, 0};
       },
       U"a<b 'q'\u0001\u0008", {},
       "<text x=\"5\" y=\"7\" font-family=\"'OBrien &amp; Co', sans-serif\" font-size=\"9.6\" font-weight=\"bold\" "
       "font-style=\"italic\" text-decoration=\"underline\" fill=\"#12ab00\" text-anchor=\"start\" "
       "dominant-baseline=\"text-after-edge\" xml:space=\"preserve\">a&lt;b 'q'</text>\n"},
      {"three blanks as face", [](auto& r) { r.st.font_face = "   "; }, U"x", {},
       "<text x=\"5\" y=\"7\" font-family=\"sans-serif\" font-size=\"9.6\" fill=\"#000000\" text-anchor=\"start\" "
       "dominant-baseline=\"text-before-edge\" xml:space=\"preserve\">x</text>\n"},
      {"advances per character", [](auto&) {}, U"abc", {10, 20, 30},
       "<text x=\"5 15 35\" y=\"7\" font-family=\"sans-serif\" font-size=\"9.6\" fill=\"#000000\" "
       "text-anchor=\"start\" dominant-baseline=\"text-before-edge\" xml:space=\"preserve\">abc</text>\n"},
      {"too few advances", [](auto&) {}, U"abcd", {10, 20, 30},
       "<text x=\"5\" y=\"7\" font-family=\"sans-serif\" font-size=\"9.6\" fill=\"#000000\" text-anchor=\"start\" "
       "dominant-baseline=\"text-before-edge\" xml:space=\"preserve\">abcd</text>\n"},
      {"escapement in mode 1", [](auto& r) { r.st.font_escapement = 90; }, U"up", {},
       "<text x=\"5\" y=\"7\" font-family=\"sans-serif\" font-size=\"9.6\" fill=\"#000000\" text-anchor=\"start\" "
       "dominant-baseline=\"text-before-edge\" transform=\"rotate(-90 5 7)\" xml:space=\"preserve\">up</text>\n"},
      {"escapement in mode 2",
       [](auto& r) { r.st.font_escapement = 90, r.st.map_mode = 2, r.ppmm_x = r.ppmm_y = 10; }, U"up", {},
       "<text x=\"5\" y=\"-7\" font-family=\"sans-serif\" font-size=\"9.6\" fill=\"#000000\" text-anchor=\"start\" "
       "dominant-baseline=\"text-before-edge\" transform=\"rotate(90 5 -7)\" xml:space=\"preserve\">up</text>\n"},
      {"white space only", [](auto&) {}, U" \t\u3000", {}, ""},
      {"update position uses the current point",
       [](auto& r) { r.st.text_align = 1 | 6, r.st.current = {40, 50}; }, U"c", {},
       "<text x=\"40\" y=\"50\" font-family=\"sans-serif\" font-size=\"9.6\" fill=\"#000000\" "
       "text-anchor=\"middle\" dominant-baseline=\"text-before-edge\" xml:space=\"preserve\">c</text>\n"},
  };
  for (const auto& c : cases) {
    auto r = fresh();
    c.set(r);
    write_text_element(r, 5, 7, c.text, c.advances);
    EXPECT_EQ(r.body, c.body) << c.what;
  }
}

TEST(PreviewText, KeepsTenThousandCharacters) {
  auto r = fresh();
  write_text_element(r, 0, 0, std::u32string(12000, U'x'), {});
  // This search ends at the closing tag and proves at least 10000 characters, the next proves no
  // more: long text is cut, not dropped.
  EXPECT_NE(r.body.find(std::string(10000, 'x') + "</text>"), std::string::npos);
  EXPECT_EQ(r.body.find(std::string(10001, 'x')), std::string::npos);
}

TEST(PreviewImage, BoxesAndMirrors) {
  struct Case {
    double x, y, w, h;
    const char* start;  // the element up to its href
  };
  // A negative size becomes a positive box plus a mirror about its centre: y 10 with height -2
  // turns into y 8 with height 2, flipped around (2, 9). Without the two translations the scale
  // would mirror about the origin and move the picture out of its box.
  const Case cases[] = {
      {0, 0, 4, 2, "<image x=\"0\" y=\"0\" width=\"4\" height=\"2\" preserveAspectRatio=\"none\" href="},
      {0, 10, 4, -2,
       "<image x=\"0\" y=\"8\" width=\"4\" height=\"2\" preserveAspectRatio=\"none\" "
       "transform=\"translate(2 9) scale(1 -1) translate(-2 -9)\" href="},
      {4, 0, -4, 2,
       "<image x=\"0\" y=\"0\" width=\"4\" height=\"2\" preserveAspectRatio=\"none\" "
       "transform=\"translate(2 1) scale(-1 1) translate(-2 -1)\" href="},
      {0, 0, 0, 2, nullptr},
  };
  for (const auto& c : cases) {
    auto r = fresh();
    write_image_element(r, "PNG", c.x, c.y, c.w, c.h);
    // A null start marks the case without output; the continue keeps it from std::string, which
    // must not be built from a null pointer.
    if (!c.start) {
      EXPECT_EQ(r.body, "");
      EXPECT_EQ(r.elements, 0u);
      continue;
    }
    // The bytes are encoded as given, "PNG" being UE5H in base64, so no real picture is needed.
    EXPECT_EQ(r.body, std::string(c.start) + "\"data:image/png;base64,UE5H\"/>\n");
  }
}

// Bitmaps inside metafiles and TIFF pictures to PNG: row order, palettes, masks, the
// pixel allowance, and the TIFF target widths.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <tiffio.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "preview/preview.hpp"
#include "preview/raster.hpp"
#include "preview/render.hpp"
#include "preview_support.hpp"

using namespace quelt::docx;
using namespace quelt::docx::preview;
using namespace preview_testing;

namespace {

// The fields follow the 40-byte BITMAPINFOHEADER, so a palette or bit masks can be appended
// directly. The height stays signed because its sign gives the row order, and `used` counts the
// palette entries.
std::string info_header(std::int32_t w, std::int32_t h, int bits, std::uint32_t compression = 0,
                        std::uint32_t used = 0) {
  return le32(40) + le32(w) + le32(h) + le16(1) + le16(bits) + le32(compression) + le32(0) + le32(0) + le32(0) +
         le32(used) + le32(0);
}

// The decoded RGBA pixels of a DIB, or "none"; each pixel as rrggbbaa.
std::string pixels_of(const std::string& header, const std::string& bits) {
  // A new renderer per call keeps the pixels charged by one case from refusing the next. "none"
  // means that the decoder refused, "bad png" that its output does not read back.
  MetafileRenderer r;
  r.pixel_allowance = 50331648;
  auto png = decode_dib_to_png(r, header, bits);
  if (!png) return "none";
  auto img = decode_png_rgba(*png);
  if (!img) return "bad png";
  std::string out;
  static const char* hex = "0123456789abcdef";
  for (std::uint32_t y = 0; y < img->height; ++y) {
    if (y) out += " / ";
    for (std::uint32_t x = 0; x < img->width; ++x) {
      if (x) out += ' ';
      for (int c = 0; c < 4; ++c) {
        const std::uint8_t v = img->pixels[(y * img->width + x) * 4 + c];
        out += hex[v >> 4], out += hex[v & 15];
      }
    }
  }
  return out;
}

std::string bgr(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

}  // namespace

TEST(PreviewBitmaps, DecodeRowsPalettesAndMasks) {
  // Two rows of two 24-bit pixels, each row padded to 8 bytes: stored first A B, then C D.
  const std::string rows24 = bgr({0, 0, 255, 0, 255, 0, 0, 0}) + bgr({255, 0, 0, 255, 255, 255, 0, 0});
  // Palette entries take four bytes, blue, green, red and an unused one, so 0 0 255 0 is red.
  const std::string palette = bgr({0, 0, 255, 0, 0, 255, 0, 0});  // red, green
  struct Case {
    const char* what;
    std::string header, bits, pixels;
  };
  // Rows are padded to four bytes, so three 8-bit indices carry a fourth byte. In the 5-5-5 case
  // 0x001F sets the five low bits and gives pure blue; with the 5-6-5 masks, stored between header
  // and pixels, 0x07E0 fills the six green bits. The 1-bit row 01000000 reads as indices 0, 1, 0.
  const Case cases[] = {
      {"positive height: the first stored row is the bottom", info_header(2, 2, 24), rows24,
       "0000ffff ffffffff / ff0000ff 00ff00ff"},
      {"negative height: the first stored row is the top", info_header(2, -2, 24), rows24,
       "ff0000ff 00ff00ff / 0000ffff ffffffff"},
      {"32-bit with every alpha 0 is opaque", info_header(1, 1, 32), bgr({1, 2, 3, 0}), "030201ff"},
      {"32-bit keeps its alphas when one is not 0", info_header(2, 1, 32), bgr({1, 2, 3, 0, 4, 5, 6, 1}),
       "03020100 06050401"},
      {"16-bit 5-5-5", info_header(2, 1, 16), le16(0x7FFF) + le16(0x001F), "ffffffff 0000ffff"},
      {"16-bit bit fields 5-6-5", info_header(1, 1, 16, 3) + dwords({0xF800, 0x07E0, 0x001F}), le16(0x07E0) + le16(0),
       "00ff00ff"},
      {"8-bit index past two used colours is black", info_header(3, 1, 8, 0, 2) + palette, bgr({0, 1, 5, 0}),
       "ff0000ff 00ff00ff 000000ff"},
      {"1-bit from the high bit down", info_header(3, 1, 1, 0, 2) + palette, bgr({0b01000000, 0, 0, 0}),
       "ff0000ff 00ff00ff ff0000ff"},
      {"2 bits per pixel", info_header(1, 1, 2), bgr({0, 0, 0, 0}), "none"},
      {"run-length compression", info_header(1, 1, 8, 1), bgr({0, 0, 0, 0}), "none"},
      {"core header", le32(12) + le16(1) + le16(1) + le16(1) + le16(24), bgr({1, 2, 3, 0}), "none"},
      {"bits shorter than the rows", info_header(2, 2, 24), bgr({0, 0, 0}), "none"},
      {"zero width", info_header(0, 2, 24), rows24, "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(pixels_of(c.header, c.bits), c.pixels) << c.what;
}

TEST(PreviewBitmaps, PixelAllowanceOfOneMetafile) {
  MetafileRenderer r;
  r.pixel_allowance = 50331648;
  // 5000 * 5000 is 25 million pixels, which the allowance of 50331648 would cover, so the refusal
  // comes from the separate limit on one bitmap.
  EXPECT_FALSE(decode_dib_to_png(r, info_header(5000, 5000, 24), ""));
  EXPECT_EQ(r.pixels_charged, 0u);  // over the single-bitmap limit: refused, not charged
  // These calls charge 16 million pixels apiece. A fourth would bring the sum to 64 million, past
  // the allowance, and so leaves the count alone.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(decode_dib_to_png(r, info_header(4000, 4000, 24), ""));
  EXPECT_EQ(r.pixels_charged, 48000000u);  // charged although the bits were missing
  EXPECT_FALSE(decode_dib_to_png(r, info_header(4000, 4000, 24), ""));
  EXPECT_EQ(r.pixels_charged, 48000000u);
  // The one-pixel bitmap below has complete bits and fits the remaining allowance, so the stop
  // flag alone refuses it.
  r.stop = true;
  EXPECT_FALSE(decode_dib_to_png(r, info_header(1, 1, 24), bgr({1, 2, 3, 0})));
  EXPECT_EQ(r.pixels_charged, 48000000u);
}

TEST(PreviewBitmaps, WrappedPngIsReencoded) {
  Image img;
  img.width = 3, img.height = 1, img.channels = 3;
  img.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  const auto png = encode_png(img);
  ASSERT_TRUE(png);
  // Compression 5 marks the bits as a whole PNG and 4 as a JPEG. The header gives no size, so it
  // has to come from the wrapped picture.
  EXPECT_EQ(pixels_of(info_header(0, 0, 0, 5), *png), "ff0000ff 00ff00ff 0000ffff");
  // 40 bytes cover the PNG signature and header chunk, 8 + 25 = 33, and end inside the next chunk:
  // the size is readable but the pixels are missing.
  EXPECT_EQ(pixels_of(info_header(0, 0, 0, 5), png->substr(0, 40)), "none");
  EXPECT_EQ(pixels_of(info_header(0, 0, 0, 4), "\xff\xd8\xff not a jpeg"), "none");
}

namespace {

// An RGB TIFF of the given size, written by libtiff through a temporary file.
std::string make_tiff(std::uint32_t w, std::uint32_t h) {
  // Size and process id in the name keep test processes that run side by side from overwriting
  // each other's file.
  const auto path = std::filesystem::temp_directory_path() / ("preview-" + std::to_string(w) + "x" + std::to_string(h) + "-" +
                                                              std::to_string(::getpid()) + ".tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return {};
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) row[3 * x] = static_cast<std::uint8_t>(x), row[3 * x + 1] = static_cast<std::uint8_t>(y);
    TIFFWriteScanline(t, row.data(), y, 0);
  }
  // Closing writes out what libtiff still holds, so it must come before the file is read back.
  TIFFClose(t);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

// A missing URL, another media type, bad base64 and an unreadable picture give 0 x 0, which
// matches none of the expected sizes.
template <class Url>  // an optional or expected data URL
std::pair<std::uint32_t, std::uint32_t> png_size(const Url& url) {
  static const std::string prefix = "data:image/png;base64,";
  if (!url || !url->starts_with(prefix)) return {0, 0};
  std::string png;
  if (!quelt::container::base64_decode(std::string_view(*url).substr(prefix.size()), png)) return {0, 0};
  auto size = embedded_image_size(png);
  return size ? *size : std::pair<std::uint32_t, std::uint32_t>{0, 0};
}

}  // namespace

TEST(PreviewTiff, TargetWidths) {
  const float inf = INFINITY;
  // The target is twice the given width, held between 600 and 16384: 400.7 gives 801, 250 is
  // raised from 500 to 600, and 10000 is cut from 20000 to 16384. Negative, infinite and NaN
  // widths give 600.
  const std::pair<float, std::uint32_t> cases[] = {
      {100, 600}, {250, 600}, {300, 600}, {400, 800}, {400.7f, 801}, {10000, 16384}, {-5, 600}, {inf, 600}, {NAN, 600},
  };
  for (const auto& [w, t] : cases) EXPECT_EQ(tiff_target_width(w), t) << w;
}

TEST(PreviewTiff, ShrunkToTheTargetWidthNeverEnlarged) {
  const std::string tiff = make_tiff(1000, 500);
  ASSERT_FALSE(tiff.empty());
  struct Case {
    float width;
    std::uint32_t w, h;
  };
  // Width 400 asks for 800, and the 2:1 shape gives height 400. Width 2000 asks for 4000, more
  // than the source has, so the picture keeps its 1000 x 500.
  const Case cases[] = {{400, 800, 400}, {100, 600, 300}, {2000, 1000, 500}};
  for (const auto& c : cases) {
    PreviewBudget budget;
    EXPECT_EQ(png_size(render_metafile_svg("image/tiff", tiff, c.width, budget)), std::pair(c.w, c.h)) << c.width;
    // The charge is the 1000 * 500 pixels of the source, whatever the output size.
    EXPECT_EQ(budget.pixels, 268435456u - 500000u);
    EXPECT_EQ(budget.records, 2000000u);
  }
  // This budget is one pixel short of the source: the call fails and takes nothing from it.
  PreviewBudget low{499999, 10};
  EXPECT_FALSE(render_metafile_svg("image/tiff", tiff, 400, low));
  EXPECT_EQ(low.pixels, 499999u);
  PreviewBudget budget;
  EXPECT_FALSE(render_metafile_svg("image/tiff", tiff.substr(0, tiff.size() / 3), 400, budget));
  EXPECT_FALSE(render_metafile_svg("image/tiff", "II*\0garbage", 400, budget));
}

TEST(PreviewTiff, TooWideGivesNothingAndChargesNothing) {
  const std::string tiff = make_tiff(20000, 100);
  ASSERT_FALSE(tiff.empty());
  // 20000 * 100 is 2 million pixels, far below this budget, so the refusal is not a matter of the
  // pixel count.
  PreviewBudget budget;
  EXPECT_FALSE(render_metafile_svg("image/tiff", tiff, 400, budget));
  EXPECT_EQ(budget.pixels, 268435456u);
}

TEST(PreviewTiff, ResizeKeepsFlatColourAndAspect) {
  Image img;
  img.width = 10, img.height = 4, img.channels = 3;
  // A flat picture exposes wrong filter weights: if they did not add up to one, samples would
  // drift from 200.
  img.pixels.assign(10 * 4 * 3, 200);
  const Image out = resize_to_width(img, 5);
  EXPECT_EQ(out.width, 5u);
  EXPECT_EQ(out.height, 2u);
  for (auto v : out.pixels) EXPECT_EQ(v, 200);
}

namespace {

// A grey 8 x 8 JPEG with the given scan script (none: a plain baseline picture).
std::string make_jpeg(const std::vector<jpeg_scan_info>& scans) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager must be in place before jpeg_create_compress, which reports errors through
  // it. The standard one ends the process on a fatal error.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows this buffer; `out` and `size` are final after
  // jpeg_finish_compress, and the caller frees the memory.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = 8, c.image_height = 8, c.input_components = 1, c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  // The script is set after jpeg_set_defaults, which would clear it. libjpeg keeps the pointer, so
  // the vector must outlive the compression.
  if (!scans.empty()) {
    c.scan_info = scans.data();
    c.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&c, TRUE);
  std::uint8_t row[8];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) row[x] = static_cast<std::uint8_t>(x * 30);
    JSAMPROW p = row;
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string bytes(reinterpret_cast<char*>(out), size);
  std::free(out);
  return bytes;
}

// Successive approximation of each coefficient on its own: 11 scans each.
std::vector<jpeg_scan_info> many_scans(int coefficients) {
  std::vector<jpeg_scan_info> s;
  // `ss` and `se` bound the coefficients of a scan; `ah` is the bit position the previous scan
  // reached, 0 for a first pass, and `al` the one reached now.
  auto scan = [&](int ss, int se, int ah, int al) {
    jpeg_scan_info i{};
    i.comps_in_scan = 1, i.component_index[0] = 0, i.Ss = ss, i.Se = se, i.Ah = ah, i.Al = al;
    s.push_back(i);
  };
  scan(0, 0, 0, 10);
  for (int a = 10; a > 0; --a) scan(0, 0, a, a - 1);
  // Coefficient 0 already has its 11 scans, so 19 more coefficients give 20 * 11 = 220 scans and
  // 46 give 47 * 11 = 517.
  for (int k = 1; k <= coefficients; ++k) {
    scan(k, k, 0, 10);
    for (int a = 10; a > 0; --a) scan(k, k, a, a - 1);
  }
  return s;
}

}  // namespace

TEST(PreviewBitmaps, WrappedJpegsDecodeUnlessTheyHaveHundredsOfScans) {
  struct Case {
    const char* what;
    std::string jpeg;
    bool decodes;
  };
  const Case cases[] = {
      {"baseline", make_jpeg({}), true},
      {"progressive, 220 scans", make_jpeg(many_scans(19)), true},
      {"progressive, 517 scans", make_jpeg(many_scans(46)), false},
  };
  for (const auto& c : cases) {
    // This rules out an empty encoder result as the reason for "none". The two progressive cases
    // lie on either side of the scan limit without fixing its exact value.
    ASSERT_FALSE(c.jpeg.empty());
    EXPECT_EQ(pixels_of(info_header(0, 0, 0, 4), c.jpeg) != "none", c.decodes) << c.what;
  }
}

// The per-import cache and the command's handling of its data URL.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

#include "preview/preview.hpp"
#include "preview_support.hpp"
#include "quelt-container/src/siphash.hpp"

using namespace quelt::docx;
using namespace preview_testing;

namespace {

const std::string kEmf = Emf().add(42, dwords({1, 2, 30, 40})).end();
const std::string kBrokenEmf = Emf().add(42, dwords({1, 2, 30, 40})).bytes + dwords({38, 16, 1, 0});
const std::string kWmf = Wmf({{0, 0, 100, 50}}).add(0x041B, words({30, 40, 10, 20})).end();

std::string url(std::string_view mime, std::string_view bytes) {
  std::string u = "data:" + std::string(mime) + ";base64,";
  quelt::container::base64_encode(bytes, u);
  return u;
}

}  // namespace

TEST(PreviewCache, OneRenderPerPictureAndImport) {
  clear_preview_cache();
  std::optional<std::string> first;
  for (int i = 0; i < 10; ++i) {
    auto got = metafile_preview("image/x-emf", kEmf, 0);
    ASSERT_TRUE(got);
    if (i == 0) first = got;
    EXPECT_EQ(got, first);
  }
  EXPECT_EQ(preview_cache_renders(), 1u);
  // A failure is remembered for the import, and tried again by the next one.
  EXPECT_FALSE(metafile_preview("image/x-emf", kBrokenEmf, 0));
  EXPECT_FALSE(metafile_preview("image/x-emf", kBrokenEmf, 0));
  EXPECT_EQ(preview_cache_renders(), 2u);
  EXPECT_FALSE(metafile_preview("image/png", kEmf, 0));
  EXPECT_EQ(preview_cache_renders(), 2u);
  clear_preview_cache();
  EXPECT_FALSE(metafile_preview("image/x-emf", kBrokenEmf, 0));
  EXPECT_EQ(preview_cache_renders(), 1u);
  // Each thread has its own cache.
  std::size_t other = 99;
  std::thread([&] {
    metafile_preview("image/x-emf", kEmf, 0);
    other = preview_cache_renders();
  }).join();
  EXPECT_EQ(other, 1u);
}

TEST(PreviewCache, KeysByTypeBytesAndTargetWidth) {
  struct Case {
    std::string_view mime;
    float width;
    std::uint32_t target;
  };
  const Case cases[] = {{"image/tiff", 100, 600},        {"image/tiff", 250, 600},  {"image/tiff", 400, 800},
                        {"image/tiff", 10000, 16384},    {"image/x-emf", 400, 0},   {"image/x-wmf", 10000, 0}};
  for (const auto& c : cases) EXPECT_EQ(preview_key(c.mime, "abc", c.width).target_width, c.target) << c.width;
  EXPECT_EQ(preview_key("image/tiff", "abc", 1).length, 3u);
  EXPECT_NE(preview_key("image/tiff", "abc", 1).hash, preview_key("image/x-emf", "abc", 1).hash);
  EXPECT_NE(preview_key("image/tiff", "abc", 1).hash, preview_key("image/tiff", "abd", 1).hash);
  // Pinned: SipHash-1-3 (keys 0) of "image/tiff", 0xFF, 3 as eight bytes and "abc".
  EXPECT_EQ(preview_key("image/tiff", "abc", 1).hash,
            quelt::container::siphash13("image/tiff\xff" + std::string("\x03\0\0\0\0\0\0\0", 8) + "abc"));

  clear_preview_cache();
  const std::string tiff = [] {
    // A 700 x 10 grey TIFF through a temporary file.
    const auto path = std::filesystem::temp_directory_path() / ("cache-" + std::to_string(::getpid()) + ".tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 700);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 10);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    std::vector<std::uint8_t> row(700, 128);
    for (int y = 0; y < 10; ++y) TIFFWriteScanline(t, row.data(), y, 0);
    TIFFClose(t);
    std::ifstream in(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return b;
  }();
  ASSERT_TRUE(metafile_preview("image/tiff", tiff, 100));
  ASSERT_TRUE(metafile_preview("image/tiff", tiff, 250));
  EXPECT_EQ(preview_cache_renders(), 1u);
  ASSERT_TRUE(metafile_preview("image/tiff", tiff, 400));
  EXPECT_EQ(preview_cache_renders(), 2u);
  EXPECT_NE(metafile_preview("image/tiff", tiff, 100), metafile_preview("image/tiff", tiff, 400));
}

TEST(PreviewCommand, DataUrlForms) {
  const std::string good = url("image/x-wmf", kWmf);
  std::string unpadded = url("image/x-emf", kEmf.substr(0, kEmf.size() - 1));
  while (unpadded.ends_with('=')) unpadded.pop_back();
  struct Case {
    const char* what;
    std::string original;
    bool answers;
  };
  const Case cases[] = {
      {"placeable WMF", good, true},
      {"upper-case type", url("image/X-WMF", kWmf), true},
      {"white space around the payload", "data:image/x-wmf;base64, \n" + good.substr(good.find(',') + 1) + " \t", true},
      {"no base64 marker", "data:image/x-wmf," + good.substr(good.find(',') + 1), false},
      {"upper-case scheme", "DATA:" + good.substr(5), false},
      {"padding missing", unpadded, false},
      {"a type with parameters", url("image/x-wmf;name=a", kWmf), false},
      {"a type not rendered", url("image/png", kWmf), false},
      {"empty", "", false},
      {"a picture that cannot be drawn", url("image/x-emf", kBrokenEmf), false},
  };
  for (const auto& c : cases) {
    auto got = render_picture_preview(c.original, 0);
    EXPECT_EQ(got.has_value(), c.answers) << c.what;
    if (got) EXPECT_TRUE(got->starts_with("data:image/svg+xml;base64,")) << c.what;
  }
  const std::string svg = svg_text(render_picture_preview(good, 0));
  EXPECT_EQ(svg.substr(0, svg.find('\n')),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 50\" preserveAspectRatio=\"none\" "
            "overflow=\"hidden\">");
}

TEST(PreviewCommand, OddWidthsRenderAsZero) {
  // A TIFF shows the width in use: width 0 gives the 600 target, so a 700-wide picture
  // comes back 600 wide for every odd width.
  const auto path = std::filesystem::temp_directory_path() / ("cmd-" + std::to_string(::getpid()) + ".tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_TRUE(t);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 700);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  std::vector<std::uint8_t> row(700, 7);
  for (int y = 0; y < 2; ++y) TIFFWriteScanline(t, row.data(), y, 0);
  TIFFClose(t);
  std::ifstream in(path, std::ios::binary);
  const std::string tiff((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  const std::string original = url("image/tiff", tiff);
  const auto at_zero = render_picture_preview(original, 0);
  ASSERT_TRUE(at_zero);
  for (float w : {-5.0f, INFINITY, NAN, -INFINITY}) EXPECT_EQ(render_picture_preview(original, w), at_zero) << w;
  EXPECT_NE(render_picture_preview(original, 350), at_zero);  // 700 target: not resized
}

TEST(PreviewCommand, AtMostTwoRendersAtOnce) {
  Emf many;
  for (int i = 0; i < 20000; ++i) many.add(54, dwords({i % 100, 1}));
  const std::string original = url("image/x-emf", many.end());
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) threads.emplace_back([&] { EXPECT_TRUE(render_picture_preview(original, 0)); });
  for (auto& th : threads) th.join();
  EXPECT_GE(preview_renders_peak(), 1u);
  EXPECT_LE(preview_renders_peak(), 2u);
}

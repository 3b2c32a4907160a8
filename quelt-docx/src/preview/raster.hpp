// Raster pictures for the previews: bitmaps inside metafiles and TIFF pictures become
// PNG. The codecs see only sizes checked here first, and their errors (including the
// long jumps of libpng and libjpeg) end inside the decoder functions as "nothing".
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelt::docx {
struct PreviewBudget;
}

namespace quelt::docx::preview {

struct MetafileRenderer;

inline constexpr std::uint64_t kBitmapPixels = 16777216;
inline constexpr std::uint64_t kCodecMemory = 536870912;
inline constexpr std::uint32_t kSideLimit = 16384;

// A decoded picture, rows top first, 8 bits per channel (1 to 4 channels: grey, grey
// and alpha, RGB, RGBA).
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 4;
  std::vector<std::uint8_t> pixels;
};

std::optional<std::string> decode_dib_to_png(MetafileRenderer& r, std::string_view header, std::string_view bits);
// (width, height) of a wrapped PNG or JPEG, read without decoding it.
std::optional<std::pair<std::uint32_t, std::uint32_t>> embedded_image_size(std::string_view bytes);
std::optional<Image> decode_embedded_image(std::string_view bytes);
std::optional<std::string> encode_png(const Image& image);
// Down to `target` columns with a triangle filter, the aspect ratio kept.
Image resize_to_width(const Image& image, std::uint32_t target);
// 2 x the display width, clamped to 600..16384 in single precision; 600 when the width
// is not finite.
std::uint32_t tiff_target_width(float width);
[[nodiscard]] std::expected<std::string, std::string> render_tiff_png(std::string_view bytes, float width, PreviewBudget& budget);
// A render that gives nothing, and why.
std::unexpected<std::string> refuse(const char* why);
// Decoded PNG (for tests): RGBA rows top first.
std::optional<Image> decode_png_rgba(std::string_view bytes);

}  // namespace quelt::docx::preview

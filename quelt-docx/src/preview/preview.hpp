// Previews of the pictures the page cannot draw: an EMF or WMF becomes an SVG, a TIFF a
// PNG, each as a data URL that travels beside the picture's own, unchanged bytes.
//
// A Word import asks through `metafile_preview`, which keeps one cache and one render
// budget per thread; the import empties both when it starts (`clear_preview_cache`).
// The `picture_preview` command asks through `render_picture_preview`, with a fresh
// budget each call and at most two renders running in the whole process at once.
// A hostile picture ends its own preview (no result), never the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quelt::docx {

// What a caller lets the renderer use: bitmap pixels and metafile records.
struct PreviewBudget {
  std::uint64_t pixels = 268435456;
  std::uint64_t records = 2000000;
};

// "image/x-emf", "image/x-wmf" (an SVG data URL) or "image/tiff" (a PNG data URL), the
// type compared exactly; `width` is the display width in CSS pixels (TIFF only). Lowers
// the budget by what the render used. Without a result, why in a few words.
[[nodiscard]] std::expected<std::string, std::string> render_metafile_svg(std::string_view mime, std::string_view bytes, float width,
                                               PreviewBudget& budget);

// The cache's key: SipHash-1-3 over the type, 0xFF, the length (8 bytes, little-endian)
// and the bytes; the length; the TIFF target width (0 for metafiles).
struct PreviewKey {
  std::uint64_t hash = 0;
  std::uint64_t length = 0;
  std::uint32_t target_width = 0;
  bool operator==(const PreviewKey&) const = default;
};
PreviewKey preview_key(std::string_view mime, std::string_view bytes, float width);

// The preview of one picture of an import, through this thread's cache; nothing for
// other types (without touching the cache) and for pictures that cannot be drawn.
std::optional<std::string> metafile_preview(std::string_view mime, std::string_view bytes, float width);
// The natural size in CSS pixels of an EMF or WMF picture, from its header.
std::optional<std::pair<float, float>> metafile_size_px(std::string_view mime, std::string_view bytes);
std::optional<std::string> cached_preview(const PreviewKey& key, std::string_view mime, std::string_view bytes,
                                          float width);
// Empties this thread's cache and refills its budget (at the start of every import).
void clear_preview_cache();
// Renders this thread's cache has done since it was last emptied (for tests).
std::size_t preview_cache_renders();

// The command's work: a picture as a base64 data URL and its display width; the
// preview's data URL or nothing.
std::optional<std::string> render_picture_preview(std::string_view original, float width);
// The most renders of the command seen running at once (for tests).
std::size_t preview_renders_peak();

}  // namespace quelt::docx

// Reading the fields of metafile records. Every value is checked against the whole
// picture before it is read; what lies outside is skipped or read as 0, as each routine
// says, so none of them can fail. Offsets are absolute, values little-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelt::docx::preview {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The converter's mapping: window and viewport origins, world transform and the scale
// of its mapping mode.
struct Xform {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  bool operator==(const Xform&) const = default;
};
struct MappingState {
  double window_x = 0, window_y = 0;
  double viewport_x = 0, viewport_y = 0;
  Xform world;
  double sx = 1, sy = 1;
};

// True when `size` bytes from `offset` lie inside the bytes (no overflow).
inline bool inside(std::string_view bytes, std::uint64_t offset, std::uint64_t size) {
  return offset <= bytes.size() && size <= bytes.size() - offset;
}

// Fixed-width reads; none when the value is not wholly inside.
std::optional<std::uint16_t> read_u16(std::string_view bytes, std::uint64_t offset);
std::optional<std::uint32_t> read_u32(std::string_view bytes, std::uint64_t offset);
// Reads that give 0 outside the bytes.
std::uint16_t u16_or0(std::string_view bytes, std::uint64_t offset);
std::int16_t s16_or0(std::string_view bytes, std::uint64_t offset);
std::uint32_t u32_or0(std::string_view bytes, std::uint64_t offset);
std::int32_t s32_or0(std::string_view bytes, std::uint64_t offset);
float f32_or0(std::string_view bytes, std::uint64_t offset);

// Points of EMF records: pairs of signed 32-bit (or 16-bit) values; a point not wholly
// inside is skipped, so the list may be shorter than n.
std::vector<Point> read_points32(std::string_view bytes, std::uint64_t base, std::uint64_t n);
std::vector<Point> read_points16(std::string_view bytes, std::uint64_t base, std::uint64_t n);
// Points of WMF records, from base + 2 (after the count word); exactly n, a value
// outside reads as 0.
std::vector<Point> read_wmf_points(std::string_view bytes, std::uint64_t base, std::uint64_t n);
// Unsigned 16-bit counts from base + 2; exactly n, 0 outside.
std::vector<std::uint32_t> read_wmf_counts(std::string_view bytes, std::uint64_t base, std::uint64_t n);
// Signed 16-bit advances from base; a value outside is skipped.
std::vector<double> read_advances16(std::string_view bytes, std::uint64_t base, std::uint64_t n);
// Every 4 bytes of the slice as a signed 32-bit advance.
std::vector<double> read_advances32(std::string_view slice);
// The face name of a LOGFONTW at base: up to 32 units from base + 28, ending before the
// first 0; units outside are skipped.
std::u16string read_face_name_units(std::string_view bytes, std::uint64_t base);
// n colour-table entries (blue, green, red, reserved) as red, green, blue; an entry whose
// first three bytes are not inside gives black.
std::vector<Rgb> read_colour_table(std::string_view bytes, std::uint64_t base, std::uint64_t n);
// Every pair of bytes as one little-endian unit.
std::u16string utf16_units(std::string_view slice);
// World transform, window origin, mapping scale, viewport origin, in that order.
std::vector<Point> map_points_to_output(const MappingState& m, const std::vector<Point>& points);
Point map_point(const MappingState& m, Point p);

// UTF-16 units as code points, an unpaired surrogate becoming U+FFFD.
std::u32string decode_utf16(std::u16string_view units);
// Bytes as Latin-1 code points.
std::u32string decode_latin1(std::string_view bytes);

}  // namespace quelt::docx::preview

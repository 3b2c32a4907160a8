/*
 * Turns raw metafile bytes into numbers, points, colours and text, and maps points from logical to
 * output coordinates. The bounds check for single values sits in read_u16 and read_u32, and the
 * readers ending in _or0 turn their empty result into 0. The list readers either skip an entry
 * that lies outside, so the list can come out short, or put a zero entry in its place, so that
 * positions still match the record. The functions share no state.
 */
#include "preview/records.hpp"

#include <cstring>

namespace quelt::docx::preview {

namespace {

// Does no bounds check, so the caller must have made sure that both bytes are inside. The casts to
// unsigned char keep a byte of 0x80 or more from being sign-extended and spoiling the high half.
std::uint16_t le16(std::string_view b, std::uint64_t o) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[o]) | (static_cast<unsigned char>(b[o + 1]) << 8));
}
std::uint32_t le32(std::string_view b, std::uint64_t o) {
  return static_cast<std::uint32_t>(le16(b, o)) | (static_cast<std::uint32_t>(le16(b, o + 2)) << 16);
}

}  // namespace

std::optional<std::uint16_t> read_u16(std::string_view bytes, std::uint64_t offset) {
  if (!inside(bytes, offset, 2)) return std::nullopt;
  return le16(bytes, offset);
}
std::optional<std::uint32_t> read_u32(std::string_view bytes, std::uint64_t offset) {
  if (!inside(bytes, offset, 4)) return std::nullopt;
  return le32(bytes, offset);
}
std::uint16_t u16_or0(std::string_view bytes, std::uint64_t offset) { return read_u16(bytes, offset).value_or(0); }
// The unsigned value is reinterpreted as two's complement, so 0xFFFF reads as -1.
std::int16_t s16_or0(std::string_view bytes, std::uint64_t offset) {
  return static_cast<std::int16_t>(u16_or0(bytes, offset));
}
std::uint32_t u32_or0(std::string_view bytes, std::uint64_t offset) { return read_u32(bytes, offset).value_or(0); }
std::int32_t s32_or0(std::string_view bytes, std::uint64_t offset) {
  return static_cast<std::int32_t>(u32_or0(bytes, offset));
}
float f32_or0(std::string_view bytes, std::uint64_t offset) {
  const std::uint32_t u = u32_or0(bytes, offset);
  float f;
  // Copies the bit pattern instead of converting the number. The result can therefore be infinite
  // or not a number, and callers have to allow for that.
  std::memcpy(&f, &u, 4);
  return f;
}

std::vector<Point> read_points32(std::string_view bytes, std::uint64_t base, std::uint64_t n) {
  std::vector<Point> out;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t o = base + 8 * i;
    // The whole pair is tested at once, so a point with x inside but y outside is dropped and not
    // given a zero y.
    if (!inside(bytes, o, 8)) continue;
    out.push_back({static_cast<double>(s32_or0(bytes, o)), static_cast<double>(s32_or0(bytes, o + 4))});
  }
  return out;
}

std::vector<Point> read_points16(std::string_view bytes, std::uint64_t base, std::uint64_t n) {
  std::vector<Point> out;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t o = base + 4 * i;
    if (!inside(bytes, o, 4)) continue;
    out.push_back({static_cast<double>(s16_or0(bytes, o)), static_cast<double>(s16_or0(bytes, o + 2))});
  }
  return out;
}

// Unlike the EMF readers, this one keeps n entries even when the record is cut short. Each
// coordinate is tested alone, so x may be real while y is 0.
std::vector<Point> read_wmf_points(std::string_view bytes, std::uint64_t base, std::uint64_t n) {
  std::vector<Point> out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::uint64_t i = 0; i < n; ++i)
    out.push_back({static_cast<double>(s16_or0(bytes, base + 2 + 4 * i)),
                   static_cast<double>(s16_or0(bytes, base + 4 + 4 * i))});
  return out;
}

std::vector<std::uint32_t> read_wmf_counts(std::string_view bytes, std::uint64_t base, std::uint64_t n) {
  std::vector<std::uint32_t> out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::uint64_t i = 0; i < n; ++i) out.push_back(u16_or0(bytes, base + 2 + 2 * i));
  return out;
}

std::vector<double> read_advances16(std::string_view bytes, std::uint64_t base, std::uint64_t n) {
  std::vector<double> out;
  for (std::uint64_t i = 0; i < n; ++i)
    if (auto v = read_u16(bytes, base + 2 * i)) out.push_back(static_cast<std::int16_t>(*v));
  return out;
}

std::vector<double> read_advances32(std::string_view slice) {
  std::vector<double> out;
  out.reserve(slice.size() / 4);
  // Up to three bytes left at the end are ignored: a slice of 10 bytes gives two advances.
  for (std::size_t o = 0; o + 4 <= slice.size(); o += 4) out.push_back(static_cast<std::int32_t>(le32(slice, o)));
  return out;
}

std::u16string read_face_name_units(std::string_view bytes, std::uint64_t base) {
  std::u16string out;
  for (std::uint64_t i = 0; i < 32; ++i) {
    auto u = read_u16(bytes, base + 28 + 2 * i);
    if (!u) continue;
    if (*u == 0) break;
    out.push_back(static_cast<char16_t>(*u));
  }
  return out;
}

std::vector<Rgb> read_colour_table(std::string_view bytes, std::uint64_t base, std::uint64_t n) {
  std::vector<Rgb> out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t o = base + 4 * i;
    // The reserved fourth byte is not needed, so a last entry cut off after its red byte still
    // counts. Missing entries become black so that later palette indexes keep their place.
    if (!inside(bytes, o, 3)) {
      out.push_back({});
      continue;
    }
    out.push_back({static_cast<std::uint8_t>(bytes[o + 2]), static_cast<std::uint8_t>(bytes[o + 1]),
                   static_cast<std::uint8_t>(bytes[o])});
  }
  return out;
}

std::u16string utf16_units(std::string_view slice) {
  std::u16string out;
  out.reserve(slice.size() / 2);
  for (std::size_t o = 0; o + 2 <= slice.size(); o += 2) out.push_back(static_cast<char16_t>(le16(slice, o)));
  return out;
}

// The order matters, because the window origin is given in units after the world transform and the
// viewport origin in output units. With an identity world, window_x 10, sx 2 and viewport_x 5, x =
// 30 gives 2 * (30 - 10) + 5 = 45.
Point map_point(const MappingState& m, Point p) {
  const double x1 = m.world.m11 * p.x + m.world.m21 * p.y + m.world.dx;
  const double y1 = m.world.m12 * p.x + m.world.m22 * p.y + m.world.dy;
  return {m.sx * (x1 - m.window_x) + m.viewport_x, m.sy * (y1 - m.window_y) + m.viewport_y};
}

std::vector<Point> map_points_to_output(const MappingState& m, const std::vector<Point>& points) {
  std::vector<Point> out;
  out.reserve(points.size());
  for (const Point& p : points) out.push_back(map_point(m, p));
  return out;
}

std::u32string decode_utf16(std::u16string_view units) {
  std::u32string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    // A high surrogate counts as a pair only when a low one follows. D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, and the extra step of i passes over the second unit.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out.push_back(0xFFFD);
    } else {
      out.push_back(u);
    }
  }
  return out;
}

std::u32string decode_latin1(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) out.push_back(c);
  return out;
}

}  // namespace quelt::docx::preview

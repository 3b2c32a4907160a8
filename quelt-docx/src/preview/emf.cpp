// EMF records: each handled type's fields and what it draws.
#include <algorithm>
#include <cmath>

#include "preview/metafile.hpp"
#include "preview/raster.hpp"
#include "quelt-container/src/utf8.hpp"

namespace quelt::docx::preview {

namespace {

// Caps point, group and character counts read from a record, so that a huge count in a small file
// cannot drive the loops and reads below.
constexpr std::uint64_t kPointCap = 200000;

// The bytes each handled type needs from its start; 0 for none.
std::uint32_t needs(std::uint32_t type) {
  // A size reaches the end of the last field the handler reads without a test of its own: type 38
  // has its colour field at 24, which gives 28. The point-list types get 0 because they bound
  // their counts by the record size instead.
  switch (type) {
    case 9: case 10: case 11: case 12: case 27: case 54: return 16;
    case 17: case 19: case 22: case 24: case 25: case 34: case 37: case 40: case 93: case 94: return 12;
    case 35: return 32;
    case 36: return 36;
    case 38: return 28;
    case 39: return 20;
    case 42: case 43: return 24;
    case 44: return 32;
    case 76: case 77: return 100;
    case 81: return 80;
    case 82: return 32;
    case 83: case 84: return 76;
    case 95: return 44;
    default: return 0;
  }
}

bool finite(const Xform& x) {
  return std::isfinite(x.m11) && std::isfinite(x.m12) && std::isfinite(x.m21) && std::isfinite(x.m22) &&
         std::isfinite(x.dx) && std::isfinite(x.dy);
}

// Indexes the bytes directly, so the field must already be covered by needs().
Rgb colour_at(std::string_view bytes, std::uint64_t o) {
  return {static_cast<std::uint8_t>(bytes[o]), static_cast<std::uint8_t>(bytes[o + 1]),
          static_cast<std::uint8_t>(bytes[o + 2])};
}

// Both offsets count from the start of the record and are added in 64 bits, so a large 32-bit
// offset cannot wrap round. A bitmap that lies outside the bytes or does not decode is left out
// and the picture goes on, unlike a missing fixed field, which ends it.
void emf_bitmap(MetafileRenderer& r, std::string_view bytes, std::uint64_t rec, std::uint32_t hoff,
                std::uint32_t hsize, std::uint32_t boff, std::uint32_t bsize, double x, double y, double w, double h) {
  if (!inside(bytes, rec + hoff, hsize) || !inside(bytes, rec + boff, bsize)) return;
  auto png = decode_dib_to_png(r, bytes.substr(rec + hoff, hsize), bytes.substr(rec + boff, bsize));
  if (png) write_image_element(r, *png, x, y, w, h);
}

}  // namespace

// State records change r.st or the object table and later drawing records depend on both, so
// records must arrive in file order. False comes only from the size test at the top; a bad string,
// bitmap or point group further down just draws less.
bool emf_record(MetafileRenderer& r, std::string_view bytes, std::uint64_t rec, std::uint32_t type,
                std::uint32_t size) {
  if (!inside(bytes, rec, needs(type))) return false;
  auto i32 = [&](std::uint64_t o) { return s32_or0(bytes, rec + o); };
  auto u32 = [&](std::uint64_t o) { return u32_or0(bytes, rec + o); };
  auto d = [&](std::uint64_t o) { return static_cast<double>(s32_or0(bytes, rec + o)); };
  DrawState& s = r.st;
  switch (type) {
    case 2: case 3: case 4: case 5: case 6:
    case 85: case 86: case 87: case 88: case 89: {
      const bool wide = type < 85;
      const std::uint64_t point = wide ? 8 : 4;
      // Whole points that fit after the 28 fixed bytes: a 44-byte record holds (44 - 28) / 8 = 2
      // wide points, whatever its count field says.
      const std::uint64_t fit = size >= 28 ? (size - 28) / point : 0;
      const std::uint64_t n = std::min({static_cast<std::uint64_t>(u32(24)), kPointCap, fit});
      const auto pts = wide ? read_points32(bytes, rec + 28, n) : read_points16(bytes, rec + 28, n);
      // Subtracting 83 maps the 16-bit types 85 to 89 onto 2 to 6, so both widths share one set of
      // cases.
      switch (wide ? type : type - 83) {
        case 2:
          // Type 2 carries its own start point, hence the test for an empty list before pts[0];
          // type 5 continues from the current point.
          if (!pts.empty()) draw_bezier(r, pts[0], std::vector<Point>(pts.begin() + 1, pts.end()), false);
          break;
        case 5: draw_bezier(r, s.current, pts, true); break;
        case 3: draw_polyline(r, pts, true); break;
        case 4: draw_polyline(r, pts, false); break;
        case 6: line_to(r, pts); break;
      }
      break;
    }
    case 7: case 8: case 90: case 91: {
      const bool wide = type < 90;
      const std::uint64_t point = wide ? 8 : 4;
      const std::uint64_t half = size / 2;
      const std::uint64_t groups = std::min({static_cast<std::uint64_t>(u32(24)), kPointCap, half});
      // The points follow the table of group sizes. With two 16-bit groups of 3 and 4 points, the
      // first starts at rec + 40, the second at rec + 52, and the data ends at rec + 68.
      std::uint64_t at = rec + 32 + 4 * groups;
      const std::uint64_t end = rec + size;
      std::vector<std::vector<Point>> all;
      for (std::uint64_t g = 0; g < groups; ++g) {
        const std::uint64_t n = std::min({static_cast<std::uint64_t>(u32(32 + 4 * g)), kPointCap, half});
        // A group running past the record ends the reading, but the groups already collected are
        // still drawn.
        if (at + n * point > end) break;
        all.push_back(wide ? read_points32(bytes, at, n) : read_points16(bytes, at, n));
        at += n * point;
      }
      if (type == 7 || type == 90) {
        for (const auto& g : all) draw_polyline(r, g, false);
      } else {
        draw_poly_polygon(r, all);
      }
      break;
    }
    case 9: s.window_ext_x = d(8), s.window_ext_y = d(12); break;
    case 10: s.window_org_x = d(8), s.window_org_y = d(12); break;
    case 11: s.viewport_ext_x = d(8), s.viewport_ext_y = d(12); break;
    case 12: s.viewport_org_x = d(8), s.viewport_org_y = d(12); break;
    case 17: s.map_mode = u32(8); break;
    case 19: s.nonzero = u32(8) == 2; break;
    case 22: s.text_align = u32(8); break;
    case 24: s.text_colour = colour_at(bytes, rec + 8); break;
    case 25: s.background = colour_at(bytes, rec + 8); break;
    case 27: move_to(r, {d(8), d(12)}); break;
    case 33: save_dc(r); break;
    case 34: restore_dc(r, i32(8)); break;
    case 35:
    case 36: {
      const Xform x{f32_or0(bytes, rec + 8),  f32_or0(bytes, rec + 12), f32_or0(bytes, rec + 16),
                    f32_or0(bytes, rec + 20), f32_or0(bytes, rec + 24), f32_or0(bytes, rec + 28)};
      Xform next = s.world;
      if (type == 35) {
        next = x;
      } else {
        // Matrix order matters: mode 2 passes the record's matrix as the left operand, mode 3 as
        // the right one. An unknown mode keeps the current transform.
        switch (u32(32)) {
          case 1: next = Xform{}; break;
          case 2: next = multiply_xform(x, s.world); break;
          case 3: next = multiply_xform(s.world, x); break;
          case 4: next = x; break;
          default: break;
        }
      }
      // Tests the result and not only the input, since the product of two finite matrices can
      // overflow. A transform that is not finite is dropped and the previous one stays, which
      // keeps infinities and NaN out of later coordinates.
      if (type == 35 ? finite(x) : finite(next)) s.world = next;
      break;
    }
    case 37: {
      const std::uint32_t index = u32(8);
      // The top bit marks a stock object: 0x80000005 selects stock object 5, while plain 5 selects
      // slot 5 of the picture's own table.
      if (index & 0x80000000u) {
        select_stock_object(r, index & 0x7FFFFFFF);
      } else {
        select_object(r, index);
      }
      break;
    }
    case 38: {
      Pen pen;
      pen.style = u32(12);
      // The low four bits hold the line style, and 5 is the invisible pen; the other bits must be
      // masked off before comparing.
      pen.visible = (pen.style & 0xF) != 5;
      pen.width = d(16);
      if (pen.visible) pen.colour = colour_at(bytes, rec + 24);
      store_object(r, pen, u32(8));
      break;
    }
    case 95: {
      Pen pen;
      pen.style = u32(28);
      // An extended pen is also invisible when its brush style, at 36, is 1 (hollow).
      pen.visible = (pen.style & 0xF) != 5 && u32(36) != 1;
      pen.width = static_cast<double>(u32(32));
      if (pen.visible) pen.colour = colour_at(bytes, rec + 40);
      store_object(r, pen, u32(8));
      break;
    }
    case 39: {
      Brush b;
      b.fills = u32(12) != 1;
      if (b.fills) b.colour = colour_at(bytes, rec + 16);
      store_object(r, b, u32(8));
      break;
    }
    case 93:
    // Pattern brushes are replaced by a solid mid grey; their bitmap is not read.
    case 94: store_object(r, Brush{true, {128, 128, 128}}, u32(8)); break;
    case 40:
      // The slot is overwritten and not erased, so the other handles keep their indices. A handle
      // beyond the table is ignored.
      if (u32(8) < r.objects.size()) r.objects[u32(8)] = Placeholder{};
      break;
    case 42: draw_ellipse(r, d(8), d(12), d(16), d(20)); break;
    case 43: draw_polyline(r, {{d(8), d(12)}, {d(16), d(12)}, {d(16), d(20)}, {d(8), d(20)}}, true); break;
    case 44: draw_round_rect(r, d(8), d(12), d(16), d(20), d(24), d(28)); break;
    case 54: line_to(r, {{d(8), d(12)}}); break;
    // An open path is an engaged optional, even while its text is empty; that is why type 61 tests
    // the optional before adding to it.
    case 59: r.open_path = std::string(); break;
    case 61:
      if (r.open_path) *r.open_path += "Z ";
      break;
    case 62: end_path(r, true, false); break;
    case 63: end_path(r, true, true); break;
    case 64: end_path(r, false, true); break;
    case 82: {
      Font f;
      f.height = d(12);
      // The file stores tenths of a degree: 900 becomes 90.
      f.escapement = d(20) / 10;
      f.weight = i32(28);
      // These two flags lie beyond the 32 bytes needs() asks for, so each has its own range test
      // and counts as unset when the bytes end first.
      f.italic = inside(bytes, rec + 32, 1) && bytes[rec + 32] != 0;
      f.underline = inside(bytes, rec + 33, 1) && bytes[rec + 33] != 0;
      for (char32_t c : decode_utf16(read_face_name_units(bytes, rec + 12))) container::append_utf8(f.face, c);
      store_object(r, std::move(f), u32(8));
      break;
    }
    case 83:
    case 84: {
      const double x = d(36), y = d(40);
      const std::uint64_t count =
          std::min({static_cast<std::uint64_t>(u32(44)), kPointCap, static_cast<std::uint64_t>(size / 2),
                    static_cast<std::uint64_t>(kTextChars)});
      const std::uint32_t text_off = u32(48), options = u32(52), adv_off = u32(72);
      // The opaque rectangle is painted first so that the text lies on top of it.
      if (options & 2) {
        const double l = d(56), t = d(60), rt = d(64), b = d(68);
        if (l != rt && t != b) fill_rect_color(r, s.background, l, t, rt, b);
      }
      const std::uint64_t unit = type == 84 ? 2 : 1;
      std::u32string text;
      // Type 84 holds two bytes per character, type 83 one. Text out of range leaves the string
      // empty and does not fail the record.
      if (inside(bytes, rec + text_off, count * unit)) {
        const std::string_view raw = bytes.substr(rec + text_off, count * unit);
        text = type == 84 ? decode_utf16(utf16_units(raw)) : decode_latin1(raw);
      }
      std::vector<double> advances;
      if (adv_off != 0 && inside(bytes, rec + adv_off, 4 * count))
        advances = read_advances32(bytes.substr(rec + adv_off, 4 * count));
      write_text_element(r, x, y, text, advances);
      break;
    }
    case 76:
    case 77: {
      const double x = d(24), y = d(28), w = d(32), h = d(36);
      // Without a bitmap header there is no source picture, so only the raster operation at 40 is
      // applied. pattern_blit takes two corners, whereas emf_bitmap takes a width and height.
      if (u32(88) == 0) {
        pattern_blit(r, u32(40), x, y, x + w, y + h);
      } else {
        emf_bitmap(r, bytes, rec, u32(84), u32(88), u32(92), u32(96), x, y, w, h);
      }
      break;
    }
    case 81:
      emf_bitmap(r, bytes, rec, u32(48), u32(52), u32(56), u32(60), d(24), d(28), d(72), d(76));
      break;
    // Types not handled count as success, so they do not stop the picture.
    default: break;
  }
  return true;
}

}  // namespace quelt::docx::preview

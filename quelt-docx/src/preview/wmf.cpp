// WMF records: each handled function's fields and what it draws.
#include <algorithm>
#include <cstdlib>

#include "preview/metafile.hpp"
#include "preview/raster.hpp"
#include "quelt-container/src/utf8.hpp"

namespace quelt::docx::preview {

namespace {

// Splits a bitmap running to the record's end into its header (with the colour table)
// and its bits, and draws it.
void wmf_bitmap(MetafileRenderer& r, std::string_view bytes, std::uint64_t start, std::uint64_t end, double x,
                double y, double w, double h) {
  // The end comes from the record's own size field, so it can lie past the data or before the
  // start; the subtraction below would then wrap.
  if (start > end || end > bytes.size()) return;
  const std::string_view bmp = bytes.substr(start, end - start);
  const std::uint32_t header_size = u32_or0(bmp, 0);
  std::uint64_t colours = 0;
  if (bmp.size() >= 16) {
    const std::uint16_t bc = u16_or0(bmp, 14);
    // Up to 8 bits a pixel the header is followed by a colour table of 4-byte entries, 2^bits of
    // them unless the header names a smaller count. A 40-byte header at 4 bits with 10 colours
    // used gives 40 + 4 * 10 = 80 bytes of head.
    if (bc >= 1 && bc <= 8) {
      colours = std::uint64_t{1} << bc;
      if (bmp.size() >= 36) {
        const std::uint32_t used = u32_or0(bmp, 32);
        if (used != 0 && used < colours) colours = used;
      }
    }
  }
  // Clamped to the bitmap, since substr throws when its start is past the end; a truncated bitmap
  // leaves the bits empty.
  const std::uint64_t head = std::min<std::uint64_t>(static_cast<std::uint64_t>(header_size) + 4 * colours, bmp.size());
  auto png = decode_dib_to_png(r, bmp.substr(0, head), bmp.substr(head));
  if (png) write_image_element(r, *png, x, y, w, h);
}

}  // namespace

// Returns false only where a record is too short for a field it must have; a function not handled
// here draws nothing and still returns true. `size` counts 16-bit words, the three header words
// included, and must be at least 3 because `size - 3` below is unsigned.
bool wmf_record(MetafileRenderer& r, WmfBox& box, std::string_view bytes, std::uint64_t rec, std::uint32_t size,
                std::uint16_t function) {
  const std::uint64_t p = rec + 6;  // parameters
  const std::uint64_t end = rec + 2 * static_cast<std::uint64_t>(size);
  auto s16 = [&](std::uint64_t o) { return static_cast<double>(s16_or0(bytes, p + o)); };
  auto u16 = [&](std::uint64_t o) { return u16_or0(bytes, p + o); };
  auto colour = [&](std::uint64_t o) -> std::optional<Rgb> {
    if (!inside(bytes, p + o, 4)) return std::nullopt;
    return Rgb{static_cast<std::uint8_t>(bytes[p + o]), static_cast<std::uint8_t>(bytes[p + o + 1]),
               static_cast<std::uint8_t>(bytes[p + o + 2])};
  };
  DrawState& s = r.st;
  switch (function) {
    case 0x001E: save_dc(r); break;
    case 0x0127: restore_dc(r, s16_or0(bytes, p)); break;
    // Mode 2 is the winding rule; other values mean even-odd.
    case 0x0106: s.nonzero = u16(0) == 2; break;
    case 0x012E: s.text_align = u16(0); break;
    case 0x012D: select_object(r, u16(0)); break;
    case 0x01F0: free_object(r, u16(0)); break;
    case 0x0201:
    case 0x0209: {
      auto c = colour(0);
      if (!c) return false;
      (function == 0x0201 ? s.background : s.text_colour) = *c;
      break;
    }
    case 0x020B:
    case 0x020C: {
      // The first origin or extent record discards the box held so far; the other half stays zero
      // until its own record arrives.
      if (!box.window) box.window = true, box.org_x = box.org_y = box.ext_x = box.ext_y = 0;
      if (function == 0x020B) {
        // WMF stores parameters in reverse order of the call, so y comes before x here and in the
        // records below.
        box.org_y = s16(0), box.org_x = s16(2);
      } else {
        box.ext_y = s16(0), box.ext_x = s16(2);
      }
      break;
    }
    case 0x0213: line_to(r, {{s16(2), s16(0)}}); break;
    case 0x0214: move_to(r, {s16(2), s16(0)}); break;
    case 0x02FA: {
      // Ten bytes reach the end of the colour at offset 6, so the dereference below cannot meet an
      // empty value.
      if (!inside(bytes, p, 10)) return false;
      Pen pen;
      pen.style = u16(0);
      // The low four bits hold the line style, and 5 is the invisible pen.
      pen.visible = (pen.style & 0xF) != 5;
      pen.width = s16(2);
      if (pen.visible) pen.colour = *colour(6);
      store_object(r, pen, std::nullopt);
      break;
    }
    case 0x02FB: {
      Font f;
      f.height = s16(0);
      // Stored in tenths of a degree: 900 becomes 90.
      f.escapement = s16(4) / 10;
      f.weight = s16_or0(bytes, p + 8);
      f.italic = inside(bytes, p + 10, 1) && bytes[p + 10] != 0;
      f.underline = inside(bytes, p + 11, 1) && bytes[p + 11] != 0;
      if (p + 18 <= end && end <= bytes.size()) {
        std::string_view name = bytes.substr(p + 18, end - (p + 18));
        // The face name ends at its NUL or, without one, at the record's end: find then gives npos
        // and min picks the full size.
        name = name.substr(0, std::min(name.size(), name.find('\0')));
        // Each byte becomes the code point of the same value, so 0xE9 is é; a signed char would
        // turn it negative.
        for (unsigned char c : name) container::append_utf8(f.face, c);
      }
      store_object(r, std::move(f), std::nullopt);
      break;
    }
    case 0x02FC: {
      auto c = colour(2);
      if (!c) return false;
      Brush b;
      // Style 1 is the hollow brush.
      b.fills = u16(0) != 1;
      b.colour = *c;
      store_object(r, b, std::nullopt);
      break;
    }
    case 0x00F7:
    case 0x0142:
    case 0x01F9:
    // Select and delete records name objects by table index, so an object that is not drawn with
    // must still take its slot or later indices would shift.
    case 0x06FF: store_object(r, Placeholder{}, std::nullopt); break;
    case 0x0324:
    case 0x0325: {
      // A point takes two words, so 10 parameter words cap the count at 5 whatever the record
      // claims.
      const std::uint64_t n = std::min<std::uint64_t>(u16(0), (size - 3) / 2);
      draw_polyline(r, read_wmf_points(bytes, p, n), function == 0x0324);
      break;
    }
    case 0x0538: {
      const std::uint64_t limit = size - 3;  // words of parameters
      const std::uint64_t polygons = std::min<std::uint64_t>(u16(0), limit);
      const auto counts = read_wmf_counts(bytes, p, polygons);
      // `word` indexes the parameters in 16-bit words, past the polygon count and the list of
      // point counts. Two polygons of 4 and 3 points start at words 3 and 11 and end at 17. A
      // polygon that overruns the record ends the loop, and those before it are still drawn.
      std::uint64_t word = polygons + 1;
      std::vector<std::vector<Point>> groups;
      for (std::uint64_t i = 0; i < polygons; ++i) {
        const std::uint64_t n = std::min<std::uint64_t>(counts[i], limit / 2);
        if (word + 2 * n > limit) break;
        std::vector<Point> g;
        g.reserve(n);
        for (std::uint64_t k = 0; k < n; ++k)
          g.push_back({static_cast<double>(s16_or0(bytes, p + 2 * (word + 2 * k))),
                       static_cast<double>(s16_or0(bytes, p + 2 * (word + 2 * k + 1)))});
        groups.push_back(std::move(g));
        word += 2 * n;
      }
      draw_poly_polygon(r, groups);
      break;
    }
    case 0x0418: draw_ellipse(r, s16(6), s16(4), s16(2), s16(0)); break;
    case 0x041B: {
      const double b = s16(0), rt = s16(2), t = s16(4), l = s16(6);
      draw_polyline(r, {{l, t}, {rt, t}, {rt, b}, {l, b}}, true);
      break;
    }
    case 0x061C: draw_round_rect(r, s16(10), s16(8), s16(6), s16(4), s16(2), s16(0)); break;
    case 0x0521: {
      const std::uint64_t len = u16(0);
      std::u32string text;
      if (inside(bytes, p + 2, len)) text = decode_latin1(bytes.substr(p + 2, len));
      // The string is padded to an even length and the position follows it: 5 characters take 6
      // bytes, putting y at offset 8 and x at 10.
      const std::uint64_t even = (len + 1) & ~std::uint64_t{1};
      write_text_element(r, s16(4 + even), s16(2 + even), text, {});
      break;
    }
    case 0x0A32: {
      const double y = s16(0), x = s16(2);
      const std::uint64_t len = u16(4);
      const std::uint32_t options = u16(6) & 7;
      std::uint64_t text_at = 8;
      // The rectangle is present only with the opaque (2) or clipping (4) option and moves the
      // text from offset 8 to 16. An opaque one is filled first so that the text lies on top.
      if (options & 6) {
        const double l = s16(8), t = s16(10), rt = s16(12), b = s16(14);
        text_at = 16;
        if (size >= 11 && (options & 2) && l != rt && t != b) fill_rect_color(r, s.background, l, t, rt, b);
      }
      std::u32string text;
      if (inside(bytes, p + text_at, len)) text = decode_latin1(bytes.substr(p + text_at, len));
      const std::uint64_t adv_at = p + text_at + ((len + 1) & ~std::uint64_t{1});
      std::vector<double> advances;
      // Advances are optional: they are read only if one 16-bit value per character fits before
      // the record's end.
      if (len > 0 && adv_at + 2 * len <= end) advances = read_advances16(bytes, adv_at, len);
      write_text_element(r, x, y, text, advances);
      break;
    }
    case 0x061D: {
      auto rop = read_u32(bytes, p);
      if (!rop) return false;
      const double h = s16(4), w = s16(6), y = s16(8), x = s16(10);
      pattern_blit(r, *rop, x, y, x + w, y + h);
      break;
    }
    case 0x0940:
    case 0x0B41:
    case 0x0F43: {
      // These exact sizes mark the form without a bitmap, where a reserved word sits before the
      // target rectangle: 6 header bytes and 18 of parameters make 12 words.
      if ((function == 0x0940 && size == 12) || (function == 0x0B41 && size == 14)) {
        auto rop = read_u32(bytes, p);
        if (!rop) return false;
        const std::uint64_t o = function == 0x0940 ? 10 : 14;
        const double h = s16(o), w = s16(o + 2), y = s16(o + 4), x = s16(o + 6);
        pattern_blit(r, *rop, x, y, x + w, y + h);
        break;
      }
      const std::uint64_t o = function == 0x0940 ? 8 : function == 0x0B41 ? 12 : 14;
      const double h = s16(o), w = s16(o + 2), y = s16(o + 4), x = s16(o + 6);
      // The bitmap starts right after the four 16-bit values of the target rectangle.
      wmf_bitmap(r, bytes, p + o + 8, end, x, y, w, h);
      break;
    }
    default: break;
  }
  return true;
}

}  // namespace quelt::docx::preview

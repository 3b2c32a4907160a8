/*
 * Plays drawing operations against a device-context state and writes them as SVG elements into the
 * renderer's body. Closed shapes and curves become path text in output coordinates and go through
 * add_path_segment, which adds them to the open path or, when there is none, writes them at once.
 * end_path writes the collected path with the brush and pen selected at that moment, while text
 * and pictures go to the body even when a path is open. The mapping is read from the state at each
 * call, so points already written keep the old one. When an element would pass kBodyLimit, stop is
 * set and the element writers add nothing more.
 */
#include "preview/render.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <tuple>

#include "quelt-container/src/base64.hpp"
#include "quelt-container/src/meta.hpp"
#include "quelt-container/src/utf8.hpp"

namespace quelt::docx::preview {

// Examples: 3.001 gives 3, 0.126 gives 0.13, and -0.001 gives 0 without a sign, since whole
// results are printed as integers.
void append_number(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  const double r = std::round(v * 100) / 100;
  char buf[400];
  if (r == std::trunc(r)) {
    std::int64_t i;
    // Whole values beyond the 64-bit range, infinity included, are held at its ends, because
    // converting them directly would be undefined. The constant rounds to 2^63 as a double, so >=
    // catches the first value that does not fit.
    if (r >= 9223372036854775807.0) {
      i = std::numeric_limits<std::int64_t>::max();
    } else if (r <= -9223372036854775808.0) {
      i = std::numeric_limits<std::int64_t>::min();
    } else {
      i = static_cast<std::int64_t>(r);
    }
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, i);
    out.append(buf, end);
    return;
  }
  // Fixed format keeps exponents out of the SVG. Very large values have no fraction and have left
  // through the integer branch, so the digits fit the buffer.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed);
  out.append(buf, end);
}

std::string svg_number(double v) {
  std::string s;
  append_number(s, v);
  return s;
}

// Two digits per channel, leading zero included: {255, 128, 0} gives #ff8000.
std::string colour_text(Rgb c) {
  static const char* hex = "0123456789abcdef";
  std::string s = "#";
  for (std::uint8_t v : {c.r, c.g, c.b}) s += hex[v >> 4], s += hex[v & 15];
  return s;
}

std::pair<double, double> map_scale(const MetafileRenderer& r) {
  const DrawState& s = r.st;
  const double px = r.ppmm_x, py = r.ppmm_y;
  switch (s.map_mode) {
    case 2: return {0.1 * px, -0.1 * py};
    case 3: return {0.01 * px, -0.01 * py};
    case 4: return {0.254 * px, -0.254 * py};
    case 5: return {0.0254 * px, -0.0254 * py};
    case 6: return {0.017638888888888888 * px, -0.017638888888888888 * py};
    case 7:
    case 8: {
      // A zero window extent would divide by zero, so that axis falls back to a scale of 1.
      double sx = s.window_ext_x == 0 ? 1 : s.viewport_ext_x / s.window_ext_x;
      double sy = s.window_ext_y == 0 ? 1 : s.viewport_ext_y / s.window_ext_y;
      // Mode 7 uses one size for both axes, the smaller, and keeps each axis's own direction:
      // scales of 2 and -0.5 become 0.5 and -0.5.
      if (s.map_mode == 7) {
        const double ax = std::fabs(sx), ay = std::fabs(sy);
        double m = std::min(ax, ay);
        if (std::isnan(m)) m = ax;
        // A not-a-number axis stays so.
        if (!std::isnan(sx)) sx = std::copysign(m, sx);
        if (!std::isnan(sy)) sy = std::copysign(m, sy);
      }
      return {sx, sy};
    }
    default: return {1, 1};
  }
}

// Built afresh from the current state. Loops over many points take it once and use map_point,
// which holds as long as the state does not change inside the loop.
MappingState mapping(const MetafileRenderer& r) {
  MappingState m;
  m.window_x = r.st.window_org_x;
  m.window_y = r.st.window_org_y;
  m.viewport_x = r.st.viewport_org_x;
  m.viewport_y = r.st.viewport_org_y;
  m.world = r.st.world;
  std::tie(m.sx, m.sy) = map_scale(r);
  return m;
}

Point map(const MetafileRenderer& r, Point p) { return map_point(mapping(r), p); }

void append_point(std::string& out, const MetafileRenderer& r, Point p) {
  const Point q = map(r, p);
  append_number(out, q.x);
  out += ' ';
  append_number(out, q.y);
}

// The result applies a first and then b, in the same layout map_point uses. Swapping the arguments
// gives a different transform as soon as rotation, scale and offset mix.
Xform multiply_xform(const Xform& a, const Xform& b) {
  return {a.m11 * b.m11 + a.m12 * b.m21,         a.m11 * b.m12 + a.m12 * b.m22,
          a.m21 * b.m11 + a.m22 * b.m21,         a.m21 * b.m12 + a.m22 * b.m22,
          a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy};
}

// ---------------------------------------------------------------- objects and states

void store_object(MetafileRenderer& r, GraphicsObject object, std::optional<std::uint32_t> index) {
  auto& t = r.objects;
  if (index) {
    if (*index > 65535) return;
    if (t.size() <= *index) {
      // Growing the table leaves empty slots between the old end and the new index, so the search
      // for a free slot must start no later than the old end.
      r.first_free = std::min(r.first_free, t.size());
      t.resize(*index + 1);
    }
    t[*index] = std::move(object);
    return;
  }
  // The first empty slot, searched from the lowest that may be free, so a picture full
  // of objects costs one pass, not one pass per object.
  while (r.first_free < t.size() && t[r.first_free]) ++r.first_free;
  if (r.first_free < t.size()) {
    t[r.first_free++] = std::move(object);
    return;
  }
  // With every slot taken, the new object is dropped.
  if (t.size() >= kObjectSlots) return;
  t.push_back(std::move(object));
  r.first_free = t.size();
}

void free_object(MetafileRenderer& r, std::uint64_t index) {
  if (index >= r.objects.size()) return;
  r.objects[index].reset();
  // Keeps the rule that no slot below first_free is empty; without this the freed slot would not
  // be found again.
  r.first_free = std::min<std::size_t>(r.first_free, index);
}

// Copies the object's values into the state, so freeing or replacing the slot later does not
// change what is already selected. An empty slot, an index out of range or a Placeholder leaves
// the state as it was.
void select_object(MetafileRenderer& r, std::uint64_t index) {
  if (index >= r.objects.size() || !r.objects[index]) return;
  DrawState& s = r.st;
  const GraphicsObject& o = *r.objects[index];
  if (const Pen* p = std::get_if<Pen>(&o)) {
    s.pen_width = p->width, s.pen_style = p->style, s.pen_visible = p->visible, s.pen_colour = p->colour;
  } else if (const Brush* b = std::get_if<Brush>(&o)) {
    s.brush_fills = b->fills, s.brush_colour = b->colour;
  } else if (const Font* f = std::get_if<Font>(&o)) {
    s.font_face = f->face, s.font_height = f->height, s.font_escapement = f->escapement;
    s.font_weight = f->weight, s.font_italic = f->italic, s.font_underline = f->underline;
  }
}

// Selects built-in objects that take no slot in the table: grey brushes for 0 to 4, no fill for 5,
// white and black pens for 6 and 7, and no outline for 8. Numbers not handled here change nothing.
void select_stock_object(MetafileRenderer& r, std::uint32_t n) {
  DrawState& s = r.st;
  auto brush = [&](std::uint8_t v) { s.brush_fills = true, s.brush_colour = {v, v, v}; };
  auto pen = [&](std::uint32_t style, bool visible, std::uint8_t v) {
    s.pen_width = 0, s.pen_style = style, s.pen_visible = visible, s.pen_colour = {v, v, v};
  };
  switch (n) {
    case 0: brush(255); break;
    case 1: brush(192); break;
    case 2: brush(128); break;
    case 3: brush(64); break;
    case 4: brush(0); break;
    case 5: s.brush_fills = false; break;
    case 6: pen(0, true, 255); break;
    case 7: pen(0, true, 0); break;
    case 8: s.pen_width = 0, s.pen_style = 5, s.pen_visible = false; break;
    default:
      if (n >= 10 && n <= 17) {
        // The empty face makes write_text_element fall back to sans-serif.
        s.font_face.clear(), s.font_height = 12, s.font_escapement = 0, s.font_weight = 400;
        s.font_italic = false, s.font_underline = false;
      }
  }
}

void save_dc(MetafileRenderer& r) {
  if (r.saved.size() < kSavedStates) r.saved.push_back(r.st);
}

void restore_dc(MetafileRenderer& r, std::int64_t n) {
  if (r.saved.empty()) return;
  std::size_t pops = 1;
  // A negative n goes back that many levels, limited to what is saved: -3 with two saved states
  // pops two. Adding 1 before the sign change avoids overflow at the lowest 64-bit value. Zero and
  // positive n pop one level.
  if (n < 0) pops = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(-(n + 1)) + 1, r.saved.size()));
  for (std::size_t i = 0; i < pops; ++i) {
    r.st = std::move(r.saved.back());
    r.saved.pop_back();
  }
}

// ---------------------------------------------------------------- paths

void write_path_element(MetafileRenderer& r, std::string_view text, bool fill, bool outline) {
  if (text.empty()) return;
  // The 200 is an allowance for the attributes. stop stays set, so a later, smaller element is not
  // written after a larger one was left out.
  if (r.stop || r.body.size() + text.size() + 200 > kBodyLimit) {
    r.stop = true;
    return;
  }
  const DrawState& s = r.st;
  std::string attrs;
  const bool filled = fill && s.brush_fills;
  if (filled) {
    attrs += " fill=\"" + colour_text(s.brush_colour) + "\" fill-rule=\"" + (s.nonzero ? "nonzero" : "evenodd") + "\"";
  } else {
    attrs += " fill=\"none\"";
  }
  // The low four bits of the style hold the line type, and 5 means no line, even if the pen is
  // marked visible.
  const bool stroked = outline && s.pen_visible && (s.pen_style & 0xF) != 5;
  if (stroked) {
    const double sx = map_scale(r).first;
    // The pen width follows the x scale and the length of the world's x axis, with 1 as the least:
    // width 10 at scale 0.5 gives 5, while width 0 gives 1. With 1.0 as the first argument,
    // std::max also yields 1 when the product is not a number.
    const double w = std::max(1.0, std::fabs(sx) * std::sqrt(s.world.m11 * s.world.m11 + s.world.m12 * s.world.m12) *
                                       s.pen_width);
    attrs += " stroke=\"" + colour_text(s.pen_colour) + "\" stroke-width=\"" + svg_number(w) + "\"";
    std::vector<double> dashes;
    // Dashes and gaps are multiples of the stroke width, so the pattern grows with the line: style
    // 1 at width 2 gives "8 4".
    switch (s.pen_style & 0xF) {
      case 1: dashes = {4 * w, 2 * w}; break;
      case 2: dashes = {w, 2 * w}; break;
      case 3: dashes = {4 * w, 2 * w, w, 2 * w}; break;
      case 4: dashes = {4 * w, 2 * w, w, 2 * w, w, 2 * w}; break;
      default: break;
    }
    if (!dashes.empty()) {
      attrs += " stroke-dasharray=\"";
      for (std::size_t i = 0; i < dashes.size(); ++i) {
        if (i) attrs += ' ';
        append_number(attrs, dashes[i]);
      }
      attrs += '"';
    }
  } else {
    attrs += " stroke=\"none\"";
  }
  // With neither fill nor line the path would be invisible, so it is neither written nor counted.
  if (!filled && !stroked) return;
  r.body += "<path d=\"";
  r.body += text;
  r.body += '"';
  r.body += attrs;
  r.body += " stroke-linejoin=\"round\"/>\n";
  ++r.elements;
}

// While a path is open, fill has no effect here, since end_path decides on filling and outline for
// the whole path. The blank added after each piece keeps the path commands apart.
void add_path_segment(MetafileRenderer& r, std::string_view text, bool fill) {
  if (!r.open_path) {
    write_path_element(r, text, fill, true);
    return;
  }
  if (r.open_path->size() + text.size() <= kBodyLimit) {
    *r.open_path += text;
    *r.open_path += ' ';
  } else {
    r.stop = true;
  }
}

void end_path(MetafileRenderer& r, bool fill, bool outline) {
  if (!r.open_path) return;
  std::string text = std::move(*r.open_path);
  // The path is closed before it is written, so later drawing goes to the body again, even when
  // the writer drops the element.
  r.open_path.reset();
  write_path_element(r, text, fill, outline);
}

void move_to(MetafileRenderer& r, Point p) {
  // The position is kept in logical units and mapped when used, so a later change of mapping also
  // moves the start of the next line.
  r.st.current = p;
  if (r.open_path) {
    *r.open_path += 'M';
    append_point(*r.open_path, r, p);
    *r.open_path += ' ';
  }
}

// Without an open path the line becomes an element of its own that starts at the current position.
// Inside a path only L commands are added, continuing from the point the path has reached.
void line_to(MetafileRenderer& r, const std::vector<Point>& points) {
  if (points.empty()) return;
  if (!r.open_path) {
    std::vector<Point> all;
    all.reserve(points.size() + 1);
    all.push_back(r.st.current);
    all.insert(all.end(), points.begin(), points.end());
    draw_polyline(r, all, false);
  } else {
    std::string pieces;
    for (const Point& p : points) {
      pieces += 'L';
      append_point(pieces, r, p);
      pieces += ' ';
    }
    // The pieces are collected first, so a line that does not fit is left out whole and not cut in
    // the middle of a number.
    if (r.open_path->size() + pieces.size() <= kBodyLimit) {
      *r.open_path += pieces;
    } else {
      r.stop = true;
    }
  }
  r.st.current = points.back();
}

// closed both joins the ends and asks for a fill, while an open line gets an outline only. Fewer
// than two points draw nothing.
void draw_polyline(MetafileRenderer& r, const std::vector<Point>& points, bool closed) {
  if (points.size() < 2) return;
  std::string text;
  text.reserve(points.size() * 12);
  for (std::size_t i = 0; i < points.size(); ++i) {
    text += i == 0 ? 'M' : 'L';
    append_point(text, r, points[i]);
    text += ' ';
  }
  if (closed) text += 'Z';
  add_path_segment(r, text, closed);
}

void draw_bezier(MetafileRenderer& r, Point start, const std::vector<Point>& points, bool continuing) {
  std::string text;
  // A continuing curve omits its M, since a new one would start a separate subpath and break the
  // outline for filling. Without an open path the M is needed in any case, as path data must begin
  // with one.
  if (!continuing || !r.open_path) {
    text += 'M';
    append_point(text, r, start);
    text += ' ';
  }
  // Each curve takes two control points and an end point. Points left over are ignored, so 7
  // points give two curves and the current position becomes the sixth point.
  const std::size_t groups = points.size() / 3;
  const MappingState m = mapping(r);
  for (std::size_t g = 0; g < groups; ++g) {
    text += 'C';
    for (std::size_t k = 0; k < 3; ++k) {
      const Point q = map_point(m, points[3 * g + k]);
      append_number(text, q.x);
      text += ' ';
      append_number(text, q.y);
      text += ' ';
    }
  }
  if (groups > 0) r.st.current = points[3 * groups - 1];
  add_path_segment(r, text, false);
}

namespace {

// Control-point distance, as a share of the radius, with which one cubic Bezier closely follows a
// quarter circle (about 4/3 * (sqrt(2) - 1)).
constexpr double kArc = 0.5523;

void curve(std::string& text, const MetafileRenderer& r, Point a, Point b, Point c) {
  text += " C";
  append_point(text, r, a);
  text += ' ';
  append_point(text, r, b);
  text += ' ';
  append_point(text, r, c);
}

}  // namespace

// Four quarter curves, starting at the right-hand end. The box 0, 0, 100, 50 has its centre at 50,
// 25 and starts at 100, 25 with its first control point at y = 25 + 0.5523 * 25, about 38.8. The
// points are worked out in logical units and mapped afterwards, so a rotation or skew in the world
// transform bends the curve correctly.
void draw_ellipse(MetafileRenderer& r, double left, double top, double right, double bottom) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double rx = std::fabs(right - left) / 2, ry = std::fabs(bottom - top) / 2;
  const double k = kArc;
  std::string text = "M";
  append_point(text, r, {cx + rx, cy});
  curve(text, r, {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
  curve(text, r, {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
  curve(text, r, {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
  curve(text, r, {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
  text += " Z";
  add_path_segment(r, text, true);
}

void draw_round_rect(MetafileRenderer& r, double left, double top, double right, double bottom, double corner_w,
                     double corner_h) {
  // A radius is half the corner size but at most half the side, so opposite corners meet without
  // overlapping: corner_w 40 on a rectangle 30 wide gives 15.
  double rx = std::min(corner_w / 2, std::fabs(right - left) / 2);
  double ry = std::min(corner_h / 2, std::fabs(bottom - top) / 2);
  if (std::isnan(rx)) rx = corner_w / 2;
  if (std::isnan(ry)) ry = corner_h / 2;
  // Written as a negated test so that a radius that is not a number also ends in the plain
  // rectangle.
  if (!(rx > 0) || !(ry > 0)) {
    draw_polyline(r, {{left, top}, {right, top}, {right, bottom}, {left, bottom}}, true);
    return;
  }
  // Sorted edges let the corner offsets below point inwards even when the rectangle is given from
  // right to left or bottom to top.
  const double x0 = std::min(left, right), x1 = std::max(left, right);
  const double y0 = std::min(top, bottom), y1 = std::max(top, bottom);
  const double k = kArc;
  std::string text = "M";
  append_point(text, r, {x0 + rx, y0});
  text += " L";
  append_point(text, r, {x1 - rx, y0});
  curve(text, r, {x1 - rx + k * rx, y0}, {x1, y0 + ry - k * ry}, {x1, y0 + ry});
  text += " L";
  append_point(text, r, {x1, y1 - ry});
  curve(text, r, {x1, y1 - ry + k * ry}, {x1 - rx + k * rx, y1}, {x1 - rx, y1});
  text += " L";
  append_point(text, r, {x0 + rx, y1});
  curve(text, r, {x0 + rx - k * rx, y1}, {x0, y1 - ry + k * ry}, {x0, y1 - ry});
  text += " L";
  append_point(text, r, {x0, y0 + ry});
  curve(text, r, {x0, y0 + ry - k * ry}, {x0 + rx - k * rx, y0}, {x0 + rx, y0});
  text += " Z";
  add_path_segment(r, text, true);
}

// Paints without an outline by borrowing the state: brush, pen and open path are set aside, the
// rectangle is drawn, and they are put back. A field changed here has to be restored below, or it
// would leak into later drawing.
void fill_rect_color(MetafileRenderer& r, Rgb colour, double left, double top, double right, double bottom) {
  DrawState& s = r.st;
  const bool fills = s.brush_fills;
  const Rgb brush = s.brush_colour;
  const double pw = s.pen_width;
  const std::uint32_t ps = s.pen_style;
  const bool pv = s.pen_visible;
  std::optional<std::string> open = std::move(r.open_path);
  // A moved-from optional still holds a value, so without the reset add_path_segment would add the
  // rectangle to a path and not draw it.
  r.open_path.reset();
  s.brush_fills = true, s.brush_colour = colour;
  s.pen_width = 0, s.pen_style = 5, s.pen_visible = false;
  draw_polyline(r, {{left, top}, {right, top}, {right, bottom}, {left, bottom}}, true);
  s.brush_fills = fills, s.brush_colour = brush;
  s.pen_width = pw, s.pen_style = ps, s.pen_visible = pv;
  r.open_path = std::move(open);
}

// The third byte of rop is the truth table of the raster operation, with the pattern bit choosing
// the upper or lower half. 0x00 gives black and 0xFF white whatever the inputs. Differing halves
// mean that the brush matters, as in 0xF0, and are painted as a plain brush fill. Equal halves, as
// in 0x55, do not depend on the brush and draw nothing.
void pattern_blit(MetafileRenderer& r, std::uint32_t rop, double left, double top, double right, double bottom) {
  const std::uint32_t op = (rop >> 16) & 0xFF;
  if (op == 0x00) {
    fill_rect_color(r, {0, 0, 0}, left, top, right, bottom);
  } else if (op == 0xFF) {
    fill_rect_color(r, {255, 255, 255}, left, top, right, bottom);
  } else if ((op >> 4) != (op & 0xF) && r.st.brush_fills) {
    fill_rect_color(r, r.st.brush_colour, left, top, right, bottom);
  }
}

// The groups share one path so that the fill rule works across them and an inner ring can cut a
// hole. As separate elements each ring would be painted over the one before.
void draw_poly_polygon(MetafileRenderer& r, const std::vector<std::vector<Point>>& groups) {
  std::string text;
  const MappingState m = mapping(r);
  for (const auto& g : groups) {
    for (std::size_t i = 0; i < g.size(); ++i) {
      const Point q = map_point(m, g[i]);
      text += i == 0 ? 'M' : 'L';
      append_number(text, q.x);
      text += ' ';
      append_number(text, q.y);
      text += ' ';
    }
    text += "Z ";
  }
  add_path_segment(r, text, true);
}

// ---------------------------------------------------------------- text and pictures

void write_text_element(MetafileRenderer& r, double x, double y, std::u32string_view text,
                        const std::vector<double>& advances) {
  std::u32string kept;
  for (char32_t c : text) {
    if (kept.size() >= kTextChars) break;
    // Keeps tab, line feed and carriage return but drops other control characters and the
    // noncharacters FFFE and FFFF, which XML does not allow. The limit counts kept characters.
    if (c == 9 || c == 10 || c == 13 || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF)) kept.push_back(c);
  }
  if (std::all_of(kept.begin(), kept.end(), [](char32_t c) { return container::is_white_space(c); })) return;
  std::string utf8;
  for (char32_t c : kept) container::append_utf8(utf8, c);
  if (r.stop || r.body.size() + 8 * utf8.size() + 400 > kBodyLimit) {
    r.stop = true;
    return;
  }
  const DrawState& s = r.st;
  // Bit 1 of the alignment puts the text at the current position in place of the given point.
  const Point ref = (s.text_align & 1) ? s.current : Point{x, y};
  double h = s.font_height;
  // A negative height is the character height and is used as it is, while a positive one is the
  // cell height, of which 0.8 is taken as font size: -20 gives 20, 20 gives 16, and 0 gives 12.
  if (h < 0) {
    h = -h;
  } else if (h > 0) {
    h = 0.8 * h;
  } else {
    h = 12;
  }
  const auto [sx, sy] = map_scale(r);
  const double size = std::fabs(sy) * std::sqrt(s.world.m21 * s.world.m21 + s.world.m22 * s.world.m22) * h;
  // This form also rejects a size that is not a number.
  if (!(size > 0)) return;
  const std::uint32_t a = s.text_align & 6;
  const char* anchor = a == 2 ? "end" : a == 6 ? "middle" : "start";
  const std::uint32_t b = s.text_align & 0x18;
  const MappingState m = mapping(r);
  const Point at = map_point(m, ref);

  std::string el = "<text x=\"";
  // Each character gets its own x only for unrotated text anchored at its start, and only if there
  // are enough advances. With another anchor, SVG would align each positioned character
  // separately.
  if (a != 2 && a != 6 && s.font_escapement == 0 && !advances.empty() && advances.size() >= kept.size()) {
    double u = ref.x;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (i) el += ' ';
      append_number(el, map_point(m, {u, ref.y}).x);
      // Advances are in logical units, so with a mirrored x axis they are subtracted to keep the
      // output running to the right. From x = 100 at scale 1, advances 10, 12, 9 place three
      // characters at 100, 110 and 122.
      u = sx < 0 ? u - advances[i] : u + advances[i];
    }
  } else {
    append_number(el, at.x);
  }
  el += "\" y=\"";
  append_number(el, at.y);
  el += "\" font-family=\"";
  const std::string_view face = container::trim_white_space(s.font_face);
  if (!face.empty()) {
    std::string f = container::escape_markup_text(face);
    // The name is placed between single quotes below, and one inside it would end the quoted name
    // early.
    std::erase(f, '\'');
    el += "'" + f + "', sans-serif";
  } else {
    el += "sans-serif";
  }
  el += "\" font-size=\"";
  append_number(el, size);
  el += '"';
  if (s.font_weight >= 600) el += " font-weight=\"bold\"";
  if (s.font_italic) el += " font-style=\"italic\"";
  if (s.font_underline) el += " text-decoration=\"underline\"";
  el += " fill=\"" + colour_text(s.text_colour) + "\" text-anchor=\"" + anchor + "\"";
  // Alignment bits 8 mean the bottom edge and 0x18 the baseline, which is SVG's default and needs
  // no attribute. The rest place the text by its top edge.
  if (b == 8) {
    el += " dominant-baseline=\"text-after-edge\"";
  } else if (b != 0x18) {
    el += " dominant-baseline=\"text-before-edge\"";
  }
  if (s.font_escapement != 0) {
    // SVG turns clockwise for positive angles and the escapement runs the other way, hence the
    // minus sign: 90 gives rotate(-90). When exactly one axis is mirrored the direction reverses
    // and the sign stays. The turn is about the mapped reference point.
    const double angle = sx * sy < 0 ? s.font_escapement : -s.font_escapement;
    el += " transform=\"rotate(";
    append_number(el, angle);
    el += ' ';
    append_number(el, at.x);
    el += ' ';
    append_number(el, at.y);
    el += ")\"";
  }
  // Keeps leading and repeated blanks, which SVG would otherwise collapse.
  el += " xml:space=\"preserve\">";
  el += container::escape_markup_text(utf8);
  el += "</text>\n";
  r.body += el;
  ++r.elements;
}

void write_image_element(MetafileRenderer& r, std::string_view png, double x, double y, double width,
                         double height) {
  const MappingState m = mapping(r);
  // Only two opposite corners are mapped, so the picture fills the upright box between them and a
  // rotation in the world transform is not carried over.
  const Point p1 = map_point(m, {x, y});
  const Point p2 = map_point(m, {x + width, y + height});
  const double dx = p2.x - p1.x, dy = std::fabs(p2.y - p1.y);
  if (dx == 0 || !std::isfinite(dx) || dy == 0 || !std::isfinite(dy)) return;
  // Base64 turns 3 bytes into 4, hence the factor. The 400 is an allowance for the attributes.
  if (r.stop || r.body.size() + png.size() * 4 / 3 + 400 > kBodyLimit) {
    r.stop = true;
    return;
  }
  const double left = std::min(p1.x, p2.x), top = std::min(p1.y, p2.y);
  const double w = std::fabs(dx), h = dy;
  int sx = 0, sy = 0;
  // SVG sizes must be positive, so a mirrored picture is recorded here as a factor of -1 per axis.
  // When both factors stay 0, no transform is written.
  if (p1.x > p2.x) {
    sx = -1, sy = p2.y < p1.y ? -1 : 1;
  } else if (p2.y < p1.y) {
    sx = 1, sy = -1;
  }
  std::string el = "<image x=\"";
  append_number(el, left);
  el += "\" y=\"";
  append_number(el, top);
  el += "\" width=\"";
  append_number(el, w);
  el += "\" height=\"";
  append_number(el, h);
  el += "\" preserveAspectRatio=\"none\"";
  if (sx != 0) {
    // Mirrors about the centre so that the picture stays in its box: with left 10 and width 100
    // the centre is 60, and x = 10 moves to 60 - (10 - 60) = 110.
    const double cx = left + w / 2, cy = top + h / 2;
    el += " transform=\"translate(";
    append_number(el, cx);
    el += ' ';
    append_number(el, cy);
    el += ") scale(" + std::to_string(sx) + ' ' + std::to_string(sy) + ") translate(";
    append_number(el, -cx);
    el += ' ';
    append_number(el, -cy);
    el += ")\"";
  }
  el += " href=\"data:image/png;base64,";
  r.body += el;
  // Encodes directly into the body, which avoids holding a second copy of a large picture. The
  // limit was checked above, before anything of this element was added.
  container::base64_encode(png, r.body);
  r.body += "\"/>\n";
  ++r.elements;
}

}  // namespace quelt::docx::preview

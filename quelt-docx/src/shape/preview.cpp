// SVG previews of kept drawings: DrawingML shapes, pictures, groups and canvases in
// EMU, VML shapes and groups in points. Whatever cannot be drawn is left out; a preview
// with nothing drawn shows a dashed placeholder. Previews embed only the package's own
// pictures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <tuple>

#include "preview/preview.hpp"
#include "preview/raster.hpp"
#include "quelt-container/src/base64.hpp"
#include "shape/kept.hpp"
#include "shape/paint.hpp"
#include "shape/presets.hpp"
#include "xml/attributes.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// A budget for the whole preview, not for one group: shapes at any depth count towards it, and
// once it is reached the remaining ones are left out while the groups already open are still
// closed.
constexpr std::size_t kMaxShapes = 5000;
// Bounds the recursion of both group walkers. A group nested deeper is dropped with its contents,
// so a deeply nested document cannot exhaust the stack.
constexpr int kMaxGroupDepth = 32;
// Counts path commands over all the a:path elements of one custom outline, and also caps the
// numbers read from a polyline's points, where two numbers make one point.
constexpr std::size_t kMaxOutlineCommands = 200000;

// The state one preview is built in, passed by reference through all the drawing functions. They
// append markup to `body` and paint definitions to `defs`, and drawing_preview_svg joins the two
// at the end. The theme and the picture bytes are borrowed from that function's arguments, so a
// Canvas must not outlive the call.
struct Canvas : PathCanvas {
  // Shapes begun, counted before they are drawn. A shape that then adds no markup, such as a
  // polyline without points, still counts and so still suppresses the placeholder. Groups and a
  // canvas background do not count.
  std::size_t drawn = 0;
  std::size_t paints = 0;  // gradients and picture fills defined so far
  // User units per unit of a paint's own coordinates: a paint counted in EMU prints under a
  // matrix too small for PDF readers (they refuse it as singular), so those count in pixels.
  double paint_unit = 1;
  bool text = true;  // draw the shapes' text
  // Must be set before any DrawingML shape is drawn, because the fill and line code dereferences
  // it without a check.
  const ThemeColours* theme = nullptr;
  // Relationship id -> (type, base64 bytes).
  std::vector<std::pair<std::string, std::pair<std::string, const std::string*>>> pictures;
  // VML shape types whose text path is on ("#_x0000_t136"), with whether it fits the shape.
  std::vector<std::pair<std::string, bool>> textpath_types;
};

// The unit depends on who fills it: EMU for DrawingML, points for a top-level VML shape, and the
// group's own coordinate units for a shape inside a group.
struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};

// Placement read from an a:xfrm. `child_box` is the coordinate area a group's children are written
// in and has meaning only while `child` is true.
struct Transform {
  Box box;
  double rot = 0;  // degrees
  bool flip_h = false, flip_v = false;
  bool child = false;
  Box child_box;
};

// A null or empty xfrm gives a zero box without turn or flips. Callers treat a zero size as
// unstated and take the frame's size instead.
Transform read_shape_transform(const XmlNode* xfrm) {
  Transform t;
  if (!xfrm) return t;
  if (const XmlNode* off = find_child(*xfrm, "a:off")) {
    // The clamps keep later products and printed numbers within bounds. Offsets may be negative,
    // but a size below zero becomes 0.
    t.box.x = std::clamp(attr_number(*off, "x").value_or(0), -1e10, 1e10);
    t.box.y = std::clamp(attr_number(*off, "y").value_or(0), -1e10, 1e10);
  }
  if (const XmlNode* ext = find_child(*xfrm, "a:ext")) {
    t.box.w = std::clamp(attr_number(*ext, "cx").value_or(0), 0.0, 1e10);
    t.box.h = std::clamp(attr_number(*ext, "cy").value_or(0), 0.0, 1e10);
  }
  // Angles are stored in 60000ths of a degree, so 5400000 reads as 90.
  t.rot = attr_number(*xfrm, "rot").value_or(0) / 60000.0;
  auto flag = [&](std::string_view n) {
    auto v = attr_text(*xfrm, n);
    // Comparing optionals makes a missing attribute simply unequal to both words, so it reads as
    // false without a separate test.
    return v == std::optional<std::string>("1") || v == std::optional<std::string>("true");
  };
  t.flip_h = flag("flipH");
  t.flip_v = flag("flipV");
  const XmlNode* choff = find_child(*xfrm, "a:chOff");
  const XmlNode* chext = find_child(*xfrm, "a:chExt");
  // Both elements are needed. With one alone the mapping would be half known, so `child` stays
  // false and group_svg uses the group's own size as its coordinate area.
  if (choff && chext) {
    t.child = true;
    t.child_box = {attr_number(*choff, "x").value_or(0), attr_number(*choff, "y").value_or(0),
                   attr_number(*chext, "cx").value_or(0), attr_number(*chext, "cy").value_or(0)};
  }
  return t;
}

std::string box_transform(const Box& b, double rot, bool fh, bool fv) {
  return shape_transform(b.x, b.y, b.w, b.h, rot, fh, fv);
}

// Six decimals, trailing zeros and a last point removed.
std::string scale_number_text(double v) {
  // A scale of 1 leaves the content at its size, whereas "inf" or "nan" would make the whole
  // transform attribute invalid.
  if (!std::isfinite(v)) return "1";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The point stops the loop above from eating zeros of the integer part: 10 prints as
  // "10.000000", becomes "10." and then "10".
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative value rounds to "-0.000000", which the trimming has turned into "-0".
  if (s == "-0") s = "0";
  return s;
}

// Scales need more digits than svg_number keeps. A child area of 914400 units shown 1000 wide has
// the scale 0.001094, which two decimals would round to 0 and make the content vanish.
std::string six_decimals(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", std::isfinite(v) ? v : 1.0);
  return buf;
}

// The outline starts at the shape's own origin, and the transform places it. For 100 by 50 the
// result is "M0 0H100V50H0Z".
std::string rectangle_path(double w, double h) { return "M0 0H" + svg_number(w) + "V" + svg_number(h) + "H0Z"; }

// An img source for one of the drawing's pictures, or none when the page cannot show it.
std::optional<std::string> picture_href(const std::string& type, const std::string& base64, double width_px) {
  // These kinds go into a data URI as they are. The base64 text is neither decoded nor checked
  // here, which also avoids copying the bytes through a decoder.
  if (type == "image/png" || type == "image/gif" || type == "image/bmp" || type == "image/jpeg" ||
      type == "image/webp" || type == "image/svg+xml")
    return "data:" + type + ";base64," + base64;
  std::string bytes;
  // Any other kind is decoded and handed to metafile_preview. A failure gives none, and the caller
  // then falls back to a placeholder box, a flat colour or the plain shape.
  if (!container::base64_decode(base64, bytes)) return std::nullopt;
  // The wanted width is forced to a finite value of at least 1 before the cast, since callers
  // derive it from shape sizes that may be 0.
  auto preview = metafile_preview(type, bytes, static_cast<float>(std::isfinite(width_px) ? std::max(width_px, 1.0) : 1.0));
  if (!preview || preview->empty()) return std::nullopt;
  return preview;
}

// The result points into `canvas.pictures`, so that list must not grow while it is in use. It is
// filled completely before drawing starts. When an id occurs twice, the first entry wins.
const std::pair<std::string, const std::string*>* picture_of(const Canvas& canvas, std::string_view id) {
  for (const auto& [rid, pic] : canvas.pictures)
    if (rid == id) return &pic;
  return nullptr;
}

// Collects a preset's adjustments by guide name for preset_geometry_path. A name that is absent
// from the map is left to that function's own handling.
AdjustValues adjust_values(const XmlNode& geom) {
  AdjustValues out;
  if (const XmlNode* av = find_child(geom, "a:avLst"))
    for (const auto& gd : av->children) {
      if (!gd.is_element() || gd.name != "a:gd") continue;
      auto name = attr_text(gd, "name");
      const std::string f = attr_text(gd, "fmla").value_or("");
      // Constant guides are taken, computed formulas skipped: "val 16667" stores 16667. When a
      // name occurs twice, the later value replaces the earlier one.
      if (!name || !f.starts_with("val ")) continue;
      std::string_view rest = std::string_view(f).substr(4);
      while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
      while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.remove_suffix(1);
      auto v = parse_f64_text(rest);
      if (v && std::isfinite(*v)) out[*name] = *v;
    }
  return out;
}

// A custom outline from its path list in a W x H area, or none when it fails.
std::optional<PresetPath> custom_outline(const XmlNode& list, double W, double H) {
  std::string d;
  // Becomes true once a path that may be filled is closed. An outline made wholly of open lines
  // stays unfillable, and drawingml_shape_svg then gives it no fill.
  bool fillable = false;
  std::size_t commands = 0;
  for (const auto& path : list.children) {
    if (!path.is_element() || path.name != "a:path") continue;
    const auto pw_attr = attr_number(path, "w"), ph_attr = attr_number(path, "h");
    // A path has its own coordinate space, scaled to the shape: with w=100 in a shape 200 wide, sx
    // is 2. A missing or non-positive size takes the shape's own, at least 1, which also keeps the
    // divisions below from dividing by zero.
    const double pw = pw_attr && *pw_attr > 0 ? *pw_attr : std::max(W, 1.0);
    const double ph = ph_attr && *ph_attr > 0 ? *ph_attr : std::max(H, 1.0);
    const double sx = W / pw, sy = H / ph;
    const bool filled = attr_text(path, "fill") != std::optional<std::string>("none");
    // The pen position in scaled units. It must be kept up to date by each drawing command,
    // because an arc is given relative to it and not by a centre or end point.
    double cx = 0, cy = 0;
    for (const auto& cmd : path.children) {
      if (!cmd.is_element()) continue;
      // Giving up returns none for the whole outline, not a cut one; the caller then draws the
      // shape's rectangle.
      if (++commands > kMaxOutlineCommands) return std::nullopt;
      if (cmd.name == "a:moveTo" || cmd.name == "a:lnTo") {
        const XmlNode* pt = find_child(cmd, "a:pt");
        if (!pt) return std::nullopt;
        auto x = attr_number(*pt, "x"), y = attr_number(*pt, "y");
        if (!x || !y) return std::nullopt;
        cx = *x * sx;
        cy = *y * sy;
        d += cmd.name == "a:moveTo" ? 'M' : 'L';
        d += svg_number(cx);
        d += ' ';
        d += svg_number(cy);
      } else if (cmd.name == "a:arcTo") {
        auto wr = attr_number(cmd, "wR"), hr = attr_number(cmd, "hR");
        auto st_ang = attr_number(cmd, "stAng"), sw_ang = attr_number(cmd, "swAng");
        if (!wr || !hr || !st_ang || !sw_ang) return std::nullopt;
        const double rx = *wr * sx, ry = *hr * sy;
        const double st = *st_ang / 60000 * M_PI / 180, sw = *sw_ang / 60000 * M_PI / 180;
        // The pen stands on the ellipse at the start angle, so stepping back by that angle's
        // radius gives the centre, and stepping out at start plus sweep gives the end. From (100,
        // 50) with both radii 50, start 0 and sweep 90 degrees, the centre is (50, 50) and the end
        // (50, 100).
        cx = cx - rx * std::cos(st) + rx * std::cos(st + sw);
        cy = cy - ry * std::sin(st) + ry * std::sin(st + sw);
        // SVG finds the ellipse from its end points, so two flags must say which arc is meant: the
        // first is 1 for a sweep beyond 180 degrees, the second is 1 for a positive sweep, which
        // is clockwise because y grows downwards.
        d += "A" + svg_number(std::abs(rx)) + " " + svg_number(std::abs(ry)) + " 0 " + (std::abs(sw) > M_PI ? "1" : "0") +
             " " + (sw > 0 ? "1" : "0") + " " + svg_number(cx) + " " + svg_number(cy);
      } else if (cmd.name == "a:quadBezTo" || cmd.name == "a:cubicBezTo") {
        const std::size_t want = cmd.name == "a:quadBezTo" ? 2 : 3;
        auto pts = collect_path_points(cmd.children, sx, sy);
        // The count must match exactly. With a point missing or added, SVG would read the numbers
        // as a broken or repeated curve command.
        if (!pts || pts->size() != want) return std::nullopt;
        d += want == 2 ? "Q" : "C";
        for (std::size_t i = 0; i < pts->size(); ++i) {
          if (i) d += ' ';
          d += svg_number((*pts)[i].first);
          d += ' ';
          d += svg_number((*pts)[i].second);
        }
        cx = pts->back().first;
        cy = pts->back().second;
      } else if (cmd.name == "a:close") {
        d += "Z";
        if (filled) fillable = true;
      }
    }
  }
  // A list without any drawing command counts as failed, so the caller falls back to the rectangle
  // instead of writing an empty path.
  if (d.empty()) return std::nullopt;
  return PresetPath{d, fillable};
}

// ---- fills beyond one colour: gradients and pictures, as paint servers in the defs

std::string new_paint_id(Canvas& canvas) { return "fill" + std::to_string(++canvas.paints); }

// The offset is clamped here again because VML code builds its stops without gradient_stops.
// Opacity is written only when below 1, the value SVG assumes by itself.
std::string stop_text(double offset, const ShapeColour& c) {
  std::string out = "<stop offset=\"" + svg_number(std::clamp(offset, 0.0, 1.0)) + "\" stop-color=\"" + colour_text(c) + "\"";
  if (c.alpha < 1) out += " stop-opacity=\"" + svg_number(c.alpha) + "\"";
  return out + "/>";
}

// A gradient across a W x H box: linear along `angle` (degrees, clockwise from left to
// right, spanning the box's whole extent that way), or radial about (cx, cy) out to the
// farthest corner. Gives the paint's id.
std::string gradient_paint(Canvas& canvas, const std::vector<std::pair<double, ShapeColour>>& stops, double W, double H,
                           std::optional<double> angle, double cx = 0.5, double cy = 0.5) {
  const std::string id = new_paint_id(canvas);
  // Coordinates are written in the paint's own unit. The caller must hand the same unit to
  // write_shape_path through `paint_box`, or the paint and the outline would disagree in size.
  W /= canvas.paint_unit;
  H /= canvas.paint_unit;
  std::string head;
  if (angle) {
    const double a = *angle * std::numbers::pi / 180, dx = std::cos(a), dy = std::sin(a);
    // Half the box's extent along the gradient's direction, so the end colours fall on the
    // outermost corners. For 200 by 100 at 90 degrees it is 50, and the line runs from (100, 0) to
    // (100, 100); at 45 degrees it is about 106.
    const double half = (std::abs(W * dx) + std::abs(H * dy)) / 2;
    head = "<linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"" + svg_number(W / 2 - dx * half) +
           "\" y1=\"" + svg_number(H / 2 - dy * half) + "\" x2=\"" + svg_number(W / 2 + dx * half) + "\" y2=\"" +
           svg_number(H / 2 + dy * half) + "\"" + ">";
  } else {
    const double x = W * std::clamp(cx, 0.0, 1.0), y = H * std::clamp(cy, 0.0, 1.0);
    // The longer distance on each axis leads to the farthest corner. For 200 by 100 about its
    // middle the radius is hypot(100, 50), about 111.8. It is written as at least 0.01 so that it
    // never prints as 0.
    const double r = std::hypot(std::max(x, W - x), std::max(y, H - y));
    head = "<radialGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" cx=\"" + svg_number(x) + "\" cy=\"" +
           svg_number(y) + "\" r=\"" + svg_number(std::max(r, 0.01)) + "\"" + ">";
  }
  canvas.defs += head;
  for (const auto& [offset, colour] : stops) canvas.defs += stop_text(offset, colour);
  canvas.defs += angle ? "</linearGradient>" : "</radialGradient>";
  return id;
}

// An a:gradFill's stops, by position; none when no stop resolves.
std::vector<std::pair<double, ShapeColour>> gradient_stops(const XmlNode& grad, const ThemeColours& theme) {
  std::vector<std::pair<double, ShapeColour>> stops;
  if (const XmlNode* list = find_child(grad, "a:gsLst"))
    for (const auto& gs : list->children) {
      if (!gs.is_element() || gs.name != "a:gs") continue;
      auto colour = resolve_scheme_colour(gs.children, theme);
      if (!colour) continue;
      // Positions come in 100000ths: 50000 is 0.5. A missing position counts as 0, and one out of
      // range moves to the nearer end.
      stops.emplace_back(std::clamp(attr_number(gs, "pos").value_or(0) / 100000, 0.0, 1.0), *colour);
      if (stops.size() >= 64) break;
    }
  // SVG wants offsets in rising order. The sort is stable because two stops at the same position
  // form a hard edge, and swapping them would swap the colours on its two sides.
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return stops;
}

// Insets in thousandths of a percent (a:srcRect, a:fillRect), as fractions.
struct Insets {
  double l = 0, t = 0, r = 0, b = 0;
};
// A null element and missing sides read as 0, meaning no inset. Negative values are kept: they
// push the edge outwards, so a crop leaves a margin and a fill box grows beyond the shape.
Insets read_insets(const XmlNode* e) {
  Insets in;
  if (!e) return in;
  auto side = [&](std::string_view n) { return std::clamp(attr_number(*e, n).value_or(0) / 100000, -10.0, 10.0); };
  in = {side("l"), side("t"), side("r"), side("b")};
  return in;
}

// The picture's own size in pixels (96 to the inch), for tiles; none when unknown.
std::optional<std::pair<double, double>> natural_picture_px(const std::string& type, const std::string& base64) {
  std::string bytes;
  // A PNG's size stands in its first 24 bytes; other kinds are read whole.
  const std::string_view head = type == "image/png" ? std::string_view(base64).substr(0, 32) : std::string_view(base64);
  // The 32 characters taken from a PNG are eight whole base64 groups of four, which decode to
  // exactly 24 bytes without padding. A cut inside a group could not be decoded reliably.
  if (!container::base64_decode(head, bytes)) return std::nullopt;
  if (type == "image/png" || type == "image/jpeg")
    if (auto size = preview::embedded_image_size(bytes)) return std::pair<double, double>(size->first, size->second);
  // Also reached by a PNG or JPEG whose size could not be read above, not just by the other kinds.
  if (auto size = metafile_size_px(type, bytes)) return std::pair<double, double>(size->first, size->second);
  return std::nullopt;
}

// The picture shown through `href` inside the box (x, y, w, h) with the part `crop` of it
// cut away first, clipped to that box.
std::string cropped_image(const std::string& href, double x, double y, double w, double h, const Insets& crop,
                          double opacity) {
  // The parts of the picture that remain visible, as fractions. The image is enlarged until that
  // part fills the box, then shifted left and up. With 0.25 cut on the left and right of a box 100
  // wide, kw is 0.5, the image is 200 wide and starts at -50.
  const double kw = 1 - crop.l - crop.r, kh = 1 - crop.t - crop.b;
  // When the crop leaves almost nothing, or less than nothing, that axis is shown uncropped, which
  // avoids dividing by zero or turning the image inside out.
  const double iw = kw > 0.001 ? w / kw : w, ih = kh > 0.001 ? h / kh : h;
  const double ix = kw > 0.001 ? -crop.l * iw : 0, iy = kh > 0.001 ? -crop.t * ih : 0;
  // The nested svg element does the clipping: the enlarged image reaches past the box, and without
  // overflow hidden the cropped parts would show.
  std::string out = "<svg x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" width=\"" + svg_number(w) +
                    "\" height=\"" + svg_number(h) + "\" overflow=\"hidden\"><image x=\"" + svg_number(ix) + "\" y=\"" +
                    svg_number(iy) + "\" width=\"" + svg_number(iw) + "\" height=\"" + svg_number(ih) +
                    "\" preserveAspectRatio=\"none\"";
  if (opacity < 1) out += " opacity=\"" + svg_number(opacity) + "\"";
  return out + " href=\"" + href + "\"/></svg>";
}

// A picture stretched over the fill box (x, y, w, h) of a W x H shape.
std::string stretched_picture_paint(Canvas& canvas, const std::string& href, double W, double H, double x, double y,
                                    double w, double h, const Insets& crop, double opacity) {
  const std::string id = new_paint_id(canvas);
  const double u = canvas.paint_unit;
  // The pattern cell is as large as the whole shape, so the picture does not repeat inside it;
  // parts of the shape outside the fill box stay empty. The minimum of 0.01 matters because SVG
  // paints nothing from a pattern of zero width or height.
  canvas.defs += "<pattern id=\"" + id + "\" patternUnits=\"userSpaceOnUse\"" + " x=\"0\" y=\"0\" width=\"" + svg_number(std::max(W / u, 0.01)) + "\" height=\"" +
                 svg_number(std::max(H / u, 0.01)) + "\">" + cropped_image(href, x / u, y / u, w / u, h / u, crop, opacity) +
                 "</pattern>";
  return id;
}

// A picture repeated in tiles of tw x th from the point (ox, oy), every other tile
// mirrored across the axes `flip_x` and `flip_y` say.
std::string tiled_picture_paint(Canvas& canvas, const std::string& href, double ox, double oy, double tw, double th,
                                bool flip_x, bool flip_y, const Insets& crop, double opacity) {
  const std::string id = new_paint_id(canvas);
  const double u = canvas.paint_unit;
  ox /= u, oy /= u, tw /= u, th /= u;
  // A mirrored axis needs a cell two tiles long, holding the plain tile and its mirror image, so
  // that repeating the cell alternates them.
  const double pw = flip_x ? 2 * tw : tw, ph = flip_y ? 2 * th : th;
  std::string tiles;
  for (int i = 0; i < (flip_x ? 2 : 1); ++i)
    for (int j = 0; j < (flip_y ? 2 : 1); ++j) {
      std::string tile = cropped_image(href, 0, 0, tw, th, crop, opacity);
      // Scaling by -1 about the origin and moving by two tiles maps x to 2*tw - x. With tw 30 the
      // copy covers 30 to 60, and its edge at 30 is the same picture edge as that of the plain
      // tile, so the seam matches.
      if (i || j)
        tile = "<g transform=\"translate(" + svg_number(i ? 2 * tw : 0) + " " + svg_number(j ? 2 * th : 0) + ") scale(" +
               (i ? "-1" : "1") + " " + (j ? "-1" : "1") + ")\">" + tile + "</g>";
      tiles += tile;
    }
  canvas.defs += "<pattern id=\"" + id + "\" patternUnits=\"userSpaceOnUse\"" + " x=\"" + svg_number(ox) + "\" y=\"" +
                 svg_number(oy) + "\" width=\"" + svg_number(pw) + "\" height=\"" + svg_number(ph) + "\">" + tiles +
                 "</pattern>";
  return id;
}

// The paint of a DrawingML shape's gradient or picture fill in its W x H area, or none
// (a fill of one colour, or one that cannot be drawn: the shape then takes the fill's colour).
std::optional<std::string> drawingml_fill_paint(Canvas& canvas, const XmlNode& sp_pr, double W, double H) {
  const XmlNode* fill = nullptr;
  // The first fill element in document order decides. Stopping at a:noFill or a:solidFill also
  // matters, since it keeps a later element from being taken for the shape's fill.
  for (const auto& c : sp_pr.children)
    if (c.is_element() && (c.name == "a:noFill" || c.name == "a:grpFill" || c.name == "a:solidFill" ||
                           c.name == "a:gradFill" || c.name == "a:pattFill" || c.name == "a:blipFill")) {
      fill = &c;
      break;
    }
  // Written as a negated comparison so that NaN is rejected together with zero and negative sizes.
  if (!fill || !(W > 0) || !(H > 0)) return std::nullopt;
  if (fill->name == "a:gradFill") {
    const auto stops = gradient_stops(*fill, *canvas.theme);
    // One resolvable stop is no blend. Returning before gradient_paint also leaves no unused
    // definition behind.
    if (stops.size() < 2) return std::nullopt;
    if (const XmlNode* path = find_child(*fill, "a:path")) {
      const Insets focus = read_insets(find_child(*path, "a:fillToRect"));
      // The middle of the focus rectangle becomes the centre: insets of 0.5 on the left and right
      // give (0.5 + 1 - 0.5) / 2 = 0.5. Path gradients of each kind are drawn as this circle.
      return gradient_paint(canvas, stops, W, H, std::nullopt, (focus.l + 1 - focus.r) / 2, (focus.t + 1 - focus.b) / 2);
    }
    const XmlNode* lin = find_child(*fill, "a:lin");
    // The angle is in 60000ths of a degree; without a:lin the blend runs from left to right.
    return gradient_paint(canvas, stops, W, H, lin ? attr_number(*lin, "ang").value_or(0) / 60000 : 0.0);
  }
  if (fill->name != "a:blipFill") return std::nullopt;
  const XmlNode* blip = find_child(*fill, "a:blip");
  auto id = blip ? attr_text(*blip, "r:embed") : std::nullopt;
  const auto* pic = id ? picture_of(canvas, *id) : nullptr;
  if (!pic) return std::nullopt;
  // 9525 EMU make one pixel at 96 to the inch, so the shape's width is turned into the pixel width
  // picture_href expects.
  auto href = picture_href(pic->first, *pic->second, W / 9525);
  if (!href) return std::nullopt;
  double opacity = 1;
  if (const XmlNode* alpha = find_child(*blip, "a:alphaModFix"))
    opacity = std::clamp(attr_number(*alpha, "amt").value_or(100000) / 100000, 0.0, 1.0);
  const Insets crop = read_insets(find_child(*fill, "a:srcRect"));
  if (const XmlNode* tile = find_child(*fill, "a:tile")) {
    auto natural = natural_picture_px(pic->first, *pic->second);
    if (natural && natural->first > 0 && natural->second > 0) {
      const double kw = std::max(1 - crop.l - crop.r, 0.001), kh = std::max(1 - crop.t - crop.b, 0.001);
      const double sx = attr_number(*tile, "sx").value_or(100000) / 100000, sy = attr_number(*tile, "sy").value_or(100000) / 100000;
      // One tile is the kept part of the picture at its natural size, times the tile scale. An
      // uncropped picture 96 pixels wide at 50% gives 96 * 9525 * 0.5 = 457200 EMU. A negative
      // scale counts by its size alone.
      const double tw = std::abs(natural->first * kw * 9525 * sx), th = std::abs(natural->second * kh * 9525 * sy);
      // Tiles below one EMU, or 10000 and more of them along a side, are not laid out. Such a fill
      // falls through to the stretched form below.
      if (tw >= 1 && th >= 1 && W / tw < 10000 && H / th < 10000) {
        const std::string align = attr_text(*tile, "algn").value_or("tl");
        // The origin is the corner of the tile the alignment anchors: 0 keeps left or top, half
        // the spare length centres, and the whole spare length sets it right or bottom. The stated
        // shift in EMU is added afterwards.
        double ox = 0, oy = 0;
        if (align == "t" || align == "ctr" || align == "b") ox = (W - tw) / 2;
        else if (align == "tr" || align == "r" || align == "br") ox = W - tw;
        if (align == "l" || align == "ctr" || align == "r") oy = (H - th) / 2;
        else if (align == "bl" || align == "b" || align == "br") oy = H - th;
        ox += attr_number(*tile, "tx").value_or(0);
        oy += attr_number(*tile, "ty").value_or(0);
        const std::string flip = attr_text(*tile, "flip").value_or("none");
        return tiled_picture_paint(canvas, *href, ox, oy, tw, th, flip == "x" || flip == "xy", flip == "y" || flip == "xy",
                                   crop, opacity);
      }
    }
  }
  // Stretched (also a tile whose picture has no size the preview can read).
  const XmlNode* stretch = find_child(*fill, "a:stretch");
  const Insets box = read_insets(stretch ? find_child(*stretch, "a:fillRect") : nullptr);
  const double fw = W * (1 - box.l - box.r), fh = H * (1 - box.t - box.b);
  // Insets that meet or cross leave no box to paint, and the shape keeps its flat colour.
  if (!(fw > 0) || !(fh > 0)) return std::nullopt;
  return stretched_picture_paint(canvas, *href, W, H, W * box.l, H * box.t, fw, fh, crop, opacity);
}

// Draws the text box of a shape with the same size and transform as its outline, so the two turn
// and scale together. A shape without text box content adds nothing.
void shape_text(Canvas& canvas, const XmlNode& shape, double w, double h, const std::string& transform) {
  if (!canvas.text) return;
  const XmlNode* txbx = find_child(shape, "wps:txbx");
  if (!txbx) return;
  const XmlNode* content = find_child(*txbx, "w:txbxContent");
  if (!content) return;
  draw_shape_text(canvas.body, *content, find_child(shape, "wps:bodyPr"), w, h, transform);
}

// Draws one shape or picture. A frame, given for the drawing's single top-level object, replaces
// the shape's own position and displayed size, while turn and flips still come from its xfrm.
// Without a frame the shape is placed by its xfrm in the coordinates of its parent.
void drawingml_shape_svg(Canvas& canvas, const XmlNode& shape, const Box* frame) {
  if (canvas.drawn >= kMaxShapes) return;
  ++canvas.drawn;
  const XmlNode* sp_pr = find_child(shape, "wps:spPr");
  if (!sp_pr) sp_pr = find_child(shape, "pic:spPr");
  const Transform t = read_shape_transform(sp_pr ? find_child(*sp_pr, "a:xfrm") : nullptr);
  const Box box = frame ? *frame : t.box;
  // The outline is computed in the shape's own size, and a scale is added when the frame differs.
  // A shape 200 wide in a frame of 100 is drawn 200 wide and scaled by 0.5, so line widths shrink
  // with it.
  const double W = t.box.w > 0 ? t.box.w : box.w, H = t.box.h > 0 ? t.box.h : box.h;
  std::string transform = box_transform(box, t.rot, t.flip_h, t.flip_v);
  // A difference of up to one EMU is rounding and gets no scale.
  if (W > 0 && H > 0 && (std::abs(box.w - W) > 1 || std::abs(box.h - H) > 1))
    transform += " scale(" + six_decimals(box.w / W) + " " + six_decimals(box.h / H) + ")";

  if (shape.name == "pic:pic") {
    std::optional<std::string> href;
    if (const XmlNode* blip = find_descendant(shape, "a:blip"))
      if (auto id = attr_text(*blip, "r:embed"))
        if (const auto* pic = picture_of(canvas, *id)) href = picture_href(pic->first, *pic->second, W / 9525);
    const XmlNode* blip_fill = find_child(shape, "pic:blipFill");
    const Insets crop = read_insets(blip_fill ? find_child(*blip_fill, "a:srcRect") : nullptr);
    const bool cropped = crop.l != 0 || crop.t != 0 || crop.r != 0 || crop.b != 0;
    // A plain image element suffices without a crop; the nested form costs extra markup. When the
    // picture is missing or cannot be shown, a grey box of the same size takes its place.
    if (href && cropped)
      canvas.body += "<g transform=\"" + transform + "\">" + cropped_image(*href, 0, 0, W, H, crop, 1) + "</g>";
    else if (href)
      canvas.body += "<image transform=\"" + transform + "\" x=\"0\" y=\"0\" width=\"" + svg_number(W) + "\" height=\"" +
                     svg_number(H) + "\" preserveAspectRatio=\"none\" href=\"" + *href + "\"/>";
    else
      canvas.body += "<rect transform=\"" + transform + "\" x=\"0\" y=\"0\" width=\"" + svg_number(W) + "\" height=\"" +
                     svg_number(H) + "\" fill=\"#eef1f5\" stroke=\"#9aa3b2\"/>";
    // Pictures end here, so the fill, outline and text code below sees drawn shapes and no
    // pictures.
    return;
  }

  std::optional<PresetPath> path;
  if (sp_pr) {
    // A custom geometry wins even when it turns out unusable: the preset is then not consulted,
    // and the rectangle below stands in.
    if (const XmlNode* cust = find_child(*sp_pr, "a:custGeom")) {
      if (const XmlNode* list = find_child(*cust, "a:pathLst")) path = custom_outline(*list, W, H);
    } else if (const XmlNode* geom = find_child(*sp_pr, "a:prstGeom")) {
      path = preset_geometry_path(attr_text(*geom, "prst").value_or(""), W, H, adjust_values(*geom));
    }
  }
  if (!path) path = PresetPath{rectangle_path(W, H), true};

  const XmlNode* style = find_child(shape, "wps:style");
  ShapeFill fill = sp_pr ? resolve_shape_fill(sp_pr->children, *canvas.theme) : ShapeFill{};
  // An explicit "no fill" must stay as it is; the theme style is asked only when the shape says
  // nothing. An index of 0 in the style's reference means no fill as well.
  if (fill.kind == ShapeFill::Kind::Unstated) {
    fill = {ShapeFill::Kind::NoFill, {}};
    if (const XmlNode* ref = style ? find_child(*style, "a:fillRef") : nullptr; ref && attr_number(*ref, "idx").value_or(0) > 0)
      if (auto c = resolve_scheme_colour(ref->children, *canvas.theme)) fill = {ShapeFill::Kind::Colour, *c};
  }
  const XmlNode* ln_ref = style ? find_child(*style, "a:lnRef") : nullptr;
  std::optional<ShapeColour> ref_colour;
  // With index 0 no colour is taken, yet read_line_style is still told that a reference exists, so
  // the two cases stay distinguishable to it.
  if (ln_ref && attr_number(*ln_ref, "idx").value_or(0) > 0) ref_colour = resolve_scheme_colour(ln_ref->children, *canvas.theme);
  ShapeStyle paint = read_line_style(sp_pr ? find_child(*sp_pr, "a:ln") : nullptr, ref_colour, ln_ref != nullptr, *canvas.theme);
  // A gradient or picture is tried only after the fill has resolved to a colour. That colour stays
  // in `paint.fill`, so there is something to show when no paint can be made.
  if (fill.kind == ShapeFill::Kind::Colour && path->fillable) {
    paint.fill = fill.colour;
    if (auto painted = sp_pr ? drawingml_fill_paint(canvas, *sp_pr, W, H) : std::nullopt) {
      paint.fill_paint = std::move(*painted);
      paint.paint_box = {W, H, canvas.paint_unit};
    }
  }
  write_shape_path(canvas, path->d, paint, transform);
  // Written after the outline because later SVG elements lie on top; the other order would let the
  // fill cover the text.
  shape_text(canvas, shape, W, H, transform);
}

void group_svg(Canvas& canvas, const XmlNode& group, const Box* frame, int depth) {
  // Both limits are tested before the opening tag is written, so an early return cannot leave an
  // unbalanced element in the body.
  if (depth > kMaxGroupDepth || canvas.drawn >= kMaxShapes) return;
  const XmlNode* pr = find_child(group, "wpg:grpSpPr");
  if (!pr) pr = find_child(group, "a:grpSpPr");
  const Transform t = read_shape_transform(pr ? find_child(*pr, "a:xfrm") : nullptr);
  const Box box = frame ? *frame : t.box;
  // Children are written in the group's child area, which need not start at 0 or have the group's
  // size. With a child area from x 1000, 2000 wide, shown 500 wide, the scale is 0.25, and a child
  // at x 2000 lands at (2000 - 1000) * 0.25 = 250.
  const double ox = t.child ? t.child_box.x : 0, oy = t.child ? t.child_box.y : 0;
  const double cw = t.child ? t.child_box.w : (t.box.w > 0 ? t.box.w : box.w);
  const double ch = t.child ? t.child_box.h : (t.box.h > 0 ? t.box.h : box.h);
  // An empty child area gives no ratio, so that axis keeps its scale instead of dividing by zero.
  const double sx = cw > 0 ? box.w / cw : 1, sy = ch > 0 ? box.h / ch : 1;
  // SVG applies a transform list from right to left: first the child origin moves to 0, then the
  // scale, then the group's own placement. Another order would scale or turn about the wrong
  // point.
  canvas.body += "<g transform=\"" + box_transform(box, t.rot, t.flip_h, t.flip_v) + " scale(" + scale_number_text(sx) +
                 " " + scale_number_text(sy) + ") translate(" + svg_number(-ox) + " " + svg_number(-oy) + ")\">";
  for (const auto& c : group.children) {
    if (!c.is_element()) continue;
    // No frame is passed, so each child is placed by its own xfrm inside the mapping just opened.
    if (c.name == "wps:wsp" || c.name == "pic:pic") drawingml_shape_svg(canvas, c, nullptr);
    else if (c.name == "wpg:wgp" || c.name == "wpg:grpSp") group_svg(canvas, c, nullptr, depth + 1);
  }
  canvas.body += "</g>";
}

// ---- VML

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Splits a style attribute at semicolons. Names are lowered, values keep their case, and an item
// without a colon is dropped. A repeated name keeps the last value: "Width:10pt; width:20pt" gives
// the single entry width, 20pt.
std::vector<std::pair<std::string, std::string>> vml_style_map(std::string_view style) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  while (i < style.size()) {
    std::size_t j = style.find(';', i);
    if (j == std::string_view::npos) j = style.size();
    std::string_view item = style.substr(i, j - i);
    if (auto colon = item.find(':'); colon != std::string_view::npos) {
      std::string name(trimmed(item.substr(0, colon)));
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value(trimmed(item.substr(colon + 1)));
      auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == name; });
      if (it != out.end()) it->second = std::move(value);
      else out.emplace_back(std::move(name), std::move(value));
    }
    i = j + 1;
  }
  return out;
}

// Matches names exactly, so keys must be passed in lower case, the form vml_style_map stores.
std::optional<std::string> style_entry(const std::vector<std::pair<std::string, std::string>>& m, std::string_view k) {
  for (const auto& [key, v] : m)
    if (key == k) return v;
  return std::nullopt;
}

// A VML length in points; plain numbers are pixels. None unless finite and of a known unit.
std::optional<double> vml_length_pt(std::string_view text) {
  text = trimmed(text);
  // The number ends at the first letter or percent sign: "1.5in" splits into 1.5 and "in" and
  // gives 108. For the same reason an exponent is taken as a unit, and "1e3pt" gives none.
  std::size_t n = 0;
  while (n < text.size() && text[n] != '%' && !std::isalpha(static_cast<unsigned char>(text[n]))) ++n;
  auto v = parse_f64_text(trimmed(text.substr(0, n)));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  const std::string_view unit = text.substr(n);
  double pt = 0;
  // Pixels are counted at 96 to the inch and points at 72, hence 0.75: 96px is 72 points. Units
  // are matched in lower case.
  if (unit.empty() || unit == "px") pt = *v * 0.75;
  else if (unit == "pt") pt = *v;
  else if (unit == "in") pt = *v * 72;
  else if (unit == "cm") pt = *v * 72 / 2.54;
  else if (unit == "mm") pt = *v * 72 / 25.4;
  else if (unit == "pc") pt = *v * 12;
  else if (unit == "emu") pt = *v / 12700;
  else return std::nullopt;
  return std::clamp(pt, -10000000.0, 10000000.0);
}

double plain_number(std::string_view s) {
  auto v = parse_f64_text(trimmed(s));
  return v && std::isfinite(*v) ? *v : 0;
}

// Inside a group lengths are bare numbers in the group's coordinate units, and a conversion to
// points would be wrong there because the group's scale does it. Outside a group they are lengths
// with units.
std::optional<double> style_length(const std::vector<std::pair<std::string, std::string>>& style, bool in_group,
                                   std::string_view name) {
  auto v = style_entry(style, name);
  if (!v) return std::nullopt;
  if (!in_group) return vml_length_pt(*v);
  auto n = parse_f64_text(trimmed(*v));
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return n;
}

// An unknown word counts like a missing attribute and gives the fallback, so a caller's default
// survives malformed input.
bool vml_bool(const std::optional<std::string>& value, bool fallback) {
  if (!value) return fallback;
  const std::string_view v = trimmed(*value);
  if (v == "t" || v == "true" || v == "1") return true;
  if (v == "f" || v == "false" || v == "0") return false;
  return fallback;
}

// None means there is no comma at all, which lets callers supply their own default. With a comma
// present, an unreadable half becomes 0 and the other half is kept.
std::optional<std::pair<double, double>> parse_coordinate_pair(std::string_view text, bool plain) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto side = [&](std::string_view s) { return plain ? plain_number(s) : vml_length_pt(s).value_or(0); };
  return std::pair{side(text.substr(0, comma)), side(text.substr(comma + 1))};
}

std::pair<double, double> attribute_pair(const XmlNode& e, std::string_view name, bool plain) {
  auto v = attr_text(e, name);
  if (!v) return {0, 0};
  return parse_coordinate_pair(*v, plain).value_or(std::pair{0.0, 0.0});
}

std::vector<double> parse_number_list(std::string_view text, bool plain, std::size_t limit) {
  std::vector<double> out;
  std::size_t i = 0;
  while (i < text.size() && out.size() < limit) {
    std::size_t j = i;
    while (j < text.size() && text[j] != ',' && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i) {
      const std::string_view piece = text.substr(i, j - i);
      // An unreadable piece becomes 0 instead of being dropped. Dropping it would shift every
      // later number and pair x values with y values of other points.
      out.push_back(plain ? parse_f64_text(piece).value_or(0) : vml_length_pt(piece).value_or(0));
      if (!std::isfinite(out.back())) out.back() = 0;
    }
    i = j + 1;
  }
  return out;
}

// None means a plain line end. A word not listed, "block" for instance, falls to the triangle, and
// both sizes are fixed at 3 whatever the element says.
std::optional<LineEnd> vml_arrow(const XmlNode* stroke, std::string_view name) {
  if (!stroke) return std::nullopt;
  const auto v = attr_text(*stroke, name);
  if (!v || v->empty() || *v == "none") return std::nullopt;
  std::string type = "triangle";
  if (*v == "open") type = "arrow";
  else if (*v == "oval") type = "oval";
  else if (*v == "classic") type = "stealth";
  else if (*v == "diamond") type = "diamond";
  return LineEnd{type, 3, 3};
}

// Gives the corner radius as a fraction of the shorter side, not yet clamped. With a trailing "f"
// the number counts in 65536ths, so "32768f" is 0.5, the same as "50%".
double arc_size(const XmlNode& e) {
  auto attr = attr_text(e, "arcsize");
  if (!attr) return 0.2;
  std::string_view v = trimmed(*attr);
  if (v.ends_with('f')) {
    auto n = parse_f64_text(v.substr(0, v.size() - 1));
    return n && std::isfinite(*n) ? *n / 65536 : 10923.0 / 65536;
  }
  const bool percent = v.ends_with('%');
  while (v.ends_with('%')) v.remove_suffix(1);
  auto n = parse_f64_text(v);
  if (!n || !std::isfinite(*n)) return 0.2;
  return percent ? *n / 100 : *n;
}

// The style's "rotation" in degrees ("90", "5898240fd" as written is read without its "fd").
double style_rotation(const std::vector<std::pair<std::string, std::string>>& style) {
  auto r = style_entry(style, "rotation");
  if (!r) return 0;
  std::string_view v = trimmed(*r);
  while (v.ends_with("fd")) v.remove_suffix(2);
  auto n = parse_f64_text(v);
  return n && std::isfinite(*n) ? *n : 0;
}

// Must run before the shapes are drawn, since textpath_svg looks types up in this list. The ids
// are stored with a leading "#" to match a shape's `type` attribute as it is written.
void collect_textpath_types(Canvas& canvas, const XmlNode& root) {
  visit_elements(root, [&](const XmlNode& t) {
    if (t.name != "v:shapetype") return;
    const XmlNode* path = find_child(t, "v:textpath");
    auto id = attr_text(t, "id");
    if (path && id && vml_bool(attr_text(*path, "on"), false))
      canvas.textpath_types.emplace_back("#" + *id, vml_bool(attr_text(*path, "fitshape"), false));
  });
}

// A VML fraction: "0.5", ".5", "32768f" (65536ths) or "50%", within 0..1; 1 when unreadable.
double vml_fraction(std::string_view text) {
  std::string_view v = trimmed(text);
  double scale = 1;
  if (v.ends_with('f')) v.remove_suffix(1), scale = 65536;
  else if (v.ends_with('%')) v.remove_suffix(1), scale = 100;
  auto n = parse_f64_text(v);
  return n && std::isfinite(*n) ? std::clamp(*n / scale, 0.0, 1.0) : 1.0;
}

// WordArt: the text path's string in its font, filled and outlined as the shape is, across
// the shape's box when it fits the shape. False when there is no text path to draw.
bool textpath_svg(Canvas& canvas, const XmlNode& e, const Box& b, ShapeStyle paint, const std::string& transform) {
  const XmlNode* path = find_child(e, "v:textpath");
  if (!path) return false;
  const std::string type = attr_text(e, "type").value_or("");
  auto typed = std::find_if(canvas.textpath_types.begin(), canvas.textpath_types.end(),
                            [&](const auto& t) { return t.first == type; });
  const bool known = typed != canvas.textpath_types.end();
  // The shape's own "on" decides; the type's setting serves only as the fallback when the shape
  // does not state one.
  if (!vml_bool(attr_text(*path, "on"), known)) return false;
  const std::string text = attr_text(*path, "string").value_or("");
  // True although nothing is drawn: the shape is WordArt, and false would make the caller draw its
  // bounding rectangle instead.
  if (text.empty() || !canvas.text) return true;
  const auto style = vml_style_map(attr_text(*path, "style").value_or(""));
  std::string family(trimmed(style_entry(style, "font-family").value_or("")));
  // The family goes into a double-quoted attribute and is joined to a fallback font, so quotes and
  // markup characters are taken out of it: a quoted "Arial Black" becomes the bare name.
  std::erase_if(family, [](char c) { return c == '"' || c == '\'' || c == '<' || c == '>' || c == '&'; });
  // `typed` may be the end iterator; testing `known` first keeps it from being dereferenced.
  const bool fit = vml_bool(attr_text(*path, "fitshape"), known && typed->second);
  double size = 0, y = 0;
  // Fitted text takes the box height as its font size, with the baseline at 86% of it: 43 in a box
  // 50 high. Otherwise the stated size applies, 36 when unusable, and the baseline lies 0.35 of it
  // below the middle: 62.6 for size 36 in a box 100 high.
  if (fit) {
    size = b.h;
    y = b.h * 0.86;
  } else {
    auto pt = style_entry(style, "font-size") ? vml_length_pt(*style_entry(style, "font-size")) : std::nullopt;
    size = pt && *pt > 0 ? std::min(*pt, 4000.0) : 36;
    y = b.h / 2 + size * 0.35;
  }
  // `paint` is a copy, so changing the opacity here does not reach the caller. Text is filled with
  // the flat colour; a gradient or picture paint is not used for it.
  if (const XmlNode* fill_el = find_child(e, "v:fill"); fill_el && paint.fill)
    if (auto o = attr_text(*fill_el, "opacity")) paint.fill->alpha = vml_fraction(*o);
  std::string attrs = " transform=\"" + transform + "\" x=\"" + svg_number(b.w / 2) + "\" y=\"" + svg_number(y) +
                      "\" font-family=\"" + (family.empty() ? std::string() : escape_xml_text(family) + ", ") +
                      "sans-serif\" font-size=\"" + svg_number(size) + "\" text-anchor=\"middle\"";
  if (trimmed(style_entry(style, "font-weight").value_or("")) == "bold") attrs += " font-weight=\"bold\"";
  if (trimmed(style_entry(style, "font-style").value_or("")) == "italic") attrs += " font-style=\"italic\"";
  // Makes the renderer stretch or squeeze the glyphs and their spacing to the box's width,
  // whatever width the font would give them.
  if (fit && b.w > 0) attrs += " textLength=\"" + svg_number(b.w) + "\" lengthAdjust=\"spacingAndGlyphs\"";
  if (paint.fill) {
    attrs += " fill=\"" + colour_text(*paint.fill) + "\"";
    if (paint.fill->alpha < 1) attrs += " fill-opacity=\"" + svg_number(paint.fill->alpha) + "\"";
  } else {
    attrs += " fill=\"none\"";
  }
  if (paint.stroke && paint.width > 0)
    attrs += " stroke=\"" + colour_text(*paint.stroke) + "\" stroke-width=\"" + svg_number(paint.width) + "\"";
  canvas.body += "<text" + attrs + ">" + escape_xml_text(text) + "</text>";
  return true;
}

// A VML focus: "50%", "-100%", "0.5"; within -1..1, 0 when unreadable.
double vml_focus(std::string_view text) {
  std::string_view v = trimmed(text);
  const bool percent = v.ends_with('%');
  if (percent) v.remove_suffix(1);
  auto n = parse_f64_text(trimmed(v));
  if (!n || !std::isfinite(*n)) return 0;
  return std::clamp(percent ? *n / 100 : *n, -1.0, 1.0);
}

// The paint of a v:fill that is a gradient or a picture, or empty for a flat colour (and for
// a picture the drawing does not carry). Colours blend from `colour` to the fill's color2 as
// its focus says; the picture of a frame is stretched over the shape, that of a tile or a
// pattern repeated at its own size.
std::string vml_fill_paint(Canvas& canvas, const XmlNode& fill, ShapeColour colour, const Box& b, bool in_group) {
  // The result names a definition added to the canvas, or is empty. In the empty case the caller
  // keeps the flat colour it has already chosen.
  if (!(b.w > 0) || !(b.h > 0)) return {};
  const std::string type(trimmed(attr_text(fill, "type").value_or("solid")));
  const double opacity = attr_text(fill, "opacity") ? vml_fraction(*attr_text(fill, "opacity")) : 1.0;
  if (type == "frame" || type == "tile" || type == "pattern") {
    auto id = attr_text(fill, "r:id");
    if (!id) id = attr_text(fill, "o:relid");
    const auto* pic = id ? picture_of(canvas, *id) : nullptr;
    auto href = pic ? picture_href(pic->first, *pic->second, 96 * b.w / 72) : std::nullopt;
    if (!href) return {};
    // In a group the box is in the group's units, not in points, so the picture's natural size has
    // no known relation to it. Such a fill is stretched instead of tiled.
    if (type != "frame" && !in_group)
      if (auto natural = natural_picture_px(pic->first, *pic->second); natural && natural->first >= 1 && natural->second >= 1) {
        // Natural size is in pixels and this area in points: a picture 96 pixels wide makes tiles
        // 72 points wide.
        const double tw = natural->first * 0.75, th = natural->second * 0.75;
        if (b.w / tw < 10000 && b.h / th < 10000) return tiled_picture_paint(canvas, *href, 0, 0, tw, th, false, false, {}, opacity);
      }
    return stretched_picture_paint(canvas, *href, b.w, b.h, 0, 0, b.w, b.h, {}, opacity);
  }
  if (type != "gradient" && type != "gradientRadial") return {};
  ShapeColour second = attr_text(fill, "color2") ? vml_colour(*attr_text(fill, "color2")).value_or(ShapeColour{1, 1, 1, 1})
                                                 : ShapeColour{1, 1, 1, 1};
  // One opacity is applied to both ends of the blend.
  colour.alpha = second.alpha = opacity;
  // Focus 0 runs from color2 to the colour; 100% the other way; 50% puts color2 in the middle.
  const double f = attr_text(fill, "focus") ? vml_focus(*attr_text(fill, "focus")) : 0;
  const ShapeColour& ends = f >= 0 ? colour : second;
  const ShapeColour& peak = f >= 0 ? second : colour;
  // A negative focus swaps the roles of the colours and counts from the other end. At 0 there are
  // two stops, color2 then the colour; at 50% color2 stands at 0.5 between two stops of the
  // colour; at -50% the colour stands at 0.5 between two of color2.
  const double at = f >= 0 ? f : 1 + f;
  std::vector<std::pair<double, ShapeColour>> stops;
  // The guards leave out an end stop that would coincide with the peak, so focus 0 and focus 100%
  // give plain two-colour blends.
  if (at > 0) stops.emplace_back(0, ends);
  stops.emplace_back(at, peak);
  if (at < 1) stops.emplace_back(1, ends);
  if (type == "gradientRadial") {
    // The position is a pair of fractions of the box; without one the blend spreads from the top
    // left corner. gradient_paint clamps it into the box.
    const auto centre = parse_coordinate_pair(attr_text(fill, "focusposition").value_or("0,0"), true).value_or(std::pair{0.0, 0.0});
    return gradient_paint(canvas, stops, b.w, b.h, std::nullopt, centre.first, centre.second);
  }
  // The angle turns the blend counter-clockwise from top to bottom.
  auto angle = attr_text(fill, "angle") ? parse_f64_text(trimmed(*attr_text(fill, "angle"))) : std::nullopt;
  const double a = angle && std::isfinite(*angle) ? *angle : 0;
  // gradient_paint counts clockwise from left to right, so 90 is top to bottom. Subtracting turns
  // VML's direction round: an angle of 0 gives 90, and an angle of 90 gives 0, left to right.
  return gradient_paint(canvas, stops, b.w, b.h, 90 - a);
}

// Draws one VML element and, for a group, everything in it. `in_group` decides how lengths are
// read, and `frame` replaces the position and size of the style for the drawing's outermost
// element.
void vml_shape_svg(Canvas& canvas, const XmlNode& e, const Box* frame, bool in_group, int depth) {
  if (depth > kMaxGroupDepth || canvas.drawn >= kMaxShapes) return;
  const auto style = vml_style_map(attr_text(e, "style").value_or(""));
  Box b;
  if (frame) b = *frame;
  else
    b = {style_length(style, in_group, "left").value_or(0), style_length(style, in_group, "top").value_or(0),
         style_length(style, in_group, "width").value_or(0), style_length(style, in_group, "height").value_or(0)};
  const double rot = style_rotation(style);
  const std::string flip = style_entry(style, "flip").value_or("");
  const std::string T = box_transform(b, rot, flip.find('x') != std::string::npos, flip.find('y') != std::string::npos);
  const std::string_view n = e.name;
  if (n == "v:group") {
    const auto size = parse_coordinate_pair(attr_text(e, "coordsize").value_or("1000,1000"), true)
                          .value_or(std::pair{1000.0, 1000.0});
    const auto origin = parse_coordinate_pair(attr_text(e, "coordorigin").value_or("0,0"), true)
                            .value_or(std::pair{0.0, 0.0});
    // Maps the group's coordinate units to its box: 200 points for a coordsize of 1000 gives 0.2.
    // A coordsize of 0 has no ratio and leaves the scale at 1.
    const double sx = size.first != 0 ? b.w / size.first : 1, sy = size.second != 0 ? b.h / size.second : 1;
    canvas.body += "<g transform=\"" + T + " scale(" + six_decimals(sx) + " " + six_decimals(sy) + ") translate(" +
                   svg_number(-origin.first) + " " + svg_number(-origin.second) + ")\">";
    // The children are read with `in_group` set, so their style lengths are plain numbers in the
    // units the transform above maps. Shape types are definitions and are not drawn.
    for (const auto& c : e.children)
      if (c.is_element() && c.name.starts_with("v:") && c.name != "v:shapetype")
        vml_shape_svg(canvas, c, nullptr, true, depth + 1);
    canvas.body += "</g>";
    return;
  }
  ++canvas.drawn;
  // A picture that can be shown replaces the shape entirely, without fill, outline or text path.
  // If it cannot be found or shown, control goes on and the element is drawn as an ordinary shape.
  if (const XmlNode* data = find_child(e, "v:imagedata")) {
    auto id = attr_text(*data, "r:id");
    if (!id) id = attr_text(*data, "o:relid");
    if (id)
      if (const auto* pic = picture_of(canvas, *id))
        if (auto href = picture_href(pic->first, *pic->second, 96 * b.w / 72)) {
          canvas.body += "<image transform=\"" + T + "\" x=\"0\" y=\"0\" width=\"" + svg_number(b.w) + "\" height=\"" +
                         svg_number(b.h) + "\" preserveAspectRatio=\"none\" href=\"" + *href + "\"/>";
          return;
        }
  }
  const XmlNode* fill_el = find_child(e, "v:fill");
  const XmlNode* stroke_el = find_child(e, "v:stroke");
  // These are lines by nature, so they are unfilled unless the element asks for a fill; all other
  // kinds are filled by default.
  const bool open_shape = n == "v:line" || n == "v:polyline" || n == "v:arc" || n == "v:curve";
  ShapeStyle paint;
  // The shape's attribute and the fill element's "on" must both allow the fill; either can switch
  // it off. The outline below follows the same rule.
  if (vml_bool(attr_text(e, "filled"), !open_shape) && vml_bool(fill_el ? attr_text(*fill_el, "on") : std::nullopt, true)) {
    std::optional<std::string> value = attr_text(e, "fillcolor");
    if (!value && fill_el) value = attr_text(*fill_el, "color");
    // The attribute on the shape goes before the one on the fill element, and white stands in when
    // neither gives a readable colour.
    paint.fill = (value ? vml_colour(*value) : std::nullopt).value_or(ShapeColour{1, 1, 1, 1});
    if (fill_el) paint.fill_paint = vml_fill_paint(canvas, *fill_el, *paint.fill, b, in_group);
    paint.paint_box = {b.w, b.h, 1};
  }
  if (vml_bool(attr_text(e, "stroked"), true) && vml_bool(stroke_el ? attr_text(*stroke_el, "on") : std::nullopt, true)) {
    std::optional<std::string> value = attr_text(e, "strokecolor");
    if (!value && stroke_el) value = attr_text(*stroke_el, "color");
    paint.stroke = (value ? vml_colour(*value) : std::nullopt).value_or(ShapeColour{});
    std::optional<std::string> weight = attr_text(e, "strokeweight");
    if (!weight && stroke_el) weight = attr_text(*stroke_el, "weight");
    paint.width = (weight ? vml_length_pt(*weight) : std::nullopt).value_or(0.75);
    paint.head = vml_arrow(stroke_el, "startarrow");
    paint.tail = vml_arrow(stroke_el, "endarrow");
  }
  // Comes after the paint is complete, since the letters use it, and before the geometry, since
  // WordArt must not get a rectangle as well.
  if (textpath_svg(canvas, e, b, paint, T)) return;
  std::string d;
  std::string transform = T;
  if (n == "v:roundrect") {
    // Half the shorter side is the largest radius that fits, so the fraction is limited to 0.5.
    // The default 0.2 on 100 by 50 gives a radius of 10.
    d = rounded_rect_path(b.w, b.h, std::min(std::max(arc_size(e), 0.0), 0.5) * std::min(b.w, b.h));
  } else if (n == "v:oval") {
    d = ellipse_path(b.w / 2, b.h / 2, b.w / 2, b.h / 2);
  } else if (n == "v:line") {
    const auto from = attribute_pair(e, "from", in_group), to = attribute_pair(e, "to", in_group);
    // With a frame the line is the whole drawing, so its end points are moved to start at 0. In a
    // group they stay as they are, already in the parent's coordinates.
    const double ox = frame ? std::min(from.first, to.first) : 0, oy = frame ? std::min(from.second, to.second) : 0;
    d = "M";
    d += svg_number(from.first - ox);
    d += ' ';
    d += svg_number(from.second - oy);
    d += 'L';
    d += svg_number(to.first - ox);
    d += ' ';
    d += svg_number(to.second - oy);
    // The points carry the position themselves; keeping the style's transform would move the line
    // a second time.
    transform.clear();
  } else if (n == "v:polyline") {
    const auto nums = parse_number_list(attr_text(e, "points").value_or(""), in_group, kMaxOutlineCommands);
    // Numbers are taken in pairs, and an odd one at the end is ignored. As with v:line, the points
    // are in the parent's coordinates, so the transform is dropped.
    for (std::size_t k = 0; k + 1 < nums.size(); k += 2)
      d += (k == 0 ? "M" : "L") + svg_number(nums[k]) + " " + svg_number(nums[k + 1]);
    if (d.empty()) return;
    paint.fill.reset();
    transform.clear();
  } else {
    // Every remaining kind, including v:shape, v:arc and v:curve, is drawn as its bounding
    // rectangle.
    d = rectangle_path(b.w, b.h);
  }
  write_shape_path(canvas, d, paint, transform);
}

// Sizing, wrapping and drawing all pick their element through this function and so agree on it.
// Further siblings are not drawn.
const XmlNode* first_vml_child(const XmlNode& pict) {
  for (const auto& c : pict.children)
    if (c.is_element() && c.name.starts_with("v:") && c.name != "v:shapetype") return &c;
  return nullptr;
}

}  // namespace

// Size in points before any turn. A line takes it from its end points, with at least 1 on each
// axis so that a level line keeps some height; other elements take it from the style, with 72 for
// a missing, unreadable or non-positive side.
std::pair<double, double> vml_drawing_size(const XmlNode& pict) {
  const XmlNode* e = first_vml_child(pict);
  if (!e) return {72, 72};
  if (e->name == "v:line") {
    auto [x1, y1] = attribute_pair(*e, "from", false);
    auto [x2, y2] = attribute_pair(*e, "to", false);
    return {std::max(std::abs(x2 - x1), 1.0), std::max(std::abs(y2 - y1), 1.0)};
  }
  const auto style = vml_style_map(attr_text(*e, "style").value_or(""));
  auto side = [&](std::string_view k) {
    auto v = style_entry(style, k);
    auto pt = v ? vml_length_pt(*v) : std::nullopt;
    return pt && *pt > 0 ? *pt : 72.0;
  };
  return {side("width"), side("height")};
}

std::pair<double, double> vml_turned_size(const XmlNode& pict) {
  const auto [w, h] = vml_drawing_size(pict);
  const XmlNode* e = first_vml_child(pict);
  if (!e || e->name == "v:line") return {w, h};
  const double rot = style_rotation(vml_style_map(attr_text(*e, "style").value_or(""))) * std::numbers::pi / 180;
  const double c = std::abs(std::cos(rot)), s = std::abs(std::sin(rot));
  // Width and height of the upright box round the turned shape. 100 by 50 turned by 90 degrees
  // becomes 50 by 100; turned by 45 degrees both sides are about 106.
  const double tw = w * c + h * s, th = w * s + h * c;
  if (!std::isfinite(tw) || !std::isfinite(th)) return {w, h};
  // Below a hundredth of a point the box is the shape's own (no drift from cos 90 and the like).
  return {std::abs(tw - w) < 0.01 ? w : tw, std::abs(th - h) < 0.01 ? h : th};
}

// Reads how a floating shape sits in the text, with lengths turned from points into pixels. None
// means that there is no shape or that it is not positioned absolutely, so it stays in the line of
// text.
std::optional<Wrap> vml_wrap(const XmlNode& pict) {
  const XmlNode* e = first_vml_child(pict);
  if (!e) return std::nullopt;
  const auto style = vml_style_map(attr_text(*e, "style").value_or(""));
  if (trimmed(style_entry(style, "position").value_or("")) != "absolute") return std::nullopt;
  auto px = [](std::optional<double> pt) {
    const double v = pt.value_or(0) * 96 / 72;
    return std::isfinite(v) ? v : 0.0;
  };
  auto length = [&](std::string_view key) -> std::optional<double> {
    auto v = style_entry(style, key);
    return v ? vml_length_pt(*v) : std::nullopt;
  };
  Wrap w;
  const XmlNode* wrap_el = find_child(*e, "w10:wrap");
  const std::string type = wrap_el ? attr_text(*wrap_el, "type").value_or("") : "";
  if (type == "square" || type == "tight" || type == "through") {
    w.mode = type;
    const std::string side = attr_text(*wrap_el, "side").value_or("");
    // An unknown or missing side means that text may run on both.
    w.side = side == "left" || side == "right" || side == "largest" ? side : "both";
  } else if (type == "topAndBottom") {
    w.mode = "top-bottom";
  } else {
    // No wrap, or "none": the shape floats, under the text when Word stacks it below.
    const auto z = parse_f64_text(trimmed(style_entry(style, "z-index").value_or("")));
    w.mode = z && *z < 0 ? "behind" : "front";
  }
  w.dist = {px(length("mso-wrap-distance-top")), px(length("mso-wrap-distance-bottom")),
            px(length("mso-wrap-distance-left")), px(length("mso-wrap-distance-right"))};
  // Positions count from the shape's own box; a turned shape's picture is the larger box round it.
  const auto [sw, sh] = vml_drawing_size(pict);
  const auto [tw, th] = vml_turned_size(pict);
  // One row of settings per axis, so that the loop below handles horizontal and vertical alike.
  // `pos` is a reference into `w`, and writing through it fills the result directly. `grow` is how
  // much longer the turned box is than the shape on that axis, in points, and may be negative.
  struct Axis {
    Pos& pos;
    std::string_view align_key, from_key, offset_key, plain_key;
    std::string_view default_from;
    std::initializer_list<std::pair<std::string_view, std::string_view>> froms;
    std::initializer_list<std::string_view> aligns;
    double grow;
  };
  const Axis axes[] = {
      {w.h, "mso-position-horizontal", "mso-position-horizontal-relative", "margin-left", "left", "column",
       {{"margin", "margin"}, {"page", "page"}, {"text", "column"}, {"char", "character"},
        {"left-margin-area", "leftMargin"}, {"right-margin-area", "rightMargin"},
        {"inner-margin-area", "insideMargin"}, {"outer-margin-area", "outsideMargin"}},
       {"left", "center", "right", "inside", "outside"}, tw - sw},
      {w.v, "mso-position-vertical", "mso-position-vertical-relative", "margin-top", "top", "paragraph",
       {{"margin", "margin"}, {"page", "page"}, {"text", "paragraph"}, {"line", "line"},
        {"top-margin-area", "topMargin"}, {"bottom-margin-area", "bottomMargin"},
        {"inner-margin-area", "insideMargin"}, {"outer-margin-area", "outsideMargin"}},
       {"top", "center", "bottom", "inside", "outside"}, th - sh},
  };
  for (const Axis& a : axes) {
    const std::string from(trimmed(style_entry(style, a.from_key).value_or("")));
    // Set first and then overwritten by a match, so a missing or unknown reference word leaves the
    // axis's default.
    a.pos.from = a.default_from;
    for (const auto& [vml, word] : a.froms)
      if (from == vml) a.pos.from = word;
    const std::string align(trimmed(style_entry(style, a.align_key).value_or("")));
    // A recognised alignment excludes an offset. Other words, "absolute" among them, lead to the
    // offset branch.
    if (std::find(a.aligns.begin(), a.aligns.end(), align) != a.aligns.end()) {
      a.pos.align = align;
    } else {
      // Half the growth is taken off so that the shape's centre stays put. For 100 by 50 turned by
      // 90 degrees, the width grows by -50 and the left edge moves 25 points right, while the
      // height grows by 50 and the top moves 25 points up.
      const double offset = px(length(a.offset_key)) + px(length(a.plain_key)) - px(a.grow / 2);
      a.pos.offset = std::isfinite(offset) ? offset : 0;
    }
  }
  return w;
}

std::string drawing_preview_svg(const XmlNode& root, const std::vector<ShapeRel>& rels,
                                const std::vector<KeptPart>& media, const ThemeColours& theme, double width_px,
                                double height_px, bool shape_text) {
  Canvas canvas;
  canvas.theme = &theme;
  canvas.text = shape_text;
  for (const auto& rel : rels) {
    // An external target is not part of the package, so it gets no entry, and a shape that refers
    // to it is drawn as if its picture were missing.
    if (rel.external) continue;
    for (const auto& part : media)
      if (part.name == rel.target) canvas.pictures.push_back({rel.id, {part.contentType, &part.data}});
  }
  // Caps the size of the resulting image in pixels. The viewBox below keeps the drawing's own
  // units, so a capped preview is shrunk and not cut.
  const double pw = std::min(width_px, 20000.0), ph = std::min(height_px, 20000.0);
  double W = 0, H = 0;
  if (root.name == "w:drawing") {
    // Must be set before the first shape, because paints and `paint_box` are written in this unit.
    // VML keeps 1, since its coordinates are points already.
    canvas.paint_unit = 9525;
    const XmlNode* extent = find_descendant(root, "wp:extent");
    const double cx = extent ? attr_number(*extent, "cx").value_or(0) : 0;
    const double cy = extent ? attr_number(*extent, "cy").value_or(0) : 0;
    // Without a usable extent the drawing area is the requested pixel size turned into EMU.
    W = cx > 0 ? cx : pw * 9525;
    H = cy > 0 ? cy : ph * 9525;
    const Box whole{0, 0, W, H};
    if (const XmlNode* data = find_descendant(root, "a:graphicData"))
      for (const auto& c : data->children) {
        if (!c.is_element()) continue;
        if (c.name == "wps:wsp" || c.name == "pic:pic") {
          drawingml_shape_svg(canvas, c, &whole);
        } else if (c.name == "wpg:wgp") {
          group_svg(canvas, c, &whole, 0);
        } else if (c.name == "wpc:wpc") {
          // The canvas's background and border form one rectangle, written before the children so
          // that it lies beneath them.
          ShapeStyle bg;
          if (const XmlNode* b = find_child(c, "wpc:bg")) {
            const ShapeFill fill = resolve_shape_fill(b->children, theme);
            if (fill.kind == ShapeFill::Kind::Colour) bg.fill = fill.colour;
          }
          if (const XmlNode* whole_el = find_child(c, "wpc:whole")) {
            const ShapeStyle line = read_line_style(find_child(*whole_el, "a:ln"), std::nullopt, false, theme);
            bg.stroke = line.stroke;
            bg.width = line.width;
            bg.dash = line.dash;
            bg.head = line.head;
            bg.tail = line.tail;
          }
          if (bg.fill || (bg.stroke && bg.width > 0)) write_shape_path(canvas, rectangle_path(W, H), bg, "");
          for (const auto& s : c.children) {
            if (!s.is_element()) continue;
            // Unlike a lone shape, those on a canvas get no frame; the canvas area is their
            // coordinate space, and each is placed by its own xfrm.
            if (s.name == "wps:wsp" || s.name == "pic:pic") drawingml_shape_svg(canvas, s, nullptr);
            else if (s.name == "wpg:wgp" || s.name == "wpg:grpSp") group_svg(canvas, s, nullptr, 1);
          }
        }
      }
  } else {
    // A turned shape is drawn in the middle of the box it takes when turned.
    auto [w, h] = vml_drawing_size(root);
    std::tie(W, H) = vml_turned_size(root);
    // The unturned shape is centred in the turned box, so its corner may lie at negative
    // coordinates. For 100 by 50 turned by 90 degrees the area is 50 by 100 and the shape starts
    // at (-25, 25).
    const Box whole{(W - w) / 2, (H - h) / 2, w, h};
    collect_textpath_types(canvas, root);
    if (const XmlNode* first = first_vml_child(root)) vml_shape_svg(canvas, *first, &whole, false, 0);
  }
  // The dashed frame covers the whole area. Its stroke is non-scaling because the viewBox may
  // count in EMU, where a line one unit wide would be invisible.
  if (canvas.drawn == 0)
    canvas.body += "<rect x=\"0\" y=\"0\" width=\"" + svg_number(W) + "\" height=\"" + svg_number(H) +
                   "\" fill=\"none\" stroke=\"#9aa3b2\" stroke-dasharray=\"4 3\" vector-effect=\"non-scaling-stroke\"/>";
  // The viewBox maps EMU or points to pixels, at least 1 each way because an empty viewBox shows
  // nothing. Without a kept aspect ratio the drawing fills the requested size exactly, and shapes
  // reaching past the area remain visible.
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svg_number(pw) + "\" height=\"" +
                    svg_number(ph) + "\" viewBox=\"0 0 " + svg_number(std::max(W, 1.0)) + " " +
                    svg_number(std::max(H, 1.0)) + "\" preserveAspectRatio=\"none\" overflow=\"visible\">";
  if (!canvas.defs.empty()) svg += "<defs>" + canvas.defs + "</defs>";
  svg += canvas.body + "</svg>";
  return svg;
}

}  // namespace quelt::docx

// The device-context model the metafile records play against, and the SVG writers that
// turn its drawing operations into the body of the picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "preview/records.hpp"

namespace quelt::docx::preview {

inline constexpr std::size_t kBodyLimit = 25165824;
inline constexpr std::size_t kSavedStates = 1000;
inline constexpr std::size_t kObjectSlots = 65536;
inline constexpr std::size_t kTextChars = 10000;

struct DrawState {
  std::string font_face;
  double font_height = 12;
  double font_escapement = 0;  // degrees
  std::int32_t font_weight = 400;
  bool font_italic = false;
  bool font_underline = false;
  double pen_width = 0;
  std::uint32_t pen_style = 0;
  bool pen_visible = true;
  Rgb pen_colour{0, 0, 0};
  double window_org_x = 0, window_org_y = 0;
  double window_ext_x = 1, window_ext_y = 1;
  double viewport_org_x = 0, viewport_org_y = 0;
  double viewport_ext_x = 1, viewport_ext_y = 1;
  Xform world;
  Point current;
  bool brush_fills = true;
  Rgb brush_colour{255, 255, 255};
  std::uint32_t text_align = 0;
  std::uint32_t map_mode = 1;
  bool nonzero = false;
  Rgb text_colour{0, 0, 0};
  Rgb background{255, 255, 255};
};

struct Pen {
  double width = 0;
  std::uint32_t style = 0;
  bool visible = true;
  Rgb colour;
};
struct Brush {
  bool fills = true;
  Rgb colour;
};
struct Font {
  std::string face;
  double height = 12;
  double escapement = 0;
  std::int32_t weight = 400;
  bool italic = false;
  bool underline = false;
};
struct Placeholder {};
using GraphicsObject = std::variant<Pen, Brush, Font, Placeholder>;

struct MetafileRenderer {
  DrawState st;
  std::vector<DrawState> saved;
  std::vector<std::optional<GraphicsObject>> objects;
  std::size_t first_free = 0;  // every slot below it is taken
  std::string body;
  std::optional<std::string> open_path;
  std::size_t elements = 0;
  bool stop = false;
  double ppmm_x = 1, ppmm_y = 1;  // device pixels per millimetre
  std::uint64_t pixels_charged = 0;
  std::uint64_t pixel_allowance = 0;
};

// The number format of every value in the SVG: rounded to hundredths, whole numbers
// without a point, otherwise the shortest plain decimal.
std::string svg_number(double v);
void append_number(std::string& out, double v);
std::string colour_text(Rgb c);

std::pair<double, double> map_scale(const MetafileRenderer& r);
MappingState mapping(const MetafileRenderer& r);
Point map(const MetafileRenderer& r, Point p);
// X, a blank and Y of the mapped point.
void append_point(std::string& out, const MetafileRenderer& r, Point p);
Xform multiply_xform(const Xform& a, const Xform& b);

void store_object(MetafileRenderer& r, GraphicsObject object, std::optional<std::uint32_t> index);
// Empties a slot (WMF deletion); out-of-range indexes do nothing.
void free_object(MetafileRenderer& r, std::uint64_t index);
void select_object(MetafileRenderer& r, std::uint64_t index);
void select_stock_object(MetafileRenderer& r, std::uint32_t n);
void save_dc(MetafileRenderer& r);
void restore_dc(MetafileRenderer& r, std::int64_t n);

void write_path_element(MetafileRenderer& r, std::string_view text, bool fill, bool outline);
void add_path_segment(MetafileRenderer& r, std::string_view text, bool fill);
void end_path(MetafileRenderer& r, bool fill, bool outline);
void move_to(MetafileRenderer& r, Point p);
void line_to(MetafileRenderer& r, const std::vector<Point>& points);
void draw_polyline(MetafileRenderer& r, const std::vector<Point>& points, bool closed);
void draw_bezier(MetafileRenderer& r, Point start, const std::vector<Point>& points, bool continuing);
void draw_ellipse(MetafileRenderer& r, double left, double top, double right, double bottom);
void draw_round_rect(MetafileRenderer& r, double left, double top, double right, double bottom, double corner_w,
                     double corner_h);
void fill_rect_color(MetafileRenderer& r, Rgb colour, double left, double top, double right, double bottom);
void pattern_blit(MetafileRenderer& r, std::uint32_t rop, double left, double top, double right, double bottom);
// One path of closed groups ("M.. L.. Z " each), filled.
void draw_poly_polygon(MetafileRenderer& r, const std::vector<std::vector<Point>>& groups);

void write_text_element(MetafileRenderer& r, double x, double y, std::u32string_view text,
                        const std::vector<double>& advances);
void write_image_element(MetafileRenderer& r, std::string_view png, double x, double y, double width,
                         double height);

}  // namespace quelt::docx::preview

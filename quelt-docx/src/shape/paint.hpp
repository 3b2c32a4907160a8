// How a preview shape is painted: colours of DrawingML and VML resolved against the
// document's theme, DrawingML lines read into a stroke style, and one SVG path element
// written with its fill, stroke, dashes and line-end markers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/tree.hpp"

namespace quelt::docx {

using ThemeColours = std::vector<std::pair<std::string, std::string>>;  // "accent1" -> "4472C4"

// One resolved colour, every channel finite and within 0..1.
struct ShapeColour {
  double r = 0, g = 0, b = 0, alpha = 1;
  bool operator==(const ShapeColour&) const = default;
};

// The fill a shape-properties element states.
struct ShapeFill {
  enum class Kind { Unstated, NoFill, Colour };
  Kind kind = Kind::Unstated;
  ShapeColour colour;
  bool operator==(const ShapeFill&) const = default;
};

// The twelve colours a document without a theme part has.
ThemeColours default_theme_colours();
// "#abc", "aabbcc", "  ##AABBCC " read as a colour; anything else none.
std::optional<ShapeColour> parse_hex_colour(std::string_view text);
// The colour among the children of a colour holder (a:solidFill, a:fgClr, a:gs,
// a:fillRef ...), with its modifiers; "phClr" stands for `placeholder` (black without).
std::optional<ShapeColour> resolve_scheme_colour(const std::vector<XmlNode>& children, const ThemeColours& theme,
                                                 std::optional<ShapeColour> placeholder = std::nullopt);
// The fill stated by the children of a shape-properties element.
ShapeFill resolve_shape_fill(const std::vector<XmlNode>& children, const ThemeColours& theme,
                             std::optional<ShapeColour> placeholder = std::nullopt);
// A VML colour value ("red", "#f00", "#4f81bd [3204]"); opaque; none for names it does not know.
std::optional<ShapeColour> vml_colour(std::string_view value);
// Every character of a three-character text written twice ("f0a" -> "ff00aa"); none for another length.
std::optional<std::string> double_hex_digits(std::string_view three);
// "#" and three pairs of lower-case hex digits.
std::string colour_text(const ShapeColour& colour);

// An arrow head or other end of a line: its kind and its width and length in stroke widths.
struct LineEnd {
  std::string type;
  double w = 3, len = 3;
  bool operator==(const LineEnd&) const = default;
};

// How one preview path is painted.
struct ShapeStyle {
  std::optional<ShapeColour> fill;
  // A paint server of the defs ("fill3") painted instead of `fill` over the shape's own box
  // (width, height, and the user units per unit of the paint's coordinates), clipped to the path.
  std::string fill_paint;
  struct PaintBox {
    double w = 0, h = 0, unit = 1;
  } paint_box;
  std::optional<ShapeColour> stroke;
  std::optional<LineEnd> head;  // at the path's start
  std::optional<LineEnd> tail;  // at the path's end
  std::string dash;             // in stroke widths ("4 3"), empty for solid
  double width = 0;             // in the preview's units
};

// What the path writer appends to: shape elements and the markers they use.
struct PathCanvas {
  std::string body;
  std::string defs;
  std::vector<std::string> marker_keys;
};

// "translate(cx cy) rotate(r) scale(±1 ±1) translate(-w/2 -h/2)": a box placed at (x, y),
// turned and flipped about its centre.
std::string shape_transform(double x, double y, double w, double h, double rotation, bool flip_h, bool flip_v);
// The dash pattern of an a:prstDash value, empty for solid or unknown values.
std::string_view dash_pattern(std::string_view preset);
// "sm" 2, "lg" 5, anything else 3.
double line_end_size(const XmlNode& element, std::string_view name);
// An a:ln element (or none) read into a stroke in EMU; `ref_colour` is the colour of the
// style's a:lnRef, `has_line_ref` whether the style has one at all.
ShapeStyle read_line_style(const XmlNode* ln, std::optional<ShapeColour> ref_colour, bool has_line_ref,
                           const ThemeColours& theme);
// Appends `<path d=... />` painted by `style`; markers it needs go to the canvas's defs once.
void write_shape_path(PathCanvas& canvas, std::string_view d, const ShapeStyle& style, std::string_view transform);
// The id of the marker drawing `end` in `colour` (defined on first use).
std::string line_end_marker(PathCanvas& canvas, const LineEnd& end, std::string_view colour, bool at_start);

}  // namespace quelt::docx

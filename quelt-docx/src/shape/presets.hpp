// Outlines of the preset shapes as SVG path data, and the small path builders they
// are made of. 90 preset names are known; many are drawn by the plain outline of
// their family (every callout as a rectangle with a wedge, a cloud as an ellipse).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/tree.hpp"

namespace quelt::docx {

using AdjustValues = std::map<std::string, double>;

struct PresetPath {
  std::string d;
  bool fillable = true;
  bool operator==(const PresetPath&) const = default;
};

// A number as path data writes it: two decimals at most, integral values without a
// point, -0 as 0, a value that is not finite as 0.
std::string svg_number(double value);

std::optional<PresetPath> preset_geometry_path(std::string_view name, double w, double h, const AdjustValues& adjust);
// The names the table knows, in its order.
const std::vector<std::string_view>& preset_names();

std::string polygon_path(const std::vector<std::pair<double, double>>& points);
std::string ellipse_path(double cx, double cy, double rx, double ry);
std::string rounded_rect_path(double w, double h, double radius);
std::string mirror_path_x(std::string_view d, double w);

using PathPoints = std::vector<std::pair<double, double>>;
// The a:pt children of a path command scaled by (sx, sy); none when one lacks a number x or y.
std::optional<PathPoints> collect_path_points(const std::vector<XmlNode>& children, double sx, double sy);
// A right-pointing arrow's (along, across) points turned into the named arrow's (x, y) in
// place; `extent` is the arrow's length.
PathPoints orient_preset_points(PathPoints points, std::string_view name, double extent);

}  // namespace quelt::docx

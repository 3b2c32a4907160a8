/*
 * Turns a preset shape's name, box size and adjustments into SVG path text in the box's own
 * coordinates, with (0, 0) at the top left and y growing downwards. preset_geometry_path looks the
 * name up in a table, and the family found there picks the branch that draws it, so several names
 * can share one simplified outline. The helpers either compute corner points for polygon_path or
 * hand a list of numbers to a path template. Both ways print through svg_number, which keeps the
 * text short and uniform.
 */
#include "shape/presets.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

namespace quelt::docx {

namespace {

// A new family needs its own case in preset_geometry_path; without one its presets would reach the
// final return and give none.
enum class Family : std::uint8_t {
  Ellipse, Rect, RoundRect, Polygon, Regular, Star, Arrow, Callout, EllipseCallout, Cube, Can, Arc, Document,
  Line, Bracket,
};

struct Preset {
  std::string_view name;
  Family family;
};

// The 90 presets, by family.
constexpr Preset kPresets[] = {
    {"sun", Family::Ellipse}, {"moon", Family::Ellipse}, {"donut", Family::Ellipse}, {"cloud", Family::Ellipse},
    {"ellipse", Family::Ellipse}, {"noSmoking", Family::Ellipse}, {"smileyFace", Family::Ellipse},
    {"flowChartOr", Family::Ellipse}, {"cloudCallout", Family::Ellipse}, {"flowChartConnector", Family::Ellipse},
    {"flowChartSummingJunction", Family::Ellipse},
    {"rect", Family::Rect}, {"frame", Family::Rect}, {"bevel", Family::Rect}, {"plaque", Family::Rect},
    {"snip1Rect", Family::Rect}, {"snipRoundRect", Family::Rect}, {"flowChartProcess", Family::Rect},
    {"flowChartManualInput", Family::Rect}, {"flowChartInternalStorage", Family::Rect},
    {"flowChartPredefinedProcess", Family::Rect},
    {"roundRect", Family::RoundRect}, {"round1Rect", Family::RoundRect}, {"round2SameRect", Family::RoundRect},
    {"flowChartAlternateProcess", Family::RoundRect}, {"flowChartTerminator", Family::RoundRect},
    {"diamond", Family::Polygon}, {"flowChartDecision", Family::Polygon}, {"triangle", Family::Polygon},
    {"rtTriangle", Family::Polygon}, {"flowChartExtract", Family::Polygon}, {"flowChartMerge", Family::Polygon},
    {"parallelogram", Family::Polygon}, {"trapezoid", Family::Polygon}, {"flowChartInputOutput", Family::Polygon},
    {"flowChartManualOperation", Family::Polygon}, {"hexagon", Family::Polygon},
    {"flowChartPreparation", Family::Polygon}, {"chevron", Family::Polygon}, {"octagon", Family::Polygon},
    {"plus", Family::Polygon}, {"homePlate", Family::Polygon}, {"flowChartOffpageConnector", Family::Polygon},
    {"pentagon", Family::Regular}, {"heptagon", Family::Regular}, {"decagon", Family::Regular},
    {"dodecagon", Family::Regular},
    {"star4", Family::Star}, {"star5", Family::Star}, {"star6", Family::Star}, {"star7", Family::Star},
    {"star8", Family::Star}, {"star10", Family::Star}, {"star12", Family::Star}, {"star16", Family::Star},
    {"star24", Family::Star}, {"star32", Family::Star},
    {"upArrow", Family::Arrow}, {"downArrow", Family::Arrow}, {"leftArrow", Family::Arrow},
    {"rightArrow", Family::Arrow}, {"notchedRightArrow", Family::Arrow}, {"stripedRightArrow", Family::Arrow},
    {"upDownArrow", Family::Arrow}, {"leftRightArrow", Family::Arrow},
    {"wedgeRectCallout", Family::Callout}, {"wedgeRoundRectCallout", Family::Callout}, {"callout1", Family::Callout},
    {"borderCallout1", Family::Callout}, {"accentCallout1", Family::Callout},
    {"wedgeEllipseCallout", Family::EllipseCallout},
    {"cube", Family::Cube}, {"can", Family::Can}, {"flowChartMagneticDisk", Family::Can},
    {"arc", Family::Arc}, {"flowChartDocument", Family::Document},
    {"line", Family::Line}, {"straightConnector1", Family::Line}, {"bentConnector2", Family::Line},
    {"bentConnector3", Family::Line}, {"bentConnector4", Family::Line}, {"bentConnector5", Family::Line},
    {"curvedConnector2", Family::Line}, {"curvedConnector3", Family::Line}, {"curvedConnector4", Family::Line},
    {"curvedConnector5", Family::Line},
    {"leftBracket", Family::Bracket}, {"rightBracket", Family::Bracket}, {"leftBrace", Family::Bracket},
    {"rightBrace", Family::Bracket},
};
// Adding or removing a preset means changing this count too. A new name must also suit its family:
// an unmatched Polygon name is drawn as the last shape of polygon_family, an unmatched Regular one
// gets twelve sides, and a Star name must end in its number of points.
static_assert(std::size(kPresets) == 90);

// The fallback is the preset's default in the same raw unit as the document's value, so callers
// scale both alike, mostly by 100000.
double adj(const AdjustValues& a, std::string_view name, double fallback) {
  auto it = a.find(std::string(name));
  return it == a.end() ? fallback : it->second;
}

// Fills "{}" in order with numbers through svg_number.
std::string fill(std::string_view templ, std::initializer_list<double> values) {
  // The values must be listed in the order of the braces: "M0 0H{}V{}H0Z" with 100 and 50 gives
  // "M0 0H100V50H0Z". Missing values are written as 0 and surplus ones ignored.
  std::string out;
  auto it = values.begin();
  for (std::size_t i = 0; i < templ.size(); ++i) {
    if (templ[i] == '{' && i + 1 < templ.size() && templ[i + 1] == '}') {
      out += it != values.end() ? svg_number(*it++) : std::string("0");
      ++i;
    } else {
      out += templ[i];
    }
  }
  return out;
}

// Spreads n corners evenly over the ellipse that fills the box. As y grows downwards, angles run
// clockwise and a start of -pi/2 is the top: five corners in a 100 by 100 box begin at (50, 0) and
// go on to (97.55, 34.55).
std::string regular_polygon_path(int n, double w, double h, double start) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < n; ++i) {
    const double a = start + i * 2 * std::numbers::pi / n;
    points.emplace_back(w / 2 + w / 2 * std::cos(a), h / 2 + h / 2 * std::sin(a));
  }
  return polygon_path(points);
}

// Walks 2n corners from the top, tips at even steps and notches at odd ones. `inner` is the notch
// radius as a share of the tip radius: four points with 0.25 in a 100 by 100 box start (50, 0),
// (58.84, 41.16).
std::string star_path(int n, double w, double h, double inner) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 2 * n; ++i) {
    const double a = i * std::numbers::pi / n - std::numbers::pi / 2;
    const double r = i % 2 == 0 ? 1 : inner;
    points.emplace_back(w / 2 + r * w / 2 * std::cos(a), h / 2 + r * h / 2 * std::sin(a));
  }
  return polygon_path(points);
}

std::string polygon_family(std::string_view n, double w, double h, const AdjustValues& av) {
  const double ss = std::min(w, h);
  // The adjustment is a share of the shorter side, so slants and cuts keep their size when only
  // the longer side grows: 25000 in a 200 by 100 box is 25.
  auto a_of = [&](double fallback) { return ss * adj(av, "adj", fallback) / 100000; };
  using P = std::vector<std::pair<double, double>>;
  if (n == "diamond" || n == "flowChartDecision") return polygon_path({{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}});
  // Here the adjustment is a share of the width and places the tip: 50000 puts it in the middle, 0
  // above the left corner.
  if (n == "triangle") return polygon_path({{w * adj(av, "adj", 50000) / 100000, 0}, {w, h}, {0, h}});
  if (n == "rtTriangle") return polygon_path({{0, 0}, {w, h}, {0, h}});
  if (n == "flowChartExtract") return polygon_path({{w / 2, 0}, {w, h}, {0, h}});
  if (n == "flowChartMerge") return polygon_path({{0, 0}, {w, 0}, {w / 2, h}});
  if (n == "parallelogram") {
    const double a = a_of(25000);
    return polygon_path({{a, 0}, {w, 0}, {w - a, h}, {0, h}});
  }
  if (n == "trapezoid") {
    const double a = a_of(25000);
    return polygon_path({{0, h}, {a, 0}, {w - a, 0}, {w, h}});
  }
  if (n == "flowChartInputOutput") return polygon_path({{w / 5, 0}, {w, 0}, {w - w / 5, h}, {0, h}});
  if (n == "flowChartManualOperation") return polygon_path({{0, 0}, {w, 0}, {w - w / 5, h}, {w / 5, h}});
  if (n == "hexagon" || n == "flowChartPreparation") {
    // The flowchart form has a fixed slant of a fifth of the width and ignores adjustments.
    const double a = n == "hexagon" ? a_of(25000) : w / 5;
    return polygon_path({{a, 0}, {w - a, 0}, {w, h / 2}, {w - a, h}, {a, h}, {0, h / 2}});
  }
  if (n == "chevron") {
    const double a = a_of(50000);
    return polygon_path({{0, 0}, {w - a, 0}, {w, h / 2}, {w - a, h}, {0, h}, {a, h / 2}});
  }
  if (n == "octagon") {
    // The default cut, 0.29289, is 1 - 1/sqrt(2) and makes a regular octagon in a square: at side
    // 100 the straight edges are 100 - 2 * 29.289 = 41.42 long, and so are the slanted ones.
    const double a = a_of(29289);
    return polygon_path({{a, 0}, {w - a, 0}, {w, a}, {w, h - a}, {w - a, h}, {a, h}, {0, h - a}, {0, a}});
  }
  if (n == "plus") {
    const double a = a_of(25000);
    return polygon_path(P{{a, 0}, {w - a, 0}, {w - a, a}, {w, a}, {w, h - a}, {w - a, h - a}, {w - a, h}, {a, h},
                          {a, h - a}, {0, h - a}, {0, a}, {a, a}});
  }
  if (n == "homePlate") {
    const double a = a_of(50000);
    return polygon_path({{0, 0}, {w - a, 0}, {w, h / 2}, {w - a, h}, {0, h}});
  }
  // Also the fallback for any polygon name that has no branch above.
  return polygon_path({{0, 0}, {w, 0}, {w, 0.8 * h}, {w / 2, h}, {0, 0.8 * h}});  // flowChartOffpageConnector
}

// Builds the arrow lying along an axis of length L with thickness C, pointing to larger values,
// and leaves the turning to orient_preset_points. By default a 200 by 100 rightArrow has its shaft
// between 25 and 75 and its head from 150 to the tip at (200, 50).
std::string arrow_path(std::string_view n, double w, double h, const AdjustValues& av) {
  const bool vertical = n == "upArrow" || n == "downArrow" || n == "upDownArrow";
  const double L = vertical ? h : w, C = vertical ? w : h, ss = std::min(w, h);
  const double s = C * adj(av, "adj1", 50000) / 100000;
  const double s0 = (C - s) / 2, s1 = s0 + s;
  // The head's length is a share of the shorter side, held to the arrow's length so that the head
  // cannot start before the tail.
  const double k = std::min(ss * adj(av, "adj2", 50000) / 100000, L);
  std::vector<std::pair<double, double>> pts;
  if (n == "upDownArrow" || n == "leftRightArrow") {
    // When the two heads together are longer than the arrow, this holds the second head's base at
    // the first one's, so the shaft shrinks to nothing instead of running backwards.
    const double b = std::max(L - k, k);
    pts = {{0, C / 2}, {k, 0}, {k, s0}, {b, s0}, {b, 0}, {L, C / 2}, {b, C}, {b, s1}, {k, s1}, {k, C}};
  } else {
    const double b = std::max(L - k, 0.0);
    pts = {{0, s0}, {b, s0}, {b, 0}, {L, C / 2}, {b, C}, {b, s1}, {0, s1}};
  }
  return polygon_path(orient_preset_points(std::move(pts), n, L));
}

std::string callout_path(double w, double h, const AdjustValues& av) {
  // The tip is given as an offset from the centre. By default a 120 by 60 box has it at about (35,
  // 67.5), just below the bottom edge.
  const double tx = w / 2 + w * adj(av, "adj1", -20833) / 100000;
  const double ty = h / 2 + h * adj(av, "adj2", 62500) / 100000;
  // The tip's projection on the box centres the pointer's base, which reaches a twelfth of the
  // side each way. Clamping the base ends as well keeps them on the edge when the tip lies far
  // past a corner.
  const double tcx = std::clamp(tx, 0.0, w), tcy = std::clamp(ty, 0.0, h);
  const double x1 = std::clamp(tcx - w / 12, 0.0, w), x2 = std::clamp(tcx + w / 12, 0.0, w);
  const double y1 = std::clamp(tcy - h / 12, 0.0, h), y2 = std::clamp(tcy + h / 12, 0.0, h);
  // The tests run bottom, top, right, so a tip past a corner leaves from the bottom or top edge.
  // In the example above the base runs from 45 to 25 on the bottom edge.
  if (ty > h) return polygon_path({{0, 0}, {w, 0}, {w, h}, {x2, h}, {tx, ty}, {x1, h}, {0, h}});
  if (ty < 0) return polygon_path({{0, 0}, {x1, 0}, {tx, ty}, {x2, 0}, {w, 0}, {w, h}, {0, h}});
  if (tx > w) return polygon_path({{0, 0}, {w, 0}, {w, y1}, {tx, ty}, {w, y2}, {w, h}, {0, h}});
  // By now the tip is neither below, above nor to the right, so this means it lies inside the box
  // and no pointer is drawn. What remains is a tip to the left.
  if (tx >= 0) return polygon_path({{0, 0}, {w, 0}, {w, h}, {0, h}});
  return polygon_path({{0, 0}, {w, 0}, {w, h}, {0, h}, {0, y2}, {tx, ty}, {0, y1}});
}

// Draws the left form for all four names; preset_geometry_path mirrors the result for the right
// ones.
std::string left_bracket(std::string_view n, double w, double h, const AdjustValues& av) {
  if (n == "leftBracket" || n == "rightBracket") {
    const double c = h * adj(av, "adj", 8333) / 100000;
    return fill("M{} 0Q0 0 0 {}V{}Q0 {} {} {}", {w, c, h - c, h, w, h});
  }
  // c is the height of the brace's point and k the height of its curves. A 20 by 100 brace runs
  // down x = 10, curves out to (0, 50) and back, and ends at (20, 100). The limits in the list
  // keep the bends beside the point within the box when it sits near an end.
  const double c = h * adj(av, "adj2", 50000) / 100000, k = 0.05 * h;
  return fill("M{} 0Q{} 0 {} {}V{}Q{} {} 0 {}Q{} {} {} {}V{}Q{} {} {} {}",
              {w, w / 2, w / 2, k, std::max(c - k, 0.0), w / 2, c, c, w / 2, c, w / 2, std::min(c + k, h), 0.95 * h,
               w / 2, h, w, h});
}

}  // namespace

std::string svg_number(double value) {
  if (!std::isfinite(value)) return "0";
  double r = std::round(value * 100) / 100;
  if (r == 0) r = 0;  // no "-0"
  char buf[64];
  // Most numbers of a preview are whole EMU or points: written as integers at once.
  if (std::abs(r) < 1e15 && r == std::trunc(r)) {
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(r));
    return std::string(buf, res.ptr);
  }
  auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 2);
  std::string out(buf, res.ptr);
  // Zeros are stripped only behind a decimal point; otherwise those of a whole number would be
  // lost.
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  return out;
}

const std::vector<std::string_view>& preset_names() {
  // Built on the first call and then shared. The views stay valid because they point at the
  // literals of the constant table.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const auto& p : kPresets) out.push_back(p.name);
    return out;
  }();
  return names;
}

std::string polygon_path(const std::vector<std::pair<double, double>>& points) {
  std::string out;
  for (std::size_t i = 0; i < points.size(); ++i)
    out += (i == 0 ? "M" : "L") + svg_number(points[i].first) + " " + svg_number(points[i].second);
  return out + "Z";
}

// Uses two half arcs, because SVG draws nothing for an arc whose start and end are the same point.
std::string ellipse_path(double cx, double cy, double rx, double ry) {
  return fill("M{} {}A{} {} 0 1 0 {} {}A{} {} 0 1 0 {} {}Z", {cx - rx, cy, rx, ry, cx + rx, cy, rx, ry, cx - rx, cy});
}

std::string rounded_rect_path(double w, double h, double radius) {
  // A radius over half the shorter side would make the corners overlap. The inner max keeps the
  // upper limit from going below 0 for a negative size, which std::clamp does not allow.
  const double r = std::clamp(radius, 0.0, std::max(std::min(w, h) / 2, 0.0));
  return fill("M{} 0H{}A{} {} 0 0 1 {} {}V{}A{} {} 0 0 1 {} {}H{}A{} {} 0 0 1 0 {}V{}A{} {} 0 0 1 {} 0Z",
              {r, w - r, r, r, w, r, h - r, r, r, w - r, h, r, r, r, h - r, r, r, r, r});
}

// Replaces each x by w - x and copies the rest. It suits absolute commands whose numbers are x y
// pairs, and H and V; the radii and flags of an A command would be misread. With w = 20, "M20 0Q0
// 0 0 10" becomes "M0 0Q20 0 20 10".
std::string mirror_path_x(std::string_view d, double w) {
  std::string out;
  char command = 0;
  int index = 0;
  bool need_space = false;
  std::size_t i = 0;
  while (i < d.size()) {
    const char c = d[i];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      out += c;
      command = c;
      index = 0;
      need_space = false;
      ++i;
      continue;
    }
    if (c == ' ' || c == ',') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < d.size() && d[j] != ' ' && d[j] != ',' && !std::isalpha(static_cast<unsigned char>(d[j]))) ++j;
    double v = 0;
    std::string token(d.substr(i, j - i));
    auto res = std::from_chars(token.data(), token.data() + token.size(), v);
    if (res.ec != std::errc()) v = 0;
    // Even positions after a command letter are x values. V is the exception, as its single number
    // is a y.
    if (command != 'V' && index % 2 == 0) v = w - v;
    if (need_space) out += ' ';
    out += svg_number(v);
    need_space = true;
    ++index;
    i = j;
  }
  return out;
}

// An unknown name gives none. The flag beside the path is true for the closed outlines and false
// for arcs, lines and brackets, whose paths have no closing Z.
std::optional<PresetPath> preset_geometry_path(std::string_view name, double w, double h, const AdjustValues& av) {
  const Preset* preset = nullptr;
  for (const auto& p : kPresets)
    if (p.name == name) preset = &p;
  if (!preset) return std::nullopt;
  const double ss = std::min(w, h), cx = w / 2, cy = h / 2;
  switch (preset->family) {
    case Family::Ellipse:
      return PresetPath{ellipse_path(cx, cy, w / 2, h / 2), true};
    case Family::Rect:
      return PresetPath{fill("M0 0H{}V{}H0Z", {w, h}), true};
    case Family::RoundRect:
      return PresetPath{
          rounded_rect_path(w, h, name == "flowChartTerminator" ? h / 2 : ss * adj(av, "adj", 16667) / 100000), true};
    case Family::Polygon:
      return PresetPath{polygon_family(name, w, h, av), true};
    case Family::Regular: {
      const int n = name == "pentagon" ? 5 : name == "heptagon" ? 7 : name == "decagon" ? 10 : 12;
      // Pentagon and heptagon start at the top and stand on a flat side; the others start at the
      // middle of the right edge.
      const double start = n == 5 || n == 7 ? -std::numbers::pi / 2 : 0;
      return PresetPath{regular_polygon_path(n, w, h, start), true};
    }
    case Family::Star: {
      int n = 0;
      // Reads the number behind the four letters of "star", so "star24" gives 24.
      std::from_chars(name.data() + 4, name.data() + name.size(), n);
      // Only star4 is adjustable. Its value is a share of the whole box while star_path wants one
      // of the half size, hence the doubling: 12500 gives 0.25.
      const double inner = n == 4 ? 2 * adj(av, "adj", 12500) / 100000 : n == 5 ? 0.382 : n == 6 ? 0.5 : 0.75;
      return PresetPath{star_path(n, w, h, inner), true};
    }
    case Family::Arrow:
      return PresetPath{arrow_path(name, w, h, av), true};
    case Family::Callout:
      return PresetPath{callout_path(w, h, av), true};
    case Family::EllipseCallout: {
      const double tx = w / 2 + w * adj(av, "adj1", -20833) / 100000;
      const double ty = h / 2 + h * adj(av, "adj2", 62500) / 100000;
      // The direction from the centre to the tip. The ellipse is left open for 0.18 radians on
      // either side of it; the large arc goes the long way round, and lines through the tip close
      // the gap.
      const double t = std::atan2(ty - cy, tx - cx);
      return PresetPath{fill("M{} {}A{} {} 0 1 1 {} {}L{} {}Z",
                             {cx + w / 2 * std::cos(t + 0.18), cy + h / 2 * std::sin(t + 0.18), w / 2, h / 2,
                              cx + w / 2 * std::cos(t - 0.18), cy + h / 2 * std::sin(t - 0.18), tx, ty}),
                        true};
    }
    case Family::Cube: {
      const double a = ss * adj(av, "adj", 25000) / 100000;
      // The first polygon is the front face, the second the top and right faces as one outline. At
      // 100 by 100 the depth is 25 and the front face spans (0, 25) to (75, 100).
      return PresetPath{polygon_path({{0, a}, {w - a, a}, {w - a, h}, {0, h}}) +
                            polygon_path({{0, a}, {a, 0}, {w, 0}, {w, h - a}, {w - a, h}, {w - a, a}}),
                        true};
    }
    case Family::Can: {
      const double ry = h * adj(av, "adj", 25000) / 100000 / 2;
      // The first part outlines the body with the back of the lid. The second adds the front rim
      // of the lid, the same arc with the other sweep flag so that it bulges downwards.
      return PresetPath{fill("M0 {}A{} {} 0 0 1 {} {}V{}A{} {} 0 0 1 0 {}ZM0 {}A{} {} 0 0 0 {} {}",
                             {ry, w / 2, ry, w, ry, h - ry, w / 2, ry, h - ry, ry, w / 2, ry, w, ry}),
                        true};
    }
    case Family::Arc: {
      // Angles come in 60000ths of a degree, clockwise from the right. The defaults give a start
      // of 270 and a raw sweep of -270, which becomes 90: the quarter from the top to the right.
      const double a1 = adj(av, "adj1", 16200000) / 60000;
      double sweep = std::fmod(adj(av, "adj2", 0) / 60000 - a1, 360.0);
      if (sweep <= 0) sweep += 360;
      const double a2 = a1 + sweep;
      const double r1 = a1 * std::numbers::pi / 180, r2 = a2 * std::numbers::pi / 180;
      std::string d = fill("M{} {}A{} {} 0 ", {cx + w / 2 * std::cos(r1), cy + h / 2 * std::sin(r1), w / 2, h / 2});
      // SVG needs the large-arc flag to tell which of two possible arcs is meant; it is set for
      // more than half a turn.
      d += sweep > 180 ? "1" : "0";
      d += fill(" 1 {} {}", {cx + w / 2 * std::cos(r2), cy + h / 2 * std::sin(r2)});
      return PresetPath{d, false};
    }
    case Family::Document:
      return PresetPath{fill("M0 0H{}V{}C{} {} {} {} 0 {}Z", {w, 0.83 * h, 0.7 * w, 0.65 * h, 0.3 * w, 1.02 * h, 0.83 * h}),
                        true};
    case Family::Line: {
      std::string d;
      if (name == "line" || name == "straightConnector1") d = fill("M0 0L{} {}", {w, h});
      else if (name == "bentConnector2") d = fill("M0 0H{}V{}", {w, h});
      else if (name.starts_with("bent")) d = fill("M0 0H{}V{}H{}", {w * adj(av, "adj1", 50000) / 100000, h, w});
      else if (name == "curvedConnector2") d = fill("M0 0Q{} 0 {} {}", {w, w, h});
      else {
        const double a = w * adj(av, "adj1", 50000) / 100000;
        d = fill("M0 0C{} 0 {} {} {} {}", {a, a, h, w, h});
      }
      return PresetPath{d, false};
    }
    case Family::Bracket: {
      std::string d = left_bracket(name, w, h, av);
      if (name.starts_with("right")) d = mirror_path_x(d, w);
      return PresetPath{d, false};
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- point helpers

std::optional<PathPoints> collect_path_points(const std::vector<XmlNode>& children, double sx, double sy) {
  // One a:pt without a readable x or y discards the whole list, while no a:pt at all gives an
  // empty list, not none.
  PathPoints out;
  for (const auto& c : children) {
    if (!c.is_element() || c.name != "a:pt") continue;
    auto x = attr_number(c, "x"), y = attr_number(c, "y");
    if (!x || !y) return std::nullopt;
    out.emplace_back(*x * sx, *y * sy);
  }
  return out;
}

PathPoints orient_preset_points(PathPoints points, std::string_view name, double extent) {
  for (auto& [x, y] : points) {
    // Both values are copied first, because x is overwritten before y is worked out.
    const double along = x, across = y;
    // Swapping the axes makes the arrow upright, and subtracting from the extent turns its tip to
    // the top: with extent 200 the tip (200, 50) becomes (50, 0). Names without a branch keep
    // their points.
    if (name == "upArrow") x = across, y = extent - along;
    else if (name == "upDownArrow" || name == "downArrow") x = across, y = along;
    else if (name == "leftArrow") x = extent - along, y = across;
  }
  return points;
}

}  // namespace quelt::docx

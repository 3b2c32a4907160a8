// Colours, lines and path elements of drawing previews.
#include "shape/paint.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "colour/colour.hpp"
#include "shape/presets.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

// Serves twice: default_theme_colours copies it out, and theme_lookup searches it for names the
// document's own theme lacks. The values carry no "#".
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kDefaultTheme = {{
    {"dk1", "000000"},     {"lt1", "FFFFFF"},     {"dk2", "44546A"},     {"lt2", "E7E6E6"},
    {"accent1", "4472C4"}, {"accent2", "ED7D31"}, {"accent3", "A5A5A5"}, {"accent4", "FFC000"},
    {"accent5", "5B9BD5"}, {"accent6", "70AD47"}, {"hlink", "0563C1"},   {"folHlink", "954F72"},
}};

// Keys must stay lower case, because named_colour compares exactly and its callers lower the name
// first.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kNamedColours = {{
    {"black", "000000"}, {"white", "FFFFFF"}, {"red", "FF0000"},    {"green", "008000"},
    {"blue", "0000FF"},  {"yellow", "FFFF00"}, {"gray", "808080"},  {"grey", "808080"},
    {"silver", "C0C0C0"}, {"navy", "000080"}, {"orange", "FFA500"}, {"purple", "800080"},
    {"lime", "00FF00"},  {"teal", "008080"},   {"maroon", "800000"}, {"olive", "808000"},
}};

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which a plain char can hold.
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::optional<ShapeColour> named_colour(std::string_view lower) {
  for (const auto& [name, hex] : kNamedColours)
    if (name == lower) return parse_hex_colour(hex);
  return std::nullopt;
}

// The finite test has to come first, since std::clamp would let NaN through. Infinity also becomes
// 0, not 1.
double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

// The document's theme wins over the built-in one. A name it holds with an unreadable value gives
// none at once; the defaults are tried only when the name is absent.
std::optional<ShapeColour> theme_lookup(const ThemeColours& theme, std::string_view name) {
  for (const auto& [key, hex] : theme)
    if (key == name) return parse_hex_colour(hex);
  for (const auto& [key, hex] : kDefaultTheme)
    if (key == name) return parse_hex_colour(hex);
  return std::nullopt;
}

// The colour one colour element names before its modifiers, or none.
std::optional<ShapeColour> base_colour(const XmlNode& c, const ThemeColours& theme,
                                       const std::optional<ShapeColour>& placeholder) {
  if (c.name == "a:srgbClr") {
    auto v = attr_text(c, "val");
    return v ? parse_hex_colour(*v) : std::nullopt;
  }
  if (c.name == "a:sysClr") {
    // A stated lastClr decides alone, so an unreadable one gives none. Without it the value
    // "window" is white and any other system colour is black.
    if (auto last = attr_text(c, "lastClr")) return parse_hex_colour(*last);
    return attr_text(c, "val") == std::optional<std::string>("window") ? ShapeColour{1, 1, 1, 1} : ShapeColour{};
  }
  if (c.name == "a:prstClr") {
    std::string v = lowered(attr_text(c, "val").value_or(""));
    // The shade prefix is dropped, not applied: "dkBlue" is lowered to "dkblue", cut to "blue" and
    // drawn as plain blue.
    std::string_view rest = v;
    while (rest.starts_with("dk")) rest.remove_prefix(2);
    while (rest.starts_with("lt")) rest.remove_prefix(2);
    return named_colour(rest);
  }
  if (c.name == "a:schemeClr") {
    auto v = attr_text(c, "val");
    if (!v) return std::nullopt;
    std::string name = *v;
    // Text and background names are turned into the dark and light slots by which both theme
    // tables are keyed.
    if (name == "tx1") name = "dk1";
    else if (name == "bg1") name = "lt1";
    else if (name == "tx2") name = "dk2";
    else if (name == "bg2") name = "lt2";
    // The placeholder lends its three channels but not its alpha, which goes back to 1 until an
    // a:alpha of this element sets another.
    if (name == "phClr") return placeholder ? ShapeColour{placeholder->r, placeholder->g, placeholder->b, 1} : ShapeColour{};
    return theme_lookup(theme, name);
  }
  if (c.name == "a:scrgbClr") {
    // 100000 is full strength, so 50000 becomes 0.5 and a missing channel 0. Values outside 0..1
    // pass here and are clamped at the end of apply_modifiers.
    auto part = [&](std::string_view n) { return attr_number(c, n).value_or(0) / 100000.0; };
    return ShapeColour{part("r"), part("g"), part("b"), 1};
  }
  return std::nullopt;
}

// Tints and shades at once in document order, then every luminance and saturation change.
ShapeColour apply_modifiers(ShapeColour c, const XmlNode& colour_element) {
  // Luminance and saturation changes wait here in document order, so that they work on the colour
  // left by all tints and shades, even those that follow them in the element.
  std::vector<std::pair<std::string_view, double>> hsl;
  for (const auto& m : colour_element.children) {
    if (!m.is_element()) continue;
    // A missing val counts as 100%, which leaves the colour as it is for a:tint, a:shade, a:lumMod
    // and a:satMod.
    const double v = attr_number(m, "val").value_or(100000) / 100000.0;
    if (m.name == "a:tint") {
      // Moves each channel towards white: a tint of 40000 turns 0.2 into 0.2 * 0.4 + 0.6 = 0.68,
      // and a tint of 0 gives pure white.
      for (double* ch : {&c.r, &c.g, &c.b}) *ch = *ch * v + (1 - v);
    } else if (m.name == "a:shade") {
      for (double* ch : {&c.r, &c.g, &c.b}) *ch *= v;
    } else if (m.name == "a:alpha") {
      c.alpha = clamp01(v);
    } else if (m.name == "a:lumMod" || m.name == "a:lumOff" || m.name == "a:satMod") {
      hsl.emplace_back(m.name, v);
    }
  }
  // Without such changes the trip through HSL is skipped, so the channels are not touched by its
  // rounding.
  if (!hsl.empty()) {
    HslColour worked = rgb_to_hsl({c.r, c.g, c.b});
    // Order matters here: lightness 0.4 with lumMod 75000 and then lumOff 25000 gives 0.3 + 0.25 =
    // 0.55, while the reverse order gives 0.4875. Clamping waits until the loop is done, so a
    // passing value above 1 can still come back down.
    for (const auto& [name, v] : hsl) {
      if (name == "a:lumMod") worked.l *= v;
      else if (name == "a:lumOff") worked.l += v;
      else worked.s *= v;
    }
    worked.s = clamp01(worked.s);
    worked.l = clamp01(worked.l);
    const RgbColour rgb = hsl_to_rgb(worked);
    c.r = rgb.r;
    c.g = rgb.g;
    c.b = rgb.b;
  }
  // Keeps the promise of ShapeColour that each channel lies within 0..1, whatever the base colour
  // or the modifiers produced.
  c.r = clamp01(c.r);
  c.g = clamp01(c.g);
  c.b = clamp01(c.b);
  c.alpha = clamp01(c.alpha);
  return c;
}

// Scales a pattern counted in stroke widths to user units, which stroke-dasharray expects: "4 3"
// at width 9525 becomes "38100 28575". A part that is not a number counts as 1.
std::string dash_array(std::string_view pattern, double width) {
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    while (i < pattern.size() && std::isspace(static_cast<unsigned char>(pattern[i]))) ++i;
    std::size_t j = i;
    while (j < pattern.size() && !std::isspace(static_cast<unsigned char>(pattern[j]))) ++j;
    // Reached when only white space was left after the last number.
    if (j == i) break;
    const double n = parse_f64_text(pattern.substr(i, j - i)).value_or(1);
    if (!out.empty()) out += ' ';
    out += svg_number(n * width);
    i = j;
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- colours

ThemeColours default_theme_colours() {
  ThemeColours out;
  for (const auto& [k, v] : kDefaultTheme) out.emplace_back(k, v);
  return out;
}

std::optional<std::string> double_hex_digits(std::string_view three) {
  if (three.size() != 3) return std::nullopt;
  std::string out;
  for (char c : three) out += {c, c};
  return out;
}

std::optional<ShapeColour> parse_hex_colour(std::string_view text) {
  text = trim(text);
  while (text.starts_with('#')) text.remove_prefix(1);
  std::string hex(text);
  // The dereference is sound because double_hex_digits returns none only for lengths other than
  // three.
  if (hex.size() == 3) hex = *double_hex_digits(hex);
  const auto rgb = read_hex_colour(hex);
  if (!rgb) return std::nullopt;
  return ShapeColour{rgb->r, rgb->g, rgb->b, 1};
}

std::optional<ShapeColour> resolve_scheme_colour(const std::vector<XmlNode>& children, const ThemeColours& theme,
                                                 std::optional<ShapeColour> placeholder) {
  for (const auto& c : children) {
    if (!c.is_element()) continue;
    if (c.name != "a:sysClr" && c.name != "a:srgbClr" && c.name != "a:prstClr" && c.name != "a:schemeClr" &&
        c.name != "a:scrgbClr")
      continue;
    // The first colour element that resolves wins; one that yields none is passed over and the
    // search goes on. Modifiers are read from the colour element's own children.
    if (auto base = base_colour(c, theme, placeholder)) return apply_modifiers(*base, c);
  }
  return std::nullopt;
}

ShapeFill resolve_shape_fill(const std::vector<XmlNode>& children, const ThemeColours& theme,
                             std::optional<ShapeColour> placeholder) {
  // A fill that is stated but whose colour cannot be resolved becomes NoFill, not Unstated, so it
  // still counts as the shape's own choice.
  auto colour_or_none = [](std::optional<ShapeColour> c) {
    return c ? ShapeFill{ShapeFill::Kind::Colour, *c} : ShapeFill{ShapeFill::Kind::NoFill, {}};
  };
  // The first fill element in document order decides, and other children of the shape properties
  // are passed over.
  for (const auto& c : children) {
    if (!c.is_element()) continue;
    if (c.name == "a:noFill" || c.name == "a:grpFill") return {ShapeFill::Kind::NoFill, {}};
    if (c.name == "a:solidFill") return colour_or_none(resolve_scheme_colour(c.children, theme, placeholder));
    if (c.name == "a:gradFill") {
      const XmlNode* list = find_child(c, "a:gsLst");
      if (!list) return {ShapeFill::Kind::NoFill, {}};
      // The first stop stands for the whole gradient; if its colour does not resolve, later stops
      // are not tried.
      for (const auto& stop : list->children)
        if (stop.is_element()) return colour_or_none(resolve_scheme_colour(stop.children, theme, placeholder));
      return {ShapeFill::Kind::NoFill, {}};
    }
    if (c.name == "a:pattFill") {
      const XmlNode* fg = find_child(c, "a:fgClr");
      return fg ? colour_or_none(resolve_scheme_colour(fg->children, theme, placeholder))
                : ShapeFill{ShapeFill::Kind::NoFill, {}};
    }
    // A picture fill stands as a pale grey-blue.
    if (c.name == "a:blipFill") return {ShapeFill::Kind::Colour, {217 / 255.0, 222 / 255.0, 230 / 255.0, 1}};
  }
  // Unstated differs from NoFill: it tells the caller that the element says nothing about a fill.
  return {};
}

std::optional<ShapeColour> vml_colour(std::string_view value) {
  value = trim(value);
  // Cuts off what follows the first blank, so "#4f81bd [3204]" is read as "#4f81bd".
  if (auto space = value.find_first_of(" \t\r\n"); space != std::string_view::npos) value = value.substr(0, space);
  // An empty value is opaque black, whereas an unknown name further down gives none.
  if (value.empty()) return ShapeColour{};
  const std::string word = lowered(value);
  if (word.starts_with('#')) return parse_hex_colour(word);
  if (word == "white" || word == "window") return ShapeColour{1, 1, 1, 1};
  if (word == "black" || word == "windowtext") return ShapeColour{};
  return named_colour(word);
}

std::string colour_text(const ShapeColour& colour) {
  // Room for "#", six digits and the closing zero. Alpha is not part of the text; write_shape_path
  // writes it as a separate opacity attribute.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", colour_byte(colour.r), colour_byte(colour.g), colour_byte(colour.b));
  return buf;
}

// ---------------------------------------------------------------- lines and paths

std::string shape_transform(double x, double y, double w, double h, double rotation, bool flip_h, bool flip_v) {
  // SVG applies the list from right to left: the box is centred on the origin, flipped, turned and
  // then moved into place. A 100 by 50 box at (10, 20) turned by 90 gives "translate(60 45)
  // rotate(90) translate(-50 -25)". Neutral turns and flips are left out.
  std::string out = "translate(" + svg_number(x + w / 2) + " " + svg_number(y + h / 2) + ")";
  if (std::isfinite(rotation) && std::abs(rotation) > 0.000001)
    out += " rotate(" + svg_number(std::fmod(rotation, 360.0)) + ")";
  if (flip_h || flip_v) out += std::string(" scale(") + (flip_h ? "-1" : "1") + " " + (flip_v ? "-1" : "1") + ")";
  out += " translate(" + svg_number(-w / 2) + " " + svg_number(-h / 2) + ")";
  return out;
}

std::string_view dash_pattern(std::string_view preset) {
  if (preset == "dot" || preset == "sysDot") return "1 2";
  if (preset == "dash" || preset == "sysDash") return "4 3";
  if (preset == "lgDash") return "8 3";
  if (preset == "dashDot" || preset == "sysDashDot") return "4 2 1 2";
  // The forms with two dots share the pattern with one dot, so they look the same in the preview.
  if (preset == "lgDashDot" || preset == "lgDashDotDot" || preset == "sysDashDotDot") return "8 3 1 3";
  return {};
}

double line_end_size(const XmlNode& element, std::string_view name) {
  const auto v = attr_text(element, name);
  if (v == std::optional<std::string>("sm")) return 2;
  if (v == std::optional<std::string>("lg")) return 5;
  return 3;
}

// Starts from what the style reference gives, then lets the a:ln element override it. Its children
// are applied in order, so a later fill replaces an earlier one.
ShapeStyle read_line_style(const XmlNode* ln, std::optional<ShapeColour> ref_colour, bool has_line_ref,
                           const ThemeColours& theme) {
  ShapeStyle style;
  style.stroke = ref_colour;
  style.width = ref_colour || has_line_ref ? 9525 : 0;
  if (!ln) return style;
  // A stated width is held within 0..254000 EMU, that is up to 20 points. The branch below gives
  // 9525, three quarters of a point, when neither the element nor the reference set a width.
  if (auto w = attr_number(*ln, "w")) style.width = std::clamp(*w, 0.0, 254000.0);
  else if (style.width == 0) style.width = 9525;
  for (const auto& c : ln->children) {
    if (!c.is_element()) continue;
    if (c.name == "a:noFill") {
      style.stroke.reset();
    } else if (c.name == "a:solidFill") {
      // A colour that does not resolve clears the stroke, even one that came from the reference.
      style.stroke = resolve_scheme_colour(c.children, theme);
    } else if (c.name == "a:gradFill") {
      style.stroke.reset();
      if (const XmlNode* list = find_child(c, "a:gsLst"))
        for (const auto& stop : list->children)
          if (stop.is_element()) {
            style.stroke = resolve_scheme_colour(stop.children, theme);
            break;
          }
    } else if (c.name == "a:prstDash") {
      style.dash = std::string(dash_pattern(attr_text(c, "val").value_or("")));
    } else if (c.name == "a:headEnd" || c.name == "a:tailEnd") {
      const std::string type = attr_text(c, "type").value_or("");
      if (type.empty() || type == "none") continue;
      LineEnd end{type, line_end_size(c, "w"), line_end_size(c, "len")};
      (c.name == "a:headEnd" ? style.head : style.tail) = std::move(end);
    }
  }
  // A stated width of 0 together with a colour is raised to 9525, because write_shape_path draws
  // no stroke at width 0.
  if (style.width == 0 && style.stroke) style.width = 9525;
  return style;
}

std::string line_end_marker(PathCanvas& canvas, const LineEnd& end, std::string_view colour, bool at_start) {
  // The key holds everything that changes the marker's markup, so equal ends share one definition.
  // The colour belongs to it because a marker does not take the stroke colour of the path that
  // uses it.
  const std::string key = end.type + "|" + svg_number(end.w) + "|" + svg_number(end.len) + "|" + std::string(colour) +
                          "|" + (at_start ? "1" : "0");
  auto it = std::find(canvas.marker_keys.begin(), canvas.marker_keys.end(), key);
  // The id is the key's position in marker_keys, so keys may only be appended; removing or
  // reordering them would break ids already written to the body.
  if (it != canvas.marker_keys.end()) return "m" + std::to_string(it - canvas.marker_keys.begin());
  const std::string id = "m" + std::to_string(canvas.marker_keys.size());
  canvas.marker_keys.push_back(key);
  const double J = end.w, K = end.len;
  const std::string c(colour);
  auto n = [](double v) { return svg_number(v); };
  std::string shape;
  // The share of the marker's length that sits on the path's end point: a head of length 3 is
  // pinned at 2.4, while diamonds and ovals are centred on the point.
  double refx = 0.8;
  if (end.type == "stealth") {
    shape = "<path d=\"M0 0L" + n(K) + " " + n(J / 2) + "L0 " + n(J) + "L" + n(0.3 * K) + " " + n(J / 2) + "Z\" fill=\"" + c + "\"/>";
  } else if (end.type == "diamond") {
    shape = "<path d=\"M0 " + n(J / 2) + "L" + n(K / 2) + " 0L" + n(K) + " " + n(J / 2) + "L" + n(K / 2) + " " + n(J) +
            "Z\" fill=\"" + c + "\"/>";
    refx = 0.5;
  } else if (end.type == "oval") {
    shape = "<ellipse cx=\"" + n(K / 2) + "\" cy=\"" + n(J / 2) + "\" rx=\"" + n(K / 2) + "\" ry=\"" + n(J / 2) +
            "\" fill=\"" + c + "\"/>";
    refx = 0.5;
  } else if (end.type == "arrow") {
    shape = "<path d=\"M0 0L" + n(K) + " " + n(J / 2) + "L0 " + n(J) + "\" fill=\"none\" stroke=\"" + c +
            "\" stroke-width=\"0.35\"/>";
  } else {
    shape = "<path d=\"M0 0L" + n(K) + " " + n(J / 2) + "L0 " + n(J) + "Z\" fill=\"" + c + "\"/>";
  }
  // The viewBox has the same size as the marker, so one unit inside equals one stroke width.
  // Shapes are drawn pointing right; auto-start-reverse turns the one at the start round so that
  // it points away from the line.
  canvas.defs += "<marker id=\"" + id + "\" viewBox=\"0 0 " + n(K) + " " + n(J) + "\" refX=\"" + n(refx * K) +
                 "\" refY=\"" + n(J / 2) + "\" markerWidth=\"" + n(K) + "\" markerHeight=\"" + n(J) +
                 "\" markerUnits=\"strokeWidth\" orient=\"" + (at_start ? "auto-start-reverse" : "auto") +
                 "\" overflow=\"visible\">" + shape + "</marker>";
  return id;
}

void write_shape_path(PathCanvas& canvas, std::string_view d, const ShapeStyle& style, std::string_view transform) {
  std::string attrs;
  // A paint server takes precedence over the plain fill colour.
  if (!style.fill_paint.empty()) {
    // The paint fills a box of its own units clipped to the outline; the outline follows unfilled.
    const ShapeStyle::PaintBox& box = style.paint_box;
    const double u = box.unit > 0 ? box.unit : 1;
    // The clip's id is built from the paint's id, so a fill_paint must serve a single path on a
    // canvas or two clips would share an id.
    canvas.defs += "<clipPath id=\"clip-" + style.fill_paint + "\"><path d=\"" + std::string(d) + "\"/></clipPath>";
    canvas.body += "<g clip-path=\"url(#clip-" + style.fill_paint + ")\"";
    // The transform goes on the group, because a clip is read in the coordinates of the element
    // that refers to it; clip and box therefore move together.
    if (!transform.empty()) canvas.body += " transform=\"" + std::string(transform) + "\"";
    canvas.body += "><rect";
    // The box is divided by the unit and scaled back up, so the paint is laid out in its own
    // units: 200 by 100 at unit 2 is a 100 by 50 rectangle scaled by 2.
    if (u != 1) canvas.body += " transform=\"scale(" + svg_number(u) + ")\"";
    canvas.body += " x=\"0\" y=\"0\" width=\"" + svg_number(box.w / u) + "\" height=\"" + svg_number(box.h / u) +
                   "\" fill=\"url(#" + style.fill_paint + ")\"/></g>";
    attrs += " fill=\"none\"";
  } else if (style.fill) {
    attrs += " fill=\"" + colour_text(*style.fill) + "\"";
    if (style.fill->alpha < 1) attrs += " fill-opacity=\"" + svg_number(style.fill->alpha) + "\"";
  } else {
    attrs += " fill=\"none\"";
  }
  // Needs both a colour and a width. Dashes and line ends are written only inside this branch, so
  // a path without a stroke adds no markers to the defs.
  if (style.stroke && style.width > 0) {
    const std::string colour = colour_text(*style.stroke);
    attrs += " stroke=\"" + colour + "\" stroke-width=\"" + svg_number(style.width) + "\"";
    if (style.stroke->alpha < 1) attrs += " stroke-opacity=\"" + svg_number(style.stroke->alpha) + "\"";
    if (!style.dash.empty()) attrs += " stroke-dasharray=\"" + dash_array(style.dash, style.width) + "\"";
    if (style.head) attrs += " marker-start=\"url(#" + line_end_marker(canvas, *style.head, colour, true) + ")\"";
    if (style.tail) attrs += " marker-end=\"url(#" + line_end_marker(canvas, *style.tail, colour, false) + ")\"";
  } else {
    attrs += " stroke=\"none\"";
  }
  if (!transform.empty()) attrs += " transform=\"" + std::string(transform) + "\"";
  canvas.body += "<path d=\"";
  canvas.body += d;
  canvas.body += "\"" + attrs + "/>";
}

}  // namespace quelt::docx

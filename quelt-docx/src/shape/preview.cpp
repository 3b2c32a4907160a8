// SVG previews of kept drawings: DrawingML shapes, pictures, groups and canvases in
// EMU, VML shapes and groups in points. Whatever cannot be drawn is left out; a preview
// with nothing drawn shows a dashed placeholder. Previews embed only the package's own
// pictures of the types a page can show.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "quelt-container/src/base64.hpp"
#include "shape/kept.hpp"
#include "shape/presets.hpp"
#include "xml/attributes.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

constexpr std::size_t kMaxShapes = 5000;
constexpr int kMaxGroupDepth = 32;
constexpr std::size_t kMaxOutlineCommands = 200000;

struct Canvas {
  std::string body;
  std::string defs;
  std::size_t drawn = 0;
  std::size_t commands = 0;
  const ThemeColours* theme = nullptr;
  // Relationship id -> (type, base64 bytes).
  std::vector<std::pair<std::string, std::pair<std::string, const std::string*>>> pictures;
};

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};

struct Transform {
  Box box;
  double rot = 0;  // degrees
  bool flip_h = false, flip_v = false;
  bool child = false;
  Box child_box;
};

double clamp_emu(double v) { return std::isfinite(v) ? std::clamp(v, -1e10, 1e10) : 0; }

Transform read_shape_transform(const XmlNode* xfrm) {
  Transform t;
  if (!xfrm) return t;
  if (const XmlNode* off = find_child(*xfrm, "a:off")) {
    t.box.x = clamp_emu(attr_number(*off, "x").value_or(0));
    t.box.y = clamp_emu(attr_number(*off, "y").value_or(0));
  }
  if (const XmlNode* ext = find_child(*xfrm, "a:ext")) {
    t.box.w = std::clamp(attr_number(*ext, "cx").value_or(0), 0.0, 1e10);
    t.box.h = std::clamp(attr_number(*ext, "cy").value_or(0), 0.0, 1e10);
  }
  t.rot = attr_number(*xfrm, "rot").value_or(0) / 60000.0;
  t.flip_h = attr_text(*xfrm, "flipH") == std::optional<std::string>("1") ||
             attr_text(*xfrm, "flipH") == std::optional<std::string>("true");
  t.flip_v = attr_text(*xfrm, "flipV") == std::optional<std::string>("1") ||
             attr_text(*xfrm, "flipV") == std::optional<std::string>("true");
  const XmlNode* choff = find_child(*xfrm, "a:chOff");
  const XmlNode* chext = find_child(*xfrm, "a:chExt");
  if (choff && chext) {
    t.child = true;
    t.child_box = {clamp_emu(attr_number(*choff, "x").value_or(0)), clamp_emu(attr_number(*choff, "y").value_or(0)),
                   std::clamp(attr_number(*chext, "cx").value_or(0), 0.0, 1e10),
                   std::clamp(attr_number(*chext, "cy").value_or(0), 0.0, 1e10)};
  }
  return t;
}

std::string shape_transform(const Box& b, double rot, bool fh, bool fv) {
  std::string out = "translate(" + svg_number(b.x) + " " + svg_number(b.y) + ")";
  if (std::isfinite(rot) && std::fmod(rot, 360.0) != 0)
    out += " rotate(" + svg_number(rot) + " " + svg_number(b.w / 2) + " " + svg_number(b.h / 2) + ")";
  if (fh || fv)
    out += " translate(" + svg_number(fh ? b.w : 0) + " " + svg_number(fv ? b.h : 0) + ") scale(" + (fh ? "-1" : "1") +
           " " + (fv ? "-1" : "1") + ")";
  return out;
}

std::string scale_number_text(double v) {
  if (!std::isfinite(v)) return "1";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

// ---- colours

struct Rgb {
  double r = 0, g = 0, b = 0;
};

std::optional<Rgb> parse_hex(std::string_view hex) {
  if (hex.size() != 6) return std::nullopt;
  unsigned v = 0;
  for (char c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
  }
  return Rgb{static_cast<double>(v >> 16 & 255), static_cast<double>(v >> 8 & 255), static_cast<double>(v & 255)};
}

std::string hex_of(const Rgb& c) {
  char buf[8];
  auto ch = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", ch(c.r), ch(c.g), ch(c.b));
  return buf;
}

void to_hsl(const Rgb& c, double& h, double& s, double& l) {
  const double r = c.r / 255, g = c.g / 255, b = c.b / 255;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  l = (mx + mn) / 2;
  if (mx == mn) {
    h = s = 0;
    return;
  }
  const double d = mx - mn;
  s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  if (mx == r) h = (g - b) / d + (g < b ? 6 : 0);
  else if (mx == g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  h /= 6;
}

Rgb from_hsl(double h, double s, double l) {
  if (s == 0) return {l * 255, l * 255, l * 255};
  auto hue = [](double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
  return {hue(p, q, h + 1.0 / 3) * 255, hue(p, q, h) * 255, hue(p, q, h - 1.0 / 3) * 255};
}

std::optional<std::string> theme_colour(const ThemeColours& theme, std::string name) {
  if (name == "bg1") name = "lt1";
  else if (name == "tx1") name = "dk1";
  else if (name == "bg2") name = "lt2";
  else if (name == "tx2") name = "dk2";
  for (const auto& [k, v] : theme)
    if (k == name) return v;
  static const std::pair<std::string_view, std::string_view> kDefault[] = {
      {"dk1", "000000"},     {"lt1", "FFFFFF"},     {"dk2", "44546A"},     {"lt2", "E7E6E6"},
      {"accent1", "4472C4"}, {"accent2", "ED7D31"}, {"accent3", "A5A5A5"}, {"accent4", "FFC000"},
      {"accent5", "5B9BD5"}, {"accent6", "70AD47"}, {"hlink", "0563C1"},   {"folHlink", "954F72"},
  };
  for (const auto& [k, v] : kDefault)
    if (k == name) return std::string(v);
  return std::nullopt;
}

std::optional<std::string> named_colour(std::string_view name) {
  static const std::pair<std::string_view, std::string_view> kNames[] = {
      {"black", "000000"}, {"white", "FFFFFF"}, {"red", "FF0000"},    {"green", "008000"}, {"lime", "00FF00"},
      {"blue", "0000FF"},  {"yellow", "FFFF00"}, {"gray", "808080"},  {"grey", "808080"},  {"silver", "C0C0C0"},
      {"navy", "000080"},  {"teal", "008080"},   {"purple", "800080"}, {"maroon", "800000"}, {"olive", "808000"},
      {"aqua", "00FFFF"},  {"fuchsia", "FF00FF"}, {"orange", "FFA500"},
  };
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [k, v] : kNames)
    if (k == lower) return std::string(v);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> double_hex_digits(std::string_view three) {
  if (three.size() != 3 ||
      !std::all_of(three.begin(), three.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  std::string out;
  for (char c : three) out += {static_cast<char>(std::toupper(c)), static_cast<char>(std::toupper(c))};
  return out;
}

std::optional<std::string> vml_colour(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (auto space = value.find(' '); space != std::string_view::npos) value = value.substr(0, space);
  if (value.starts_with("#")) {
    value.remove_prefix(1);
    if (value.size() == 3) return double_hex_digits(value);
    if (auto rgb = parse_hex(value)) return hex_of(*rgb);
    return std::nullopt;
  }
  return named_colour(value);
}

std::optional<std::string> drawing_colour(const XmlNode& holder, const ThemeColours& theme, double* opacity) {
  const XmlNode* c = nullptr;
  for (const auto& child : holder.children)
    if (child.is_element()) {
      c = &child;
      break;
    }
  if (!c) return std::nullopt;
  std::optional<std::string> hex;
  const std::string val = attr_text(*c, "val").value_or("");
  if (c->name == "a:srgbClr") hex = val;
  else if (c->name == "a:schemeClr") hex = theme_colour(theme, val);
  else if (c->name == "a:sysClr") hex = attr_text(*c, "lastClr");
  else if (c->name == "a:prstClr") hex = named_colour(val);
  else if (c->name == "a:scrgbClr") {
    auto pct = [&](std::string_view n) { return attr_number(*c, n).value_or(0) / 100000.0 * 255; };
    hex = hex_of({pct("r"), pct("g"), pct("b")});
  }
  auto rgb = hex ? parse_hex(*hex) : std::nullopt;
  if (!rgb) return std::nullopt;
  for (const auto& m : c->children) {
    if (!m.is_element()) continue;
    const double v = attr_number(m, "val").value_or(100000) / 100000.0;
    if (m.name == "a:lumMod" || m.name == "a:lumOff") {
      double h, s, l;
      to_hsl(*rgb, h, s, l);
      l = m.name == "a:lumMod" ? l * v : l + v;
      *rgb = from_hsl(h, s, std::clamp(l, 0.0, 1.0));
    } else if (m.name == "a:shade") {
      *rgb = {rgb->r * v, rgb->g * v, rgb->b * v};
    } else if (m.name == "a:tint") {
      *rgb = {255 - (255 - rgb->r) * v, 255 - (255 - rgb->g) * v, 255 - (255 - rgb->b) * v};
    } else if (m.name == "a:alpha" && opacity) {
      *opacity = std::clamp(v, 0.0, 1.0);
    }
  }
  return hex_of(*rgb);
}

namespace {

struct Paint {
  std::string fill = "none";
  double fill_opacity = 1;
  std::string stroke = "none";
  double stroke_width = 0;
  std::string dash;
};

std::string paint_attributes(const Paint& p) {
  std::string out = " fill=\"" + (p.fill == "none" ? p.fill : "#" + p.fill) + "\"";
  if (p.fill_opacity < 1) out += " fill-opacity=\"" + scale_number_text(p.fill_opacity) + "\"";
  out += " stroke=\"" + (p.stroke == "none" ? p.stroke : "#" + p.stroke) + "\"";
  if (p.stroke != "none") {
    out += " stroke-width=\"" + svg_number(std::max(p.stroke_width, 1.0)) + "\"";
    if (!p.dash.empty()) out += " stroke-dasharray=\"" + p.dash + "\"";
  }
  return out;
}

std::string dash_of(std::string_view preset, double width) {
  const double u = std::max(width, 1.0);
  if (preset == "dash" || preset == "lgDash" || preset == "sysDash") return svg_number(4 * u) + " " + svg_number(3 * u);
  if (preset == "dot" || preset == "sysDot") return svg_number(u) + " " + svg_number(2 * u);
  if (preset == "dashDot" || preset == "lgDashDot" || preset == "sysDashDot")
    return svg_number(4 * u) + " " + svg_number(2 * u) + " " + svg_number(u) + " " + svg_number(2 * u);
  return {};
}

Paint drawingml_paint(const XmlNode& shape, const XmlNode* sp_pr, const ThemeColours& theme, bool fillable) {
  Paint p;
  const XmlNode* style = nullptr;
  for (const auto& c : shape.children)
    if (c.is_element() && c.name.ends_with(":style")) style = &c;
  bool fill_given = false, line_given = false;
  if (sp_pr) {
    for (const auto& c : sp_pr->children) {
      if (!c.is_element()) continue;
      if (c.name == "a:noFill") fill_given = true;
      else if (c.name == "a:solidFill") {
        fill_given = true;
        if (auto col = drawing_colour(c, theme, &p.fill_opacity)) p.fill = *col;
      } else if (c.name == "a:gradFill") {
        fill_given = true;
        if (const XmlNode* gs = find_descendant(c, "a:gs"))
          if (auto col = drawing_colour(*gs, theme)) p.fill = *col;
      } else if (c.name == "a:pattFill") {
        fill_given = true;
        if (const XmlNode* fg = find_child(c, "a:fgClr"))
          if (auto col = drawing_colour(*fg, theme)) p.fill = *col;
      }
    }
    if (const XmlNode* ln = find_child(*sp_pr, "a:ln")) {
      p.stroke_width = attr_number(*ln, "w").value_or(9525);
      for (const auto& c : ln->children) {
        if (!c.is_element()) continue;
        if (c.name == "a:noFill") line_given = true;
        else if (c.name == "a:solidFill") {
          line_given = true;
          if (auto col = drawing_colour(c, theme)) p.stroke = *col;
        } else if (c.name == "a:prstDash") {
          p.dash = dash_of(attr_text(c, "val").value_or(""), p.stroke_width);
        }
      }
    }
  }
  if (style) {
    if (!fill_given)
      if (const XmlNode* ref = find_child(*style, "a:fillRef"); ref && attr_text(*ref, "idx") != std::optional<std::string>("0"))
        if (auto col = drawing_colour(*ref, theme)) p.fill = *col;
    if (!line_given && p.stroke == "none")
      if (const XmlNode* ref = find_child(*style, "a:lnRef"); ref && attr_text(*ref, "idx") != std::optional<std::string>("0")) {
        if (auto col = drawing_colour(*ref, theme)) p.stroke = *col;
        if (p.stroke_width <= 0) p.stroke_width = 12700;
      }
  }
  if (!fillable) p.fill = "none";
  return p;
}

AdjustValues adjust_values(const XmlNode& geom) {
  AdjustValues out;
  if (const XmlNode* av = find_child(geom, "a:avLst"))
    for (const auto& gd : av->children) {
      if (!gd.is_element() || gd.name != "a:gd") continue;
      const std::string f = attr_text(gd, "fmla").value_or("");
      if (!f.starts_with("val ")) continue;
      auto v = parse_f64_text(std::string_view(f).substr(4));
      if (v && std::isfinite(*v)) out[attr_text(gd, "name").value_or("")] = *v;
    }
  return out;
}

// A custom outline: the paths' points scaled from their own size to the box.
std::optional<PresetPath> custom_outline(Canvas& canvas, const XmlNode& geom, double w, double h) {
  const XmlNode* list = find_child(geom, "a:pathLst");
  if (!list) return std::nullopt;
  std::string d;
  bool fillable = false;
  for (const auto& path : list->children) {
    if (!path.is_element() || path.name != "a:path") continue;
    const double pw = attr_number(path, "w").value_or(0), ph = attr_number(path, "h").value_or(0);
    const double sx = pw > 0 ? w / pw : 1, sy = ph > 0 ? h / ph : 1;
    if (attr_text(path, "fill") != std::optional<std::string>("none")) fillable = true;
    for (const auto& cmd : path.children) {
      if (!cmd.is_element()) continue;
      if (++canvas.commands > kMaxOutlineCommands) return std::nullopt;
      std::string letter;
      if (cmd.name == "a:moveTo") letter = "M";
      else if (cmd.name == "a:lnTo") letter = "L";
      else if (cmd.name == "a:cubicBezTo") letter = "C";
      else if (cmd.name == "a:quadBezTo") letter = "Q";
      else if (cmd.name == "a:close") {
        d += "Z";
        continue;
      } else {
        continue;
      }
      d += letter;
      bool first = true;
      for (const auto& pt : cmd.children) {
        if (!pt.is_element() || pt.name != "a:pt") continue;
        if (!first) d += " ";
        first = false;
        d += svg_number(attr_number(pt, "x").value_or(0) * sx) + " " + svg_number(attr_number(pt, "y").value_or(0) * sy);
      }
    }
  }
  if (d.empty()) return std::nullopt;
  return PresetPath{d, fillable};
}

std::string text_of(const XmlNode& e) {
  std::string out;
  visit_elements(e, [&](const XmlNode& n) {
    if (n.name == "w:t")
      for (const auto& c : n.children)
        if (!c.is_element()) out += xml_unescape(c.text);
    if (n.name == "w:tab") out += " ";
  });
  return out;
}

void shape_text(Canvas& canvas, const XmlNode& shape, double w, double h) {
  const XmlNode* txbx = find_child(shape, "wps:txbx");
  if (!txbx) return;
  const XmlNode* content = find_child(*txbx, "w:txbxContent");
  if (!content) return;
  const XmlNode* body = find_child(shape, "wps:bodyPr");
  const double l = body ? attr_number(*body, "lIns").value_or(91440) : 91440;
  const double t = body ? attr_number(*body, "tIns").value_or(45720) : 45720;
  const double size = 139700;  // 11pt in EMU
  double y = t + size;
  std::string colour = "000000";
  if (const XmlNode* c = find_descendant(*content, "w:color"))
    if (auto v = attr_text(*c, "w:val"); v && parse_hex(*v)) colour = *v;
  for (const auto& p : content->children) {
    if (!p.is_element() || p.name != "w:p") continue;
    const std::string line = text_of(p);
    if (!line.empty() && y <= h + size) {
      std::string anchor = "start";
      double x = l;
      if (const XmlNode* jc = find_descendant(p, "w:jc")) {
        const std::string v = attr_text(*jc, "w:val").value_or("");
        if (v == "center") anchor = "middle", x = w / 2;
        else if (v == "right" || v == "end") anchor = "end", x = w - l;
      }
      canvas.body += "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" font-family=\"sans-serif\" font-size=\"" +
                     svg_number(size) + "\" text-anchor=\"" + anchor + "\" fill=\"#" + colour + "\">" +
                     escape_xml_text(line) + "</text>";
    }
    y += size * 1.2;
  }
}

bool showable_picture(std::string_view type) {
  return type == "image/png" || type == "image/jpeg" || type == "image/gif" || type == "image/webp";
}

void drawingml_shape_svg(Canvas& canvas, const XmlNode& shape, const Box* frame) {
  if (canvas.drawn >= kMaxShapes) return;
  const XmlNode* sp_pr = find_child(shape, shape.name == "pic:pic" ? "pic:spPr" : "wps:spPr");
  const Transform t = read_shape_transform(sp_pr ? find_child(*sp_pr, "a:xfrm") : nullptr);
  const Box box = frame ? *frame : t.box;
  ++canvas.drawn;
  canvas.body += "<g transform=\"" + shape_transform(box, t.rot, t.flip_h, t.flip_v) + "\">";
  if (shape.name == "pic:pic") {
    bool placed = false;
    if (const XmlNode* blip = find_descendant(shape, "a:blip"))
      if (auto id = attr_text(*blip, "r:embed"))
        for (const auto& [rid, pic] : canvas.pictures)
          if (rid == *id && showable_picture(pic.first)) {
            canvas.body += "<image x=\"0\" y=\"0\" width=\"" + svg_number(box.w) + "\" height=\"" + svg_number(box.h) +
                           "\" preserveAspectRatio=\"none\" href=\"data:" + pic.first + ";base64," + *pic.second + "\"/>";
            placed = true;
            break;
          }
    if (!placed)
      canvas.body += "<path d=\"M0 0H" + svg_number(box.w) + "V" + svg_number(box.h) +
                     "H0Z\" fill=\"#eef0f4\" stroke=\"#9aa3b2\" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"/>";
    canvas.body += "</g>";
    return;
  }
  std::optional<PresetPath> path;
  if (sp_pr) {
    if (const XmlNode* geom = find_child(*sp_pr, "a:prstGeom"))
      path = preset_geometry_path(attr_text(*geom, "prst").value_or(""), box.w, box.h, adjust_values(*geom));
    else if (const XmlNode* cust = find_child(*sp_pr, "a:custGeom"))
      path = custom_outline(canvas, *cust, box.w, box.h);
  }
  if (!path) path = PresetPath{"M0 0H" + svg_number(box.w) + "V" + svg_number(box.h) + "H0Z", true};
  const Paint paint = drawingml_paint(shape, sp_pr, *canvas.theme, path->fillable);
  if (paint.fill != "none" || paint.stroke != "none")
    canvas.body += "<path d=\"" + path->d + "\"" + paint_attributes(paint) + "/>";
  shape_text(canvas, shape, box.w, box.h);
  canvas.body += "</g>";
}

void group_svg(Canvas& canvas, const XmlNode& group, const Box* frame, int depth) {
  if (depth > kMaxGroupDepth || canvas.drawn >= kMaxShapes) return;
  const XmlNode* pr = find_child(group, "wpg:grpSpPr");
  if (!pr) pr = find_child(group, "a:grpSpPr");
  const Transform t = read_shape_transform(pr ? find_child(*pr, "a:xfrm") : nullptr);
  const Box box = frame ? *frame : t.box;
  const double ox = t.child ? t.child_box.x : 0, oy = t.child ? t.child_box.y : 0;
  double cw = t.child ? t.child_box.w : (t.box.w > 0 ? t.box.w : box.w);
  double ch = t.child ? t.child_box.h : (t.box.h > 0 ? t.box.h : box.h);
  const double sx = cw > 0 ? box.w / cw : 1, sy = ch > 0 ? box.h / ch : 1;
  canvas.body += "<g transform=\"" + shape_transform(box, t.rot, t.flip_h, t.flip_v) + " scale(" +
                 scale_number_text(sx) + " " + scale_number_text(sy) + ") translate(" + svg_number(-ox) + " " +
                 svg_number(-oy) + ")\">";
  for (const auto& c : group.children) {
    if (!c.is_element()) continue;
    if (c.name == "wps:wsp" || c.name == "pic:pic") drawingml_shape_svg(canvas, c, nullptr);
    else if (c.name == "wpg:wgp" || c.name == "wpg:grpSp") group_svg(canvas, c, nullptr, depth + 1);
  }
  canvas.body += "</g>";
}

// ---- VML

std::vector<std::pair<std::string, std::string>> vml_style_map(std::string_view style) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  while (i <= style.size()) {
    std::size_t j = style.find(';', i);
    if (j == std::string_view::npos) j = style.size();
    std::string_view item = style.substr(i, j - i);
    if (auto colon = item.find(':'); colon != std::string_view::npos) {
      auto trim = [](std::string_view s) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
        return std::string(s);
      };
      out.emplace_back(trim(item.substr(0, colon)), trim(item.substr(colon + 1)));
    }
    i = j + 1;
  }
  return out;
}

std::optional<std::string> style_entry(const std::vector<std::pair<std::string, std::string>>& m, std::string_view k) {
  for (const auto& [key, v] : m)
    if (key == k) return v;
  return std::nullopt;
}

// A VML length in points; plain numbers are pixels. None unless finite.
std::optional<double> vml_length_pt(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && (std::isdigit(static_cast<unsigned char>(text[n])) || text[n] == '.' || text[n] == '-' || text[n] == '+'))
    ++n;
  auto v = parse_f64_text(text.substr(0, n));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  std::string_view unit = text.substr(n);
  double pt = *v * 0.75;
  if (unit == "pt") pt = *v;
  else if (unit == "in") pt = *v * 72;
  else if (unit == "cm") pt = *v * 72 / 2.54;
  else if (unit == "mm") pt = *v * 72 / 25.4;
  else if (unit == "pc") pt = *v * 12;
  else if (unit == "emu") pt = *v / 12700;
  else if (!unit.empty() && unit != "px") return std::nullopt;
  if (!std::isfinite(pt)) return std::nullopt;
  return pt;
}

std::pair<double, double> vml_point(const XmlNode& e, std::string_view name, bool plain_units) {
  auto v = attr_text(e, name);
  if (!v) return {0, 0};
  auto comma = v->find(',');
  if (comma == std::string::npos) return {0, 0};
  auto side = [&](std::string_view s) {
    if (plain_units) return parse_f64_text(s).value_or(0);
    return vml_length_pt(s).value_or(0);
  };
  return {side(std::string_view(*v).substr(0, comma)), side(std::string_view(*v).substr(comma + 1))};
}

Paint vml_paint(const XmlNode& e, bool line) {
  Paint p;
  const bool filled = attr_text(e, "filled").value_or("t") != "f" && attr_text(e, "filled") != std::optional<std::string>("false");
  const bool stroked = attr_text(e, "stroked").value_or("t") != "f" && attr_text(e, "stroked") != std::optional<std::string>("false");
  std::string fill = vml_colour(attr_text(e, "fillcolor").value_or("#ffffff")).value_or("FFFFFF");
  std::string stroke = vml_colour(attr_text(e, "strokecolor").value_or("#000000")).value_or("000000");
  bool fill_on = filled, stroke_on = stroked;
  double weight = vml_length_pt(attr_text(e, "strokeweight").value_or("0.75pt")).value_or(0.75);
  if (const XmlNode* f = find_child(e, "v:fill")) {
    if (auto c = attr_text(*f, "color"); c && vml_colour(*c)) fill = *vml_colour(*c);
    if (attr_text(*f, "on") == std::optional<std::string>("f")) fill_on = false;
  }
  if (const XmlNode* s = find_child(e, "v:stroke")) {
    if (auto c = attr_text(*s, "color"); c && vml_colour(*c)) stroke = *vml_colour(*c);
    if (attr_text(*s, "on") == std::optional<std::string>("f")) stroke_on = false;
    if (auto ds = attr_text(*s, "dashstyle"); ds && *ds != "solid") p.dash = svg_number(4 * weight) + " " + svg_number(3 * weight);
  }
  if (fill_on && !line) p.fill = fill;
  if (stroke_on) {
    p.stroke = stroke;
    p.stroke_width = weight;
  }
  return p;
}

void vml_shape_svg(Canvas& canvas, const XmlNode& e, const Box& frame, bool in_group, int depth) {
  if (depth > kMaxGroupDepth || canvas.drawn >= kMaxShapes) return;
  const std::string_view n = e.name;
  if (n == "v:group") {
    auto split = [&](std::string_view name, double dx, double dy) {
      auto v = attr_text(e, name);
      if (!v || v->find(',') == std::string::npos) return std::pair{dx, dy};
      auto c = v->find(',');
      return std::pair{parse_f64_text(std::string_view(*v).substr(0, c)).value_or(dx),
                       parse_f64_text(std::string_view(*v).substr(c + 1)).value_or(dy)};
    };
    auto [cw, ch] = split("coordsize", 1000, 1000);
    auto [ox, oy] = split("coordorigin", 0, 0);
    canvas.body += "<g transform=\"translate(" + svg_number(frame.x) + " " + svg_number(frame.y) + ") scale(" +
                   scale_number_text(cw > 0 ? frame.w / cw : 1) + " " + scale_number_text(ch > 0 ? frame.h / ch : 1) +
                   ") translate(" + svg_number(-ox) + " " + svg_number(-oy) + ")\">";
    for (const auto& c : e.children) {
      if (!c.is_element() || !c.name.starts_with("v:") || c.name == "v:shapetype") continue;
      const auto style = vml_style_map(attr_text(c, "style").value_or(""));
      auto num = [&](std::string_view k) { return parse_f64_text(style_entry(style, k).value_or("0")).value_or(0); };
      Box child{num("left"), num("top"), num("width"), num("height")};
      vml_shape_svg(canvas, c, child, true, depth + 1);
    }
    canvas.body += "</g>";
    return;
  }
  std::string d;
  bool line = false;
  if (n == "v:rect" || n == "v:shape" || n == "v:image") {
    d = "M0 0H" + svg_number(frame.w) + "V" + svg_number(frame.h) + "H0Z";
  } else if (n == "v:roundrect") {
    const double arc = parse_f64_text(attr_text(e, "arcsize").value_or("0.2")).value_or(0.2);
    d = rounded_rect_path(frame.w, frame.h, std::min(frame.w, frame.h) * (std::isfinite(arc) ? arc : 0.2) / 2);
  } else if (n == "v:oval") {
    d = ellipse_path(frame.w / 2, frame.h / 2, frame.w / 2, frame.h / 2);
  } else if (n == "v:line") {
    auto [x1, y1] = vml_point(e, "from", in_group);
    auto [x2, y2] = vml_point(e, "to", in_group);
    const double mx = std::min(x1, x2), my = std::min(y1, y2);
    d = "M" + svg_number(x1 - mx) + " " + svg_number(y1 - my) + "L" + svg_number(x2 - mx) + " " + svg_number(y2 - my);
    line = true;
  } else if (n == "v:polyline") {
    const std::string pts = attr_text(e, "points").value_or("");
    std::vector<double> nums;
    std::size_t i = 0;
    while (i < pts.size() && nums.size() < 2 * kMaxOutlineCommands) {
      std::size_t j = pts.find_first_of(", ", i);
      if (j == std::string::npos) j = pts.size();
      if (j > i) nums.push_back(in_group ? parse_f64_text(std::string_view(pts).substr(i, j - i)).value_or(0)
                                         : vml_length_pt(std::string_view(pts).substr(i, j - i)).value_or(0));
      i = j + 1;
    }
    for (std::size_t k = 0; k + 1 < nums.size(); k += 2)
      d += (k == 0 ? "M" : "L") + svg_number(nums[k]) + " " + svg_number(nums[k + 1]);
    line = true;
  } else {
    return;
  }
  if (d.empty()) return;
  ++canvas.drawn;
  Paint paint = vml_paint(e, line);
  if (in_group && paint.stroke != "none") paint.stroke_width = 1;
  const double rot = parse_f64_text(style_entry(vml_style_map(attr_text(e, "style").value_or("")), "rotation").value_or("0")).value_or(0);
  canvas.body += "<g transform=\"" + shape_transform(frame, rot, false, false) + "\"><path d=\"" + d + "\"" +
                 paint_attributes(paint) + (in_group ? " vector-effect=\"non-scaling-stroke\"" : "") + "/></g>";
}

const XmlNode* first_vml_child(const XmlNode& pict) {
  for (const auto& c : pict.children)
    if (c.is_element() && c.name.starts_with("v:") && c.name != "v:shapetype") return &c;
  return nullptr;
}

}  // namespace

std::pair<double, double> vml_drawing_size(const XmlNode& pict) {
  const XmlNode* e = first_vml_child(pict);
  if (!e) return {72, 72};
  if (e->name == "v:line") {
    auto [x1, y1] = vml_point(*e, "from", false);
    auto [x2, y2] = vml_point(*e, "to", false);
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

std::string drawing_preview_svg(const XmlNode& root, const std::vector<ShapeRel>& rels,
                                const std::vector<KeptPart>& media, const ThemeColours& theme, double width_px,
                                double height_px) {
  Canvas canvas;
  canvas.theme = &theme;
  for (const auto& rel : rels) {
    if (rel.external) continue;
    for (const auto& part : media)
      if (part.name == rel.target) canvas.pictures.push_back({rel.id, {part.contentType, &part.data}});
  }
  const double pw = std::min(width_px, 20000.0), ph = std::min(height_px, 20000.0);
  double W = 0, H = 0;
  if (root.name == "w:drawing") {
    const XmlNode* extent = find_descendant(root, "wp:extent");
    const double cx = extent ? attr_number(*extent, "cx").value_or(0) : 0;
    const double cy = extent ? attr_number(*extent, "cy").value_or(0) : 0;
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
          Paint bg;
          if (const XmlNode* b = find_child(c, "wpc:bg"))
            for (const auto& f : b->children)
              if (f.is_element() && f.name == "a:solidFill")
                if (auto col = drawing_colour(f, theme)) bg.fill = *col;
          if (bg.fill != "none")
            canvas.body += "<path d=\"M0 0H" + svg_number(W) + "V" + svg_number(H) + "H0Z\"" + paint_attributes(bg) + "/>";
          for (const auto& s : c.children) {
            if (!s.is_element()) continue;
            if (s.name == "wps:wsp" || s.name == "pic:pic") drawingml_shape_svg(canvas, s, nullptr);
            else if (s.name == "wpg:wgp" || s.name == "wpg:grpSp") group_svg(canvas, s, nullptr, 1);
          }
        }
      }
  } else {
    auto [w, h] = vml_drawing_size(root);
    W = w;
    H = h;
    if (const XmlNode* first = first_vml_child(root)) vml_shape_svg(canvas, *first, Box{0, 0, W, H}, false, 0);
  }
  if (canvas.drawn == 0)
    canvas.body += "<rect x=\"0\" y=\"0\" width=\"" + svg_number(W) + "\" height=\"" + svg_number(H) +
                   "\" fill=\"none\" stroke=\"#9aa3b2\" stroke-dasharray=\"4 3\" vector-effect=\"non-scaling-stroke\"/>";
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svg_number(pw) + "\" height=\"" +
                    svg_number(ph) + "\" viewBox=\"0 0 " + svg_number(std::max(W, 1.0)) + " " +
                    svg_number(std::max(H, 1.0)) + "\" preserveAspectRatio=\"none\" overflow=\"visible\">";
  if (!canvas.defs.empty()) svg += "<defs>" + canvas.defs + "</defs>";
  svg += canvas.body + "</svg>";
  return svg;
}

}  // namespace quelt::docx

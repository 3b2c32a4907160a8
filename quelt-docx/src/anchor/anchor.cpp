/*
 * Turns the tags of a floating drawing into a `Wrap` and a `Wrap` back into XML. Start, text and
 * end events go to an `AnchorReader` in document order: a start tag sets the target and axis, the
 * text that follows is stored by them, and the end of wp:anchor hands the result over and empties
 * the reader. Settings without a field of their own travel as JSON text in `extra`, which the
 * placement and writing functions parse again. VML shapes reach the same `Wrap` from their style
 * string, without the reader.
 */
#include "anchor/anchor.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>

#include "model/value_texts.hpp"
#include "quelt-json/src/json.hpp"
#include "xml/attributes.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

std::string json_string(std::string_view text) {
  std::string out;
  json::write_string(text, out);
  return out;
}

std::string json_string_or_null(const std::optional<std::string>& text) {
  return text ? json_string(*text) : std::string("null");
}

// Strips the four XML white space characters and no others, whatever the locale. The result is a
// view into the argument, so the caller's text must outlive it.
std::string_view trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// A missing or unreadable coordinate counts as 0, so the polygon keeps its number of points.
std::int64_t point_coordinate(const XmlEvent& tag, std::string_view name) {
  auto value = attr_value(tag, name);
  if (!value) return 0;
  return parse_decimal<std::int64_t>(*value, true).value_or(0);
}

// Anything but H gives the vertical position, None too, so callers make sure that an axis is set
// before they ask.
Pos& axis_pos(AnchorReader& r) { return r.axis == AnchorReader::Axis::H ? r.wrap.h : r.wrap.v; }

// Steps shared by the end of wp:anchor and the snapshot.
Wrap finished(Wrap wrap, const std::vector<std::pair<std::int64_t, std::int64_t>>& points,
              std::map<std::string, std::string> extra, bool wrap_seen, bool behind_doc) {
  // The points go out as numbers, not strings, for example [[0,0],[0,21600]]; polygon_element
  // reads them back through integer_member, which takes nothing but integers.
  if (!points.empty()) {
    std::string poly = "[";
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i) poly += ',';
      poly += '[' + std::to_string(points[i].first) + ',' + std::to_string(points[i].second) + ']';
    }
    poly += ']';
    extra["poly"] = std::move(poly);
  }
  // Without a wrap element the behindDoc attribute alone decides the mode. This waits until the
  // end because a wrap element may still follow while the anchor is being read.
  if (!wrap_seen) wrap.mode = behind_doc ? "behind" : "front";
  // `extra` is built anew from the map, whose sorted keys give the same text for the same
  // settings. The values are already JSON text and go in as they are; with no settings the string
  // stays empty rather than "{}".
  wrap.extra.clear();
  if (!extra.empty()) {
    wrap.extra = "{";
    bool first = true;
    for (const auto& [key, value] : extra) {
      if (!first) wrap.extra += ',';
      first = false;
      wrap.extra += json_string(key) + ':' + value;
    }
    wrap.extra += '}';
  }
  return wrap;
}

// ---- schema types of the kept values

bool is_xsd_boolean(std::string_view v) { return v == "0" || v == "1" || v == "true" || v == "false"; }

// The number is parsed at 64 bits and then compared, so 4294967296 is refused and not wrapped
// round to 0.
bool is_unsigned_int(std::string_view v) {
  auto n = parse_decimal<std::uint64_t>(v, false);
  return n && *n <= 4294967295ull;
}

// A drawing coordinate: a long within the range DrawingML allows.
bool is_coordinate(std::string_view v) {
  auto n = parse_decimal<std::int64_t>(v, true);
  return n && *n >= -27273042329600ll && *n <= 27273042316900ll;
}

using Check = bool (*)(std::string_view);

// A string member of the kept object that passes its type check, escaped; else the default.
std::string kept_value(const json::Value* value, Check check, std::string_view fallback) {
  // The check sees the raw string and the escaping comes after it. A null pointer, a JSON null or
  // a number gives the fallback just as a failed check does.
  if (value && value->is_string() && check(value->as_string())) return escape_xml_text(value->as_string());
  return std::string(fallback);
}

// Null for a null pointer, a value that is no array or an index past the end, so a lookup that
// found nothing can be passed straight in.
const json::Value* item(const json::Value* array, std::size_t i) {
  if (!array || !array->is_array() || i >= array->items().size()) return nullptr;
  return &array->items()[i];
}

std::optional<std::int64_t> integer_member(const json::Value* v) {
  if (!v) return std::nullopt;
  if (v->kind() == json::Kind::Int) return v->as_i64();
  // An unsigned value above INT64_MAX has no signed counterpart and gives none; without the test
  // the cast would turn it negative.
  if (v->kind() == json::Kind::UInt && v->as_u64() <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(v->as_u64());
  return std::nullopt;
}

// The reader's "both" and an empty side end up here as "bothSides", the word the schema has for
// them.
std::string side_word(std::string_view side) {
  if (side == "largest" || side == "right" || side == "left") return std::string(side);
  return "bothSides";
}

// Builds the outline from the kept points: the first becomes wp:start, the others wp:lineTo. A
// member that is no array is dropped, while a coordinate that is missing, no integer or out of
// range becomes 0, so [[5],[7,8]] reads as (5,0) and (7,8).
std::string polygon_element(std::string_view element, std::string_view side, const json::Value* poly,
                            const json::Value* edited) {
  std::vector<std::pair<std::int64_t, std::int64_t>> points;
  if (poly && poly->is_array())
    for (const auto& member : poly->items()) {
      if (!member.is_array()) continue;
      auto coordinate = [&](std::size_t i) {
        auto n = integer_member(item(&member, i));
        if (!n || !is_coordinate(std::to_string(*n))) return std::int64_t{0};
        return *n;
      };
      points.emplace_back(coordinate(0), coordinate(1));
    }
  // Fewer than three points enclose no area, so a closed rectangle with sides of 21600 takes their
  // place.
  if (points.size() < 3) points = {{0, 0}, {0, 21600}, {21600, 21600}, {21600, 0}, {0, 0}};
  std::string out = "<wp:" + std::string(element) + " wrapText=\"" + side_word(side) + "\"><wp:wrapPolygon edited=\"" +
                    kept_value(edited, is_xsd_boolean, "0") + "\">";
  for (std::size_t i = 0; i < points.size(); ++i)
    out += std::string("<wp:") + (i == 0 ? "start" : "lineTo") + " x=\"" + std::to_string(points[i].first) +
           "\" y=\"" + std::to_string(points[i].second) + "\"/>";
  return out + "</wp:wrapPolygon></wp:" + std::string(element) + ">";
}

}  // namespace

// ---------------------------------------------------------------- reading

void anchor_reader_start(AnchorReader& r, const XmlEvent& tag) {
  const std::string_view name = tag.name;
  if (name == "wp:anchor") {
    // A fresh reader for each anchor: points, kept settings or a target left from an earlier one
    // would otherwise show up in this `Wrap`.
    r = AnchorReader{};
    r.in_anchor = true;
    // One walk over the tag's attributes, the first of each name counting.
    static constexpr std::array<std::string_view, 10> kNames = {"distT",  "distB",          "distL",  "distR",
                                                                "behindDoc", "relativeHeight", "locked", "layoutInCell",
                                                                "allowOverlap", "simplePos"};
    std::array<std::optional<std::string>, kNames.size()> values;
    XmlAttributes attrs(tag, /*check_repeats=*/false);
    XmlAttribute a;
    for (auto step = attrs.next(a); step != XmlAttributes::Step::End; step = attrs.next(a)) {
      if (step != XmlAttributes::Step::Attribute) continue;
      for (std::size_t i = 0; i < kNames.size(); ++i)
        if (a.name == kNames[i] && !values[i]) values[i] = xml_unescape(utf8_lossy(a.value));
    }
    // EMU text to pixels, so 114300 gives 114300 / 9525 = 12. Missing, unreadable and infinite
    // distances become 0.
    auto px = [&](std::size_t i) {
      auto number = values[i] ? parse_f64_text(*values[i]) : std::nullopt;
      return number && std::isfinite(*number) ? *number / kEmuPerPx : 0;
    };
    // The order is top, bottom, left, right, the one vml_wrap fills and write_anchor_xml reads;
    // changing it means changing all three.
    r.wrap.dist = {px(0), px(1), px(2), px(3)};
    r.wrap.mode = "front";
    r.behind_doc = values[4] && (*values[4] == "true" || *values[4] == "1");
    // From index 5 on, the names in kNames are settings kept as written, even when malformed,
    // since the writer checks them. The distances and behindDoc before them have fields of their
    // own, so a new name belongs at the end.
    for (std::size_t i = 5; i < kNames.size(); ++i)
      if (values[i]) r.extra[std::string(kNames[i])] = json_string(*values[i]);
    return;
  }
  if (!r.in_anchor) return;
  if (name == "wp:positionH" || name == "wp:positionV") {
    r.axis = name == "wp:positionH" ? AnchorReader::Axis::H : AnchorReader::Axis::V;
    // Replaces the whole position, so an alignment or offset from an earlier element of the same
    // axis does not linger. A missing relativeFrom stays empty, and write_position_xml then puts
    // in its default.
    axis_pos(r) = Pos{attr_value(tag, "relativeFrom").value_or(""), "", 0};
  } else if (name == "wp:align") {
    r.target = AnchorReader::Target::Align;
  } else if (name == "wp:posOffset") {
    r.target = AnchorReader::Target::Offset;
  } else if (name == "wp14:pctPosHOffset" || name == "wp14:pctPosVOffset") {
    // The axis is not set here: it comes from the enclosing wp:positionH or wp:positionV, and
    // without one the text is ignored.
    r.target = AnchorReader::Target::PercentOffset;
  } else if (name == "wp14:sizeRelH" || name == "wp14:sizeRelV") {
    r.size_from = attr_value(tag, "relativeFrom").value_or("page");
  } else if (name == "wp14:pctWidth" || name == "wp14:pctHeight") {
    r.target = AnchorReader::Target::PercentSize;
    // The size elements stand outside the position elements, so they set the axis themselves and
    // it is cleared again once their text or end tag has been read.
    r.axis = name == "wp14:pctWidth" ? AnchorReader::Axis::H : AnchorReader::Axis::V;
  } else if (name == "wp:simplePos") {
    auto x = attr_value(tag, "x");
    auto y = attr_value(tag, "y");
    if (x && y) r.extra["simplePosXY"] = '[' + json_string(*x) + ',' + json_string(*y) + ']';
  } else if (name == "wp:effectExtent") {
    // A missing side is kept as null to hold its place in the array; kept_value later writes it as
    // 0.
    r.extra["effect"] = '[' + json_string_or_null(attr_value(tag, "l")) + ',' +
                        json_string_or_null(attr_value(tag, "t")) + ',' + json_string_or_null(attr_value(tag, "r")) +
                        ',' + json_string_or_null(attr_value(tag, "b")) + ']';
  } else if (name == "wp:wrapNone") {
    r.wrap.mode = r.behind_doc ? "behind" : "front";
    r.wrap_seen = true;
  } else if (name == "wp:wrapTopAndBottom") {
    r.wrap.mode = "top-bottom";
    r.wrap_seen = true;
  } else if (name == "wp:wrapSquare" || name == "wp:wrapTight" || name == "wp:wrapThrough") {
    r.wrap.mode = name == "wp:wrapSquare" ? "square" : name == "wp:wrapTight" ? "tight" : "through";
    auto text = attr_value(tag, "wrapText").value_or("");
    // "bothSides", a missing attribute and unknown words all become "both".
    r.wrap.side = text == "largest" || text == "right" || text == "left" ? text : std::string("both");
    r.wrap_seen = true;
  } else if (name == "wp:wrapPolygon") {
    if (auto edited = attr_value(tag, "edited")) r.extra["polyEdited"] = json_string(*edited);
  } else if (name == "wp:start" || name == "wp:lineTo") {
    r.points.emplace_back(point_coordinate(tag, "x"), point_coordinate(tag, "y"));
  }
}

void anchor_reader_text(AnchorReader& r, std::string_view text) {
  // The target is used up by the first text after its tag, so the whole text of an element has to
  // arrive in one call. Later text, such as the white space between elements, then finds no target
  // and changes nothing.
  const auto target = std::exchange(r.target, AnchorReader::Target::None);
  if (target == AnchorReader::Target::None || r.axis == AnchorReader::Axis::None) return;
  const std::string_view trimmed = trim(text);
  if (target == AnchorReader::Target::PercentOffset || target == AnchorReader::Target::PercentSize) {
    // Kept as written, checked where it is used; the absolute fallback stays beside it.
    const bool h = r.axis == AnchorReader::Axis::H;
    const std::string key = target == AnchorReader::Target::PercentOffset ? (h ? "pctPosH" : "pctPosV")
                                                                         : (h ? "pctWidth" : "pctHeight");
    const std::string from = target == AnchorReader::Target::PercentOffset ? axis_pos(r).from : r.size_from;
    // Kept as a pair of strings, for example ["page","50000"], which relative_length takes apart.
    // A value that is no integer in range is dropped, and the absolute offset or extent stands
    // alone.
    if (is_coordinate(trimmed)) r.extra[key] = '[' + json_string(from) + ',' + json_string(trimmed) + ']';
    if (target == AnchorReader::Target::PercentSize) r.axis = AnchorReader::Axis::None;
  } else if (target == AnchorReader::Target::Align) {
    axis_pos(r).align = std::string(trimmed);
  } else {
    auto number = parse_f64_text(trimmed);
    axis_pos(r).offset = number && std::isfinite(*number) ? *number / kEmuPerPx : 0;
  }
}

std::optional<Wrap> anchor_reader_end(AnchorReader& r, std::string_view name) {
  if (name == "wp:align" || name == "wp:posOffset" || name == "wp14:pctPosHOffset" || name == "wp14:pctPosVOffset" ||
      name == "wp14:pctWidth" || name == "wp14:pctHeight") {
    // An empty element brings no text to use up the target, so its end clears it; otherwise the
    // next text in the drawing would be stored as its value.
    r.target = AnchorReader::Target::None;
    if (name == "wp14:pctWidth" || name == "wp14:pctHeight") r.axis = AnchorReader::Axis::None;
    return std::nullopt;
  }
  if (name == "wp:positionH" || name == "wp:positionV") {
    r.axis = AnchorReader::Axis::None;
    return std::nullopt;
  }
  if (name == "wp:anchor" && r.in_anchor) {
    // The state is moved out and the reader reset in one step. With in_anchor false again, start
    // tags outside an anchor are ignored.
    AnchorReader taken = std::exchange(r, AnchorReader{});
    return finished(std::move(taken.wrap), taken.points, std::move(taken.extra), taken.wrap_seen, taken.behind_doc);
  }
  return std::nullopt;
}

std::optional<Wrap> anchor_reader_finish(const AnchorReader& r) {
  if (!r.in_anchor) return std::nullopt;
  // The wrap and the settings are copied into the parameters of `finished`, which is what leaves
  // the reader as it was and able to go on.
  return finished(r.wrap, r.points, r.extra, r.wrap_seen, r.behind_doc);
}

// ---------------------------------------------------------------- placement in percentages

namespace {

constexpr double kPxPerMm = 96.0 / 25.4;

// The length a percentage of `from` is taken of, in CSS pixels; none for a base Word does
// not measure so (a paragraph, a line, a character: their offsets stay absolute).
std::optional<double> relative_base(std::string_view from, bool horizontal, const Page& page) {
  // The margins are held as top, right, bottom, left in millimetres, and a missing one counts as
  // 25. On a page 210 wide with side margins of 25, "margin" gives 160 mm, about 604.7 pixels.
  const auto margin = [&](std::size_t i) { return i < page.margins.size() ? static_cast<double>(page.margins[i]) : 25.0; };
  const double page_len = horizontal ? page.widthMm : page.heightMm;
  const double before = horizontal ? margin(3) : margin(0);
  const double after = horizontal ? margin(1) : margin(2);
  double mm = 0;
  if (from == "page") mm = page_len;
  else if (from == "margin") mm = page_len - before - after;
  else if (from == "leftMargin" || from == "topMargin" || from == "insideMargin") mm = before;
  else if (from == "rightMargin" || from == "bottomMargin" || from == "outsideMargin") mm = after;
  else return std::nullopt;
  // Margins that together exceed the page leave a negative length; no base is given then, and the
  // absolute values stay.
  if (!std::isfinite(mm) || mm < 0) return std::nullopt;
  return mm * kPxPerMm;
}

// A kept [from, thousandths] pair as a length in CSS pixels.
std::optional<double> relative_length(const json::Value* pair, bool horizontal, const Page& page) {
  const json::Value* from = item(pair, 0);
  const json::Value* value = item(pair, 1);
  if (!from || !from->is_string() || !value || !value->is_string()) return std::nullopt;
  const auto n = parse_decimal<std::int64_t>(value->as_string(), true);
  const auto base = relative_base(from->as_string(), horizontal, page);
  if (!n || !base) return std::nullopt;
  // 100000 stands for the whole base: 50000 of a page 210 mm wide is half of about 793.7 pixels,
  // so about 396.9.
  return *base * static_cast<double>(*n) / 100000.0;
}

}  // namespace

bool place_relative(Wrap& wrap, float& width_px, float& height_px, const Page& page) {
  // A cheap test for a key that begins with pct, which spares the JSON parse for wraps without
  // percentages.
  if (wrap.extra.find("\"pct") == std::string::npos) return false;
  auto read = json::parse(wrap.extra);
  if (!read || !read->is_object()) return false;
  bool any = false;
  // An offset counts from its own base (the axis's relativeFrom); an aligned axis keeps its alignment.
  for (const auto& [key, horizontal] : {std::pair{"pctPosH", true}, {"pctPosV", false}}) {
    Pos& pos = horizontal ? wrap.h : wrap.v;
    const json::Value* pair = read->find(key);
    const json::Value* from = item(pair, 0);
    // The kept pair counts just while its base is still the one the position names; once `from`
    // differs, the percentage no longer describes this offset.
    if (!pos.align.empty() || !from || !from->is_string() || from->as_string() != pos.from) continue;
    if (auto px = relative_length(pair, horizontal, page)) {
      pos.offset = *px;
      any = true;
    }
  }
  // A size of 0 leaves the extent Word wrote: Word reads it so.
  for (const auto& [key, horizontal] : {std::pair{"pctWidth", true}, {"pctHeight", false}}) {
    auto px = relative_length(read->find(key), horizontal, page);
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    // Above a million pixels the extent is left alone too.
    if (!px || !(*px > 0) || *px > 1e6) continue;
    (horizontal ? width_px : height_px) = static_cast<float>(*px);
    any = true;
  }
  return any;
}

// ---------------------------------------------------------------- VML placement

namespace {

// One property of a VML style, trimmed; none when absent.
std::optional<std::string_view> style_property(std::string_view style, std::string_view name) {
  // Names are compared exactly, case included, and the value is a view into `style`. For
  // "left:1px;top:2px;left:3px" and the name "left" the result is "3px"; "left:" gives an empty
  // view, not none.
  std::optional<std::string_view> found;
  while (!style.empty()) {
    const std::size_t semi = style.find(';');
    const std::string_view piece = style.substr(0, semi);
    style = semi == std::string_view::npos ? std::string_view{} : style.substr(semi + 1);
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;
    if (trim(piece.substr(0, colon)) == name) found = trim(piece.substr(colon + 1));  // the last one counts
  }
  return found;
}

// VML's names of what a position is measured from, as DrawingML's.
std::string vml_from(std::string_view relative, bool horizontal) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kNames = {{
      {"margin", "margin"},
      {"page", "page"},
      {"char", "character"},
      {"line", "line"},
      {"left-margin-area", "leftMargin"},
      {"right-margin-area", "rightMargin"},
      {"top-margin-area", "topMargin"},
      {"bottom-margin-area", "bottomMargin"},
      {"inner-margin-area", "insideMargin"},
      {"outer-margin-area", "outsideMargin"},
  }};
  for (const auto& [vml, drawing] : kNames)
    if (relative == vml) return std::string(drawing);
  return horizontal ? "column" : "paragraph";  // "text", or nothing said
}

// An alignment word from the list takes precedence, and the lengths are then not read. Otherwise
// the margin and the plain property add up: "margin-left:9pt;left:4px" gives 12 + 4 = 16 pixels. A
// length that cannot be read adds nothing.
Pos vml_pos(std::string_view style, bool horizontal) {
  Pos pos;
  const auto relative = style_property(style, horizontal ? "mso-position-horizontal-relative" : "mso-position-vertical-relative");
  pos.from = vml_from(relative.value_or(""), horizontal);
  const std::string_view align = style_property(style, horizontal ? "mso-position-horizontal" : "mso-position-vertical").value_or("");
  if (align == "left" || align == "center" || align == "right" || align == "inside" || align == "outside" ||
      align == "top" || align == "bottom")
    pos.align = std::string(align);
  if (pos.align.empty()) {
    double at = 0;
    for (std::string_view name : horizontal ? std::array<std::string_view, 2>{"margin-left", "left"}
                                            : std::array<std::string_view, 2>{"margin-top", "top"})
      if (auto v = style_property(style, name))
        if (auto n = vml_length_px(*v)) at += *n;
    pos.offset = at;
  }
  return pos;
}

}  // namespace

std::optional<double> vml_length_px(std::string_view text) {
  text = trim(text);
  static constexpr std::array<std::pair<std::string_view, double>, 6> kUnits = {
      {{"pt", 96.0 / 72.0}, {"in", 96.0}, {"cm", 96.0 / 2.54}, {"mm", 96.0 / 25.4}, {"pc", 16.0}, {"px", 1.0}}};
  double scale = 1.0;
  for (const auto& [unit, factor] : kUnits)
    if (text.ends_with(unit)) {
      // One unit is removed at most, and the rest is trimmed again so that "12 pt" reads like
      // "12pt": 12 * 96 / 72 = 16 pixels.
      text.remove_suffix(unit.size());
      scale = factor;
      break;
    }
  auto n = parse_f64_text(trim(text));
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return *n * scale;
}

std::optional<Wrap> vml_wrap(std::string_view style) {
  if (style_property(style, "position") != std::optional<std::string_view>("absolute")) return std::nullopt;
  Wrap wrap;
  const auto z = style_property(style, "z-index");
  // The sign is read from the text without parsing the number, so its size does not matter.
  wrap.mode = z && z->starts_with('-') ? "behind" : "front";
  // Unsaid, Word keeps 9pt beside a VML shape and nothing above or below it.
  auto dist = [&](std::string_view name, double unsaid) {
    auto v = style_property(style, name);
    auto n = v ? vml_length_px(*v) : std::nullopt;
    // A distance that is present but unreadable falls back like a missing one. The side default of
    // 12 is the 9pt in pixels: 9 * 96 / 72.
    return n.value_or(unsaid);
  };
  wrap.dist = {dist("mso-wrap-distance-top", 0), dist("mso-wrap-distance-bottom", 0),
               dist("mso-wrap-distance-left", 12), dist("mso-wrap-distance-right", 12)};
  wrap.h = vml_pos(style, true);
  wrap.v = vml_pos(style, false);
  return wrap;
}

// Any other type leaves mode and side as vml_wrap set them. "topAndBottom" clears the side, as no
// text runs beside the shape.
void vml_wrap_type(Wrap& wrap, std::string_view type, std::string_view side) {
  if (type == "square" || type == "tight" || type == "through") {
    wrap.mode = std::string(type);
    wrap.side = side == "left" || side == "right" || side == "largest" ? std::string(side) : std::string("both");
  } else if (type == "topAndBottom") {
    wrap.mode = "top-bottom";
    wrap.side.clear();
  }
}

// ---------------------------------------------------------------- writing

std::int64_t round_to_i64(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);  // halves away from zero
  // As a double this literal is 2^63, one more than the largest 64-bit value, so the comparison
  // must include equality: casting 2^63 itself would be undefined.
  if (rounded >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (rounded <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

// Half a pixel is 4762.5 EMU and becomes 4763; minus half a pixel becomes -4763.
std::int64_t px_to_emu(double px) { return round_to_i64(px * kEmuPerPx); }

bool is_wrap_mode(std::string_view mode) {
  return mode == "square" || mode == "tight" || mode == "through" || mode == "top-bottom" || mode == "behind" ||
         mode == "front";
}

// A set alignment wins over the offset, and just one of the two is written. `element` and
// `default_from` go in unescaped, so they have to be plain names.
std::string write_position_xml(std::string_view element, const Pos& pos, std::string_view default_from) {
  const std::string from = pos.from.empty() ? std::string(default_from) : escape_xml_text(pos.from);
  const std::string inner = !pos.align.empty()
                                ? "<wp:align>" + escape_xml_text(pos.align) + "</wp:align>"
                                : "<wp:posOffset>" + std::to_string(px_to_emu(pos.offset)) + "</wp:posOffset>";
  return "<wp:" + std::string(element) + " relativeFrom=\"" + from + "\">" + inner + "</wp:" + std::string(element) +
         ">";
}

std::string write_anchor_xml(const Wrap& wrap, double width_px, double height_px, std::string_view doc_pr,
                             std::string_view graphic) {
  json::Value parsed;
  if (!wrap.extra.empty())
    if (auto read = json::parse(wrap.extra); read && read->is_object()) parsed = std::move(*read);
  // With `extra` empty, unparsable or no object, each lookup gives null and the defaults are
  // written; bad settings cost their own values, not the anchor.
  auto member = [&](std::string_view key) { return parsed.is_object() ? parsed.find(key) : nullptr; };

  const std::string behind = wrap.mode == "behind" ? "1" : "0";
  const json::Value* xy = member("simplePosXY");
  const std::string sx = kept_value(item(xy, 0), is_coordinate, "0");
  const std::string sy = kept_value(item(xy, 1), is_coordinate, "0");

  std::string effect = "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>";
  if (const json::Value* e = member("effect"); e && e->is_array())
    effect = "<wp:effectExtent l=\"" + kept_value(item(e, 0), is_coordinate, "0") + "\" t=\"" +
             kept_value(item(e, 1), is_coordinate, "0") + "\" r=\"" + kept_value(item(e, 2), is_coordinate, "0") +
             "\" b=\"" + kept_value(item(e, 3), is_coordinate, "0") + "\"/>";

  std::string wrap_element;
  if (wrap.mode == "square")
    wrap_element = "<wp:wrapSquare wrapText=\"" + side_word(wrap.side) + "\"/>";
  else if (wrap.mode == "tight" || wrap.mode == "through")
    wrap_element = polygon_element(wrap.mode == "tight" ? "wrapTight" : "wrapThrough", wrap.side, member("poly"),
                                   member("polyEdited"));
  else if (wrap.mode == "top-bottom")
    wrap_element = "<wp:wrapTopAndBottom/>";
  else
    wrap_element = "<wp:wrapNone/>";

  std::string out = "<wp:anchor distT=\"" + std::to_string(px_to_emu(wrap.dist[0])) + "\" distB=\"" +
                    std::to_string(px_to_emu(wrap.dist[1])) + "\" distL=\"" + std::to_string(px_to_emu(wrap.dist[2])) +
                    "\" distR=\"" + std::to_string(px_to_emu(wrap.dist[3])) + "\" simplePos=\"" +
                    kept_value(member("simplePos"), is_xsd_boolean, "0") + "\" relativeHeight=\"" +
                    kept_value(member("relativeHeight"), is_unsigned_int, "251658240") + "\" behindDoc=\"" + behind +
                    "\" locked=\"" + kept_value(member("locked"), is_xsd_boolean, "0") + "\" layoutInCell=\"" +
                    kept_value(member("layoutInCell"), is_xsd_boolean, "1") + "\" allowOverlap=\"" +
                    kept_value(member("allowOverlap"), is_xsd_boolean, "1") + "\">";
  // The schema fixes the order of the children, so the pieces from here to the graphic must not be
  // rearranged. This element is separate from the simplePos attribute above, which says whether
  // its point is used.
  out += "<wp:simplePos x=\"" + sx + "\" y=\"" + sy + "\"/>";
  out += write_position_xml("positionH", wrap.h, "column");
  out += write_position_xml("positionV", wrap.v, "paragraph");
  out += "<wp:extent cx=\"" + std::to_string(px_to_emu(width_px)) + "\" cy=\"" + std::to_string(px_to_emu(height_px)) +
         "\"/>";
  out += effect;
  out += wrap_element;
  out += doc_pr;
  out += "<wp:cNvGraphicFramePr/>";
  out += graphic;
  out += "</wp:anchor>";
  return out;
}

// The order of the name list decides the output, not that of the input. Each name appears once at
// most, with its first valid pair: an invalid tblpX followed by a valid one yields the second.
std::vector<TextPair> collect_float_attrs(const std::vector<TextPair>& pairs) {
  std::vector<TextPair> out;
  for (std::string_view name : {"leftFromText", "rightFromText", "topFromText", "bottomFromText", "vertAnchor",
                                "horzAnchor", "tblpXSpec", "tblpX", "tblpYSpec", "tblpY", "overlap"})
    for (const auto& pair : pairs)
      if (pair.first == name && is_valid_float_attribute(pair.first, pair.second)) {
        out.push_back(pair);
        break;
      }
  return out;
}

}  // namespace quelt::docx

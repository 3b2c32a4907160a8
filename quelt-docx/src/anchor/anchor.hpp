// Floating placement: how a picture, chart, text box or table stands on the page and
// how text wraps around it (wp:anchor, a floating table's position).
//
// Reading: an `AnchorReader` follows the events of one drawing and collects its
// wp:anchor into a `Wrap`: the mode, side, distances and positions the page shows, and
// Word's other anchor settings as compact JSON in `extra` (keys in byte order), so the
// writer can put the anchor back as it came. Names are compared with their prefixes
// as written ("wp:anchor"); EMU become CSS pixels at 9525 a pixel, fractions kept.
//
// Writing: `write_anchor_xml` builds the wp:anchor element from a `Wrap`; every kept
// value from `extra` is checked against its schema type (booleans, unsigned and
// coordinate integers) and replaced by Word's default when it does not fit. The writer's
// own floating blocks are written in export/anchors.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

inline constexpr double kEmuPerPx = 9525.0;
inline constexpr std::int64_t kEmuPerTwip = 635;
// A text width below this many twips (also a negative one) limits extents as this.
inline constexpr std::int64_t kMinTextWidthTwips = 720;

// ---- reading ---------------------------------------------------------------------

struct AnchorReader {
  enum class Target : std::uint8_t { None, Align, Offset, PercentOffset, PercentSize };
  enum class Axis : std::uint8_t { None, H, V };
  Wrap wrap;
  std::vector<std::pair<std::int64_t, std::int64_t>> points;
  std::map<std::string, std::string> extra;  // key -> JSON value text
  Target target = Target::None;
  Axis axis = Axis::None;
  bool in_anchor = false;
  bool behind_doc = false;
  bool wrap_seen = false;
  std::string size_from;  // relativeFrom of the wp14:sizeRelH or sizeRelV being read
};

// A start tag or empty element (an empty one is then also given to the end).
void anchor_reader_start(AnchorReader& reader, const XmlEvent& tag);
// Character data, already unescaped.
void anchor_reader_text(AnchorReader& reader, std::string_view text);
// An end tag; the finished `Wrap` at the end of wp:anchor (the reader is then empty).
std::optional<Wrap> anchor_reader_end(AnchorReader& reader, std::string_view name);
// The `Wrap` as it would be finished now; the reader is not changed.
std::optional<Wrap> anchor_reader_finish(const AnchorReader& reader);

// Word 2010's placement and size in thousandths of a percent (wp14:pctPosHOffset,
// pctPosVOffset, pctWidth, pctHeight), kept in `extra` by the reader: with the page of the
// drawing's section, the offsets become CSS pixels from their `from` and the size replaces
// the extent, as Word lays such shapes out. False when the wrap holds none of them.
bool place_relative(Wrap& wrap, float& width_px, float& height_px, const Page& page);

// ---- VML placement -----------------------------------------------------------------

// A VML length ("12pt", "0.5in", "1cm", "3mm", "2pc", "4px"; a bare number as pixels) in CSS pixels.
std::optional<double> vml_length_px(std::string_view text);
// The place of a VML shape from its style: none unless it is placed absolutely. Its mode
// is "front" ("behind" with a negative z-index) until the shape's w10:wrap says otherwise.
std::optional<Wrap> vml_wrap(std::string_view style);
// A w10:wrap's type and side on such a wrap (type "none" keeps it behind or in front).
void vml_wrap_type(Wrap& wrap, std::string_view type, std::string_view side);

// ---- writing ---------------------------------------------------------------------

// Pixels to EMU: rounded half away from zero, NaN 0, beyond the range the nearest limit.
std::int64_t px_to_emu(double px);
// A 64-bit value rounded the same way.
std::int64_t round_to_i64(double value);

// The wp:positionH or wp:positionV element ("positionH" / "positionV").
std::string write_position_xml(std::string_view element, const Pos& pos, std::string_view default_from);
// The whole wp:anchor element; docPr and graphic are complete elements put in unchanged.
std::string write_anchor_xml(const Wrap& wrap, double width_px, double height_px, std::string_view doc_pr,
                             std::string_view graphic);
// True for the six wrap modes a floating drawing has.
bool is_wrap_mode(std::string_view mode);

// The pairs of a floating table's position that are valid, in the writer's order.
std::vector<TextPair> collect_float_attrs(const std::vector<TextPair>& pairs);

}  // namespace quelt::docx

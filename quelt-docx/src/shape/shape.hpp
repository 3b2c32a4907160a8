// Drawings of a Word file: pictures, text boxes and the shapes, groups and canvases
// the editor does not edit, and the theme colours their previews use.
//
// Reading: the body reader hands every drawing element to this module. A w:drawing
// or w:pict of a body paragraph holding a Word 2010 shape, group or canvas, or a VML
// shape without a picture, is offered whole: it is cut out of the part (from its own
// "<", whatever attributes its start tag has), kept as its XML with the namespaces it
// uses and its relationships, and shown through an SVG preview. Everything else is
// read element by element: pictures become "image" blocks or picture runs, text boxes
// take their anchor's wrap and their size.
//
// Pictures: each picture part is read and encoded once per import, and all pictures
// of an import draw on one byte budget (`kPictureBudget`); past it a picture is left
// out and counted for a notice. Sizes from the file count only when finite.
//
// Writing: a kept drawing goes back as the XML it came with; its media parts are added
// to the export and its relationship ids rewritten to the new ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "anchor/anchor.hpp"
#include "model/model.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

struct BodyState;
struct ExportRels;
struct MediaEntry;
using MediaList = std::vector<MediaEntry>;

// Base64 text of the pictures one import may bring in, all uses counted.
inline constexpr std::uint64_t kPictureBudget = 512ull << 20;
// A kept drawing's XML, and how deep it may nest.
inline constexpr std::size_t kMaxKeptDrawingBytes = 4u << 20;
inline constexpr std::size_t kMaxKeptDrawingDepth = 128;
// Media bytes one kept drawing may carry.
inline constexpr std::uint64_t kMaxDrawingMediaBytes = 32ull << 20;

// One picture part as the import read it.
struct ReadPicture {
  std::string mime;
  std::string data;  // base64
  std::optional<std::pair<float, float>> natural;  // metafiles only
  std::string preview;  // a drawable stand-in for a picture the page cannot show, when one could be made
  // A part left unread because its declared size is past what the budget had left: the
  // base64 size it would take (data stays empty).
  std::uint64_t unread_size = 0;
  // A PNG, JPEG or GIF whose header gives more than kMaxPicturePixels: left out, not encoded.
  bool too_many_pixels = false;
};

// The pixels one picture may say it holds: what decoding it at four bytes a pixel takes
// stays within 512 MiB.
inline constexpr std::uint64_t kMaxPicturePixels = (512ull << 20) / 4;
// The pixels a PNG, JPEG or GIF says it holds in its header; none for other bytes or a
// header that cannot be read.
std::optional<std::uint64_t> declared_pixels(std::string_view bytes);

// The picture budget of the imports this thread starts from now on (tests make it small).
void set_picture_budget(std::uint64_t bytes);
std::uint64_t picture_budget();

struct DrawingContext;

// How a text box fits its text, as the block's `boxFit`, `boxNoWrap` and `boxInsets`.
struct BoxLook {
  bool known = false;
  std::string fit;
  bool no_wrap = false;
  std::vector<float> insets;
};

// A text box's paint, as the block's `boxFill`, `boxLine`, `boxLineWidth` and `boxAnchor`.
struct BoxPaint {
  bool known = false;
  std::string fill;  // six hex digits or "none"
  std::string line;
  float line_px = 0;
  std::string anchor;
};

// What the body reader keeps while it reads drawings.
struct DrawingState {
  enum class Vml : std::uint8_t { None, Open, Used };
  AnchorReader anchor;
  std::optional<std::pair<float, float>> pending_size;
  std::optional<std::string> pending_alt;
  // An inline drawing's effect extent; a floating one keeps its own in its wrap.
  std::optional<std::array<std::int32_t, 4>> pending_effect;
  // The effect extents of the line's pictures waiting in their paragraph's blocks, by block;
  // a picture alone in its paragraph stays a block and keeps none.
  std::vector<std::pair<std::size_t, std::array<std::int32_t, 4>>> slot_effects;
  Vml vml = Vml::None;
  bool crop_ready = false;
  bool turn_ready = false;
  // A DrawingML picture read, its pic:spPr (and outline) still to come.
  bool line_ready = false;
  std::size_t offered_end = 0;
  bool whole_off = false;
  // The outermost open text box.
  std::optional<Wrap> textbox_wrap;
  std::pair<float, float> textbox_size{0, 0};
  // The open VML shape's place on the page (an absolutely placed one), and how its text box
  // fits its text (v:textbox comes before the shape's w10:wrap).
  std::optional<Wrap> vml_wrap;
  BoxLook vml_look;
  BoxPaint vml_paint;
  // The paint of the open drawing's Word 2010 shape, read at its wps:wsp.
  BoxPaint wsp_paint;
  // Open v:group elements: a shape inside one is placed in the group's own coordinates.
  std::uint32_t vml_groups = 0;
  // The open drawing is a group or canvas: its extent is the whole group's, not a box's.
  bool drawing_group = false;
  // The text box the open drawing made, in the blocks waiting after its paragraph: its
  // wps:bodyPr and w10:wrap come after its text.
  std::optional<std::size_t> box_at;
  bool box_from_vml = false;
  // The picture an absolutely placed VML shape made, in its paragraph's blocks.
  std::optional<std::size_t> vml_picture_at;
  // Picture parts by name, read once (none: the part could not be read).
  std::unordered_map<std::string, std::shared_ptr<const ReadPicture>> pictures;
  std::uint64_t picture_bytes = 0;
  std::uint64_t picture_budget = quelt::docx::picture_budget();
  // Kept drawings: the bytes of pictures they may still carry, and what every drawing
  // of the part shares (root namespaces, relationships, theme), read at the first offer.
  std::uint64_t drawing_budget = 0x10000000;
  std::shared_ptr<DrawingContext> context;
};

// A relationship of the main part as the drawing reader needs it.
struct ShapeRelTarget {
  std::string type;
  std::string target;
  bool external = false;
};
using ShapeRels = std::vector<std::pair<std::string, ShapeRelTarget>>;
ShapeRels read_shape_rels(std::string_view rels_xml);
// The theme's colour scheme (dk1, lt1, dk2, lt2, accent1..6, hlink, folHlink), then its
// custom colours, at most kMaxSchemeColours in all.
inline constexpr std::size_t kMaxSchemeColours = 64;
std::vector<std::pair<std::string, std::string>> read_theme_colours(std::optional<std::string_view> theme_xml);

// A w:drawing or w:pict of a body paragraph offered whole as one shape; true when the
// drawing reader took it (the body loop then goes on after its end tag).
bool offer_drawing(BodyState& s, const XmlEvent& e);
// Drawing, picture, chart and object elements read one by one.
bool drawing_start(BodyState& s, const XmlEvent& e, bool empty);
void drawing_end(BodyState& s, std::string_view name);
// Every event while an anchor is open, and the start of each wp:anchor.
void drawing_anchor_event(BodyState& s, const XmlEvent& e);
// The start of the outermost text box's content: it takes the anchor and the size.
void textbox_opening(BodyState& s);
// The finished text box takes the wrap and size of its start.
void textbox_placement(BodyState& s, Block& box);
// The text box just made waits at `at` in the blocks after its paragraph.
void textbox_made(BodyState& s, std::size_t at);
// The end of a w:drawing or w:pict: what it made is settled.
void drawing_closed(BodyState& s);
// At the end of a body paragraph, before its own block is made: pictures that stood in
// its line go back into its runs when it has text; `caption` keeps them out.
void settle_line_pictures(BodyState& s, bool caption);


// ---- pictures and drawings of a header or footer part ----------------------------------

// What the header and footer reader keeps for its pictures, from the start of a part.
struct FurniturePictures {
  std::optional<std::size_t> picture_index;  // the last picture in the pending blocks
  bool crop_may_follow = false;
  bool rotation_may_follow = false;
  float extent_w = 0, extent_h = 0;
  bool extent_seen = false;
  std::optional<std::string> description;
  std::size_t scan_mark = 0;  // drawings ending at or before it are not cut out again
  // The placement of the floating drawing being read for its pictures: its first picture floats so.
  std::optional<Wrap> anchor_wrap;
};
// A picture part by relationship id: its type and its bytes in base64.
using FurnitureMedia = std::function<std::optional<std::pair<std::string, std::string>>(std::string_view rel_id)>;
// A fragment of the part as a "shape" block, or none.
using FurnitureShape = std::function<std::optional<Block>(std::string_view fragment)>;

// wp:extent, wp:docPr, a:blip, v:imagedata, a:srcRect and a:xfrm of a header or footer part;
// pictures go to `pending` as "image" blocks. False for any other element.
bool furniture_picture_element(FurniturePictures& st, std::vector<Block>& pending, const XmlEvent& tag,
                               const FurnitureMedia& media);
// A w:drawing or w:pict start tag (just read by `reader` over `text`) offered whole: true when
// `shape` took it (the reader then stands after its end tag and the block is pending). The
// drawing is cut from its own "<", whatever attributes its start tag carries.
bool furniture_drawing_cut(FurniturePictures& st, std::vector<Block>& pending, XmlReader& reader, std::string_view text,
                           const XmlEvent& start, const FurnitureShape& shape);

// A kept drawing of the body as the XML it came with.
std::string write_kept_drawing(const Block& block, ExportRels& rels, MediaList& media);

}  // namespace quelt::docx

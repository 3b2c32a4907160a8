// Drawings of a Word file, what neither the reader nor the writer needs to hold: the
// limits on pictures and kept drawings, the main part's relationships and the theme
// colours as the drawing reader reads them, and the pictures of header and footer parts.
//
// Pictures: all pictures of an import draw on one byte budget (`kPictureBudget`); past
// it a picture is left out and counted for a notice. The body's drawings are read in
// import/drawings, kept drawings written back in export/drawings.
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

// Base64 text of the pictures one import may bring in, all uses counted.
inline constexpr std::uint64_t kPictureBudget = 512ull << 20;
// A kept drawing's XML, and how deep it may nest.
inline constexpr std::size_t kMaxKeptDrawingBytes = 4u << 20;
inline constexpr std::size_t kMaxKeptDrawingDepth = 128;
// Media bytes one kept drawing may carry.
inline constexpr std::uint64_t kMaxDrawingMediaBytes = 32ull << 20;

// The pixels one picture may say it holds: what decoding it at four bytes a pixel takes
// stays within 512 MiB.
inline constexpr std::uint64_t kMaxPicturePixels = (512ull << 20) / 4;
// The pixels a PNG, JPEG or GIF says it holds in its header; none for other bytes or a
// header that cannot be read.
std::optional<std::uint64_t> declared_pixels(std::string_view bytes);

// The picture budget of the imports this thread starts from now on (tests make it small).
void set_picture_budget(std::uint64_t bytes);
std::uint64_t picture_budget();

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

}  // namespace quelt::docx

// What the body reader keeps while it reads drawings: the picture parts read once, the
// anchor and size of the open drawing, and the open text box's and VML shape's look.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "anchor/anchor.hpp"
#include "model/model.hpp"
#include "shape/kept.hpp"
#include "shape/shape.hpp"

namespace quelt::docx {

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

}  // namespace quelt::docx

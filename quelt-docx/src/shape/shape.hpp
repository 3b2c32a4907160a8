// Drawings of a Word file: the shapes, groups and canvases the editor does not edit,
// read whole and written back as the XML they came with, and the theme colours their
// previews use.
//
// Until this module lands, no drawing is taken (the body reader reads on inside it)
// and a kept drawing writes nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

struct BodyState;
struct ExportRels;
struct MediaEntry;
using MediaList = std::vector<MediaEntry>;

// A relationship of the main part as the drawing reader needs it.
struct ShapeRelTarget {
  std::string type;
  std::string target;
  bool external = false;
};
using ShapeRels = std::vector<std::pair<std::string, ShapeRelTarget>>;
ShapeRels read_shape_rels(std::string_view rels_xml);
// The theme's colour scheme (dk1, lt1, dk2, lt2, accent1..6, hlink, folHlink).
std::vector<std::pair<std::string, std::string>> read_theme_colours(std::optional<std::string_view> theme_xml);

// A w:drawing or w:pict of a body paragraph offered whole as one shape; true when the
// drawing reader took it (the body loop then goes on after its end tag).
bool offer_drawing(BodyState& s, const XmlEvent& e);
// Drawing, picture, chart and object elements read one by one.
bool drawing_start(BodyState& s, const XmlEvent& e, bool empty);
void drawing_end(BodyState& s, std::string_view name);

// A kept drawing of the body as the XML it came with.
std::string write_kept_drawing(const Block& block, ExportRels& rels, MediaList& media);

}  // namespace quelt::docx

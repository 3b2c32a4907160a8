#include "export/rels.hpp"
#include "import/body.hpp"
#include "shape/shape.hpp"

namespace quelt::docx {

ShapeRels read_shape_rels(std::string_view) { return {}; }
std::vector<std::pair<std::string, std::string>> read_theme_colours(std::optional<std::string_view>) { return {}; }

bool offer_drawing(BodyState&, const XmlEvent&) { return false; }

std::string write_kept_drawing(const Block&, ExportRels&, MediaList&) { return {}; }

}  // namespace quelt::docx

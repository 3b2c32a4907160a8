/*
 * Answers every drawing and theme query with an empty or false result, reading no argument and
 * keeping no state.
 */
#include "shape/shape.hpp"

#include "export/rels.hpp"
#include "import/body.hpp"

namespace quelt::docx {

ShapeRels read_shape_rels(std::string_view) { return {}; }
std::vector<std::pair<std::string, std::string>> read_theme_colours(std::optional<std::string_view>) { return {}; }

bool offer_drawing(BodyState&, const XmlEvent&) { return false; }
bool drawing_start(BodyState&, const XmlEvent&, bool) { return false; }
void drawing_end(BodyState&, std::string_view) {}

// Both lists stay as passed in, so no relationship or media entry comes from here.
std::string write_kept_drawing(const Block&, ExportRels&, MediaList&) { return {}; }

}  // namespace quelt::docx

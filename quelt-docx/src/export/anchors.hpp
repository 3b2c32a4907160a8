// Floating drawing blocks of an exported document: a text box goes to Word as a
// wp:anchor holding a Word 2010 shape with the box's content.
#pragma once

#include <cstdint>
#include <string>

#include "export/rels.hpp"
#include "export/state.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// A floating drawing block as a wp:anchor: a text box as a shape with its content.
std::string write_anchored_drawing(DocxExportState& state, const Block& block, std::int64_t width, ExportRels& rels, MediaList& media);

}  // namespace quelt::docx

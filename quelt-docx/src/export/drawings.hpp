// Drawings kept whole, written back to Word: the XML a kept drawing came with, its
// media parts added to the export and its relationship ids rewritten to the new ones.
#pragma once

#include <string>

#include "export/rels.hpp"
#include "export/state.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// A kept drawing of the body as the XML it came with.
std::string write_kept_drawing(DocxExportState& state, const Block& block, ExportRels& rels, MediaList& media);

}  // namespace quelt::docx

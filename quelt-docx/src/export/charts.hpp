// Charts written into a Word file: a chart kept from one goes back with its parts under
// new names, a chart made in the editor as a DrawingML chart whose part caches its values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/state.hpp"
#include "model/model.hpp"

namespace quelt::docx {

struct ExportRels;
struct MediaEntry;
using MediaList = std::vector<MediaEntry>;

// A kept chartEx chart as a run that offers the chart and its picture as the fallback;
// "" when the block has none that can be written.
std::string write_kept_chart(DocxExportState& state, const Block& block, const std::optional<Wrap>& wrap, std::int64_t width, ExportRels& rels,
                             MediaList& media);

// A chart as a DrawingML chart run: its kept parts when they pass, else the part written
// from its data; "" when it has neither.
std::string write_inline_chart(DocxExportState& state, const Block& block, const std::optional<Wrap>& wrap, std::int64_t width,
                               ExportRels& rels);

}  // namespace quelt::docx

// Charts kept from a Word file: the chart part with its relationships and the parts
// they name, written back as they came.
//
// Until this module lands, a kept chart writes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/model.hpp"

namespace quelt::docx {

struct ExportRels;
struct MediaEntry;
using MediaList = std::vector<MediaEntry>;

std::string write_kept_chart(const Block& block, const std::optional<Wrap>& wrap, std::int64_t width, ExportRels& rels,
                             MediaList& media);

}  // namespace quelt::docx

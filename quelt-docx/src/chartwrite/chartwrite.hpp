// Charts made in the editor written as DrawingML charts.
//
// Until this module lands, such a chart writes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/model.hpp"

namespace quelt::docx {

struct ExportRels;

std::string write_inline_chart(const Block& block, const std::optional<Wrap>& wrap, std::int64_t width,
                               ExportRels& rels);

}  // namespace quelt::docx

// Floating placement: how a picture, chart, text box or table stands on the page and
// how text wraps around it (wp:anchor, a floating table's position).
//
// Until this module lands, an anchored drawing writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/model.hpp"

namespace quelt::docx {

struct ExportRels;
struct MediaEntry;
using MediaList = std::vector<MediaEntry>;

// The pairs of a floating table's position that are valid, in the writer's order.
std::vector<TextPair> collect_float_attrs(const std::vector<TextPair>& pairs);

// A floating drawing block as a wp:anchor.
std::string write_anchored_drawing(const Block& block, std::int64_t width, ExportRels& rels, MediaList& media);

}  // namespace quelt::docx

#include "anchor/anchor.hpp"

#include "export/rels.hpp"
#include "model/value_texts.hpp"

namespace quelt::docx {

std::vector<TextPair> collect_float_attrs(const std::vector<TextPair>& pairs) {
  std::vector<TextPair> out;
  for (std::string_view name : {"leftFromText", "rightFromText", "topFromText", "bottomFromText", "vertAnchor",
                                "horzAnchor", "tblpXSpec", "tblpX", "tblpYSpec", "tblpY", "overlap"})
    for (const auto& pair : pairs)
      if (pair.first == name && is_valid_float_attribute(pair.first, pair.second)) {
        out.push_back(pair);
        break;
      }
  return out;
}

std::string write_anchored_drawing(const Block&, std::int64_t, ExportRels&, MediaList&) { return {}; }

}  // namespace quelt::docx

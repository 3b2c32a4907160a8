#include "chartkeep/chartkeep.hpp"

#include "export/rels.hpp"

namespace quelt::docx {

std::string write_kept_chart(const Block&, const std::optional<Wrap>&, std::int64_t, ExportRels&, MediaList&) {
  return {};
}

}  // namespace quelt::docx

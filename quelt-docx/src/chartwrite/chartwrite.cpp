/*
 * Gives back an empty string for any block and reads none of its arguments.
 */
#include "chartwrite/chartwrite.hpp"

#include "export/rels.hpp"

namespace quelt::docx {

std::string write_inline_chart(const Block&, const std::optional<Wrap>&, std::int64_t, ExportRels&) { return {}; }

}  // namespace quelt::docx

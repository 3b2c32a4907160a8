#include "cite/cite.hpp"

#include <chrono>

#include "cite/field_read.hpp"
#include "import/body.hpp"

namespace quelt::docx {

void finish_citations(BodyResult&, const container::ZipArchive&, Document&) {}

CitationContext make_citation_context(const Document& doc) {
  CitationContext context;
  context.style = doc.citationStyle;
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  context.nowMs = now.count() < 0 ? 0 : static_cast<std::uint64_t>(now.count());
  return context;
}

std::optional<CitationField> write_zotero_citation_field(const CitationContext&, const Run&) { return std::nullopt; }

std::expected<std::string, std::string> mint_ulid(std::uint64_t) {
  return std::unexpected(std::string("no identifiers can be made yet"));
}

}  // namespace quelt::docx

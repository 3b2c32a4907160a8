// Citations of a Word file: the citations part and style read on import, and each
// cited run written back as the citation plug-in's field.
//
// Until this module lands, no citation is read and a citation run is written as it is.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "model/model.hpp"
#include "quelt-container/src/zip.hpp"
#include "quelt-json/src/json.hpp"

namespace quelt::docx {

struct BodyResult;

// The citations part, the citation style and its notice.
void finish_citations(BodyResult& body, const container::ZipArchive& package, Document& doc);

struct CitationContext {
  std::string style;
  std::map<std::string, quelt::json::Value> works;  // the citations part's works by id
  std::uint64_t nowMs = 0;
};
CitationContext make_citation_context(const Document& doc);
// The citation's field instruction ("ADDIN ...") and, optionally, the text it shows;
// none leaves the run as it is.
struct CitationField {
  std::string cite;
  std::optional<std::string> shown;
};
std::optional<CitationField> write_zotero_citation_field(const CitationContext& context, const Run& run);
// Read from the field's instruction (cite/field_read.hpp).
bool is_endnote_cite_field(std::string_view instruction);
std::expected<std::string, std::string> mint_ulid(std::uint64_t ms);

}  // namespace quelt::docx

// Citations of a Word file, what the reader and the writer share: the ids of the works
// reference-manager fields cite and the document's citations part made from them, and each
// cited run's field instruction and JSON for writing back. The reader that turns citation
// fields into citation runs is import/citations.
//
// Reading: every citation field becomes one run showing Word's text, citing the works
// it names by the ids the citations part holds (a library id where the field names
// one, else a fresh ULID; one key, one id across the file).
//
// Writing: a kept field whose print still matches goes back byte for byte with the
// text Word showed; any other citation becomes a new "ADDIN ZOTERO_ITEM CSL_CITATION"
// field whose JSON carries one item per cited id.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cite/field_read.hpp"
#include "model/model.hpp"
#include "quelt-json/src/json.hpp"

namespace quelt::docx {

// Tab is the only control character an instruction kept for Word may hold: true for
// any other C0 or C1 control or DEL.
bool has_control_character(std::string_view text);

// ---- Import -----------------------------------------------------------------------------

// The works found in one import: those with data in the order their ids were given, and
// every key seen with its id.
struct FoundWorks {
  std::vector<std::pair<std::string, std::map<std::string, json::Value>>> works;
  std::map<std::string, std::string> ids;
};

// The ids one field cites, each once, in order of first appearance.
std::vector<std::string> assign_found_item_ids(FoundWorks& found, std::vector<FoundItem> items, std::uint64_t import_ms);
// The citations part of the found works (`at` is "%Y-%m-%dT%H:%M:%SZ"), or none without works.
std::optional<std::string> write_imported_citations_part(
    const std::vector<std::pair<std::string, std::map<std::string, json::Value>>>& works, std::uint64_t import_ms,
    std::string_view at);
// Base64 text with white space removed, when it is 1 to 200000 characters of the alphabet
// and "=".
std::optional<std::string> clean_base64_text(std::string_view text);

// What the body reader keeps about citations (held by BodyState and BodyResult).
struct CitationReading {
  FoundWorks found;
  std::uint64_t import_ms = 0;
  std::uint64_t data_bytes = 0;  // EndNote data kept so far
};
// A reading begun now (the notes are read before the body and hand theirs on to it).
std::shared_ptr<CitationReading> start_citation_reading();

// ---- Export -------------------------------------------------------------------------------

struct CitationContext {
  std::string style;
  std::map<std::string, quelt::json::Value> works;  // the citations part's works by id
  std::uint64_t nowMs = 0;
};
CitationContext make_citation_context(const Document& doc);
// The citation's field instruction ("ADDIN ...") and, when the kept field is reused, the
// text it shows.
struct CitationField {
  std::string cite;
  std::optional<std::string> shown;
};
std::optional<CitationField> write_zotero_citation_field(const CitationContext& context, const Run& run);
// One "citationItems" element per id of `cite` (white space between ids).
std::vector<json::Value> build_citation_items(std::string_view cite,
                                              const std::map<std::string, json::Value>& works,
                                              const std::map<std::string, Locator>& locators);
[[nodiscard]] std::expected<std::string, std::string> mint_ulid(std::uint64_t ms);

}  // namespace quelt::docx

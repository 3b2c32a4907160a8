// The citations part a document carries ("data/citations.json"): its records, their
// JSON form, and how it is built from the library and turned back into log entries.
// A document keeps its own copy of the works it cites, so its citations render without
// the library and can seed another one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record.hpp"
#include "replay.hpp"

namespace quelt::cite {

struct Provenance {
  std::string library;
  std::optional<std::string> name;
  std::string at;  // "YYYY-MM-DDTHH:MM:SSZ"
};

struct DocumentWork {
  std::string id;
  Hlc hlc;
  std::vector<Key> keys;
  ValueMap csl;
};

struct Citations {
  std::string format;
  std::string version;
  std::uint32_t schema = 0;
  Provenance resolved;
  std::vector<DocumentWork> works;
};

[[nodiscard]] std::expected<Citations, std::string> parse_citations_json(std::string_view text);
// Pretty form, members in declaration order, one line feed at the end.
std::string write_citations_part(const Citations& part);

// The part, or the reader's message / "this part says it is {}, which is not a citations part".
[[nodiscard]] CiteResult<Citations> read_citations_part(std::string_view text);
[[nodiscard]] CiteResult<Citations> document_work_from_library(const LibraryState& state, const std::vector<std::string>& ids,
                                                 Provenance provenance);
// The 20 CSL variables a part carries of a library work.
bool is_carried_variable(std::string_view name);
// The entries that adopt a carried work under its own id: its CSL variables (never
// the library's own fields), then its merged keys; each with its own stamp.
std::vector<Entry> document_work_entries(DocumentWork work, Hlc& clock, std::uint64_t now);
// The library's own field names, which a carried work never writes.
bool is_library_field(std::string_view name);

}  // namespace quelt::cite

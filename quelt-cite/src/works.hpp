// Writing works into the library: BibTeX imports (each entry a new work under a new
// ULID) and works a document carries (under the id the document uses). Each call
// writes one batch to this device's log, every entry with its own fresh stamp, after
// recording who writes this device's log.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "citations.hpp"
#include "store.hpp"

namespace quelt::cite {

// A larger BibTeX file is not imported: far beyond any bibliography people keep.
inline constexpr std::size_t kMaxBibtexBytes = 64u << 20;

struct ImportedWorks {
  std::vector<std::string> problems;                        // problem texts, in the reader's order
  std::vector<std::pair<std::string, std::string>> sources;  // (source id, new work id)
  std::uint64_t added = 0;
};

struct AddedWorks {
  std::vector<std::string> added;
  std::vector<std::string> restored;
  std::vector<std::pair<std::string, std::string>> refused;  // (work id, reason)
};

inline constexpr char kNotALibraryId[] = "its id cannot be a library id, so the document's citations could not point at it";
inline constexpr char kPurgedWork[] = "this library has purged that work for good, so it is not added again";

// The "date-added" text of a time: "YYYY-MM-DDTHH:MM:SSZ".
std::string date_added_text(std::uint64_t now);

[[nodiscard]] CiteResult<std::string> mint_work_entries(std::vector<Entry>& batch, Hlc& clock, const ValueMap& item,
                                          std::uint64_t now);
// `author` is the display name the user lets go into documents (none: no author entry).
[[nodiscard]] CiteResult<ImportedWorks> import_bibtex_into_library(const Library& library, std::string_view text, std::uint64_t now,
                                                     const std::optional<std::string>& author);
[[nodiscard]] CiteResult<AddedWorks> add_works_from_part(const Library& library, std::vector<DocumentWork> works, std::uint64_t now,
                                           const std::optional<std::string>& author);
[[nodiscard]] CiteResult<void> set_log_author(const Library& library, std::uint64_t now, const std::optional<std::string>& name);

}  // namespace quelt::cite

// The top of the DOCX reader: opening a Word file and the state every import starts from.
//
// Only five situations end an import with an error sentence: the file cannot be
// opened, it is not a ZIP package, the package breaks the import's limits, it has no
// readable word/document.xml, or that part's XML is broken. Everything else is met
// where it is found and told as an import notice.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docx_parts.hpp"
#include "quelt-container/src/zip.hpp"

namespace quelt::docx {

// An open Word package that passed the import's limits as a whole.
struct DocxPackage {
  container::ZipArchive zip;
  std::vector<std::string> entry_names;  // in the order of the ZIP directory
};

// Opens the file, checks its ZIP end records and directory, tells an older Word file
// or a password-protected one from other non-ZIP files, and checks the package
// against the import's limits.
std::expected<DocxPackage, std::string> open_docx_package(const std::string& path);

// Empties the per-thread records of the last import and loads the document language.
void reset_import_state(const container::ZipArchive& package);

// The theme part: the target of a relationship of the main part whose target holds
// "theme" in any case (of several, the one with the smallest id), resolved against
// "word"; nothing when there is none.
std::optional<std::string> theme_part_name(const RelTargets& document_rels);

// The error of a body whose XML is broken.
std::string not_readable_message(std::string_view path, std::string_view xml_error);

}  // namespace quelt::docx

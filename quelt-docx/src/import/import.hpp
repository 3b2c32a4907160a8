// The top of the DOCX reader: opening a Word file and the state every import starts from.
//
// Only six situations end an import with an error sentence: the file cannot be
// opened, it is not a ZIP package, the package breaks the import's limits, it holds one
// part name twice (in other letters), it has no readable word/document.xml, or that
// part's XML is broken. Everything else is met
// where it is found and told as an import notice.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/numbering.hpp"
#include "import/rels.hpp"
#include "model/model.hpp"
#include "quelt-container/src/zip.hpp"

namespace quelt::docx {

// Reads the Word file at `path` into a Document, with import notices that tell what
// came in changed or was left out; or one error sentence ("cannot open {}: {}", "not a
// .docx: {}", "{} was not opened: {}", "{} and {} are one part name written twice (letter
// case does not tell part names apart)", "no word/document.xml: this is not a Word
// document", "{} is not readable: {}"). Runs on the calling thread and resets the
// thread's import records first, so it must not be entered again on a thread that is
// already running an import.
[[nodiscard]] std::expected<Document, std::string> read_docx(const std::string& path);

// The title of an imported document: the text of the first paragraph block that has
// runs when it is not blank, else the file name without its last extension, else
// "Imported document".
std::string import_title(const std::vector<Block>& blocks, std::string_view path);

// The package-wide parts, each read once, as read_package_part gives them, and handed
// to every reader that needs them.
struct PackageTexts {
  std::optional<std::string> styles;
  std::optional<std::string> font_table;
  std::vector<FontClass> fonts;  // the font table's faces
  std::optional<std::string> main_rels;
  std::optional<std::string> numbering;
  std::optional<std::string> settings;
  std::optional<std::string> content_types;
};

// The parts read before the body that the body only looks things up in.
struct LookupParts {
  RelTargets document_rels;
  NumberingDefs numbering;
  RelTargets numbering_rels;
  std::optional<std::string> theme;
  ContentTypes content_types;
};
// Reads the main part's relationships, the numbering, the settings and the content types
// into `texts`, then the theme and, when the numbering has picture bullets, its
// relationships; and what the body looks up in them.
LookupParts read_lookup_parts(const container::ZipArchive& package, PackageTexts& texts,
                              std::string_view main_rels_name = "word/_rels/document.xml.rels");

// A package with no readable [Content_Types].xml has these.
ContentTypes empty_content_types();

// An open Word package that passed the import's limits as a whole.
struct DocxPackage {
  container::ZipArchive zip;
  std::vector<std::string> entry_names;  // in the order of the ZIP directory
};

// Opens the file, checks its ZIP end records and directory, tells an older Word file
// or a password-protected one from other non-ZIP files, and checks the package
// against the import's limits.
[[nodiscard]] std::expected<DocxPackage, std::string> open_docx_package(const std::string& path);

// Empties the per-thread records of the last import; then reads the style sheet and the
// font table, and loads the document language and the faces line heights fall back on
// from them.
PackageTexts reset_import_state(const container::ZipArchive& package);

// The theme part: the target of a relationship of the main part whose target holds
// "theme" in any case (of several, the one with the smallest id), resolved against
// "word"; nothing when there is none.
std::optional<std::string> theme_part_name(const RelTargets& document_rels);

// The error of a body whose XML is broken.
std::string not_readable_message(std::string_view path, std::string_view xml_error);

}  // namespace quelt::docx

// The Word writer: a `Document` of the interchange model becomes a DOCX package.
//
// Every part and the whole ZIP archive are built in memory, the finished archive is
// read back and checked, and only then written, in one write, to a fresh temporary
// file beside the target that is renamed over it. A failure anywhere leaves the file
// the person chose exactly as it was, and no temporary file behind.
//
// Failures are one sentence: the file write's own ("cannot write {path}: {reason}",
// "{path} is not a file path", "cannot write {path}: no free temporary name",
// "could not flush {path}: {reason}"), or "the Word file was not written, and the
// original is untouched: {reason}" for a package that fails its check or a document
// too large or too deeply nested to write.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "export/state.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// Blocks nest at most this deep (the model's own reading limit); a table's grid at
// most this wide, and all tables together at most this many cells and placeholders.
inline constexpr std::size_t kMaxExportGridColumns = 10000;
inline constexpr std::size_t kMaxExportGridEntries = 1000000;

// Writes the Word file at `target`; `export_time` is UTC "%Y-%m-%dT%H:%M:%SZ".
[[nodiscard]] std::expected<void, std::string> export_docx_to_path(const Document& doc, const std::filesystem::path& target,
                                                     std::string_view export_time);
[[nodiscard]] std::expected<void, std::string> write_docx_file(const std::filesystem::path& target, const Document& doc,
                                                 std::string_view export_time);

// One entry of the package, in the order it is stored.
struct PackageEntry {
  std::string name;
  std::string bytes;
};

// The whole package, checked: the archive's bytes.
[[nodiscard]] std::expected<std::string, std::string> write_docx_package(const Document& doc, std::string_view export_time);
// Its entries, in order, before they are archived.
struct BlockSpan;

// With `spans`, where each top-level block stands in word/document.xml (see BlockSpan).
[[nodiscard]] std::expected<std::vector<PackageEntry>, std::string> build_docx_entries(const Document& doc,
                                                                         std::string_view export_time,
                                                                         std::vector<BlockSpan>* spans = nullptr);
// The archive of the entries, read back and checked.
[[nodiscard]] std::expected<std::string, std::string> assemble_docx_package(const std::vector<PackageEntry>& entries);

// Refuses a document whose blocks nest deeper, or whose tables are larger, than the
// writer can carry (the reason, not yet wrapped).
[[nodiscard]] std::expected<void, std::string> check_export_bounds(const Document& doc);

// "the Word file was not written, and the original is untouched: {reason}"
std::string not_written_message(std::string_view reason);

// A part the writer makes itself, so a kept copy of it is never written.
bool is_regenerated_part(std::string_view name, const MediaList& media);
// The kept password-verifier attributes of w:documentProtection that pass their check.
std::string write_document_protection(const std::vector<TextPair>& kept);
// The settings part, or none when nothing asks for one.
std::optional<std::string> settings_text(const Document& doc);

}  // namespace quelt::docx

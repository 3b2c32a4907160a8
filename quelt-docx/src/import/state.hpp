// What one DOCX import keeps on its thread while it reads a package: the parts it
// consumed, the parts the package limits refused, the document's default language
// and the skipped fallback stretches of word/document.xml; and the limited reads of
// single parts that fill those records.
//
// An import runs all its readers on the thread that called it, so each import sees
// only its own records. The main reader resets them after the package passed its
// whole-package check and before it reads anything.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quelt-container/src/limits.hpp"
#include "quelt-container/src/zip.hpp"

namespace quelt::docx {

// The limits of every read of the import: parts 128 MiB, media 512 MiB, 2 GiB in all,
// 20,000 entries, 200 to 1 above 1 MiB.
extern const container::ArchiveLimits& IMPORT_LIMITS;

// A part left out because of its size or its compression ratio (PartTooLarge or
// RatioTooHigh).
using PartProblem = container::ArchiveLimitError;

// Part names the import consumed, read or refused ("word/styles.xml", no leading "/").
void clear_read_part_names();
void note_part_read(std::string_view name);
bool part_was_read(std::string_view name);
void forget_part_read(std::string_view name);
std::vector<std::string> read_part_names();  // sorted, for tests and the unread-parts walk

void clear_part_problems();
void push_part_problem(PartProblem problem);
std::optional<PartProblem> first_part_problem();
std::vector<PartProblem> take_part_problems();

// The default language from word/styles.xml ("" when unknown), as the import reads it
// when it starts.
void set_document_language(std::string tag);
// True unless the tag equals the document's language ("en-US" when unknown),
// ASCII letters compared without case.
bool differs_from_document_language(std::string_view tag);
// The document's language as the import set it; "" when it gave none.
const std::string& document_language();
// The w:val of the first w:lang inside w:docDefaults, by plain text search; "" when
// there is none or it is no language tag.
std::string doc_defaults_language(std::string_view styles_xml);

// Offsets (just after the start tag, just after the end tag) of the mc:Fallback
// elements whose content the body reader skipped.
void clear_fallback_marks();
void push_fallback_mark(std::uint64_t start, std::uint64_t end);
std::vector<std::pair<std::uint64_t, std::uint64_t>> copy_fallback_marks();
// The same for a header or footer part, by its name: the fallbacks it passed over.
void push_part_skip_mark(std::string_view part, std::uint64_t start, std::uint64_t end);
std::vector<std::pair<std::uint64_t, std::uint64_t>> copy_part_skip_marks(std::string_view part);

// One part's bytes within the import's limits, or nothing. A part that exists is
// noted as read, also when refused; a refusal for size or ratio becomes a problem.
std::optional<std::string> read_part_limited(const container::ZipArchive& package, std::string_view name);
// The same for an XML part, as UTF-8 text with canonical namespace prefixes.
std::optional<std::string> read_package_part(const container::ZipArchive& package, std::string_view name);

// The failure of an import whose word/document.xml gave nothing.
std::string not_word_document_message(std::string_view path);

// The main part as read_package_part reads it; when it gives nothing, the sentence
// that ends the import: the missing-part sentence, or "{path} was not opened: " with
// what is wrong with the part (too large, damaged, encrypted, packed in a way that
// cannot be unpacked, not UTF-8).
[[nodiscard]] std::expected<std::string, std::string> read_main_part(const container::ZipArchive& package, std::string_view name,
                                                       std::string_view path);

}  // namespace quelt::docx

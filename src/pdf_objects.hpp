// Work on printed PDF files through qpdf: joining the runs of pages printed on different
// papers into one file, cutting and counting pages, and writing the document's
// properties (the information dictionary and an XMP metadata stream).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlen {

// One range of pages, counted from 1, first <= last.
struct PageRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  bool operator==(const PageRange&) const = default;
};

// Joins the printed runs, in order, into one PDF 1.4 file at `target` (classic
// cross-reference table, one page tree, no structure tree; inherited page attributes
// written onto each page; the Info and Lang of the first run that has an Info).
// Sentences: "cannot read a printed run of pages: {}", "a printed page could not be
// read: {}", "cannot write {target}: {}".
[[nodiscard]] std::expected<void, std::string> join_printed_runs(const std::vector<std::string>& runs, const std::string& target);

// The number of pages. Sentence: "cannot read the PDF to count its pages: {}".
[[nodiscard]] std::expected<std::uint32_t, std::string> count_pdf_pages(const std::string& path);

// The number of pages of a file that reads whole, without repair: what a print must be to be
// taken. The reason otherwise (a file cut short has lost its trailer).
[[nodiscard]] std::expected<std::uint32_t, std::string> whole_pdf_pages(const std::string& path);

// Keeps only the pages some range asks for, in place (through "{path}.cut"); a file all
// of whose pages are asked for is left untouched. Answers the pages left.
[[nodiscard]] std::expected<std::uint32_t, std::string> cut_pdf_pages(const std::string& path, const std::vector<PageRange>& ranges);

// The document's properties as the export writes them.
struct PdfProperties {
  std::string producer;
  std::string modified;  // "%Y-%m-%dT%H:%M:%SZ"
  std::optional<std::string> title;
  std::optional<std::string> author;
  std::optional<std::string> last_saved_by;
  std::optional<std::string> created;
};

// The PDF's bytes with its properties written; or the reason they could not be.
[[nodiscard]] std::expected<std::string, std::string> stamp_pdf_metadata(std::string_view pdf, const PdfProperties& properties);

// How a text is written as a PDF string: its bytes when all printable ASCII, else FE FF
// and UTF-16BE.
std::string pdf_text_bytes(std::string_view text);

// The URI of the program's own XMP namespace.
std::string xmp_namespace();

}  // namespace tavlen

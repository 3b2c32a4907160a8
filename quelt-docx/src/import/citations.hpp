// The citation reader of a Word file: reference-manager fields read into citation runs,
// and after the body the document's citations part and style.
//
// The field is kept for writing back when its instruction is at most 64 KiB without
// control characters and EndNote data stays within 8000000 bytes in all. Works carried
// by the file travel in the citations part; the style comes from the file's
// reference-manager preferences when it is one of the built-in styles.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "cite/cite.hpp"
#include "cite/field_read.hpp"
#include "model/model.hpp"
#include "quelt-container/src/zip.hpp"

namespace quelt::docx {

struct BodyResult;
struct ImportCounts;

// The import's citation reading, started at the first citation field met.
CitationReading& citation_reading(std::shared_ptr<CitationReading>& held);

// The run of one citation field, at its end: `items` are those it and the citation
// fields nested in it named. `citation_run` makes it from `run` (its look) for the body
// and the notes alike, so one key keeps one id across the file.
Run citation_run(CitationReading& reading, ImportCounts& counts, Run run, std::string_view instruction,
                 std::string_view shown_text, std::string_view field_data, std::vector<FoundItem> items);

// After the body: the citations part, the citation style and its notice, and the print
// of every kept citation field of the blocks and notes.
void finish_citations(BodyResult& body, const container::ZipArchive& package, Document& doc);

}  // namespace quelt::docx

// The body reader: one pull loop over the events of word/document.xml that turns the
// body into the Document's blocks. The loop owns one `BodyState` (import/body_state),
// which every handler reads and changes; the handlers of runs, paragraphs, list items,
// tables, sections, drawings, charts, fields and review marks have modules of their own
// (import/runs, import/paragraphs, import/list_items, import/tables and so on).
//
// Contexts nest as the XML does: a paragraph holds runs; a text box (w:txbxContent)
// inside a run saves the paragraph around it and restores it at its end; a table sends
// the runs and paragraphs of its cells to the open cell. Elements the loop does not
// know are transparent: their children are read as if they stood in the parent. The
// property changes of tracked formatting (names ending in "PrChange",
// w:tblGridChange, w:numberingChange) are skipped whole.
//
// Limits: the XML reader holds at most 8192 open elements; tables nest as tables to 8
// levels (deeper ones come in as lines of text); at most 20,000 numbered-paragraph
// records; and the records the body makes (blocks, runs, cells, items) may take at
// most `kMaxBodyRecordBytes` by what they really hold (records, texts, lists), after which
// the rest of the body is not read and a notice says so.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "import/body_result.hpp"
#include "import/body_state.hpp"

namespace quelt::docx {

// Reads the body of word/document.xml; the error is "{path} is not readable: {reason}".
[[nodiscard]] std::expected<BodyResult, std::string> read_body(std::string_view document_xml, const BodyInputs& inputs,
                                                 ImportCounts& counts);

// The element the loop knows by this qualified name, or `BodyTag::Other`.
BodyTag body_tag(std::string_view name);

}  // namespace quelt::docx

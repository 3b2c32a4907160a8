// "word/footnotes.xml" and "word/endnotes.xml": the two separator notes, then every
// note of the kind with its number, its runs cut into paragraphs at line breaks and
// the reference mark in its first paragraph.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/rels.hpp"
#include "export/state.hpp"
#include "model/model.hpp"

namespace quelt::docx {

using NumberedNote = std::pair<std::uint32_t, const Note*>;

// `kind` "foot" for footnotes; anything else writes endnotes. The notes' links add their
// relationships to `rels`, the part's own.
std::string write_notes_part(const DocxExportState& state, std::string_view kind, const std::vector<NumberedNote>& notes,
                             ExportRels& rels);

}  // namespace quelt::docx

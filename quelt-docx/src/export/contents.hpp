// The writer of contents lists and reference lists: a "contents" or "bibliography" block
// goes back as its Word field, Word's own lines while the document's headings still make
// the same print, else a fresh list in a field Word fills again (the limits and checks
// are fields/contents').
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/state.hpp"
#include "fields/contents.hpp"
#include "model/model.hpp"
#include "model/value_texts.hpp"

namespace quelt::docx {

// ---- Writing -------------------------------------------------------------------------

// The instruction a contents list is written with: its own when usable (its \o range
// set to the list's depth), else "TOC \o "1-L" \h \z \u".
std::string contents_instruction(const Block& block);
// The contents list as one or more whole paragraphs.
std::string write_contents_list(const DocxExportState& state, const Block& block, std::int64_t width,
                                const std::vector<HeadingEntry>& headings);
// The reference list as one or more whole paragraphs.
std::string write_bibliography(const DocxExportState& state, const Block& block, const Document& doc);

// A "contents" or "bibliography" block as its Word field, with the text width of its
// section in twips; the document gives the headings and the cited works.
std::string write_contents_or_bibliography(DocxExportState& state, const Block& block, const Document& doc, std::int64_t width);

}  // namespace quelt::docx

// The sections of a Word body as the reader meets them: one record per w:sectPr, kept
// in document order with the place in the flow where its section ends, and what the
// header and footer step hands on to the section assembly; after the body, the
// document's page from the first section and the later ones as marks, records and
// column blocks.
#pragma once

#include <string_view>

#include "import/section_reading.hpp"
#include "model/model.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

struct BodyState;
struct BodyResult;
struct ImportCounts;

// A section of this w:type starts on a new page (empty, nextPage, evenPage, oddPage).
bool starts_new_page_type(std::string_view type);

// Sections: w:sectPr and its children (in the body or in a paragraph's w:pPr).
bool section_start(BodyState& s, const XmlEvent& e, bool empty);
void section_end(BodyState& s, std::string_view name);
// After a body paragraph is finished: the section its w:pPr closed is appended.
void section_paragraph_end(BodyState& s);
// The body's blocks [begin, end) became one block at begin (a field's result read as one
// list): the section ends and breaks noted inside them move to that block.
void fold_block_marks(BodyState& s, std::size_t begin, std::size_t end);
// At the end of the body: the records (a waiting one appended) and the column breaks.
SectionOutcome take_sections(BodyState& s);

// The first section's page, page numbers and first-page values; then, after the
// headers and footers, the line numbering and direction and the sections after it.
void finish_first_section(BodyResult& body, Document& doc);
// Drawings placed or sized in percentages of their section's page or margins get their
// pixels from that section's page (read after the body, when every section is known).
void place_relative_drawings(BodyResult& body, const Page& document_page);
void finish_later_sections(BodyResult& body, Document& doc, ImportCounts& counts);

}  // namespace quelt::docx

// Paragraphs of the body: each w:p becomes a "p" Block (sometimes with "rule" and
// "pagebreak" Blocks around it), a list item, a paragraph entry of a table cell, a
// Block of a text box, or nothing. Its block style, effective properties, numbering and
// marker text are worked out at its end.
#pragma once

#include "import/body_state.hpp"

namespace quelt::docx {

// w:p start and end; an empty w:p element.
void paragraph_start(BodyState& s);
void paragraph_end(BodyState& s);
void empty_paragraph(BodyState& s);

// The end of the outermost text box: its blocks become one "textbox" Block waiting to
// follow the next body paragraph.
void finish_textbox(BodyState& s);

}  // namespace quelt::docx

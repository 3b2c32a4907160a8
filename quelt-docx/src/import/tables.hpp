// Tables of the body: w:tbl elements become "table" Blocks. Only the outermost open
// table has a full `TableState`; tables nested in its cells, down to 8 levels of w:tbl
// in all, come in as plain tables (rows of text cells) inside the cells that hold them,
// and deeper ones as lines of text. The table, row and cell properties (w:tblPr, w:trPr,
// w:tcPr and their border and margin edges) are read for the outermost table only.
//
// Limits: spans count at most 1000 columns, and a table keeps at most
// `kMaxTableCells` cells (later cells of that table are dropped with their text).
#pragma once

#include "import/body_state.hpp"
#include "model/table_grid.hpp"

namespace quelt::docx {

inline constexpr std::size_t kMaxTableCells = 1'000'000;

// An element of the table group (w:tbl to the border edges) starts or ends.
void table_element_start(BodyState& s, const XmlEvent& e, BodyTag tag, bool empty);
void table_element_end(BodyState& s, BodyTag tag);

// A paragraph ended inside the open table (outside text boxes): its entry goes to the
// open cell at depth 1, and at every depth a line break separates it from the next.
// `empty` for an empty w:p element.
void cell_paragraph_end(BodyState& s, bool empty);

// The border text of a table's look at its end: `borderColor`, `tableStyle`,
// `tableStyleBorder` and `tableBorders` of the Block. `kept_style` tells whether the
// table's style is one of the document's kept table styles.
void settle_table_borders(const TableState& t, bool kept_style, Block& block);

}  // namespace quelt::docx

// Small values the body reader takes from a Word body: the lines of a contents list
// Word laid out itself (paragraphs in the styles named toc 1 to toc 9), a table's
// column widths from its grid or first row, and the border text of one border side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/style_sheet.hpp"
#include "model/model.hpp"
#include "model/values.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

// The contents level 1..9 whose style ("toc N", by name) has exactly this id.
std::optional<std::uint32_t> is_toc_style(const StyleSheet& sheet, std::string_view style_id);
bool toc_style_matches(const StyleSheet& sheet, std::string_view style_id, std::uint32_t level);
// A contents line; its page field when the last run is a page reference to a
// contents bookmark; its paragraph's tab stops; bold when all its words but the page are.
TocLine toc_line(std::string_view text, std::string_view anchor, const std::vector<Run>& runs, bool break_before,
                 std::uint32_t level, std::vector<TabStop> tabs = {});

// One cell of a table's first row: its grid span (0 counts as 1) and w:tcW width.
struct CellWidth {
  std::uint32_t span = 1;
  std::optional<std::uint32_t> width;
};

inline constexpr std::size_t kMaxTableColumns = 65536;

// The grid's widths when none is 0; else the first row's widths spread over their
// spans; else nothing. Nothing too when the spans come to more than 65,536 columns.
std::vector<std::uint32_t> table_column_widths(const std::vector<std::uint32_t>& grid,
                                               const std::vector<CellWidth>& first_row);
// The grid columns the rows (head rows first) lay out onto; 0 when they cannot be laid
// out within 65,536 columns and 4,000,000 places.
std::size_t table_grid_column_count(const std::vector<const std::vector<Cell>*>& rows);

// "style:size:colour" of a border side element, "nil" when switched off, "" for none.
std::string border_spec(const XmlEvent& side);

}  // namespace quelt::docx

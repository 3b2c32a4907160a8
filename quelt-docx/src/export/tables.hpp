// Tables of an exported document: the rows laid onto Word's fixed column grid (cells
// that span columns, placeholder cells under cells that span rows), the table, row and
// cell properties, and the content controls around rows, cells and nested blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "export/state.hpp"
#include "model/model.hpp"
#include "export/rels.hpp"

namespace quelt::docx {

// Spans are counted from 1 to 1000 (0 counts as 1).
inline constexpr std::uint32_t kMaxSpan = 1000;

// A place in a row covered by a cell of a row above.
struct GridContinuation {
  bool head = false;
  std::uint32_t span = 1;
  const std::vector<std::string>* borders = nullptr;  // one entry of the cell's `underBorders`
};
using GridEntry = std::variant<const Cell*, GridContinuation>;

struct ResolvedTable {
  std::vector<std::vector<GridEntry>> rows;
  std::size_t columns = 1;
};

// The rows (header rows first) laid onto the grid. Laying out stops, giving none, once
// the grid would be wider than `max_columns` or hold more than `max_entries` entries.
std::optional<ResolvedTable> resolve_table_spans(const std::vector<const std::vector<Cell>*>& rows,
                                                 std::size_t max_columns = SIZE_MAX,
                                                 std::size_t max_entries = SIZE_MAX);
// The header rows, then the body rows.
std::vector<const std::vector<Cell>*> table_rows(const Block& table);

// A "table" block: one w:tbl followed by an empty paragraph.
std::string write_table(const Block& table, ExportRels& rels, MediaList& media, std::int64_t width);

std::string write_table_borders(const std::vector<std::string>& borders);
std::string write_cell_borders(const std::vector<std::string>& borders);
// <{element} w:val="{}"/> with the text clipped to 1000 characters, or empty.
std::string write_table_text_property(std::string_view element, std::string_view text);

// Opens and closes content controls so that exactly `layers` stand open around the
// next row or cell (at most four); no layers closes all. Changes the stack and set.
std::string write_content_control(std::vector<std::string>& stack, std::unordered_set<std::string>& used,
                                  const std::vector<SdtLayer>& layers);

}  // namespace quelt::docx

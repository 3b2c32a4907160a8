// A table's rows laid onto one grid of columns: cells that span columns, and the places
// under cells that span rows. The reader measures tables with it, the writer writes
// Word's fixed grid from it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "model/model.hpp"

namespace quelt::docx {

// Spans are counted from 1 to 1000 (0 counts as 1).
inline constexpr std::uint32_t kMaxSpan = 1000;
inline std::uint32_t counted_span(std::uint32_t span) { return span == 0 ? 1 : std::min(span, kMaxSpan); }

// A place in a row covered by a cell of a row above.
struct GridContinuation {
  bool head = false;
  std::uint32_t span = 1;
  const std::vector<std::string>* borders = nullptr;  // one entry of the cell's `underBorders`
  const Cell* origin = nullptr;                        // the merged cell it continues
  const std::string* valign = nullptr;                 // one entry of the cell's `underValign`
  const std::string* shade = nullptr;                  // one entry of the cell's `underShade`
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

}  // namespace quelt::docx

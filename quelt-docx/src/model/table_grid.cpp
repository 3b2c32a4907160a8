/*
 * Lays rows out from top to bottom with a column cursor and one `Carry` per column, which
 * remembers how many further rows a cell above still covers. Pending continuations are emitted
 * before a row's first cell and after each cell, so the next cell starts at a column not covered
 * from above. The result points into the input cells, which must therefore outlive it and stay
 * where they are.
 */
#include "model/table_grid.hpp"

#include <algorithm>

namespace quelt::docx {

namespace {

struct Carry {
  // Rows still to be covered below the current one; 0 means the column is free.
  std::uint32_t remaining = 0;
  std::uint32_t span = 1;
  bool head = false;
  const Cell* cell = nullptr;
};

}  // namespace

std::optional<ResolvedTable> resolve_table_spans(const std::vector<const std::vector<Cell>*>& rows,
                                                 std::size_t max_columns, std::size_t max_entries) {
  ResolvedTable table;
  std::vector<Carry> carry;
  std::size_t width = 0;
  std::size_t widest = 0;
  std::size_t entries = 0;
  for (const auto* row : rows) {
    std::vector<GridEntry> resolved;
    std::size_t f = 0;
    std::size_t row_width = 0;
    auto push = [&](GridEntry entry, std::uint32_t span) {
      resolved.push_back(entry);
      row_width += span;
      f += span;
      // The entry is stored before the count is tested, so a false return must abandon the whole
      // table, as the callers do.
      return ++entries <= max_entries;
    };
    auto take_continuations = [&] {
      while (f < width && carry[f].remaining > 0) {
        Carry& c = carry[f];
        std::uint32_t rowspan = std::min(std::max(c.cell->rowspan, 1u), kMaxSpan);
        // Index of this row among those under the cell. With a rowspan of 3, `remaining` is 2 on
        // the first row below, giving 3 - 2 - 1 = 0, and then 1, giving 1. It must be worked out
        // before `remaining` drops. Lists shorter than the span leave the pointers null.
        std::int64_t k = static_cast<std::int64_t>(rowspan) - static_cast<std::int64_t>(c.remaining) - 1;
        --c.remaining;
        GridContinuation next{c.head, c.span, nullptr, c.cell};
        if (k >= 0 && static_cast<std::size_t>(k) < c.cell->underBorders.size()) next.borders = &c.cell->underBorders[k];
        if (k >= 0 && static_cast<std::size_t>(k) < c.cell->underValign.size()) next.valign = &c.cell->underValign[k];
        if (k >= 0 && static_cast<std::size_t>(k) < c.cell->underShade.size()) next.shade = &c.cell->underShade[k];
        if (!push(next, c.span)) return false;
      }
      return true;
    };
    if (!take_continuations()) return std::nullopt;
    for (const Cell& cell : *row) {
      std::uint32_t span = counted_span(cell.colspan);
      if (f + span > width) {
        // The limit is tested before `carry` grows, so an over-wide table costs no allocation for
        // its width.
        if (f + span > max_columns) return std::nullopt;
        carry.resize(f + span);
        width = f + span;
      }
      std::uint32_t rowspan = cell.rowspan <= 1 ? 0 : std::min(cell.rowspan, kMaxSpan) - 1;
      carry[f] = Carry{rowspan, span, cell.head, &cell};
      if (!push(&cell, span) || !take_continuations()) return std::nullopt;
    }
    // The cells have run out, but cells from above may still cover columns further right.
    // Uncovered columns are stepped over without an entry and add nothing to `row_width`.
    while (f < width) {
      if (carry[f].remaining > 0) {
        if (!take_continuations()) return std::nullopt;
      } else {
        ++f;
      }
    }
    widest = std::max(widest, row_width);
    table.rows.push_back(std::move(resolved));
  }
  table.columns = std::max<std::size_t>(widest, 1);
  return table;
}

std::vector<const std::vector<Cell>*> table_rows(const Block& table) {
  std::vector<const std::vector<Cell>*> rows;
  rows.reserve(table.head.size() + table.rows.size());
  for (const auto& row : table.head) rows.push_back(&row);
  for (const auto& row : table.rows) rows.push_back(&row);
  return rows;
}

}  // namespace quelt::docx

/*
 * Picks the list a pushed run joins, open cell or open paragraph, and charges its size to the
 * record budget.
 */
#include "import/body_state.hpp"

#include <utility>

namespace quelt::docx {

TableState new_table_state() { return TableState{}; }

std::vector<Run>& run_target(BodyState& s) {
  if (in_table_cell(s)) return s.table->cell_runs;
  return s.paragraph.state.runs;
}

bool in_table_cell(const BodyState& s) { return s.table.has_value() && s.textbox_depth == s.table_textbox_depth; }

void count_record(BodyState& s, std::uint64_t bytes) {
  s.record_bytes += bytes;
  // A total equal to the budget still passes; going over only sets the flag, so `push_run` still
  // appends that run.
  if (s.record_bytes > s.in.record_budget) s.over_budget = true;
}

void push_run(BodyState& s, Run run) {
  // Measured first, since the move below may empty the run.
  count_record(s, held_bytes(run));
  run_target(s).push_back(std::move(run));
}

}  // namespace quelt::docx

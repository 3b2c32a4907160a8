// Charts met by the body reader: what it keeps of them while it reads, and the hooks the
// body loop calls at a chart's elements.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

#include "chartkeep/chartkeep.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

struct BodyState;

// What the body reader keeps of the charts it met.
struct ChartReading {
  KeptChartBudget budget;
  // The outcome of the last chartEx choice, waiting for its fallback picture.
  std::optional<std::expected<Shape, ChartKeepRefusal>> pending_chartex;
  bool chartex_off_body = false;
  std::optional<std::size_t> chartex_fallback_start;  // paragraph blocks when its fallback began
  std::size_t chartex_fallback_depth = 0;
};

// A c:chart element: a "chart" block drawn from its data, its parts kept when they pass.
void read_chart_drawing(BodyState& s, const XmlEvent& e);
// The whole text of an mc:Choice that requires "cx1".
void read_chartex_choice(BodyState& s, std::string_view fragment);
// The mc:Fallback after such a choice is read; its one picture takes the kept parts.
void chartex_fallback_started(BodyState& s);
bool chartex_fallback_ends(const BodyState& s);
void chartex_fallback_ended(BodyState& s);
// An mc:AlternateContent ended: a chartEx chart no fallback took is counted.
void chartex_alternate_ended(BodyState& s);

}  // namespace quelt::docx

// What the body reader keeps of the charts it met while it reads the body.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>

#include "chartkeep/chartkeep.hpp"

namespace quelt::docx {

// What the body reader keeps of the charts it met.
struct ChartReading {
  KeptChartBudget budget;
  // The outcome of the last chartEx choice, waiting for its fallback picture.
  std::optional<std::expected<Shape, ChartKeepRefusal>> pending_chartex;
  bool chartex_off_body = false;
  std::optional<std::size_t> chartex_fallback_start;  // paragraph blocks when its fallback began
  std::size_t chartex_fallback_depth = 0;
};

}  // namespace quelt::docx

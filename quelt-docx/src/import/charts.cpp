// Charts met by the body reader: a DrawingML chart becomes a "chart" block drawn from its
// cached data, with its Word parts kept when they pass; a chartEx chart keeps its parts
// on the picture Word gives as its fallback.
#include "import/charts.hpp"

#include <cmath>

#include "chartkeep/chartkeep.hpp"
#include "import/body_state.hpp"
#include "import/paragraph_blocks.hpp"
#include "import/rels.hpp"
#include "import/state.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {
namespace {

bool off_body(const BodyState& s) { return s.table.has_value() || s.textbox_depth > 0; }

// The reason's numeric value is the index into the per-reason counters, so every reason passed
// here needs its own slot in charts_as_pictures.
void count_picture(BodyState& s, ChartKeepRefusal reason) {
  ++s.counts.charts_as_pictures[static_cast<std::size_t>(reason)];
}

std::string content_type_of(const BodyState& s, std::string_view part) {
  return s.in.content_types ? part_content_type(*s.in.content_types, part) : std::string();
}

[[nodiscard]] std::expected<KeptChart, ChartKeepRefusal> keep(BodyState& s, const std::string& id, const std::string& part,
                                                std::string_view xml) {
  const auto* package = s.in.package;
  const ChartPartReader reader = [package](std::string_view name) -> std::optional<std::string> {
    if (!package) return std::nullopt;
    return read_part_limited(*package, name);
  };
  const ChartContentType types = [&s](std::string_view name) { return content_type_of(s, name); };
  return keep_chart_parts(id, part, xml, reader, types);
}

// Gives nothing when the relationships are absent, the id is not among them, or its target
// resolves to an empty name; callers then treat the chart as having no part.
std::optional<std::string> chart_part_name(const BodyState& s, std::string_view rel_id) {
  if (!s.in.document_rels) return std::nullopt;
  const auto it = s.in.document_rels->find(std::string(rel_id));
  if (it == s.in.document_rels->end()) return std::nullopt;
  std::string name = resolve_rel_target(it->second);
  if (name.empty()) return std::nullopt;
  return name;
}

// The size the file gives when it is sensible, else the editor's own.
std::pair<float, float> chart_size(const std::optional<std::pair<float, float>>& size) {
  // One bad dimension discards both: 5000 by 300 gives 560 by 300, not a clamped 4000 by 300. The
  // limits 24 and 4000 themselves pass.
  if (size) {
    const auto [w, h] = *size;
    if (std::isfinite(w) && std::isfinite(h) && w >= 24 && w <= 4000 && h >= 24 && h <= 4000) return {w, h};
  }
  return {560, 300};
}

}  // namespace

// Parses the chart first and tries to keep its parts second. A refusal in the second step still
// yields a "chart" block, just without chartPart and counted by reason; a chart that cannot be
// parsed, or has no cell to go in, yields no block at all.
void read_chart_drawing(BodyState& s, const XmlEvent& e) {
  const auto rel_id = attr_value(e, "r:id");
  const auto part = rel_id ? chart_part_name(s, *rel_id) : std::nullopt;
  std::optional<std::string> raw;
  std::optional<Chart> chart;
  if (part && s.in.package) {
    // The part is read twice: the raw bytes go to keep(), the text from read_package_part goes to
    // the parser. The chart is set only when both part and raw are, which is what lets *part and
    // *raw be used unchecked further down.
    raw = read_part_limited(*s.in.package, *part);
    if (raw)
      if (const auto text = read_package_part(*s.in.package, *part)) chart = read_chart_part(*text);
  }
  // A chart in a cell of a table nested deeper than tables are read has no cell to stand in.
  const bool nested_cell = in_table_cell(s) && s.table_depth >= 2;
  if (!chart || (nested_cell && s.table->nested_tables.empty())) {
    ++s.counts.charts_left_out;
    return;
  }
  ChartReading& c = s.charts;
  // The number is provisional. drawing_count moves on to it only once the parts are kept and
  // charged, so a refused chart uses up no number.
  const std::uint64_t number = s.drawing_count + 1;
  Block block = kind_block("chart");
  block.chart = std::move(*chart);
  // With 255 drawings counted this chart may still become "chart256"; at 256 no further parts are
  // kept.
  if (s.drawing_count <= 255) {
    auto kept = keep(s, "chart" + std::to_string(number), *part, *raw);
    if (!kept) {
      count_picture(s, kept.error());
    } else {
      // Both flags are copied out before the shape is moved, and counted only after the budget
      // accepts the chart.
      const bool linked = kept->link_dropped, without = kept->object_left_out;
      auto charged = charge_kept_budget(c.budget, KeptChartCandidate{std::move(kept->shape), linked, without});
      if (!charged) {
        count_picture(s, charged.error());
      } else {
        if (linked) ++s.counts.linked_charts_kept;
        if (without) ++s.counts.charts_kept_without_data;
        block.chartPart = std::move(*charged);
        s.drawing_count = number;
      }
    }
  } else {
    count_picture(s, ChartKeepRefusal::UnkeptParts);
  }
  const auto [w, h] = chart_size(s.drawing.pending_size);
  block.widthPx = w;
  block.heightPx = h;
  block.wrap = anchor_reader_finish(s.drawing.anchor);
  // Cleared so that a later drawing without a size of its own does not inherit this one.
  s.drawing.pending_size.reset();
  count_record(s, sizeof(Block));
  // In a cell the chart stands where it was met, among the cell's paragraphs; in a text
  // box it goes with the box's other blocks.
  if (nested_cell) s.table->nested_tables.back().inner_blocks.emplace_back(s.table->cell_runs.size(), std::move(block));
  else s.paragraph_blocks.push_back(std::move(block));
}

// Decides whether the parts can be kept, but makes no block: the outcome waits in pending_chartex
// until the fallback's picture is known.
void read_chartex_choice(BodyState& s, std::string_view fragment) {
  ChartReading& c = s.charts;
  c.chartex_off_body = off_body(s);
  const std::uint64_t number = s.drawing_count + 1;
  using enum ChartKeepRefusal;
  // Set before the first return, so every early exit leaves a refusal pending that the fallback's
  // end or the alternate's end can count.
  c.pending_chartex = std::unexpected(UnkeptParts);
  if (c.chartex_off_body || s.drawing_count >= 256 || !s.in.package) return;
  const auto rel_id = chart_reference(fragment);
  const auto part = rel_id ? chart_part_name(s, *rel_id) : std::nullopt;
  if (!part || content_type_of(s, *part) != kChartExContentType) return;
  const auto raw = read_part_limited(*s.in.package, *part);
  if (!raw) return;
  // The seven letters of "chartex" matter: chartex_fallback_ended cuts them off to get the number
  // back.
  auto kept = keep(s, "chartex" + std::to_string(number), *part, *raw);
  if (!kept) {
    c.pending_chartex = std::unexpected(kept.error());
    return;
  }
  const bool linked = kept->link_dropped, without = kept->object_left_out;
  auto charged = charge_chart_budget(c.budget, KeptChartCandidate{std::move(kept->shape), linked, without});
  if (!charged) return;
  if (linked) ++s.counts.linked_charts_kept;
  if (without) ++s.counts.charts_kept_without_data;
  c.pending_chartex = std::move(*charged);
}

void chartex_fallback_started(ChartReading& c, std::size_t blocks, std::size_t depth) {
  c.chartex_fallback_start = blocks;
  c.chartex_fallback_depth = depth;
}

// An end tag is seen one level above its start tag: a fallback opened at depth 5 ends at depth 4.
// Adding to depth, not subtracting from the stored value, avoids unsigned wrap at 0.
bool chartex_fallback_ends(const ChartReading& c, std::size_t depth) {
  return c.chartex_fallback_start && depth + 1 == c.chartex_fallback_depth;
}

// Requires a started fallback, since the start is dereferenced unchecked; chartex_fallback_ends is
// true only in that state.
void chartex_fallback_ended(BodyState& s) {
  ChartReading& c = s.charts;
  const std::size_t start = *c.chartex_fallback_start;
  c.chartex_fallback_start.reset();
  if (!c.pending_chartex) return;
  auto pending = std::move(*c.pending_chartex);
  // Emptied before any outcome is handled, so chartex_alternate_ended does not count the same
  // chart again.
  c.pending_chartex.reset();
  if (!pending) {
    if (c.chartex_off_body) ++s.counts.charts_as_pictures[static_cast<std::size_t>(ChartPictureReason::InLine)];
    else count_picture(s, pending.error());
    return;
  }
  Block* picture = nullptr;
  std::size_t images = 0;
  // Looks only at blocks added since the fallback began. The pointer stays valid because nothing
  // is added to paragraph_blocks before it is used.
  for (std::size_t i = start; i < s.paragraph_blocks.size(); ++i)
    if (s.paragraph_blocks[i].kind == "image") {
      ++images;
      picture = &s.paragraph_blocks[i];
    }
  // With no image there is nothing to carry the parts, and with several it is unclear which one
  // stands for the chart.
  if (images != 1) {
    count_picture(s, ChartKeepRefusal::UnkeptParts);
    return;
  }
  picture->chartPart = std::move(*pending);
  // The number taken for the choice becomes final here: "chartex12" gives 12.
  s.drawing_count = static_cast<std::uint64_t>(std::stoull(picture->chartPart->id.substr(7)));
}

// While a fallback is open, as when another alternate ends inside it, the pending chart is left
// for that fallback's end.
void chartex_alternate_ended(BodyState& s) {
  ChartReading& c = s.charts;
  if (!c.pending_chartex || c.chartex_fallback_start) return;
  c.pending_chartex.reset();
  count_picture(s, ChartKeepRefusal::UnkeptParts);
}

}  // namespace quelt::docx

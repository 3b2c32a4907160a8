/*
 * Turns pieces of a Word body into small plain values, working from its arguments and, for border
 * colours, the import theme. Style ids are matched against the sheet's nine contents slots, and
 * the level found can then be handed in when a contents line is built from its runs. Table widths
 * and column counts are worked out separately, both under the same column limit. Unusable input
 * yields an empty result or a default instead of an error.
 */
#include "import/toc_values.hpp"

#include <algorithm>

#include "colour/colour.hpp"
#include "import/theme.hpp"
#include "model/values.hpp"
#include "model/table_grid.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

constexpr std::size_t kMaxGridPlaces = 4000000;

}  // namespace

std::optional<std::uint32_t> is_toc_style(const StyleSheet& sheet, std::string_view style_id) {
  // The lowest level wins if two slots hold the same id.
  for (std::uint32_t n = 1; n <= 9; ++n) {
    if (toc_style_matches(sheet, style_id, n)) return n;
  }
  return std::nullopt;
}

bool toc_style_matches(const StyleSheet& sheet, std::string_view style_id, std::uint32_t level) {
  // Level 0 would wrap around in the index below, so the range is checked first.
  if (level < 1 || level > 9) return false;
  const auto& id = sheet.toc_style_ids[level - 1];
  return id && *id == style_id;
}

TocLine toc_line(std::string_view text, std::string_view anchor, const std::vector<Run>& runs, bool break_before,
                 std::uint32_t level, std::vector<TabStop> tabs) {
  TocLine line;
  line.level = level;
  line.text = std::string(text);
  line.anchor = std::string(anchor);
  line.breakBefore = break_before;
  line.tabs = std::move(tabs);
  const bool page = !runs.empty() && runs.back().xrefShow == "page" && is_contents_bookmark(runs.back().xref);
  if (page) line.pageref = "PAGEREF " + runs.back().xref + " \\h";
  // The page number is a run of its own only where it is the page field's result.
  const std::size_t words_end = page ? runs.size() - 1 : runs.size();
  bool any = false, all = true;
  for (std::size_t k = 0; k < words_end; ++k) {
    const Run& r = runs[k];
    // Runs of only blanks, digits and dots, or with no text, have no say: a plain "1.2" before
    // bold words leaves the line bold.
    if (r.text.find_first_not_of(" \t0123456789.") == std::string::npos) continue;
    any = true;
    all = all && r.b;
  }
  // Without any, a line with no words would count as bold.
  line.bold = any && all;
  return line;
}

std::vector<std::uint32_t> table_column_widths(const std::vector<std::uint32_t>& grid,
                                               const std::vector<CellWidth>& first_row) {
  if (!grid.empty() && std::none_of(grid.begin(), grid.end(), [](std::uint32_t w) { return w == 0; })) return grid;
  if (first_row.empty() || std::any_of(first_row.begin(), first_row.end(), [](const CellWidth& c) { return !c.width; })) {
    return {};
  }
  std::size_t columns = 0;
  for (const CellWidth& cell : first_row) {
    columns += std::max<std::uint32_t>(cell.span, 1);
    // Checked inside the loop, so a huge span ends here before anything is reserved.
    if (columns > kMaxTableColumns) return {};
  }
  std::vector<std::uint32_t> out;
  out.reserve(columns);
  for (const CellWidth& cell : first_row) {
    const std::uint32_t span = std::max<std::uint32_t>(cell.span, 1);
    const std::uint32_t w = *cell.width;
    // The first w % span columns take one extra, keeping the sum exact: 100 over 3 gives 34, 33,
    // 33.
    for (std::uint32_t k = 0; k < span; ++k) out.push_back(w / span + (k < w % span ? 1 : 0));
  }
  return out;
}

std::size_t table_grid_column_count(const std::vector<const std::vector<Cell>*>& rows) {
  const auto laid_out = resolve_table_spans(rows, kMaxTableColumns, kMaxGridPlaces);
  return laid_out ? laid_out->columns : 0;
}

std::string border_spec(const XmlEvent& side) {
  const auto val = attr_value(side, "w:val");
  if (!val || val->empty()) return {};
  if (*val == "nil" || *val == "none") return "nil";

  std::string colour = auto_text();
  if (auto c = attr_value(side, "w:color"); c && is_hex_colour(*c)) {
    colour = to_uppercase_owned(*c);
  }
  // Runs after w:color is read, so a theme colour wins over it.
  if (auto themed = themed_colour(import_theme(), side, kThemedLine)) colour = std::move(*themed);
  std::uint32_t size = 4;
  if (auto sz = attr_value(side, "w:sz")) {
    if (auto n = parse_u32_owned(*sz)) size = std::min<std::uint32_t>(*n, 96);
  }
  // Styles not named below fall back to single; dashSmallGap with size 120 and colour ff0000,
  // unthemed, gives "dashed:96:FF0000".
  std::string style = "single";
  if (*val == "double") style = "double";
  if (*val == "dotted") style = "dotted";
  if (*val == "dashed" || *val == "dashSmallGap") style = "dashed";
  return style + ":" + std::to_string(size) + ":" + colour;
}

}  // namespace quelt::docx

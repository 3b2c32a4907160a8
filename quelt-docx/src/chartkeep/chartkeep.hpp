// Charts kept from a Word file: the chart part with its relationships and the parts
// they name, written back as they came.
//
// Until this module lands, a kept chart writes nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.hpp"

namespace quelt::docx {

struct ExportRels;
struct MediaEntry;
using MediaList = std::vector<MediaEntry>;

// ---- The chart part reader: the table a chart part's caches hold.

// One series as the part caches it, by point index.
struct CachedSeries {
  std::string name;
  std::map<std::uint64_t, std::string> categories;
  std::map<std::uint64_t, std::string> values;
};

// The chart's type ("column", "bar", "line", "area", "pie"), title, columns and rows;
// nothing when the part has no type the editor draws or no series with a value.
std::optional<Chart> read_chart_part(std::string_view text);
// A point's value: numbers rounded to 12 decimals in their shortest plain form, other
// texts trimmed.
std::string chart_number_text(std::string_view text);
std::vector<std::vector<std::string>> build_chart_rows(const std::vector<CachedSeries>& series,
                                                       const std::vector<std::uint64_t>& indices);
// The columns after the category column, each cut to 255 characters.
std::vector<std::string> chart_series_names(const std::vector<std::string>& columns);
std::vector<bool> positive_mask(const std::vector<double>& values);
std::vector<double> positive_values(const std::vector<double>& values);
// Archive entry names with A-Z lowered, for the macro check.
std::vector<std::string> lower_case_entry_names(const std::vector<std::string>& names);

// ---- Writing kept charts.

inline constexpr std::string_view kChartContentType = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";

struct ChartPartFile {
  std::string name;  // in the package: word/charts/chart3.xml
  std::string contentType;
  std::string bytes;
};
struct KeptChartParts {
  std::vector<ChartPartFile> parts;  // the chart part, its relationships part, then the parts it names
  std::string target;                // relative to word/: charts/chart3.xml
};

// The chart's parts under new names for chart number n; nothing when the chart cannot
// be kept. Only charts that name no other part are kept so far: a chart with related
// parts goes as its made chart or its picture.
std::optional<KeptChartParts> write_kept_chart_parts(const Shape& chart, std::uint64_t n);

std::string write_kept_chart(const Block& block, const std::optional<Wrap>& wrap, std::int64_t width, ExportRels& rels,
                             MediaList& media);

}  // namespace quelt::docx

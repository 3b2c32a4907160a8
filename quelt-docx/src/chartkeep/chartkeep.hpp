// Charts kept from a Word file: the chart part with its relationships and the parts
// they name, written back as they came.
//
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

// ---- The chart part reader: the table a chart part's caches hold.

// One series as the part caches it, by point index.
struct CachedSeries {
  std::string name;
  std::map<std::uint64_t, std::string> categories;
  std::map<std::uint64_t, std::string> values;
};

// The chart's type ("column", "bar", "line", "area", "pie"), title, columns and rows;
// nothing when the part has no type the editor draws or no series with a value. Past
// kChartRowsGiven points the rows are those the page draws: evenly spaced ones, the first and
// the last among them, with each series' least and greatest (its axis), and rowsInFile says
// how many there were.
std::optional<Chart> read_chart_part(std::string_view text);
// As many points as the page draws of a chart (web/charts.js, DRAWN_POINTS).
inline constexpr std::size_t kChartRowsGiven = 4000;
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

// ---- Keeping a chart's Word parts on import.

inline constexpr std::string_view kChartExNamespace = "http://schemas.microsoft.com/office/drawing/2014/chartex";
inline constexpr std::string_view kChartExContentType = "application/vnd.ms-office.chartex+xml";
inline constexpr std::string_view kPackageRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/package";
inline constexpr std::string_view kOleObjectRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject";
inline constexpr std::string_view kUserShapesRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartUserShapes";
inline constexpr std::string_view kOleObjectContentType = "application/vnd.openxmlformats-officedocument.oleObject";

// Why a chart is not kept or not written back.
enum class ChartKeepRefusal : std::uint8_t { LinkedData = 0, Macros = 1, UnkeptParts = 2 };

// One kind of part a kept chart may name, and where the writer puts it.
struct ChartPartKind {
  std::string relType;
  std::string contentType;
  std::string rootElement;  // local name; empty for a part that is not XML
  std::string folder;       // relative to the chart part's folder
  std::string stem;
};
const std::array<ChartPartKind, 6>& chart_part_kinds();

struct ResolvedChartPart {
  std::string contentType;
  std::string extension;
  std::string bytes;
};
struct PlannedChartPart {
  ResolvedChartPart part;
  ShapeRel rel;
};

// Every internal relationship's part, checked, in the order of `rels`; or the refusal.
[[nodiscard]] std::expected<std::vector<PlannedChartPart>, ChartKeepRefusal> plan_kept_chart_parts(const Shape& shape);
[[nodiscard]] std::expected<ResolvedChartPart, ChartKeepRefusal> resolve_kept_chart_part(const ShapeRel& rel,
                                                                          const std::vector<KeptPart>& media);
// The document element's local name of a UTF-8 text of at most 4 MiB nested at most 256
// deep; nothing for anything else.
std::optional<std::string> root_local_name(std::string_view text);
// Values of attributes whose prefix is bound to the relationships namespace anywhere.
std::vector<std::string> relationship_references(std::string_view xml);

// True when an embedded workbook must not be kept (macros, or it does not read).
bool package_has_macros(std::string_view bytes);
// True when an embedded OLE object may be kept: an Excel object free of macros.
bool check_ole_object(std::string_view bytes);
std::optional<std::string> external_data_relationship_id(std::string_view xml);
// Whether the chart's one outside link is its data link to a plain address or path.
bool is_keepable_external_link(const ShapeRel& link, std::string_view xml);

struct KeptChart {
  Shape shape;
  bool link_dropped = false;     // its link to outside data was cut out
  bool object_left_out = false;  // an embedded object was not kept
};
// Full part name -> bytes, or nothing (the caller notes the part as read).
using ChartPartReader = std::function<std::optional<std::string>(std::string_view)>;
// Full part name -> its content type, "" when none.
using ChartContentType = std::function<std::string(std::string_view)>;

bool requires_chartex(std::string_view requires_value);
// The relationship id of the one chartEx chart in a drawing fragment.
std::optional<std::string> chart_reference(std::string_view fragment);
bool is_chartex_part(std::string_view xml);
std::optional<std::string> remove_external_data(std::string_view xml);
[[nodiscard]] std::expected<KeptChart, ChartKeepRefusal> keep_chart_parts(std::string_view id, std::string_view part_name,
                                                            std::string_view xml, const ChartPartReader& read_part,
                                                            const ChartContentType& content_type);

// All kept charts of one import share 96 MiB.
struct KeptChartBudget {
  std::uint64_t remaining = 0x6000000;
  std::uint64_t links_dropped = 0;
  std::uint64_t without_data = 0;
};
struct KeptChartCandidate {
  Shape shape;
  bool link_dropped = false;
  bool without_data = false;
};
[[nodiscard]] std::expected<Shape, ChartKeepRefusal> charge_kept_budget(KeptChartBudget& budget, KeptChartCandidate candidate);
// The same for a chartEx chart, whose part must be one.
[[nodiscard]] std::expected<Shape, ChartKeepRefusal> charge_chart_budget(KeptChartBudget& budget, KeptChartCandidate candidate);
// The whole first element of a text that starts at its "<".
std::optional<std::string> drawing_xml_prefix(std::string_view text);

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

// The chart's parts under new names for chart number n of its kind (chart3.xml,
// chartEx1.xml with its parts numbered ex1); nothing when the plan refuses the chart.
std::optional<KeptChartParts> write_kept_chart_parts(const Shape& chart, std::uint64_t n);

struct ExtractedGraphic {
  std::string text;
  std::size_t start = 0;  // of the first "<a:graphic>"
  std::size_t end = 0;    // just after the last "</a:graphic>"
};
std::optional<ExtractedGraphic> extract_graphic_element(std::string_view text);

}  // namespace quelt::docx

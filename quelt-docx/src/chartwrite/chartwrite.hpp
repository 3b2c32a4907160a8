// The chart part of a chart made in the editor: DrawingML chart XML with its values
// cached in the part (the writer puts it in the package, export/charts.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.hpp"

namespace quelt::docx {

// The whole chart part of a chart made in the editor, its values cached in the part
// (no workbook); nothing when the chart cannot go to Word as a chart.
std::optional<std::string> write_chart_xml(const Chart& chart);
std::string escape_chart_text(std::string_view text);
std::optional<double> parse_chart_number(std::string_view cell);
std::optional<std::string> write_string_cache(std::string_view reference, const std::vector<std::string>& texts);
std::string chart_text_properties(std::string_view colour);
// A cached value: the shortest plain decimal, or exponent form past 24 characters.
std::string chart_value_text(double value);
// Worksheet column letters of series i ("B" for 0).
std::string chart_column_letters(std::size_t series);


}  // namespace quelt::docx

// Reads a chart part's cached points into the editor's table. Only the caches are read:
// no workbook is opened and no cell reference evaluated.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "chartkeep/chartkeep.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {
namespace {

std::optional<std::string> attribute(const XmlEvent& tag, std::string_view name) {
  XmlAttributes attrs(tag, false);
  XmlAttribute a;
  while (attrs.next(a) == XmlAttributes::Step::Attribute)
    if (a.name == name) return xml_unescape(a.value);
  return std::nullopt;
}

// An idx that is missing, malformed or too large for 64 bits counts as 0. from_chars takes no plus
// sign, so one is removed first: "+3" gives 3, "3x" gives 0.
std::uint64_t point_index(const XmlEvent& tag) {
  auto v = attribute(tag, "idx");
  if (!v) return 0;
  std::string_view s = *v;
  if (s.starts_with('+')) s.remove_prefix(1);
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return 0;
  return n;
}

// Holds where the walk through the part stands. The flags say which elements are open, and `text`
// files a string by them under the latest series and the latest point index. Tags must therefore
// arrive in document order, with the text before a tag delivered ahead of it.
struct Walk {
  std::optional<std::string> type;
  bool bar_dir_bar = false;
  std::string title;
  bool in_title = false, in_title_text = false, in_name = false, in_cat = false, in_val = false, in_v = false;
  std::uint64_t index = 0;
  std::vector<CachedSeries> series;

  void start(std::string_view n, const XmlEvent& e) {
    if (n == "c:title") {
      // Just a title that comes before the first series counts; axis titles follow the chart
      // groups in the plot area and would otherwise be added to the chart's own.
      if (series.empty()) in_title = true;
    } else if (n == "a:p" || n == "a:br") {
      // Paragraphs and line breaks are joined by a single space, so "Sales" and "2024" in two
      // paragraphs read "Sales 2024".
      if (in_title && !title.empty() && title.back() != ' ') title += ' ';
    } else if (n == "a:t") {
      if (in_title) in_title_text = true;
    } else if (n == "c:ser") {
      series.emplace_back();
    } else if (n == "c:tx") {
      if (!series.empty() && !in_title) in_name = true;
    } else if (n == "c:cat" || n == "c:xVal") {
      in_cat = true;
    } else if (n == "c:val" || n == "c:yVal") {
      in_val = true;
    } else if (n == "c:pt") {
      index = point_index(e);
    } else if (n == "c:v") {
      in_v = true;
    } else if (n == "c:barDir") {
      bar_dir_bar = attribute(e, "val") == std::optional<std::string>("bar");
    } else if (n == "c:barChart" || n == "c:bar3DChart") {
      // The first chart group sets the type, so a chart that combines columns with a line after
      // them is a column chart.
      if (!type) type = "column";
    } else if (n == "c:lineChart" || n == "c:line3DChart" || n == "c:stockChart" || n == "c:scatterChart") {
      if (!type) type = "line";
    } else if (n == "c:areaChart" || n == "c:area3DChart") {
      if (!type) type = "area";
    } else if (n == "c:pieChart" || n == "c:pie3DChart" || n == "c:ofPieChart" || n == "c:doughnutChart") {
      if (!type) type = "pie";
    }
  }
  void end(std::string_view n) {
    if (n == "c:title") in_title = false;
    else if (n == "a:t") in_title_text = false;
    else if (n == "c:tx") in_name = false;
    else if (n == "c:cat" || n == "c:xVal") in_cat = false;
    else if (n == "c:val" || n == "c:yVal") in_val = false;
    else if (n == "c:v") in_v = false;
  }
  void text(const std::string& t) {
    if (in_title_text) {
      title += t;
    } else if (in_v && !series.empty()) {
      auto& s = series.back();
      // Categories and values are assigned, so a repeated index keeps the last string, while the
      // pieces of a name are appended.
      if (in_cat) s.categories[index] = t;
      else if (in_val) s.values[index] = t;
      else if (in_name) s.name += t;
    }
  }
};

}  // namespace

// Writes a cached number without an exponent and rounded to twelve decimals, which hides binary
// noise: "1E3" gives "1000" and "0.30000000000000004" gives "0.3". Text that is not a finite
// number comes back trimmed and otherwise unchanged.
std::string chart_number_text(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  std::string_view digits = t;
  if (digits.starts_with('+') && digits.size() > 1 && digits[1] != '-') digits.remove_prefix(1);
  double x = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), x);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(x))
    return std::string(t);
  const double scaled = std::round(x * 1e12) / 1e12;
  // For very large numbers the multiplication overflows to infinity; the value then stays
  // unrounded.
  if (std::isfinite(scaled)) x = scaled;
  if (x == 0) x = 0;  // no "-0"
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::vector<std::vector<std::string>> build_chart_rows(const std::vector<CachedSeries>& series,
                                                       const std::vector<std::uint64_t>& indices) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(indices.size());
  for (std::uint64_t i : indices) {
    std::vector<std::string> row;
    std::optional<std::string> label;
    // The first series that has a category at this index names the row; with none, the index
    // counted from 1 does. A series without a value here still gets an empty cell, so each row has
    // one cell more than there are series.
    for (const auto& s : series)
      if (auto it = s.categories.find(i); it != s.categories.end()) { label = it->second; break; }
    row.push_back(label ? *label : std::to_string(i + 1));
    for (const auto& s : series) {
      auto it = s.values.find(i);
      row.push_back(it == s.values.end() ? std::string() : chart_number_text(it->second));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<Chart> read_chart_part(std::string_view text) {
  XmlReader reader(text);
  Walk w;
  std::string pending;
  bool have_pending = false;
  auto flush = [&] {
    if (have_pending) w.text(pending);
    pending.clear();
    have_pending = false;
  };
  for (;;) {
    XmlEvent e = reader.next();
    switch (e.kind) {
      case XmlEventKind::Text:
      case XmlEventKind::CData:
        // Text, CDATA and references are gathered until the next tag: "A&amp;B" comes in pieces,
        // and since `text` assigns categories and values, separate calls would keep just the last
        // piece.
        pending.append(e.body);
        have_pending = true;
        continue;
      case XmlEventKind::Reference:
        pending += xml_reference_text(e.name);
        have_pending = true;
        continue;
      case XmlEventKind::Comment:
      case XmlEventKind::Instruction:
        continue;
      default:
        break;
    }
    // Must run before the tag is handled, because start and end change the flags that decide where
    // the gathered text belongs.
    flush();
    if (e.kind == XmlEventKind::Eof) break;
    if (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) w.start(e.name, e);
    if (e.kind == XmlEventKind::End) w.end(e.name);
  }
  if (!w.type) return std::nullopt;
  Chart chart;
  chart.type = *w.type == "column" && w.bar_dir_bar ? "bar" : *w.type;
  std::vector<CachedSeries> kept;
  // Series without a cached value are dropped before the columns are named, so the numbers in
  // "Series 1", "Series 2" count the kept ones.
  for (auto& s : w.series)
    if (!s.values.empty()) kept.push_back(std::move(s));
  if (kept.empty()) return std::nullopt;
  std::set<std::uint64_t> all;
  // Rows come from the indices that have a value in some kept series, sorted and without repeats;
  // a category with no value makes no row.
  for (const auto& s : kept)
    for (const auto& [i, _] : s.values) all.insert(i);
  chart.columns.push_back("Category");
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const std::string_view name = trim_white_space(kept[k].name);
    chart.columns.push_back(name.empty() ? "Series " + std::to_string(k + 1) : std::string(name));
  }
  std::vector<std::uint64_t> indices(all.begin(), all.end());
  if (indices.size() > kChartRowsGiven) {
    // The page is given what it draws: a million points in its table and attribute took gigabytes.
    const std::size_t n = indices.size();
    std::set<std::uint64_t> picked;
    // Spreads the picks evenly with both ends included: 5 picks from 9 points would take positions
    // 0, 2, 4, 6 and 8. The division needs kChartRowsGiven to be at least 2.
    for (std::size_t j = 0; j < kChartRowsGiven; ++j)
      picked.insert(indices[static_cast<std::size_t>(std::llround(static_cast<double>(j) * static_cast<double>(n - 1) /
                                                                  static_cast<double>(kChartRowsGiven - 1)))]);
    // The lowest and highest point of each series are added so that thinning does not flatten its
    // peaks. On a tie the smaller index stays. The table can thus exceed kChartRowsGiven by up to
    // two rows a series.
    for (const auto& s : kept) {
      std::optional<std::pair<double, std::uint64_t>> lo, hi;
      for (const auto& [i, v] : s.values) {
        const std::string_view t = trim_white_space(v);
        double x = 0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
        if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(x)) continue;
        if (!lo || x < lo->first) lo = std::pair(x, i);
        if (!hi || x > hi->first) hi = std::pair(x, i);
      }
      if (lo) picked.insert(lo->second);
      if (hi) picked.insert(hi->second);
    }
    chart.rowsInFile = static_cast<std::int64_t>(n);
    indices.assign(picked.begin(), picked.end());
  }
  chart.rows = build_chart_rows(kept, indices);
  chart.title = std::string(trim_white_space(w.title));
  return chart;
}

// Skips the category column and cuts each name to 255 characters, not bytes. The lead byte gives
// the length of a UTF-8 character, so the cut does not split one; the final min covers a name that
// ends inside a character.
std::vector<std::string> chart_series_names(const std::vector<std::string>& columns) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < columns.size(); ++i) {
    const std::string& c = columns[i];
    std::size_t at = 0, count = 0;
    while (at < c.size() && count < 255) {
      unsigned char b = static_cast<unsigned char>(c[at]);
      at += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      ++count;
    }
    out.push_back(c.substr(0, std::min(at, c.size())));
  }
  return out;
}

// One flag per input value, with NaN counting as not positive. For 3, 0, -1, 2 the mask is true,
// false, false, true, while positive_values gives 3, 2; the mask tells which positions those came
// from.
std::vector<bool> positive_mask(const std::vector<double>& values) {
  std::vector<bool> out;
  for (double v : values) out.push_back(v > 0);
  return out;
}

std::vector<double> positive_values(const std::vector<double>& values) {
  std::vector<double> out;
  for (double v : values)
    if (v > 0) out.push_back(v);
  return out;
}

std::vector<std::string> lower_case_entry_names(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& n : names) out.push_back(ascii_lower(n));
  return out;
}

}  // namespace quelt::docx

/*
 * Writes small chart parts as XML text, reads them with read_chart_part and compares the resulting
 * Chart as a whole: type, title, column names and rows. The builders nest: pts makes the points,
 * ser wraps them into a series and part puts the series into a complete part. One test reads a
 * very long chart to check which rows are given when the file holds more than the bound. The last
 * tests call the number formatting and the helpers for names and values directly, without a part.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "chartkeep/chartkeep.hpp"

namespace quelt::docx {
namespace {

// The head goes before the plot area, where the title of the chart itself belongs. The namespace
// names are short placeholders, so the reader must find its elements without the real chart
// namespace.
std::string part(const std::string& plot, const std::string& head = "") {
  return "<?xml version=\"1.0\"?><c:chartSpace xmlns:c=\"c\" xmlns:a=\"a\"><c:chart>" + head + "<c:plotArea>" + plot +
         "</c:plotArea></c:chart></c:chartSpace>";
}
// Each point brings its own index, so a case can leave gaps between them. The text is not escaped,
// which lets a case pass XML references such as &amp; through to the reader.
std::string pts(const std::vector<std::pair<int, std::string>>& points) {
  std::string s;
  for (const auto& [i, v] : points) s += "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>" + v + "</c:v></c:pt>";
  return s;
}
// An empty name or category list leaves its element out, but the values element is always written,
// even with no points in it. A series without values is therefore present in the file with an
// empty cache.
std::string ser(const std::string& name, const std::vector<std::pair<int, std::string>>& cats,
                const std::vector<std::pair<int, std::string>>& vals) {
  std::string s = "<c:ser>";
  if (!name.empty()) s += "<c:tx><c:strRef><c:strCache>" + pts({{0, name}}) + "</c:strCache></c:strRef></c:tx>";
  if (!cats.empty()) s += "<c:cat><c:strRef><c:strCache>" + pts(cats) + "</c:strCache></c:strRef></c:cat>";
  return s + "<c:val><c:numRef><c:numCache>" + pts(vals) + "</c:numCache></c:numRef></c:val></c:ser>";
}
using Rows = std::vector<std::vector<std::string>>;

TEST(ChartRead, Parts) {
  const std::string one = ser("A", {{0, "x"}}, {{0, "1"}});
  // Rows cover the union of all indices: A has points 0 and 1, B has 0 and 2, which gives three
  // rows with empty text in the gaps. Index 2 has no category, so its label is its index plus one,
  // 3. A series without values is dropped before unnamed ones are numbered, so the one after Gone
  // is Series 1. The malformed case cuts 30 of the 38 closing characters, which ends the text
  // inside the closing plotArea tag, after the series is complete.
  struct Case {
    const char* what;
    std::string text;
    std::optional<Chart> want;
  } cases[] = {
      {"column", part("<c:barChart><c:barDir val=\"col\"/>" + one + "</c:barChart>"),
       Chart{"column", "", {"Category", "A"}, Rows{{"x", "1"}}}},
      {"bar", part("<c:barChart><c:barDir val=\"bar\"/>" + one + "</c:barChart>"),
       Chart{"bar", "", {"Category", "A"}, Rows{{"x", "1"}}}},
      {"3-D bar", part("<c:bar3DChart><c:barDir val=\"bar\"/>" + one + "</c:bar3DChart>"),
       Chart{"bar", "", {"Category", "A"}, Rows{{"x", "1"}}}},
      {"scatter reads as line", part("<c:scatterChart>" + one + "</c:scatterChart>"),
       Chart{"line", "", {"Category", "A"}, Rows{{"x", "1"}}}},
      {"doughnut reads as pie", part("<c:doughnutChart>" + one + "</c:doughnutChart>"),
       Chart{"pie", "", {"Category", "A"}, Rows{{"x", "1"}}}},
      {"first type wins", part("<c:areaChart>" + one + "</c:areaChart><c:lineChart/>"),
       Chart{"area", "", {"Category", "A"}, Rows{{"x", "1"}}}},
      {"radar is not drawn", part("<c:radarChart>" + one + "</c:radarChart>"), std::nullopt},
      {"no values", part("<c:lineChart>" + ser("A", {{0, "x"}}, {}) + "</c:lineChart>"), std::nullopt},
      {"rows over the union of indices",
       part("<c:lineChart>" + ser("A", {{0, "a"}, {1, "b"}}, {{0, "1"}, {1, "2"}}) +
            ser("B", {}, {{0, "3"}, {2, "4"}}) + "</c:lineChart>"),
       Chart{"line", "", {"Category", "A", "B"}, Rows{{"a", "1", "3"}, {"b", "2", ""}, {"3", "", "4"}}}},
      {"unnamed series numbered over the remaining ones",
       part("<c:lineChart>" + ser("Gone", {}, {}) + ser("", {}, {{3, "5"}}) + "</c:lineChart>"),
       Chart{"line", "", {"Category", "Series 1"}, Rows{{"4", "5"}}}},
      {"title paragraphs joined, axis title not read",
       part("<c:lineChart>" + one + "<c:title><c:tx><c:rich><a:p><a:r><a:t>Axis</a:t></a:r></a:p></c:rich></c:tx></c:title></c:lineChart>",
            "<c:title><c:tx><c:rich><a:p><a:r><a:t>Sales</a:t></a:r></a:p><a:p><a:r><a:t>2024</a:t></a:r></a:p>"
            "</c:rich></c:tx></c:title>"),
       Chart{"line", "Sales 2024", {"Category", "A"}, Rows{{"x", "1"}}}},
      {"references resolved, label kept as it came",
       part("<c:pieChart>" + ser(" R&amp;D ", {{0, " R&amp;D&#33; "}}, {{0, "  7.10 "}}) + "</c:pieChart>"),
       Chart{"pie", "", {"Category", "R&D"}, Rows{{" R&D! ", "7.1"}}}},
      {"malformed part gives what came before",
       part("<c:lineChart>" + one).substr(0, part("<c:lineChart>" + one).size() - 30) + "<broken",
       Chart{"line", "", {"Category", "A"}, Rows{{"x", "1"}}}},
      {"label as text, not markup",
       part("<c:barChart>" + ser("&lt;img src=x onerror=alert(1)&gt;", {}, {{0, "1"}}) + "</c:barChart>"),
       Chart{"column", "", {"Category", "<img src=x onerror=alert(1)>"}, Rows{{"1", "1"}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_chart_part(c.text), c.want) << c.what;
}

TEST(ChartRead, PointIndexAttribute) {
  const std::string text = part("<c:lineChart><c:ser><c:val><c:numCache><c:pt idx=\"+2\"><c:v>1</c:v></c:pt>"
                                "<c:pt><c:v>2</c:v></c:pt><c:pt idx=\"x\"><c:v>3</c:v></c:pt></c:numCache></c:val>"
                                "</c:ser></c:lineChart>");
  // The index +2 is read as 2 and gives the label 3. The point with no index and the one with x
  // both count as index 0, and the later one replaces the earlier, so value 3 stands and 2 is
  // gone. The rows come out by index, not in the order of the file.
  EXPECT_EQ(read_chart_part(text), (Chart{"line", "", {"Category", "Series 1"}, Rows{{"1", "3"}, {"3", "1"}}}));
}

// Past the points the page draws, it is given those it draws: evenly spaced ones with the
// first and the last, and each series' least and greatest wherever they stand; the count says
// how many the file holds. At the bound the table is whole.
TEST(ChartRead, ALargeChartGivesThePointsItDraws) {
  auto line = [](int n, int peak, int trough) {
    std::vector<std::pair<int, std::string>> cats, a, b;
    for (int i = 0; i < n; ++i) {
      cats.push_back({i, "c" + std::to_string(i)});
      // Ordinary values run from 0 to 9, so 900 and -900 are clearly the extremes of A. B is flat
      // except at the trough, which puts its greatest value on the same row as the least of A.
      a.push_back({i, i == peak ? "900" : i == trough ? "-900" : std::to_string(i % 10)});
      b.push_back({i, i == trough ? "1e6" : "5"});
    }
    return part("<c:lineChart>" + ser("A", cats, a) + ser("B", {}, b) + "</c:lineChart>");
  };
  const auto whole = read_chart_part(line(static_cast<int>(kChartRowsGiven), 7, 9));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->rows.size(), kChartRowsGiven);
  // The row count of the file is set only when rows were left out, so here it has to be empty.
  EXPECT_FALSE(whole->rowsInFile);

  const int n = 100003, peak = 50001, trough = 77777;
  const auto big = read_chart_part(line(n, peak, trough));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->rowsInFile, n);
  EXPECT_GE(big->rows.size(), kChartRowsGiven);
  // Two series with a least and a greatest value each can add at most four rows to the evenly
  // spaced ones.
  EXPECT_LE(big->rows.size(), kChartRowsGiven + 4);
  EXPECT_EQ(big->rows.front(), (std::vector<std::string>{"c0", "0", "5"}));
  // The last index is 100002, and its remainder by 10 is the 2 in column A.
  EXPECT_EQ(big->rows.back(), (std::vector<std::string>{"c100002", "2", "5"}));
  auto has = [&](const std::vector<std::string>& row) { return std::find(big->rows.begin(), big->rows.end(), row) != big->rows.end(); };
  EXPECT_TRUE(has({"c50001", "900", "5"}));
  // The file says 1e6; values pass through the number formatting on the way into the table, so the
  // row holds 1000000.
  EXPECT_TRUE(has({"c77777", "-900", "1000000"}));
  // In the file's order, every row once.
  for (std::size_t i = 1; i < big->rows.size(); ++i)
    EXPECT_LT(std::stoi(big->rows[i - 1][0].substr(1)), std::stoi(big->rows[i][0].substr(1)));
}

TEST(ChartRead, NumberTexts) {
  // Text that is a finite number is written again in its shortest plain form, with tiny remainders
  // rounded away: -0.0000000000001 becomes 0 without a sign. Other text stays as it is apart from
  // the spaces around it. This includes inf, nan and 1e400, which is too large for a double.
  const std::pair<const char*, const char*> cases[] = {
      {"12.50", "12.5"}, {"1e3", "1000"}, {"0.30000000000000004", "0.3"}, {"  7.10 ", "7.1"},
      {"-0.0000000000001", "0"}, {"-0", "0"}, {"+4", "4"}, {"n/a", "n/a"}, {" inf ", "inf"},
      {"nan", "nan"}, {"1e400", "1e400"}, {"", ""}, {"1.5e-13", "0"}, {"123456789.123", "123456789.123"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(chart_number_text(in), out) << in;
}

TEST(ChartRead, HelpersForTheWriter) {
  // The first column holds the categories, so its heading is not a series name.
  EXPECT_EQ(chart_series_names({"Category", "Q1"}), std::vector<std::string>{"Q1"});
  std::string long_name;
  for (int i = 0; i < 300; ++i) long_name += "\xC3\xA9";
  // The limit is 255 characters, not bytes. The name has 300 characters of two bytes each, and 510
  // bytes remain, so no character is cut in half.
  EXPECT_EQ(chart_series_names({"Category", long_name})[0].size(), 255u * 2);
  EXPECT_EQ(positive_values({3, 0, -1, 2, NAN}), (std::vector<double>{3, 2}));
  // The mask keeps the length of its input while positive_values shortens it, so the mask can
  // still be matched to the rows. NaN is not greater than zero and counts as not positive.
  EXPECT_EQ(positive_mask({3, 0, -1, 2, NAN}), (std::vector<bool>{true, false, false, true, false}));
  // Only ASCII letters change. The two bytes of the second name are a capital letter outside ASCII
  // and come back untouched.
  EXPECT_EQ(lower_case_entry_names({"XL/VbaProject.BIN", "\xC3\x89"}), (std::vector<std::string>{"xl/vbaproject.bin", "\xC3\x89"}));
}

}  // namespace
}  // namespace quelt::docx

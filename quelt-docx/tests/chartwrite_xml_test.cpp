/*
 * Pins what write_chart_xml makes of a Chart: which tables it refuses, how cells become numbers
 * and text, and which elements a chart type gets. The tests build a Chart with small helpers and
 * search the returned part as plain text, so they depend on the exact order and spelling of its
 * elements. The last test feeds the part to XmlReader and then to read_chart_part, which must give
 * back an equal Chart.
 */
#include <gtest/gtest.h>

#include "chartkeep/chartkeep.hpp"
#include "chartwrite/chartwrite.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Chart chart(std::string type, std::vector<std::string> columns, Rows rows, std::string title = "") {
  return Chart{std::move(type), std::move(title), std::move(columns), std::move(rows)};
}
// A refused chart gives false here, so a check that a piece is there also proves that a part was
// written.
bool has(const std::optional<std::string>& part, std::string_view piece) {
  return part && part->find(piece) != std::string::npos;
}
// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& s, std::string_view piece) {
  std::size_t n = 0;
  for (std::size_t at = s.find(piece); at != std::string::npos; at = s.find(piece, at + 1)) ++n;
  return n;
}
// The category column comes first, so the result is one longer than n: 255 series make 256
// columns.
std::vector<std::string> series_columns(int n) {
  std::vector<std::string> c{"Category"};
  for (int i = 0; i < n; ++i) c.push_back("S" + std::to_string(i));
  return c;
}
Rows numbered_rows(int n) {
  Rows r;
  for (int i = 0; i < n; ++i) r.push_back({"c" + std::to_string(i), std::to_string(i + 1)});
  return r;
}

TEST(ChartWriteXml, Refusals) {
  const std::vector<std::string> one{"Category", "A"};
  // Limits are tried on both sides: 255 series and 4000 rows pass, one more of either is refused.
  // A row may be shorter than the columns, as the 255 series case has a single value. A chart of
  // 10 rows is still refused when rowsInFile says the file holds 20000.
  struct { const char* what; Chart c; bool written; } cases[] = {
      {"column", chart("column", one, {{"x", "1"}}), true},
      {"type case counts", chart("Column", one, {{"x", "1"}}), false},
      {"unknown type", chart("stacked-column", one, {{"x", "1"}}), false},
      {"donut", chart("donut", one, {{"x", "1"}}), false},
      {"no series column", chart("line", {"Category"}, {{"x", "1"}}), false},
      {"255 series", chart("line", series_columns(255), {{"x", "1"}}), true},
      {"256 series", chart("line", series_columns(256), {{"x", "1"}}), false},
      {"pie of 256 series", chart("pie", series_columns(256), {{"x", "1"}}), false},
      {"rows of words only", chart("area", one, {{"x", "n/a"}, {"y", ""}}), false},
      {"4000 rows", chart("line", one, numbered_rows(4000)), true},
      {"4001 rows", chart("line", one, numbered_rows(4001)), false},
      {"pie of values 0 or less", chart("pie", one, {{"a", "0"}, {"b", "-2"}}), false},
      {"the drawn points of a larger chart", [&] { Chart c = chart("line", one, numbered_rows(10)); c.rowsInFile = 20000; return c; }(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(write_chart_xml(c.c).has_value(), c.written) << c.what;
  // Column A holds the categories, so series 0 is in B and series 254 in column 256, which is IV:
  // 9 * 26 + 22.
  EXPECT_TRUE(has(write_chart_xml(chart("line", series_columns(255), {{"x", "1"}})), "<c:f>Sheet1!$IV$1</c:f>"));
}

TEST(ChartWriteXml, Numbers) {
  // White space around a number and a plus before a minus are accepted, but a point needs digits
  // on both sides and a value too large for a double gives nothing.
  const std::pair<const char*, std::optional<double>> cells[] = {
      {"12", 12}, {"-3.5", -3.5}, {" +7 ", 7}, {"1e3", 1000}, {"2.5E-4", 2.5e-4}, {"+-5", -5}, {"", std::nullopt},
      {"-", std::nullopt}, {".5", std::nullopt}, {"5.", std::nullopt}, {"1,5", std::nullopt}, {"1e", std::nullopt},
      {"0x10", std::nullopt}, {"NaN", std::nullopt}, {"inf", std::nullopt}, {"1e400", std::nullopt},
      {"--5", std::nullopt},
  };
  for (const auto& [cell, want] : cells) EXPECT_EQ(parse_chart_number(cell), want) << cell;
  // Negative zero loses its sign. 1e21 and 1e-7 are written out in digits, while 1e25 and 1e-30
  // keep an exponent without a plus sign.
  const std::pair<double, const char*> texts[] = {
      {3, "3"}, {0.1, "0.1"}, {-2.75, "-2.75"}, {-0.0, "0"}, {1e21, "1000000000000000000000"},
      {1e25, "1e25"}, {1e-30, "1e-30"}, {1.5e-30, "1.5e-30"}, {-4.25e40, "-4.25e40"}, {1e-7, "0.0000001"},
  };
  for (const auto& [v, want] : texts) EXPECT_EQ(chart_value_text(v), want) << v;
  // The index counts series, not columns: 0 is B, and 25 is column 27, the first with two letters.
  const std::pair<std::size_t, const char*> letters[] = {{0, "B"}, {24, "Z"}, {25, "AA"}, {254, "IV"}};
  for (const auto& [i, want] : letters) EXPECT_EQ(chart_column_letters(i), want) << i;
}

TEST(ChartWriteXml, EscapesAndCuts) {
  EXPECT_EQ(escape_chart_text("'<>&\""), "'&lt;&gt;&amp;&quot;");
  // The literals are split after \x01, \xBE and the like because a following e or f would be read
  // as one more hex digit. Tab, line feed and carriage return stay; U+0001, U+FFFE and U+FFFF are
  // dropped.
  EXPECT_EQ(escape_chart_text("a\tb\nc\rd\x01" "e\xEF\xBF\xBE" "f\xEF\xBF\xBF"), "a\tb\nc\rdef");
  std::string long_label;
  for (int i = 0; i < 300; ++i) long_label += "\xF0\x9F\x98\x80";  // outside the BMP: one character each
  std::string cut_label;
  // A label is cut to 255 characters, here 1020 bytes, and never inside a character.
  for (int i = 0; i < 255; ++i) cut_label += "\xF0\x9F\x98\x80";
  auto part = write_chart_xml(chart("column", {"Category", long_label}, {{" " + long_label, "1"}}, "   "));
  ASSERT_TRUE(part);
  EXPECT_TRUE(has(part, "<c:v>" + cut_label + "</c:v>"));
  // The leading space is one of the 255 characters, so 254 of the four-byte ones remain.
  EXPECT_TRUE(has(part, "<c:v> " + cut_label.substr(0, cut_label.size() - 4) + "</c:v>"));  // label keeps its space
  EXPECT_TRUE(has(part, "<c:autoTitleDeleted val=\"1\"/>"));
  auto titled = write_chart_xml(chart("column", {"Category", "A"}, {{"'<>&", "1"}}, "  Sales & <b>  "));
  EXPECT_TRUE(has(titled, "<a:t>Sales &amp; &lt;b&gt;</a:t>"));
  EXPECT_TRUE(has(titled, "<c:v>'&lt;&gt;&amp;</c:v>"));
}

TEST(ChartWriteXml, ShapesLegendsAndPie) {
  // Only the first value column of a pie is drawn, and rows of 0 or less fall out. A and D remain
  // and are numbered 0 and 1 again, so D takes the second colour rather than the fourth.
  auto pie = write_chart_xml(chart("pie", {"Category", "V", "W"}, {{"A", "5", "1"}, {"B", "0"}, {"C", "-2"}, {"D", "3"}}));
  ASSERT_TRUE(pie);
  EXPECT_EQ(count(*pie, "<c:ser>"), 1u);
  EXPECT_TRUE(has(pie, "<c:pt idx=\"0\"><c:v>A</c:v></c:pt><c:pt idx=\"1\"><c:v>D</c:v></c:pt></c:strCache>"));
  EXPECT_TRUE(has(pie, "<c:dPt><c:idx val=\"0\"/><c:bubble3D val=\"0\"/><c:spPr><a:solidFill><a:srgbClr val=\"2F6FB3\"/>"));
  EXPECT_TRUE(has(pie, "<c:dPt><c:idx val=\"1\"/><c:bubble3D val=\"0\"/><c:spPr><a:solidFill><a:srgbClr val=\"E0823D\"/>"));
  EXPECT_EQ(count(*pie, "<c:dPt>"), 2u);
  EXPECT_TRUE(has(pie, "<c:legendPos val=\"r\"/>"));
  EXPECT_FALSE(has(pie, "<c:catAx>"));

  // The first row stays because one of its cells is a number; the second has none and is dropped,
  // which leaves one point per series.
  auto blanks = write_chart_xml(chart("column", {"Category", "A", "B", "C"}, {{"x", "", "4"}, {"words", "a", "b"}}));
  EXPECT_TRUE(has(blanks, "<c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>0</c:v>"));  // blank beside a number writes 0
  EXPECT_FALSE(has(blanks, "words"));
  EXPECT_TRUE(has(blanks, "<c:legendPos val=\"b\"/>"));

  EXPECT_FALSE(has(write_chart_xml(chart("column", {"Category", "A"}, {{"x", "1"}})), "<c:legend>"));
  // Nine series are more than the palette has colours, so the first line colour comes round a
  // second time.
  auto nine = write_chart_xml(chart("line", series_columns(9), {{"x", "1"}}));
  ASSERT_TRUE(nine);
  EXPECT_EQ(count(*nine, "<a:ln w=\"21431\" cap=\"rnd\"><a:solidFill><a:srgbClr val=\"2F6FB3\"/>"), 2u);
  // Word draws the first bar category at the bottom; maxMin turns the axis round so that the first
  // row is on top, and crossing at max keeps the value axis below.
  auto bar = write_chart_xml(chart("bar", {"Category", "A"}, {{"x", "1"}}));
  EXPECT_TRUE(has(bar, "<c:barDir val=\"bar\"/>"));
  EXPECT_TRUE(has(bar, "<c:orientation val=\"maxMin\"/></c:scaling><c:delete val=\"0\"/><c:axPos val=\"l\"/>"));
  EXPECT_TRUE(has(bar, "<c:crosses val=\"max\"/>"));
  EXPECT_TRUE(has(write_chart_xml(chart("area", {"Category", "A"}, {{"x", "1"}})), "<a:alpha val=\"18000\"/>"));
}

// What the writer makes, the part reader reads back to the same table (numbers in their
// written form), for each of the five types; and every part is well-formed.
TEST(ChartWriteXml, ReadsBack) {
  const Rows rows{{"North", "1.5", "2"}, {"South", "3", "-4"}, {"R&D <x>", "0.25", "6"}};
  for (const char* type : {"bar", "column", "line", "area"}) {
    const Chart c = chart(type, {"Category", "Q1", "Q2"}, rows, "Sales");
    auto part = write_chart_xml(c);
    ASSERT_TRUE(part) << type;
    XmlReader r(*part);
    // The error is read only after the reader has reached the end, so it covers the whole part.
    while (r.next().kind != XmlEventKind::Eof) {}
    EXPECT_EQ(r.error(), XmlError::None) << type;
    EXPECT_EQ(read_chart_part(*part), c) << type;
  }
  // The pie has one series and values above 0, since anything else would be left out by the writer
  // and could not read back equal.
  const Chart pie = chart("pie", {"Category", "Q1"}, {{"a", "2"}, {"b", "0.5"}});
  EXPECT_EQ(read_chart_part(*write_chart_xml(pie)), pie);
}

}  // namespace
}  // namespace quelt::docx

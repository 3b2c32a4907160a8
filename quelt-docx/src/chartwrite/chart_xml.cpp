// A chart made in the editor as a DrawingML chart part, values cached in the part.
// The look is fixed; every text is capped as it grows.
#include <charconv>
#include <cmath>

#include "chartkeep/chartkeep.hpp"
#include "chartwrite/chartwrite.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {
namespace {

// Ceiling in bytes for the strings that grow here and for the finished part. Passing it gives no
// chart at all, since XML cut off in the middle would not parse.
constexpr std::size_t kCap = 4194304;
// Counted in characters by cut, not in bytes.
constexpr std::size_t kMaxText = 255;
// Six hex digits without "#", the form srgbClr takes. Lookups use the index modulo 8, so the ninth
// series or slice gets the first colour again; a change in the number of colours must reach both
// "% 8" lookups.
constexpr const char* kColours[8] = {"2F6FB3", "E0823D", "3F9A5A", "B84A62", "7B61B3", "8A7A3A", "2A9BB0", "6B6F78"};

std::string fill(std::string_view c) { return "<a:solidFill><a:srgbClr val=\"" + std::string(c) + "\"/></a:solidFill>"; }

// Keeps the leading characters of UTF-8 text without splitting one. The lead byte gives the step:
// "é" starts with 0xC3, so at moves by 2 bytes while count moves by 1.
std::string cut(std::string_view s, std::size_t chars) {
  std::size_t at = 0, count = 0;
  while (at < s.size() && count < chars) {
    unsigned char b = static_cast<unsigned char>(s[at]);
    at += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    ++count;
  }
  // A sequence broken off at the end of the text can carry at past the size, hence the min.
  return std::string(s.substr(0, std::min(at, s.size())));
}

// Moves i past a run of digits and tells whether there was at least one. The number parser calls
// it for the whole part, the fraction and the exponent, which is why "5." and "1e" are refused.
bool digits(std::string_view s, std::size_t& i) {
  std::size_t from = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i > from;
}

}  // namespace

std::string escape_chart_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '"': out += "&quot;"; continue;
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      default: break;
    }
    const auto u = static_cast<unsigned char>(c);
    // XML 1.0 forbids the other control characters below 0x20 even as references, so they are
    // dropped; one left in would make the part unreadable.
    if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    // U+FFFE and U+FFFF (bytes EF BF BE and EF BF BF) are not XML characters either. Two bytes are
    // skipped here and the third by the loop header.
    if (u == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) == 0xBE || static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
      i += 2;
      continue;
    }
    out += c;
  }
  return out;
}

// The form is checked by hand first because from_chars alone would also take "inf", "nan" and
// ".5". " -2.50 " gives -2.5, while "12%", "1,5" and a blank cell give nothing.
std::optional<double> parse_chart_number(std::string_view cell) {
  std::string_view s = trim_white_space(cell);
  // from_chars does not accept a leading plus sign.
  if (s.starts_with('+')) s.remove_prefix(1);
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  if (!digits(s, i)) return std::nullopt;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits(s, i)) return std::nullopt;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits(s, i)) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A well-formed number can still lie outside the range of a double: "1e999" is refused here.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string chart_value_text(double value) {
  // Replaces negative zero, which would otherwise print as "-0".
  if (value == 0) value = 0;
  // The fixed form of a very large or very small double runs to more than 300 characters; 400
  // leaves room for it, so the error code of to_chars is not consulted.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  std::string plain(buf, r.ptr);
  // 1e21 takes 22 characters and stays plain; 1e30 would take 31 and goes on to the exponent form.
  if (plain.size() <= 24) return plain;
  r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, r.ptr);
  const std::size_t e = sci.find('e');
  std::string mantissa = sci.substr(0, e), exponent = sci.substr(e + 1);
  bool negative = exponent.starts_with('-');
  // to_chars writes a sign and at least two exponent digits. Both are trimmed here: "1e+30"
  // becomes "1e30", and "1.2345678901234567e-07" becomes "1.2345678901234567e-7".
  if (exponent.starts_with('-') || exponent.starts_with('+')) exponent.erase(0, 1);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.erase(0, 1);
  return mantissa + "e" + (negative ? "-" : "") + exponent;
}

std::string chart_column_letters(std::size_t series) {
  std::string letters;
  // Column A holds the category labels, so the series start one column later.
  std::size_t n = series + 1;
  for (;;) {
    letters += static_cast<char>('A' + n % 26);
    if (n < 26) break;
    // Letters have no zero digit, so one is taken off at each carry. Series 25 has n = 26: it
    // writes "A", n becomes 0, a second "A" follows and the result is "AA". The letters come out
    // last first and are reversed at the end.
    n = n / 26 - 1;
  }
  return std::string(letters.rbegin(), letters.rend());
}

// sz is in hundredths of a point, so 825 is 8.25 pt. The colour goes into the attribute unescaped
// and must be plain hex digits.
std::string chart_text_properties(std::string_view colour) {
  return "<c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz=\"825\">" + fill(colour) +
         "</a:defRPr></a:pPr><a:endParaRPr lang=\"en-US\"/></a:p></c:txPr>";
}

// The texts are escaped but the reference is not, so it must hold no markup. Points are numbered
// from 0 and ptCount must equal their number.
std::optional<std::string> write_string_cache(std::string_view reference, const std::vector<std::string>& texts) {
  std::string out = "<c:strRef><c:f>" + std::string(reference) + "</c:f><c:strCache><c:ptCount val=\"" +
                    std::to_string(texts.size()) + "\"/>";
  for (std::size_t k = 0; k < texts.size(); ++k) {
    out += "<c:pt idx=\"" + std::to_string(k) + "\"><c:v>" + escape_chart_text(texts[k]) + "</c:v></c:pt>";
    // Tested inside the loop so that a long list stops early instead of being built in full first.
    if (out.size() > kCap) return std::nullopt;
  }
  out += "</c:strCache></c:strRef>";
  if (out.size() > kCap) return std::nullopt;
  return out;
}

// Turns the rows into labels and one value list per series, all of equal length, then writes the
// series, the chart element with its axes, the title and the legend, and joins them last. An
// unknown type, no usable row or too much data gives nothing.
std::optional<std::string> write_chart_xml(const Chart& chart) {
  // Only some of its points are here: written from them, the chart would say it had no more.
  if (chart.rowsInFile) return std::nullopt;
  const std::string& type = chart.type;
  if (type != "bar" && type != "column" && type != "line" && type != "area" && type != "pie") return std::nullopt;
  const std::vector<std::string> names = chart_series_names(chart.columns);
  // The empty case must leave here: the size of this list is a divisor further down.
  if (names.empty() || names.size() > 255) return std::nullopt;
  std::vector<std::string> labels;
  std::vector<std::vector<double>> values(names.size());
  for (const auto& row : chart.rows) {
    // Cells start without a value, so a row shorter than the columns counts as having blanks at
    // its end.
    std::vector<std::optional<double>> cells(names.size());
    bool any = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i + 1 < row.size()) cells[i] = parse_chart_number(row[i + 1]);
      any = any || cells[i].has_value();
    }
    // A row without a number in any series, such as a heading or a blank line, takes no place in
    // the chart.
    if (!any) continue;
    // Counts the rows kept, not the rows read: 4000 pass, and one more usable row refuses the
    // chart.
    if (labels.size() == 4000) return std::nullopt;
    labels.push_back(cut(row.empty() ? std::string() : row[0], kMaxText));
    // Each series gets an entry for each kept row, which keeps the lists aligned with the labels.
    // The row "Q1", "5", "" gives 5 and 0.
    for (std::size_t i = 0; i < names.size(); ++i) values[i].push_back(cells[i].value_or(0));
  }
  if (labels.empty()) return std::nullopt;
  std::vector<std::string> series_names;
  for (const auto& n : names) series_names.push_back(cut(n, kMaxText));
  if (type == "pie") {
    // A pie shows a single ring of slices, so only the first series is kept.
    series_names.resize(1);
    values.resize(1);
    // The mask picks the labels and positive_values the numbers. The two must agree on which
    // points stay, because later loops read values[0] for as many points as there are labels.
    const auto mask = positive_mask(values[0]);
    std::vector<std::string> kept;
    for (std::size_t k = 0; k < labels.size() && k < mask.size(); ++k)
      if (mask[k]) kept.push_back(labels[k]);
    labels = std::move(kept);
    values[0] = positive_values(values[0]);
    if (labels.empty()) return std::nullopt;
  }
  const std::size_t n = labels.size();
  // Row 1 of the sheet references is for the series names, so the data starts at row 2: 3 labels
  // give $A$2:$A$4. The rows are numbered as kept, after the skipping above.
  const auto categories = write_string_cache("Sheet1!$A$2:$A$" + std::to_string(n + 1), labels);
  if (!categories) return std::nullopt;
  // The categories are repeated inside each series. With 8 series they may take 524288 bytes at
  // most, which refuses a hopeless chart before the copies are made.
  if (categories->size() > kCap / series_names.size()) return std::nullopt;

  std::string joined;
  for (std::size_t i = 0; i < series_names.size(); ++i) {
    const std::string L = chart_column_letters(i);
    const std::string C = kColours[i % 8];
    std::string shape;
    if (type == "bar" || type == "column") {
      // invertIfNegative set to 0 keeps the series colour on bars below zero.
      shape = "<c:spPr>" + fill(C) + "<a:ln><a:noFill/></a:ln></c:spPr><c:invertIfNegative val=\"0\"/>";
    } else if (type == "area") {
      // Alpha is in thousandths of a percent, so the area is 18% opaque and series behind it show
      // through; the line along its edge stays solid.
      shape = "<c:spPr><a:solidFill><a:srgbClr val=\"" + C + "\"><a:alpha val=\"18000\"/></a:srgbClr></a:solidFill>"
              "<a:ln w=\"21431\">" + fill(C) + "</a:ln></c:spPr>";
    } else if (type == "line") {
      shape = "<c:spPr><a:ln w=\"21431\" cap=\"rnd\">" + fill(C) + "<a:round/></a:ln></c:spPr><c:marker><c:symbol "
              "val=\"circle\"/><c:size val=\"5\"/><c:spPr>" + fill(C) + "<a:ln><a:noFill/></a:ln></c:spPr></c:marker>";
    } else {
      shape = "<c:spPr><a:ln w=\"9525\">" + fill("FFFFFF") + "</a:ln></c:spPr>";
      // A pie is coloured by point rather than by series, so each slice gets its own dPt, whose
      // idx must match the idx of its value.
      for (std::size_t k = 0; k < n; ++k) {
        shape += "<c:dPt><c:idx val=\"" + std::to_string(k) + "\"/><c:bubble3D val=\"0\"/><c:spPr>" +
                 fill(kColours[k % 8]) + "<a:ln w=\"9525\">" + fill("FFFFFF") + "</a:ln></c:spPr></c:dPt>";
        if (shape.size() > kCap) return std::nullopt;
      }
    }
    const auto name = write_string_cache("Sheet1!$" + L + "$1", {series_names[i]});
    if (!name) return std::nullopt;
    std::string numbers = "<c:numRef><c:f>Sheet1!$" + L + "$2:$" + L + "$" + std::to_string(n + 1) +
                          "</c:f><c:numCache><c:formatCode>General</c:formatCode><c:ptCount val=\"" +
                          std::to_string(n) + "\"/>";
    for (std::size_t k = 0; k < n; ++k) {
      numbers += "<c:pt idx=\"" + std::to_string(k) + "\"><c:v>" + chart_value_text(values[i][k]) + "</c:v></c:pt>";
      if (numbers.size() > kCap) return std::nullopt;
    }
    numbers += "</c:numCache></c:numRef>";
    if (numbers.size() > kCap) return std::nullopt;
    // The schema fixes the order of these children: shape with its markers or points goes between
    // tx and cat, and smooth, which belongs to line series, goes last.
    joined += "<c:ser><c:idx val=\"" + std::to_string(i) + "\"/><c:order val=\"" + std::to_string(i) + "\"/><c:tx>" +
              *name + "</c:tx>" + shape + "<c:cat>" + *categories + "</c:cat><c:val>" + numbers + "</c:val>" +
              (type == "line" ? "<c:smooth val=\"0\"/>" : "") + "</c:ser>";
    if (joined.size() > kCap) return std::nullopt;
  }

  // The same two ids must appear in the axis definitions below, or the chart element points at
  // axes that do not exist. A pie has no axes and leaves them out.
  const std::string A = "<c:axId val=\"500000001\"/><c:axId val=\"500000002\"/>";
  std::string element;
  if (type == "bar" || type == "column")
    element = "<c:barChart><c:barDir val=\"" + std::string(type == "bar" ? "bar" : "col") +
              "\"/><c:grouping val=\"clustered\"/><c:varyColors val=\"0\"/>" + joined +
              "<c:gapWidth val=\"39\"/><c:overlap val=\"0\"/>" + A + "</c:barChart>";
  else if (type == "line")
    element = "<c:lineChart><c:grouping val=\"standard\"/><c:varyColors val=\"0\"/>" + joined + "<c:marker val=\"1\"/>" +
              A + "</c:lineChart>";
  else if (type == "area")
    element = "<c:areaChart><c:grouping val=\"standard\"/><c:varyColors val=\"0\"/>" + joined + A + "</c:areaChart>";
  else
    element = "<c:pieChart><c:varyColors val=\"1\"/>" + joined + "<c:firstSliceAng val=\"0\"/></c:pieChart>";

  std::string axes;
  if (type != "pie") {
    const bool bar = type == "bar";
    const std::string labels_props = chart_text_properties("5B6270");
    // Horizontal bars stack upwards from the origin, so the category axis is reversed to put the
    // first row on top. That would carry the value axis to the upper edge; crossing at "max"
    // brings it back to the bottom. The "low" label position keeps category names at the edge of
    // the plot when values are negative.
    axes = "<c:catAx><c:axId val=\"500000001\"/><c:scaling><c:orientation val=\"" + std::string(bar ? "maxMin" : "minMax") +
           "\"/></c:scaling><c:delete val=\"0\"/><c:axPos val=\"" + (bar ? "l" : "b") +
           "\"/><c:numFmt formatCode=\"General\" sourceLinked=\"1\"/><c:majorTickMark val=\"none\"/><c:minorTickMark "
           "val=\"none\"/><c:tickLblPos val=\"low\"/><c:spPr><a:ln w=\"9525\">" + fill("5B6270") + "</a:ln></c:spPr>" +
           labels_props +
           "<c:crossAx val=\"500000002\"/><c:crosses val=\"autoZero\"/><c:auto val=\"1\"/><c:lblAlgn val=\"ctr\"/>"
           "<c:lblOffset val=\"100\"/><c:noMultiLvlLbl val=\"0\"/></c:catAx><c:valAx><c:axId val=\"500000002\"/>"
           "<c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/><c:axPos val=\"" +
           (bar ? "b" : "l") + "\"/><c:majorGridlines><c:spPr><a:ln w=\"9525\">" + fill("DDE2EA") +
           "</a:ln></c:spPr></c:majorGridlines><c:numFmt formatCode=\"General\" sourceLinked=\"1\"/><c:majorTickMark "
           "val=\"none\"/><c:minorTickMark val=\"none\"/><c:tickLblPos val=\"nextTo\"/><c:spPr><a:ln><a:noFill/></a:ln>"
           "</c:spPr>" + labels_props + "<c:crossAx val=\"500000001\"/><c:crosses val=\"" + (bar ? "max" : "autoZero") +
           "\"/><c:crossBetween val=\"between\"/></c:valAx>";
  }

  // Trimmed again after the cut, which can end on a space. The result is copied within the same
  // expression because the string returned by cut does not outlive it.
  const std::string t = std::string(trim_white_space(cut(trim_white_space(chart.title), kMaxText)));
  std::string title;
  if (t.empty()) {
    // Without this mark, Word may show the name of a lone series as an automatic title.
    title = "<c:autoTitleDeleted val=\"1\"/>";
  } else {
    const std::string f = fill("2B2F36");
    title = "<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz=\"1050\" b=\"1\">" + f +
            "</a:defRPr></a:pPr><a:r><a:rPr lang=\"en-US\" sz=\"1050\" b=\"1\">" + f + "</a:rPr><a:t>" +
            escape_chart_text(t) + "</a:t></a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title>"
            "<c:autoTitleDeleted val=\"0\"/>";
  }
  // One series needs no key outside a pie, where the legend is what names the slices.
  std::string legend;
  if (type == "pie")
    legend = "<c:legend><c:legendPos val=\"r\"/><c:overlay val=\"0\"/>" + chart_text_properties("2B2F36") + "</c:legend>";
  else if (series_names.size() >= 2)
    legend = "<c:legend><c:legendPos val=\"b\"/><c:overlay val=\"0\"/>" + chart_text_properties("2B2F36") + "</c:legend>";

  // The order of the elements under chart and chartSpace is set by the schema: title, plot area
  // and legend, then the display settings. The text properties at the end are the default for text
  // that sets none of its own.
  std::string part =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><c:chartSpace "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><c:date1904 val=\"0\"/>"
      "<c:lang val=\"en-US\"/><c:roundedCorners val=\"0\"/><c:chart>" +
      title + "<c:plotArea><c:layout/>" + element + axes + "</c:plotArea>" + legend +
      "<c:plotVisOnly val=\"1\"/><c:dispBlanksAs val=\"gap\"/></c:chart><c:spPr>" + fill("FFFFFF") +
      "<a:ln><a:noFill/></a:ln></c:spPr>" + chart_text_properties("2B2F36") + "</c:chartSpace>";
  if (part.size() > kCap) return std::nullopt;
  return part;
}

}  // namespace quelt::docx

#include "chartkeep/chartkeep.hpp"

#include "export/rels.hpp"

namespace quelt::docx {

std::optional<KeptChartParts> write_kept_chart_parts(const Shape& chart, std::uint64_t n) {
  // The checks of related parts (workbooks, objects, styles) are not built yet: a chart
  // that names any part, or whose text is over 4 MiB or not a chart space, is not kept.
  for (const auto& rel : chart.rels)
    if (!rel.external) return std::nullopt;
  if (!chart.rels.empty()) return std::nullopt;
  if (chart.xml.size() > 4194304 || chart.xml.find("chartSpace") == std::string::npos) return std::nullopt;
  for (char c : chart.id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
  KeptChartParts out;
  const std::string number = std::to_string(n);
  out.target = "charts/chart" + number + ".xml";
  std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  rels += "</Relationships>";
  out.parts.push_back({"word/" + out.target, std::string(kChartContentType), chart.xml});
  out.parts.push_back({"word/charts/_rels/chart" + number + ".xml.rels",
                       "application/vnd.openxmlformats-package.relationships+xml", std::move(rels)});
  return out;
}

std::string write_kept_chart(const Block&, const std::optional<Wrap>&, std::int64_t, ExportRels&, MediaList&) {
  return {};
}

}  // namespace quelt::docx

// A kept chart's parts under the names a save gives them, and the graphic element of a
// written picture that a kept chartEx chart takes the place of.
#include "chartkeep/chartkeep.hpp"

#include "keep/part_names.hpp"
#include "quelt-container/src/meta.hpp"

namespace quelt::docx {
namespace {

constexpr std::string_view kRelsHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

}  // namespace

std::optional<KeptChartParts> write_kept_chart_parts(const Shape& chart, std::uint64_t n) {
  auto plan = plan_kept_chart_parts(chart);
  if (!plan) return std::nullopt;
  const bool ex = is_chartex_part(chart.xml);
  const std::string stem = ex ? "chartEx" : "chart";
  const std::string number = (ex ? "ex" : "") + std::to_string(n);
  KeptChartParts out;
  out.target = "charts/" + stem + std::to_string(n) + ".xml";
  std::string rels(kRelsHead);
  std::vector<ChartPartFile> related;
  std::size_t k = 0;
  for (auto& planned : *plan) {
    ++k;
    std::string folder, file_stem;
    if (planned.rel.type == kImageRelType) {
      folder = "../media/";
      file_stem = "chartImage";
    } else {
      bool found = false;
      for (const auto& kind : chart_part_kinds())
        if (kind.relType == planned.rel.type) {
          folder = kind.folder;
          file_stem = kind.stem;
          found = true;
        }
      if (!found) return std::nullopt;
    }
    const std::string target = folder + file_stem + number + "_" + std::to_string(k) + "." + planned.part.extension;
    rels += "<Relationship Id=\"" + planned.rel.id + "\" Type=\"" + planned.rel.type + "\" Target=\"" + target + "\"/>";
    related.push_back({resolve_part_path("word/charts", target), std::move(planned.part.contentType),
                       std::move(planned.part.bytes)});
  }
  for (const auto& rel : chart.rels)
    if (rel.external)
      rels += "<Relationship Id=\"" + rel.id + "\" Type=\"" + rel.type + "\" Target=\"" + container::escape_markup_text(rel.target) +
              "\" TargetMode=\"External\"/>";
  rels += "</Relationships>";
  out.parts.push_back({"word/" + out.target, std::string(ex ? kChartExContentType : kChartContentType), chart.xml});
  out.parts.push_back({"word/charts/_rels/" + stem + std::to_string(n) + ".xml.rels",
                       "application/vnd.openxmlformats-package.relationships+xml", std::move(rels)});
  for (auto& part : related) out.parts.push_back(std::move(part));
  return out;
}

std::optional<ExtractedGraphic> extract_graphic_element(std::string_view text) {
  const auto start = text.find("<a:graphic>");
  const auto last = text.rfind("</a:graphic>");
  if (start == std::string_view::npos || last == std::string_view::npos || last < start) return std::nullopt;
  return ExtractedGraphic{std::string(text), start, last + std::string_view("</a:graphic>").size()};
}

}  // namespace quelt::docx

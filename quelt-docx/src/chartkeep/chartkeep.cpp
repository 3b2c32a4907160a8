#include "chartkeep/chartkeep.hpp"

#include "export/pictures.hpp"
#include "export/rels.hpp"
#include "export/state.hpp"
#include "keep/part_names.hpp"
#include "quelt-container/src/meta.hpp"

namespace quelt::docx {
namespace {

constexpr std::uint64_t kChartBudget = 100663296;  // all chart parts of one export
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
    if (planned.rel.type == kChartImageRelType) {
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

std::string write_kept_chart(const Block& block, const std::optional<Wrap>& wrap, std::int64_t width, ExportRels& rels,
                             MediaList& media) {
  if (block.crop || block.turn || !block.chartPart) return {};
  std::optional<Shape> chart =
      block.chartPart->xml.empty() ? find_kept_chart(block.chartPart->id) : std::optional<Shape>(*block.chartPart);
  if (!chart || !is_chartex_part(chart->xml)) return {};
  auto& state = export_state();
  std::uint64_t n = 1;
  for (const auto& part : state.chartParts)
    if (part.contentType == kChartExContentType) ++n;
  if (n > 256) return {};
  auto parts = write_kept_chart_parts(*chart, n);
  if (!parts) return {};
  std::uint64_t sum = 0;
  for (const auto& p : parts->parts) sum += p.bytes.size();
  if (sum + state.chartBytes > kChartBudget) return {};

  std::string picture_text;
  if (wrap) {
    picture_text = write_block_picture(block, *wrap, width, rels, media);
  } else {
    Picture picture;
    picture.mime = block.mime;
    picture.data = block.data;
    picture.widthPx = block.widthPx;
    picture.heightPx = block.heightPx;
    picture.alt = block.alt;
    picture_text = write_inline_picture(picture, width, rels, media);
  }
  if (picture_text.empty()) return {};
  constexpr std::string_view open = "<w:r>", close = "</w:r>";
  if (!picture_text.starts_with(open) || !picture_text.ends_with(close)) return picture_text;
  const std::string inner = picture_text.substr(open.size(), picture_text.size() - open.size() - close.size());
  const auto graphic = extract_graphic_element(inner);
  if (!graphic) return picture_text;

  std::vector<PackagePart> files;
  for (auto& p : parts->parts) files.push_back({std::move(p.name), std::move(p.contentType), std::move(p.bytes)});
  add_chart_part(std::move(files), sum);
  const std::string rid =
      add_document_relationship(rels, "http://schemas.microsoft.com/office/2014/relationships/chartEx", parts->target, false);
  const std::string chart_graphic =
      "<a:graphic><a:graphicData uri=\"" + std::string(kChartExNamespace) + "\"><cx:chart xmlns:cx=\"" +
      std::string(kChartExNamespace) +
      "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:id=\"" + rid +
      "\"/></a:graphicData></a:graphic>";
  const std::string choice = inner.substr(0, graphic->start) + chart_graphic + inner.substr(graphic->end);
  return "<w:r><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
         "<mc:Choice xmlns:cx1=\"http://schemas.microsoft.com/office/drawing/2015/9/8/chartex\" Requires=\"cx1\">" +
         choice + "</mc:Choice><mc:Fallback>" + inner + "</mc:Fallback></mc:AlternateContent></w:r>";
}

}  // namespace quelt::docx

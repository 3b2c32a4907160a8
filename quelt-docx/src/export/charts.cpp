// Charts written into a Word file: the chart run with its chart part and relationships,
// from the parts a chart kept from a Word file or from the chart's own data.
#include "export/charts.hpp"

#include <cmath>
#include <limits>

#include "anchor/anchor.hpp"
#include "chartkeep/chartkeep.hpp"
#include "chartwrite/chartwrite.hpp"
#include "export/pictures.hpp"
#include "export/rels.hpp"
#include "export/state.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {
namespace {

// This is 96 MiB (96 * 1048576), summed over the bytes of the parts. A chart that would take the
// sum past it is left out whole, while one that lands exactly on it is still written.
constexpr std::uint64_t kChartBudget = 100663296;  // all chart parts of one export

// Pixels at 96 per inch to EMU, 914400 / 96 = 9525 each, so 100 px gives 952500. The negated
// comparison also sends NaN to the fallback, along with zero and negative sizes.
std::int64_t emu_of(float px, std::int64_t fallback) {
  if (!(px > 0)) return fallback;
  const float v = px * 9525.0f;
  // The bound is 2^63 as a float. Casting a value that large, or an infinity, to int64 is
  // undefined, so it is clamped first.
  if (!std::isfinite(v) || v >= 9.2233720368547758e18f) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(std::round(v));
}

// Either sign is enough, the id or the namespace in the XML. write_inline_chart uses this to turn
// such a chart away, since it writes a plain c:chart reference.
bool is_chartex(const Shape& s) {
  return s.id.starts_with("chartex") || s.xml.find("http://schemas.microsoft.com/office/drawing/2014/chartex") !=
                                            std::string::npos;
}

}  // namespace

// Each check that can end in "" comes before a part is added to the package, so a refused chart
// leaves no chart part or relationship behind. When only the swap of the graphic is impossible,
// the block's picture run is returned alone.
std::string write_kept_chart(DocxExportState& state, const Block& block, const std::optional<Wrap>& wrap, std::int64_t width, ExportRels& rels,
                             MediaList& media) {
  if (block.crop || block.turn || !block.chartPart) return {};
  // A chartPart with empty xml is only a reference: its content is looked up in the state by id.
  std::optional<Shape> chart =
      block.chartPart->xml.empty() ? find_kept_chart(state, block.chartPart->id) : std::optional<Shape>(*block.chartPart);
  if (!chart || !is_chartex_part(chart->xml)) return {};
  // Numbers count only parts of the chartEx content type, apart from those of ordinary charts.
  // With two already added the next is 3, and number 257 is refused.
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
    picture_text = write_block_picture(state, block, *wrap, width, rels, media);
  } else {
    picture_text = write_inline_picture(state, picture_of_block(block), width, rels, media);
  }
  // The picture is the fallback, so without one the chart is not written either.
  if (picture_text.empty()) return {};
  constexpr std::string_view open = "<w:r>", close = "</w:r>";
  if (!picture_text.starts_with(open) || !picture_text.ends_with(close)) return picture_text;
  const std::string inner = picture_text.substr(open.size(), picture_text.size() - open.size() - close.size());
  // The offsets are relative to the inside of the run, which is why the w:r tags are cut off first
  // and put back around the whole.
  const auto graphic = extract_graphic_element(inner);
  if (!graphic) return picture_text;

  std::vector<PackagePart> files;
  for (auto& p : parts->parts) files.push_back({std::move(p.name), std::move(p.contentType), std::move(p.bytes)});
  // The names, types and bytes have been moved out of `parts` by now; the sum was taken
  // beforehand, and only `target` is still read.
  add_chart_part(state, std::move(files), sum);
  const std::string rid =
      add_document_relationship(rels, "http://schemas.microsoft.com/office/2014/relationships/chartEx", parts->target, false);
  const std::string chart_graphic =
      "<a:graphic><a:graphicData uri=\"" + std::string(kChartExNamespace) + "\"><cx:chart xmlns:cx=\"" +
      std::string(kChartExNamespace) +
      "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:id=\"" + rid +
      "\"/></a:graphicData></a:graphic>";
  // The chart takes over the picture's frame, with its size, position and properties, and only the
  // a:graphic element differs.
  const std::string choice = inner.substr(0, graphic->start) + chart_graphic + inner.substr(graphic->end);
  // Requires names a namespace prefix, so cx1 has to be declared on the Choice. A reader that does
  // not know that namespace shows the Fallback picture.
  return "<w:r><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
         "<mc:Choice xmlns:cx1=\"http://schemas.microsoft.com/office/drawing/2015/9/8/chartex\" Requires=\"cx1\">" +
         choice + "</mc:Choice><mc:Fallback>" + inner + "</mc:Fallback></mc:AlternateContent></w:r>";
}

std::string write_inline_chart(DocxExportState& state, const Block& block, const std::optional<Wrap>& wrap, std::int64_t width,
                               ExportRels& rels) {
  std::uint64_t n = 1;
  for (const auto& part : state.chartParts)
    if (part.contentType == kChartContentType) ++n;

  std::optional<KeptChartParts> parts;
  if (block.chartPart) {
    std::optional<Shape> kept = block.chartPart->xml.empty() ? find_kept_chart(state, block.chartPart->id)
                                                              : std::optional<Shape>(*block.chartPart);
    if (kept && n <= 256 && !is_chartex(*kept)) parts = write_kept_chart_parts(*kept, n);
  }
  // Also reached when a kept chart was refused or could not be written, so the block's own data is
  // the second chance.
  if (!parts && block.chart) {
    if (auto xml = write_chart_xml(*block.chart)) {
      Shape made;
      made.id = "made" + std::to_string(n);
      made.xml = std::move(*xml);
      parts = write_kept_chart_parts(made, n);
    }
  }
  if (!parts) return {};

  std::uint64_t sum = 0;
  for (const auto& p : parts->parts) sum += p.bytes.size();
  // The budget is checked before the parts, the relationship and the drawing number are taken, so
  // a refusal changes none of them.
  if (sum + state.chartBytes > kChartBudget) return {};
  std::vector<PackagePart> files;
  for (auto& p : parts->parts) files.push_back({std::move(p.name), std::move(p.contentType), std::move(p.bytes)});
  add_chart_part_inline(state, std::move(files), sum);
  const std::string rid = add_document_relationship(
      rels, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart", parts->target, false);

  const std::uint64_t id = ++state.drawingCounter;
  // A missing size falls back to 560 by 300 px (5334000 / 9525 and 2857500 / 9525).
  std::int64_t cx = emu_of(block.widthPx, 5334000), cy = emu_of(block.heightPx, 2857500);
  const std::string doc_pr = "<wp:docPr id=\"" + std::to_string(id) + "\" name=\"Chart " + std::to_string(id) +
                             "\" descr=\"" + escape_xml_text(block.alt) + "\"/>";
  const std::string graphic =
      "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:id=\"" + rid +
      "\"/></a:graphicData></a:graphic>";
  std::string drawing;
  if (wrap) {
    // The anchor writer takes pixels, so the EMU sizes are divided back. The limit to the text
    // width below applies to inline charts only.
    drawing = write_anchor_xml(*wrap, static_cast<double>(cx) / 9525, static_cast<double>(cy) / 9525, doc_pr, graphic);
  } else {
    // The width is in twentieths of a point, 635 EMU each. For 9360 the limit is 5943600, so a
    // chart of 7620000 by 3810000 shrinks by 0.78 to 5943600 by 2971800. A width of zero or less
    // sets no limit.
    const double limit = static_cast<double>(width) * 635;
    if (cx > limit && limit > 0) {
      // The height must be scaled first, because the ratio needs the width from before the cut.
      cy = round_to_i64(limit / static_cast<double>(cx) * static_cast<double>(cy));
      cx = static_cast<std::int64_t>(limit);
    }
    drawing = "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"" + std::to_string(cx) +
              "\" cy=\"" + std::to_string(cy) + "\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>" + doc_pr +
              "<wp:cNvGraphicFramePr/>" + graphic + "</wp:inline>";
  }
  return "<w:r><w:drawing>" + drawing + "</w:drawing></w:r>";
}

}  // namespace quelt::docx

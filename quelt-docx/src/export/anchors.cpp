// A floating drawing block written as a wp:anchor: a text box as a Word 2010 shape with
// its content, its paint and its body properties.
#include "export/anchors.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "anchor/anchor.hpp"
#include "colour/colour.hpp"
#include "export/blocks.hpp"
#include "export/rels.hpp"
#include "export/state.hpp"

namespace quelt::docx {

namespace {

// A text box's wps:bodyPr: its lines' wrap, inner margins and how it fits its text.
std::string box_body_properties(const Block& block) {
  std::array<std::int64_t, 4> insets = {91440, 45720, 91440, 45720};
  if (block.boxInsets.size() == 4)
    for (std::size_t i = 0; i < 4; ++i) {
      const float px = block.boxInsets[i];
      if (std::isfinite(px) && px >= 0 && px < 20000) insets[i] = px_to_emu(px);
    }
  return std::string("<wps:bodyPr rot=\"0\" vert=\"horz\" wrap=\"") + (block.boxNoWrap ? "none" : "square") +
         "\" lIns=\"" + std::to_string(insets[0]) + "\" tIns=\"" + std::to_string(insets[1]) + "\" rIns=\"" +
         std::to_string(insets[2]) + "\" bIns=\"" + std::to_string(insets[3]) + "\" anchor=\"" +
         (block.boxAnchor == "ctr" || block.boxAnchor == "b" ? std::string(block.boxAnchor) : std::string("t")) + "\">" +
         (block.boxFit == "fixed" ? "<a:noAutofit/>" : "<a:spAutoFit/>") + "</wps:bodyPr>";
}

// A text box's fill and outline: its own, as the file gave them, else the editor's white
// box with its grey line.
std::string box_paint_xml(const Block& block) {
  const bool own = is_hex_colour(block.boxFill) || block.boxFill == "none" || is_hex_colour(block.boxLine) || block.boxLine == "none";
  const std::string fill = own ? std::string(block.boxFill) : std::string("FFFFFF");
  const std::string line = own ? std::string(block.boxLine) : std::string("D5DBE6");
  const float width = own ? block.boxLineWidth.value_or(0.0f) : 1.0f;
  std::string out = is_hex_colour(fill) ? "<a:solidFill><a:srgbClr val=\"" + fill + "\"/></a:solidFill>" : "<a:noFill/>";
  if (is_hex_colour(line) && std::isfinite(width) && width > 0 && width < 200)
    // The page keeps a line's width to a hundredth of a pixel: back in whole twentieths of a point.
    out += "<a:ln w=\"" + std::to_string(round_to_i64(px_to_emu(width) / 635.0) * 635) + "\"><a:solidFill><a:srgbClr val=\"" + line +
           "\"/></a:solidFill></a:ln>";
  else
    out += "<a:ln><a:noFill/></a:ln>";
  return out;
}

}  // namespace

std::string write_anchored_drawing(DocxExportState& state, const Block& block, std::int64_t width, ExportRels& rels, MediaList& media) {
  Wrap wrap;
  if (block.wrap && is_wrap_mode(block.wrap->mode)) {
    wrap = *block.wrap;
  } else {
    wrap.mode = "top-bottom";
    wrap.dist = {6, 6, 0, 0};
    wrap.h = Pos{"column", "center", 0};
    wrap.v = Pos{"paragraph", "", 0};
  }
  std::int64_t cx = block.widthPx > 0 ? round_to_i64(static_cast<float>(block.widthPx * 9525.0f)) : 2743200;
  const std::int64_t cy = block.heightPx > 0 ? round_to_i64(static_cast<float>(block.heightPx * 9525.0f)) : 685800;
  const std::int64_t limit = std::max(width, kMinTextWidthTwips) * kEmuPerTwip;
  if (cx > limit) cx = limit;

  std::string content;
  for (const Block& child : block.blocks) {
    if (child.kind == "textbox" || child.kind == "columns") continue;
    content += write_block(state, child, rels, media, cx / kEmuPerTwip);
  }
  if (content.empty() || !content.ends_with("</w:p>")) content += "<w:p/>";

  const std::uint64_t n = ++state.drawingCounter;
  const std::string id = std::to_string(100000 + n);
  const std::string doc_pr = "<wp:docPr id=\"" + id + "\" name=\"Text Box " + id + "\"/>";
  const std::string graphic =
      "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>"
      "<wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" +
      std::to_string(cx) + "\" cy=\"" + std::to_string(cy) +
      "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>" +
      box_paint_xml(block) + "</wps:spPr><wps:txbx><w:txbxContent>" +
      content +
      "</w:txbxContent></wps:txbx>" + box_body_properties(block) + "</wps:wsp></a:graphicData></a:graphic>";
  const std::string anchor =
      write_anchor_xml(wrap, static_cast<double>(cx) / kEmuPerPx, static_cast<double>(cy) / kEmuPerPx, doc_pr, graphic);
  return "<w:r><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
         "<mc:Choice Requires=\"wps\" xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
         "<w:drawing>" +
         anchor + "</w:drawing></mc:Choice></mc:AlternateContent></w:r>";
}

}  // namespace quelt::docx

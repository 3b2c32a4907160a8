// Drawings kept whole, written back: the XML they came with, their pictures added to the
// export's media and their relationship and object ids made fresh.
#include "export/drawings.hpp"

#include <algorithm>

#include "export/pictures.hpp"
#include "export/rels.hpp"
#include "export/state.hpp"
#include "quelt-container/src/base64.hpp"
#include "shape/kept.hpp"

namespace quelt::docx {

// Returns one whole run, or an empty string when the block has no shape, no kept shape is found or
// the XML cannot be rewritten.
std::string write_kept_drawing(DocxExportState& state, const Block& block, ExportRels& rels, MediaList& media) {
  if (!block.shape) return {};
  std::optional<Shape> shape;
  // The block's own XML comes first; a block that carries only an id is looked up among the shapes
  // held by the export state.
  if (!block.shape->xml.empty()) shape = clone_shape(*block.shape);
  else shape = find_kept_shape(state, block.shape->id);
  if (!shape) return {};
  std::vector<std::pair<std::string, std::string>> map;
  for (const ShapeRel& rel : shape->rels) {
    if (rel.external) {
      if (rel.target.empty() || rel.target.find_first_of("\"<>") != std::string::npos) continue;
      if (rel.type != kImageRelType && rel.type != kHyperlinkRelType) continue;
      map.emplace_back(rel.id, add_document_relationship(rels, rel.type, rel.target, true));
      continue;
    }
    // An internal target is matched by name with the shape's own media. A missing part, a type not
    // allowed or bad base64 leaves the id out of the map, and the lookup below then answers with
    // nothing for it.
    auto part = std::find_if(shape->media.begin(), shape->media.end(),
                             [&](const KeptPart& p) { return p.name == rel.target; });
    if (part == shape->media.end() || !is_kept_picture_type(part->contentType)) continue;
    std::string bytes;
    if (!container::base64_decode(part->data, bytes)) continue;
    map.emplace_back(rel.id, add_media_part_linked(bytes, part->contentType, rels, media).second);
  }
  // Both callbacks work on this export's numbers: old relationship ids go through the map, and
  // object ids count up from 200001 on a counter shared through the state.
  auto rewritten = rewrite_kept_drawing(
      shape->xml,
      [&](const std::string& old) -> std::optional<std::string> {
        for (const auto& [from, to] : map)
          if (from == old) return to;
        return std::nullopt;
      },
      [&state] { return 200000 + ++state.drawingCounter; });
  if (!rewritten) return {};
  static constexpr std::pair<std::string_view, std::string_view> kTable[] = {
      {"wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
      {"wpg", "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"},
      {"wpc", "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas"},
  };
  std::string declarations;
  std::string requires_prefix;
  for (const auto& [prefix, ns] : kTable)
    if (rewritten->find("<" + std::string(prefix) + ":") != std::string::npos) {
      declarations += " xmlns:" + std::string(prefix) + "=\"" + std::string(ns) + "\"";
      requires_prefix = prefix;
    }
  // VML pictures and drawings with none of the three prefixes need no compatibility wrapper.
  // Otherwise the last prefix found in table order is the required one: a group holding shapes
  // declares both wps and wpg and requires wpg.
  if (rewritten->starts_with("<w:pict") || requires_prefix.empty()) return "<w:r>" + *rewritten + "</w:r>";
  return "<w:r><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
         "<mc:Choice Requires=\"" +
         requires_prefix + "\"" + declarations + ">" + *rewritten + "</mc:Choice></mc:AlternateContent></w:r>";
}

}  // namespace quelt::docx

// Header and footer parts of an export: the parts of the document's and the sections'
// furniture under their names and ids, the references the sections carry, and the
// plain header and footer a document without furniture of its own gets. Pictures are
// written back into the part with its own relationships.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "export/state.hpp"
#include "model/model.hpp"

namespace quelt::docx {

struct FurniturePart;
struct FurnitureRel;
struct MediaEntry;
using MediaList = std::vector<MediaEntry>;

// The header and footer parts of an export and the references the sections carry.
struct FurnitureOutput {
  std::vector<FurniturePart> parts;
  std::vector<FurniturePart> relParts;  // relationships texts of those parts
  std::vector<FurnitureRel> rels;
  std::string documentReferences;
  std::string hiddenReferences;
  std::unordered_map<std::string, std::string> sectionReferences;
  bool defaultHeader = false;
  bool defaultFooter = false;
};
// `furniture` and `section_furniture` are the export's prepared copies of the
// document's and the sections' furniture (review marks and citations rewritten).
FurnitureOutput write_furniture(DocxExportState& state, const Document& doc, const std::vector<Furniture>& furniture,
                                const std::vector<std::vector<Furniture>>& section_furniture, std::int64_t text_width,
                                MediaList& media);
// The text of one header ("hdr") or footer ("ftr") part and of its relationships part
// (empty when it has none). Tables and equations are written as in the body, lists as
// paragraphs with their markers as text, other kinds as their text; no blocks give one
// empty paragraph.
struct WrittenFurniture {
  std::string xml;
  std::string rels;
};
WrittenFurniture write_furniture_part(DocxExportState& state, std::string_view tag, const std::vector<Block>& blocks, std::int64_t text_width,
                                      MediaList& media);
std::string write_default_header(const DocxExportState& state, std::string_view header);
std::string write_default_footer(const DocxExportState& state, std::string_view footer, bool page_numbers);

}  // namespace quelt::docx

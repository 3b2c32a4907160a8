// Sections, headers and footers, and heading numbering of a Word file: read after the
// body, written as the header and footer parts and the references the sections carry.
//
// The reader keeps one record per w:sectPr (furniture/sections), reads each header and
// footer part once (furniture/reader) and turns Word's heading lists into the editor's
// numbering (furniture/headings). Pictures in headers and footers become "image" blocks,
// drawings the drawing reader keeps "shape" blocks (at most kMaxFurnitureShapes); both
// are written back into the part with its own relationships.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "furniture/sections.hpp"
#include "model/model.hpp"
#include "quelt-container/src/zip.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

struct BodyState;
struct BodyResult;
struct ImportCounts;
struct FurniturePart;
struct FurnitureRel;
struct MediaEntry;
using MediaList = std::vector<MediaEntry>;

// ---- Reading -------------------------------------------------------------------------

// Sections: w:sectPr and its children (in the body or in a paragraph's w:pPr).
bool section_start(BodyState& s, const XmlEvent& e, bool empty);
void section_end(BodyState& s, std::string_view name);
// After a body paragraph is finished: the section its w:pPr closed is appended.
void section_paragraph_end(BodyState& s);
// At the end of the body: the records (a waiting one appended) and the column breaks.
SectionOutcome take_sections(BodyState& s);

// The headings numbered by Word's lists and the contents prints.
void finish_heading_numbering(BodyResult& body, Document& doc, ImportCounts& counts);
// The first section's page, page numbers and first-page values; then, after the
// headers and footers, the line numbering and direction and the sections after it.
void finish_first_section(BodyResult& body, Document& doc);
void finish_later_sections(BodyResult& body, Document& doc, ImportCounts& counts);
// Headers and footers.
// `theme`: the document's theme colours, which the previews of the parts' drawings use.
void finish_furniture(BodyResult& body, const container::ZipArchive& package, Document& doc, ImportCounts& counts,
                      const std::vector<std::pair<std::string, std::string>>& theme);

// ---- Writing -------------------------------------------------------------------------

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
FurnitureOutput write_furniture(const Document& doc, const std::vector<Furniture>& furniture,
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
WrittenFurniture write_furniture_part(std::string_view tag, const std::vector<Block>& blocks, std::int64_t text_width,
                                      MediaList& media);
std::string write_default_header(std::string_view header);
std::string write_default_footer(std::string_view footer, bool page_numbers);

}  // namespace quelt::docx

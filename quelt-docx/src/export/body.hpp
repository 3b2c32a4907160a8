// "word/document.xml" of an export: the walk over the prepared body blocks, grouped
// into sections, with content-control wrappers, floating drawings held for the next
// paragraph, section breaks, multi-column blocks, and the section properties
// (page size and margins in twips, page numbers, line numbering, direction).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "export/rels.hpp"
#include "export/state.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// Millimetres to twips in 32-bit floating point, rounded half away from zero,
// saturating (NaN gives 0).
std::int64_t mm_to_twips(float mm);
// The header or footer distance that goes with a margin of `mm`.
std::int64_t margin_distance_twips(float mm);

struct PageText {
  std::string xml;         // w:pgSz then w:pgMar
  std::int64_t textWidth;  // page width less the left and right margins
};
PageText write_page_size(const Page& page);

// The properties of the section being written.
struct SectionProps {
  std::optional<std::int64_t> restart;
  std::string breakKind = "nextPage";
  std::string pageNumberFormat;
  std::string ownReferences;
  std::string pageXml;
  std::string lineNumbersXml;
  std::string keptXml;
  std::string directionXml;
  // w:cols of columns that run to the section's end: Word keeps them on the section itself.
  std::string colsXml;
  std::int64_t textWidth = 0;
  bool titlePage = false;
  bool hidden = false;
};

std::string page_number_type_xml(const SectionProps& props, bool with_start);
std::string section_type_xml(const SectionProps& props, bool force_continuous);
std::string write_section_properties(std::string_view hidden_refs, std::string_view document_refs,
                                     const SectionProps& props, bool force_continuous);

// <w:lnNumType .../>, or empty without line numbers.
std::string write_line_numbering(const std::optional<LineNumbers>& numbers);
// w:textDirection, w:bidi and the kept docGrid, or empty.
std::string write_section_text_direction(const std::optional<SectionDirection>& direction);
// The blocks of a "columns" block that are written inside it (nested columns left out).
std::vector<const Block*> blocks_without_columns(const std::vector<Block>& blocks);

// A picture or kept drawing that floats (it has a wrap, or its kept VML is placed
// absolutely).
bool is_floating_drawing(const DocxExportState& state, const Block& block);

// The header and footer references the sections carry.
struct SectionReferences {
  std::string document;  // for every section without references of its own
  std::string hidden;    // for hidden sections
  std::unordered_map<std::string, std::string> sections;  // a section's own
};

// Where a top-level block's text begins in word/document.xml, and whether nothing of
// the blocks before it (a floating picture waiting for its paragraph, an open content
// control) runs on into it. One more entry closes the last block.
struct BlockSpan {
  std::size_t begin = 0;
  bool clean = false;
  // Inside a section's columns, where the block's own text ends (the section's break
  // follows it); for the columns block itself, its blocks' spans, one for each of them,
  // empty where they cannot be told apart.
  std::size_t end = kNoEnd;
  std::vector<BlockSpan> inner;
  static constexpr std::size_t kNoEnd = static_cast<std::size_t>(-1);
};

// The whole text of word/document.xml; with `spans`, where each top-level block stands
// in it (none when a block was written into the one before it).
std::string write_document_part(DocxExportState& state, const std::vector<Block>& blocks, const Document& doc,
                                const SectionReferences& references, const PageText& page, ExportRels& rels,
                                MediaList& media, std::vector<BlockSpan>* spans = nullptr);

}  // namespace quelt::docx

// The sections of a Word body as the reader meets them: one record per w:sectPr, kept
// in document order with the place in the flow where its section ends, and what the
// header and footer step hands on to the section assembly; after the body, the
// document's page from the first section and the later ones as marks, records and
// column blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/model.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

struct StyleSheet;
struct BodyState;
struct BodyResult;
struct ImportCounts;

// The writer has a section record of its own under the plain name; the reader's lives here.
namespace reading {

// One w:sectPr as read.
struct SectionProps {
  std::optional<std::int64_t> restart;
  std::string break_type;
  std::vector<std::int64_t> column_widths;
  bool equal_columns = false;
  std::string format;
  SectionDirection direction;
  std::vector<std::pair<std::string, std::string>> furniture_refs;  // (role, relationship id)
  std::optional<Page> page;
  std::optional<LineNumbers> line_numbers;
  std::optional<std::size_t> end_block;
  std::int64_t column_space_twips = 0;
  std::uint32_t columns = 0;
  float gap_mm = 0;
  bool rule = false;
  bool title_page = false;
};

}  // namespace reading

// What the body reader keeps of the sections while it walks.
struct SectionReading {
  std::optional<reading::SectionProps> open_section;
  std::optional<reading::SectionProps> paragraph_section;
  std::vector<reading::SectionProps> section_props;
};

// What the steps after the body share about sections.
struct SectionOutcome {
  std::vector<reading::SectionProps> section_props;
  std::vector<std::size_t> column_breaks;
  std::vector<std::size_t> breaks_before;
  // Made by the header and footer step, read by the section assembly.
  std::unordered_map<std::string, std::vector<Furniture>> section_furniture;
  std::vector<std::string> sections_without_furniture;
  // Lent by the body reader for the header and footer parts.
  const StyleSheet* sheet = nullptr;
  const std::unordered_map<std::string, std::string>* document_rels = nullptr;
  std::uint64_t shape_count = 0;
  // What the body's pictures and kept drawings left of their budgets.
  std::uint64_t picture_bytes_left = 0;
  std::uint64_t drawing_bytes_left = 0;
};

// A section of this w:type starts on a new page (empty, nextPage, evenPage, oddPage).
bool starts_new_page_type(std::string_view type);

// Sections: w:sectPr and its children (in the body or in a paragraph's w:pPr).
bool section_start(BodyState& s, const XmlEvent& e, bool empty);
void section_end(BodyState& s, std::string_view name);
// After a body paragraph is finished: the section its w:pPr closed is appended.
void section_paragraph_end(BodyState& s);
// The body's blocks [begin, end) became one block at begin (a field's result read as one
// list): the section ends and breaks noted inside them move to that block.
void fold_block_marks(BodyState& s, std::size_t begin, std::size_t end);
// At the end of the body: the records (a waiting one appended) and the column breaks.
SectionOutcome take_sections(BodyState& s);

// The first section's page, page numbers and first-page values; then, after the
// headers and footers, the line numbering and direction and the sections after it.
void finish_first_section(BodyResult& body, Document& doc);
// Drawings placed or sized in percentages of their section's page or margins get their
// pixels from that section's page (read after the body, when every section is known).
void place_relative_drawings(BodyResult& body, const Page& document_page);
void finish_later_sections(BodyResult& body, Document& doc, ImportCounts& counts);

}  // namespace quelt::docx

// The records of a Word body's sections: one per w:sectPr as read, those the body reader
// holds while it walks, and what the steps after the body share about them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/model.hpp"

namespace quelt::docx {

struct StyleSheet;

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

}  // namespace quelt::docx

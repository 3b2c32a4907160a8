// Word has no list object: a list is a run of paragraphs that each name a numbering
// instance and a level. The body reader collects the body's finished blocks and its
// numbered paragraphs in document order; `build_list_blocks` then gathers consecutive
// numbered paragraphs of the same orderedness into list blocks, turns paragraphs
// without a numbering id into Body paragraphs and drops trailing empty paragraphs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "import/line_spacing.hpp"
#include "import/numbering.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// A numbered paragraph whose list membership `build_list_blocks` decides.
struct ListCandidate {
  std::vector<Run> runs;
  ListSpacing spacing;         // its values as a list item
  std::string align;           // effective alignment, "" when unset
  std::string bodyLineHeight;  // its line height should it become a Body paragraph
  std::vector<TabStop> tabs;
  std::string kept;            // own kept tokens joined by ";"
  float bodyBeforePt = 0;      // effective spacing, 0 when unset
  float bodyAfterPt = 0;
  bool rtl = false;
  std::string sdt;
  std::string sdtPr;
  std::optional<std::string> numId;
  std::uint32_t ilvl = 0;  // as written
  std::optional<std::int64_t> shown;  // the number Word shows on its level, when counted
  std::vector<std::int64_t> level_starts;  // when counted on a deeper level: what its levels show
  std::optional<std::uint32_t> outline;
  std::string style;  // a heading's block style ("Heading2"), which keeps the cell in block form
  // A cell paragraph's indents (twips; first line in points) and shading, which make the
  // cell a block cell, and its keeps, which go with it there.
  float indentLeftTw = 0;
  float indentRightTw = 0;
  std::optional<float> firstLinePt;
  std::string shade;
  bool keepNext = false;
  bool keepLines = false;
  bool noWidowControl = false;
};

// One body entry in document order: a finished block or a numbered paragraph.
using PendingParagraph = std::variant<Block, ListCandidate>;

// The body's final blocks. `keep_trailing` keeps trailing empty paragraphs (the body
// reader sets it when every entry is a candidate without a numbering id).
std::vector<Block> build_list_blocks(std::vector<PendingParagraph> entries, const NumberingDefs& defs,
                                     bool keep_trailing);

// A list item the body reader gathers itself (in table cells and other containers).
Item new_list_item(std::vector<Run> runs, std::uint32_t level, std::optional<float> space_before_pt,
                   std::optional<float> space_after_pt, std::optional<float> indent_pt, std::optional<float> hang_pt,
                   const std::string& line_height, bool keep_style, const std::string& style, bool marker_hidden,
                   bool no_line_numbers, bool rtl, const std::vector<std::string>& kept,
                   const std::vector<TabStop>& tabs);
// The level's number format; the rest of the definition goes.
std::string take_num_fmt(ListLevelDef level);
// An item of another list definition that joins `list` at a level none of its items used
// yet brings that level's look (marks, kept text, bullet, number) along.
void adopt_level(Block& list, const NumberingDefs& defs, const std::string& num_id, std::uint32_t level);

}  // namespace quelt::docx

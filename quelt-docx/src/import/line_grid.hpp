// A section's line grid (w:docGrid of type "lines", "linesAndChars" or "snapToChars"):
// Word sets each line of a paragraph that snaps to the grid on whole multiples of the
// grid's pitch.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/properties.hpp"

namespace quelt::docx {

// A section's grid: its paragraphs end at or before `until` (an offset in the document
// part); `pitchPt` is 0 where the section has no line grid.
struct GridSection {
  std::size_t until = 0;
  float pitchPt = 0;
};

// The sections of document.xml in order, read from their w:sectPr; `paragraphs`, when
// given, takes the count of w:p elements met on the same pass (the body's reserve).
std::vector<GridSection> read_line_grids(std::string_view document_xml, std::size_t* paragraphs = nullptr);
// The pitch of the section a paragraph ending at `at` stands in, 0 for none.
float grid_pitch_at(const std::vector<GridSection>& grids, std::size_t at);
// Whether the kept paragraph tokens (own first, then the style's) leave snapping on.
bool snaps_to_grid(const std::vector<std::string>& own, std::string_view style_kept);
// The line height on the grid for a paragraph whose tallest text has the line `natural`
// (points): whole pitches, times the multiple of an automatic line. None for an exact
// line, no grid, or an unusable height.
std::optional<double> grid_line_height(double natural, const LineSetting& line, bool at_least, float pitch);

}  // namespace quelt::docx

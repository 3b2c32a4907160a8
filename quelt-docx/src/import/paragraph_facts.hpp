// The open paragraph of the body as the handlers ask about it: its effective properties
// and numbering reference, its Word style with the properties and font that style gives,
// and its line on its section's grid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "import/body_state.hpp"

namespace quelt::docx {

// What the end of a paragraph works out once.
struct ParagraphFacts {
  ParaProps effective;                  // style chain, then the paragraph's own properties
  bool left_over_style = false;         // its own left stands against its style's alignment
  std::optional<std::string> num_id;    // w:numId, "0" counting as none
  std::uint32_t ilvl = 0;               // w:ilvl, 0 when absent
  const ListLevelDef* level = nullptr;  // the numbering's level, when it exists
  std::string block_style;
  bool heading = false;
  // A heading only by its own outline level, under a style of body text (Normal): a save
  // gives it back under that style with its level.
  bool outline_heading = false;
  bool has_text = false;  // non-blank text or an equation
  bool body = false;      // neither in a table nor in a text box
  bool list_kept = false;  // the numbering makes it a list item
  bool bullet_heading = false;
  bool marker_found = false;  // the body paragraph's marker level was found
  std::int64_t shown = 0;     // the number its marker shows on its level, when found
  std::optional<std::uint32_t> outline;
  std::optional<WordNumbering> heading_numbering;
  std::optional<std::size_t> record;  // index of its numbered-paragraph record
};

// The properties a paragraph of the style has before its own (cached per style id).
const ParaProps& style_props_of(BodyState& s, const std::string& style_id);
// The Word style of the open paragraph, the default paragraph style when it names none.
std::string paragraph_style_of(const BodyState& s);
// The block style the open paragraph's Word style names, before the outline and title
// rules (cached per style id).
const std::string& paragraph_block_style(BodyState& s);
// The font the paragraph's line factor comes from: its style's look font, else the
// document's body font (cached per style id).
const std::string& look_font(BodyState& s, const std::string& style_id);
// The line grid pitch (points) of the open paragraph's section when the paragraph snaps
// to it, else 0.
float paragraph_grid_pitch(BodyState& s);
// The open paragraph's line on its section's grid (its runs given), if it snaps to one.
std::optional<std::string> paragraph_grid_line(BodyState& s, const std::vector<Run>& runs, const ParaProps& effective);
// The effective properties and the numbering reference of the open paragraph.
ParagraphFacts paragraph_basics(BodyState& s);

}  // namespace quelt::docx

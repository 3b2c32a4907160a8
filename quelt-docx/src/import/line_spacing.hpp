// Line heights as the editor writes them, from Word's line spacing: a multiple of the
// font's single line becomes a factor (with the font's own line factor, 0.8 to 4.0,
// two decimals), a height in points becomes "{}pt". Also the spacing values a numbered
// paragraph keeps for the list item it may become.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/properties.hpp"
#include "model/line_factor.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// "{}pt" for points (one decimal, shortest form), a factor with two decimals for a
// multiple. An unset setting counts as a multiple of 1.
std::string line_height_text(std::string_view font, const LineSetting& setting);

// `kept` with the token "lineExact" added when `line_height` is Word's exact line in points
// as read (not "at least", and not a height worked out from the text or the grid): the
// model's points are drawn exactly, and a save writes them "at least" unless told.
std::string with_exact_line(std::string_view kept, std::string_view line_height, const LineSetting& line, bool at_least);
// `kept` with the Word line a height in points stands for when the reader worked it out from
// the text (under a multiple, "at least", or the grid): "lineAuto=N" or "lineLeast=N".
std::string with_word_line(std::string_view kept, std::string_view line_height, const LineSetting& line, bool at_least);
// `kept` without those two.
std::string without_word_line(std::string_view kept);

// The spacing members of a list item made from a numbered paragraph.
struct ListSpacing {
  std::string lineHeight;
  std::optional<float> spaceBeforePt;
  std::optional<float> spaceAfterPt;
  std::optional<float> indentPt;  // the left indent's difference from the level's default
  std::optional<float> hangPt;    // the paragraph's own hanging indent
  bool operator==(const ListSpacing&) const = default;
};

// `own` is the paragraph's w:pPr alone, `effective` its resolved properties; the font
// is the first run's, else `fallback_font`; `level_left` the level's left indent
// (twips); `base` the line setting of the Body style.
ListSpacing paragraph_spacing_values(const ParaProps& own, const ParaProps& effective, const std::vector<Run>& runs,
                                     std::string_view fallback_font, std::uint32_t level,
                                     std::optional<float> level_left, const LineSetting& base);

}  // namespace quelt::docx

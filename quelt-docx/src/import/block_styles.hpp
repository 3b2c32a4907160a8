// Which of the editor's twelve block styles a Word paragraph style becomes. (The heading
// entries of finished blocks are model/walks'; their plain run text is import/plain_text's.)
//
// The block styles are "Title", "Subtitle", "Heading1" to "Heading6", "Quote", "Code",
// "Caption" and "Body". A Word style is recognised by its name along its basedOn chain
// (English, German, French and Dutch heading names, with blanks anywhere and in any
// letter case) or by its own outline level; a bare id that the sheet cannot name still
// gets a block style from `block_style_fallback`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/style_sheet.hpp"
#include "model/model.hpp"
#include "model/value_texts.hpp"
#include "model/walks.hpp"

namespace quelt::docx {

// The block style of a paragraph style; the empty id stands for the default paragraph
// style. Nothing when neither the chain nor the id names one.
std::optional<std::string_view> block_style_of(const StyleSheet& sheet, std::string_view style_id);
// True when the block style of a paragraph style is a heading only by an outline level along
// its chain, no style on the way being named as a heading (an author line, an abstract's title).
bool heading_by_outline_only(const StyleSheet& sheet, std::string_view style_id);
// The block style one style name (or id) names.
std::optional<std::string_view> block_style_name(std::string_view name);
// The block style a raw style id suggests; "Body" for an empty or unknown id.
std::string_view block_style_fallback(std::string_view style_id);
// The block style a style id names, before the outline and title rules.
std::string block_style_for(const StyleSheet& sheet, std::string_view style_id);

}  // namespace quelt::docx

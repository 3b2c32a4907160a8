// Which of the editor's twelve block styles a Word paragraph style becomes, and the
// heading entries of finished blocks. (The plain run text of blocks is import/plain_text's.)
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

namespace quelt::docx {

// The block style of a paragraph style; the empty id stands for the default paragraph
// style. Nothing when neither the chain nor the id names one.
std::optional<std::string_view> block_style_of(const StyleSheet& sheet, std::string_view style_id);
// The block style one style name (or id) names.
std::optional<std::string_view> block_style_name(std::string_view name);
// The block style a raw style id suggests; "Body" for an empty or unknown id.
std::string_view block_style_fallback(std::string_view style_id);

// A heading block ("Heading" and a number up to 9) with text: its level and trimmed text.
std::optional<HeadingEntry> heading_of_block(const Block& block);
// The heading entries of the blocks and of their own child blocks (one level down).
std::vector<HeadingEntry> collect_headings(const std::vector<Block>& blocks);

}  // namespace quelt::docx

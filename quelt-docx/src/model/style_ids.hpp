// The style ids every Word file the editor writes defines itself: the reader leaves a
// file's own styles of these ids behind, the writer writes them from its own table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/model.hpp"

namespace quelt::docx {

// The thirteen paragraph styles of the editor's block styles, in the order the styles
// part writes them.
inline constexpr std::string_view kParagraphStyleIds[] = {
    "Title",    "Subtitle", "Heading1", "Heading2", "Heading3", "Heading4",      "Heading5",
    "Heading6", "Body",     "Quote",    "Code",     "Caption",  "ListParagraph",
};

// A style id the styles part always writes itself, in any letter case (TableGrid is
// not one: a document's own grid style is kept).
bool is_builtin_style_id(std::string_view id);

// 1 to 6 for "Heading1" to "Heading6" ("Heading+3" and "Heading03" too, at most ten
// digits); else nothing. The reader counts heading numbering by it, the writer restarts it.
std::optional<std::uint32_t> heading_style_level(std::string_view style_id);

// Drops the pairs whose id is built in, keeping the order of the others.
void remove_builtin_style_entries(std::vector<TextPair>& pairs);

}  // namespace quelt::docx

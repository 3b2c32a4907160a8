// Caption labels ("Figure", "Table" and their kin) and how a cross-reference's shown
// text presents its target: the reader tells captions and references by these.
#pragma once

#include <string>
#include <string_view>

namespace quelt::docx {

bool is_caption_label(std::string_view text);
std::string trim_label_tail(std::string_view text);
// How a REF field's shown text presents its target: "number", "label" or "text".
std::string guess_xref_show(std::string_view shown);
// The English word of a caption kind ("figure" -> "Figure"), "" for another kind.
std::string_view caption_label_of(std::string_view kind);

}  // namespace quelt::docx

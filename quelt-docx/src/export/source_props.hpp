// An edited paragraph whose own properties changed, written from its own source: the
// properties the person changed (alignment, indents, spacing, style, keeping, outline level,
// tab stops) are changed inside the file's w:pPr, and every other child and attribute of it
// stays byte for byte, in Word's order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/model.hpp"

namespace quelt::docx {

// The file's paragraph properties `source` (its w:pPr element, "" where it has none) with
// what changed from `opened` (the paragraph as the file gave it) to `now` changed as
// `written` (the model writer's w:pPr of `now`) has it; `map` turns an element the model
// wrote into the file's terms (its style ids). "" where nothing is left to write. None where
// something else of the paragraph's own changed, which the model's properties then write,
// or where the source does not read.
std::optional<std::string> source_props_edited(std::string_view source, std::string_view written, const Block& opened,
                                               const Block& now,
                                               const std::function<std::optional<std::string>(std::string_view)>& map);

}  // namespace quelt::docx

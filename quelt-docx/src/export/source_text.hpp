// An edited paragraph written from its own source: the text the model writes for it now
// held against the paragraph's own text elements, and only the text that changed put
// into them. Its properties, the other runs, fields, bookmarks, controls, links and
// drawings stay byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelt::docx {

// The source paragraph `paragraph` (one paragraph element as it stands in its part) reading
// as `written` (the model writer's content of the same paragraph, without its own tag and
// properties) where the two differ by one stretch of text typed or deleted inside runs:
// text typed takes the run whose looks the model gives it beside the place, on the side
// whose looks it has. None where the change cannot be put that way: text typed where no run
// of the source holds it or in a look neither side has, a tab or hyphen typed or deleted, a
// field's instruction or result changed, a document that does not read.
std::optional<std::string> source_text_edited(std::string_view paragraph, std::string_view written);

}  // namespace quelt::docx

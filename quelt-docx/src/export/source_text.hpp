// An edited paragraph written from its own source: the text the model writes for it now
// held against the paragraph's own text elements, and only the text that changed put
// into them. Its properties, the other runs, fields, bookmarks, controls, links and
// drawings stay byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelt::docx {

// The source paragraph `paragraph` (one paragraph element as it stands in its part) reading
// as `written` (the model writer's content of the same paragraph, without its own tag and
// properties) where the two differ by one stretch of text typed or deleted inside runs:
// text typed takes the run whose looks the model gives it beside the place, on the side
// whose looks it has; a tab, hyphen or line break typed stands as its own element in that
// run, one deleted goes, and text typed into a field's result changes that result alone.
// None where the change cannot be put that way: text typed where no run of the source holds
// it or in a look neither side has, a field's instruction changed, a document that does not
// read.
//
// Typed or deleted under tracking (the model holds the typed text in a w:ins the text beside
// it is not in, or a new w:del of the deleted text), the change comes out as a w:ins or
// w:del of the model's author and date around just that text, split out of the run that
// holds it, with the revision id `next_id` (which it then counts on). An accepted or
// rejected change is no edit of text alone: none, and `why` (where given) says why not.
std::optional<std::string> source_text_edited(std::string_view paragraph, std::string_view written,
                                              std::uint64_t& next_id, const char** why = nullptr);

}  // namespace quelt::docx

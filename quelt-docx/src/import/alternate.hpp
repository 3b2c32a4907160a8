// Alternate content: Word gives a drawing once in a newer form (mc:Choice) and once in an
// older one (mc:Fallback). A choice is read only when it holds something the reader brings
// in; otherwise its fallback is, and the picture there is counted for the notices.
#pragma once

#include <string_view>

namespace quelt::docx {

// Whether the whole text of an mc:Choice (its start tag to its end tag) is to be read:
// it holds text, a picture, a chart, a shape, an equation, a field or a text box, or it
// cannot be scanned (unfinished, not XML, deeper than 512 levels).
bool choice_is_read(std::string_view choice_text);
// Whether an mc:Fallback (the text from its start tag on) holds a picture.
bool fallback_holds_picture(std::string_view fallback_text);

}  // namespace quelt::docx

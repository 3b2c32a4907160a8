// A run's formatting, resolved from its layers into the model's `Run`, and the run
// list a paragraph collects, where a run joins its predecessor when nothing tells
// them apart.
//
// Only paragraphs whose block style is Body take the Word paragraph style's run
// formatting: headings, titles, quotes, code and captions take their look from the
// block style, so their runs carry only what the run and its character style say. A
// font or size equal to the document's body font and size is left out of the run.
#pragma once

#include <string_view>
#include <vector>

#include "import/properties.hpp"
#include "import/style_sheet.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// The formatting of one text run as a new `Run` with empty text. `para_style` is the
// paragraph's w:pStyle ("" when none; notes pass one NUL character, an id no style
// has); `in_link` is true inside a hyperlink, where the character style's colour and
// underline do not reach the run. The run's language is kept only where it differs
// from the document language of the import running on this thread. `body_look_style`
// is the Word style that carries the document's Body look: its paragraphs take their
// look from the block style too (the empty id stands for the default paragraph style).
// `block_look`, where given, is the font and size the paragraph's block class draws when
// that block is not Body: a run's own font and size are left out against it.
Run resolve_run_format(const StyleSheet& sheet, std::string_view para_style, const OwnRunProps& own, bool in_link,
                       const BodyDefaults& defaults, std::string_view body_look_style = {},
                       const BodyDefaults* block_look = nullptr);

// The two runs look the same (sizes compared exactly).
bool same_run_format(const Run& a, const Run& b);
// Appends the run, or adds its text to the last run when both are plain text runs of
// the same formatting, marks, field, change, comments and content control.
void push_run_merging(std::vector<Run>& runs, Run run);

}  // namespace quelt::docx

// Runs of the body: the content of w:r elements (text, tabs, symbols, hyphens, line and
// page breaks, note marks) as `Run`s of the open paragraph or the open table cell,
// each with its resolved look, joined to the run before it when nothing tells them
// apart.
#pragma once

#include <string>
#include <string_view>

#include "import/body_state.hpp"

namespace quelt::docx {

// w:r: a fresh run context (properties and look).
void run_start(BodyState& s, bool empty);
// A text run with the open run's look (resolved once per w:r), the open change,
// comments, link, field and content control; merged with the run before it when they
// look the same.
void add_text_run(BodyState& s, std::string text);
// w:tab, w:br, w:sym, w:noBreakHyphen, w:softHyphen, w:ruby and the note references.
void run_child(BodyState& s, const XmlEvent& e, BodyTag tag);
// Places the note and appends its reference run; nothing when the note is not there.
void place_note_run(BodyState& s, std::string_view kind, std::string_view word_id);

// The page-break run: U+000C with `br` set.
Run new_page_break_run();
// A run that is only a line break.
Run new_break_run();

}  // namespace quelt::docx

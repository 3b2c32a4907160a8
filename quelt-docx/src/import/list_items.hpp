// Numbered paragraphs as list items: consecutive items of one numbering instance wait
// in the pending list and become one "list" Block when something else reaches the body;
// inside a text box an item joins the text box's last list of the same orderedness.
#pragma once

#include <string>
#include <vector>

#include "import/paragraph_facts.hpp"

namespace quelt::docx {

// The item a numbered paragraph makes (its runs moved in).
Item make_list_item(BodyState& s, std::vector<Run> runs, const ParagraphFacts& facts);
// Adds a body item: to the pending list when it has the same w:numId, else to a new one.
// `marker_found` tells that the paragraph's marker level was found (the number it
// shows is the list's start when the item is on level 0).
void add_list_item(BodyState& s, Item item, const ParagraphFacts& facts, bool marker_found);
// Adds an item to the open text box.
void add_textbox_list_item(BodyState& s, Item item, const ParagraphFacts& facts);
// The pending list becomes a "list" Block at the end of the body's blocks.
void flush_pending_list(BodyState& s);
// Appends to the body's blocks after flushing the pending list.
void emit_body_block(BodyState& s, Block block);

// The level's hanging indent in points, one decimal, where it lies in (0.5, 200] and
// differs from 18 by more than 1.
std::optional<float> level_hang(const ListLevelDef* level);

}  // namespace quelt::docx

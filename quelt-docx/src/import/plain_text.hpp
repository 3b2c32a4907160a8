// The plain text of model blocks, as the import's later steps need it: contents lines,
// cross-reference checks, bibliography entries and the text of headers and footers.
//
// A run whose `change` is in the exclusion list (the ids of tracked deletions, say)
// is left out of every text made here. Nothing here changes the blocks.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "model/model.hpp"

namespace quelt::docx {

// A table's cells (head rows, then body rows) joined by one space, empty cells
// included; a list's items joined by one space; any other block's own runs.
std::string block_plain_text(const Block& block, std::span<const std::string> excluded);
// Appends the text of each run not excluded, with nothing between runs.
void append_run_texts(std::span<const Run> runs, std::span<const std::string> excluded, std::string& out);
void append_run_texts_b(std::span<const Run> runs, const std::vector<std::string>& excluded, std::string& out);
// One text per cell of a table block, head rows first.
std::vector<std::string> table_cell_texts(const Block& block, std::span<const std::string> excluded);
// One text per list item.
std::vector<std::string> fold_item_texts(std::span<const Item> items, std::span<const std::string> excluded);
// How many blocks have a plain text that is not blank.
std::size_t count_nonblank_blocks(std::span<const Block> blocks, std::span<const std::string> excluded);
// One item per block with a text that is not blank, holding a copy of all its runs.
std::vector<Item> blocks_to_items(std::span<const Block> blocks, std::span<const std::string> excluded);
// Paragraph id to plain text, for the "p" blocks of the list with an id (the later wins).
std::map<std::string, std::string> collect_paragraph_texts(std::span<const Block> blocks);
// The texts of the runs held directly in each block, with nothing between them.
std::string blocks_run_text(std::span<const Block> blocks);
// Those texts split at white space and joined by single spaces.
std::string paragraph_words(std::span<const Block> blocks);

}  // namespace quelt::docx

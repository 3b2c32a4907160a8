/*
 * Flattens runs, table cells, list items and whole blocks into plain strings for counting,
 * comparing or looking up text. The readers that take an exclusion list all filter through one
 * run-level loop, which drops a run when its change value equals a listed entry; an empty list
 * drops nothing. Block text is built from the cells, the items or the block's own runs, depending
 * on the block's kind. Nothing here changes the blocks it reads.
 */
#include "import/plain_text.hpp"

#include <algorithm>

#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

bool is_excluded(const Run& run, std::span<const std::string> excluded) {
  return std::find(excluded.begin(), excluded.end(), run.change) != excluded.end();
}

// Empty texts still get their separator: two empty cells give " ", not "".
std::string join_with_space(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (k > 0) out.push_back(' ');
    out += texts[k];
  }
  return out;
}

}  // namespace

// Appends to what out already holds, so a caller wanting only these runs passes an empty string.
void append_run_texts(std::span<const Run> runs, std::span<const std::string> excluded, std::string& out) {
  for (const Run& run : runs) {
    if (!is_excluded(run, excluded)) out += run.text;
  }
}

void append_run_texts_b(std::span<const Run> runs, const std::vector<std::string>& excluded, std::string& out) {
  append_run_texts(runs, excluded, out);
}

// Head rows come before body rows, and a blank cell keeps its entry, so positions follow the cells
// in reading order.
std::vector<std::string> table_cell_texts(const Block& block, std::span<const std::string> excluded) {
  std::vector<std::string> texts;
  for (const auto* rows : {&block.head, &block.rows}) {
    for (const auto& row : *rows) {
      for (const Cell& cell : row) {
        std::string text;
        append_run_texts(cell.runs, excluded, text);
        texts.push_back(std::move(text));
      }
    }
  }
  return texts;
}

std::vector<std::string> fold_item_texts(std::span<const Item> items, std::span<const std::string> excluded) {
  std::vector<std::string> texts;
  texts.reserve(items.size());
  for (const Item& item : items) {
    std::string text;
    append_run_texts(item.runs, excluded, text);
    texts.push_back(std::move(text));
  }
  return texts;
}

std::string block_plain_text(const Block& block, std::span<const std::string> excluded) {
  if (block.kind == "table") return join_with_space(table_cell_texts(block, excluded));
  if (block.kind == "list") return join_with_space(fold_item_texts(block.items, excluded));
  std::string text;
  append_run_texts(block.runs, excluded, text);
  return text;
}

std::size_t count_nonblank_blocks(std::span<const Block> blocks, std::span<const std::string> excluded) {
  return static_cast<std::size_t>(std::count_if(blocks.begin(), blocks.end(), [&](const Block& b) {
    return !is_blank(block_plain_text(b, excluded));
  }));
}

// The exclusion list only decides whether a block is blank; the run list itself is cloned
// unfiltered.
std::vector<Item> blocks_to_items(std::span<const Block> blocks, std::span<const std::string> excluded) {
  std::vector<Item> items;
  for (const Block& block : blocks) {
    if (is_blank(block_plain_text(block, excluded))) continue;
    Item item;
    item.runs = clone_runs(block.runs);
    items.push_back(std::move(item));
  }
  return items;
}

// Blocks without an id are left out, and when two share one the later text wins.
std::map<std::string, std::string> collect_paragraph_texts(std::span<const Block> blocks) {
  std::map<std::string, std::string> texts;
  for (const Block& block : blocks) {
    if (block.kind == "p" && !block.id.empty()) texts[block.id] = block_plain_text(block, {});
  }
  return texts;
}

// Puts nothing between blocks: "ab" followed by "cd" gives "abcd".
std::string blocks_run_text(std::span<const Block> blocks) {
  std::string text;
  for (const Block& block : blocks) {
    for (const Run& run : block.runs) text += run.text;
  }
  return text;
}

std::string paragraph_words(std::span<const Block> blocks) {
  const std::string text = blocks_run_text(blocks);
  std::string out;
  std::size_t i = 0;
  bool pending_space = false;
  while (i < text.size()) {
    const std::size_t at = i;
    const char32_t c = next_utf8(text, i);
    if (is_white_space(c)) {
      // Leading white space sets nothing while out is empty, and a trailing space is never
      // written: " a \t b " becomes "a b".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    // next_utf8 has moved i past the character, so its original bytes are copied whole.
    out.append(text, at, i - at);
  }
  return out;
}

}  // namespace quelt::docx

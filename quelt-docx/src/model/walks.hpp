// Walks over the model's records that the reader and the writer share: every run of a
// block, the headings a contents list is made from, and the ids the document cites.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/model.hpp"
#include "model/value_texts.hpp"

namespace quelt::docx {

// Every run of the block: its runs, its items' runs, its head and body cells' runs,
// and (after each cell's runs) the blocks nested in that cell, then its own nested
// blocks, at any depth.
template <typename Visitor>
void for_each_run_in_block(const Block& block, Visitor&& visit);
// The distinct cited ids of the body and the notes, ascending.
std::vector<std::string> collect_cited_ids(const Document& doc);

template <typename Visitor>
void for_each_run_in_block(const Block& block, Visitor&& visit) {
  // Recursion follows the nesting of blocks, which the JSON reader and the table
  // reader both bound.
  for (const Run& run : block.runs) visit(run);
  for (const Item& item : block.items) {
    for (const Run& run : item.runs) visit(run);
  }
  for (const auto* rows : {&block.head, &block.rows}) {
    for (const auto& row : *rows) {
      for (const Cell& cell : row) {
        for (const Run& run : cell.runs) visit(run);
        for (const Block& nested : cell.blocks) for_each_run_in_block(nested, visit);
      }
    }
  }
  for (const Block& nested : block.blocks) for_each_run_in_block(nested, visit);
}

// A heading block ("Heading" and a number up to 9) with text: its level and trimmed text.
std::optional<HeadingEntry> heading_of_block(const Block& block);
// The heading entries of the blocks and of their own child blocks (one level down).
std::vector<HeadingEntry> collect_headings(const std::vector<Block>& blocks);

}  // namespace quelt::docx

// The start of every Word export: the export's state filled from the `Document`,
// and the export's working copy of the body (and of the notes) with its runs rewritten
// into the forms the writers read: note references by the notes' export names,
// tracked changes and comment ranges as review marks, citations as fields.
//
// Every run list of the copy is visited in one order by all passes (a block's runs,
// its list items' runs, its header-row then body-row cells' runs and the blocks inside
// those cells, then its nested blocks), so a change, comment range or citation inside
// a table cell is written as such like any other.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/body.hpp"
#include "export/comments.hpp"
#include "export/notes.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// What the set-up hands the package writer.
struct ExportLocals {
  std::map<std::string, std::string> noteLabels;  // note id -> "f:N" / "e:N"
  std::vector<Note> footnotes;                     // prepared copies, numbered from 1
  std::vector<Note> endnotes;
  std::vector<Block> blocks;                       // the prepared body
  // The prepared headers and footers: the document's, and each section's by position
  // in `Document.sections`.
  std::vector<Furniture> furniture;
  std::vector<std::vector<Furniture>> sectionFurniture;
  PageText page;
  CommentNumbers comments;
  std::vector<TextPair> keptTableStyles;           // checked, without built-in ids
  bool citing = false;
};

ExportLocals fill_export_state(DocxExportState& state, const Document& doc);

// Calls `visit` with every run list of the blocks, in the export's visiting order.
void for_each_run_list(std::vector<Block>& blocks, const std::function<void(std::vector<Run>&)>& visit);

// Numbers every run of the blocks from `counter` on, noting for each comment id the
// first and the last run that carries it.
void number_comment_runs(std::vector<Block>& blocks, std::unordered_map<std::string, std::uint64_t>& first,
                         std::unordered_map<std::string, std::uint64_t>& last, std::uint64_t& counter);

// Some block is a bibliography or holds a run that cites.
bool block_has_citations(const Block& block);

}  // namespace quelt::docx

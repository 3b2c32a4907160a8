// The Word file's own parts, carried with the document so that a save gives back what
// the editor did not change as it came, and writes only what it changed.
//
// Reading: the parts a save would otherwise make itself (the main part, styles,
// numbering, notes, comments, headers, footers, settings, their relationships, the
// pictures and other parts they point at) travel whole in `Document::sourceParts`, and
// each top-level block names (`Block::sourceFrom`, `sourceTo`, `sourceCount`) the body
// children it came from. A file
// whose parts cannot all travel (a name that is not a plain part name, more than
// `kSourceBudget` bytes, a main part that is not "word/document.xml") keeps none.
//
// Writing: a document whose page says that everything beside its body is as it came
// (`Document::sourceUnedited`) and whose blocks all still name their source, in order and
// whole, goes back as its source parts byte for byte; only the package's properties are
// written afresh, and its root relationships where they no longer name what the package
// holds. An edited one keeps its parts and unedited blocks; any other is written from the model.
// The save itself lives with the writer (export/source_save, export/source_splice); here is what the reader's
// collection and the save's checks read of the source alike.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.hpp"

namespace quelt::container {
class ZipArchive;
}

namespace quelt::docx {

inline constexpr std::uint64_t kSourceBudget = 192ull * 1024 * 1024;

// ---- reading ---------------------------------------------------------------------------

// The source parts of a package, in its entry order; none when the file cannot be given
// back from them. `kept` are the parts the document already carries and `left_out` the
// ones that must never travel (macros, controls, refused add-ins).
std::vector<KeptPart> collect_source_parts(const container::ZipArchive& package,
                                           const std::vector<std::string>& entry_names, std::string_view main_name,
                                           const std::vector<KeptPart>& kept, const std::vector<std::string>& left_out);

// Turns the reader's stamps (`sourceTo`: a block's last body child plus one) into every
// top-level block's range: a run of blocks that came from the same children shares one
// range and counts them in `sourceCount`; a block without a stamp goes with the range
// before it. `unclaimed_end` is the end of body children no block took (empty paragraphs
// dropped where no block came before them): the last range reaches it, and blocks that
// name no children at all (a body of empty paragraphs and section breaks) take the
// children up to it together. `clear_source_ranges` takes the stamps away when no source
// is kept.
void mark_source_ranges(std::vector<Block>& blocks, std::uint32_t unclaimed_end = 0);
void clear_source_ranges(std::vector<Block>& blocks);

// ---- the body's children, as the save checks them -------------------------------------

// A paragraph whose content was edited and whose own properties read as they came.
inline bool is_source_frame(const Block& block) { return block.sourceCount == 1; }
// A block the page says was edited since the file gave it: a frame, a paragraph whose
// runs kept their looks and only their text changed (`Block::sourceLooks`), or a list
// edited in some of its items (`Item::sourceState`).
inline bool is_source_edited(const Block& block) {
  return is_source_frame(block) || block.sourceLooks ||
         std::any_of(block.items.begin(), block.items.end(), [](const Item& it) { return it.sourceState != 0; });
}

// One child of w:body in the main part's text: its bytes and whether it is a paragraph,
// table or control (the reader's blocks come from those; the rest are markers).
struct SourceChild {
  std::size_t begin = 0, end = 0;
  bool content = false;
};
// The children of w:body, as the reader counts them; none when the text does not read.
std::optional<std::vector<SourceChild>> source_body_children(std::string_view main_text);

// Whether a body child is a paragraph holding nothing but its properties, which the reader
// leaves out: a document without blocks is its source only when every paragraph is one.
bool is_bare_paragraph(std::string_view child);

// Whether the top-level blocks give back every paragraph and table of the source in
// order: each run of blocks sharing a range is whole (`sourceCount` of them), the ranges
// follow each other from the first child, and no content child lies after the last.
bool blocks_cover_source(const std::vector<Block>& blocks, const std::vector<SourceChild>& children);

// ---- names in the source's parts --------------------------------------------------------

std::string_view source_local_name(std::string_view name);
// The part a relationship's target names, from the folder of the part the relationships
// belong to; part names compare without case.
std::string resolve_target(std::string_view rels_name, std::string_view target);

}  // namespace quelt::docx

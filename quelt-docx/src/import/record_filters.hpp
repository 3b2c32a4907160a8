// The import's decisions over model records: whether a section's record repeats the
// document's, whether a block is of a kind or a run has content. (The walks over the
// runs of a block that the reader and the writer share are model/walks'.)
//
// Text values are filtered in model/values; these need the records themselves.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/model.hpp"
#include "model/walks.hpp"

namespace quelt::docx {

// ---- Section records kept only where they differ from the document's ----------------

std::optional<LineNumbers> line_numbers_if_different(std::optional<LineNumbers> section,
                                                     const std::optional<LineNumbers>& document);
std::optional<SectionDirection> direction_if_different(std::optional<SectionDirection> section,
                                                       const std::optional<SectionDirection>& document);
// Sizes and margins count as the same within 0.15 mm.
std::optional<Page> page_if_different(std::optional<Page> section, const Page& document);

// ---- Blocks and runs -------------------------------------------------------------

std::optional<Block> is_image_block(std::optional<Block> block);
bool is_caption_paragraph(const Block* block);  // "p" styled "Caption"
bool is_page_break_block(const Block* block);   // "pagebreak" that starts no section
bool find_page_break(std::span<const Block> blocks);
// The characters of the trimmed plain text of each block, summed.
std::size_t count_blocks_chars(std::span<const Block> blocks);
// Text that is not blank, an equation or a note reference.
bool any_run_with_content(std::span<const Run> runs);
bool any_run_with_text_or_math(std::span<const Run> runs);
// ... or a picture.
bool any_run_with_any_content(std::span<const Run> runs);

// ---- References ------------------------------------------------------------------

// The changes whose id is in `known`, in their order (repeats of a known id stay).
std::vector<Change> filter_by_known_names(std::vector<Change> changes, const std::unordered_set<std::string>& known);
// A found citation item: its key in the document's reference data and two texts
// carried along.
using KeyedTriple = std::array<std::string, 3>;
// The items whose key has a library id, under that id, in their order.
std::vector<KeyedTriple> rename_found_items(std::vector<KeyedTriple> items,
                                          const std::unordered_map<std::string, std::string>& ids);

}  // namespace quelt::docx

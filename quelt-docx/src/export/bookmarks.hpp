// The bookmarks an exported document carries besides the kept ones of runs: the "_Ref"
// bookmarks of paragraphs that cross-references point at (numbers 1 to 99000) and the
// "_Toc" bookmarks of headings that a kept contents list links to (100000 to 199999).
// Names are unique in the package: each is checked free before it is used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "export/state.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// Every non-empty `xref` of the runs of the blocks, their items and cells, at any depth.
void collect_block_run_values(const std::vector<Block>& blocks, std::unordered_set<std::string>& values);

// A target for every "p" block whose `id` is referenced, first block of an id wins,
// at most 33000. Names are "_Ref" + the safe id cut to 38 characters; a clash (with a
// name, or with the "_n" and "_t" names of a caption) gets a number 1, 2, ... instead
// of the last characters.
void collect_xref_targets(const std::vector<Block>& blocks, const std::unordered_set<std::string>& referenced,
                          std::unordered_map<std::string, XrefTarget>& targets);

// Every character other than an ASCII letter or digit as "_".
std::string bookmark_safe_text(std::string_view text);

// 4 to 40 bytes, "_Toc" first, only ASCII letters, digits and "_".
bool is_toc_bookmark_name(std::string_view name);

// The valid `tocMarks` of every block that is not a contents list, and of nested blocks.
void collect_toc_bookmarks(const std::vector<Block>& blocks, std::unordered_set<std::string>& names);

// The contents bookmarks of one block, numbered from the export's counter: a name that
// is not valid, or that an earlier block already wrote, is left out, and so is every
// name once 199999 has been handed out.
std::vector<std::pair<std::uint32_t, std::string>> renumber_toc_bookmarks(DocxExportState& state, const std::vector<std::string>& names);

}  // namespace quelt::docx

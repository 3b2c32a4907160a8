// The numbering of an exported document: "word/numbering.xml" with its fixed bullet
// and numbered lists (numIds 1 to 6), the heading numbering (20 and up: one multilevel
// list per six-level set, then one num per heading that restarts the count), and one
// definition per distinct way a list departs from the fixed ones (1000 and up).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/state.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// A heading whose number starts again at `start`.
struct HeadingRestart {
  std::uint32_t set = 0;
  std::uint32_t level = 1;  // 1..6
  std::int64_t start = 0;
};

// `headingNumbers` when it has exactly six levels, then every six-level entry of
// `headingLists`; nothing otherwise. At most as many as the heading id range holds.
std::vector<const std::vector<HeadingLevel>*> collect_heading_level_sets(const Document& doc);
// The top-level headings that restart their numbering, in order; at most as many as
// the id range leaves after the sets.
std::vector<HeadingRestart> collect_heading_restarts(const Document& doc);

// The numbering instance a list block needs (its kind, hidden markers and own levels).
ListVariant list_variant_of(const Block& list);
// The list's own level definitions: layouts, kept run properties and bullet marks.
std::string list_level_override_text(const Block& list);
// Appends the variants of the lists among the blocks (in cells and nested blocks too)
// that need a definition of their own, each once; at most 9000.
void collect_numbering_instances(const std::vector<Block>& blocks, std::vector<ListVariant>& table);

std::string write_numbering_part(const std::vector<const std::vector<HeadingLevel>*>& sets,
                                 const std::vector<HeadingRestart>& restarts);
std::string write_list_numbering(std::string text, const std::vector<ListVariant>& table);
// Appends, last before "</w:numbering>", the nums of the lists that start their own
// count. A num whose id the text already holds is not written a second time.
std::string write_list_restarts(std::string text, const std::vector<ListRestart>& restarts);

// Each character as "&#x{hex};", upper-case hex.
std::string hex_character_references(std::string_view text);

}  // namespace quelt::docx

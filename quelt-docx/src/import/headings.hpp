// Word's heading numbering turned into the editor's: the lists Word numbers headings
// with are counted again by their own level rules, and only when the numbers come out
// as Word showed them for at least three headings in four do the headings lose the
// number typed into their text and carry the editor's numbering instead.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.hpp"
#include "model/style_ids.hpp"

namespace quelt::docx {

using HeadingCounters = std::array<std::int64_t, 6>;

// The level as it reads when it numbers heading levels `offset` places further down.
std::optional<HeadingLevel> shift_heading_level(const HeadingLevel& level, std::int32_t offset);
// The six heading levels a list's levels 0 to 5 give at this offset.
std::optional<std::vector<HeadingLevel>> heading_levels_for_list(const std::vector<HeadingLevel>& levels,
                                                                 std::int32_t offset);
// The heading level a paragraph at list level `level` matches, or nothing.
std::optional<std::uint32_t> match_heading_level(std::uint32_t level, const std::vector<HeadingLevel>& own,
                                                 const std::vector<HeadingLevel>& heading_levels, std::int32_t offset);
HeadingCounters initial_heading_counters(const std::vector<HeadingLevel>* levels);
// Counters saturate at the 64-bit limit instead of wrapping.
void step_heading_counters(HeadingCounters& counters, const std::vector<HeadingLevel>& levels, std::uint32_t l);
// Numbers in words spelt in `lang`'s language, as the reader spelt the paragraph's.
std::string heading_number_text(const std::vector<HeadingLevel>& levels, const HeadingCounters& counters,
                                std::uint32_t l, std::string_view lang = {});

struct HeadingNumberingResult {
  std::vector<HeadingLevel> levels;
  std::vector<std::vector<HeadingLevel>> lists;
  std::uint64_t left_as_text = 0;
};
struct NumberedRecord;
struct BodyResult;
struct ImportCounts;
// Changes the blocks only when it answers. Numbered paragraphs that step the headings'
// counters with the numbers Word showed become paragraphs that say so (a list block
// only when all its items do).
std::optional<HeadingNumberingResult> build_heading_numbering(std::vector<Block>& blocks,
                                                             const std::vector<NumberedRecord>& paragraphs);
std::optional<HeadingNumberingResult> build_heading_numbering(std::vector<Block>& blocks);

// The headings numbered by Word's lists and the contents prints.
void finish_heading_numbering(BodyResult& body, Document& doc, ImportCounts& counts);

}  // namespace quelt::docx

// The numbers Word shows in front of numbered paragraphs (1., 2.3, iv, A)), which a
// Word file does not store: they come from counting the numbered paragraphs of each
// list in document order. The counters belong to the abstract definition, so every
// instance of one definition continues the same count; an instance's start overrides
// restart it once, at its first counted paragraph.
//
// Numbers come from w:start values that may reach the 64-bit limits: counting
// saturates instead of wrapping, Roman numerals and letters are written only up to
// 100,000 and 2,600 (about a hundred characters) and in decimal digits beyond, and
// a level text is read to its first 1,024 bytes, the number text cut to 1,024 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/numbering.hpp"
#include "model/model.hpp"

namespace quelt::docx {

inline constexpr std::size_t kMaxNumberTextBytes = 1024;

struct ListNumber {
  std::string text;     // "" for a "bullet" or "none" level
  std::string num_fmt;  // of the paragraph's level; "" when the definition lacks it
  bool operator==(const ListNumber&) const = default;
};

// The number text of the next counted paragraph of list `num_id` at `level` (above 8
// counts as 8), advancing the counters. Nothing, and no counter touched, when the list
// or its abstract definition is unknown.
// Numbers in words are spelt in `lang`'s language (format_list_number).
std::optional<ListNumber> list_number_text(NumberingDefs& defs, std::uint32_t level, std::string_view num_id,
                                           std::string_view lang = {});
// The language a paragraph's number is spelt in: that of all its runs with text where they
// share one (a run without its own is in the document's), else the document's.
std::string paragraph_number_language(const std::vector<Run>& runs, std::string_view document);
// The number list `num_id`'s counter at `level` stands at: what the last paragraph
// counted on that level shows. Nothing when the list, its definition or its counter
// is not there yet.
std::optional<std::int64_t> counted_number(const NumberingDefs& defs, std::string_view num_id, std::uint32_t level);
// For a list block whose first item sits at `level` (1 or deeper): the numbers that
// item shows on levels 0..`level` where they are 2 or more (else 0), trailing zeros
// dropped. A list that goes on counting an earlier one carries them as its levels'
// starts.
std::vector<std::int64_t> continued_level_starts(const NumberingDefs& defs, std::string_view num_id,
                                                 std::uint32_t level);
// The instance's override for the level, else the level's start, else 1.
std::int64_t level_start(const std::unordered_map<std::uint32_t, std::int64_t>& overrides, const AbstractLevels& levels,
                         std::uint32_t level);
// One number in one of Word's formats (compared exactly); decimal for unknown formats. Numbers
// in words and ordinals are spelt in `lang`'s language (a language tag) where it is French,
// German, Spanish or Italian, else in English.
std::string format_list_number(std::uint64_t n, std::string_view format, std::string_view lang = {});
// One number in a custom format of Word's ("0001, 0002, 0003, ..."): the zero-padded
// decimals are known; nothing for any other.
std::optional<std::string> custom_list_number(std::uint64_t n, std::string_view format);
// Lower-case Roman numerals; empty for 0 and below.
std::string roman_numeral(std::int64_t n);

}  // namespace quelt::docx

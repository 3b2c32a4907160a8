// Comments and tracked changes of an export: the change records and comment numbers
// made at the start, the review pass that rewrites each prepared run's `change` and
// `comments` into the forms the run writer reads, and the two comments parts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/model.hpp"

namespace quelt::docx {

// The date written for a comment or change that has none.
inline constexpr std::string_view kFixedReviewDate = "2026-01-01T00:00:00Z";

// Change id -> kind ("del", "moveFrom", "moveTo", else "ins"), 1-based number, author
// and date joined by U+0001; a move with a name adds the number of its side's range
// (counted on after the changes, one per side and name) and the name.
std::unordered_map<std::string, std::string> make_change_records(const std::vector<Change>& changes);

// Thread and reply ids -> numbers from 0 (each thread before its replies), and each
// thread id -> its own number followed by its replies'.
struct CommentNumbers {
  std::unordered_map<std::string, std::uint32_t> numbers;
  std::unordered_map<std::string, std::vector<std::uint32_t>> threads;
};
CommentNumbers number_comments(const std::vector<Thread>& threads);

// What the review pass needs; `counter` counts the runs seen, in the order in which
// `number_comment_runs` numbered them.
struct ReviewContext {
  std::unordered_map<std::string, std::string> changes;
  const CommentNumbers* comments = nullptr;
  std::unordered_map<std::string, std::uint64_t> firstRun;
  std::unordered_map<std::string, std::uint64_t> lastRun;
  // The first and last run of each move range (by side and name) that writes its mark.
  std::unordered_map<std::string, std::uint64_t> firstMoveRun;
  std::unordered_map<std::string, std::uint64_t> lastMoveRun;
  std::uint64_t counter = 0;
};

// Notes the run, numbered `number` in the review pass's order, against its move's range.
void note_move_run(const Run& run, ReviewContext& context, std::uint64_t number);

// Rewrites each run's `change` to its record (empty when the id names no change; the
// first and last run of a move range add "<" and ">") and its `comments` to range marks
// "<N" and ">N".
void mark_review_runs(std::vector<Run>& runs, ReviewContext& context);

// Gives the comment a paragraph id unless it has one: the kept one when it is usable
// and free, else one made from the number that is free in the package.
void assign_comment_para_ids(std::unordered_map<std::uint32_t, std::string>& ids,
                             std::unordered_set<std::string>& used, std::uint32_t number, std::string_view kept);

void write_comment(const std::unordered_map<std::uint32_t, std::string>& ids, std::string& out, std::uint32_t number,
                   std::string_view author, std::string_view date, std::string_view text);

// "word/comments.xml" and "word/commentsExtended.xml".
std::pair<std::string, std::string> write_comments_parts(const std::vector<Thread>& threads,
                                                         const CommentNumbers& numbers);

}  // namespace quelt::docx

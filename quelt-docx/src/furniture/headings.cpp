/*
 * Rebuilds the numbering of a body's headings from the numbers Word showed, so that they can be
 * counted instead of kept as text. The build picks the lists in use, replays the counters over the
 * numbered blocks in document order under three ways of assigning headings to lists, and keeps the
 * replay that reproduces the most numbers. Blocks are changed only once that result is good
 * enough; until then they are just read. Cross-references that show a heading's number are checked
 * last, because they depend on which headings ended up numbered.
 */
#include "furniture/headings.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_set>

#include "furniture/furniture.hpp"
#include "import/body.hpp"
#include "import/list_numbers.hpp"
#include "import/notices.hpp"
#include "quelt-container/src/utf8.hpp"

namespace quelt::docx {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Both helpers stop at the limits of the type, since signed overflow is undefined and start values
// come from the file.
std::int64_t minus_one(std::int64_t v) { return v == kMin ? v : v - 1; }
std::int64_t plus_one(std::int64_t v) { return v == kMax ? v : v + 1; }

// A plain level that shows its own number alone: for h = 3 the text is "%3", in decimal from 1.
HeadingLevel default_heading_level(std::uint32_t h) {
  HeadingLevel l;
  l.fmt = "decimal";
  l.text = "%" + std::to_string(h);
  l.start = 1;
  return l;
}

}  // namespace

// Gives 1 to 6 for "Heading1" to "Heading6". A plus sign before the digits and leading zeros are
// accepted; "Heading" alone, "Heading 1" with a space and "Heading7" give none.
std::optional<std::uint32_t> heading_style_level(std::string_view id) {
  if (id.size() <= 7 || !id.starts_with("Heading")) return std::nullopt;
  std::string_view rest = id.substr(7);
  if (rest == "+" || rest == "-") return std::nullopt;
  if (rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    // Checked before the multiplication, so that a long row of digits cannot wrap round to a valid
    // level.
    if (n > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n < 1 || n > 6) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

// Moves a list level down by the offset, so that its text speaks of heading levels: with offset 1,
// "%1.%2" becomes "%2.%3". If a placeholder or the restart level would leave 1 to 6, there is no
// result. A percent sign without a digit after it is copied as it is.
std::optional<HeadingLevel> shift_heading_level(const HeadingLevel& level, std::int32_t offset) {
  HeadingLevel out = level;
  std::string text;
  const std::string& t = level.text;
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (t[k] == '%' && k + 1 < t.size() && t[k + 1] >= '0' && t[k + 1] <= '9') {
      const std::int64_t n = (t[k + 1] - '0') + static_cast<std::int64_t>(offset);
      if (n < 1 || n > 6) return std::nullopt;
      text += '%';
      text += std::to_string(n);
      ++k;
      continue;
    }
    text += t[k];
  }
  out.text = std::move(text);
  // A restart of 0 is not a level but means that the counter never restarts, so it is not shifted.
  if (level.restart && *level.restart != 0) {
    const std::int64_t r = static_cast<std::int64_t>(*level.restart) + offset;
    if (r < 1 || r > 6) return std::nullopt;
    out.restart = static_cast<std::uint32_t>(r);
  }
  return out;
}

// Fills all six heading levels from a list whose first level belongs to heading offset + 1. With
// offset 2, headings 1 and 2 get the default level, heading 3 takes the list's first level and
// heading 6 its fourth. One level that cannot be shifted gives up the whole list.
std::optional<std::vector<HeadingLevel>> heading_levels_for_list(const std::vector<HeadingLevel>& levels,
                                                                 std::int32_t offset) {
  if (offset < 0 || offset > 5 || levels.size() < 6) return std::nullopt;
  std::vector<HeadingLevel> out;
  for (std::uint32_t h = 1; h <= 6; ++h) {
    if (static_cast<std::int32_t>(h) - 1 < offset) {
      out.push_back(default_heading_level(h));
      continue;
    }
    auto shifted = shift_heading_level(levels[h - 1 - static_cast<std::uint32_t>(offset)], offset);
    if (!shifted) return std::nullopt;
    out.push_back(std::move(*shifted));
  }
  for (const HeadingLevel& l : out) {
    if (std::count(l.text.begin(), l.text.end(), '%') > 6) return std::nullopt;
  }
  return out;
}

// Takes Word's zero-based level and gives the one-based heading level: i = 0 with offset 1 is
// compared with heading 2. Only format, text and the legal flag are compared, not start or
// restart, so a level of another list matches if it looks the same.
std::optional<std::uint32_t> match_heading_level(std::uint32_t i, const std::vector<HeadingLevel>& own,
                                                 const std::vector<HeadingLevel>& heading_levels, std::int32_t offset) {
  if (offset < 0 || heading_levels.size() != 6) return std::nullopt;
  if (static_cast<std::int64_t>(i) + offset > 5 || own.size() <= i) return std::nullopt;
  const auto s = shift_heading_level(own[i], offset);
  if (!s) return std::nullopt;
  const std::uint32_t l = i + static_cast<std::uint32_t>(offset) + 1;
  const HeadingLevel& target = heading_levels[l - 1];
  if (s->fmt == target.fmt && s->text == target.text && s->legal == target.legal) return l;
  return std::nullopt;
}

HeadingCounters initial_heading_counters(const std::vector<HeadingLevel>* levels) {
  HeadingCounters c{};
  if (!levels || levels->size() != 6) return c;
  // One below the start, because a step adds one before the number is shown: the first heading
  // then gets the start value itself.
  for (std::size_t h = 0; h < 6; ++h) c[h] = minus_one((*levels)[h].start);
  return c;
}

void step_heading_counters(HeadingCounters& counters, const std::vector<HeadingLevel>& levels, std::uint32_t l) {
  if (l < 1 || l > 6 || levels.size() != 6) return;
  counters[l - 1] = plus_one(counters[l - 1]);
  for (std::uint32_t d = l + 1; d <= 6; ++d) {
    const auto& restart = levels[d - 1].restart;
    // A deeper level restarts after any higher one if no restart level is set. With restart 1 on
    // level 3, a heading 2 leaves its counter alone (1 < 2) and a heading 1 resets it. With
    // restart 0 the test holds for every l, so the counter runs on.
    if (restart && *restart < l) continue;
    counters[d - 1] = minus_one(levels[d - 1].start);
  }
}

// Replaces each placeholder with the counter of the level it names: "%1.%2" with counters 2 and 3
// gives "2.3". Each number uses the format of its own level, unless the level shown is marked
// legal, which makes all of them decimal.
std::string heading_number_text(const std::vector<HeadingLevel>& levels, const HeadingCounters& counters,
                                std::uint32_t l) {
  if (l < 1 || l > 6 || levels.size() != 6) return {};
  std::string t = levels[l - 1].text;
  for (std::uint32_t d = 6; d >= 1; --d) {
    const std::string placeholder = "%" + std::to_string(d);
    if (t.find(placeholder) == std::string::npos) continue;
    const std::string& fmt = levels[l - 1].legal ? std::string("decimal") : levels[d - 1].fmt;
    // A start of 0 puts the counter at -1 until its first step; the unsigned conversion below must
    // not see that, so it shows as 0.
    const std::int64_t n = counters[d - 1] > 0 ? counters[d - 1] : 0;
    const std::string number = format_list_number(static_cast<std::uint64_t>(n), fmt);
    std::string out;
    for (std::size_t at = 0;;) {
      const std::size_t found = t.find(placeholder, at);
      out.append(t, at, found == std::string::npos ? std::string::npos : found - at);
      if (found == std::string::npos) break;
      out += number;
      at = found + placeholder.size();
    }
    t = std::move(out);
  }
  // Number texts are held to the length list numbers are.
  if (t.size() > kMaxNumberTextBytes) t.resize(kMaxNumberTextBytes);
  return t;
}

// ---- The build ---------------------------------------------------------------------

namespace {

// How a replay assigns headings to lists: each to the list it names, all to the main list where
// their level looks like one of its levels, or only those that name the main list.
enum class PassMode { OwnLists, MainByLook, MainOnly };

struct ChosenList {
  std::string key;
  std::optional<std::vector<HeadingLevel>> levels;
  std::int32_t offset = 0;
};

// The outcome of one replay. The first three vectors are indexed by block, and the list and level
// entries mean something only for a numbered block that was matched. Restarts pair a block with
// the counter value it needs; the order of lists is filled in by best_pass for the winner alone.
struct HeadingPass {
  std::vector<bool> unmatched;
  std::vector<std::size_t> list_of;
  std::vector<std::uint32_t> level_of;
  std::vector<std::pair<std::size_t, std::int64_t>> restarts;
  std::vector<std::size_t> order;
  std::size_t unmatched_count = 0;
};

constexpr std::size_t kMaxLists = 12;
constexpr std::uint64_t kAttemptBudget = 200000;
constexpr std::int64_t kMaxRestartValue = 5000;

std::string trimmed(std::string_view text) { return std::string(container::trim_white_space(text)); }

// Needs at least one numbered block, since choosing the main list reads the first key. The order
// is fixed: the lists are chosen, then replayed, and only then does run() write to the blocks.
class Builder {
 public:
  Builder(std::vector<Block>& blocks, std::vector<std::size_t> numbered)
      : blocks_(blocks), numbered_(std::move(numbered)) {}

  void choose_lists() {
    std::vector<std::string> keys;
    std::map<std::string, std::size_t> counts;
    for (std::size_t b : numbered_) {
      const std::string& key = blocks_[b].wordNumbering->abstractId;
      if (counts[key]++ == 0) keys.push_back(key);
    }
    std::string main = keys.front();
    for (const std::string& k : keys) {
      // The strict comparison leaves a tie with the list found first.
      if (counts[k] > counts[main]) main = k;
    }
    main_key_ = main;
    lists_.push_back(ChosenList{main, std::nullopt, 0});
    for (const std::string& k : keys) {
      if (k != main && lists_.size() < kMaxLists) lists_.push_back(ChosenList{k, std::nullopt, 0});
    }
    for (ChosenList& list : lists_) {
      const std::vector<HeadingLevel>* source = nullptr;
      std::vector<std::pair<std::int32_t, std::size_t>> candidates;  // (offset, times), in first-found order
      for (std::size_t b : numbered_) {
        const WordNumbering& w = *blocks_[b].wordNumbering;
        if (w.abstractId != list.key) continue;
        if (!source) source = &w.levels;
        const auto n = heading_style_level(blocks_[b].style);
        if (!n) continue;
        // Each heading votes for the distance between its style and its list level: Heading2 on
        // Word level 0 votes for 1. The most frequent distance becomes the list's offset, so a few
        // oddly styled headings do not shift the whole list.
        const std::int32_t offset = static_cast<std::int32_t>(*n) - 1 - static_cast<std::int32_t>(w.level);
        auto found = std::find_if(candidates.begin(), candidates.end(), [&](const auto& c) { return c.first == offset; });
        if (found == candidates.end()) {
          candidates.emplace_back(offset, 1);
        } else {
          ++found->second;
        }
      }
      if (candidates.empty() || !source || source->size() != 6) continue;
      auto best = candidates.begin();
      for (auto it = candidates.begin(); it != candidates.end(); ++it) {
        if (it->second > best->second) best = it;
      }
      list.offset = best->first;
      // A heading style above its list level, such as Heading1 on Word level 1, gives -1. The list
      // then keeps no levels, and headings assigned to it count as unmatched.
      if (list.offset < 0) continue;
      list.levels = heading_levels_for_list(*source, list.offset);
    }
  }

  HeadingPass count_pass(PassMode mode) {
    HeadingPass pass;
    pass.unmatched.assign(blocks_.size(), false);
    pass.list_of.assign(blocks_.size(), 0);
    pass.level_of.assign(blocks_.size(), 0);
    const std::size_t counted = mode == PassMode::OwnLists ? lists_.size() : 1;
    std::vector<HeadingCounters> counters(counted);
    std::vector<std::optional<std::string>> last_id(counted);
    for (std::size_t k = 0; k < counted; ++k) {
      counters[k] = initial_heading_counters(lists_[k].levels ? &*lists_[k].levels : nullptr);
    }
    for (std::size_t b : numbered_) {
      const Block& block = blocks_[b];
      const WordNumbering& w = *block.wordNumbering;
      std::optional<std::size_t> k;
      std::optional<std::uint32_t> l;
      if (heading_style_level(block.style)) {
        if (mode == PassMode::OwnLists) {
          for (std::size_t i = 0; i < lists_.size(); ++i) {
            if (lists_[i].key == w.abstractId) k = i;
          }
        } else if (mode == PassMode::MainByLook || w.abstractId == main_key_) {
          k = 0;
        }
        if (k && lists_[*k].levels) l = match_heading_level(w.level, w.levels, *lists_[*k].levels, lists_[*k].offset);
      }
      if (!k || !l) {
        pass.unmatched[b] = true;
        ++pass.unmatched_count;
        continue;
      }
      const std::vector<HeadingLevel>& levels = *lists_[*k].levels;
      // Kept so that a heading whose number cannot be reproduced does not disturb the count of
      // those after it.
      const HeadingCounters saved = counters[*k];
      step_heading_counters(counters[*k], levels, *l);
      bool numbered = trimmed(heading_number_text(levels, counters[*k], *l)) == w.numberText;
      // A restart is looked for only when the heading uses another numId than the last matched
      // heading of this list. If the count would give 4 but Word showed 1, the values 0 and 1 are
      // tried and 1 is noted as the restart.
      if (!numbered && last_id[*k] && w.numId != *last_id[*k] && budget_ > 0) {
        for (std::int64_t v = 0; v <= kMaxRestartValue; ++v) {
          if (budget_ == 0) break;
          --budget_;
          counters[*k][*l - 1] = v;
          if (trimmed(heading_number_text(levels, counters[*k], *l)) == w.numberText) {
            numbered = true;
            pass.restarts.emplace_back(b, v);
            break;
          }
        }
      }
      if (!numbered) {
        counters[*k] = saved;
        pass.unmatched[b] = true;
        ++pass.unmatched_count;
        continue;
      }
      last_id[*k] = w.numId;
      pass.list_of[b] = *k;
      pass.level_of[b] = *l;
    }
    return pass;
  }

  HeadingPass best_pass() {
    HeadingPass best = count_pass(PassMode::OwnLists);
    for (PassMode mode : {PassMode::MainByLook, PassMode::MainOnly}) {
      HeadingPass next = count_pass(mode);
      // Strictly fewer, so on a tie the earlier mode stays, with each heading's own list first.
      if (next.unmatched_count < best.unmatched_count) best = std::move(next);
    }
    std::vector<std::pair<std::size_t, std::size_t>> used;  // (list, headings)
    for (std::size_t b : numbered_) {
      if (best.unmatched[b]) continue;
      auto found = std::find_if(used.begin(), used.end(), [&](const auto& u) { return u.first == best.list_of[b]; });
      if (found == used.end()) {
        used.emplace_back(best.list_of[b], 1);
      } else {
        ++found->second;
      }
    }
    std::size_t top = 0;
    for (std::size_t i = 1; i < used.size(); ++i) {
      if (used[i].second > used[top].second) top = i;
    }
    // The list with the most matched headings leads and becomes the document's main numbering; the
    // others follow in order of first use.
    if (!used.empty()) best.order.push_back(used[top].first);
    for (std::size_t i = 0; i < used.size(); ++i) {
      if (i != top) best.order.push_back(used[i].first);
    }
    return best;
  }

  std::optional<HeadingNumberingResult> run() {
    choose_lists();
    HeadingPass pass = best_pass();
    const std::size_t u = pass.unmatched_count;
    const std::size_t n = numbered_.size();
    // At most a quarter may stay unmatched: of 8 headings, 2 are accepted and 3 are not. Leaving
    // here has changed no block, so their Word numbering is still in place.
    if (4 * u > n || u == n || pass.order.empty()) return std::nullopt;
    for (const auto& [b, v] : pass.restarts) blocks_[b].numberAt = v;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      Block& block = blocks_[b];
      if (block.style.size() < 7 || !block.style.starts_with("Heading")) continue;
      std::optional<WordNumbering> entry = std::exchange(block.wordNumbering, std::nullopt);
      const auto style_level = heading_style_level(block.style);
      if (!entry) {
        // A heading that had no number in Word is switched off explicitly, as the numbering now
        // applies to headings by style.
        block.numberOff = true;
        continue;
      }
      if (pass.unmatched[b] || !style_level) {
        block.numberOff = true;
        block.numberAt.reset();
        continue;
      }
      const auto at = std::find(pass.order.begin(), pass.order.end(), pass.list_of[b]);
      // An index into the order above, so 0 is the main list and 1 the first of the further lists.
      block.numberList = static_cast<std::uint32_t>(at - pass.order.begin());
      // Stored only where the list level differs from the style's own level; 0 stands for no
      // difference.
      block.numberLevel = pass.level_of[b] != *style_level ? pass.level_of[b] : 0;
      // The number is counted from now on, so the run that held it as text goes; otherwise it
      // would appear twice.
      if (!block.runs.empty() && block.runs.front().text == entry->numberText + " ") block.runs.erase(block.runs.begin());
    }
    HeadingNumberingResult result;
    auto levels_of = [&](std::size_t list) {
      return lists_[list].levels ? clone_heading_levels(*lists_[list].levels) : std::vector<HeadingLevel>{};
    };
    result.levels = levels_of(pass.order.front());
    for (std::size_t i = 1; i < pass.order.size(); ++i) result.lists.push_back(levels_of(pass.order[i]));
    result.left_as_text = u;
    return result;
  }

 private:
  std::vector<Block>& blocks_;
  std::vector<std::size_t> numbered_;
  std::vector<ChosenList> lists_;
  std::string main_key_;
  // Shared by the three replays and not refilled, which bounds the whole search for restarts
  // however many headings ask for one.
  std::uint64_t budget_ = kAttemptBudget;
};

void check_hnumber_runs(std::vector<Run>& runs, const std::unordered_set<std::string>& ids) {
  for (Run& r : runs) {
    if (r.xrefShow != "hnumber") continue;
    if (ids.empty() || !ids.contains(r.xref)) {
      // Only the link and its display word are cleared; the run's text stays as it was read.
      r.xref.clear();
      r.xrefShow.clear();
    }
  }
}

void check_hnumber_blocks(std::vector<Block>& blocks, const std::unordered_set<std::string>& ids) {
  for (Block& b : blocks) {
    check_hnumber_runs(b.runs, ids);
    for (Item& item : b.items) check_hnumber_runs(item.runs, ids);
    for (auto* rows : {&b.head, &b.rows}) {
      for (auto& row : *rows) {
        for (Cell& cell : row) {
          check_hnumber_runs(cell.runs, ids);
          // Cells can hold blocks of their own, with further tables in them.
          check_hnumber_blocks(cell.blocks, ids);
        }
      }
    }
  }
}

}  // namespace

std::optional<HeadingNumberingResult> build_heading_numbering(std::vector<Block>& blocks) {
  std::vector<std::size_t> numbered;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    if (blocks[b].wordNumbering) numbered.push_back(b);
  }
  if (numbered.empty()) return std::nullopt;
  return Builder(blocks, std::move(numbered)).run();
}

void finish_heading_numbering(BodyResult& body, Document& doc, ImportCounts& counts) {
  std::unordered_set<std::string> ids;
  if (auto result = build_heading_numbering(body.blocks)) {
    doc.headingNumbers = std::move(result->levels);
    doc.headingLists = std::move(result->lists);
    counts.numbered_headings = result->left_as_text;
    for (const Block& b : body.blocks) {
      // Read after the build, which is what sets numberOff. If no numbering was built the set
      // stays empty, and the checks below clear every reference that shows a heading number.
      if (b.style.starts_with("Heading") && !b.numberOff && !b.id.empty()) ids.insert(b.id);
    }
  }
  check_hnumber_blocks(body.blocks, ids);
  for (Note& note : body.notes) check_hnumber_runs(note.runs, ids);
}

}  // namespace quelt::docx

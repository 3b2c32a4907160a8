// Word's heading numbering after the body: the heading lists counted again, and the headings
// that come out as Word showed them numbered by the editor instead.
#include "import/headings.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_set>

#include "import/body_result.hpp"
#include "import/list_numbers.hpp"
#include "import/notices.hpp"
#include "quelt-container/src/utf8.hpp"

namespace quelt::docx {

namespace {

// Works out whether one to twelve shared sets of heading levels can reproduce the number texts
// Word showed, and rewrites the blocks only when enough of them come out right. The free functions
// shift level patterns, step counters and format a number. Builder uses them to choose the
// candidate lists, simulate the counting in up to three modes and keep the mode with the fewest
// mismatches. Block positions and list positions tie the results together, so the blocks must not
// move until those results are written back. Cross-references to heading numbers are checked last,
// against the headings that ended up numbered.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Both helpers stop at the limits of the type, since a start or counter sitting there would
// otherwise overflow a signed integer, which is undefined behaviour.
std::int64_t minus_one(std::int64_t v) { return v == kMin ? v : v - 1; }
std::int64_t plus_one(std::int64_t v) { return v == kMax ? v : v + 1; }

// Stands in for the heading levels above a shifted list's first level: for h = 2 the pattern is
// "%2", counted from 1.
HeadingLevel default_heading_level(std::uint32_t h) {
  HeadingLevel l;
  l.fmt = "decimal";
  l.text = "%" + std::to_string(h);
  l.start = 1;
  return l;
}

}  // namespace

// Moves a level's placeholders and its restart level down by the offset: with offset 1, "%1.%2"
// becomes "%2.%3". Gives nothing when a shifted number leaves 1 to 6, because no heading level
// could supply it.
std::optional<HeadingLevel> shift_heading_level(const HeadingLevel& level, std::int32_t offset) {
  HeadingLevel out = level;
  std::string text;
  const std::string& t = level.text;
  for (std::size_t k = 0; k < t.size(); ++k) {
    // Only one digit belongs to a placeholder, so "%12" is level 1 followed by a literal 2. A
    // percent sign without a digit after it is copied as it is.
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
  // A restart of 0 means the level never restarts, so it must stay 0; adding the offset would turn
  // it into a real level.
  if (level.restart && *level.restart != 0) {
    const std::int64_t r = static_cast<std::int64_t>(*level.restart) + offset;
    if (r < 1 || r > 6) return std::nullopt;
    out.restart = static_cast<std::uint32_t>(r);
  }
  return out;
}

// Lays a list's levels over the six heading levels. With offset 1, heading 1 gets the default
// pattern, heading 2 the list's first level and heading 6 its fifth, while the sixth drops out.
// One level that can't be shifted rejects the whole list.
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
    // Counts every percent sign, literal ones included, so a pattern holding more than six rejects
    // the list.
    if (std::count(l.text.begin(), l.text.end(), '%') > 6) return std::nullopt;
  }
  return out;
}

// Gives the heading level, 1 to 6, that a paragraph at zero-based list level i belongs to,
// provided its own pattern looks the same as the list's there. With i = 1 and offset 1 the answer
// is 3, compared with heading_levels[2]. Start and restart are left out of the comparison, so
// paragraphs that differ only in those still match.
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

// Each counter begins one below its start, so that the first step lands on the start itself.
// Without exactly six levels all counters are zero.
HeadingCounters initial_heading_counters(const std::vector<HeadingLevel>* levels) {
  HeadingCounters c{};
  if (!levels || levels->size() != 6) return c;
  for (std::size_t h = 0; h < 6; ++h) c[h] = minus_one((*levels)[h].start);
  return c;
}

// Raises the counter of level l and puts the deeper ones back to one below their start. Levels
// above l keep their values.
void step_heading_counters(HeadingCounters& counters, const std::vector<HeadingLevel>& levels, std::uint32_t l) {
  if (l < 1 || l > 6 || levels.size() != 6) return;
  counters[l - 1] = plus_one(counters[l - 1]);
  for (std::uint32_t d = l + 1; d <= 6; ++d) {
    const auto& restart = levels[d - 1].restart;
    // A level with a restart value resets only for steps at that level or above it. With restart 1
    // on level 3, a heading 2 leaves counter 3 alone and a heading 1 resets it; a restart of 0 is
    // below every l, so that level never resets.
    if (restart && *restart < l) continue;
    counters[d - 1] = minus_one(levels[d - 1].start);
  }
}

// Fills the pattern of level l from the counters: "%1.%2" with counters 2 and 3 gives "2.3". Each
// placeholder takes the number format of the level it names, not that of level l, unless legal
// style applies.
std::string heading_number_text(const std::vector<HeadingLevel>& levels, const HeadingCounters& counters,
                                std::uint32_t l, std::string_view lang) {
  if (l < 1 || l > 6 || levels.size() != 6) return {};
  std::string t = levels[l - 1].text;
  for (std::uint32_t d = 6; d >= 1; --d) {
    const std::string placeholder = "%" + std::to_string(d);
    if (t.find(placeholder) == std::string::npos) continue;
    // Legal style: Arabic numerals, zero-padded where the level pads them.
    const std::string& fmt =
        levels[l - 1].legal && levels[d - 1].fmt != "decimalZero" ? std::string("decimal") : levels[d - 1].fmt;
    // A counter not yet stepped can be below zero when its level starts at 0 or less; it is shown
    // as 0, which also keeps the unsigned cast valid.
    const std::int64_t n = counters[d - 1] > 0 ? counters[d - 1] : 0;
    const std::string number = format_list_number(static_cast<std::uint64_t>(n), fmt, lang);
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

// OwnLists counts each abstract list by itself. MainByLook counts every heading in the main list
// if its pattern fits, whatever list it names. MainOnly uses the main list alone and leaves
// headings of other lists unmatched.
enum class PassMode { OwnLists, MainByLook, MainOnly };

struct ChosenList {
  std::string key;
  std::optional<std::vector<HeadingLevel>> levels;
  std::int32_t offset = 0;
};

// A numbered paragraph counted as a step of a list: (list, heading level).
using Claim = std::optional<std::pair<std::size_t, std::uint32_t>>;

// The outcome of one simulated count. The first three vectors are indexed by block position, the
// claims by numbered record. list_of holds positions in lists_ throughout, whereas best_pass
// rewrites the claims to positions in order, so the two must not be mixed.
struct HeadingPass {
  std::vector<bool> unmatched;
  std::vector<std::size_t> list_of;
  std::vector<std::uint32_t> level_of;
  std::vector<std::pair<std::size_t, std::int64_t>> restarts;
  std::vector<Claim> claims;  // one per numbered paragraph
  std::vector<std::size_t> order;
  std::size_t unmatched_count = 0;
};

constexpr std::size_t kMaxLists = 12;
// Shared by all passes of one Builder. A failed search costs 5001 tries, so this covers 39
// complete ones and most of a fortieth; after that, headings needing a restart stay unmatched.
constexpr std::uint64_t kAttemptBudget = 200000;
constexpr std::int64_t kMaxRestartValue = 5000;

std::string trimmed(std::string_view text) { return std::string(container::trim_white_space(text)); }

class Builder {
 public:
  Builder(std::vector<Block>& blocks, std::vector<std::size_t> numbered, const std::vector<NumberedRecord>& paragraphs)
      : blocks_(blocks), numbered_(std::move(numbered)), paragraphs_(paragraphs) {}

  // Puts the most used abstract list first and settles each list's offset and levels. The main
  // list must sit at index 0, because the two main modes address it by that index. Needs at least
  // one numbered block, since it reads the first key.
  void choose_lists() {
    std::vector<std::string> keys;
    std::map<std::string, std::size_t> counts;
    for (std::size_t b : numbered_) {
      const std::string& key = blocks_[b].wordNumbering->abstractId;
      if (counts[key]++ == 0) keys.push_back(key);
    }
    std::string main = keys.front();
    for (const std::string& k : keys) {
      // The strict comparison leaves a tie with the list that appears first in the document.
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
        // The levels of the first paragraph found in the list speak for the whole list; later
        // paragraphs are compared with them in match_heading_level.
        if (!source) source = &w.levels;
        const auto n = heading_style_level(blocks_[b].style);
        if (!n) continue;
        // Each heading votes for the distance between its style level and its list level: Heading
        // 2 at list level 0 votes for 1. The offset with most votes wins, and a tie goes to the
        // one found first.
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
      // A list without levels stays in lists_, so positions hold, but nothing can match it.
      if (list.offset < 0) continue;
      list.levels = heading_levels_for_list(*source, list.offset);
    }
  }

  // The list a numbered paragraph steps in this mode, when it counts in one.
  std::optional<std::size_t> paragraph_list(PassMode mode, const std::string& key) const {
    if (mode == PassMode::MainByLook) return 0;
    if (mode == PassMode::MainOnly) return key == main_key_ ? std::optional<std::size_t>(0) : std::nullopt;
    for (std::size_t i = 0; i < lists_.size(); ++i) {
      if (lists_[i].key == key) return i;
    }
    return std::nullopt;
  }

  // A placed numbered paragraph steps its list when its number comes out as Word showed it.
  void try_paragraph(PassMode mode, std::size_t index, std::vector<HeadingCounters>& counters, HeadingPass& pass) {
    const NumberedRecord& p = paragraphs_[index];
    const auto k = paragraph_list(mode, p.abstract_id);
    if (!k || !lists_[*k].levels) return;
    const std::vector<HeadingLevel>& levels = *lists_[*k].levels;
    const auto l = match_heading_level(p.level, p.levels, levels, lists_[*k].offset);
    if (!l) return;
    // Stepping also resets deeper counters, so the whole set is saved; putting back one counter
    // would not undo a step whose number came out wrong.
    const HeadingCounters saved = counters[*k];
    step_heading_counters(counters[*k], levels, *l);
    if (trimmed(heading_number_text(levels, counters[*k], *l, p.lang)) == p.number_text) {
      pass.claims[index] = std::pair{*k, *l};
    } else {
      counters[*k] = saved;
    }
  }

  // Replays the document in order from fresh counters and notes which headings get exactly their
  // recorded number text. Blocks are only read, so passes in different modes can be compared
  // before one is chosen.
  HeadingPass count_pass(PassMode mode, bool with_paragraphs) {
    HeadingPass pass;
    pass.unmatched.assign(blocks_.size(), false);
    pass.list_of.assign(blocks_.size(), 0);
    pass.level_of.assign(blocks_.size(), 0);
    pass.claims.assign(paragraphs_.size(), std::nullopt);
    const std::size_t counted = mode == PassMode::OwnLists ? lists_.size() : 1;
    std::vector<HeadingCounters> counters(counted);
    std::vector<std::optional<std::string>> last_id(counted);
    for (std::size_t k = 0; k < counted; ++k) {
      counters[k] = initial_heading_counters(lists_[k].levels ? &*lists_[k].levels : nullptr);
    }
    std::size_t cursor = 0;
    for (std::size_t b : numbered_) {
      // Merges two sequences: a record whose block_count is at most b steps its list before the
      // heading at block b. This relies on records in ascending block_count. Records after the
      // last numbered block are not visited and so claim nothing.
      for (; cursor < paragraphs_.size() && paragraphs_[cursor].block_count <= b; ++cursor) {
        if (with_paragraphs && paragraphs_[cursor].taken) try_paragraph(mode, cursor, counters, pass);
      }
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
        // Numbered blocks without a heading style end here too, and count against the result in
        // the same way as headings that fit no list.
        pass.unmatched[b] = true;
        ++pass.unmatched_count;
        continue;
      }
      const std::vector<HeadingLevel>& levels = *lists_[*k].levels;
      const HeadingCounters saved = counters[*k];
      step_heading_counters(counters[*k], levels, *l);
      bool numbered = trimmed(heading_number_text(levels, counters[*k], *l, w.lang)) == w.numberText;
      // Looks for a restart only when the numbering id differs from that of the last heading
      // matched in this list. After "3." under one id, a "1." under another steps to 4 and fails;
      // trying 0, then 1, finds the match and records 1 as the restart value.
      if (!numbered && last_id[*k] && w.numId != *last_id[*k] && budget_ > 0) {
        for (std::int64_t v = 0; v <= kMaxRestartValue; ++v) {
          if (budget_ == 0) break;
          --budget_;
          counters[*k][*l - 1] = v;
          if (trimmed(heading_number_text(levels, counters[*k], *l, w.lang)) == w.numberText) {
            numbered = true;
            pass.restarts.emplace_back(b, v);
            break;
          }
        }
      }
      if (!numbered) {
        // Drops the step as well as any value the search left behind, so an unmatched heading
        // doesn't disturb the numbers after it.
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

  // Runs the three modes and keeps the one with fewest unmatched headings, the earlier mode on a
  // tie. It then ranks the lists that numbered headings: the most used first, the rest in order of
  // first use.
  HeadingPass best_pass(bool with_paragraphs) {
    HeadingPass best = count_pass(PassMode::OwnLists, with_paragraphs);
    for (PassMode mode : {PassMode::MainByLook, PassMode::MainOnly}) {
      HeadingPass next = count_pass(mode, with_paragraphs);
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
    if (!used.empty()) best.order.push_back(used[top].first);
    for (std::size_t i = 0; i < used.size(); ++i) {
      if (i != top) best.order.push_back(used[i].first);
    }
    // Claims name their list by its place in the order; a list that numbered no heading claims nothing.
    for (Claim& claim : best.claims) {
      if (!claim) continue;
      const auto at = std::find(best.order.begin(), best.order.end(), claim->first);
      if (at == best.order.end()) {
        claim.reset();
      } else {
        claim->first = static_cast<std::size_t>(at - best.order.begin());
      }
    }
    return best;
  }

  // The claim of the paragraph with this 1-based index, when there is one.
  static const Claim* claim_of(const HeadingPass& pass, std::uint32_t index) {
    if (index == 0 || index - 1 >= pass.claims.size() || !pass.claims[index - 1]) return nullptr;
    return &pass.claims[index - 1];
  }

  // A list block is claimed whole or not at all.
  bool list_blocks_claimed_whole(const HeadingPass& pass) const {
    // The first item with a paragraph index decides for its block. If it is claimed, every item
    // must be, and an item with index 0 counts as unclaimed; if it isn't, no later item may be.
    for (const Block& block : blocks_) {
      if (block.items.empty()) continue;
      auto first = std::find_if(block.items.begin(), block.items.end(), [](const Item& i) { return i.paragraphIndex != 0; });
      if (first == block.items.end()) continue;
      if (claim_of(pass, first->paragraphIndex)) {
        for (const Item& item : block.items) {
          if (!claim_of(pass, item.paragraphIndex)) return false;
        }
      } else {
        for (auto it = first + 1; it != block.items.end(); ++it) {
          if (claim_of(pass, it->paragraphIndex)) return false;
        }
      }
    }
    return true;
  }

  // Claimed Caption paragraphs say which counters they step; wholly claimed lists become such paragraphs.
  void apply_claims(const HeadingPass& pass) {
    if (std::none_of(pass.claims.begin(), pass.claims.end(), [](const Claim& c) { return c.has_value(); })) return;
    std::vector<Block> rebuilt;
    rebuilt.reserve(blocks_.size());
    for (Block& block : blocks_) {
      if (block.kind == "p") {
        if (const Claim* claim = claim_of(pass, block.paragraphIndex)) {
          block.numberList = static_cast<std::uint32_t>((*claim)->first);
          block.numberStep = (*claim)->second;
        }
      } else if (block.kind == "list" && !block.items.empty() &&
                 std::all_of(block.items.begin(), block.items.end(),
                             [&](const Item& i) { return claim_of(pass, i.paragraphIndex) != nullptr; })) {
        for (Item& item : block.items) {
          const Claim& claim = *claim_of(pass, item.paragraphIndex);
          Block p = new_block();
          p.kind = "p";
          p.style = "Body";
          p.runs = std::move(item.runs);
          p.lineHeight = std::move(item.lineHeight);
          p.spaceBeforePt = item.spaceBeforePt;
          p.spaceAfterPt = item.spaceAfterPt;
          p.numberList = static_cast<std::uint32_t>(claim->first);
          p.numberStep = claim->second;
          rebuilt.push_back(std::move(p));
        }
        continue;
      }
      rebuilt.push_back(std::move(block));
    }
    blocks_ = std::move(rebuilt);
  }

  std::optional<HeadingNumberingResult> run() {
    choose_lists();
    HeadingPass pass = best_pass(true);
    // One partly claimed list drops all paragraph claims. The counts must be made again, because
    // those steps also moved the counters the headings were checked against.
    if (!list_blocks_claimed_whole(pass)) pass = best_pass(false);
    const std::size_t u = pass.unmatched_count;
    const std::size_t n = numbered_.size();
    // At most a quarter may stay unmatched: of 8 numbered blocks, 2 are accepted and 3 are not. Up
    // to here no block has been changed, so giving up leaves the document as it was.
    if (4 * u > n || u == n || pass.order.empty()) return std::nullopt;
    for (const auto& [b, v] : pass.restarts) blocks_[b].numberAt = v;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      Block& block = blocks_[b];
      if (block.style.size() < 7 || !block.style.starts_with("Heading")) continue;
      // Takes the Word numbering off the heading whether or not it matched; headings that had none
      // are switched off as well, so the editor doesn't number them.
      std::optional<WordNumbering> entry = std::exchange(block.wordNumbering, std::nullopt);
      const auto style_level = heading_style_level(block.style);
      if (!entry) {
        block.numberOff = true;
        continue;
      }
      if (pass.unmatched[b] || !style_level) {
        block.numberOff = true;
        block.numberAt.reset();
        continue;
      }
      // Turns the position in lists_ into one in order, the numbering that the claims and the
      // returned lists share.
      const auto at = std::find(pass.order.begin(), pass.order.end(), pass.list_of[b]);
      block.numberList = static_cast<std::uint32_t>(at - pass.order.begin());
      // Zero says the heading counts at its style's own level. A Heading 2 that matched level 3
      // stores 3.
      block.numberLevel = pass.level_of[b] != *style_level ? pass.level_of[b] : 0;
      // Removes the number written out as text, which would otherwise stand beside the editor's.
      // Only a first run holding exactly the number and one space is taken away.
      if (!block.runs.empty() && block.runs.front().text == entry->numberText + " ") block.runs.erase(block.runs.begin());
    }
    apply_claims(pass);
    HeadingNumberingResult result;
    auto levels_of = [&](std::size_t list) {
      return lists_[list].levels ? clone_heading_levels(*lists_[list].levels) : std::vector<HeadingLevel>{};
    };
    result.levels = levels_of(pass.order.front());
    // List 0 is returned as result.levels, so numberList 1 refers to result.lists[0], and so on.
    for (std::size_t i = 1; i < pass.order.size(); ++i) result.lists.push_back(levels_of(pass.order[i]));
    result.left_as_text = u;
    return result;
  }

 private:
  std::vector<Block>& blocks_;
  std::vector<std::size_t> numbered_;
  const std::vector<NumberedRecord>& paragraphs_;
  std::vector<ChosenList> lists_;
  std::string main_key_;
  std::uint64_t budget_ = kAttemptBudget;
};

// Clears a reference to a heading number whose target has no number from the editor; the run and
// its text stay. With an empty set every such reference is cleared.
void check_hnumber_runs(std::vector<Run>& runs, const std::unordered_set<std::string>& ids) {
  for (Run& r : runs) {
    if (r.xrefShow != "hnumber") continue;
    if (ids.empty() || !ids.contains(r.xref)) {
      r.xref.clear();
      r.xrefShow.clear();
    }
  }
}

// Calls itself for blocks inside table cells, so references in nested tables are reached as well.
void check_hnumber_blocks(std::vector<Block>& blocks, const std::unordered_set<std::string>& ids) {
  for (Block& b : blocks) {
    check_hnumber_runs(b.runs, ids);
    for (Item& item : b.items) check_hnumber_runs(item.runs, ids);
    for (auto* rows : {&b.head, &b.rows}) {
      for (auto& row : *rows) {
        for (Cell& cell : row) {
          check_hnumber_runs(cell.runs, ids);
          check_hnumber_blocks(cell.blocks, ids);
        }
      }
    }
  }
}

}  // namespace

// Collects top-level blocks only; numbering inside table cells takes no part in the count. An
// empty collection must stop here, because choose_lists needs a first entry.
std::optional<HeadingNumberingResult> build_heading_numbering(std::vector<Block>& blocks,
                                                             const std::vector<NumberedRecord>& paragraphs) {
  std::vector<std::size_t> numbered;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    if (blocks[b].wordNumbering) numbered.push_back(b);
  }
  if (numbered.empty()) return std::nullopt;
  return Builder(blocks, std::move(numbered), paragraphs).run();
}

std::optional<HeadingNumberingResult> build_heading_numbering(std::vector<Block>& blocks) {
  static const std::vector<NumberedRecord> none;
  return build_heading_numbering(blocks, none);
}

void finish_heading_numbering(BodyResult& body, Document& doc, ImportCounts& counts) {
  std::unordered_set<std::string> ids;
  auto result = build_heading_numbering(body.blocks, body.numbered_records);
  // The paragraph indices serve only the build.
  for (Block& b : body.blocks) {
    // Cleared even when the build gave no result, so no index outlives the records it points into.
    b.paragraphIndex = 0;
    for (Item& item : b.items) item.paragraphIndex = 0;
  }
  if (result) {
    doc.headingNumbers = std::move(result->levels);
    doc.headingLists = std::move(result->lists);
    counts.numbered_headings = result->left_as_text;
    for (const Block& b : body.blocks) {
      // Only headings that kept their numbering and have an id can be referred to by number. This
      // has to follow the build, which sets numberOff. Without a result the set stays empty.
      if (b.style.starts_with("Heading") && !b.numberOff && !b.id.empty()) ids.insert(b.id);
    }
  }
  check_hnumber_blocks(body.blocks, ids);
  for (Note& note : body.notes) check_hnumber_runs(note.runs, ids);
}

}  // namespace quelt::docx

/*
 * Gathers numbered paragraphs into list blocks and turns those without a numbering id into plain
 * paragraphs. build_list_blocks walks the entries once, in order, and looks only at the last block
 * in `out` to decide whether a paragraph joins a list or starts one. Both conversions move the
 * text and other members out of the candidate, so each candidate is converted once. The first
 * paragraph of a list sets the look of its levels, and adopt_level fills in a level that a later
 * definition brings.
 */
#include "import/list_blocks.hpp"

#include <cmath>
#include <utility>

namespace quelt::docx {

namespace {

Block body_paragraph(ListCandidate& c) {
  Block block = new_block();
  block.kind = "p";
  block.style = c.style.empty() ? std::string("Body") : std::move(c.style);
  block.runs = std::move(c.runs);
  block.align = std::move(c.align);
  block.lineHeight = std::move(c.bodyLineHeight);
  block.tabs = std::move(c.tabs);
  block.kept = std::move(c.kept);
  block.rtl = c.rtl;
  block.outline = c.outline;
  block.spaceBeforePt = c.bodyBeforePt;
  block.spaceAfterPt = c.bodyAfterPt;
  block.sdt = std::move(c.sdt);
  block.sdtPr = std::move(c.sdtPr);
  // Indents count 240 twips to the em, rounded to one decimal: 720 gives 3.0 and 500 gives 2.1.
  block.indentEm = static_cast<float>(std::round(c.indentLeftTw / 240.0 * 10.0) / 10.0);
  // The limit keeps the value well within 16 bits before the narrowing cast. A larger indent, or
  // one that is not a number, leaves the block's own default.
  if (std::fabs(c.indentRightTw) <= 4000) block.indentRightTwips = static_cast<std::int16_t>(std::lround(c.indentRightTw));
  block.firstLinePt = c.firstLinePt;
  block.shade = std::move(c.shade);
  block.keepNext = c.keepNext;
  block.keepTogether = c.keepLines;
  block.noWidowControl = c.noWidowControl;
  return block;
}

// The level's own hanging indent, where it is neither tiny, huge nor Word's usual 18 pt.
std::optional<float> level_hang(const ListLevelDef* level) {
  if (!level || !level->hanging_pt) return std::nullopt;
  const double h = *level->hanging_pt;
  // The same bounds paragraph_spacing_values sets for a paragraph's own hang; change them
  // together, or the two sources of hangPt follow different rules.
  if (!std::isfinite(h) || h <= 0.5 || h > 200.0 || std::fabs(h - 18.0) <= 1.0) return std::nullopt;
  return static_cast<float>(std::round(h * 10.0) / 10.0);
}

Item list_item(ListCandidate& c, const NumberingDefs& defs) {
  // Needs a numbering id, which build_list_blocks has checked. The lookup takes the level as
  // written, while the item's level below is capped at 8.
  const ListLevelDef* level = find_list_level(defs, *c.numId, c.ilvl);
  Item item;
  item.runs = std::move(c.runs);
  item.level = std::min<std::uint32_t>(c.ilvl, 8);
  // The paragraph's own hang comes before the level's; with neither, hangPt stays empty.
  item.hangPt = c.spacing.hangPt ? c.spacing.hangPt : level_hang(level);
  item.markerHidden = level && level->vanish;
  item.lineHeight = c.spacing.lineHeight;
  item.spaceBeforePt = c.spacing.spaceBeforePt;
  item.spaceAfterPt = c.spacing.spaceAfterPt;
  item.indentPt = c.spacing.indentPt;
  item.tabs = std::move(c.tabs);
  item.kept = std::move(c.kept);
  item.rtl = c.rtl;
  return item;
}

// An empty paragraph: no text that is not blank, no picture, no equation, no control.
bool is_empty_paragraph(const Block& b) {
  if (b.kind != "p" || !b.sdt.empty()) return false;
  for (const Run& r : b.runs) {
    if (!is_blank(r.text) || r.picture || !r.math.empty()) return false;
  }
  return true;
}

}  // namespace

// An item of another list definition that joins a list at a level none of the list's
// items used yet brings that level's look along: a bullet level of its own under the
// numbered items of the first definition shows as that bullet, not as the first's "a.".
void adopt_level(Block& list, const NumberingDefs& defs, const std::string& num_id, std::uint32_t level) {
  // One item already on the level settles its look, so later definitions leave it alone.
  for (const Item& it : list.items)
    if (it.level == level) return;
  // A level past the end of either vector reads as "". An empty entry from the joining definition
  // therefore clears what the list had there, and two equal ones leave the vector at its length.
  auto take = [level](Vec<std::string>& mine, const std::vector<std::string>& theirs) {
    const std::string entry = level < theirs.size() ? theirs[level] : std::string();
    const std::string current = level < mine.size() ? mine[level] : std::string();
    if (entry == current) return;
    // Adopting level 2 into a vector of one entry grows it to three and leaves level 1 blank.
    if (mine.size() <= level) mine.resize(level + 1);
    mine[level] = entry;
  };
  take(list.levelMarks, level_marks(defs, num_id));
  take(list.levelKept, level_kept_texts(defs, num_id));
  take(list.levelBullets, level_bullets(defs, num_id));
  take(list.levelNumbers, level_numbers(defs, num_id, list.ordered));
}

std::vector<Block> build_list_blocks(std::vector<PendingParagraph> entries, const NumberingDefs& defs,
                                     bool keep_trailing) {
  std::vector<Block> out;
  std::string list_num_id;  // the definition of the last list block in `out`
  for (PendingParagraph& entry : entries) {
    // A finished block passes through unchanged. As the new last block in `out` it is what the
    // next numbered paragraph is compared with, so a plain paragraph in between splits a list.
    if (auto* block = std::get_if<Block>(&entry)) {
      out.push_back(std::move(*block));
      continue;
    }
    ListCandidate& c = std::get<ListCandidate>(entry);
    if (!c.numId) {
      out.push_back(body_paragraph(c));
      continue;
    }
    const std::string num_id = *c.numId;
    // The paragraph's level is not passed, so a deeper level with another kind of marker does not
    // by itself split the list.
    const bool ordered = is_numbered_level(defs, num_id);
    // Moves the runs, tabs and kept text out of `c`, but leaves `shown` and `level_starts`, which
    // are still read below.
    Item item = list_item(c, defs);
    if (!out.empty() && out.back().kind == "list" && out.back().ordered == ordered) {
      // Must come before the push: adopt_level would otherwise find the new item on its level and
      // return without taking anything. list_num_id stays that of the paragraph that opened the
      // list.
      if (num_id != list_num_id) adopt_level(out.back(), defs, num_id, item.level);
      out.back().items.push_back(std::move(item));
      continue;
    }
    list_num_id = num_id;
    Block list = new_block();
    list.kind = "list";
    list.ordered = ordered;
    // A list that opens on the top level with the number 5 gets start 5; a shown number below 2
    // leaves the default. One that opens deeper takes the starts of its levels instead.
    if (ordered && item.level == 0 && c.shown && *c.shown >= 2) list.start = *c.shown;
    if (item.level > 0) list.levelStarts = std::move(c.level_starts);
    list.levelMarks = level_marks(defs, num_id);
    list.levelKept = level_kept_texts(defs, num_id);
    list.levelBullets = level_bullets(defs, num_id);
    list.levelNumbers = level_numbers(defs, num_id, ordered);
    list.items.push_back(std::move(item));
    out.push_back(std::move(list));
  }
  // Stops at the first block from the end that is not an empty paragraph, so empty paragraphs
  // between other blocks stay.
  if (!keep_trailing) {
    while (!out.empty() && is_empty_paragraph(out.back())) out.pop_back();
  }
  return out;
}

Item new_list_item(std::vector<Run> runs, std::uint32_t level, std::optional<float> space_before_pt,
                   std::optional<float> space_after_pt, std::optional<float> indent_pt, std::optional<float> hang_pt,
                   const std::string& line_height, bool keep_style, const std::string& style, bool marker_hidden,
                   bool no_line_numbers, bool rtl, const std::vector<std::string>& kept,
                   const std::vector<TabStop>& tabs) {
  Item item;
  item.runs = std::move(runs);
  // Stored as given, without the cap at 8 that list_item applies.
  item.level = level;
  item.spaceBeforePt = space_before_pt;
  item.spaceAfterPt = space_after_pt;
  item.indentPt = indent_pt;
  item.hangPt = hang_pt;
  item.lineHeight = line_height;
  if (keep_style) item.style = style;
  item.markerHidden = marker_hidden;
  item.noLineNumbers = no_line_numbers;
  item.rtl = rtl;
  // Joins the tokens with ";" in their order, the form the kept text has on items made from
  // candidates; no tokens leave it as it was.
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (k > 0) item.kept.push_back(';');
    item.kept += kept[k];
  }
  item.tabs = clone_tab_stops(tabs);
  return item;
}

// The level comes by value, so the move empties only this function's copy, and a caller that
// passes a named definition keeps it whole.
std::string take_num_fmt(ListLevelDef level) { return std::move(level.num_fmt); }

}  // namespace quelt::docx

#include "import/list_items.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "import/line_spacing.hpp"
#include "import/list_blocks.hpp"
#include "import/list_numbers.hpp"
#include "import/paragraph_blocks.hpp"
#include "import/paragraph_facts.hpp"
#include "keep/keep.hpp"

namespace quelt::docx {

namespace {

// Counts an item whose hang differs from the first item of its level in the group.
void compare_hang(BodyState& s, FirstHangs& first, const Item& item) {
  auto& level = first[std::min<std::uint32_t>(item.level, 8)];
  if (!level) {
    level = item.hangPt;
  } else if (*level != item.hangPt) {
    ++s.counts.hang_differs;
  }
}

// An item going on with the list: no automatic space between it and the item before.
void join_item(PendingList& list, Item& item, const ParagraphFacts& f) {
  if (list.last_auto_after && !list.items.empty()) list.items.back().spaceAfterPt = 0.0f;
  if (f.effective.before_autospacing.value_or(false)) item.spaceBeforePt = 0.0f;
  list.last_auto_after = f.effective.after_autospacing.value_or(false);
}

// Word leaves out the space between two paragraphs of one style on the side of each that asks
// for contextual spacing, list items or not: here between a list's first item and the paragraph
// or list just before it. `joining` when the item goes on with the pending list; otherwise any
// pending list has been flushed. Between two items of one list the page's own gap stays: our
// lines there are still a little shorter than Word's, and without it long lists lose pages.
void contextual_item(BodyState& s, Item& item, const ParagraphFacts& f, bool joining) {
  const std::string style = paragraph_style_of(s);
  const bool contextual = f.effective.contextual_spacing.value_or(false);
  const std::size_t at = s.body_blocks.size();  // where the item's list will stand
  const auto& last = s.last_paragraph;
  if (!joining && last && last->style == style && last->at + 1 == at) {
    Block& before = s.body_blocks[last->at];
    if (!last->item && before.kind == "p") {
      if (last->contextual) before.spaceAfterPt = 0.0f;
      if (contextual) item.spaceBeforePt = 0.0f;
    } else if (last->item && before.kind == "list" && !before.items.empty()) {
      if (last->contextual) before.items.back().spaceAfterPt = 0.0f;
      if (contextual) item.spaceBeforePt = 0.0f;
    }
  }
  s.last_paragraph = BodyState::LastParagraph{style, contextual, at, true};
}

}  // namespace

namespace {

// A list item's shading and side rules go with it as kept entries: the save gives them back.
std::string with_item_look(std::string kept, const ParaProps& p) {
  const auto add = [&](const std::string& entry) {
    if (!kept.empty()) kept += ';';
    kept += entry;
  };
  if (p.shade && p.shade->size() == 6) add("itemShd=fill:" + *p.shade);
  if (!p.border_key) return kept;
  for (std::string_view side : split_text(*p.border_key, ';')) {
    const auto fields = split_text(side, ':');
    if (fields.size() != 6) continue;  // w, name, val, sz, space, color
    const std::string_view name = fields[1];
    const char* entry = name == "left" || name == "start" ? "itemLeft" : name == "right" || name == "end" ? "itemRight" : nullptr;
    if (!entry || fields[2].empty() || fields[2] == "nil" || fields[2] == "none") continue;
    std::string value = std::string(entry) + "=val:" + std::string(fields[2]);
    if (!fields[3].empty()) value += ",sz:" + std::string(fields[3]);
    if (!fields[4].empty()) value += ",space:" + std::string(fields[4]);
    if (!fields[5].empty()) value += ",color:" + std::string(fields[5]);
    add(value);
  }
  return kept;
}

}  // namespace

std::optional<float> level_hang(const ListLevelDef* level) {
  if (!level || !level->hanging_pt) return std::nullopt;
  const double h = *level->hanging_pt;
  if (!std::isfinite(h) || h <= 0.5 || h > 200.0 || std::fabs(h - 18.0) <= 1.0) return std::nullopt;
  return static_cast<float>(std::round(h * 10.0) / 10.0);
}

Item make_list_item(BodyState& s, std::vector<Run> runs, const ParagraphFacts& f) {
  const ParaProps& own = s.paragraph.state.props;
  const std::optional<float> level_left = f.level ? f.level->left_twips : std::nullopt;
  const ListSpacing spacing =
      paragraph_spacing_values(own, f.effective, runs, s.in.body.font, f.ilvl, level_left, s.in.body_line_spacing);
  Item item;
  item.runs = std::move(runs);
  item.level = std::min<std::uint32_t>(f.ilvl, 8);
  item.spaceBeforePt = spacing.spaceBeforePt;
  item.spaceAfterPt = spacing.spaceAfterPt;
  item.lineHeight = spacing.lineHeight;
  // Word's automatic space (14 pt) stands before and after a list, none between its items:
  // add_list_item takes it away between two items.
  if (f.effective.before_autospacing.value_or(false)) item.spaceBeforePt = 14.0f;
  if (f.effective.after_autospacing.value_or(false)) item.spaceAfterPt = 14.0f;
  // With no space after set anywhere Word leaves none; the page's own gap between items is not Word's.
  if (!f.effective.space_after && !f.effective.after_autospacing.value_or(false)) item.spaceAfterPt = 0.0f;
  // An item's line is its text's face's, as a paragraph's is. Right-to-left text is set in
  // its complex-script face and size, which a run's face and size do not tell.
  const bool complex = f.effective.bidi.value_or(false) ||
                       std::any_of(item.runs.begin(), item.runs.end(), [](const Run& r) { return r.rtl; });
  if (!f.bullet_heading && !complex && f.effective.line_spacing.kind != LineSetting::Kind::Points) {
    if (auto height = text_line_height(item.runs, s.in.body.font, s.in.body.size_pt, f.effective.line_spacing))
      item.lineHeight = std::move(*height);
  }
  const auto grid = paragraph_grid_line(s, item.runs, f.effective);
  if (grid) item.lineHeight = *grid;
  item.indentPt = spacing.indentPt;
  item.hangPt = spacing.hangPt ? spacing.hangPt : level_hang(f.level);
  if (f.bullet_heading) item.style = f.block_style;
  item.markerHidden = f.level && f.level->vanish;
  item.noLineNumbers = f.effective.suppress_line_numbers.value_or(false);
  item.rtl = f.effective.bidi.value_or(false);
  item.tabs = resolve_paragraph_tabs(own, *s.in.sheet, s.paragraph.style_id, f.level ? &f.level->para : nullptr);
  item.kept = with_item_look(join_kept(own.kept), f.effective);
  item.kept = with_exact_line(item.kept, item.lineHeight, f.effective.line_spacing, f.effective.line_at_least);
  if (!grid) item.kept = with_word_line(item.kept, item.lineHeight, f.effective.line_spacing, f.effective.line_at_least);
  count_record(s, sizeof(Item));
  return item;
}

void add_list_item(BodyState& s, Item item, const ParagraphFacts& f, bool marker_found) {
  const std::string& num_id = *f.num_id;
  if (s.pending_list && s.pending_list->num_id == num_id) {
    compare_hang(s, s.pending_list->first_hangs, item);
    join_item(*s.pending_list, item, f);
    contextual_item(s, item, f, true);
    s.pending_list->last_num_id = num_id;
    s.pending_list->items.push_back(std::move(item));
    s.pending_list->source_end = s.children.count;
    return;
  }
  // An item of another definition one level under the list's last item, or going on with
  // such a run, stands nested in the list as Word shows it, not as a list of its own.
  if (s.pending_list && item.level > 0 && !s.pending_list->items.empty() &&
      s.pending_list->ordered == is_numbered_level(*s.in.numbering, num_id)) {
    PendingList& list = *s.pending_list;
    const std::uint32_t last = list.items.back().level;
    if (item.level == last + 1 || (list.last_num_id == num_id && item.level <= last)) {
      const bool known = std::any_of(list.joined_levels.begin(), list.joined_levels.end(),
                                     [&](const auto& j) { return j.first == item.level; });
      const bool used = std::any_of(list.items.begin(), list.items.end(), [&](const Item& i) { return i.level == item.level; });
      if (!known && !used) list.joined_levels.emplace_back(item.level, num_id);
      compare_hang(s, list.first_hangs, item);
      join_item(list, item, f);
      contextual_item(s, item, f, true);
      list.last_num_id = num_id;
      list.items.push_back(std::move(item));
      list.source_end = s.children.count;
      return;
    }
  }
  flush_pending_list(s);
  contextual_item(s, item, f, false);
  PendingList list;
  list.num_id = num_id;
  list.ordered = is_numbered_level(*s.in.numbering, num_id);
  if (const ListLevelDef* zero = find_list_level(*s.in.numbering, num_id, 0)) list.list_format = zero->num_fmt;
  // The number Word shows on the first item: a list that goes on counting an earlier
  // one of the same definition, or whose instance overrides the start, starts there.
  list.start = item.level == 0 && marker_found && f.level ? f.shown : 1;
  // A bulleted list may number its deeper levels, and those go on counting too.
  if (item.level > 0 && marker_found && f.level && f.level->num_fmt != "bullet" && f.level->num_fmt != "none")
    list.level_starts = continued_level_starts(*s.in.numbering, num_id, item.level);
  compare_hang(s, list.first_hangs, item);
  list.last_auto_after = f.effective.after_autospacing.value_or(false);
  list.last_num_id = num_id;
  list.items.push_back(std::move(item));
  list.source_end = s.children.count;
  s.pending_list = std::move(list);
}

void add_textbox_list_item(BodyState& s, Item item, const ParagraphFacts& f) {
  const std::string& num_id = *f.num_id;
  const bool ordered = is_numbered_level(*s.in.numbering, num_id);
  if (!s.textbox_blocks.empty() && s.textbox_blocks.back().kind == "list" && s.textbox_blocks.back().ordered == ordered) {
    compare_hang(s, s.textbox_list_hangs, item);
    s.textbox_blocks.back().items.push_back(std::move(item));
    return;
  }
  Block list = new_block();
  list.kind = "list";
  list.ordered = ordered;
  if (ordered) {
    if (const ListLevelDef* zero = find_list_level(*s.in.numbering, num_id, 0)) list.listFormat = zero->num_fmt;
  }
  list.levelMarks = level_marks(*s.in.numbering, num_id);
  list.levelKept = level_kept_texts(*s.in.numbering, num_id);
  list.levelBullets = level_bullets(*s.in.numbering, num_id);
  list.levelNumbers = level_numbers(*s.in.numbering, num_id, ordered);
  s.textbox_list_hangs = {};
  compare_hang(s, s.textbox_list_hangs, item);
  list.items.push_back(std::move(item));
  count_record(s, sizeof(Block));
  s.textbox_blocks.push_back(std::move(list));
}

void flush_pending_list(BodyState& s) {
  if (!s.pending_list) return;
  PendingList group = std::move(*s.pending_list);
  s.pending_list.reset();
  Block list = new_block();
  list.kind = "list";
  list.items = std::move(group.items);
  list.ordered = group.ordered;
  if (group.ordered) {
    list.start = group.start >= 2 ? group.start : 0;
    list.listFormat = std::move(group.list_format);
  } else if (!s.in.numbering->picture_bullets.empty() && s.in.package && s.in.numbering_rels) {
    auto cached = s.picture_bullets.find(group.num_id);
    if (cached == s.picture_bullets.end()) {
      auto bullet = picture_bullet(*s.in.numbering, *s.in.package, *s.in.numbering_rels, group.num_id);
      cached = s.picture_bullets.emplace(group.num_id, std::move(bullet)).first;
    }
    if (cached->second) {
      list.bulletMime = cached->second->mime;
      list.bulletData = cached->second->data;
    }
  }
  list.levelStarts = std::move(group.level_starts);
  list.levelMarks = level_marks(*s.in.numbering, group.num_id);
  list.levelKept = level_kept_texts(*s.in.numbering, group.num_id);
  list.levelBullets = level_bullets(*s.in.numbering, group.num_id);
  list.levelNumbers = level_numbers(*s.in.numbering, group.num_id, list.ordered);
  for (const auto& [level, num_id] : group.joined_levels) {
    // Judged on the items before the level was joined: none of them used it.
    std::vector<Item> items = std::exchange(list.items, {});
    adopt_level(list, *s.in.numbering, num_id, level);
    list.items = std::move(items);
  }
  list.sourceTo = group.source_end;
  count_record(s, sizeof(Block));
  s.body_blocks.push_back(std::move(list));
}

void emit_body_block(BodyState& s, Block block) {
  flush_pending_list(s);
  count_record(s, held_bytes(block));
  s.body_blocks.push_back(std::move(block));
}

}  // namespace quelt::docx

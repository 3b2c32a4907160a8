/*
 * Replaces the result of a finished contents or bibliography field with a single block. While
 * paragraphs are read, their blocks are marked with style and anchor, keyed by index in
 * body_blocks. When a field ends, the blocks made since its start are taken back out together with
 * their marks, and are either kept on the new block as lines or entries, or counted as redrawn or
 * rewritten. After the body, the recorded runs and paragraphs refine the contents styles, and kept
 * lists receive a print made from the document's headings or cited works.
 */
#include "import/contents.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "import/block_styles.hpp"
#include "import/body_result.hpp"
#include "import/body_state.hpp"
#include "import/line_grid.hpp"
#include "import/list_items.hpp"
#include "import/paragraph_facts.hpp"
#include "import/plain_text.hpp"
#include "import/record_filters.hpp"
#include "import/sections.hpp"
#include "import/styles.hpp"
#include "import/style_sheet.hpp"
#include "import/toc_values.hpp"
#include "keep/keep.hpp"
#include "model/line_factor.hpp"
#include "model/values.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

// What contents paragraphs really looked like in the body, gathered by note_contents_paragraph and
// read by refine_contents_looks_from_body. It is created with the first styled paragraph, so a
// null pointer simply means nothing was recorded.
struct ContentsLooks {
  std::vector<ContentsRunRecord> runs;
  std::vector<ContentsParagraphRecord> paragraphs;
};

namespace {

std::string runs_text(const std::vector<Run>& runs, const std::vector<std::string>& excluded = {}) {
  std::string out;
  append_run_texts_b(runs, excluded, out);
  return out;
}

// The ids of the tracked deletions read so far.
std::vector<std::string> deletion_ids(const BodyState& s) {
  std::vector<std::string> out;
  for (const auto& [id, deletion] : s.change_kinds)
    if (deletion) out.push_back(id);
  return out;
}

// The blocks the field's result made before the paragraph it ends in; their marks go.
std::vector<Block> take_field_blocks(BodyState& s, ContentsReading& c, std::size_t blocks_at_begin,
                                     std::vector<ContentsReading::ParagraphMark>& marks) {
  // A list still being collected belongs to the field's result too, so it has to reach body_blocks
  // before the range is cut.
  flush_pending_list(s);
  const std::size_t begin = std::min(blocks_at_begin, s.body_blocks.size());
  fold_block_marks(s, begin, s.body_blocks.size());
  std::vector<Block> taken(std::make_move_iterator(s.body_blocks.begin() + static_cast<std::ptrdiff_t>(begin)),
                           std::make_move_iterator(s.body_blocks.end()));
  s.body_blocks.erase(s.body_blocks.begin() + static_cast<std::ptrdiff_t>(begin), s.body_blocks.end());
  // After this marks runs parallel to the taken blocks, with an empty mark where none was noted.
  // With begin at 4, block 4 and its mark both land at index 0.
  marks.resize(taken.size());
  for (std::size_t k = 0; k < taken.size(); ++k) {
    if (auto found = c.marks.find(begin + k); found != c.marks.end()) marks[k] = std::move(found->second);
  }
  // Marks are keyed by position, and the positions from begin on are about to be reused: a mark
  // left behind would attach to an unrelated block.
  std::erase_if(c.marks, [&](const auto& entry) { return entry.first >= begin; });
  return taken;
}

// The open paragraph's runs and blocks give way to the new block.
void place_field_block(BodyState& s, Block block) {
  s.paragraph.state.runs.clear();
  s.paragraph_blocks.clear();
  s.paragraph.holds_object = true;  // the emptied paragraph adds no block of its own
  count_record(s, sizeof(Block));
  s.body_blocks.push_back(std::move(block));
}

// No level means the paragraph is not a contents line, which also holds for every paragraph when
// there is no style sheet or no style.
std::optional<std::uint32_t> contents_level(const BodyState& s, std::string_view style) {
  if (!s.in.sheet || style.empty()) return std::nullopt;
  return is_toc_style(*s.in.sheet, style);
}

}  // namespace

// ---- Reading -------------------------------------------------------------------------------

void note_contents_anchor(ContentsReading& c, std::string_view anchor) {
  // The first anchor that keep_toc_bookmark accepts stays; a rejected one leaves the place open
  // for the next.
  if (!c.paragraph_anchor.empty()) return;
  if (auto kept = keep_toc_bookmark(std::string(anchor))) c.paragraph_anchor = std::move(*kept);
}

// Looks at the blocks from index `from` on and marks the paragraphs among them with the open
// paragraph's style and anchor. The mark is set even without a style or sheet, because
// end_contents_field needs the anchor; the look records need both.
void note_contents_paragraph(BodyState& s, ContentsReading& c, std::size_t from) {
  const std::string& style = s.paragraph.style_id;
  for (std::size_t k = from; k < s.body_blocks.size(); ++k) {
    const Block& b = s.body_blocks[k];
    if (b.kind != "p") continue;
    c.marks[k] = {style, c.paragraph_anchor};
    if (style.empty() || !s.in.sheet) continue;
    if (!c.looks) c.looks = std::make_shared<ContentsLooks>();
    // The paragraph's own properties are combined with those of its style, so the record holds the
    // spacing in effect; spacing set nowhere counts as 0.
    const ParaProps props = overlay_para_props(s.paragraph.state.props, style_props_of(s, style));
    c.looks->paragraphs.push_back(
        {style, props.space_before.value_or(0), props.space_after.value_or(0), props.line_spacing});
    for (const Run& r : b.runs)
      if (!r.text.empty()) c.looks->runs.push_back({style, r.font, r.sizePt, r.b, r.text.size()});
  }
}

// Splits the field's result into contents lines, trailing empty paragraphs and anything else. The
// lines are kept together or not at all: a single block that is neither a contents paragraph nor a
// fitting page break drops them all, and the list is then counted as redrawn.
void end_contents_field(BodyState& s, ContentsReading& c, std::string_view instruction, std::size_t blocks_at_begin) {
  std::vector<ContentsReading::ParagraphMark> marks;
  std::vector<Block> taken = take_field_blocks(s, c, blocks_at_begin, marks);
  // A reference into the open paragraph, whose runs place_field_block clears. Everything that
  // reads open_runs has to come before that call.
  const std::vector<Run>& open_runs = s.paragraph.state.runs;
  const std::string last_text = runs_text(open_runs);

  // Empty paragraphs after the last line, which Word leaves inside the field's result (the
  // field often ends in one of them), are no lines but no body text either: they stay empty
  // paragraphs after the list, and the lines before them are kept.
  std::size_t lines_end = taken.size();
  // Text in the open paragraph is itself the last line, so empty paragraphs before it lie inside
  // the list and are not split off.
  if (last_text.empty()) {
    const auto empty_paragraph = [](const Block& b) {
      return b.kind == "p" && b.runs.empty() && b.blocks.empty();
    };
    while (lines_end > 0 && empty_paragraph(taken[lines_end - 1])) --lines_end;
    const bool any_line = std::any_of(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(lines_end),
                                      [&](const Block& b) { return b.kind == "p"; });
    // If trimming leaves no paragraph at all, it is undone and the empty paragraphs count as the
    // field's own content.
    if (!any_line) lines_end = taken.size();
  }
  std::vector<Block> after(std::make_move_iterator(taken.begin() + static_cast<std::ptrdiff_t>(lines_end)),
                           std::make_move_iterator(taken.end()));
  taken.resize(lines_end);

  // Remembers the text that the new block replaces, one entry for each taken block and one for the
  // open paragraph, even when that is empty. The paragraphs moved to `after` stay in the body and
  // are left out.
  for (const Block& b : taken) c.replaced_texts.push_back(block_plain_text(b, {}));
  c.replaced_texts.push_back(last_text);

  // A filled list has blocks, or a tab or digit in its only line. "Intro\t3" therefore counts as a
  // list, while a lone sentence without either is taken as the placeholder of a field not yet
  // filled.
  const bool unpopulated = taken.empty() && last_text.find_first_of("\t0123456789") == std::string::npos;

  std::vector<TocLine> lines;
  bool mixed = false;
  bool page_break = false;
  for (std::size_t k = 0; k < taken.size(); ++k) {
    const Block& b = taken[k];
    // One page break after a line is remembered and passed to the next line. A break before the
    // first line, or a second in a row, falls through and makes the result mixed.
    if (b.kind == "pagebreak" && !lines.empty() && !page_break) {
      page_break = true;
      continue;
    }
    const auto level = b.kind == "p" ? contents_level(s, marks[k].word_style) : std::nullopt;
    if (!level) {
      mixed = true;
      continue;
    }
    lines.push_back(toc_line(block_plain_text(b, {}), marks[k].toc_anchor, b.runs, page_break, *level, b.tabs));
    page_break = false;
  }
  bool line_from_open = false;
  // The open paragraph is not among the taken blocks yet, so its line is added by hand, with tab
  // stops worked out from its own and its style's properties.
  if (!last_text.empty()) {
    if (const auto level = contents_level(s, s.paragraph.style_id)) {
      const std::vector<TabStop> tabs =
          collect_tab_stops(overlay_para_props(s.paragraph.state.props, style_props_of(s, s.paragraph.style_id)).tabs);
      lines.push_back(toc_line(last_text, c.paragraph_anchor, open_runs, page_break, *level, tabs));
      line_from_open = true;
    } else {
      mixed = true;
    }
  }
  // Too many lines are treated like a mixed result: none are kept, rather than a cut list.
  const bool lines_kept = !mixed && lines.size() <= kMaxContentsLines;
  if (!lines_kept) lines.clear();

  const std::string_view trimmed = trim_white_space(instruction);
  const bool usable = is_usable_contents_instruction(trimmed);
  const std::string placeholder = contents_placeholder(last_text);

  // Taken from the first contents field that finds a positive pitch; later fields leave it alone.
  if (c.grid_pitch <= 0) c.grid_pitch = paragraph_grid_pitch(s);
  Block block = new_block();
  block.kind = "contents";
  block.levels = parse_toc_outline_levels(trimmed);
  block.unpopulated = unpopulated;
  if (usable) {
    block.tocInstr = std::string(trimmed);
    if (unpopulated) {
      block.tocPlaceholder = placeholder;
    } else {
      block.tocLines = std::move(lines);
      // A break still pending after the last block has no following line to carry it, so the block
      // does. When the open paragraph gave a line, that line already carries the break.
      block.tocBreakEnd = lines_kept && !line_from_open && page_break;
    }
  }
  // An unfilled field whose instruction and placeholder are both kept has lost nothing, so it is
  // not counted as redrawn.
  const bool told_placeholder = unpopulated && !block.tocInstr.empty() && !placeholder.empty();
  if (block.tocLines.empty() && !told_placeholder) {
    // The paragraph the field ends in is one of Word's lines too: counting only the
    // blocks before it told "0 lines" of a one-line list.
    ++s.counts.redrawn_contents;
    s.counts.redrawn_lines += taken.size() + (last_text.empty() ? 0 : 1);
  }
  place_field_block(s, std::move(block));
  // Added after the new block, so the empty paragraphs follow the list as they did before.
  for (Block& b : after) s.body_blocks.push_back(std::move(b));
}

// Works like end_contents_field, but leaves tracked deletions out of the count and the replaced
// texts, and keeps whole entries instead of contents lines.
void end_bibliography_field(BodyState& s, ContentsReading& c, std::string_view instruction,
                            std::size_t blocks_at_begin) {
  std::vector<ContentsReading::ParagraphMark> marks;
  std::vector<Block> taken = take_field_blocks(s, c, blocks_at_begin, marks);
  const std::vector<std::string> deleted = deletion_ids(s);
  const std::vector<Run>& open_runs = s.paragraph.state.runs;

  // Deleted text counts for nothing, in the open paragraph as in the blocks.
  bool open_entry = false;
  for (const Run& r : open_runs) {
    // A run belongs to a deletion when its change id is among the collected ones; runs marked with
    // other changes still count as text.
    if (!r.change.empty() && std::find(deleted.begin(), deleted.end(), r.change) != deleted.end()) continue;
    if (!trim_white_space(r.text).empty()) open_entry = true;
  }
  const std::size_t entries = count_nonblank_blocks(taken, deleted) + (open_entry ? 1 : 0);

  for (const Block& b : taken) c.replaced_texts.push_back(block_plain_text(b, deleted));
  c.replaced_texts.push_back(runs_text(open_runs, deleted));

  std::vector<Item> items = blocks_to_items(taken, deleted);
  if (open_entry) {
    Item item;
    item.runs = clone_runs(open_runs);
    items.push_back(std::move(item));
  }
  const std::string_view trimmed = trim_white_space(instruction);
  // True as well when no blocks were taken, as when the whole bibliography sits in the open
  // paragraph; the entry limits then decide alone.
  const bool all_paragraphs = std::all_of(taken.begin(), taken.end(), [](const Block& b) { return b.kind == "p"; });
  const bool kept = all_paragraphs && items.size() >= kMinReferenceEntries && items.size() <= kMaxReferenceEntries &&
                    trimmed.size() <= kMaxReferenceInstruction && !has_control(trimmed, true);

  Block block = new_block();
  block.kind = "bibliography";
  if (kept) {
    block.bibOriginal = std::string(trimmed);
    block.bibItems = std::move(items);
  } else {
    // Counts the entries found earlier, not the items, so the notice also covers entries in blocks
    // that are not paragraphs.
    s.counts.rewritten_entries += entries;
  }
  place_field_block(s, std::move(block));
}

// ---- After the body -------------------------------------------------------------------------

namespace {

// On a line grid each contents line takes whole pitches, as the body's lines do.
void contents_looks_on_grid(std::vector<StyleLook>& looks, const StyleSheet& sheet, const BodyLook& body, float pitch) {
  for (StyleLook& look : looks) {
    if (!look.style.starts_with("TOC")) continue;
    // "TOC3" gives 3 and so index 2 below. A name whose rest is no number is skipped, and the
    // range check keeps the index within 0 to 8.
    const auto level = parse_u32_owned(std::string_view(look.style).substr(3));
    if (!level || *level < 1 || *level > 9) continue;
    const auto& id = sheet.toc_style_ids[*level - 1];
    if (!id) continue;
    const ResolvedStyle& style = resolved_paragraph_style(sheet, *id);
    if (!snaps_to_grid({}, style.kept_para)) continue;
    const ParaProps& props = style.para;
    // The look's own font and size come first, since they may differ from the style's; the body's
    // fill in what is missing.
    const std::string_view font = look.font.empty() ? std::string_view(body.font) : std::string_view(look.font);
    const float size = look.sizePt.value_or(body.size_pt);
    const auto grid = grid_line_height(static_cast<double>(size) * grid_line_factor(font), props.line_spacing,
                                       props.line_at_least, pitch);
    if (!grid) continue;
    look.lineHeight = one_decimal_text(*grid) + "pt";
    // Word's own line setting goes back with the style, single when it set none.
    if (!has_kept_entry(look.kept, "lineAuto") && !has_kept_entry(look.kept, "lineLeast") &&
        !has_kept_entry(look.kept, "lineExact") && !props.line_spacing.is_set()) {
      // Entries are joined by semicolons, so one is put in front only when something is there
      // already.
      look.kept += look.kept.empty() ? "lineAuto=240" : ";lineAuto=240";
    }
  }
}

}  // namespace

// Accepts a null reading, for which the looks are refined from empty records. The grid step comes
// second because it takes font and size from the looks as the first step leaves them.
void refine_contents_looks_from_body(const ContentsReading* c, std::vector<StyleLook>& looks, const StyleSheet& sheet,
                                     const BodyLook& look) {
  static const ContentsLooks none;
  const ContentsLooks& records = c && c->looks ? *c->looks : none;
  refine_contents_looks(looks, sheet, records.runs, records.paragraphs, look);
  if (c && c->grid_pitch > 0) contents_looks_on_grid(looks, sheet, look, c->grid_pitch);
}

// Needs doc.blocks and doc.citationStyle in their final state, because both prints are derived
// from them. The replaced texts are moved out of the reading, so this is meant to run once.
void finish_contents_and_bibliography(ContentsReading* c, Document& doc) {
  if (c) doc.replaced_field_texts = std::move(c->replaced_texts);
  const std::vector<HeadingEntry> headings = collect_headings(doc.blocks);
  std::string bib_print;
  for (Block& b : doc.blocks) {
    if (b.kind == "contents" && !b.tocLines.empty()) b.tocPrint = toc_key(headings, b.levels);
    if (b.kind == "bibliography" && !b.bibOriginal.empty()) {
      // All bibliographies share one print, so the cited ids are collected only when the first
      // kept one is met.
      if (bib_print.empty()) bib_print = bibliography_key(doc.citationStyle, collect_cited_ids(doc));
      b.bibPrint = bib_print;
    }
  }
}

}  // namespace quelt::docx

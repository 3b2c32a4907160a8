#include "import/paragraphs.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "import/fields.hpp"
#include "import/block_styles.hpp"
#include "import/drawings.hpp"
#include "import/line_spacing.hpp"
#include "import/style_sheet.hpp"
#include "import/list_items.hpp"
#include "import/list_numbers.hpp"
#include "import/paragraph_facts.hpp"
#include "import/state.hpp"
#include "import/record_filters.hpp"
#include "import/runs.hpp"
#include "import/tables.hpp"
#include "keep/keep.hpp"
#include "model/style_ids.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

// Text that is not blank, an equation or a note reference.
bool has_content(const std::vector<Run>& runs) { return any_run_with_content(runs); }

bool has_break_run(const std::vector<Run>& runs) {
  for (const Run& r : runs) {
    if (r.br) return true;
  }
  return false;
}

bool is_page_break_run(const Run& r) { return r.br && r.text == "\f"; }

std::string heading_for_outline(std::uint32_t level) { return "Heading" + std::to_string(std::min<std::uint32_t>(level, 5) + 1); }

// Common steps 3 to 10 for a paragraph of the body or of a text box.
void settle_numbering(BodyState& s, ParagraphFacts& f) {
  std::optional<ListNumber> marker;
  std::string lang;
  if (f.body && f.num_id && !(s.paragraph.section_break && !f.has_text)) {
    lang = paragraph_number_language(s.paragraph.state.runs, document_language());
    marker = list_number_text(*s.in.numbering, f.ilvl, *f.num_id, lang);
  }
  f.marker_found = marker.has_value();
  if (marker) f.shown = counted_number(*s.in.numbering, *f.num_id, f.ilvl).value_or(0);
  if (marker && !f.heading && s.numbered_records.size() < kMaxNumberedRecords) {
    if (auto levels = list_level_lookup2(*s.in.numbering, *f.num_id)) {
      NumberedRecord record;
      record.num_id = *f.num_id;
      record.abstract_id = std::move(levels->abstract_id);
      record.levels = std::move(levels->levels);
      record.number_text = marker->text;
      record.lang = lang;
      record.level = std::min<std::uint32_t>(f.ilvl, 8);
      record.block_count = s.body_blocks.size();
      f.record = s.numbered_records.size();
      s.numbered_records.push_back(std::move(record));
    }
  }
  const bool level_is_bullet = f.level && f.level->num_fmt == "bullet";
  f.bullet_heading = f.body && f.heading && level_is_bullet;
  f.list_kept = f.num_id && (f.block_style == "Body" || f.bullet_heading);

  const auto& own = s.paragraph.state.props;
  if (own.outline_level && f.body && (!f.heading || f.outline_heading) && !f.list_kept) f.outline = own.outline_level;
  if (f.has_text && own.outline_level && f.body && !f.heading && f.list_kept) ++s.counts.outline_dropped;
  // A heading in a text box cannot be a list item: its Word bullet is dropped.
  if (f.heading && f.has_text && s.textbox_depth > 0 && level_is_bullet) ++s.counts.bullet_headings_dropped;

  if (!marker || marker->text.empty() || f.block_style == "Body" || f.block_style == "Caption" || f.bullet_heading ||
      !(f.has_text || f.heading)) {
    return;
  }
  if (f.heading && marker->num_fmt != "bullet") {
    ++s.counts.numbered_headings;
    if (auto levels = list_level_lookup2(*s.in.numbering, *f.num_id)) {
      f.heading_numbering =
          make_list_entry(std::move(levels->abstract_id), std::move(levels->levels), *f.num_id, marker->text, f.ilvl);
      if (f.heading_numbering) f.heading_numbering->lang = lang;
    }
  }
  Run prefix = new_run();
  prefix.text = marker->text + " ";
  s.paragraph.state.prefixLength = prefix.text.size();
  auto& runs = s.paragraph.state.runs;
  count_record(s, held_bytes(prefix));
  runs.insert(runs.begin(), std::move(prefix));
}

Block make_p_block(BodyState& s, ParagraphState& state, ParagraphFacts& f) {
  FinishContext context;
  context.blockStyle = f.block_style;
  context.styleIds = s.in.chosen_styles;
  context.sheet = s.in.sheet;
  context.props = f.effective;
  context.lineFont = look_font(s, s.paragraph.style_id);
  context.headingEntry = &f.heading_numbering;
  context.outline = f.outline;
  context.bodyFont = s.in.body.font;
  context.bodySizePt = s.in.body.size_pt;
  context.caption = s.paragraph.caption;
  context.gridPitchPt = paragraph_grid_pitch(s);
  context.styleSizePt = style_number_or(*s.in.sheet, s.paragraph.style_id, s.in.body.size_pt);
  Block block = finish_paragraph(state, context);
  count_record(s, held_bytes(block));
  return block;
}

// A rule in its border's colour.
Block rule_block(const std::optional<std::string>& colour) {
  Block block = kind_block("rule");
  // The editor's own rule colour, as it writes it, is no colour of the rule's.
  block.borderColor = colour && *colour != "C9D0DC" ? *colour : "";
  return block;
}

// The border run the paragraph's borders join, if it has borders and the last bordered
// paragraph, alike, is still the last block out (its bottom rule aside). A joining
// paragraph takes that rule away: the box closes below the run's last paragraph.
bool join_border_run(BodyState& s, const ParagraphFacts& f) {
  const bool top = f.effective.border_top.value_or(false), bottom = f.effective.border_bottom.value_or(false);
  if (!top && !bottom) return false;
  const auto& run = s.border_run;
  const bool joined = run && run->top == top && run->bottom == bottom && run->left == f.effective.indent_left &&
                      run->right == f.effective.indent_right && run->key == f.effective.border_key &&
                      run->style == f.block_style &&
                      s.body_blocks.size() == run->at + 1 + (run->rule_after ? 1 : 0);
  if (joined && run->rule_after) {
    // Inside one box the paragraphs keep the space between them.
    const std::optional<float> after = s.body_blocks.back().spaceAfterPt;
    s.body_blocks.pop_back();
    if (run->moved_after) s.body_blocks[run->at].spaceAfterPt = after;
  }
  return joined;
}

std::uint16_t rule_eighths(const std::optional<float>& width_pt) {
  return width_pt ? static_cast<std::uint16_t>(std::lround(std::clamp(*width_pt, 0.25f, 12.0f) * 8.0f)) : 0;
}

// A paragraph's space before or after as it stands on the page: its own, or its look's.
float space_of(const std::optional<float>& own, const std::optional<float>& effective) {
  return own.value_or(effective.value_or(0.0f));
}

// A bordered paragraph's block is out: its bottom rule follows, and it is the run's last.
// A code style's borders become no rules: a rule stands a line's room off its paragraph,
// which would pull a listing's box of thin lines far apart.
void close_border_run(BodyState& s, const ParagraphFacts& f) {
  const bool top = f.effective.border_top.value_or(false), bottom = f.effective.border_bottom.value_or(false);
  if (!top && !bottom) return;
  const std::size_t at = s.body_blocks.size() - 1;
  const bool rule = bottom && f.block_style != "Code";
  bool moved = false;
  if (rule) {
    // Word draws the line its border's space below the text and puts the paragraph's space
    // after below the line: the rule takes that space from its paragraph.
    Block line = rule_block(f.effective.border_bottom_colour);
    line.ruleEighths = rule_eighths(f.effective.border_bottom_width);
    Block& paragraph = s.body_blocks[at];
    if (paragraph.kind == "p") {
      line.spaceBeforePt = f.effective.border_bottom_space.value_or(0.0f);
      line.spaceAfterPt = space_of(paragraph.spaceAfterPt, f.effective.space_after);
      paragraph.spaceAfterPt = 0.0f;
      moved = true;
    }
    emit_body_block(s, std::move(line));
  }
  s.border_run = BodyState::BorderRun{top,   bottom, f.effective.indent_left, f.effective.indent_right, f.effective.border_key,
                                      f.block_style, at, rule, moved};
}

// Word leaves out the space between two paragraphs of one style on the side of each that asks
// for contextual spacing. Called once the paragraph's block is the last body block.
void contextual_spacing(BodyState& s, const ParagraphFacts& f) {
  Block& block = s.body_blocks.back();
  const std::size_t at = s.body_blocks.size() - 1;
  const std::string style = paragraph_style_of(s);
  const bool contextual = f.effective.contextual_spacing.value_or(false);
  const auto& last = s.last_paragraph;
  // A list item just before counts as a paragraph too: Word spaces its paragraphs alike.
  if (last && last->at + 1 == at && last->style == style) {
    Block& before = s.body_blocks[last->at];
    if (!last->item && before.kind == "p") {
      if (last->contextual) before.spaceAfterPt = 0.0f;
      if (contextual) block.spaceBeforePt = 0.0f;
    } else if (last->item && before.kind == "list" && !before.items.empty()) {
      if (last->contextual) before.items.back().spaceAfterPt = 0.0f;
      if (contextual) block.spaceBeforePt = 0.0f;
    }
  }
  s.last_paragraph = BodyState::LastParagraph{style, contextual, at};
}

// Body steps 4 and 5 for one piece of a paragraph: a list item, or a "p" Block with
// its rules. False when the piece was empty and left to the caller.
bool emit_body_piece(BodyState& s, ParagraphState& state, ParagraphFacts& f) {
  const bool content = has_content(state.runs);
  const bool breaks = has_break_run(state.runs);
  if (f.list_kept) {
    // An empty numbered paragraph still shows its number, and the numbers after it count it.
    if (content || breaks || f.marker_found) {
      Item item = make_list_item(s, std::exchange(state.runs, {}), f);
      if (f.record) {
        s.numbered_records[*f.record].taken = true;
        item.paragraphIndex = static_cast<std::uint32_t>(*f.record + 1);
      }
      add_list_item(s, std::move(item), f, f.marker_found);
    }
    return true;
  }
  flush_pending_list(s);
  if (!content && !breaks) return false;
  const bool joined = join_border_run(s, f);
  Block block = make_p_block(s, state, f);
  if (f.record && is_caption_paragraph(&block)) {
    s.numbered_records[*f.record].taken = true;
    block.paragraphIndex = static_cast<std::uint32_t>(*f.record + 1);
  }
  if (f.effective.border_top.value_or(false) && !joined && f.block_style != "Code") {
    // The paragraph's space before stands above the line, its border's space between the line
    // and the text.
    Block line = rule_block(f.effective.border_top_colour);
    line.ruleEighths = rule_eighths(f.effective.border_top_width);
    line.spaceBeforePt = space_of(block.spaceBeforePt, f.effective.space_before);
    line.spaceAfterPt = f.effective.border_top_space.value_or(0.0f);
    block.spaceBeforePt = 0.0f;
    emit_body_block(s, std::move(line));
  }
  s.body_blocks.push_back(std::move(block));
  contextual_spacing(s, f);
  close_border_run(s, f);
  return true;
}

// An empty body paragraph keeps its place, with the height of its mark when that
// differs from the body size or its face's line is taller than the style's.
void empty_body_paragraph(BodyState& s, ParagraphFacts& f) {
  Block block = make_p_block(s, s.paragraph.state, f);
  const RunProps mark = merge_run_props(s.paragraph.mark, body_run_props(*s.in.sheet, s.paragraph.style_id, ""));
  // A right-to-left mark is as tall as its complex-script size, as its text would be.
  const bool complex = mark.rtl.value_or(false) || mark.cs.value_or(false);
  const auto& sized = complex && mark.size_cs_pt ? mark.size_cs_pt : mark.size_pt;
  const auto& face = complex && mark.font_cs ? mark.font_cs : mark.font;
  const float size = sized.value_or(s.in.body.size_pt);
  const auto kind = f.effective.line_spacing.kind;
  // At the body size, a mark of a taller face than the style's takes its own line; a shorter
  // one keeps the style's (a Times New Roman mark under a Calibri style keeps Calibri's line
  // in Word).
  const std::string style_font = look_font(s, s.paragraph.style_id);
  const std::string font = face ? resolve_theme_font(*s.in.sheet, *face) : style_font;
  const bool taller = font_line_factor(font) > font_line_factor(style_font) + 0.005f;
  if ((std::fabs(size - s.in.body.size_pt) > 0.5f || taller) && kind != LineSetting::Kind::Points) {
    const double multiple = kind == LineSetting::Kind::Multiple ? f.effective.line_spacing.value : 1.0;
    block.lineHeight = one_decimal_text(static_cast<double>(size) * font_line_factor(font) * multiple) + "pt";
    const auto grid = grid_line_height(static_cast<double>(size) * grid_line_factor(font), f.effective.line_spacing,
                                       f.effective.line_at_least, paragraph_grid_pitch(s));
    if (grid) block.lineHeight = one_decimal_text(*grid) + "pt";
    // The height is its mark's: the Word line goes back with the mark's size.
    const long half_points = std::lround(size * 2.0f);
    if (half_points >= 2 && half_points <= 3276 && block.lineHeight.ends_with("pt")) {
      std::string kept = without_word_line(block.kept);
      if (!grid) kept = with_word_line(kept, block.lineHeight, f.effective.line_spacing, f.effective.line_at_least);
      block.kept = kept + (kept.empty() ? "" : ";") + "markSz=" + std::to_string(half_points);
    } else {
      block.kept = without_word_line(block.kept);
    }
  }
  // The faces the mark names itself go back with it: another program sets the empty line in them.
  if (const auto& own = s.paragraph.mark.font; own && !own->starts_with('@') &&
                                               own->find_first_of(",:;") == std::string::npos) {
    std::string faces = "ascii:" + *own + ",hAnsi:" + *own;
    if (const auto& cs = s.paragraph.mark.font_cs; cs && !cs->starts_with('@') &&
                                                   cs->find_first_of(",:;") == std::string::npos)
      faces += ",cs:" + *cs;
    block.kept += (block.kept.empty() ? "markFonts=" : ";markFonts=") + faces;
  }
  s.body_blocks.push_back(std::move(block));
  contextual_spacing(s, f);
}

void emit_after_paragraph_blocks(BodyState& s) {
  if (s.after_paragraph_blocks.empty()) return;
  flush_pending_list(s);
  for (Block& block : s.after_paragraph_blocks) s.body_blocks.push_back(std::move(block));
  s.after_paragraph_blocks.clear();
}

// A text box the text runs beside or above and below stands from the top of its Word
// paragraph, and the page places a float from where it stands in the flow: it goes before
// the paragraph (behind or in front of the text, the page anchors it in the block before it).
void floating_boxes_first(BodyState& s) {
  auto floats = [](const Block& b) {
    return b.kind == "textbox" && b.wrap && b.wrap->mode != "behind" && b.wrap->mode != "front";
  };
  if (std::none_of(s.after_paragraph_blocks.begin(), s.after_paragraph_blocks.end(), floats)) return;
  flush_pending_list(s);
  std::vector<Block> rest;
  for (Block& block : s.after_paragraph_blocks) {
    if (floats(block)) s.body_blocks.push_back(std::move(block));
    else rest.push_back(std::move(block));
  }
  s.after_paragraph_blocks = std::move(rest);
}

void body_destination(BodyState& s, ParagraphFacts& f) {
  ParagraphState& state = s.paragraph.state;
  if (f.effective.page_break_before.value_or(false) && !s.body_blocks.empty()) {
    flush_pending_list(s);
    s.breaks_before.push_back(s.body_blocks.size());
    emit_body_block(s, kind_block("pagebreak"));
  }
  if (!f.list_kept) floating_boxes_first(s);
  // Each piece before a page break is a paragraph of its own.
  std::vector<std::size_t> breaks;
  for (std::size_t k = 0; k < state.runs.size(); ++k) {
    if (is_page_break_run(state.runs[k])) breaks.push_back(k);
  }
  const bool had_page_breaks = !breaks.empty();
  if (had_page_breaks) {
    std::vector<Run> all = std::exchange(state.runs, {});
    std::size_t from = 0;
    // A picture standing alone before a break goes on the page before it.
    auto blocks_before = [&s](std::size_t count) {
      std::vector<Block> kept;
      std::vector<std::optional<std::size_t>> kept_breaks;
      for (std::size_t i = 0; i < s.paragraph_blocks.size(); ++i) {
        const std::optional<std::size_t> n = i < s.block_breaks.size() ? s.block_breaks[i] : std::nullopt;
        if (n == count) {
          flush_pending_list(s);
          s.body_blocks.push_back(std::move(s.paragraph_blocks[i]));
          continue;
        }
        kept.push_back(std::move(s.paragraph_blocks[i]));
        kept_breaks.push_back(n);
      }
      s.paragraph_blocks = std::move(kept);
      s.block_breaks = std::move(kept_breaks);
    };
    for (std::size_t count = 0; count < breaks.size(); ++count) {
      const std::size_t at = breaks[count];
      blocks_before(count);
      ParagraphState piece;
      piece.props = clone_para_props(state.props);
      piece.runs.assign(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(from)),
                        std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(at)));
      from = at + 1;
      bool pictures = false;
      for (const Run& r : piece.runs) pictures = pictures || r.picture.has_value();
      if (has_content(piece.runs) || pictures) {
        ParagraphFacts piece_facts = f;
        piece_facts.heading_numbering = std::exchange(f.heading_numbering, std::nullopt);
        emit_body_piece(s, piece, piece_facts);
      }
      emit_body_block(s, kind_block("pagebreak"));
    }
    state.runs.assign(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(from)),
                      std::make_move_iterator(all.end()));
  }
  if (!s.paragraph_blocks.empty()) {
    flush_pending_list(s);
    // Drawings anchored in the paragraph leave it its line: Word sets its mark's empty line
    // and spacing, and the drawings are placed from it.
    const bool only_anchored = std::all_of(s.paragraph_blocks.begin(), s.paragraph_blocks.end(), [](const Block& block) {
      return block.wrap.has_value() && block.wrap->mode != "inline";
    });
    // A floating drawing is placed from the top of its Word paragraph, and the page places it
    // from the block after it: the paragraph's floating drawings go before what it holds in line.
    std::stable_partition(s.paragraph_blocks.begin(), s.paragraph_blocks.end(),
                          [](const Block& block) { return block.kind != "textbox" && block.wrap.has_value(); });
    for (Block& block : s.paragraph_blocks) s.body_blocks.push_back(std::move(block));
    s.paragraph_blocks.clear();
    if (f.list_kept && !has_content(state.runs) && !has_break_run(state.runs)) {
      emit_after_paragraph_blocks(s);
      return;
    }
    if (!emit_body_piece(s, state, f) && only_anchored && f.body && !had_page_breaks && !s.paragraph.section_break &&
        !has_break_run(state.runs)) {
      empty_body_paragraph(s, f);
    }
    emit_after_paragraph_blocks(s);
    return;
  }
  if (!emit_body_piece(s, state, f)) {
    const bool bordered = f.effective.border_top.value_or(false) || f.effective.border_bottom.value_or(false);
    if (had_page_breaks || s.paragraph.section_break || s.paragraph.holds_object) {
      // Empty: dropped.
    } else if (bordered && join_border_run(s, f)) {
      // An empty line inside a bordered run (a blank line of a code listing) stays inside the box.
      empty_body_paragraph(s, f);
      close_border_run(s, f);
    } else if (bordered) {
      // An empty paragraph with a border is how Word draws a line across the page, and how a
      // horizontal rule is written: read as an empty paragraph, a saved rule came back as none.
      emit_body_block(s, rule_block(f.effective.border_bottom.value_or(false) ? f.effective.border_bottom_colour
                                                                             : f.effective.border_top_colour));
    } else {
      // After a table too: Word gives the paragraph below a table its line.
      empty_body_paragraph(s, f);
    }
  }
  emit_after_paragraph_blocks(s);
}

void textbox_destination(BodyState& s, ParagraphFacts& f) {
  for (Block& block : s.paragraph_blocks) s.textbox_blocks.push_back(std::move(block));
  s.paragraph_blocks.clear();
  ParagraphState& state = s.paragraph.state;
  if (!has_content(state.runs) && !has_break_run(state.runs)) return;
  if (f.list_kept) {
    Item item = make_list_item(s, std::exchange(state.runs, {}), f);
    add_textbox_list_item(s, std::move(item), f);
    return;
  }
  s.textbox_blocks.push_back(make_p_block(s, state, f));
}

void reset_paragraph(BodyState& s) {
  s.paragraph = OpenParagraph{};
  s.paragraph_blocks.clear();
  s.picture_slots.clear();
  s.block_breaks.clear();
  s.drawing.slot_effects.clear();
  s.in_paragraph = false;
  s.in_ppr = false;
  s.in_rpr = false;
}

}  // namespace

void paragraph_start(BodyState& s) {
  reset_paragraph(s);
  s.in_paragraph = true;
}

void paragraph_end(BodyState& s) {
  s.in_paragraph = false;
  s.in_ppr = false;
  s.in_rpr = false;
  if (!s.paragraph.mark_change.empty()) {
    // The paragraph's end as a run of no text, last: it goes wherever the paragraph's runs go.
    Run end = new_run();
    end.paraMark = true;
    end.change = std::move(s.paragraph.mark_change);
    run_target(s).push_back(std::move(end));
    count_record(s, sizeof(Run));
  }
  if (in_table_cell(s)) {
    cell_paragraph_end(s, false);
    reset_paragraph(s);
    return;
  }
  ParagraphFacts f = paragraph_basics(s);
  f.body = s.textbox_depth == 0 && !s.table;
  f.block_style = paragraph_block_style(s);
  if (f.block_style == "Body") {
    // The editor shows the paragraph as body text; its own style goes back with it.
    std::string_view own = s.paragraph.style_id;
    if (own.empty() && s.in.sheet->default_para_style) own = *s.in.sheet->default_para_style;
    // Not a style that shades or rules: the model cannot say that the paragraph hides them.
    const std::string id(own);
    const ParaProps& style = style_props_of(s, id);
    const bool painted = (style.shade && !style.shade->empty()) || style.border_seen;
    if (((is_valid_style_id(id) && !is_builtin_style_id(id)) || id == "Normal") && !painted) {
      push_kept_entry(s.paragraph.state.props.kept, "pStyle", "pStyle=" + id);
      // Another style than the one body text is drawn by: its spacing was read against that one.
      const auto* chosen = s.in.chosen_styles;
      const auto body = chosen ? chosen->find("Body") : decltype(chosen->end()){};
      if (!chosen || body == chosen->end() || body->second != id)
        push_kept_entry(s.paragraph.state.props.kept, "bodyLook", "bodyLook");
    }
  }
  if (f.block_style == "Body" && s.paragraph.state.props.outline_level) {
    f.block_style = heading_for_outline(*s.paragraph.state.props.outline_level);
    f.outline_heading = true;
  }
  if (f.block_style == "Title" && f.has_text && f.body) {
    if (s.title_seen) f.block_style = "Subtitle";
    s.title_seen = true;
  }
  f.heading = f.block_style.starts_with("Heading");
  if (f.heading && f.body && f.has_text && !f.outline_heading && !f.num_id && f.effective.outline_level) {
    // A heading only its Word style's outline level made (an author line, an abstract's
    // title) goes back under that style with its level: as the editor's heading it took
    // the look of the document's headings.
    const std::string id = paragraph_style_of(s);
    const ParaProps& style = style_props_of(s, id);
    const bool painted = (style.shade && !style.shade->empty()) || style.border_seen;
    if (is_valid_style_id(id) && !is_builtin_style_id(id) && !painted && heading_by_outline_only(*s.in.sheet, id)) {
      push_kept_entry(s.paragraph.state.props.kept, "pStyle", "pStyle=" + id);
      f.outline = f.effective.outline_level;
      f.outline_heading = true;
    }
  }

  settle_line_pictures(s, f.block_style == "Caption");
  // Pictures placed as blocks take the paragraph's alignment.
  const std::string jc = f.effective.align.value_or("");
  // Word sets a picture alone in its paragraph on a line as tall as the picture, with the
  // paragraph's space before and after it.
  const float before = f.effective.before_autospacing.value_or(false) ? 14.0f : f.effective.space_before.value_or(0.0f);
  const float after = f.effective.after_autospacing.value_or(false) ? 14.0f : f.effective.space_after.value_or(0.0f);
  for (Block& block : s.paragraph_blocks) {
    if (block.kind != "image" || block.wrap) continue;
    block.align = jc == "right" || jc == "end" ? "right" : jc == "center" ? "" : "left";
    if (f.effective.keep_next.value_or(false) && !has_content(s.paragraph.state.runs)) block.keepNext = true;
    if (f.body && !has_content(s.paragraph.state.runs)) {
      block.spaceBeforePt = std::clamp(before, 0.0f, 200.0f);
      block.spaceAfterPt = std::clamp(after, 0.0f, 200.0f);
    }
  }

  settle_numbering(s, f);
  if (s.textbox_depth > 0) {
    textbox_destination(s, f);
  } else {
    const std::size_t blocks_before = s.body_blocks.size();
    const std::size_t items_before = s.pending_list ? s.pending_list->items.size() : 0;
    body_destination(s, f);
    place_paragraph_bookmarks(s, blocks_before, items_before);
  }
  reset_paragraph(s);
}

void empty_paragraph(BodyState& s) {
  if (in_table_cell(s)) {
    const bool was_in_paragraph = s.in_paragraph;
    OpenParagraph saved = std::exchange(s.paragraph, OpenParagraph{});
    cell_paragraph_end(s, true);
    s.paragraph = std::move(saved);
    s.in_paragraph = was_in_paragraph;
    return;
  }
  if (s.textbox_depth > 0) return;
  flush_pending_list(s);
  Block block = kind_block("p");
  block.style = "Body";
  count_record(s, sizeof(Block));
  s.body_blocks.push_back(std::move(block));
  emit_after_paragraph_blocks(s);
}

void finish_textbox(BodyState& s) {
  if (s.textbox_blocks.empty()) return;
  Block box = kind_block("textbox");
  box.blocks = std::move(s.textbox_blocks);
  s.textbox_blocks.clear();
  textbox_placement(s, box);
  count_record(s, sizeof(Block));
  s.after_paragraph_blocks.push_back(std::move(box));
  textbox_made(s, s.after_paragraph_blocks.size() - 1);
}

}  // namespace quelt::docx

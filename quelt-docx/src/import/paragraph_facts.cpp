/*
 * Answers questions about the paragraph being read from the body reader's state: its styles, font,
 * place on the line grid, numbering and effective properties. Answers that depend on the style
 * alone, the block style and whether it snaps to the grid, are cached in the state by style id.
 * paragraph_basics gathers the facts in one pass, laying the paragraph's own properties over those
 * of its style.
 */
#include "import/paragraph_facts.hpp"

#include <utility>

#include "import/block_styles.hpp"
#include "import/line_grid.hpp"
#include "import/numbering.hpp"
#include "import/paragraph_blocks.hpp"
#include "import/properties.hpp"
#include "import/style_sheet.hpp"

namespace quelt::docx {

namespace {

// White space alone does not count as text, and neither does a run that holds only a picture.
bool has_text_or_math(const std::vector<Run>& runs) {
  for (const Run& r : runs) {
    if (!r.math.empty() || !is_blank(r.text)) return true;
  }
  return false;
}

}  // namespace

// The sheet keeps each style resolved, so these answer by reference from it.
const ParaProps& style_props_of(BodyState& s, const std::string& style_id) {
  return resolved_paragraph_style(*s.in.sheet, style_id).para;
}

std::string paragraph_style_of(const BodyState& s) {
  // A paragraph that names no style has the document's default one; the result is empty if there
  // is no default.
  return s.paragraph.style_id.empty() ? s.in.sheet->default_para_style.value_or("") : s.paragraph.style_id;
}

const std::string& paragraph_block_style(BodyState& s) {
  // The cache key is the id as the paragraph states it, so paragraphs without a style share the
  // entry of the empty id.
  auto cached = s.block_style_cache.find(s.paragraph.style_id);
  if (cached == s.block_style_cache.end()) {
    cached = s.block_style_cache.emplace(s.paragraph.style_id, block_style_for(*s.in.sheet, s.paragraph.style_id)).first;
  }
  return cached->second;
}

const std::string& look_font(BodyState& s, const std::string& style_id) {
  const std::string& font = resolved_paragraph_style(*s.in.sheet, style_id).look.font;
  return font.empty() ? s.in.body.font : font;
}

float paragraph_grid_pitch(BodyState& s) {
  // A text box lays its lines out on its own, off the page's grid.
  if (s.textbox_depth > 0) return 0;
  const float pitch = grid_pitch_at(s.grids, s.at);
  if (!(pitch > 0)) return 0;
  // Only the style's answer is cached. The paragraph's own setting can differ between two
  // paragraphs of one style, so it is applied afterwards.
  auto cached = s.style_snaps.find(s.paragraph.style_id);
  if (cached == s.style_snaps.end()) {
    const bool snaps = snaps_to_grid({}, style_kept_para_attrs(*s.in.sheet, s.paragraph.style_id));
    cached = s.style_snaps.emplace(s.paragraph.style_id, snaps).first;
  }
  const auto& own = s.paragraph.state.props.kept;
  // The cached answer is passed on in the form of a style attribute: nothing when the style snaps,
  // snapToGrid=0 when it does not.
  const bool snaps = snaps_to_grid(own, cached->second ? "" : "snapToGrid=0");
  return snaps ? pitch : 0.0f;
}

std::optional<std::string> paragraph_grid_line(BodyState& s, const std::vector<Run>& runs, const ParaProps& effective) {
  const float pitch = paragraph_grid_pitch(s);
  if (!(pitch > 0)) return std::nullopt;
  const float size = style_number_or(*s.in.sheet, s.paragraph.style_id, s.in.body.size_pt);
  return grid_line_text(runs, look_font(s, s.paragraph.style_id), size, effective, pitch);
}

ParagraphFacts paragraph_basics(BodyState& s) {
  ParagraphFacts f;
  const ParaProps& own = s.paragraph.state.props;
  // Inside a cell the table's style lies under the paragraph's style.
  const ParaProps& base = in_table_cell(s)
                              ? resolved_in_table(*s.in.sheet, s.paragraph.style_id, s.table->table_style_id).para
                              : style_props_of(s, s.paragraph.style_id);
  f.effective = overlay_para_props(own, base);
  // An alignment that is set but empty means left, unlike one that is not set. This holds for a
  // paragraph that states left under a style with another alignment, except in right-to-left text.
  f.left_over_style = own.align && own.align->empty() && base.align && !base.align->empty() &&
                      !f.effective.bidi.value_or(false);
  // In Word the number id 0 takes a paragraph out of the list its style would put it in, so it
  // counts as no list and no level is looked up.
  if (f.effective.num_id && *f.effective.num_id != "0") f.num_id = f.effective.num_id;
  f.ilvl = f.effective.ilvl.value_or(0);
  if (f.num_id) f.level = find_list_level(*s.in.numbering, *f.num_id, f.ilvl);
  f.has_text = has_text_or_math(s.paragraph.state.runs);
  return f;
}

}  // namespace quelt::docx

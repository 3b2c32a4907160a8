#include "import/run_format.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "import/block_styles.hpp"
#include "import/state.hpp"
#include "import/style_sheet.hpp"
#include "keep/keep.hpp"

namespace quelt::docx {

namespace {

bool is_on(const std::optional<bool>& flag) { return flag.value_or(false); }

std::string kept_text(const std::vector<std::string>& tokens) {
  std::string out;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (k > 0) out.push_back(';');
    out += tokens[k];
  }
  return out;
}

// Black and automatic text both come in without a colour.
std::string run_colour(const std::optional<std::string>& colour) {
  if (!colour || *colour == "000000" || *colour == "AUTO") return {};
  return *colour;
}

bool carries_object(const Run& r) {
  return r.br || r.picture || !r.math.empty() || !r.field.empty() || !r.xref.empty() || !r.cite.empty();
}

}  // namespace

Run resolve_run_format(const StyleSheet& sheet, std::string_view para_style, const OwnRunProps& own, bool in_link,
                       const BodyDefaults& body_defaults, std::string_view body_look_style,
                       const BodyDefaults* block_look) {
  const auto named = block_style_of(sheet, para_style);
  const std::string_view block_style = named ? *named : block_style_fallback(para_style);
  const std::string_view own_style =
      para_style.empty() && sheet.default_para_style ? std::string_view(*sheet.default_para_style) : para_style;
  const bool carries_body_look = !body_look_style.empty() && own_style == body_look_style;
  // A heading only its style's outline level made is not drawn in that style's look: its
  // runs carry the style's own face and size, as body text's do.
  const bool base_is_whole = (block_style == "Body" && !carries_body_look) || heading_by_outline_only(sheet, own_style);
  const BodyDefaults& defaults = !base_is_whole && block_look ? *block_look : body_defaults;
  const RunProps base = base_is_whole ? body_run_props(sheet, para_style, own.char_style)
                                      : style_run_props(sheet, own.char_style);
  const RunProps m = merge_run_props(own, base);
  // The block's class draws its style's face, size, weight, slant and colour; the rest of
  // what the style gives (underline, capitals, striking, highlight, language) is the run's.
  const RunProps whole = base_is_whole ? m : merge_run_props(own, body_run_props(sheet, para_style, own.char_style));

  Run run = new_run();
  // Word sets a right-to-left or complex-script run in its complex-script bold, italic, size
  // and face; a size or face never given for it falls back to the other's.
  const bool complex = is_on(m.rtl) || is_on(m.cs);
  run.b = is_on(complex ? m.bold_cs : m.bold);
  run.i = is_on(complex ? m.italic_cs : m.italic);
  run.strike = is_on(whole.strike);
  run.noProof = is_on(m.no_proof);
  run.hidden = is_on(whole.hidden);
  run.rtl = is_on(m.rtl);
  run.caps = is_on(whole.caps);
  run.u = is_on(in_link ? own.underline : whole.underline);
  if (run.u) run.underlineColor = (in_link ? own.underline_color : whole.underline_color).value_or("");
  run.color = run_colour(in_link ? own.color : m.color);
  std::vector<std::string> kept_for_ink;
  // Black or automatic text in a style of another colour (a heading's too, which its class
  // draws) stays black: with no colour of its own it would take the style's. So does a
  // link's own black, which the writer would give the link colour.
  if (run.color.empty() && own.color) {
    const bool styled = in_link ? *own.color == "000000"
                                : !run_colour(body_run_props(sheet, para_style, own.char_style).color).empty();
    if (styled) run.color = "000000";
  }
  if (run.color.empty() && own.color && (*own.color == "AUTO" || *own.color == "000000") && !(in_link && *own.color == "000000"))
    push_kept_entry(kept_for_ink, "ink", *own.color == "AUTO" ? "ink=auto" : "ink=000000");
  run.smallCaps = is_on(whole.small_caps) && !run.caps;
  run.sup = whole.vert_align == "superscript";
  run.sub = whole.vert_align == "subscript";
  run.highlight = whole.background.value_or("");
  if (whole.lang && differs_from_document_language(*whole.lang)) run.lang = *whole.lang;
  // What the run's styles give it beyond the modelled look goes with it: the program's
  // own styles in a saved file carry none of it.
  std::vector<std::string> kept = run_kept_through_styles(sheet, own_style, own.char_style, own.kept);
  // A highlight from a style goes back as a highlight only while the run's own shading
  // does not cover it.
  if (own.background && !std::any_of(own.kept.begin(), own.kept.end(), [](const std::string& t) { return t == "hl"; }))
    std::erase(kept, std::string("hl"));
  for (std::string& token : kept_for_ink) kept.push_back(std::move(token));
  run.kept = kept_text(kept);
  // The block's class carries its style's Latin size and face, not the complex-script
  // ones: those are read through the whole chain and given to the run where they differ.
  std::optional<float> size = m.size_pt;
  std::optional<std::string> face = m.font;
  if (complex) {
    const RunProps full = merge_run_props(own, body_run_props(sheet, para_style, own.char_style));
    const float latin = full.size_pt.value_or(defaults.size_pt);
    if (full.size_cs_pt && std::fabs(*full.size_cs_pt - latin) > 0.01f) size = full.size_cs_pt;
    if (full.font_cs && (!full.font || *full.font_cs != *full.font)) face = full.font_cs;
  }
  if (size && std::fabs(*size - defaults.size_pt) > 0.01f) run.sizePt = *size;
  if (face) {
    std::string font = resolve_theme_font(sheet, *face);
    if (ascii_lower(font) != ascii_lower(defaults.font)) run.font = std::move(font);
  }
  return run;
}

bool same_run_format(const Run& a, const Run& b) {
  return a.b == b.b && a.i == b.i && a.u == b.u && a.strike == b.strike && a.sup == b.sup && a.sub == b.sub &&
         a.mono == b.mono && a.color == b.color && a.highlight == b.highlight && a.sizePt == b.sizePt &&
         a.font == b.font && a.link == b.link && a.lang == b.lang && a.noProof == b.noProof &&
         a.hidden == b.hidden && a.caps == b.caps && a.smallCaps == b.smallCaps && a.rtl == b.rtl &&
         a.kept == b.kept;
}

void push_run_merging(std::vector<Run>& runs, Run run) {
  if (!runs.empty()) {
    Run& last = runs.back();
    // A note reference never joins the run before it either: its text would lose the note.
    const bool joins = !carries_object(last) && !carries_object(run) && last.noteId.empty() && run.noteId.empty() && last.sdt == run.sdt &&
                       last.mark == run.mark && last.fld == run.fld && last.change == run.change &&
                       last.comments == run.comments && run.sdtPr.empty() && run.fldCode.empty() &&
                       run.fldForm.empty() && same_run_format(last, run);
    if (joins) {
      last.text += run.text;
      return;
    }
  }
  runs.push_back(std::move(run));
}

}  // namespace quelt::docx

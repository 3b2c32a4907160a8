#include "import/runs.hpp"

#include <utility>

#include "import/fields.hpp"
#include "import/block_styles.hpp"
#include "import/run_format.hpp"
#include "import/symbols.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

// The Word style whose look the Document carries for Body paragraphs.
std::string_view body_look_style(const BodyState& s) {
  if (!s.in.chosen_styles) return {};
  const auto it = s.in.chosen_styles->find("Body");
  return it == s.in.chosen_styles->end() ? std::string_view() : std::string_view(it->second);
}

// The font and size the class of the paragraph's block style draws its text in, where that
// is not Body: the look of the Word style chosen for it, or the program's own (no font, no
// size) when none was. A run's own font or size is left out only where it is that.
std::optional<BodyDefaults> block_class_look(const BodyState& s) {
  if (!s.in.chosen_styles || !s.in.sheet) return std::nullopt;
  const auto named = block_style_of(*s.in.sheet, s.paragraph.style_id);
  const std::string_view block = named ? *named : block_style_fallback(s.paragraph.style_id);
  if (block == "Body") return std::nullopt;
  BodyDefaults out{std::string(), 0.0f};
  const auto it = s.in.chosen_styles->find(std::string(block));
  if (it == s.in.chosen_styles->end()) return out;
  const ResolvedLook look = style_look_of(*s.in.sheet, it->second);
  out.font = look.font;
  out.size_pt = look.size_pt.value_or(default_font_and_size(*s.in.sheet).size_pt);
  return out;
}

// The open run's look, from the entry of a run before it with the same properties, or
// resolved now into the entry used longest ago.
const LookEntry& run_look(BodyState& s) {
  if (s.run_look >= 0) return s.looks[static_cast<std::size_t>(s.run_look)];
  for (std::size_t k = 0; k < s.looks.size(); ++k) {
    const LookEntry& e = s.looks[k];
    if (e.used && e.in_cell == in_table_cell(s) && e.link == s.link && e.para_style == s.paragraph.style_id &&
        e.own == s.run_props) {
      s.run_look = static_cast<int>(k);
      return e;
    }
  }
  const std::size_t k = s.next_look;
  s.next_look = (k + 1) % s.looks.size();
  LookEntry& e = s.looks[k];
  e.used = true;
  e.in_cell = in_table_cell(s);
  e.para_style = s.paragraph.style_id;
  e.own = s.run_props;
  e.link = s.link;
  const std::optional<BodyDefaults> block_look = e.in_cell ? std::nullopt : block_class_look(s);
  e.look = resolve_run_format(*s.in.sheet, s.paragraph.style_id, s.run_props, s.link.has_value(),
                              e.in_cell ? s.in.table : s.in.body, body_look_style(s),
                              block_look ? &*block_look : nullptr);
  e.symbol_font.clear();
  if (is_symbol_font(e.look.font)) e.symbol_font = std::exchange(e.look.font, std::string());
  if (s.link) e.look.link = *s.link;
  s.run_look = static_cast<int>(k);
  return e;
}

bool is_plain(const Run& r) {
  return !r.br && !r.picture && r.math.empty() && r.field.empty() && r.xref.empty() && r.cite.empty() &&
         r.noteId.empty();
}

// The run before joins the new text directly: both plain text of one look, change,
// comment set and link, with no field or content control open to stamp the new run.
bool joins_last(const BodyState& s, const Run& last, const Run& look) {
  return s.open_fields == 0 && s.open_controls == 0 && is_plain(last) && last.sdt.empty() && last.mark.empty() &&
         last.fld.empty() && last.change == (s.change_id ? std::string_view(*s.change_id) : std::string_view()) &&
         last.comments == s.open_comments && same_run_format(last, look);
}

}  // namespace

Run new_page_break_run() {
  Run run = new_run();
  run.text = "\f";
  run.br = true;
  return run;
}

Run new_break_run() {
  Run run = new_run();
  run.br = true;
  return run;
}

void run_start(BodyState& s, bool empty) {
  s.run_props = OwnRunProps{};
  s.run_look = -1;
  s.in_run = !empty;
  s.in_rpr = false;
}

void add_text_run(BodyState& s, std::string text) {
  if (text.empty()) return;
  const LookEntry& entry = run_look(s);
  const Run& look = entry.look;
  if (!entry.symbol_font.empty()) text = map_symbol_run_text(text, entry.symbol_font);
  std::vector<Run>& target = run_target(s);
  if (!target.empty() && joins_last(s, target.back(), look)) {
    target.back().text += text;
    count_record(s, text.size());
    return;
  }
  Run run = look;
  run.text = std::move(text);
  if (s.change_id) run.change = *s.change_id;
  run.comments = s.open_comments;
  for (const std::string& id : s.open_comments) s.commented_ids.insert(id);
  if (s.open_fields == 0 && s.open_controls == 0) {
    // Nothing to stamp, and `joins_last` already said the run stands alone.
    count_record(s, held_bytes(run));
    target.push_back(std::move(run));
    return;
  }
  stamp_field(s, run);
  stamp_content_control(s, run);
  const std::size_t before = target.size();
  const std::size_t bytes = held_bytes(run);
  const std::size_t text_bytes = run.text.size();
  push_run_merging(target, std::move(run));
  count_record(s, target.size() > before ? bytes : text_bytes);
}

namespace {

// Characters that stand as elements of their own follow the text they sit among: inside a
// cross-reference's or citation's shown result they belong to the field, not before it.
void add_run_char(BodyState& s, std::string text) {
  if (field_result_text(s, text)) return;
  add_text_run(s, std::move(text));
}

}  // namespace

void run_child(BodyState& s, const XmlEvent& e, BodyTag tag) {
  switch (tag) {
    case BodyTag::Tab:
      if (s.in_run && !s.in_ppr) add_run_char(s, "\t");
      return;
    case BodyTag::NoBreakHyphen:
      if (s.in_run) add_run_char(s, "\u2011");
      return;
    case BodyTag::SoftHyphen:
      if (s.in_run) add_run_char(s, "\u00AD");
      return;
    case BodyTag::Sym: {
      if (!s.in_run) return;
      const auto code = attr_value(e, "w:char");
      if (!code) return;
      if (auto text = symbol_char(attr_value(e, "w:font").value_or(""), *code)) add_run_char(s, std::move(*text));
      return;
    }
    case BodyTag::Ruby:
      ++s.counts.ruby;
      return;
    case BodyTag::FootnoteReference:
    case BodyTag::EndnoteReference: {
      if (!s.in_run) return;
      if (auto id = attr_value(e, "w:id")) place_note_run(s, tag == BodyTag::FootnoteReference ? "foot" : "end", *id);
      return;
    }
    case BodyTag::Br:
      break;
    default:
      return;
  }
  if (!s.in_paragraph) return;
  const auto type = attr_value(e, "w:type");
  const bool plain_body = !s.table && s.textbox_depth == 0;
  if (type == "page") {
    if (in_table_cell(s)) s.table->cell_page_breaks.push_back(s.table->cell_runs.size());
    push_run(s, plain_body ? new_page_break_run() : new_break_run());
  } else if (type == "column") {
    if (!plain_body) return;
    std::size_t at = s.body_blocks.size() + (s.pending_list ? 1 : 0);
    for (const Run& r : s.paragraph.state.runs) {
      if (!is_blank(r.text)) {
        ++at;
        break;
      }
    }
    s.column_breaks.push_back(at);
    s.paragraph.holds_object = true;
  } else {
    push_run(s, new_break_run());
  }
}

void place_note_run(BodyState& s, std::string_view kind, std::string_view word_id) {
  if (!s.in.notes) return;
  auto id = place_note(*s.in.notes, kind, word_id, s.notes);
  if (!id) return;
  Run run = new_run();
  run.noteId = std::move(*id);
  push_run(s, std::move(run));
}

}  // namespace quelt::docx

/*
 * Turns the fields, hyperlinks, bookmarks and content controls of the body into attributes of
 * runs, marks of paragraphs and ids of blocks. An open field lives on a stack in FieldReading: its
 * instruction is gathered first, its kind is fixed at the separator, the kind then steers what
 * becomes of its result text, and the end makes whatever run or mark is due. Runs made meanwhile
 * are stamped with the kept field and control around them, the first run carrying the full code or
 * properties and later ones just the id. Bookmarks become text ranges in their paragraph and ids
 * on its block once that block exists. Cross-references are resolved last, after the whole body is
 * read, since they may point forward.
 */
#include "import/fields.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "cite/field_read.hpp"
#include "import/block_styles.hpp"
#include "import/body_result.hpp"
#include "import/body_state.hpp"
#include "import/citations.hpp"
#include "import/contents.hpp"
#include "import/list_items.hpp"
#include "import/notices.hpp"
#include "import/plain_text.hpp"
#include "import/run_format.hpp"
#include "keep/keep.hpp"
#include "model/captions.hpp"
#include "model/values.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

// ---- The reader's state ------------------------------------------------------------------

struct OpenField {
  // Grows piece by piece through field_text, as an instruction may be split over several runs.
  std::string instruction;
  // The result text of a citation or reference, held back from the runs until the field's end
  // makes one run of it.
  std::string shown_text;
  std::string field_data;
  // The instruction as check_field_instruction gave it back, not the raw text gathered above.
  std::string kept_code;
  std::string kept_id;
  std::string form_data;
  bool form_data_refused = false;  // its w:ffData did not pass the vetting
  // The link in force before a separated link field set its own, put back at the field's end so
  // that text after it is linked as before.
  std::optional<std::string> saved_link;
  std::vector<FoundItem> citation_items;  // named by citation fields nested in this one
  FieldKind kind;
  // False while the instruction is still being read. Before it turns true, `kind` has not been
  // decided.
  bool separated = false;
  bool kept = false;
  // Set once a run has carried the code. A form field that ends with this still false gets a run
  // of its own in end_field.
  bool code_given = false;
  // Another field began inside the instruction, so the text gathered here is not the whole of it
  // and keep_check leaves the field alone.
  bool nested_in_instruction = false;
  bool simple = false;
  std::size_t blocks_at_begin = 0;  // body blocks when it began: a contents list takes those after
};

struct OpenControl {
  // Stays empty until a w:sdtPr has been accepted; a control that ends with it empty leaves no
  // mark on the content.
  std::string properties;
  std::string id;
  // An index into the list that `place` calls for: runs, body blocks, cell entries, rows or the
  // cells of the current row.
  std::size_t start = 0;
  bool keep = false;
  bool inline_ = false;
  bool properties_given = false;
  bool body = false;  // it stands among the body's blocks, not in a table or text box
  int place = 0;  // 0 body or paragraph, 1 among a cell's paragraphs, 2 between rows, 3 between cells, 9 elsewhere
};

struct FieldReading {
  std::vector<OpenField> stack;
  std::uint32_t ignored = 0;  // fields begun past the depth limit, still open
  std::uint64_t kept_fields = 0;
  // Gathered from the whole part's text before its first use, because a reference may stand before
  // or after the bookmark it names.
  std::unordered_set<std::string> ref_targets;
  // Bookmarks.
  std::vector<std::string> paragraph_names;
  // Names from paragraphs that made no "p" block, waiting for the next paragraph that does.
  std::vector<std::string> pending_names;
  std::unordered_map<std::string, std::string> bookmark_ids;
  // Bookmarks whose paragraph became a list item, which has no block of its own to carry an id.
  std::unordered_set<std::string> list_bookmarks;
  std::uint64_t kept_reference_fields = 0;
  // Content controls.
  std::vector<struct OpenControl> controls;
  std::uint64_t control_number = 0;
  // Contents lists and reference lists (fields/contents).
  ContentsReading contents;
};

namespace {

// Counts open bookmarks and finished ranges of a paragraph together.
constexpr std::size_t kMaxParagraphBookmarks = 64;

}  // namespace

// ---- Reading fields ------------------------------------------------------------------------

namespace {

using K = FieldKind::Kind;

// Created on first need, with one scan of the text for reference targets. Callers that should not
// trigger that scan test s.fields first.
FieldReading& field_reading(BodyState& s) {
  if (!s.fields) {
    s.fields = std::make_shared<FieldReading>();
    s.fields->ref_targets = ref_targets_of(s.text);
  }
  return *s.fields;
}

std::string runs_text(const std::vector<Run>& runs) {
  std::string t;
  for (const Run& r : runs) t += r.text;
  return t;
}

// Judges by what stands before the field in its paragraph. A caption label passes by itself; blank
// text passes only in a paragraph whose style resolves to Caption; math, a note or a reference
// among the runs fails it.
bool passes_caption_test(BodyState& s) {
  if (s.table || s.textbox_depth > 0 || s.paragraph.caption) return false;
  const auto& runs = s.paragraph.state.runs;
  for (const Run& r : runs)
    if (!r.math.empty() || !r.noteId.empty() || !r.xref.empty()) return false;
  const std::string text = runs_text(runs);
  if (is_caption_label(text)) return true;
  if (!s.in.sheet) return false;
  return block_style_for(*s.in.sheet, s.paragraph.style_id) == "Caption" && is_blank(text);
}

// `simple`: a w:fldSimple, which is not on the stack yet; `popped`: a field already off it.
void keep_check(BodyState& s, FieldReading& st, OpenField& field, bool simple, bool popped = false) {
  if (field.kind.kind != K::Other || field.nested_in_instruction) return;
  const FieldCheck check = check_field_instruction(field.instruction);
  if (check.verdict == FieldCheck::Verdict::Refused) {
    ++s.counts.refused_fields;
    return;
  }
  if (check.verdict != FieldCheck::Verdict::Keep) return;
  // Kept fields belong to body paragraphs and to cells of the outer table, not to nested tables or
  // text boxes.
  if (!s.in_paragraph || s.textbox_depth > 0 || (s.table && table_body_depth(s) >= 2)) return;
  // An ordinary open field is the top of the stack and must not be compared with itself: with
  // three open, the two below are checked. A simple or popped field is not on the stack, so all
  // three are. A kept one among them refuses this field, since a run has room for one field id.
  const std::size_t below = simple || popped ? st.stack.size() : st.stack.size() - 1;
  for (std::size_t k = 0; k < below; ++k)
    if (st.stack[k].kept) return;
  // A form field whose settings did not pass stays a field, without them.
  if (form_field_kind(check.instruction) && (simple || (field.form_data.empty() && !field.form_data_refused))) return;
  // Reached after all the tests, so the ids run fld1, fld2 and on without gaps.
  ++st.kept_fields;
  field.kept = true;
  field.kept_code = check.instruction;
  field.kept_id = "fld" + std::to_string(st.kept_fields);
}

// A contents list or reference list becomes a block only among the body's blocks;
// in a table or a text box it is an ordinary field.
bool is_list_field(const FieldKind& kind) { return kind.kind == K::Contents || kind.kind == K::Bibliography; }
bool list_field_fits(const BodyState& s) { return !s.table && s.textbox_depth == 0; }

// A refused target leaves the link as it was and shows only in the count.
void set_link(BodyState& s, const std::string& target) {
  if (is_safe_link_target(target)) {
    s.link = target;
  } else {
    ++s.counts.refused_links;
  }
}

// The instruction is complete here, so the kind is decided once; a second separator does nothing.
// A caption or list field standing where it cannot be one falls back to the default kind before
// keep_check sees it.
void separate(BodyState& s, FieldReading& st) {
  if (st.stack.empty()) return;
  OpenField& field = st.stack.back();
  if (field.separated) return;
  field.kind = classify_field(field.instruction);
  if (field.kind.kind == K::Caption && !passes_caption_test(s)) field.kind = FieldKind{};
  if (is_list_field(field.kind) && !list_field_fits(s)) field.kind = FieldKind{};
  field.separated = true;
  if (field.kind.kind == K::Link) {
    field.saved_link = s.link;
    set_link(s, field.kind.value);
  }
  keep_check(s, st, field, false);
}

// The field is already off the stack, or was never on it, so st.stack.back() below means the field
// around this one.
void end_field(BodyState& s, FieldReading& st, OpenField field) {
  if (!field.separated) {
    field.kind = classify_field(field.instruction);
    // Word writes a check box or a drop-down without a separator when it shows no
    // result: it is kept here, else its state would be lost.
    if (field.kind.kind == K::Other && (!field.form_data.empty() || field.form_data_refused) &&
        form_field_kind(field.instruction))
      keep_check(s, st, field, false, true);
  }
  if (is_list_field(field.kind) && list_field_fits(s)) {
    if (field.kind.kind == K::Contents) end_contents_field(s, st.contents, field.instruction, field.blocks_at_begin);
    else end_bibliography_field(s, st.contents, field.instruction, field.blocks_at_begin);
    return;
  }
  switch (field.kind.kind) {
    case K::Citation: {
      // One run per outermost citation field; one nested in it adds its text and works.
      std::vector<FoundItem> items = read_csl_citation_json(field.instruction, field.field_data).value_or(std::vector<FoundItem>{});
      // The field's own items come first, then those handed up by citations nested in it.
      for (FoundItem& item : field.citation_items) items.push_back(std::move(item));
      auto outer = std::find_if(st.stack.rbegin(), st.stack.rend(),
                                [](const OpenField& f) { return f.separated && f.kind.kind == K::Citation; });
      if (outer != st.stack.rend()) {
        outer->shown_text += field.shown_text;
        for (FoundItem& item : items) outer->citation_items.push_back(std::move(item));
      } else {
        push_run(s, citation_run(citation_reading(s.citations), s.counts, new_run(), field.instruction, field.shown_text,
                                 field.field_data, std::move(items)));
      }
      break;
    }
    case K::Other:
    case K::Contents:
    case K::Bibliography:
      // Catches a form field that showed no result, such as a check box without a separator: no
      // run was there to be stamped, so one is made here to carry its code and settings.
      if (field.kept && !field.code_given && (!field.form_data.empty() || field.form_data_refused)) {
        if (auto kind = form_field_kind(field.kept_code)) {
          Run run = new_run();
          run.text = form_field_shown_text(*kind, field.form_data);
          run.fld = field.kept_id;
          run.fldCode = field.kept_code;
          run.fldForm = field.form_data;
          push_run(s, std::move(run));
        }
      }
      break;
    case K::Caption:
      // Records where the number stood, as the number's own text was swallowed by
      // field_result_text. With "Figure " as the one run before it, the mark holds 1 run and 7
      // characters.
      if (!s.table && s.textbox_depth == 0) {
        const auto& runs = s.paragraph.state.runs;
        s.paragraph.caption =
            CaptionMark{field.kind.value, runs.size(), runs.empty() ? 0 : runs.back().text.size(), field.kind.name};
      }
      break;
    case K::Ref: {
      Run run = new_run();
      run.text = field.shown_text;
      run.xref = field.kind.value;
      run.xrefShow = field.kind.show.empty() ? guess_xref_show(trim_white_space(field.shown_text)) : field.kind.show;
      run.fldCode = std::string(trim_white_space(field.instruction));
      if (s.in_paragraph || s.table) push_run(s, std::move(run));
      break;
    }
    case K::Link:
      s.link = field.saved_link;
      break;
  }
  // The data of an EndNote data field is passed up to the field around it, which reads it at its
  // own end.
  if (is_endnote_data_field(field.instruction) && !st.stack.empty()) st.stack.back().field_data += field.field_data;
}

void pop_field(BodyState& s, FieldReading& st) {
  // Fields past the depth limit are the innermost, so ends belong to them first. With two ignored,
  // the next two ends bring the count to 0 and the third one pops the stack.
  if (st.ignored > 0) {
    --st.ignored;
    return;
  }
  if (st.stack.empty()) return;
  OpenField field = std::move(st.stack.back());
  st.stack.pop_back();
  s.open_fields = static_cast<std::uint32_t>(st.stack.size());
  end_field(s, st, std::move(field));
}

void begin_field(BodyState& s, FieldReading& st, OpenField field) {
  if (st.stack.size() >= kMaxOpenFields || st.ignored > 0) {
    ++st.ignored;
    return;
  }
  // A list still waiting for its end (a numbered heading just before a contents list) is
  // placed before the field's paragraphs, so it is not taken for one of them.
  field.blocks_at_begin = s.body_blocks.size() + (s.pending_list ? 1 : 0);
  st.stack.push_back(std::move(field));
  s.open_fields = static_cast<std::uint32_t>(st.stack.size());
}

// A w:fldSimple has its whole instruction in an attribute, so it starts out classified and
// separated. An empty one ends at once and does not enter the stack.
void simple_field(BodyState& s, FieldReading& st, const XmlEvent& e, bool empty) {
  OpenField field;
  field.instruction = attr_value(e, "w:instr").value_or("");
  field.kind = classify_field(field.instruction);
  if (field.kind.kind == K::Caption && !passes_caption_test(s)) field.kind = FieldKind{};
  if (is_list_field(field.kind) && !list_field_fits(s)) field.kind = FieldKind{};
  field.separated = true;
  field.simple = true;
  if (empty) {
    end_field(s, st, std::move(field));
    return;
  }
  field.saved_link = s.link;
  if (field.kind.kind == K::Link) set_link(s, field.kind.value);
  // Asked before begin_field pushes the field, which is what `simple` tells keep_check. A field
  // the depth limit will turn away is not asked, so it uses up no id.
  if (st.stack.size() < kMaxOpenFields && st.ignored == 0) keep_check(s, st, field, true);
  begin_field(s, st, std::move(field));
}

}  // namespace

// True means the element has been read through to its end, as with w:ffData; false lets the body
// loop go on into its content.
bool field_start(BodyState& s, const XmlEvent& e, bool empty) {
  FieldReading& st = field_reading(s);
  if (e.name == "w:fldChar") {
    const std::string type = attr_value(e, "w:fldCharType").value_or("");
    if (type == "begin") {
      // Has to come before begin_field, after which back() would be the new field.
      if (!st.stack.empty() && !st.stack.back().separated && st.ignored == 0) st.stack.back().nested_in_instruction = true;
      begin_field(s, st, OpenField{});
    } else if (type == "separate") {
      if (st.ignored == 0) separate(s, st);
    } else if (type == "end") {
      pop_field(s, st);
    }
    return false;
  }
  if (e.name == "w:ffData") {
    if (empty) return false;
    const XmlEvent end = s.reader.skip_element();
    if (end.kind != XmlEventKind::End) return true;
    // Form settings belong to the part before the separator. When they are refused, form_data
    // stays empty and the flag alone tells this from a field that had none.
    if (!st.stack.empty() && st.ignored == 0 && !st.stack.back().separated) {
      auto vetted = sanitise_ffdata(s.text.substr(e.begin, end.end - e.begin));
      st.stack.back().form_data_refused = !vetted;
      st.stack.back().form_data = std::move(vetted).value_or("");
    }
    return true;
  }
  if (e.name == "w:fldSimple") {
    simple_field(s, st, e, empty);
    return false;
  }
  return false;
}

// Goes through pop_field like a w:fldChar end, so a simple field begun past the depth limit lowers
// the ignored count instead of closing its neighbour.
void field_end(BodyState& s, std::string_view name) {
  if (name != "w:fldSimple") return;
  pop_field(s, field_reading(s));
}

// True means the text was taken and must not become a run. Instruction text and field data are
// taken even with no field open to receive them.
bool field_text(BodyState& s, std::string_view text) {
  // Plain text in a document that has met no field yet leaves here, without creating the reading
  // state.
  if (!s.fields) {
    if (!s.in_instr && !s.in_field_data) return false;
  }
  FieldReading& st = field_reading(s);
  if (s.in_instr) {
    if (st.ignored == 0 && !st.stack.empty() && !st.stack.back().separated) st.stack.back().instruction += text;
    return true;
  }
  if (s.in_field_data) {
    if (st.ignored == 0 && !st.stack.empty()) st.stack.back().field_data += text;
    return true;
  }
  if (!s.in_text || text.empty()) return false;
  return field_result_text(s, text);
}

bool field_result_text(BodyState& s, std::string_view text) {
  if (!s.fields) return false;
  FieldReading& st = field_reading(s);
  // Searched from the innermost field outward. Links and ordinary fields are passed over, so text
  // of a link nested in a reference goes to the reference; a caption's number is swallowed, since
  // the caption mark stands for it.
  for (auto it = st.stack.rbegin(); it != st.stack.rend(); ++it) {
    if (!it->separated) continue;
    if (it->kind.kind == K::Caption) return true;
    if (it->kind.kind == K::Ref || it->kind.kind == K::Citation) {
      // Deleted text is swallowed but not added to what the reference or citation shows.
      if (!s.in_deletion) it->shown_text += text;
      return true;
    }
  }
  return false;
}

// Stamps the run with the innermost kept field already past its separator. Setting code_given also
// tells end_field that no extra run is needed.
void stamp_field(BodyState& s, Run& run) {
  if (!s.fields) return;
  for (auto it = s.fields->stack.rbegin(); it != s.fields->stack.rend(); ++it) {
    if (!it->separated || !it->kept) continue;
    run.fld = it->kept_id;
    if (!it->code_given) {
      run.fldCode = it->kept_code;
      run.fldForm = it->form_data;
      it->code_given = true;
    }
    return;
  }
}

// ---- Links and bookmarks --------------------------------------------------------------------

namespace {

// A paragraph of a cell of a table in the body (not nested, not in a text box).
bool in_outer_cell(const BodyState& s) { return in_table_cell(s) && table_body_depth(s) == 1 && s.textbox_depth == 0; }

// The length of the open cell paragraph's text: a cell gathers its paragraphs' runs in one list.
std::size_t cell_paragraph_text_size(const BodyState& s) {
  const TableState& t = *s.table;
  // The open paragraph's runs begin at runs_at_paragraph_end: with 5 runs and the mark at 3, runs
  // 3 and 4 are counted. The min keeps a mark beyond the list from reading past its end.
  std::size_t n = 0;
  for (std::size_t k = std::min(t.runs_at_paragraph_end, t.cell_runs.size()); k < t.cell_runs.size(); ++k)
    n += t.cell_runs[k].text.size();
  return n;
}

}  // namespace

bool link_start(BodyState& s, const XmlEvent& e, bool empty) {
  if (e.name == "w:hyperlink") {
    if (empty) return false;
    // Cleared first, so a hyperlink whose target is missing or refused does not inherit an earlier
    // link.
    s.link.reset();
    if (auto anchor = attr_value(e, "w:anchor"); anchor && s.in_paragraph && !s.table && s.textbox_depth == 0)
      note_contents_anchor(field_reading(s).contents, *anchor);
    // An r:id takes precedence: the anchor becomes the link only when the element has no r:id at
    // all, and an id that cannot be found gives no link.
    if (auto id = attr_value(e, "r:id"); id && s.in.document_rels) {
      if (auto target = lookup_owned_key(*s.in.document_rels, *id)) set_link(s, *target);
    } else if (auto anchor = attr_value(e, "w:anchor"); anchor && !attr_value(e, "r:id") && is_bookmark_name(*anchor)) {
      // A jump to a bookmark of the document: the save writes it back as one.
      set_link(s, "#" + *anchor);
    }
    return false;
  }
  if (e.name == "w:bookmarkStart") {
    const auto name = attr_value(e, "w:name");
    // _GoBack is the mark Word keeps for the last editing position, so it is not taken as a
    // bookmark of the text.
    if (!name || *name == "_GoBack") return false;
    FieldReading& st = field_reading(s);
    ParagraphState& p = s.paragraph.state;
    if (s.in_paragraph && in_outer_cell(s) && !st.ref_targets.contains(*name) && !keep_toc_bookmark(std::string(*name)) &&
        st.stack.empty() && is_bookmark_name(*name) &&
        p.openBookmarks.size() + p.bookmarkRanges.size() < kMaxParagraphBookmarks) {
      // In a table only the runs keep it: a cell's paragraph is no block of its own.
      p.openBookmarks.push_back(OpenBookmark{attr_value(e, "w:id").value_or(""), *name, cell_paragraph_text_size(s), true});
      return false;
    }
    if (!s.in_paragraph || s.table || s.textbox_depth > 0) return false;
    // A bookmark no cross-reference names is kept on the runs it covers, so the save writes it
    // back; a contents bookmark is kept with its heading already.
    const bool referenced = st.ref_targets.contains(*name);
    // A range is opened only with no field open, because a field's result may be held back and the
    // text length would then not tell the position.
    if (st.stack.empty() && p.openBookmarks.size() + p.bookmarkRanges.size() < kMaxParagraphBookmarks &&
        (referenced || !keep_toc_bookmark(std::string(*name))) && is_bookmark_name(*name)) {
      p.openBookmarks.push_back(
          OpenBookmark{attr_value(e, "w:id").value_or(""), *name, runs_text(p.runs).size(), !referenced});
    }
    // Noted even when no range was opened, so that place_paragraph_bookmarks can tie the name to
    // the block.
    st.paragraph_names.push_back(*name);
    return false;
  }
  if (e.name == "w:bookmarkEnd") {
    const bool cell = s.in_paragraph && in_outer_cell(s);
    if (!cell && (!s.in_paragraph || s.table || s.textbox_depth > 0)) return false;
    if (s.fields && !s.fields->stack.empty()) return false;
    ParagraphState& p = s.paragraph.state;
    const std::string id = attr_value(e, "w:id").value_or("");
    // The end element is matched by w:id, as it does not repeat the bookmark's name.
    for (auto it = p.openBookmarks.begin(); it != p.openBookmarks.end(); ++it) {
      if (it->id != id) continue;
      const std::size_t now = cell ? cell_paragraph_text_size(s) : runs_text(p.runs).size();
      // Start 4 and now 9 give the range 4 to 9. When nothing lies between, an unreferenced
      // bookmark is kept as a point, while a referenced one needs no range, its name being tied to
      // the block instead.
      if (now > it->start) p.bookmarkRanges.push_back(BookmarkRange{it->name, it->start, now, it->unreferenced});
      else if (it->unreferenced) p.bookmarkRanges.push_back(BookmarkRange{it->name, now, now, true, true});
      p.openBookmarks.erase(it);
      break;
    }
    return false;
  }
  return false;
}

void link_end(BodyState& s, std::string_view name) {
  if (name == "w:hyperlink") s.link.reset();
}

// To be called after the paragraph's block or list item has been made: the two counts from before
// it tell what the paragraph added.
void place_paragraph_bookmarks(BodyState& s, std::size_t blocks_before, std::size_t items_before) {
  if (!s.fields) return;
  FieldReading& st = *s.fields;
  if (std::any_of(st.stack.begin(), st.stack.end(), [](const OpenField& f) { return f.kind.kind == K::Contents; }))
    note_contents_paragraph(s, st.contents, blocks_before);
  // Cleared after each paragraph, so one paragraph's anchor is not credited to the next.
  st.contents.paragraph_anchor.clear();
  // Waiting names go first, which lets the oldest of them become the block's id below.
  std::vector<std::string> names = std::move(st.pending_names);
  st.pending_names.clear();
  for (std::string& n : st.paragraph_names) names.push_back(std::move(n));
  st.paragraph_names.clear();
  if (names.empty()) return;
  // The paragraph became a list item. Its names are remembered apart, so that text references to
  // them stay text.
  if (s.pending_list && s.pending_list->items.size() > items_before) {
    for (std::string& n : names) st.list_bookmarks.insert(std::move(n));
    return;
  }
  Block* block = nullptr;
  // Looks backward over the blocks this paragraph added: with 10 before and 12 now, index 11 and
  // then 10. Stopping there keeps the names from landing on an earlier paragraph.
  for (std::size_t k = s.body_blocks.size(); k > blocks_before; --k) {
    if (s.body_blocks[k - 1].kind == "p") {
      block = &s.body_blocks[k - 1];
      break;
    }
  }
  if (!block) {
    st.pending_names = std::move(names);
    return;
  }
  // A block has one id, so all its bookmarks map to it: for names A and B on a block without an
  // id, both lead to A.
  if (block->id.empty()) block->id = names.front();
  for (const std::string& n : names) {
    if (keep_toc_bookmark(n)) block->tocMarks.push_back(n);
    st.bookmark_ids[n] = block->id;
  }
}

// ---- Cross-references after the body -----------------------------------------------------------

namespace {

// What the resolver needs to know of the finished blocks, gathered beforehand because a reference
// may point to a block further on.
struct XrefSets {
  std::unordered_set<std::string> marks;
  std::unordered_set<std::string> caption_ids;
  std::unordered_set<std::string> plain_ids;
  std::unordered_map<std::string, std::string> texts;
};

void collect_sets(const std::vector<Block>& blocks, XrefSets& sets) {
  for (const Block& b : blocks) {
    for (const Run& r : b.runs)
      if (!r.mark.empty()) sets.marks.insert(r.mark);
    // Blocks with a captionKind are left out, which is how the resolver tells a numbered caption
    // from a plain paragraph. caption_ids is a subset of plain_ids.
    if (!b.id.empty() && b.captionKind.empty()) {
      sets.plain_ids.insert(b.id);
      if (b.style == "Caption") sets.caption_ids.insert(b.id);
    }
    if (b.kind == "p" && !b.id.empty()) sets.texts[b.id] = block_plain_text(b, {});
    collect_sets(b.blocks, sets);
  }
}

// Evens out white space before texts are compared: "Figure  3 " and "Figure 3" become equal.
std::string joined_words(std::string_view text) {
  std::string out;
  for (std::string_view w : split_white_space(text)) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

class Resolver {
 public:
  Resolver(FieldReading& st, const XrefSets& sets, ImportCounts& counts) : st_(st), sets_(sets), counts_(counts) {}

  void runs(std::vector<Run>& runs) {
    for (Run& r : runs)
      if (!r.xref.empty()) one(r);
  }

  void blocks(std::vector<Block>& blocks) {
    for (Block& b : blocks) {
      runs(b.runs);
      for (Item& item : b.items) runs(item.runs);
      for (auto* rows : {&b.head, &b.rows})
        for (auto& row : *rows)
          for (Cell& cell : row) runs(cell.runs);
      this->blocks(b.blocks);
    }
  }

 private:
  static void to_text(Run& r) {
    r.xref.clear();
    r.xrefShow.clear();
  }

  void one(Run& r) {
    const std::string b = r.xref;
    const std::string show = r.xrefShow;
    // Taken out of the run at the start, so a code remains only where the first branch puts a
    // checked one back.
    const std::string code = std::exchange(r.fldCode, {});
    const bool text_like = show == "text" || show == "label";
    // The bookmark is kept on runs and its text is shown, so the reference can stay a real field.
    // Its ids, fldref1 and on, have their own counter beside the fld ids.
    if (sets_.marks.contains(b) && text_like && !is_blank(r.text)) {
      const FieldCheck check = check_field_instruction(code);
      if (check.verdict == FieldCheck::Verdict::Keep) {
        r.fld = "fldref" + std::to_string(++st_.kept_reference_fields);
        r.fldCode = check.instruction;
        to_text(r);
        return;
      }
    }
    if (st_.list_bookmarks.contains(b) && show != "page" && show != "hnumber" && show != "position") {
      to_text(r);
      return;
    }
    const auto found = st_.bookmark_ids.find(b);
    if (found == st_.bookmark_ids.end()) {
      // No block carries the bookmark: the reference stays the text Word showed.
      to_text(r);
      return;
    }
    const std::string& id = found->second;
    // For a paragraph in Caption style but without a caption number, only page and position
    // references stay live; the others become text.
    if (sets_.caption_ids.contains(id)) {
      if (show == "page" || show == "position") r.xref = id;
      else to_text(r);
      return;
    }
    const auto text = sets_.texts.find(id);
    // Reached by numbered captions. A reference showing "Figure 3" to a block whose text is
    // "Figure 3 Sales" covers just a part of it, so it is turned into text and counted.
    if (text_like && !is_blank(r.text) && text != sets_.texts.end() && !sets_.plain_ids.contains(id)) {
      if (joined_words(r.text) != joined_words(text->second)) {
        to_text(r);
        ++counts_.partial_references;
        return;
      }
    }
    // From here on the run names the block's id instead of the bookmark.
    r.xref = id;
  }

  FieldReading& st_;
  const XrefSets& sets_;
  ImportCounts& counts_;
};

}  // namespace

// Needs the complete body, as bookmark_ids and the sets must be full before the first reference is
// resolved. References in the notes are resolved against the body's blocks too.
void resolve_cross_references(BodyResult& body, ImportCounts& counts) {
  FieldReading empty;
  FieldReading& st = body.fields ? *body.fields : empty;
  XrefSets sets;
  collect_sets(body.blocks, sets);
  Resolver resolver(st, sets, counts);
  resolver.blocks(body.blocks);
  for (Note& note : body.notes) resolver.runs(note.runs);
}

// ---- Content controls ------------------------------------------------------------------------

namespace {

// Each w:sdt with content is counted as unkept when it starts; this takes one back once it is
// accounted for. The test keeps the count from wrapping below zero.
void control_recorded(BodyState& s) {
  if (s.counts.unkept_content_controls > 0) --s.counts.unkept_content_controls;
}

}  // namespace

bool content_control_start(BodyState& s, const XmlEvent& e, bool empty) {
  FieldReading& st = field_reading(s);
  if (e.name == "w:sdt") {
    if (empty) return false;
    ++s.counts.unkept_content_controls;
    OpenControl c;
    c.inline_ = s.in_paragraph;
    c.body = !s.in_paragraph && !s.table && s.textbox_depth == 0;
    if (!c.inline_ && !c.body) {
      c.place = 9;
      // Place follows from what is open in the outer table: an open cell gives 1, an open row
      // without a cell gives 3, neither gives 2.
      if (s.table && s.table_depth == 1 && s.textbox_depth == 0)
        c.place = s.table->cell_open ? 1 : s.table->row_open ? 3 : 2;
    }
    bool enclosing = false;
    std::size_t sharing = 0;
    for (const OpenControl& o : st.controls) {
      if (!o.keep) continue;
      // For a control between rows, a kept control of any other place is an obstacle; for the
      // rest, one in the body, a paragraph or a cell is. A cell control may therefore stand inside
      // a row control.
      if (c.place == 2 ? o.place != 2 : (o.place == 0 || o.place == 1)) enclosing = true;
      if (o.place == c.place) ++sharing;
    }
    // The number also rises for controls that are not kept, so ids are unique but may have gaps.
    c.id = "sdt" + std::to_string(++st.control_number);
    if (c.inline_) {
      c.keep = !enclosing;
      c.start = run_target(s).size();
    } else if (c.body && !enclosing) {
      // Items gathered before the control are made a block first; otherwise that earlier list
      // would fall inside the control's range.
      flush_pending_list(s);
      c.keep = true;
      c.start = s.body_blocks.size();
    } else if (c.place >= 1 && c.place <= 3 && !enclosing && sharing < 4) {
      // Row and cell controls may nest up to four kept ones of the same place; a fifth is not
      // kept.
      c.keep = true;
      c.start = c.place == 1   ? s.table->cell_entries.size()
                : c.place == 2 ? s.table->rows_done
                               : s.table->current_row.size();
    }
    // Pushed whether kept or not, so that each end tag pops its own control.
    st.controls.push_back(std::move(c));
    s.open_controls = static_cast<std::uint32_t>(st.controls.size());
    return false;
  }
  if (e.name == "w:sdtPr") {
    if (empty) return false;
    const XmlEvent end = s.reader.skip_element();
    if (end.kind != XmlEventKind::End) return true;
    const std::string_view inner = s.text.substr(e.end, end.begin - e.end);
    if (st.controls.empty()) return true;
    OpenControl& c = st.controls.back();
    if (!c.keep || !c.properties.empty()) return true;
    if (inner.find("<w:docPartObj") != std::string_view::npos) control_recorded(s);
    // The inner XML is wrapped in a fresh w:sdtPr without the attributes of the original tag. If
    // it is refused, the control is dropped while its content is read as usual.
    if (auto kept = keep_sdt_properties("<w:sdtPr>" + std::string(inner) + "</w:sdtPr>")) {
      c.properties = std::move(*kept);
    } else {
      c.keep = false;
    }
    return true;
  }
  if (e.name == "w:docPartObj") control_recorded(s);
  return false;
}

void content_control_end(BodyState& s, std::string_view name) {
  if (name != "w:sdt" || !s.fields || s.fields->controls.empty()) return;
  FieldReading& st = *s.fields;
  OpenControl c = std::move(st.controls.back());
  st.controls.pop_back();
  s.open_controls = static_cast<std::uint32_t>(st.controls.size());
  if (!c.keep || c.properties.empty()) return;
  if (c.inline_) {
    // A control that no run was stamped with stays counted as unkept.
    if (c.properties_given) control_recorded(s);
    return;
  }
  if (c.place == 1 && s.table) {
    // Paragraphs of one cell: each plain paragraph entry from the start carries the control.
    auto& entries = s.table->cell_entries;
    if (entries.size() <= c.start) return;
    // All or nothing: every entry is checked before any is stamped, so an entry that is no plain
    // paragraph, or already has a control, leaves the whole range untouched.
    for (std::size_t k = c.start; k < entries.size(); ++k) {
      const auto* entry = std::get_if<ListCandidate>(&entries[k]);
      if (!entry || !entry->sdt.empty()) return;
    }
    for (std::size_t k = c.start; k < entries.size(); ++k) {
      auto& entry = std::get<ListCandidate>(entries[k]);
      entry.sdt = c.id;
      if (k == c.start) entry.sdtPr = c.properties;
    }
    control_recorded(s);
    return;
  }
  if ((c.place == 2 || c.place == 3) && s.table) {
    TableState& t = *s.table;
    const SdtLayer layer{c.id, c.properties};
    bool any = false;
    if (c.place == 2) {
      for (std::size_t k = c.start; k < t.row_sdt.size(); ++k) {
        // Inner controls end first, so putting each layer in front leaves the outermost first: B
        // inside A gives B, then A, B.
        t.row_sdt[k].insert(t.row_sdt[k].begin(), layer);
        any = true;
      }
    } else {
      for (std::size_t k = c.start; k < t.current_row.size(); ++k) {
        t.current_row[k].sdtWrap.insert(t.current_row[k].sdtWrap.begin(), layer);
        any = true;
      }
    }
    if (any) control_recorded(s);
    return;
  }
  if (!c.body || s.table) return;
  // A list still being gathered inside the control has to become a block before the range is
  // measured, else it would be missed.
  flush_pending_list(s);
  if (s.body_blocks.size() <= c.start) return;
  // As with cells, one block that already has a control refuses the whole range before anything is
  // written.
  for (std::size_t k = c.start; k < s.body_blocks.size(); ++k)
    if (!s.body_blocks[k].sdt.empty()) return;
  for (std::size_t k = c.start; k < s.body_blocks.size(); ++k) {
    s.body_blocks[k].sdt = c.id;
    if (k == c.start) s.body_blocks[k].sdtPr = c.properties;
  }
  control_recorded(s);
}

// The innermost kept inline control marks the run; its properties go on the first run alone, and
// properties_given later tells content_control_end that they were placed.
void stamp_content_control(BodyState& s, Run& run) {
  if (!s.fields) return;
  for (auto it = s.fields->controls.rbegin(); it != s.fields->controls.rend(); ++it) {
    if (!it->keep || !it->inline_ || it->properties.empty()) continue;
    run.sdt = it->id;
    if (!it->properties_given) {
      run.sdtPr = it->properties;
      it->properties_given = true;
    }
    return;
  }
}

ContentsReading* contents_reading(const BodyResult& body) { return body.fields ? &body.fields->contents : nullptr; }

}  // namespace quelt::docx

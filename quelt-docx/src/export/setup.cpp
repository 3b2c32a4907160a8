/*
 * Fills the state that the Word writers share and builds the working copy they write from, leaving
 * the `Document` itself unchanged. Style checks come first, because the language lookup depends on
 * their results. The body, notes, headers and footers are then cloned, and passes over the copies
 * number runs, set review marks and turn citations into fields. Bookmark names are gathered last,
 * from the rewritten body. The passes share one walk over the run lists, so a run's number means
 * the same in each of them.
 */
#include "export/setup.hpp"

#include <unordered_set>

#include "cite/cite.hpp"
#include "export/bookmarks.hpp"
#include "export/numbering.hpp"
#include "export/styles.hpp"
#include "keep/keep.hpp"
#include "model/line_factor.hpp"
#include "model/style_ids.hpp"
#include "model/value_texts.hpp"

namespace quelt::docx {

namespace {

// The value of a style's first `w:lang w:val` and of its `w:basedOn`, read from the kept
// element as the file had it.
std::string_view style_value(std::string_view xml, std::string_view element) {
  // Callers pass the element with a trailing space, as in "<w:lang ", so a longer element name
  // starting the same way does not match. From `<w:lang w:val="de-DE"/>` the result is `de-DE`. It
  // is a view into `xml`, and empty where the element or its value is missing.
  const std::size_t at = xml.find(element);
  if (at == std::string_view::npos) return {};
  const std::size_t end = xml.find('>', at);
  const std::string_view tag = xml.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
  const std::size_t value = tag.find(" w:val=\"");
  if (value == std::string_view::npos) return {};
  const std::string_view rest = tag.substr(value + 8);
  return rest.substr(0, rest.find('"'));
}

// Which language each written paragraph style of the file's sets through its chain, where
// it is not the document's: a run the reader gave no language of its own was in the
// document's, and under such a style it would take the style's.
void set_style_languages(DocxExportState& state, const Document& doc) {
  state.documentLanguage = is_language_tag(doc.lang) ? doc.lang : "en-US";
  state.styleLanguages.clear();
  state.runLanguage.clear();
  // Holds views into the document's own strings, so results are copied into strings before they go
  // to the state. Of two entries with one id the first is kept.
  std::map<std::string_view, std::string_view> written;
  for (const auto& [id, xml] : doc.paragraphStyles)
    if ((id == "Normal" && state.ownNormal) ||
        std::find(state.paragraphStyleIds.begin(), state.paragraphStyleIds.end(), id) != state.paragraphStyleIds.end())
      written.emplace(id, xml);
  for (const auto& [id, xml] : written) {
    std::string_view at = id, language;
    // The limit of 16 steps ends a chain that loops, such as A based on B and B based on A.
    // Otherwise the walk stops at the first style that names a language, the nearest one to `id`.
    for (int depth = 0; depth < 16 && language.empty(); ++depth) {
      const auto found = written.find(at);
      if (found == written.end()) {
        // The editor's own styles are based on Normal.
        if (at == "Normal") break;
        // A base that is not among the written styles counts as one of the editor's, so the search
        // goes on at Normal, if the file's Normal is written.
        at = "Normal";
        continue;
      }
      language = style_value(found->second, "<w:lang ");
      const std::string_view based = style_value(found->second, "<w:basedOn ");
      // A style that names no base ends the chain here and does not fall back to Normal.
      if (based.empty() || based == at) break;
      at = based;
    }
    // Tags compare without case: `de-de` under a `de-DE` document is no difference and gets no
    // entry.
    if (is_language_tag(language) && ascii_lower(language) != ascii_lower(state.documentLanguage))
      state.styleLanguages.emplace(std::string(id), std::string(language));
  }
  // Stays empty unless the file's Normal sets a differing language.
  if (state.styleLanguages.contains("Normal")) state.runLanguage = state.documentLanguage;
}

bool runs_cite(const std::vector<Run>& runs) {
  for (const auto& run : runs)
    if (!run.cite.empty()) return true;
  return false;
}

// The export's copy of the notes: note references inside a note are left out (Word
// has no note within a note), the rest copied whole.
std::vector<Run> prepared_note_runs(const Note& note) {
  std::vector<Run> runs;
  runs.reserve(note.runs.size());
  for (const auto& run : note.runs)
    if (run.noteId.empty()) runs.push_back(clone_run(run));
  return runs;
}

// Runs that yield no field keep their citation untouched. For the others, `cite` is replaced by
// the field's form. If the field brings shown text, it replaces the run's text and `citeData`
// stays; if not, the text stays and `citeData` is emptied.
void rewrite_citations(std::vector<Run>& runs, const CitationContext& context) {
  for (Run& run : runs) {
    if (run.cite.empty()) continue;
    auto field = write_zotero_citation_field(context, run);
    if (!field) continue;
    run.cite = std::move(field->cite);
    if (field->shown) {
      run.text = std::move(*field->shown);
    } else {
      run.citeData.clear();
    }
  }
}

}  // namespace

// The visitor may change the runs of a list, but gets no hold on the blocks being walked. Empty
// lists are visited too. Cells and nested blocks recurse, so any depth of tables is covered.
void for_each_run_list(std::vector<Block>& blocks, const std::function<void(std::vector<Run>&)>& visit) {
  for (Block& block : blocks) {
    visit(block.runs);
    for (Item& item : block.items) visit(item.runs);
    for (auto* rows : {&block.head, &block.rows})
      for (auto& row : *rows)
        for (Cell& cell : row) {
          visit(cell.runs);
          for_each_run_list(cell.blocks, visit);
        }
    for_each_run_list(block.blocks, visit);
  }
}

void number_comment_runs(std::vector<Block>& blocks, std::unordered_map<std::string, std::uint64_t>& first,
                         std::unordered_map<std::string, std::uint64_t>& last, std::uint64_t& counter) {
  for_each_run_list(blocks, [&](std::vector<Run>& runs) {
    for (const Run& run : runs) {
      for (const auto& id : run.comments) {
        // The first number stays while the last is overwritten: a comment on runs 4, 5 and 7 ends
        // with first 4 and last 7. Runs without comments are counted as well, which keeps the
        // numbers true positions.
        first.try_emplace(id, counter);
        last[id] = counter;
      }
      ++counter;
    }
  });
}

// Stops at the first hit. A bibliography block counts even when it holds no citing run.
bool block_has_citations(const Block& block) {
  if (block.kind == "bibliography") return true;
  if (runs_cite(block.runs)) return true;
  for (const auto& item : block.items)
    if (runs_cite(item.runs)) return true;
  for (const auto* rows : {&block.head, &block.rows})
    for (const auto& row : *rows)
      for (const auto& cell : row) {
        if (runs_cite(cell.runs)) return true;
        for (const auto& nested : cell.blocks)
          if (block_has_citations(nested)) return true;
      }
  for (const auto& nested : block.blocks)
    if (block_has_citations(nested)) return true;
  return false;
}

// The state keeps pointers into `doc` (`bodyLook`, `keptChanges`), so the document must outlive
// the state's use. Counters and lists are reset here, so nothing from an earlier export carries
// over.
ExportLocals fill_export_state(DocxExportState& state, const Document& doc) {
  ExportLocals locals;

  state.bodyFont = doc.bodyFont;
  state.lineFaces = line_faces_of(doc.fontClasses);
  // Numbering is on only with exactly six entries; a shorter or longer list turns it off.
  state.headingNumberingOn = doc.headingNumbers.size() == 6;
  state.widowControlOff = doc.widowDefault == "off";
  // A document that carries its Word file's own parts is that Word file's.
  state.editorHeaderLook = doc.sourceParts.empty();

  locals.keptTableStyles = check_kept_table_styles(doc.tableStyles);
  remove_builtin_style_entries(locals.keptTableStyles);
  // Filled only after the built-in ids are removed, so it names just the table styles that are
  // kept.
  state.knownStyleIds.clear();
  for (const auto& [id, xml] : locals.keptTableStyles) state.knownStyleIds.push_back(id);
  state.ownNormal = own_normal_style(doc.paragraphStyles).has_value();
  // Null when no look is for "Body"; with several, the last one wins.
  state.bodyLook = nullptr;
  for (const StyleLook& look : doc.looks)
    if (look.style == "Body") state.bodyLook = &look;
  state.paragraphStyleIds.clear();
  for (const auto& [id, xml] : doc.paragraphStyles)
    if (!is_builtin_style_id(id) && is_kept_paragraph_style(id, xml) &&
        std::find(state.paragraphStyleIds.begin(), state.paragraphStyleIds.end(), id) == state.paragraphStyleIds.end())
      state.paragraphStyleIds.push_back(id);
  // Reads `ownNormal` and `paragraphStyleIds`, so both must be set before this call.
  set_style_languages(state, doc);

  auto sets = collect_heading_level_sets(doc);
  state.headingNumIds.clear();
  // Ids follow the order of the sets: the third set gets `kHeadingNumIdBase` + 2.
  for (std::size_t i = 0; i < sets.size(); ++i) state.headingNumIds.push_back(kHeadingNumIdBase + static_cast<std::uint32_t>(i));

  std::vector<ListVariant> variants;
  collect_numbering_instances(doc.blocks, variants);
  for (const auto& furniture : doc.furniture) collect_numbering_instances(furniture.blocks, variants);
  set_list_variants(state, std::move(variants));

  state.headingRestartsUsed = 0;
  state.pictureBullets.clear();
  state.countedListNums.clear();
  state.listRestarts.clear();
  state.headingRestartCount = static_cast<std::uint32_t>(collect_heading_restarts(doc).size());
  state.sectionLineNumbers = write_line_numbering(doc.lineNumbers);
  state.drawingCounter = 0;
  state.keptFragments = clone_shapes(doc.keptFragments);
  state.keptChanges = &doc.keptChanges;
  state.keptCharts = clone_shapes(doc.keptCharts);
  state.chartParts.clear();
  state.chartBytes = 0;
  state.topLevelCall = false;

  locals.page = write_page_size(doc.page);

  // Notes: labels "f:N" and "e:N", and the export's copies of the notes in each list.
  locals.noteLabels = note_names(doc.notes);
  // Any kind other than "foot" lands among the endnotes. Each list keeps the order of `doc.notes`.
  for (const Note& note : doc.notes) {
    Note copy{note.id, note.kind, prepared_note_runs(note)};
    (note.kind == "foot" ? locals.footnotes : locals.endnotes).push_back(std::move(copy));
  }
  locals.blocks = collect_cloned_blocks(doc.blocks, locals.noteLabels);
  // Headers and footers take no note references (Word has none there).
  auto furniture_copy = [&](const std::vector<Furniture>& list) {
    std::vector<Furniture> out;
    for (const auto& f : list) out.push_back(Furniture{f.role, collect_cloned_blocks(f.blocks, {})});
    return out;
  };
  locals.furniture = furniture_copy(doc.furniture);
  // A section without headers or footers still adds an empty list, so positions match those in
  // `doc.sections`.
  for (const auto& section : doc.sections) locals.sectionFurniture.push_back(furniture_copy(section.furniture));
  // Every run list the export writes besides the body: notes, then headers and footers.
  auto other_run_lists = [&](const std::function<void(std::vector<Run>&)>& visit) {
    for (auto* notes : {&locals.footnotes, &locals.endnotes})
      for (Note& note : *notes) visit(note.runs);
    for (Furniture& f : locals.furniture) for_each_run_list(f.blocks, visit);
    for (auto& list : locals.sectionFurniture)
      for (Furniture& f : list) for_each_run_list(f.blocks, visit);
  };

  // Review marks: changes and comment ranges, over the body and then the notes.
  ReviewContext review;
  review.changes = make_change_records(doc.changes);
  locals.comments = number_comments(doc.comments);
  review.comments = &locals.comments;
  // One counter runs through the body and on through the other lists. With 10 runs in the body,
  // the first run after it is number 10, so no two runs share a number.
  std::uint64_t counter = 0;
  number_comment_runs(locals.blocks, review.firstRun, review.lastRun, counter);
  other_run_lists([&](std::vector<Run>& runs) {
    for (const Run& run : runs) {
      for (const auto& id : run.comments) {
        review.firstRun.try_emplace(id, counter);
        review.lastRun[id] = counter;
      }
      ++counter;
    }
  });
  // Starts at 0 again and walks the same lists in the same order, so each run gets the number it
  // had in the comment pass. A pass that added or dropped runs in between would break this.
  std::uint64_t moves = 0;
  auto note_moves = [&](std::vector<Run>& runs) {
    for (const Run& run : runs) note_move_run(run, review, moves++);
  };
  for_each_run_list(locals.blocks, note_moves);
  other_run_lists(note_moves);
  // Marking waits until all runs are numbered, since a comment's last run is known only after the
  // whole walk.
  auto mark = [&](std::vector<Run>& runs) { mark_review_runs(runs, review); };
  for_each_run_list(locals.blocks, mark);
  other_run_lists(mark);

  // Citations become fields wherever they stand.
  CitationContext citations = make_citation_context(doc);
  auto cite = [&](std::vector<Run>& runs) { rewrite_citations(runs, citations); };
  for_each_run_list(locals.blocks, cite);
  other_run_lists(cite);

  // Cross-reference targets, contents bookmarks and the names no kept bookmark may take.
  std::unordered_set<std::string> referenced;
  // The values that runs refer to are gathered from the whole body first, as a reference may stand
  // before its target.
  collect_block_run_values(locals.blocks, referenced);
  state.xrefTargets.clear();
  collect_xref_targets(locals.blocks, referenced, state.xrefTargets);
  state.captionCounters.clear();
  state.tocCounter = kTocBookmarkFirst;
  state.tocWritten.clear();
  std::unordered_set<std::string> toc;
  collect_toc_bookmarks(locals.blocks, toc);
  // Copied here and moved into the state only at the end, so the contents bookmarks are also
  // reserved.
  state.bookmarksInUse = toc;
  for (const auto& [id, target] : state.xrefTargets) {
    state.bookmarksInUse.insert(target.bookmark);
    // A caption reserves three names: for bookmark `x` these are `x`, `x_n` and `x_t`.
    if (target.isCaption) {
      state.bookmarksInUse.insert(target.bookmark + "_n");
      state.bookmarksInUse.insert(target.bookmark + "_t");
    }
  }
  state.bookmarkCounter = kKeptBookmarkBase;
  state.tocBookmarks = std::move(toc);

  // Only the body decides this; citations in notes, headers or footers do not set `citing`.
  for (const Block& block : locals.blocks)
    if (block_has_citations(block)) {
      locals.citing = true;
      break;
    }
  return locals;
}

}  // namespace quelt::docx

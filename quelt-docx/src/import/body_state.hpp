// The body reader's state: what the parts read before the body lend it, the records of
// the open paragraph, list, table and text box, and the one `BodyState` that the loop
// (import/body) owns and every handler of runs, paragraphs, list items, tables, sections,
// drawings, charts, fields and review marks reads and changes; with the few steps they
// all take on it: where a run goes, and what the records made so far hold.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "import/body_result.hpp"
#include "import/chart_reading.hpp"
#include "import/drawing_state.hpp"
#include "import/line_grid.hpp"
#include "import/line_spacing.hpp"
#include "import/list_blocks.hpp"
#include "import/notes.hpp"
#include "import/notices.hpp"
#include "import/numbering.hpp"
#include "import/paragraph_blocks.hpp"
#include "import/properties.hpp"
#include "import/rels.hpp"
#include "import/section_reading.hpp"
#include "import/style_sheet.hpp"
#include "import/toc_values.hpp"
#include "model/model.hpp"
#include "quelt-container/src/zip.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

inline constexpr std::size_t kMaxNumberedRecords = 20000;
inline constexpr std::uint64_t kMaxBodyRecordBytes = 2ull << 30;

// What the parts read before the body lend the body reader.
struct BodyInputs {
  std::string_view path;  // for the error sentence
  const container::ZipArchive* package = nullptr;
  std::string_view main_part;  // the part being read: no picture of it is one

  const StyleSheet* sheet = nullptr;
  NumberingDefs* numbering = nullptr;  // its counters advance
  const RelTargets* document_rels = nullptr;
  const RelTargets* numbering_rels = nullptr;
  // Block style -> the Word paragraph style chosen for it.
  const std::unordered_map<std::string, std::string>* chosen_styles = nullptr;
  BodyDefaults body;                // the document's body font and size
  // The font and size runs in table cells may leave out (`table_text_defaults`).
  BodyDefaults table;
  LineSetting body_line_spacing;    // of the Body look; a multiple of 1 when none
  LineSetting table_line_spacing = LineSetting::multiple(1.0f);  // of the Table look, the same
  NoteTable* notes = nullptr;       // emptied as the body places notes
  std::shared_ptr<CitationReading> citations;  // what the notes' citation fields found, if any
  // The ids of the Word table styles the document keeps for a save.
  const std::vector<std::string>* kept_table_style_ids = nullptr;
  std::uint64_t record_budget = kMaxBodyRecordBytes;
  const ContentTypes* content_types = nullptr;  // charts: the content types of their parts
  // What every drawing of the main part shares, read once from the main part's own
  // relationships; none: only the part's root namespaces.
  std::shared_ptr<DrawingContext> drawing;
};

// ---- Paragraphs -----------------------------------------------------------------------

struct OpenParagraph {
  std::string style_id;  // w:pStyle, "" when none
  ParagraphState state;  // its runs, its own w:pPr (`props`), bookmarks, prefix length
  RunProps mark;         // the w:rPr of the paragraph mark
  std::string mark_change;  // the change the paragraph mark is in (inserted, deleted, moved), or ""
  bool holds_object = false;  // a drawing, picture, object, alternate content, field or column break
  bool section_break = false;  // a w:sectPr in its w:pPr
  std::optional<CaptionMark> caption;  // fields: where its caption number field ended
};

// ---- Lists ----------------------------------------------------------------------------

// The hang of the first item of each level of a list (outer optional: such an item
// exists), which later items of the level are compared with.
using FirstHangs = std::array<std::optional<std::optional<float>>, 9>;

struct PendingList {
  std::string num_id;
  std::string list_format;  // w:numFmt of level 0
  std::int64_t start = 1;
  std::vector<std::int64_t> level_starts;  // a first item on a deeper level: what its levels show
  bool ordered = false;
  std::vector<Item> items;
  FirstHangs first_hangs;
  // Deeper levels that items of other definitions brought in (pandoc writes each nested
  // level as a list of its own): (level, numId), first come first kept.
  std::vector<std::pair<std::uint32_t, std::string>> joined_levels;
  std::string last_num_id;  // of the last item
  bool last_auto_after = false;  // the last item's space after is Word's automatic one
  std::uint32_t source_end = 0;  // the body child of its last item, plus one
};

// ---- Tables ---------------------------------------------------------------------------

enum class VMerge : std::uint8_t { None, Restart, Continue };

// Where a vertical merge began in a grid column.
struct MergeTarget {
  std::uint64_t row = 0;
  bool head = false;
  std::size_t cell = 0;
};

// A table at depths 2 to 8, kept as rows of text cells.
struct NestedTable {
  std::vector<std::vector<Cell>> rows;
  std::vector<Cell> current_row;
  std::vector<std::pair<std::size_t, Block>> inner_blocks;  // deeper tables, at their run positions
  std::size_t runs_at_table_start = 0;
  std::size_t runs_at_cell_start = 0;
  bool in_textbox = false;  // its paragraphs went to a text box: it adds no table
};

// The open top-level table. Widths, heights, indents and margins are twips.
struct TableState {
  // Rows being built.
  std::vector<std::vector<Cell>> head_rows;
  std::vector<std::vector<Cell>> body_rows;
  std::vector<Cell> current_row;
  std::uint64_t rows_done = 0;
  bool row_open = false;
  bool cell_open = false;
  bool header_row = false;
  std::uint32_t column = 0;
  std::uint32_t grid_after = 0;
  // The current cell.
  std::vector<Run> cell_runs;  // all its text, paragraphs separated by line breaks
  std::vector<PendingParagraph> cell_entries;
  std::size_t runs_at_paragraph_end = 0;
  std::vector<std::size_t> cell_page_breaks;  // where in cell_runs a page break stands
  std::uint32_t paragraphs_in_cell = 0;
  std::optional<std::string> cell_align;
  std::uint32_t grid_span = 1;
  VMerge vmerge = VMerge::None;
  std::optional<std::uint32_t> cell_width;
  std::string cell_shade;
  std::string cell_valign;
  std::array<std::string, 6> cell_borders;
  std::array<std::int32_t, 4> cell_margins{-1, -1, -1, -1};
  bool no_wrap = false;
  bool hide_mark = false;
  std::string cell_text_direction;
  std::vector<std::string> cell_kept;
  std::string cell_rev;  // tracked changes kept as read (Cell::rev)
  // Merging and widths.
  std::unordered_map<std::uint32_t, MergeTarget> merge_targets;
  std::vector<std::uint32_t> grid_cols;
  std::vector<CellWidth> first_row_widths;
  // Rows.
  std::uint32_t row_height = 0;
  bool row_exact = false;
  bool row_cant_split = false;
  std::vector<std::string> row_kept;
  std::vector<std::uint32_t> row_heights;
  std::vector<std::uint32_t> row_exact_rows;
  std::vector<std::uint32_t> row_no_split_rows;
  std::vector<RowKept> row_kept_pairs;
  std::string row_rev;
  std::vector<std::vector<SdtLayer>> row_sdt;
  // The table.
  std::string table_width;
  std::int32_t table_indent = 0;
  std::string table_layout;
  std::optional<std::uint32_t> table_look;
  std::vector<TextPair> table_float;
  std::string table_caption;
  std::string table_description;
  bool table_rtl = false;
  std::string table_style_id;
  std::array<std::string, 6> table_borders;
  std::string first_border_colour;
  bool visible_border_seen = false;
  bool no_border_seen = false;
  std::array<std::int32_t, 4> table_cell_margins{-1, -1, -1, -1};
  std::vector<std::string> table_kept;
  std::string table_rev;
  bool in_table_borders = false;
  bool in_table_cell_margins = false;
  // Tables open inside the current top-level cell.
  std::vector<NestedTable> nested_tables;
  std::size_t cells = 0;  // made so far, nested ones included
  // Where in cell_runs a table nested past the depth limit began: its lines end there.
  std::size_t too_deep_from = 0;
};

TableState new_table_state();

// A table whose cell holds the open one: kept aside while the inner table is read with the
// same reader, so that the inner one keeps its merges, heights and paragraphs' looks.
struct OuterTable {
  TableState table;
  bool in_textbox = false;
  std::uint32_t textbox_depth = 0;
};

// A run look resolved once: the properties it was made from, and the look with its link
// and with a symbol font taken off it (its text is mapped instead).
struct LookEntry {
  bool used = false;
  bool in_cell = false;
  std::string para_style;
  OwnRunProps own;
  std::optional<std::string> link;
  Run look;
  std::string symbol_font;
};

// ---- Text boxes and alternate content -------------------------------------------------

// What a text box saves of the paragraph that holds it.
struct SavedParagraph {
  OpenParagraph paragraph;
  OwnRunProps run_props;
  bool in_paragraph = false;
  bool in_ppr = false;
  bool in_rpr = false;
  bool in_run = false;
  bool in_text = false;
  std::vector<Block> paragraph_blocks;
};

struct AlternateFrame {
  std::uint64_t shapes = 0;
  std::uint64_t drawings = 0;
};

// ---- The reader's state ----------------------------------------------------------------

struct BodyState {
  BodyState(const BodyInputs& inputs, ImportCounts& counts, std::string_view text)
      : in(inputs), counts(counts), text(text), reader(text) {}

  const BodyInputs& in;
  ImportCounts& counts;
  std::string_view text;
  XmlReader reader;

  // The sections' line grids, where the reader is (the last end tag's offset), and
  // whether each paragraph style snaps to the grid.
  std::vector<GridSection> grids;
  std::size_t at = 0;
  std::unordered_map<std::string, bool> style_snaps;

  // Output.
  std::vector<Block> body_blocks;
  std::vector<Block> paragraph_blocks;  // placed by the open paragraph, emitted with it
  std::vector<std::size_t> picture_slots;
  // For each of `paragraph_blocks`, how many page breaks of its paragraph come before it, where
  // its place among the runs is known (a picture in line with no text around it); else none.
  std::vector<std::optional<std::size_t>> block_breaks;
  std::vector<Note> notes;  // placed, in the order of their first reference

  // Paragraph and run.
  OpenParagraph paragraph;
  OwnRunProps run_props;  // the open w:r's w:rPr and w:rStyle
  int run_look = -1;       // its entry in `looks`, found at its first text; -1 before
  // The looks resolved last: most runs repeat the properties of a run before them.
  std::array<LookEntry, 16> looks;
  std::size_t next_look = 0;
  bool in_paragraph = false;
  bool in_ppr = false;
  bool in_section = false;  // inside a w:sectPr (of the body or of a paragraph)
  bool in_rpr = false;
  bool in_run = false;
  bool in_text = false;
  bool in_instr = false;
  bool in_field_data = false;
  bool title_seen = false;

  // The last body paragraph with a top or bottom border: Word draws one box around a run of
  // paragraphs whose borders and indents agree, so the next such paragraph joins it.
  struct BorderRun {
    bool top = false, bottom = false;
    std::optional<float> left, right;
    std::optional<std::string> key;
    std::string style;
    std::size_t at = 0;       // its block in body_blocks
    bool rule_after = false;  // the rule of its bottom border follows it
    bool moved_after = false; // and holds the paragraph's space after
  };
  std::optional<BorderRun> border_run;
  // The last body paragraph's Word style, whether it leaves out spacing beside paragraphs of
  // its own style (w:contextualSpacing), and its block.
  struct LastParagraph {
    std::string style;
    bool contextual = false;
    std::size_t at = 0;
    bool item = false;  // a list item: the last item of the list at `at` (pending while the list is)
  };
  std::optional<LastParagraph> last_paragraph;

  // Lists.
  std::optional<PendingList> pending_list;
  // The body's children as the reader meets them: each block is stamped with the last
  // one it took from (`Block::sourceTo`), so that a save can give unedited blocks back
  // as they came.
  struct BodyChildren {
    std::size_t depth = 0;    // w:body's depth once it is open
    std::uint32_t count = 0;  // children met so far; the open one is count - 1
    std::size_t mark = 0;     // body_blocks' size when the open child began
    bool open = false;
    bool content = false;  // a paragraph, table or control, not a marker between them
  } children;
  std::vector<NumberedRecord> numbered_records;
  // Picture bullets by w:numId, each read from the package once.
  std::unordered_map<std::string, std::optional<BulletPicture>> picture_bullets;

  // Tables.
  std::optional<TableState> table;
  // The open table's depth below the state `table` reads it with: 1 in one of its own cells,
  // more in a table read as rows of text (inside a text box, or past the depth limit).
  std::uint32_t table_depth = 0;
  // The tables around `table`, outermost first.
  std::vector<OuterTable> outer_tables;
  bool table_in_textbox = false;  // the open top-level table stands in a text box
  bool in_cell_props = false;
  bool in_row_props = false;
  bool in_exceptions = false;
  bool in_cell_margins = false;
  bool in_cell_borders = false;

  // Text boxes.
  std::uint32_t textbox_depth = 0;
  std::vector<SavedParagraph> textbox_stack;
  std::vector<Block> textbox_blocks;
  std::vector<Block> after_paragraph_blocks;
  FirstHangs textbox_list_hangs;  // of the last list of the open text box

  // Alternate content.
  std::uint32_t fallback_depth = 0;
  std::size_t fallback_start = 0;
  std::vector<AlternateFrame> alternate_frames;
  std::vector<bool> choice_taken;
  // Whether the choices passed over so far needed chartEx; none once a choice was taken.
  std::optional<bool> chartex_choice;
  // A fallback read because its choice was passed over: whether it holds a picture, what
  // the choice needed, and the reader depth inside it.
  struct FallbackTrack {
    bool picture = false;
    bool chartex = false;
    std::size_t depth = 0;
  };
  std::optional<FallbackTrack> fallback_track;

  // Review, links and fields (import/review, import/fields).
  std::optional<std::string> change_id;
  bool in_deletion = false;
  std::vector<Change> changes;
  std::vector<std::string> open_comments;
  // Review: the revisions open here, innermost last (a deletion inside an insertion
  // resumes the insertion when it ends), the kind of each id of `changes`, and the comment ids some
  // run already carries.
  std::vector<std::pair<std::string, bool>> open_changes;
  std::unordered_map<std::string, bool> change_kinds;  // id -> a deletion
  std::vector<std::string> kept_changes;  // changes of a look kept as read (`Document::keptChanges`)
  // The move ranges open here: (range w:id, w:name), those of text moved away and of text
  // moved to; a move takes the name of the innermost range of its side.
  std::vector<std::pair<std::string, std::string>> open_moves_from, open_moves_to;
  std::unordered_set<std::string> commented_ids;
  std::optional<std::string> link;
  // Open fields and content controls; while either is open every run is stamped and
  // merged through `push_run_merging`.
  std::uint32_t open_fields = 0;
  std::uint32_t open_controls = 0;

  // Drawings and sections.
  std::uint64_t shape_count = 0;
  std::uint64_t drawing_count = 0;
  std::vector<std::size_t> column_breaks;  // body positions of column breaks
  std::vector<std::size_t> breaks_before;  // body positions of the breaks a paragraph's own page-break-before made

  // The editor's block style of each Word paragraph style met (the sheet keeps the
  // styles' own looks).
  std::unordered_map<std::string, std::string> block_style_cache;

  // Budget of the records made.
  std::uint64_t record_bytes = 0;
  bool over_budget = false;

  // Sections: the w:sectPr records read so far (import/sections, import/furniture).
  SectionReading sections;

  // Fields, links, bookmarks and content controls: their reader's own state (fields/).
  std::shared_ptr<FieldReading> fields;
  // Drawings: anchors, pending sizes, picture parts read once (the shape module's).
  DrawingState drawing;
  // Text boxes: the box depth the open top-level table started at; its cells take the
  // paragraphs of that depth, so a table in a text box stays a table (drawings).
  std::uint32_t table_textbox_depth = 0;
  // Charts: the kept-chart budget and a chartEx chart waiting for its picture (import/charts).
  ChartReading charts;
  // Citations: the works found and the import's time (cite/).
  std::shared_ptr<CitationReading> citations;
};

// ---- Shared by the handlers --------------------------------------------------------------

// The elements the loop knows, by qualified name.
enum class BodyTag : std::uint8_t {
  Other,
  // Paragraphs and runs.
  P, PPr, PStyle, R, RPr, RStyle, T, DelText, Tab, Br, Sym, NoBreakHyphen, SoftHyphen, Ruby, FootnoteReference,
  EndnoteReference,
  // Alternate content and equations.
  AlternateContent, Choice, Fallback, OMath, OMathPara,
  // Fields, links, content controls.
  FldSimple, FldChar, InstrText, DelInstrText, FldData, FfData, Hyperlink, BookmarkStart, BookmarkEnd, Sdt, SdtPr,
  DocPartObj,
  // Drawings.
  Drawing, Pict, Object, DrawingPart, VmlShape, TxbxContent,
  // Tables.
  Tbl, TblStyle, TblW, TblJc, TblInd, TblLayout, TblLook, TblBorders, TblCellMar, TblCellSpacing, TblOverlap, TblpPr,
  TblCaption, TblDescription, BidiVisual, TblPrEx, GridCol, Tr, TrPr, TrHeight, CantSplit, TblHeader, GridBefore,
  GridAfter, CnfStyle, Tc, TcPr, TcW, GridSpan, VMergeTag, VAlign, TcBorders, TcMar, Shd, NoWrap, HideMark,
  TextDirection, Top, Left, Bottom, Right, InsideH, InsideV, Tl2br, Tr2bl,
  // Review.
  Ins, Del, MoveFrom, MoveTo, MoveRange, CommentRangeStart, CommentRangeEnd, CommentReference,
  // Sections.
  SectPr, SectionPart,
};

// Where new runs go: the open cell while a table is open outside text boxes, else the
// open paragraph.
std::vector<Run>& run_target(BodyState& s);
bool in_table_cell(const BodyState& s);
// The open table's depth counted from the body (0: none), tables read aside included.
inline std::size_t table_body_depth(const BodyState& s) { return s.outer_tables.size() + s.table_depth; }
// Appends without merging, counting the record.
void push_run(BodyState& s, Run run);
void count_record(BodyState& s, std::uint64_t bytes);
}  // namespace quelt::docx

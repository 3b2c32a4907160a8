/*
 * Turns the start and end events of a Word table's elements into a table Block. What a cell, row
 * or table states gathers in the open TableState (with a few "inside this element" flags on
 * BodyState) until its own end event moves it into a Cell, a row or the Block, so events must
 * arrive in document order. A finished paragraph is kept twice, as flat runs in cell_runs and as
 * an entry in cell_entries, and the cell's end picks the form that loses nothing. A table straight
 * in a cell of the open one is read just as fully, with the outer state parked on outer_tables.
 * Other inner tables take a simpler path through NestedTable, which holds their cells' content and
 * no properties.
 */
#include "import/tables.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "import/line_spacing.hpp"
#include "import/list_items.hpp"
#include "import/list_numbers.hpp"
#include "import/state.hpp"
#include "import/paragraph_blocks.hpp"
#include "import/paragraph_facts.hpp"
#include "import/record_filters.hpp"
#include "import/runs.hpp"
#include "import/theme.hpp"
#include "keep/keep.hpp"
#include "model/value_texts.hpp"
#include "model/values.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

using enum BodyTag;

// A missing attribute and an unreadable number both come back as nullopt, so each caller names its
// own default: 1 for a span, 0 for skipped grid columns.
std::optional<std::uint32_t> u32_attr(const XmlEvent& e, std::string_view name) {
  const auto text = attr_value(e, name);
  return text ? parse_u32_owned(*text) : std::nullopt;
}

// A length in twips, also one given with its unit ("0.5in").
std::optional<std::uint32_t> twips_u32_attr(const XmlEvent& e, std::string_view name) {
  // "0.5in" comes back as 720.
  const auto text = attr_value(e, name);
  const auto n = text ? whole_twips(*text) : std::nullopt;
  // Checked before the cast: a negative or oversized length counts as absent and would otherwise
  // wrap to some other width.
  if (!n || *n < 0 || *n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

// A margin edge: w:w in twips when w:type is absent or "dxa" and 0 <= w:w <= 31680.
std::int32_t margin_value(const XmlEvent& e) {
  // -1 stands for "not stated", because 0 is a real margin. cell_end and finished_table copy
  // margins only when some edge is 0 or more, and the unstated edges of such a set stay -1. The
  // upper limit of 31680 twips is 22 inches.
  if (!is_dxa_or_absent(attr_value(e, "w:type"))) return -1;
  const auto w = attr_value(e, "w:w");
  const auto n = w ? whole_twips(*w) : std::nullopt;
  return n && *n >= 0 && *n <= 31680 ? static_cast<std::int32_t>(*n) : -1;
}

// The slot of an edge in the border and margin arrays: top 0, left 1, bottom 2, and 3 for a tag
// not named here. Slots 4 and 5 depend on the owner: for a table they are the inner horizontal and
// vertical lines, for a cell the two diagonals. Whoever reads a six-entry border list must know
// which of the two it came from.
std::size_t edge_index(BodyTag tag, bool cell_borders) {
  switch (tag) {
    case Top:
      return 0;
    case Left:
      return 1;
    case Bottom:
      return 2;
    case InsideH:
      return cell_borders ? 3 : 4;
    case InsideV:
      return cell_borders ? 3 : 5;
    case Tl2br:
      return cell_borders ? 4 : 3;
    case Tr2bl:
      return cell_borders ? 5 : 3;
    default:
      return 3;
  }
}

// Relies on the order of BodyTag: a tag added between Top and Tr2bl would be sent to edge() as a
// border or margin.
bool is_edge(BodyTag tag) { return tag >= Top && tag <= Tr2bl; }

// "pct:N" from a percentage width: "50%" is 2500, "5000" is 5000 (fiftieths).
std::optional<std::string> pct_width(const XmlEvent& e) {
  if (attr_value(e, "w:type") != "pct") return std::nullopt;
  const auto w = attr_value(e, "w:w");
  if (!w) return std::nullopt;
  std::int64_t fiftieths = 0;
  if (w->ends_with('%')) {
    const auto number = parse_f64_text(trim_white_space(std::string_view(*w).substr(0, w->size() - 1)));
    if (!number || !std::isfinite(*number)) return std::nullopt;
    // Fiftieths of a percent, rounded: "33.3%" gives 33.3 * 50 = 1665 and so "pct:1665".
    const double scaled = std::round(*number * 50.0);
    // Casting a double outside the 64-bit range is undefined behaviour, so huge values are pinned
    // to the ends first; the range check below then refuses them.
    if (scaled >= 9.2e18) {
      fiftieths = std::numeric_limits<std::int64_t>::max();
    } else if (scaled <= -9.2e18) {
      fiftieths = std::numeric_limits<std::int64_t>::min();
    } else {
      fiftieths = static_cast<std::int64_t>(scaled);
    }
  } else {
    const auto n = parse_i64_owned(*w);
    if (!n) return std::nullopt;
    fiftieths = *n;
  }
  // 10000 fiftieths are 200 percent. Zero, negative and larger widths give no width, and the
  // caller leaves the table's width as it was.
  if (fiftieths < 1 || fiftieths > 10000) return std::nullopt;
  return "pct:" + std::to_string(fiftieths);
}

// The hexadecimal w:val gives the starting bits, then each named attribute that is present sets or
// clears its own. With w:val="04A0" (first row 0x20, first column 0x80, no vertical bands 0x400)
// and w:noVBand="0" the result is 0xA0. An absent attribute leaves its bit as w:val had it.
void read_table_look(TableState& t, const XmlEvent& e) {
  std::uint32_t v = 0;
  bool set = false;
  if (const auto val = attr_value(e, "w:val")) {
    // A value over 16 bits or not hexadecimal is passed over, and the named attributes then start
    // from 0.
    if (const auto n = parse_hex_u32_owned(*val); n && *n < 0x10000) {
      v = *n;
      set = true;
    }
  }
  static constexpr std::pair<std::string_view, std::uint32_t> kBits[] = {
      {"w:firstRow", 0x20}, {"w:lastRow", 0x40}, {"w:firstColumn", 0x80},
      {"w:lastColumn", 0x100}, {"w:noHBand", 0x200}, {"w:noVBand", 0x400},
  };
  for (const auto& [name, bit] : kBits) {
    const auto value = attr_value(e, name);
    if (!value) continue;
    if (*value == "1" || *value == "true" || *value == "on") {
      v |= bit;
    } else {
      v &= ~bit;
    }
    set = true;
  }
  // An element with nothing readable in it must not replace the look by 0, since 0 is itself a
  // look: every option off.
  if (set) t.table_look = v;
}

// Replaces the whole table_float list, so a caller has to pass the pairs it wants to keep along
// with the new ones.
void keep_float_pairs(TableState& t, std::vector<TextPair> pairs) {
  std::vector<TextPair> out;
  for (TextPair& pair : pairs) {
    if (is_valid_float_attribute(pair.first, pair.second)) out.push_back(std::move(pair));
  }
  t.table_float = std::move(out);
}

// The position (w:tblpPr) and the overlap setting are two elements that share one list of pairs.
// Each branch carries over what the other wrote, so the result holds both whichever comes first.
void read_float(TableState& t, const XmlEvent& e, BodyTag tag) {
  std::vector<TextPair> pairs;
  if (tag == TblpPr) {
    static constexpr std::string_view kNames[] = {"leftFromText", "rightFromText", "topFromText", "bottomFromText",
                                                  "vertAnchor",   "horzAnchor",    "tblpXSpec",   "tblpX",
                                                  "tblpYSpec",    "tblpY"};
    for (std::string_view name : kNames) {
      if (auto value = attr_value(e, "w:" + std::string(name))) pairs.emplace_back(std::string(name), std::move(*value));
    }
    for (const TextPair& pair : t.table_float) {
      if (pair.first == "overlap") pairs.push_back(pair);
    }
  } else {
    pairs = t.table_float;
    pairs.emplace_back("overlap", attr_value(e, "w:val").value_or(""));
  }
  keep_float_pairs(t, std::move(pairs));
}

// Records the edge itself and, beside it, three facts for settle_table_borders: whether an edge
// said "none", whether one is visible, and the colour of the first visible one. They let a table
// whose edges are not kept one by one still get a single border colour.
void read_table_border(TableState& t, const XmlEvent& e, BodyTag tag) {
  t.table_borders[edge_index(tag, false)] = border_spec(e);
  const auto val = attr_value(e, "w:val");
  // A border without w:val counts as no border.
  if (!val || *val == "none" || *val == "nil") {
    t.no_border_seen = true;
    return;
  }
  t.visible_border_seen = true;
  // The first visible edge in file order decides; later edges do not change the colour.
  if (t.first_border_colour.empty()) {
    auto colour = attr_value(e, "w:color");
    // A theme colour goes before w:color when both are there. A colour that is absent or refused
    // by keep_hex_colour becomes black.
    if (auto themed = themed_colour(import_theme(), e, kThemedLine)) colour = std::move(themed);
    t.first_border_colour = colour && keep_hex_colour(colour) ? *colour : std::string("000000");
  }
}

// The table properties of w:tblPr (and w:tblStyle anywhere).
void table_property(BodyState& s, TableState& t, const XmlEvent& e, BodyTag tag, bool empty) {
  if (tag == TblStyle) {
    t.table_style_id = attr_value(e, "w:val").value_or("");
    return;
  }
  // w:tblPrEx restates table properties for a single row. Letting them through would change the
  // whole table, so everything in it but the style id above is passed over.
  if (s.in_exceptions) return;
  const bool in_cell = s.in_cell_props;
  switch (tag) {
    case TblW:
      if (in_cell) return;
      if (auto width = pct_width(e)) t.table_width = std::move(*width);
      return;
    case TblInd: {
      if (in_cell) return;
      // Reset first, so that an indent of another type, or one outside -2880 to 14400 twips (2
      // inches out to 10 inches in), ends as 0 and not as an earlier value.
      t.table_indent = 0;
      if (!is_dxa_or_absent(attr_value(e, "w:type"))) return;
      const auto w = attr_value(e, "w:w");
      const auto n = w ? whole_twips(*w) : std::nullopt;
      if (n && *n >= -2880 && *n <= 14400) t.table_indent = static_cast<std::int32_t>(*n);
      return;
    }
    case TblLayout:
      if (attr_value(e, "w:type") == "fixed") t.table_layout = "fixed";
      return;
    case TblLook:
      read_table_look(t, e);
      return;
    case BidiVisual:
      t.table_rtl = on_off_value(attr_value(e, "w:val"));
      return;
    case TblCaption:
      if (!in_cell) t.table_caption = clip_to_1000_chars(attr_value(e, "w:val").value_or(""));
      return;
    case TblDescription:
      if (!in_cell) t.table_description = clip_to_1000_chars(attr_value(e, "w:val").value_or(""));
      return;
    case TblpPr:
    case TblOverlap:
      read_float(t, e, tag);
      return;
    case TblBorders:
      // An empty element sends no end event that would clear the flag, and later edges would be
      // taken for table borders. The same holds for every "in" flag set under !empty.
      if (!empty) t.in_table_borders = true;
      return;
    case TblCellMar:
      if (!empty) t.in_table_cell_margins = true;
      return;
    case TblJc:
      // Only the table's own; a row's w:jc is not kept.
      if (in_cell || s.in_row_props) return;
      read_kept_properties(e, KeptPlace::Table, t.table_kept);
      return;
    case TblCellSpacing:
      if (in_cell) return;
      // w:tblCellSpacing may stand in the row's properties or the table's; in_row_props tells
      // which list it belongs to.
      read_kept_properties(e, s.in_row_props ? KeptPlace::Row : KeptPlace::Table,
                           s.in_row_props ? t.row_kept : t.table_kept);
      return;
    default:
      return;
  }
}

// What is read here belongs to the open row; row_end files it under the row's index and clears it
// for the next.
void row_property(BodyState& s, TableState& t, const XmlEvent& e, BodyTag tag) {
  switch (tag) {
    case TrHeight: {
      const auto h = twips_u32_attr(e, "w:val");
      // A height of 0, an unreadable one or one over 22 inches means "no height", stored as 0, and
      // then "exact" goes too, as it has nothing to fix.
      if (h && *h >= 1 && *h <= 31680) {
        t.row_height = *h;
        t.row_exact = attr_value(e, "w:hRule") == "exact";
      } else {
        t.row_height = 0;
        t.row_exact = false;
      }
      return;
    }
    case CantSplit:
      if (!s.in_cell_props) t.row_cant_split = on_off_value(attr_value(e, "w:val"));
      return;
    case CnfStyle:
      // w:cnfStyle occurs in paragraph, cell and row properties alike. The paragraph's is not the
      // table's to keep, and the other two are told apart by in_cell_props.
      if (s.in_ppr) return;
      if (s.in_cell_props) {
        read_kept_properties(e, KeptPlace::Cell, t.cell_kept);
      } else {
        read_kept_properties(e, KeptPlace::Row, t.row_kept);
      }
      return;
    default:
      return;
  }
}

void cell_property(BodyState& s, TableState& t, const XmlEvent& e, BodyTag tag, bool empty) {
  switch (tag) {
    case Shd: {
      // Paragraphs and runs in the cell have a w:shd of their own; without this test their shading
      // would colour the cell.
      if (!s.in_cell_props) return;
      // A dotted pattern shows as its mix; stripes and crosses are not drawn.
      if (auto shade = shading_colour(import_theme(), e)) t.cell_shade = std::move(*shade);
      return;
    }
    case VAlign: {
      if (!s.in_cell_props) return;
      const auto val = attr_value(e, "w:val");
      // "center" and "bottom" are kept; "top", an unknown value or none become the empty string,
      // so cells at the top compare equal in cell_end however the file says it.
      t.cell_valign = val == "center" || val == "bottom" ? *val : std::string();
      return;
    }
    case NoWrap:
      if (s.in_cell_props) t.no_wrap = on_off_value(attr_value(e, "w:val"));
      return;
    case HideMark:
      if (s.in_cell_props) t.hide_mark = on_off_value(attr_value(e, "w:val"));
      return;
    case TextDirection:
      if (s.in_cell_props) t.cell_text_direction = keep_cell_text_direction(attr_value(e, "w:val")).value_or("");
      return;
    case TcBorders:
      if (s.in_cell_props && !empty) s.in_cell_borders = true;
      return;
    case TcMar:
      if (s.in_cell_props && !empty) s.in_cell_margins = true;
      return;
    default:
      return;
  }
}

// One set of edge tags serves four containers, and the open one decides where the value goes. The
// cell's are asked first, as the nearest to the edge.
void edge(BodyState& s, TableState& t, const XmlEvent& e, BodyTag tag) {
  if (s.in_cell_borders) {
    t.cell_borders[edge_index(tag, true)] = border_spec(e);
  } else if (s.in_cell_margins) {
    // edge_index goes up to 5, but margins have four entries; the minimum keeps the write inside
    // the array.
    t.cell_margins[std::min<std::size_t>(edge_index(tag, false), 3)] = margin_value(e);
  } else if (t.in_table_borders && !s.in_exceptions) {
    read_table_border(t, e, tag);
  } else if (t.in_table_cell_margins && !s.in_exceptions) {
    t.table_cell_margins[std::min<std::size_t>(edge_index(tag, false), 3)] = margin_value(e);
  }
}

Cell plain_cell(std::uint32_t colspan) {
  Cell cell;
  cell.colspan = colspan;
  cell.rowspan = 1;
  return cell;
}

// Clears only what the cells build up. Height, "cannot split", kept properties, changes and the
// columns skipped at the end are cleared by row_end, so a new field of that kind needs its reset
// there.
void row_start(BodyState& s, TableState& t, bool empty) {
  t.current_row.clear();
  t.header_row = false;
  t.column = 0;
  t.row_open = !empty;
  (void)s;
}

// Puts back every per-cell value, or a cell without properties would take its left neighbour's.
// cell_page_breaks and nested_tables hold positions in cell_runs and must be emptied together with
// it. The cell's width is not reset here but in cell_end, once it has been used.
void cell_start(TableState& t, bool empty) {
  t.cell_entries.clear();
  t.runs_at_paragraph_end = 0;
  t.paragraphs_in_cell = 0;
  t.nested_tables.clear();
  t.cell_runs.clear();
  t.cell_page_breaks.clear();
  t.cell_align.reset();
  t.cell_shade.clear();
  t.cell_valign.clear();
  t.no_wrap = false;
  t.hide_mark = false;
  t.cell_text_direction.clear();
  t.cell_kept.clear();
  t.cell_rev.clear();
  t.cell_borders = {};
  t.cell_margins = {-1, -1, -1, -1};
  t.grid_span = 1;
  t.vmerge = VMerge::None;
  t.cell_open = !empty;
}

// Whether a cell must hold blocks. Plain runs can hold one paragraph with no look of its own; a
// second paragraph, or anything runs cannot carry (a list number, tabs, indents, spacing, a
// heading style), asks for blocks. A single paragraph with 6 points after it becomes a block,
// while the same one with 0 stays runs. A cell without entries stays runs as well.
bool takes_block_form(const std::vector<PendingParagraph>& entries) {
  std::size_t paragraphs = 0;
  for (const PendingParagraph& entry : entries) {
    const auto* c = std::get_if<ListCandidate>(&entry);
    // An entry that is no ListCandidate is a finished block, a chart or an inner table, which runs
    // cannot hold.
    if (!c) return true;
    ++paragraphs;
    if (c->numId || !c->tabs.empty() || !c->kept.empty() || c->rtl || !c->sdt.empty()) return true;
    if (c->outline && *c->outline <= 8 && any_run_with_text_or_math(c->runs)) return true;
    if (!c->style.empty() || !c->bodyLineHeight.empty()) return true;
    // Word adds the space before a cell's first paragraph and after its last to the row: only
    // a paragraph block holds it.
    if (c->bodyBeforePt > 0.05f || c->bodyAfterPt > 0.05f) return true;
    // So do its indents and shading, which the cell's own look does not give.
    if (std::fabs(c->indentLeftTw) >= 12 || std::fabs(c->indentRightTw) >= 12 || !c->shade.empty()) return true;
    // 0.6 points are 12 twips, the same limit as for the indents above; less counts as none.
    if (c->firstLinePt && std::fabs(*c->firstLinePt) >= 0.6f) return true;
  }
  return paragraphs >= 2;
}

// A header row keeps its own shading, but not the editor's own header shade, which its save
// writes into a header row that has none.
std::string own_shade(const TableState& t) {
  // Upper case serves the comparison alone: "eef1f7" gives no shade in a header row, while a body
  // row, or any other shade, keeps the text as the file had it.
  std::string upper = t.cell_shade;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return t.header_row && upper == "EEF1F7" ? std::string() : t.cell_shade;
}

// Closes the cell in three steps: choose runs or blocks, advance the grid column, then either fold
// the cell into the one above it (a continued vertical merge) or append it to the current row. It
// takes cell_runs and cell_entries away, so nothing can read them after it.
void cell_end(BodyState& s, TableState& t) {
  t.cell_open = false;
  // Only the break that stands for the last paragraph's end goes: a break the file ends the
  // paragraph with is an empty line of the cell in Word.
  const bool ends_paragraph = t.runs_at_paragraph_end != 0 && t.runs_at_paragraph_end == t.cell_runs.size();
  std::vector<Run> runs = std::exchange(t.cell_runs, {});
  if (ends_paragraph && !runs.empty() && runs.back().br) runs.pop_back();
  std::vector<PendingParagraph> entries = std::exchange(t.cell_entries, {});
  t.paragraphs_in_cell = 0;

  Cell content;
  if (takes_block_form(entries)) {
    // True when every entry is a paragraph without a list number; one chart, inner table or list
    // item makes it false.
    const bool all_plain = std::all_of(entries.begin(), entries.end(), [](const PendingParagraph& e) {
      const auto* c = std::get_if<ListCandidate>(&e);
      return c && !c->numId;
    });
    content.blocks = build_list_blocks(std::move(entries), *s.in.numbering, all_plain);
    count_record(s, content.blocks.size() * sizeof(Block));
  } else {
    content.runs = std::move(runs);
  }

  // The grid column the cell begins in, not its index in the row: vertical merges are matched by
  // it. The sum below stops at the largest value instead of wrapping round to a low column.
  const std::uint32_t c = t.column;
  const std::uint32_t span = t.grid_span;
  t.column = c > std::numeric_limits<std::uint32_t>::max() - span ? std::numeric_limits<std::uint32_t>::max() : c + span;
  // Just the first row's widths are collected, as a fallback for the column widths. rows_done
  // rises in row_end, so it is still 0 for all cells of that row.
  if (t.rows_done == 0) t.first_row_widths.push_back(CellWidth{span, t.cell_width});
  t.cell_width.reset();

  const bool any_border = std::any_of(t.cell_borders.begin(), t.cell_borders.end(), [](auto& b) { return !b.empty(); });
  // The list has four entries, or six when a diagonal is set; a cell without borders gets an empty
  // list.
  const bool six = !t.cell_borders[4].empty() || !t.cell_borders[5].empty();
  std::vector<std::string> borders;
  if (any_border) borders.assign(t.cell_borders.begin(), t.cell_borders.begin() + (six ? 6 : 4));

  // Looks for the cell that began the merge in this grid column. The origin must be in the same
  // part, head or body, because its row number counts within that part. When none fits, the code
  // falls through and the cell stands on its own, so its content is not lost.
  if (t.vmerge == VMerge::Continue) {
    const auto target = t.merge_targets.find(c);
    if (target != t.merge_targets.end() && target->second.head == t.header_row) {
      auto& rows = target->second.head ? t.head_rows : t.body_rows;
      if (target->second.row < rows.size() && target->second.cell < rows[target->second.row].size()) {
        Cell& origin = rows[target->second.row][target->second.cell];
        // The rows below the origin are numbered from rowspan: the first continued row makes it 2
        // and takes index 0 in the "under" lists, the next makes it 3 and takes index 1.
        origin.rowspan = std::max<std::uint32_t>(origin.rowspan, 1) + 1;
        if (any_border) {
          const std::size_t at = origin.rowspan - 2;
          // Rows passed over because they had no borders get empty entries, so that each index
          // still means its row.
          if (origin.underBorders.size() <= at) origin.underBorders.resize(at + 1);
          origin.underBorders[at] = borders;
        }
        // Word lays the merged cell out by its first row's alignment; a row below that says
        // another keeps it, so that the file goes back as it came.
        if (t.cell_valign != origin.valign || !origin.underValign.empty()) {
          const std::size_t at = origin.rowspan - 2;
          // Rows that agreed with the origin were not written, so they are filled in with its
          // value now. With an origin of "center", a first row below of "center" and a second of
          // "bottom", nothing is stored at first, then index 0 gets "center" and index 1 "bottom".
          // Once the list exists, every further row is written, equal or not.
          if (origin.underValign.size() < at) origin.underValign.resize(at, origin.valign);
          origin.underValign.resize(at + 1);
          origin.underValign[at] = t.cell_valign;
        }
        // So does its shading: Word writes a merged cell's on each of its rows, but a file
        // whose rows below state none (or another) goes back saying so.
        if (const std::string shade = own_shade(t); shade != origin.shade || !origin.underShade.empty()) {
          const std::size_t at = origin.rowspan - 2;
          if (origin.underShade.size() < at) origin.underShade.resize(at, origin.shade);
          origin.underShade.resize(at + 1);
          origin.underShade[at] = shade;
        }
        if (!content.runs.empty()) {
          // The break keeps the texts of the merged rows on separate lines.
          if (!origin.runs.empty()) origin.runs.push_back(new_break_run());
          for (Run& r : content.runs) origin.runs.push_back(std::move(r));
        }
        t.cell_margins = {-1, -1, -1, -1};
        return;
      }
    }
  }
  // Past the limit a cell is dropped, but its column was already counted, so the grid position
  // stays right. An inner table takes over the count and hands it back, so the limit covers the
  // table and those read inside it together.
  if (t.cells >= kMaxTableCells) return;
  ++t.cells;
  Cell cell = std::move(content);
  // "left" goes round keep_alignment because cell_paragraph_end sets it on purpose, for a left
  // paragraph under a style that aligns otherwise.
  cell.align = t.cell_align == "left" ? std::string("left") : keep_alignment(t.cell_align).value_or("");
  cell.shade = own_shade(t);
  cell.valign = t.cell_valign;
  cell.noWrap = t.no_wrap;
  cell.hideMark = t.hide_mark;
  cell.textDirection = t.cell_text_direction;
  cell.kept = join_kept(t.cell_kept);
  cell.rev = std::move(t.cell_rev);
  cell.borders = std::move(borders);
  if (std::any_of(t.cell_margins.begin(), t.cell_margins.end(), [](std::int32_t m) { return m >= 0; })) {
    cell.margins.assign(t.cell_margins.begin(), t.cell_margins.end());
  }
  cell.head = t.header_row;
  cell.colspan = span;
  cell.rowspan = 1;
  t.cell_margins = {-1, -1, -1, -1};
  count_record(s, sizeof(Cell));
  t.current_row.push_back(std::move(cell));
  if (t.vmerge == VMerge::Restart) {
    // The row is not stored until row_end, so the present size of its part is the index it will
    // get there.
    const std::uint64_t row = t.header_row ? t.head_rows.size() : t.body_rows.size();
    // The key is the grid column, the stored cell an index in the row, and the two differ. After a
    // filler for two skipped columns, the first real cell has column 2 but index 1.
    t.merge_targets[c] = MergeTarget{row, t.header_row, t.current_row.size() - 1};
  } else {
    // An ordinary cell ends the merge above it; otherwise a later continued cell in this column
    // would join an origin that is no longer its neighbour.
    t.merge_targets.erase(c);
  }
}

// Files the finished row: its properties under its index, its cells under head or body. The index
// is the size of row_heights, so it must be taken before this row's height is pushed.
void row_end(TableState& t) {
  // The columns skipped at the end become a filler cell, which can be added only now, after the
  // last real cell.
  if (t.grid_after != 0) {
    Cell filler = plain_cell(t.grid_after);
    filler.ragged = "after";
    t.current_row.push_back(std::move(filler));
  }
  t.grid_after = 0;
  t.row_open = false;
  // One entry per finished row, empty unless something fills it; finished_table passes the list on
  // only if some entry is not empty.
  t.row_sdt.emplace_back();
  ++t.rows_done;
  const auto row_index = static_cast<std::uint32_t>(std::min<std::size_t>(t.row_heights.size(), UINT32_MAX));
  if (!t.row_kept.empty()) {
    t.row_kept_pairs.emplace_back(row_index, join_kept(t.row_kept));
    t.row_kept.clear();
  }
  // The row's changes ride on its first cell.
  if (!t.row_rev.empty() && !t.current_row.empty()) t.current_row.front().rev += t.row_rev;
  t.row_rev.clear();
  if (t.row_cant_split) t.row_no_split_rows.push_back(row_index);
  if (t.row_exact) t.row_exact_rows.push_back(row_index);
  // Pushed even when 0, so that position n in the list stays row n.
  t.row_heights.push_back(t.row_height);
  t.row_cant_split = false;
  t.row_exact = false;
  t.row_height = 0;
  std::vector<Cell> row = std::exchange(t.current_row, {});
  const bool all_head = std::all_of(row.begin(), row.end(), [](const Cell& c) { return c.head; });
  if (t.header_row || (t.head_rows.empty() && t.body_rows.empty() && all_head)) {
    t.head_rows.push_back(std::move(row));
  } else {
    t.body_rows.push_back(std::move(row));
  }
}

// A cell on the simple path has no run list of its own: its runs are the part of the outer cell's
// cell_runs added since the cell began. They are cloned, because the flat list goes on holding
// them.
void nested_cell_end(BodyState& s, TableState& t) {
  if (t.nested_tables.empty()) return;
  NestedTable& n = t.nested_tables.back();
  const std::size_t b = t.cell_runs.size();
  // cell_runs can have been shortened since the cell began, when trailing breaks were taken off;
  // the minimum keeps the range from running backwards.
  const std::size_t a = std::min(n.runs_at_cell_start, b);
  Cell cell = plain_cell(1);
  if (n.inner_blocks.empty()) {
    cell.runs = clone_run_range(t.cell_runs, a, b);
  } else {
    // Puts text and deeper tables back in reading order. With the cell starting at run 4, a table
    // at position 6 and 9 runs in all, the blocks are a paragraph of runs 4 and 5, the table, and
    // a paragraph of runs 6 to 8. Empty stretches make no paragraph.
    std::size_t from = a;
    for (auto& [position, block] : n.inner_blocks) {
      auto runs = clone_run_range(t.cell_runs, from, position);
      if (!runs.empty()) cell.blocks.push_back(new_body_paragraph(std::move(runs)));
      cell.blocks.push_back(std::move(block));
      from = position;
    }
    auto runs = clone_run_range(t.cell_runs, from, b);
    if (!runs.empty()) cell.blocks.push_back(new_body_paragraph(std::move(runs)));
    n.inner_blocks.clear();
  }
  count_record(s, sizeof(Cell) + cell.runs.size() * sizeof(Run) + cell.blocks.size() * sizeof(Block));
  if (t.cells < kMaxTableCells) {
    ++t.cells;
    n.current_row.push_back(std::move(cell));
  }
}

// Must run before table_depth is lowered: depth 2 means a table directly inside the one being
// read, 3 or more a table inside such a table.
void nested_table_end(BodyState& s, TableState& t) {
  const std::uint32_t depth = s.table_depth;
  if (t.nested_tables.empty()) return;
  NestedTable n = std::move(t.nested_tables.back());
  t.nested_tables.pop_back();
  // The deeper table's text goes out of the flat list, as it will stand in the block; left there,
  // the cell around it would show it twice.
  if (depth >= 3) t.cell_runs.resize(std::min(t.cell_runs.size(), n.runs_at_table_start));
  // No block is made here, and at depth 2 the table's text stays in the outer cell as plain runs.
  if (n.rows.empty() || n.in_textbox) return;
  Block block = kind_block("table");
  block.borderColor = "none";
  block.rows = std::move(n.rows);
  count_record(s, sizeof(Block));
  if (depth == 2) {
    // At depth 2 the block becomes an entry of the open cell. Deeper, it waits in the parent's
    // inner_blocks with its position among the runs, for nested_cell_end to place.
    t.cell_entries.emplace_back(std::move(block));
  } else if (!t.nested_tables.empty()) {
    t.nested_tables.back().inner_blocks.emplace_back(n.runs_at_table_start, std::move(block));
  }
}

std::size_t body_depth(const BodyState& s) { return table_body_depth(s); }

void table_start(BodyState& s) {
  // A table in a cell of the open one (not in a text box there) is read as a table of its
  // own; the outer one waits aside until it ends.
  if (s.table_depth == 1 && s.table && s.table->cell_open && s.textbox_depth == s.table_textbox_depth &&
      body_depth(s) < kMaxTableDepth) {
    const std::size_t cells = s.table->cells;
    // table_depth stays at 1 while the inner table is read. That is what sends its rows, cells and
    // properties down the same full path as a top table's, so no depth test here may take depth 1
    // to mean the outermost table.
    s.outer_tables.push_back(OuterTable{std::move(*s.table), s.table_in_textbox, s.table_textbox_depth});
    s.table = new_table_state();
    s.table->cells = cells;
    s.table_in_textbox = false;
    s.table_textbox_depth = s.textbox_depth;
    return;
  }
  // The simple path, for a table the branch above did not take, such as one in a text box inside a
  // cell.
  if (s.table_depth >= 1 && body_depth(s) <= 7 && s.table) {
    NestedTable n;
    n.runs_at_table_start = s.table->cell_runs.size();
    n.in_textbox = s.textbox_depth > s.table_textbox_depth;
    s.table->nested_tables.push_back(std::move(n));
  }
  const std::uint32_t old_depth = s.table_depth;
  if (s.table_depth < std::numeric_limits<std::uint32_t>::max()) ++s.table_depth;
  if (body_depth(s) > kMaxTableDepth) {
    ++s.counts.too_deep_tables;
    // Marks where the first table past the limit starts among the runs; its text goes on as lines
    // of the cell, and its end trims back no further than this mark. Tables deeper still leave the
    // mark alone.
    if (body_depth(s) == kMaxTableDepth + 1 && s.table) s.table->too_deep_from = s.table->cell_runs.size();
    return;
  }
  if (old_depth == 0) {
    // Paragraphs still waiting as a list must reach the body first, or they would end up behind
    // the table.
    flush_pending_list(s);
    s.table = new_table_state();
    s.table_in_textbox = s.textbox_depth > 0;
    s.table_textbox_depth = s.textbox_depth;
  }
}

// The table block of a finished table's state.
Block finished_table(BodyState& s, TableState& t) {
  std::vector<const std::vector<Cell>*> rows;
  for (const auto& row : t.head_rows) rows.push_back(&row);
  for (const auto& row : t.body_rows) rows.push_back(&row);
  // Counted over head and body rows together, since both share one grid.
  const std::size_t columns = table_grid_column_count(rows);
  std::vector<std::uint32_t> widths = table_column_widths(t.grid_cols, t.first_row_widths);

  Block block = kind_block("table");
  // Widths are stored only when there is one for each column. Otherwise the table goes without
  // them, and the mismatch is counted when it would show.
  if (widths.size() == columns) {
    block.colWidths = std::move(widths);
  } else if (t.grid_cols.size() >= 2) {
    const auto [lo, hi] = std::minmax_element(t.grid_cols.begin(), t.grid_cols.end());
    // Counted when the widest column is more than a tenth wider than the narrowest: 2000 and 3000
    // count, as 3000 is over 2200, but 2400 and 2500 do not, as 2500 is under 2640.
    if (static_cast<float>(*hi) > 1.1f * static_cast<float>(*lo)) ++s.counts.width_mismatch_tables;
  }
  const bool kept_style = !t.table_style_id.empty() && s.in.kept_table_style_ids &&
                          std::find(s.in.kept_table_style_ids->begin(), s.in.kept_table_style_ids->end(),
                                    t.table_style_id) != s.in.kept_table_style_ids->end();
  settle_table_borders(t, kept_style, block);
  // The pointers in `rows` lead into these vectors and must not be used from here on.
  block.head = std::move(t.head_rows);
  block.rows = std::move(t.body_rows);
  const bool any_height = std::any_of(t.row_heights.begin(), t.row_heights.end(), [](std::uint32_t h) { return h; });
  // If no row states a height, neither the list of zeros nor the exact rows are stored.
  if (any_height) {
    block.rowHeights = std::move(t.row_heights);
    block.rowExact = std::move(t.row_exact_rows);
  }
  block.rowNoSplit = std::move(t.row_no_split_rows);
  block.rowKept = std::move(t.row_kept_pairs);
  // The table's changes ride on its first cell.
  auto& first_rows = !block.head.empty() ? block.head : block.rows;
  if (!t.table_rev.empty() && !first_rows.empty() && !first_rows.front().empty())
    first_rows.front().front().rev.insert(0, t.table_rev);
  if (std::any_of(t.row_sdt.begin(), t.row_sdt.end(), [](const auto& layers) { return !layers.empty(); })) {
    block.rowSdt = std::move(t.row_sdt);
  }
  block.tableIndent = t.table_indent;
  block.tableWidth = std::move(t.table_width);
  block.tableLayout = std::move(t.table_layout);
  block.tableLook = t.table_look;
  block.tableFloat = std::move(t.table_float);
  block.tableCaption = std::move(t.table_caption);
  block.tableDescription = std::move(t.table_description);
  block.tableRtl = t.table_rtl;
  if (std::any_of(t.table_cell_margins.begin(), t.table_cell_margins.end(), [](std::int32_t m) { return m >= 0; })) {
    block.cellMargins.assign(t.table_cell_margins.begin(), t.table_cell_margins.end());
  }
  block.tableKept = join_kept(t.table_kept);
  return block;
}

// The state is moved out and s.table emptied before the block is handed on, so the body has no
// open table when it receives it.
void top_table_end(BodyState& s) {
  TableState t = std::move(*s.table);
  s.table.reset();
  s.table_depth = 0;
  s.in_cell_props = s.in_row_props = s.in_exceptions = s.in_cell_margins = s.in_cell_borders = false;
  const bool in_textbox = std::exchange(s.table_in_textbox, false);
  s.table_textbox_depth = 0;
  Block block = finished_table(s, t);
  if (in_textbox) {
    // A table inside a text box stays a table of the box.
    count_record(s, sizeof(Block));
    s.textbox_blocks.push_back(std::move(block));
    return;
  }
  emit_body_block(s, std::move(block));
}


// A table read inside a cell of the one around it becomes a block of that cell.
void inner_table_end(BodyState& s) {
  // Order matters: the inner state is moved out, then the outer one put back, and only then is the
  // block built, so that it lands in the outer table's open cell. That entry alone makes the cell
  // take block form.
  TableState t = std::move(*s.table);
  OuterTable outer = std::move(s.outer_tables.back());
  s.outer_tables.pop_back();
  s.table = std::move(outer.table);
  // Hands the running cell count back, with the inner table's cells in it.
  s.table->cells = t.cells;
  s.table_in_textbox = outer.in_textbox;
  s.table_textbox_depth = outer.textbox_depth;
  s.table_depth = 1;
  s.in_cell_props = s.in_row_props = s.in_exceptions = s.in_cell_margins = s.in_cell_borders = false;
  if (t.head_rows.empty() && t.body_rows.empty()) return;
  Block block = finished_table(s, t);
  count_record(s, sizeof(Block));
  s.table->cell_entries.emplace_back(std::move(block));
}

}  // namespace

// With a kept style and stated borders, all six edges go over as they are. Otherwise one colour
// speaks for the table: the first visible border's; "none" when the file says so or names no
// style; black when the style id contains "grid", as "TableGrid" does. For any other style the
// block's border colour stays as it was.
void settle_table_borders(const TableState& t, bool kept_style, Block& block) {
  const std::string& style = t.table_style_id;
  const bool any_border = std::any_of(t.table_borders.begin(), t.table_borders.end(), [](auto& b) { return !b.empty(); });
  if (kept_style && any_border) {
    block.tableBorders.assign(t.table_borders.begin(), t.table_borders.end());
    block.tableStyle = style;
    return;
  }
  if (kept_style) block.tableStyle = style;
  if (t.visible_border_seen) {
    block.borderColor = t.first_border_colour;
  } else if (t.no_border_seen || style.empty()) {
    block.borderColor = "none";
  } else if (ascii_lower(style).find("grid") != std::string::npos) {
    block.borderColor = "000000";
    // Notes that the black line was inferred from the kept style and not stated by the table
    // itself.
    if (kept_style) block.tableStyleBorder = "000000";
  }
}

void table_element_start(BodyState& s, const XmlEvent& e, BodyTag tag, bool empty) {
  if (tag == Tbl) {
    table_start(s);
    if (empty) table_element_end(s, Tbl);
    return;
  }
  // Some of these tags, such as w:shd, also occur outside tables, where there is nothing to fill.
  if (!s.table) return;
  TableState& t = *s.table;
  const std::uint32_t depth = s.table_depth;
  switch (tag) {
    case Tr:
      if (depth <= 1) {
        row_start(s, t, empty);
        if (empty) table_element_end(s, Tr);
      } else if (empty) {
        table_element_end(s, Tr);
      }
      return;
    case Tc:
      if (depth == 1) {
        cell_start(t, empty);
        // An empty cell has no end event, so it is closed at once; it still takes its column.
        if (empty) cell_end(s, t);
      } else if (body_depth(s) <= kMaxTableDepth && !t.nested_tables.empty()) {
        // The start mark from which nested_cell_end cuts this cell's runs.
        t.nested_tables.back().runs_at_cell_start = t.cell_runs.size();
        t.nested_tables.back().inner_blocks.clear();
        if (empty) nested_cell_end(s, t);
      }
      return;
    case TblHeader:
      if (depth <= 1) t.header_row = true;
      return;
    default:
      break;
  }
  // Below this point are properties, read for depth 1 alone. Those of a table on the simple path
  // would otherwise overwrite the open outer cell's or table's.
  if (depth != 1) return;
  switch (tag) {
    case GridCol:
      // An unreadable width still adds a 0, so the columns after it keep their places.
      t.grid_cols.push_back(twips_u32_attr(e, "w:w").value_or(0));
      return;
    case GridSpan: {
      const auto n = u32_attr(e, "w:val");
      // A missing, unreadable or zero span counts as 1, so each cell moves the column on by at
      // least one.
      t.grid_span = std::clamp<std::uint32_t>(n.value_or(1), 1, kMaxSpan);
      return;
    }
    case VMergeTag:
      // w:vMerge without a value means "continue" in Word; only "restart" begins a merge.
      t.vmerge = attr_value(e, "w:val") == "restart" ? VMerge::Restart : VMerge::Continue;
      return;
    case TcW: {
      t.cell_width.reset();
      if (!is_dxa_or_absent(attr_value(e, "w:type"))) return;
      if (const auto w = twips_u32_attr(e, "w:w"); w && *w != 0) t.cell_width = *w;
      return;
    }
    case GridBefore: {
      // Columns skipped before the first cell become a filler. The column moves on by as many, so
      // that the cells after it match vertical merges by their true grid position.
      const auto n = std::min<std::uint32_t>(u32_attr(e, "w:val").value_or(0), kMaxSpan);
      if (n == 0) return;
      Cell filler = plain_cell(n);
      filler.ragged = "before";
      t.current_row.push_back(std::move(filler));
      t.column += n;
      return;
    }
    case GridAfter:
      // Only noted here: the row's properties come before its cells, and the filler belongs after
      // them.
      t.grid_after = std::min<std::uint32_t>(u32_attr(e, "w:val").value_or(0), kMaxSpan);
      return;
    case TcPr:
      if (!empty) s.in_cell_props = true;
      return;
    case TrPr:
      if (!empty) s.in_row_props = true;
      return;
    case TblPrEx:
      if (!empty) s.in_exceptions = true;
      return;
    case TrHeight:
    case CantSplit:
    case CnfStyle:
      row_property(s, t, e, tag);
      return;
    case Shd:
    case VAlign:
    case NoWrap:
    case HideMark:
    case TextDirection:
    case TcBorders:
    case TcMar:
      cell_property(s, t, e, tag, empty);
      return;
    default:
      break;
  }
  // Asked before table_property, which knows no edge tags and would let them pass unread.
  if (is_edge(tag)) {
    edge(s, t, e, tag);
    return;
  }
  table_property(s, t, e, tag, empty);
}

// Mirrors table_element_start and tests the same depths, so that a start and its end take the same
// path. A change to the limits in one has to be made in the other.
void table_element_end(BodyState& s, BodyTag tag) {
  if (tag == Tbl) {
    if (s.table && s.table_depth <= 1) {
      if (s.outer_tables.empty()) top_table_end(s);
      else inner_table_end(s);
    } else {
      // Done while table_depth still counts the table that is ending; it is lowered only
      // afterwards.
      if (s.table && s.table_depth >= 2 && body_depth(s) <= kMaxTableDepth) nested_table_end(s, *s.table);
      if (s.table && body_depth(s) == kMaxTableDepth + 1) {
        // Its lines stand in the cell without the breaks of its last empty paragraphs.
        TableState& t = *s.table;
        while (t.cell_runs.size() > t.too_deep_from && t.cell_runs.back().br) t.cell_runs.pop_back();
        // Runs were just removed, so the mark may lie past the end; cell_end and
        // cell_paragraph_end both measure from it.
        t.runs_at_paragraph_end = std::min(t.runs_at_paragraph_end, t.cell_runs.size());
      }
      if (s.table_depth > 0) --s.table_depth;
    }
    return;
  }
  if (!s.table) return;
  TableState& t = *s.table;
  const std::uint32_t depth = s.table_depth;
  switch (tag) {
    case Tr:
      if (depth <= 1) {
        count_record(s, 3 * sizeof(std::vector<Cell>));
        row_end(t);
      } else if (body_depth(s) <= kMaxTableDepth && !t.nested_tables.empty()) {
        NestedTable& n = t.nested_tables.back();
        if (!n.current_row.empty()) n.rows.push_back(std::exchange(n.current_row, {}));
      }
      return;
    case Tc:
      if (depth <= 1) {
        cell_end(s, t);
      } else if (body_depth(s) <= kMaxTableDepth) {
        nested_cell_end(s, t);
      }
      return;
    case TcPr:
      s.in_cell_props = false;
      s.in_cell_margins = false;
      s.in_cell_borders = false;
      return;
    case TrPr:
      s.in_row_props = false;
      return;
    case TblPrEx:
      s.in_exceptions = false;
      return;
    case TblBorders:
      t.in_table_borders = false;
      return;
    case TblCellMar:
      t.in_table_cell_margins = false;
      return;
    case TcBorders:
      s.in_cell_borders = false;
      return;
    case TcMar:
      s.in_cell_margins = false;
      return;
    default:
      return;
  }
}

// Closes one paragraph of a cell. Its own runs are those in cell_runs after runs_at_paragraph_end,
// so everything that reads them comes before the break and the new mark at the end. In a fully
// read table it also adds the paragraph to cell_entries with its look, for cell_end to choose
// from.
void cell_paragraph_end(BodyState& s, bool empty) {
  // Charts of the paragraph stand in the cell before what the paragraph holds in line.
  std::vector<Block> charts;
  for (Block& block : s.paragraph_blocks)
    if (block.kind == "chart") charts.push_back(std::move(block));
  s.paragraph_blocks.clear();
  s.picture_slots.clear();
  s.drawing.slot_effects.clear();
  TableState& t = *s.table;
  ParagraphState& own_state = s.paragraph.state;
  if (s.table_depth == 1 && (!own_state.openBookmarks.empty() || !own_state.bookmarkRanges.empty())) {
    // The paragraph's bookmarks go on its own runs, the last of the cell's.
    const auto from = static_cast<std::ptrdiff_t>(std::min(t.runs_at_paragraph_end, t.cell_runs.size()));
    // The paragraph's runs are lifted out into a list of their own and put back after marking, so
    // that the bookmarks cannot fall on an earlier paragraph of the cell.
    std::vector<Run> tail(std::make_move_iterator(t.cell_runs.begin() + from), std::make_move_iterator(t.cell_runs.end()));
    t.cell_runs.erase(t.cell_runs.begin() + from, t.cell_runs.end());
    mark_paragraph_bookmarks(tail, own_state);
    own_state.openBookmarks.clear();
    own_state.bookmarkRanges.clear();
    for (Run& run : tail) t.cell_runs.push_back(std::move(run));
  }
  // A page break a cell's paragraph ends with breaks no line there: only a line break is an
  // empty line of the cell.
  while (!t.cell_page_breaks.empty() && t.cell_page_breaks.back() + 1 == t.cell_runs.size() &&
         t.cell_runs.size() > t.runs_at_paragraph_end && t.cell_runs.back().br) {
    // Both lists shrink together, as cell_page_breaks holds positions in cell_runs: with 5 runs, a
    // last position of 4 means that the final run is the page break.
    t.cell_runs.pop_back();
    t.cell_page_breaks.pop_back();
  }
  ParagraphFacts f = paragraph_basics(s);
  // A left paragraph under a centred or justified style says so: empty, the cell would
  // take the style's alignment when written back.
  const std::string jc = f.left_over_style ? std::string("left") : f.effective.align.value_or("");
  // The cell's first paragraph decides, even when its alignment is the empty string; later ones
  // find the value set.
  if (!t.cell_align) t.cell_align = jc;
  // Word numbers the lists in cells in document order, on the same counters as the body's.
  std::optional<std::int64_t> shown;
  std::optional<ListNumber> number;
  // An empty paragraph takes no number. The numbering stands outside the depth test below, so that
  // list items in simply read inner tables are numbered too.
  if (f.num_id && !empty) {
    const std::vector<Run> own(t.cell_runs.begin() + static_cast<std::ptrdiff_t>(std::min(t.runs_at_paragraph_end, t.cell_runs.size())),
                               t.cell_runs.end());
    number = list_number_text(*s.in.numbering, f.ilvl, *f.num_id, paragraph_number_language(own, document_language()));
  }
  if (number) shown = counted_number(*s.in.numbering, *f.num_id, f.ilvl);
  std::vector<std::int64_t> level_starts;
  if (number && f.ilvl > 0) level_starts = continued_level_starts(*s.in.numbering, *f.num_id, f.ilvl);

  // Deeper paragraphs make no entry: their text reaches its cell as a range of cell_runs.
  if (s.table_depth == 1) {
    const ParaProps& own = s.paragraph.state.props;
    ListCandidate c;
    // The paragraph's own runs, breaks it ends with and all: Word draws each as a line.
    const auto from = static_cast<std::ptrdiff_t>(std::min(t.runs_at_paragraph_end, t.cell_runs.size()));
    c.runs.assign(t.cell_runs.begin() + from, t.cell_runs.end());
    count_record(s, c.runs.size() * sizeof(Run));
    c.numId = f.num_id;
    c.ilvl = f.ilvl;
    c.shown = shown;
    c.level_starts = std::move(level_starts);
    const bool has_text = any_run_with_text_or_math(c.runs);
    if (f.num_id && f.level) {
      c.spacing = paragraph_spacing_values(own, f.effective, c.runs, s.in.body.font, f.ilvl, f.level->left_twips,
                                           s.in.body_line_spacing);
    }
    c.align = jc;
    // A line other than the Table look's is the paragraph's own, and makes the cell a block cell.
    const LineSetting line = f.effective.line_spacing.is_set() ? f.effective.line_spacing : LineSetting::multiple(1.0f);
    // An unset line spacing was taken as single, so a plain paragraph differs only where the Table
    // look has another line.
    if (!(line == s.in.table_line_spacing)) c.bodyLineHeight = line_height_text(s.in.body.font, line);
    c.bodyBeforePt = f.effective.space_before.value_or(0);
    c.bodyAfterPt = f.effective.space_after.value_or(0);
    c.rtl = f.effective.bidi.value_or(false);
    c.indentLeftTw = f.effective.indent_left.value_or(0.0f);
    c.indentRightTw = f.effective.indent_right.value_or(0.0f);
    // An indent that is not finite or is over 22 inches is treated as none.
    if (!std::isfinite(c.indentLeftTw) || std::fabs(c.indentLeftTw) > 31680) c.indentLeftTw = 0;
    if (!std::isfinite(c.indentRightTw)) c.indentRightTw = 0;
    // Said even where none: the Body style the cell's paragraph is written in may have one.
    c.firstLinePt = f.effective.first_line && std::isfinite(*f.effective.first_line) ? *f.effective.first_line : 0.0f;
    c.shade = f.effective.shade.value_or("");
    c.keepNext = f.effective.keep_next.value_or(false);
    c.keepLines = f.effective.keep_lines.value_or(false);
    c.noWidowControl = f.effective.widow_control == false;
    // A list item's tabs are worked out from its own, its style's and its level's; any other
    // paragraph takes those already in its effective properties.
    c.tabs = f.num_id ? resolve_paragraph_tabs(own, *s.in.sheet, s.paragraph.style_id, f.level ? &f.level->para : nullptr)
                      : collect_tab_stops(f.effective.tabs);
    // Not these two: a cell's paragraph is not written with them, and they alone would make it a block.
    std::vector<std::string> cell_kept = own.kept;
    remove_kept_entries_named(cell_kept, "widowControl");
    remove_kept_entries_named(cell_kept, "contextualSpacing");
    c.kept = join_kept(cell_kept);
    if (own.outline_level && has_text && !f.num_id) c.outline = own.outline_level;
    // A heading keeps its style in a cell as it does in the body; a numbered one is a
    // heading with its number in front, as in the body, not a list item without its style.
    if (has_text) {
      const std::string& block_style = paragraph_block_style(s);
      const bool heading = block_style.starts_with("Heading");
      if (heading) c.style = block_style;
      if (heading && f.num_id) {
        if (number && !number->text.empty()) {
          Run prefix = new_run();
          // For the number "2.1" the heading's text begins with "2.1 ", as an ordinary run.
          prefix.text = number->text + " ";
          count_record(s, held_bytes(prefix));
          c.runs.insert(c.runs.begin(), std::move(prefix));
        }
        // Without its list id the paragraph is no longer a list item for cell_end. The outline
        // level is set here because the line above skipped it for numbered paragraphs.
        c.numId.reset();
        c.outline = own.outline_level;
      }
    }
    if (f.num_id && own.outline_level && has_text) ++s.counts.outline_dropped;
    if (empty) {
      // An empty paragraph is a line of the cell all the same, with its spacing.
      const float before = c.bodyBeforePt, after = c.bodyAfterPt;
      // Everything but the spacing goes back to defaults, so an empty paragraph alone does not
      // force block form by its style, shade or tabs.
      c = ListCandidate{};
      c.bodyBeforePt = before;
      c.bodyAfterPt = after;
    }
    for (Block& chart : charts) t.cell_entries.emplace_back(std::move(chart));
    // A paragraph that held only its charts leaves no empty paragraph behind them.
    if (charts.empty() || has_text || std::any_of(c.runs.begin(), c.runs.end(), [](const Run& r) { return r.picture || r.br; })) {
      ++t.paragraphs_in_cell;
      t.cell_entries.emplace_back(std::move(c));
    }
  }
  // The break parts this paragraph from the next in the flat runs. It is pushed after the entry
  // copied its runs, so the entry does not hold it. For a lone paragraph "A" the list is "A" and a
  // break with the mark at 2; cell_end sees the mark equal to the size and removes the break.
  push_run(s, new_break_run());
  t.runs_at_paragraph_end = t.cell_runs.size();
}

}  // namespace quelt::docx

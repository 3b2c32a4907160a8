/*
 * Turns one table block into WordprocessingML text: the rows are first resolved onto a column
 * grid, then the table properties, the grid and the rows are written in the order the format sets.
 * write_table drives the work; its helpers append to the same XmlWriter or return text that goes
 * in raw. A running column index ties cells to widths, and two stacks of open content controls,
 * one for rows and one for the cells of a row, carry state from one write_content_control call to
 * the next. Cells that hold blocks go through write_block, with state.cellParagraph pointing at
 * the block being written.
 */
#include "export/tables.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "anchor/anchor.hpp"
#include "colour/colour.hpp"
#include "export/blocks.hpp"
#include "export/runs.hpp"
#include "export/spacing.hpp"
#include "export/state.hpp"
#include "keep/keep.hpp"
#include "model/table_grid.hpp"
#include "model/value_texts.hpp"
#include "xml/attributes.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {


bool contains(const std::vector<std::uint32_t>& list, std::size_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The position in the list picks the side, so a refused text leaves a gap and the later ones keep
// their sides. Entries past the sixth are ignored. The result is empty when no side was written,
// so no empty wrapper element appears.
std::string write_sides(const std::vector<std::string>& borders, const std::string_view (&sides)[6],
                        std::string_view wrapper) {
  std::string inner;
  XmlWriter x(inner);
  for (std::size_t i = 0; i < borders.size() && i < 6; ++i) {
    const std::string& text = borders[i];
    if (!is_valid_border_spec(text)) continue;
    const std::string name = "w:" + std::string(sides[i]);
    if (text == "nil") {
      x.empty(name, {{"w:val", "nil"}});
      continue;
    }
    // A text such as "single:8:FF0000" has its colons at 6 and 8, which gives the style "single",
    // the size "8" and the colour "FF0000". The size counts eighths of a point, so this line is
    // one point wide. "nil" has no colons to split at and is dealt with above.
    std::size_t a = text.find(':'), b = text.find(':', a + 1);
    const std::string_view spec = text;
    x.empty(name, {{"w:val", spec.substr(0, a)},
                   {"w:sz", spec.substr(a + 1, b - a - 1)},
                   {"w:space", "0"},
                   {"w:color", spec.substr(b + 1)}});
  }
  if (inner.empty()) return {};
  std::string out;
  XmlWriter w(out);
  const std::string element = "w:" + std::string(wrapper);
  w.start(element);
  w.raw(inner);
  w.end(element);
  return out;
}

// Most pairs become attributes of one w:tblpPr, opened only when the first of them turns up, while
// "overlap" is an element of its own that must follow it. Hence the two passes: writing
// w:tblOverlap in the first would put it inside a tag that is still open.
void float_position(XmlWriter& x, const std::vector<TextPair>& pairs) {
  const std::vector<TextPair> attrs = collect_float_attrs(pairs);
  bool any = false;
  for (const auto& [name, value] : attrs) {
    if (name == "overlap") continue;
    if (!any) x.open("w:tblpPr");
    any = true;
    x.attr("w:" + name, value);
  }
  if (any) x.close_empty();
  for (const auto& [name, value] : attrs)
    if (name == "overlap") x.empty("w:tblOverlap", {{"w:val", value}});
}

// With a style of its own, a table that has side-by-side borders and no single colour gets those
// borders as they are, and one whose colour equals the style's border colour gets none, since the
// style draws them already. Otherwise one colour serves all six sides at half a point, "none"
// turns all six off, and a value that is no hex colour writes nothing.
void table_borders(XmlWriter& x, const Block& table, bool own_style) {
  if (own_style) {
    if (!table.tableBorders.empty() && table.borderColor.empty()) {
      x.raw(write_table_borders(table.tableBorders));
      return;
    }
    if (!table.tableStyleBorder.empty() && table.tableStyleBorder == table.borderColor) return;
  }
  const bool nil = table.borderColor == "none";
  if (!nil && !is_hex_colour(table.borderColor)) return;
  x.start("w:tblBorders");
  for (std::string_view side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
    const std::string name = "w:" + std::string(side);
    if (nil) x.empty(name, {{"w:val", "nil"}});
    else x.empty(name, {{"w:val", "single"}, {"w:sz", "4"}, {"w:space", "0"}, {"w:color", table.borderColor}});
  }
  x.end("w:tblBorders");
}

// Writes the look both as the four-digit hex mask and as the separate flags that newer files
// carry. The mask 0x04A0 has bits 5, 7 and 10 set, so firstRow, firstColumn and noVBand are "1"
// and the rest "0". The limit of 65536 keeps the mask to four digits, which also fits the buffer.
void table_look(XmlWriter& x, std::optional<std::uint32_t> look) {
  if (!look || *look >= 65536) return;
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", *look);
  auto bit = [&](int n) { return std::string_view(((*look >> n) & 1u) ? "1" : "0"); };
  x.empty("w:tblLook", {{"w:val", hex},
                        {"w:firstRow", bit(5)},
                        {"w:lastRow", bit(6)},
                        {"w:firstColumn", bit(7)},
                        {"w:lastColumn", bit(8)},
                        {"w:noHBand", bit(9)},
                        {"w:noVBand", bit(10)}});
}

std::string kept(std::string_view tokens, KeptPlace place, std::initializer_list<std::string_view> names) {
  return write_kept(tokens, place, names);
}

// The blocks of one cell, with the block-level content controls of paragraphs.
void cell_blocks(DocxExportState& state, XmlWriter& x, const std::vector<Block>& blocks, ExportRels& rels,
                 MediaList& media, std::int64_t width) {
  // Marks where this cell's output begins, so that the check for a last paragraph below looks at
  // this cell alone and not at what the table wrote before it.
  const std::size_t begin = x.out().size();
  std::string open;
  bool control = false;
  for (const auto& block : blocks) {
    // Neighbouring blocks with the same sdt share one control; a change closes the open one first.
    // Only a paragraph whose properties can be kept opens a control. Where that fails, open stays
    // empty, so the next block with the same sdt gets a try with its own properties.
    if (block.sdt != open) {
      if (control) x.raw(kControlEnd);
      control = false;
      open.clear();
      if (!block.sdt.empty() && block.kind == "p")
        if (auto props = keep_sdt_properties(block.sdtPr)) {
          x.start("w:sdt");
          x.raw(*props);
          x.start("w:sdtContent");
          open = block.sdt;
          control = true;
        }
    }
    // The former pointer is put back after the call, so a table nested in this block does not
    // leave the outer cell's state pointing at an inner block.
    const Block* outer = std::exchange(state.cellParagraph, &block);
    x.raw(write_block(state, block, rels, media, width));
    state.cellParagraph = outer;
  }
  // Word wants a paragraph last in every cell.
  const std::string_view written = std::string_view(x.out()).substr(begin);
  // The paragraph is added before the control is closed, so a control that was opened but got no
  // content holds it.
  if (written.empty() || written.ends_with("</w:tbl>") || written.ends_with("<w:sdtContent>")) x.empty("w:p");
  if (control) x.raw(kControlEnd);
}

// A cell's shading: its own colour, else the editor's header look where it draws one.
void cell_shading(XmlWriter& x, const std::string* shade, bool head_look) {
  // A null pointer and a text that is no hex colour are treated alike: both fall through to the
  // header look, or to no shading.
  if (shade && is_hex_colour(*shade)) x.empty("w:shd", {{"w:val", "clear"}, {"w:color", "auto"}, {"w:fill", *shade}});
  else if (head_look) x.empty("w:shd", {{"w:val", "clear"}, {"w:color", "auto"}, {"w:fill", "EEF1F7"}});
}

void cell_width(XmlWriter& x, std::int64_t width) {
  x.empty("w:tcW", {{"w:w", std::to_string(width)}, {"w:type", "dxa"}});
}

}  // namespace

std::string write_table(DocxExportState& state, const Block& table, ExportRels& rels, MediaList& media, std::int64_t width) {
  // The export measured every table before writing began, so this always lays out.
  std::optional<ResolvedTable> laid_out = resolve_table_spans(table_rows(table));
  if (!laid_out) return {};
  const ResolvedTable& grid = *laid_out;

  std::vector<std::int64_t> widths;
  // The table's own widths count only if there is one for each grid column and none is zero; a
  // partial list is dropped as a whole, because the cell widths below are sums over this vector.
  bool own_widths = table.colWidths.size() == grid.columns &&
                    std::none_of(table.colWidths.begin(), table.colWidths.end(), [](std::uint32_t w) { return w == 0; });
  if (own_widths) {
    widths.assign(table.colWidths.begin(), table.colWidths.end());
  } else {
    // The remainder of the division is dropped: a width of 9360 over 7 columns gives 1337 each,
    // 9359 in all. A negative width becomes zero.
    std::int64_t even = width / static_cast<std::int64_t>(grid.columns);
    widths.assign(grid.columns, even > 0 ? even : 0);
  }

  std::string out;
  XmlWriter x(out);
  bool own_style = !table.tableStyle.empty() && is_known_style_id(state, table);
  std::string_view style = own_style ? std::string_view(table.tableStyle)
                                     : std::string_view(document_has_table_grid(state) ? "QueltTableGrid" : "TableGrid");
  x.start("w:tbl");
  x.start("w:tblPr");
  // From here to the end of w:tblPr the children stand in the sequence the schema fixes, so a new
  // property has to go in at its place and not at the end.
  x.empty("w:tblStyle", {{"w:val", style}});
  float_position(x, table.tableFloat);
  if (table.tableRtl) x.empty("w:bidiVisual");
  // A percentage wins over the column widths. Without one, own widths give their sum, so 2000,
  // 3000 and 4000 make 9000 twentieths of a point, and evenly shared widths leave the total to
  // Word as "auto".
  if (auto pct = parse_pct_value(table.tableWidth)) {
    x.empty("w:tblW", {{"w:w", std::to_string(*pct)}, {"w:type", "pct"}});
  } else if (own_widths) {
    std::int64_t sum = 0;
    for (auto w : widths) sum += w;
    x.empty("w:tblW", {{"w:w", std::to_string(sum)}, {"w:type", "dxa"}});
  } else {
    x.empty("w:tblW", {{"w:w", "0"}, {"w:type", "auto"}});
  }
  x.raw(kept(table.tableKept, KeptPlace::Table, {"jc", "tblCellSpacing"}));
  // The accepted indent runs from two inches to the left to ten inches to the right, at 1440 units
  // to the inch. Zero is left out, and so is a value beyond either end; nothing is clamped.
  if (table.tableIndent != 0 && table.tableIndent >= -2880 && table.tableIndent <= 14400)
    x.empty("w:tblInd", {{"w:w", std::to_string(table.tableIndent)}, {"w:type", "dxa"}});
  table_borders(x, table, own_style);
  if (table.tableLayout == "fixed") x.empty("w:tblLayout", {{"w:type", "fixed"}});
  x.raw(write_cell_margins("w:tblCellMar", table.cellMargins));
  table_look(x, table.tableLook);
  x.raw(write_table_text_property("w:tblCaption", table.tableCaption));
  x.raw(write_table_text_property("w:tblDescription", table.tableDescription));
  // The table's and each row's kept changes ride on their first cell.
  auto first_cell = [&](std::size_t r) -> const Cell* {
    if (r >= grid.rows.size()) return nullptr;
    // A row can start with continuations of cells from above, so this looks for the first entry
    // that is a real cell. The result is null for a row made up of continuations only.
    for (const auto& entry : grid.rows[r])
      if (const auto* cell = std::get_if<const Cell*>(&entry)) return *cell;
    return nullptr;
  };
  const Cell* table_first = first_cell(0);
  // The same kept text is read twice, for the change record that closes w:tblPr and for the one
  // that closes w:tblGrid.
  const std::string table_rev = table_first ? table_first->rev : std::string();
  x.raw(kept_revisions(table_rev, {"w:tblPrChange"}));
  x.end("w:tblPr");
  x.start("w:tblGrid");
  for (auto w : widths) x.empty("w:gridCol", {{"w:w", std::to_string(w)}});
  x.raw(kept_revisions(table_rev, {"w:tblGridChange"}));
  x.end("w:tblGrid");

  // Columns past the end of the grid add nothing: with widths 1000, 2000 and 3000, a span of 5
  // from column 1 gives 5000.
  auto span_width = [&](std::size_t g, std::size_t span) {
    std::int64_t sum = 0;
    for (std::size_t c = g; c < g + span && c < widths.size(); ++c) sum += widths[c];
    return sum;
  };

  const bool editor_look = state.editorHeaderLook;
  // The stack outlives a single row, so following rows with the same layers stay inside one
  // control. row_ids remembers the ids opened anywhere in this table.
  std::vector<std::string> row_stack;
  std::unordered_set<std::string> row_ids;
  static const std::vector<SdtLayer> kNoLayers;
  for (std::size_t r = 0; r < grid.rows.size(); ++r) {
    const auto& entries = grid.rows[r];
    bool header_row = r < table.head.size();
    x.raw(write_content_control(state, row_stack, row_ids, r < table.rowSdt.size() ? table.rowSdt[r] : kNoLayers));

    // first and last bound the entries written as cells. A cell marked ragged at either edge
    // stands for columns the row leaves out and becomes a w:gridBefore or w:gridAfter count
    // instead. The size tests leave at least one entry: with three entries marked at both ends,
    // only the middle one is written, and a lone cell is written even if it is marked.
    std::size_t first = 0, last = entries.size();
    std::uint32_t grid_before = 0, grid_after = 0;
    if (entries.size() >= 2)
      if (auto* cell = std::get_if<const Cell*>(&entries.front()); cell && (*cell)->ragged == "before") {
        grid_before = counted_span((*cell)->colspan);
        first = 1;
      }
    if (!entries.empty() && entries.size() > 1 + (grid_before ? 1 : 0))
      if (auto* cell = std::get_if<const Cell*>(&entries.back()); cell && (*cell)->ragged == "after") {
        grid_after = counted_span((*cell)->colspan);
        last = entries.size() - 1;
      }

    // The row properties are gathered apart, because w:trPr is written only if something was put
    // in it.
    std::string props;
    XmlWriter p(props);
    for (const auto& [index, tokens] : table.rowKept)
      if (index == r) {
        p.raw(kept(tokens, KeptPlace::Row, {"cnfStyle", "tblCellSpacing"}));
        break;
      }
    if (grid_before) {
      p.empty("w:gridBefore", {{"w:val", std::to_string(grid_before)}});
      p.empty("w:wBefore", {{"w:w", std::to_string(span_width(0, std::min<std::size_t>(grid_before, widths.size())))},
                            {"w:type", "dxa"}});
    }
    if (grid_after) {
      // The clamp keeps the unsigned subtraction below from wrapping: with 4 columns and a count
      // of 6, n is 4 and the sum starts at column 0.
      std::size_t n = std::min<std::size_t>(grid_after, widths.size());
      p.empty("w:gridAfter", {{"w:val", std::to_string(grid_after)}});
      p.empty("w:wAfter", {{"w:w", std::to_string(span_width(widths.size() - n, n))}, {"w:type", "dxa"}});
    }
    if (contains(table.rowNoSplit, r)) p.empty("w:cantSplit");
    // Heights from 1 to 31680 twentieths of a point, that is up to 22 inches, are written. A
    // missing entry, a zero or a larger value leaves the row without a stated height.
    if (r < table.rowHeights.size() && table.rowHeights[r] >= 1 && table.rowHeights[r] <= 31680) {
      p.open("w:trHeight");
      p.attr("w:val", std::to_string(table.rowHeights[r]));
      if (contains(table.rowExact, r)) p.attr("w:hRule", "exact");
      p.close_empty();
    }
    if (header_row) p.empty("w:tblHeader");
    if (const Cell* row_first = first_cell(r)) {
      // The insertion and deletion marks must come after the other row properties, and the
      // w:trPrChange record last.
      p.raw(kept_revisions(row_first->rev, {"w:ins", "w:del"}));
      p.raw(kept_revisions(row_first->rev, {"w:trPrChange"}));
    }
    x.start("w:tr");
    if (!props.empty()) {
      x.start("w:trPr");
      x.raw(props);
      x.end("w:trPr");
    }

    std::vector<std::string> cell_stack;
    std::unordered_set<std::string> cell_ids;
    // The grid column where the next cell starts. After one column left out, cells spanning 2 and
    // 1 start at columns 1 and 3. Both branches of the loop must advance it, or the later widths
    // come from the wrong columns.
    std::size_t g = grid_before;
    for (std::size_t e = first; e < last; ++e) {
      const GridEntry& entry = entries[e];
      if (const auto* continuation = std::get_if<GridContinuation>(&entry)) {
        // A placeholder cell carries no layers, so any control still open around the cell before
        // it is closed here.
        x.raw(write_content_control(state, cell_stack, cell_ids, kNoLayers));
        std::uint32_t s = continuation->span;
        x.start("w:tc");
        x.start("w:tcPr");
        cell_width(x, span_width(g, s));
        if (s > 1) x.empty("w:gridSpan", {{"w:val", std::to_string(s)}});
        // Without a value w:vMerge means "continue", which joins this cell to the "restart" cell
        // above it. The two must cover the same columns for Word to merge them, so the span is
        // repeated here too.
        x.empty("w:vMerge");
        if (continuation->borders) x.raw(write_cell_borders(*continuation->borders));
        // The merged cell's shading on each of its rows, as Word writes it, or the row's own
        // where the file gave it another (none where it gave none).
        const std::string* shade = continuation->shade    ? continuation->shade
                                   : continuation->origin ? &continuation->origin->shade
                                                          : nullptr;
        cell_shading(x, shade, editor_look && (header_row || continuation->head));
        // Word states the merged cell's alignment on each of its rows, or the row's own
        // where the file gave it one.
        const std::string* valign = continuation->valign ? continuation->valign
                                    : continuation->origin ? &continuation->origin->valign
                                                           : nullptr;
        if (valign && (*valign == "center" || *valign == "bottom")) x.empty("w:vAlign", {{"w:val", *valign}});
        x.end("w:tcPr");
        // Even a cell hidden by the merge needs a paragraph.
        x.empty("w:p");
        x.end("w:tc");
        g += s;
        continue;
      }
      const Cell& cell = *std::get<const Cell*>(entry);
      x.raw(write_content_control(state, cell_stack, cell_ids, cell.sdtWrap));
      std::uint32_t s = counted_span(cell.colspan);
      std::int64_t width_of_cell = span_width(g, s);
      x.start("w:tc");
      x.start("w:tcPr");
      x.raw(kept(cell.kept, KeptPlace::Cell, {"cnfStyle"}));
      cell_width(x, width_of_cell);
      if (s > 1) x.empty("w:gridSpan", {{"w:val", std::to_string(s)}});
      if (cell.rowspan > 1) x.empty("w:vMerge", {{"w:val", "restart"}});
      x.raw(write_cell_borders(cell.borders));
      // A header row's own shading goes back; the editor's header look only where it has none.
      cell_shading(x, &cell.shade, editor_look && (header_row || cell.head));
      if (cell.noWrap) x.empty("w:noWrap");
      x.raw(write_cell_margins("w:tcMar", cell.margins));
      const std::string& direction = cell.textDirection;
      // Only these directions are passed on; any other text, an empty one included, leaves the
      // cell with the default direction.
      if (direction == "tbRl" || direction == "btLr" || direction == "lrTbV" || direction == "tbRlV" ||
          direction == "tbLrV")
        x.empty("w:textDirection", {{"w:val", direction}});
      if (cell.valign == "center" || cell.valign == "bottom") x.empty("w:vAlign", {{"w:val", cell.valign}});
      if (cell.hideMark) x.empty("w:hideMark");
      x.raw(kept_revisions(cell.rev, {"w:cellIns", "w:cellDel", "w:cellMerge"}));
      x.raw(kept_revisions(cell.rev, {"w:tcPrChange"}));
      x.end("w:tcPr");
      // The width offered to the content is 216 less than the cell but never under 720: a cell of
      // 3000 offers 2784, and one of 800 offers 720 instead of 584.
      std::int64_t inner = std::max<std::int64_t>(width_of_cell - 216, 720);
      // Blocks take precedence over runs; the cell's own runs and alignment are used only when it
      // has no blocks.
      if (!cell.blocks.empty()) {
        cell_blocks(state, x, cell.blocks, rels, media, inner);
      } else {
        x.start("w:p");
        x.start("w:pPr");
        x.empty("w:spacing", {{"w:after", "0"}});
        x.raw(write_justification(cell.align));
        x.end("w:pPr");
        x.raw(write_runs(state, cell.runs, rels, media, inner, editor_look && (header_row || cell.head)));
        x.end("w:p");
      }
      x.end("w:tc");
      g += s;
    }
    // The cell controls have to end inside the row they began in, so they are closed before w:tr
    // ends. The row controls are closed in the same way before w:tbl ends.
    x.raw(write_content_control(state, cell_stack, cell_ids, kNoLayers));
    x.end("w:tr");
  }
  x.raw(write_content_control(state, row_stack, row_ids, kNoLayers));
  x.end("w:tbl");
  // Word joins two tables that stand directly one after the other, so a paragraph without space
  // after it keeps them apart. It also gives a cell that ends in a nested table the paragraph it
  // needs.
  x.start("w:p");
  x.start("w:pPr");
  x.empty("w:spacing", {{"w:after", "0"}});
  x.end("w:pPr");
  x.end("w:p");
  return out;
}

std::string write_table_borders(const std::vector<std::string>& borders) {
  static constexpr std::string_view kSides[6] = {"top", "left", "bottom", "right", "insideH", "insideV"};
  return write_sides(borders, kSides, "tblBorders");
}

// The fifth and sixth texts are the two diagonals here, whereas for a table they are the inner
// horizontal and vertical lines, so the two kinds of list cannot be swapped.
std::string write_cell_borders(const std::vector<std::string>& borders) {
  static constexpr std::string_view kSides[6] = {"top", "left", "bottom", "right", "tl2br", "tr2bl"};
  return write_sides(borders, kSides, "tcBorders");
}

std::string write_table_text_property(std::string_view element, std::string_view text) {
  std::string clipped = clip_to_1000_chars(text);
  if (clipped.empty()) return {};
  std::string out;
  XmlWriter(out).empty(element, {{"w:val", clipped}});
  return out;
}

// Keeps the longest common start of the open stack and the wanted layers, closes the rest from the
// inside out and opens what is missing. With A and B open and A and C wanted, B is closed and C is
// opened inside A.
std::string write_content_control(DocxExportState& state, std::vector<std::string>& stack,
                                  std::unordered_set<std::string>& used, const std::vector<SdtLayer>& layers) {
  std::size_t f = 0;
  while (f < stack.size() && f < layers.size() && stack[f] == layers[f].id) ++f;
  std::string out;
  XmlWriter x(out);
  while (stack.size() > f) {
    x.raw(kControlEnd);
    stack.pop_back();
  }
  for (std::size_t i = f; i < layers.size() && stack.size() < 4; ++i) {
    const SdtLayer& layer = layers[i];
    // A layer that has no id or whose properties cannot be kept stops the loop, so the layers
    // inside it are not opened either. The stack holds just what was really opened, which keeps
    // the closing tags in step.
    if (layer.id.empty()) break;
    auto props = keep_sdt_properties(layer.pr);
    if (!props) break;
    // An id seen before belongs to a control that was closed and is now opened again, as when rows
    // ask for A, then nothing, then A. The second copy gets a fresh number in its w:id if the kept
    // properties have one.
    if (!used.insert(layer.id).second) {
      constexpr std::string_view kId = "<w:id w:val=\"";
      std::size_t at = props->find(kId);
      if (at != std::string::npos) {
        at += kId.size();
        std::size_t quote = props->find('"', at);
        if (quote != std::string::npos) props->replace(at, quote - at, std::to_string(next_sdt_id(state)));
      }
    }
    x.start("w:sdt");
    x.raw(*props);
    x.start("w:sdtContent");
    // The layer's own id goes on the stack, not the fresh number, because the next call compares
    // it with the layers' ids.
    stack.push_back(layer.id);
  }
  return out;
}

}  // namespace quelt::docx

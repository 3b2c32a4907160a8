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

constexpr std::string_view kControlEnd = "</w:sdtContent></w:sdt>";
constexpr std::string_view kHeadShading = "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"EEF1F7\"/>";

// Fresh Word ids for content controls opened a second time in one scope; per thread,
// never reset, saturating.
std::uint32_t next_sdt_id() {
  thread_local std::uint32_t counter = 2000000000u;
  std::uint32_t value = counter;
  if (counter < 4294967295u) ++counter;
  return value;
}

bool contains(const std::vector<std::uint32_t>& list, std::size_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

std::string write_sides(const std::vector<std::string>& borders, const std::string_view (&sides)[6],
                        std::string_view wrapper) {
  std::string inner;
  for (std::size_t i = 0; i < borders.size() && i < 6; ++i) {
    const std::string& text = borders[i];
    if (!is_valid_border_spec(text)) continue;
    if (text == "nil") {
      inner += "<w:" + std::string(sides[i]) + " w:val=\"nil\"/>";
      continue;
    }
    std::size_t a = text.find(':'), b = text.find(':', a + 1);
    inner += "<w:" + std::string(sides[i]) + " w:val=\"" + text.substr(0, a) + "\" w:sz=\"" +
             text.substr(a + 1, b - a - 1) + "\" w:space=\"0\" w:color=\"" + text.substr(b + 1) + "\"/>";
  }
  if (inner.empty()) return {};
  return "<w:" + std::string(wrapper) + ">" + inner + "</w:" + std::string(wrapper) + ">";
}

std::string float_position(const std::vector<TextPair>& pairs) {
  std::string attributes, overlap;
  for (const auto& [name, value] : collect_float_attrs(pairs)) {
    if (name == "overlap") overlap = "<w:tblOverlap w:val=\"" + value + "\"/>";
    else attributes += " w:" + name + "=\"" + value + "\"";
  }
  std::string out;
  if (!attributes.empty()) out = "<w:tblpPr" + attributes + "/>";
  return out + overlap;
}

std::string table_borders(const Block& table, bool own_style) {
  if (own_style) {
    if (!table.tableBorders.empty() && table.borderColor.empty()) return write_table_borders(table.tableBorders);
    if (!table.tableStyleBorder.empty() && table.tableStyleBorder == table.borderColor) return {};
  }
  std::string attributes;
  if (table.borderColor == "none") attributes = " w:val=\"nil\"";
  else if (is_hex_colour(table.borderColor))
    attributes = " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"" + table.borderColor + "\"";
  else return {};
  std::string out = "<w:tblBorders>";
  for (std::string_view side : {"top", "left", "bottom", "right", "insideH", "insideV"})
    out += "<w:" + std::string(side) + attributes + "/>";
  return out + "</w:tblBorders>";
}

std::string table_look(std::optional<std::uint32_t> look) {
  if (!look || *look >= 65536) return {};
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", *look);
  auto bit = [&](int n) { return ((*look >> n) & 1u) ? "1" : "0"; };
  return std::string("<w:tblLook w:val=\"") + hex + "\" w:firstRow=\"" + bit(5) + "\" w:lastRow=\"" + bit(6) +
         "\" w:firstColumn=\"" + bit(7) + "\" w:lastColumn=\"" + bit(8) + "\" w:noHBand=\"" + bit(9) +
         "\" w:noVBand=\"" + bit(10) + "\"/>";
}

std::string kept(std::string_view tokens, KeptPlace place, std::initializer_list<std::string_view> names) {
  return write_kept(tokens, place, names);
}

// The blocks of one cell, with the block-level content controls of paragraphs.
std::string cell_blocks(const std::vector<Block>& blocks, ExportRels& rels, MediaList& media, std::int64_t width) {
  std::string out, open;
  bool control = false;
  for (const auto& block : blocks) {
    if (block.sdt != open) {
      if (control) out += kControlEnd;
      control = false;
      open.clear();
      if (!block.sdt.empty() && block.kind == "p")
        if (auto props = keep_sdt_properties(block.sdtPr)) {
          out += "<w:sdt>" + *props + "<w:sdtContent>";
          open = block.sdt;
          control = true;
        }
    }
    const Block* outer = std::exchange(export_state().cellParagraph, &block);
    out += write_block(block, rels, media, width);
    export_state().cellParagraph = outer;
  }
  // Word wants a paragraph last in every cell.
  if (out.empty() || out.ends_with("</w:tbl>") || out.ends_with("<w:sdtContent>")) out += "<w:p/>";
  if (control) out += kControlEnd;
  return out;
}

}  // namespace

std::string write_table(const Block& table, ExportRels& rels, MediaList& media, std::int64_t width) {
  // The export measured every table before writing began, so this always lays out.
  std::optional<ResolvedTable> laid_out = resolve_table_spans(table_rows(table));
  if (!laid_out) return {};
  const ResolvedTable& grid = *laid_out;

  std::vector<std::int64_t> widths;
  bool own_widths = table.colWidths.size() == grid.columns &&
                    std::none_of(table.colWidths.begin(), table.colWidths.end(), [](std::uint32_t w) { return w == 0; });
  if (own_widths) {
    widths.assign(table.colWidths.begin(), table.colWidths.end());
  } else {
    std::int64_t even = width / static_cast<std::int64_t>(grid.columns);
    widths.assign(grid.columns, even > 0 ? even : 0);
  }

  bool own_style = !table.tableStyle.empty() && is_known_style_id(table);
  std::string style = own_style ? escape_xml_text(table.tableStyle)
                                : std::string(document_has_table_grid() ? "QueltTableGrid" : "TableGrid");
  std::string out = "<w:tbl><w:tblPr><w:tblStyle w:val=\"" + style + "\"/>";
  out += float_position(table.tableFloat);
  if (table.tableRtl) out += "<w:bidiVisual/>";
  if (auto pct = parse_pct_value(table.tableWidth)) {
    out += "<w:tblW w:w=\"" + std::to_string(*pct) + "\" w:type=\"pct\"/>";
  } else if (own_widths) {
    std::int64_t sum = 0;
    for (auto w : widths) sum += w;
    out += "<w:tblW w:w=\"" + std::to_string(sum) + "\" w:type=\"dxa\"/>";
  } else {
    out += "<w:tblW w:w=\"0\" w:type=\"auto\"/>";
  }
  out += kept(table.tableKept, KeptPlace::Table, {"jc", "tblCellSpacing"});
  if (table.tableIndent != 0 && table.tableIndent >= -2880 && table.tableIndent <= 14400)
    out += "<w:tblInd w:w=\"" + std::to_string(table.tableIndent) + "\" w:type=\"dxa\"/>";
  out += table_borders(table, own_style);
  if (table.tableLayout == "fixed") out += "<w:tblLayout w:type=\"fixed\"/>";
  out += write_cell_margins("w:tblCellMar", table.cellMargins);
  out += table_look(table.tableLook);
  out += write_table_text_property("w:tblCaption", table.tableCaption);
  out += write_table_text_property("w:tblDescription", table.tableDescription);
  // The table's and each row's kept changes ride on their first cell.
  auto first_cell = [&](std::size_t r) -> const Cell* {
    if (r >= grid.rows.size()) return nullptr;
    for (const auto& entry : grid.rows[r])
      if (const auto* cell = std::get_if<const Cell*>(&entry)) return *cell;
    return nullptr;
  };
  const Cell* table_first = first_cell(0);
  const std::string table_rev = table_first ? table_first->rev : std::string();
  out += kept_revisions(table_rev, {"w:tblPrChange"});
  out += "</w:tblPr><w:tblGrid>";
  for (auto w : widths) out += "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
  out += kept_revisions(table_rev, {"w:tblGridChange"});
  out += "</w:tblGrid>";

  auto span_width = [&](std::size_t g, std::size_t span) {
    std::int64_t sum = 0;
    for (std::size_t c = g; c < g + span && c < widths.size(); ++c) sum += widths[c];
    return sum;
  };

  const bool editor_look = export_state().editorHeaderLook;
  std::vector<std::string> row_stack;
  std::unordered_set<std::string> row_ids;
  static const std::vector<SdtLayer> kNoLayers;
  for (std::size_t r = 0; r < grid.rows.size(); ++r) {
    const auto& entries = grid.rows[r];
    bool header_row = r < table.head.size();
    out += write_content_control(row_stack, row_ids, r < table.rowSdt.size() ? table.rowSdt[r] : kNoLayers);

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

    std::string props;
    for (const auto& [index, tokens] : table.rowKept)
      if (index == r) {
        props += kept(tokens, KeptPlace::Row, {"cnfStyle", "tblCellSpacing"});
        break;
      }
    if (grid_before)
      props += "<w:gridBefore w:val=\"" + std::to_string(grid_before) + "\"/><w:wBefore w:w=\"" +
               std::to_string(span_width(0, std::min<std::size_t>(grid_before, widths.size()))) + "\" w:type=\"dxa\"/>";
    if (grid_after) {
      std::size_t n = std::min<std::size_t>(grid_after, widths.size());
      props += "<w:gridAfter w:val=\"" + std::to_string(grid_after) + "\"/><w:wAfter w:w=\"" +
               std::to_string(span_width(widths.size() - n, n)) + "\" w:type=\"dxa\"/>";
    }
    if (contains(table.rowNoSplit, r)) props += "<w:cantSplit/>";
    if (r < table.rowHeights.size() && table.rowHeights[r] >= 1 && table.rowHeights[r] <= 31680)
      props += "<w:trHeight w:val=\"" + std::to_string(table.rowHeights[r]) + "\"" +
               (contains(table.rowExact, r) ? " w:hRule=\"exact\"" : "") + "/>";
    if (header_row) props += "<w:tblHeader/>";
    if (const Cell* row_first = first_cell(r))
      props += kept_revisions(row_first->rev, {"w:ins", "w:del"}) + kept_revisions(row_first->rev, {"w:trPrChange"});
    out += "<w:tr>";
    if (!props.empty()) out += "<w:trPr>" + props + "</w:trPr>";

    std::vector<std::string> cell_stack;
    std::unordered_set<std::string> cell_ids;
    std::size_t g = grid_before;
    for (std::size_t e = first; e < last; ++e) {
      const GridEntry& entry = entries[e];
      if (const auto* continuation = std::get_if<GridContinuation>(&entry)) {
        out += write_content_control(cell_stack, cell_ids, kNoLayers);
        std::uint32_t s = continuation->span;
        out += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(span_width(g, s)) + "\" w:type=\"dxa\"/>";
        if (s > 1) out += "<w:gridSpan w:val=\"" + std::to_string(s) + "\"/>";
        out += "<w:vMerge/>";
        if (continuation->borders) out += write_cell_borders(*continuation->borders);
        // The merged cell's shading on each of its rows, as Word writes it, or the row's own
        // where the file gave it another (none where it gave none).
        const std::string* shade = continuation->shade    ? continuation->shade
                                   : continuation->origin ? &continuation->origin->shade
                                                          : nullptr;
        if (shade && is_hex_colour(*shade))
          out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + *shade + "\"/>";
        else if (editor_look && (header_row || continuation->head)) out += kHeadShading;
        // Word states the merged cell's alignment on each of its rows, or the row's own
        // where the file gave it one.
        const std::string* valign = continuation->valign ? continuation->valign
                                    : continuation->origin ? &continuation->origin->valign
                                                           : nullptr;
        if (valign && (*valign == "center" || *valign == "bottom")) out += "<w:vAlign w:val=\"" + *valign + "\"/>";
        out += "</w:tcPr><w:p/></w:tc>";
        g += s;
        continue;
      }
      const Cell& cell = *std::get<const Cell*>(entry);
      out += write_content_control(cell_stack, cell_ids, cell.sdtWrap);
      std::uint32_t s = counted_span(cell.colspan);
      std::int64_t cell_width = span_width(g, s);
      out += "<w:tc><w:tcPr>" + kept(cell.kept, KeptPlace::Cell, {"cnfStyle"}) + "<w:tcW w:w=\"" +
             std::to_string(cell_width) + "\" w:type=\"dxa\"/>";
      if (s > 1) out += "<w:gridSpan w:val=\"" + std::to_string(s) + "\"/>";
      if (cell.rowspan > 1) out += "<w:vMerge w:val=\"restart\"/>";
      out += write_cell_borders(cell.borders);
      // A header row's own shading goes back; the editor's header look only where it has none.
      if (is_hex_colour(cell.shade)) out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + cell.shade + "\"/>";
      else if (editor_look && (header_row || cell.head)) out += kHeadShading;
      if (cell.noWrap) out += "<w:noWrap/>";
      out += write_cell_margins("w:tcMar", cell.margins);
      const std::string& direction = cell.textDirection;
      if (direction == "tbRl" || direction == "btLr" || direction == "lrTbV" || direction == "tbRlV" ||
          direction == "tbLrV")
        out += "<w:textDirection w:val=\"" + direction + "\"/>";
      if (cell.valign == "center" || cell.valign == "bottom") out += "<w:vAlign w:val=\"" + cell.valign + "\"/>";
      if (cell.hideMark) out += "<w:hideMark/>";
      out += kept_revisions(cell.rev, {"w:cellIns", "w:cellDel", "w:cellMerge"});
      out += kept_revisions(cell.rev, {"w:tcPrChange"});
      std::int64_t inner = std::max<std::int64_t>(cell_width - 216, 720);
      if (!cell.blocks.empty()) {
        out += "</w:tcPr>";
        out += cell_blocks(cell.blocks, rels, media, inner);
        out += "</w:tc>";
      } else {
        out += "</w:tcPr><w:p><w:pPr><w:spacing w:after=\"0\"/>" + write_justification(cell.align) + "</w:pPr>";
        out += write_runs(cell.runs, rels, media, inner, editor_look && (header_row || cell.head));
        out += "</w:p></w:tc>";
      }
      g += s;
    }
    out += write_content_control(cell_stack, cell_ids, kNoLayers);
    out += "</w:tr>";
  }
  out += write_content_control(row_stack, row_ids, kNoLayers);
  out += "</w:tbl><w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr></w:p>";
  return out;
}

std::string write_table_borders(const std::vector<std::string>& borders) {
  static constexpr std::string_view kSides[6] = {"top", "left", "bottom", "right", "insideH", "insideV"};
  return write_sides(borders, kSides, "tblBorders");
}

std::string write_cell_borders(const std::vector<std::string>& borders) {
  static constexpr std::string_view kSides[6] = {"top", "left", "bottom", "right", "tl2br", "tr2bl"};
  return write_sides(borders, kSides, "tcBorders");
}

std::string write_table_text_property(std::string_view element, std::string_view text) {
  std::string clipped = clip_to_1000_chars(text);
  if (clipped.empty()) return {};
  return "<" + std::string(element) + " w:val=\"" + escape_xml_text(clipped) + "\"/>";
}

std::string write_content_control(std::vector<std::string>& stack, std::unordered_set<std::string>& used,
                                  const std::vector<SdtLayer>& layers) {
  std::size_t f = 0;
  while (f < stack.size() && f < layers.size() && stack[f] == layers[f].id) ++f;
  std::string out;
  while (stack.size() > f) {
    out += kControlEnd;
    stack.pop_back();
  }
  for (std::size_t i = f; i < layers.size() && stack.size() < 4; ++i) {
    const SdtLayer& layer = layers[i];
    if (layer.id.empty()) break;
    auto props = keep_sdt_properties(layer.pr);
    if (!props) break;
    if (!used.insert(layer.id).second) {
      constexpr std::string_view kId = "<w:id w:val=\"";
      std::size_t at = props->find(kId);
      if (at != std::string::npos) {
        at += kId.size();
        std::size_t quote = props->find('"', at);
        if (quote != std::string::npos) props->replace(at, quote - at, std::to_string(next_sdt_id()));
      }
    }
    out += "<w:sdt>" + *props + "<w:sdtContent>";
    stack.push_back(layer.id);
  }
  return out;
}

}  // namespace quelt::docx

// Headers and footers of a Word file: each part read once into blocks, the section
// whose furniture becomes the document's, and the furniture later sections keep.
#include "import/furniture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "fields/fields.hpp"
#include "import/body_result.hpp"
#include "import/line_spacing.hpp"
#include "import/notices.hpp"
#include "import/plain_text.hpp"
#include "import/properties.hpp"
#include "import/record_filters.hpp"
#include "import/rels.hpp"
#include "import/run_format.hpp"
#include "import/sections.hpp"
#include "import/state.hpp"
#include "import/style_sheet.hpp"
#include "import/symbols.hpp"
#include "keep/keep.hpp"
#include "model/values.hpp"
#include "shape/kept.hpp"
#include "ns/ns.hpp"
#include "quelt-container/src/ascii.hpp"
#include "quelt-container/src/base64.hpp"
#include "quelt-container/src/utf8.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

using reading::SectionProps;

std::optional<std::string> furniture_field_kind(std::string_view instruction) {
  const std::string_view trimmed = container::trim_white_space(instruction);
  std::size_t end = 0;
  while (end < trimmed.size() && !container::is_ascii_space(trimmed[end])) ++end;
  const std::string word = container::ascii_upper(trimmed.substr(0, end));
  static const std::map<std::string, std::string, std::less<>> kinds = {
      {"PAGE", "page"}, {"NUMPAGES", "pages"}, {"SECTIONPAGES", "pages"}, {"DATE", "date"},
      {"TIME", "date"}, {"AUTHOR", "author"}, {"TITLE", "title"},         {"STYLEREF", "heading"}};
  if (auto found = kinds.find(word); found != kinds.end()) return found->second;
  return std::nullopt;
}

namespace {

// The prefixes of a choice's Requires that the header reader reads the content of. A choice
// that needs any other (the Mac drawings' PDF pictures, charts, ink, 3D models) is passed
// over for its fallback, whose picture Word itself shows in its place.
bool readable_requirement(std::string_view prefix) {
  static constexpr std::string_view kRead[] = {"w", "r", "wp", "a", "pic", "m", "mc", "v", "o", "w10", "w14", "w15",
                                               "wp14", "wps", "wpg", "wpc", "a14", "wne"};
  return prefix.starts_with("w16") || std::find(std::begin(kRead), std::end(kRead), prefix) != std::end(kRead);
}

bool choice_is_readable(const XmlEvent& choice) {
  const std::string requires_value = attr_value(choice, "Requires").value_or("");
  std::string_view rest = requires_value;
  while (!rest.empty()) {
    const std::size_t start = rest.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const std::size_t stop = std::min(rest.find_first_of(" \t\r\n"), rest.size());
    if (!readable_requirement(rest.substr(0, stop))) return false;
    rest.remove_prefix(stop);
  }
  return true;
}

bool has_visible_run(const std::vector<Run>& runs) {
  return std::any_of(runs.begin(), runs.end(),
                     [](const Run& r) { return !container::is_blank(r.text) || !r.field.empty(); });
}

Run bare_run() { return new_run(); }

// A header's or footer's field run of this kind in the look of the run it stands in, with the
// instruction it was read from when the field check keeps it: its switches (a date's picture,
// a page number's format) go back, and its language says how a date without one is shown.
Run furniture_field_run(Run look, std::string kind, std::string_view instruction) {
  Run r = std::move(look);
  r.text.clear();
  r.field = std::move(kind);
  FieldCheck check = check_field_instruction(instruction);
  if (check.verdict == FieldCheck::Verdict::Keep) r.fldCode = std::move(check.instruction);
  return r;
}

class FurnitureWalk {
 public:
  FurnitureWalk(std::string_view text, const FurnitureServices& services)
      : text_(text), services_(services), reader_(text) {
    if (services_.sheet) defaults_ = default_font_and_size(*services_.sheet);
  }

  std::vector<Block> run() {
    for (;;) {
      const XmlEvent e = reader_.next();
      switch (e.kind) {
        case XmlEventKind::Eof:
          flush_pending();
          drop_lone_empty_lines();
          return std::move(out_);
        case XmlEventKind::Start:
          // A drawing taken whole is pending and its content already passed over.
          if ((e.name == "w:drawing" || e.name == "w:pict") && in_run_ &&
              furniture_drawing_cut(pictures_, pending_, reader_, text_, e, services_.drawing)) {
            break;
          }
          if (skipped_whole(e)) {
            const XmlEvent closed = reader_.skip_element();
            if (closed.kind != XmlEventKind::End) {
              flush_pending();
              return std::move(out_);
            }
            // A fallback stands in for a choice that was read; a choice passed over is a loss.
            if (e.name == "mc:Fallback" && services_.passed_over) services_.passed_over(e.begin, closed.end);
            break;
          }
          element(e, false);
          break;
        case XmlEventKind::Empty:
          element(e, true);
          break;
        case XmlEventKind::End:
          end(e.name);
          break;
        case XmlEventKind::Text:
          text(xml_unescape(e.body));
          break;
        case XmlEventKind::Reference:
          if (in_text_ && !suppressed()) formatted(xml_reference_text(e.name));
          break;
        default:
          break;
      }
    }
  }

 private:
  bool suppressed() const { return std::any_of(fields_.begin(), fields_.end(), [](bool f) { return f; }); }

  // Elements whose content is never read; a simple field with a known kind is one.
  bool skipped_whole(const XmlEvent& e) {
    const std::string_view name = e.name;
    if (name.ends_with("PrChange") || name == "w:numberingChange" || name == "w:tblGridChange" ||
        name == "w:txbxContent") {
      return true;
    }
    // Alternate content: the first choice the reader can read, else the fallback.
    if (name == "mc:AlternateContent") {
      choices_.push_back(false);
      return false;
    }
    if (name == "mc:Choice") {
      if (choices_.empty() || choices_.back() || !choice_is_readable(e)) return true;
      choices_.back() = true;
      return false;
    }
    if (name == "mc:Fallback") return choices_.empty() || choices_.back();
    if (name == "w:fldSimple") {
      // Its result is not read; the field takes the look of its first run.
      const auto instr = attr_value(e, "w:instr");
      const auto kind = instr ? furniture_field_kind(*instr) : std::nullopt;
      if (!kind) {
        simple_fields_.push_back(false);
        return false;
      }
      simple_field_ = {*kind, *instr};
      fields_.push_back(true);
      simple_fields_.push_back(true);
      return false;
    }
    return false;
  }

  // A run in the look its properties and the paragraph's style give.
  Run looked_run() const {
    if (!services_.sheet) return bare_run();
    return resolve_run_format(*services_.sheet, para_style_, run_props_, link_.has_value(), defaults_);
  }

  // The simple field being read, once: in the look of the run that ends (or, with none, as it is).
  void give_simple_field(bool in_look) {
    if (!simple_field_) return;
    const auto [kind, instruction] = std::move(*simple_field_);
    simple_field_.reset();
    current_.push_back(furniture_field_run(in_look ? looked_run() : bare_run(), kind, instruction));
  }

  void element(const XmlEvent& e, bool empty) {
    const std::string_view name = e.name;
    // Paragraph level.
    if (name == "w:pPr") {
      in_ppr_ = !empty;
      return;
    }
    if (name == "w:pStyle" && in_ppr_) {
      para_style_ = attr_value(e, "w:val").value_or("");
      return;
    }
    if (name == "w:p") {
      para_props_ = ParaProps{};
      para_style_.clear();
      // <w:p/> is a paragraph too: an empty line.
      if (empty) paragraph_end();
      return;
    }
    if (in_ppr_ && !in_rpr_ && read_para_prop(para_props_, e)) return;
    // Run level.
    if (name == "w:rPr") {
      in_rpr_ = !empty;
      return;
    }
    if (name == "w:rStyle" && in_rpr_ && in_run_) {
      run_props_.char_style = attr_value(e, "w:val").value_or("");
      return;
    }
    if (name == "w:r") {
      run_props_ = OwnRunProps{};
      in_run_ = !empty;
      return;
    }
    if (in_rpr_ && in_run_ && read_run_prop(e, run_props_)) return;
    content(e, empty);
  }

  void content(const XmlEvent& e, bool empty) {
    const std::string_view name = e.name;
    if (furniture_picture_element(pictures_, pending_, e, services_.media)) return;
    if (name == "w:t") {
      in_text_ = !empty;
    } else if (name == "w:br") {
      if (in_run_) {
        Run r = bare_run();
        r.br = true;
        current_.push_back(std::move(r));
      }
    } else if (name == "w:tab" || name == "w:ptab") {
      if (!in_ppr_ && in_run_ && !suppressed()) formatted("\t");
    } else if (name == "w:sym") {
      if (!in_run_) return;
      const auto code = attr_value(e, "w:char");
      if (!code) return;
      if (auto ch = symbol_char(attr_value(e, "w:font").value_or(""), *code); ch && !suppressed()) formatted(*ch);
    } else if (name == "w:noBreakHyphen") {
      if (in_run_ && !suppressed()) formatted("\u2011");
    } else if (name == "w:hyperlink") {
      link_.reset();
      if (const auto id = attr_value(e, "r:id"); id && services_.rels) {
        link_ = lookup_owned_key(*services_.rels, *id);
      } else if (const auto anchor = attr_value(e, "w:anchor"); anchor && !id && is_bookmark_name(*anchor)) {
        link_ = "#" + *anchor;
      }
      if (empty) link_.reset();
    } else if (name == "w:fldSimple" && empty) {
      const auto instr = attr_value(e, "w:instr");
      if (const auto kind = instr ? furniture_field_kind(*instr) : std::nullopt)
        current_.push_back(furniture_field_run(bare_run(), *kind, *instr));
    } else if (name == "w:instrText") {
      in_instr_ = !empty;
    } else if (name == "w:fldChar") {
      field_char(attr_value(e, "w:fldCharType").value_or(""));
    } else if (name == "w:tbl") {
      if (!empty && ++table_depth_ == 1) table_ = Table{};
    } else if (table_depth_ == 1 && table_) {
      table_part(e, empty);
    }
  }

  // The outermost table of the part stands as a table, its cells side by side as in Word:
  // a logo beside a name, a page number in a cell of its own.
  void table_part(const XmlEvent& e, bool empty) {
    const std::string_view name = e.name;
    Table& t = *table_;
    if (name == "w:gridCol") {
      const auto w = attr_value(e, "w:w");
      const auto n = w ? parse_u32_owned(*w) : std::nullopt;
      t.grid.push_back(n ? *n : 0);
    } else if (name == "w:tr" && !empty) {
      t.rows.emplace_back();
      t.heights.push_back(0);
    } else if (name == "w:trHeight" && !t.heights.empty()) {
      // A row's own height: at least, or exactly with its rule.
      const auto v = attr_value(e, "w:val");
      const auto n = v ? parse_u32_owned(*v) : std::nullopt;
      if (n && *n >= 1 && *n <= 31680) {
        t.heights.back() = *n;
        if (attr_value(e, "w:hRule") == "exact") t.exact.push_back(static_cast<std::uint32_t>(t.heights.size() - 1));
      }
    } else if (name == "w:tc" && !empty) {
      t.cell = Cell{};
      t.cell_runs.clear();
      t.cell_aligned = false;
      t.cell_margins = {-1, -1, -1, -1};
    } else if (name == "w:tblCellMar" && !empty && t.rows.empty()) {
      // The table's own (a row's exceptions come after its first row and are not its own).
      t.margins_open = &t.table_margins;
    } else if (name == "w:tcMar" && !empty && !t.rows.empty()) {
      t.margins_open = &t.cell_margins;
    } else if (t.margins_open) {
      // A margin edge: w:w in twips, given in twips or without a type.
      const int side = name == "w:top" ? 0 : name == "w:left" || name == "w:start" ? 1 : name == "w:bottom" ? 2
                       : name == "w:right" || name == "w:end"                       ? 3
                                                                                    : -1;
      const auto w = attr_value(e, "w:w");
      const auto n = w && is_dxa_or_absent(attr_value(e, "w:type")) ? whole_twips(*w) : std::nullopt;
      if (side >= 0 && n && *n >= 0 && *n <= 31680) (*t.margins_open)[side] = static_cast<std::int32_t>(*n);
    } else if (name == "w:gridSpan") {
      const auto v = attr_value(e, "w:val");
      const auto n = v ? parse_u32_owned(*v) : std::nullopt;
      if (n && *n > 1 && *n <= 64) t.cell.colspan = *n;
    } else if (name == "w:vAlign") {
      const std::string v = attr_value(e, "w:val").value_or("");
      t.cell.valign = v == "center" || v == "bottom" ? v : "";
    } else if (name == "w:top" || name == "w:left" || name == "w:bottom" || name == "w:right" || name == "w:start" ||
               name == "w:end" || name == "w:insideH" || name == "w:insideV") {
      // A border side that draws a line; margins have no w:val.
      const auto v = attr_value(e, "w:val");
      if (v && *v != "nil" && *v != "none") t.drawn = true;
    }
  }

  static bool any_margin(const std::array<std::int32_t, 4>& margins) {
    return std::any_of(margins.begin(), margins.end(), [](std::int32_t m) { return m >= 0; });
  }

  void cell_end() {
    Table& t = *table_;
    while (!t.cell_runs.empty() && t.cell_runs.back().br && t.cell_runs.back().text.empty()) t.cell_runs.pop_back();
    t.cell.runs = std::exchange(t.cell_runs, {});
    if (any_margin(t.cell_margins)) t.cell.margins.assign(t.cell_margins.begin(), t.cell_margins.end());
    if (!t.rows.empty()) t.rows.back().push_back(std::exchange(t.cell, Cell{}));
  }

  void table_end() {
    Table t = std::move(*table_);
    table_.reset();
    // Rows without cells go, and with them their heights.
    std::vector<std::uint32_t> heights, exact;
    std::vector<std::vector<Cell>> rows;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      if (t.rows[r].empty()) continue;
      if (std::find(t.exact.begin(), t.exact.end(), r) != t.exact.end()) exact.push_back(static_cast<std::uint32_t>(rows.size()));
      heights.push_back(r < t.heights.size() ? t.heights[r] : 0);
      rows.push_back(std::move(t.rows[r]));
    }
    t.rows = std::move(rows);
    const bool shows = std::any_of(t.rows.begin(), t.rows.end(), [](const std::vector<Cell>& row) {
      return std::any_of(row.begin(), row.end(), [](const Cell& c) {
        return has_visible_run(c.runs) ||
               std::any_of(c.runs.begin(), c.runs.end(), [](const Run& r) { return static_cast<bool>(r.picture); });
      });
    });
    if (!shows && pending_.empty()) return;
    flush_pending();
    if (!shows) return;
    Block b = new_block();
    b.kind = "table";
    std::size_t columns = 0;
    for (const Cell& c : t.rows.front()) columns += std::max<std::uint32_t>(c.colspan, 1);
    if (t.grid.size() == columns && std::none_of(t.grid.begin(), t.grid.end(), [](std::uint32_t w) { return w == 0; }))
      b.colWidths = std::move(t.grid);
    // Word's header tables mostly draw no lines; one that draws them keeps the editor's grid.
    b.borderColor = t.drawn ? "" : "none";
    if (std::any_of(heights.begin(), heights.end(), [](std::uint32_t h) { return h; })) {
      b.rowHeights = std::move(heights);
      b.rowExact = std::move(exact);
    }
    if (any_margin(t.table_margins)) b.cellMargins.assign(t.table_margins.begin(), t.table_margins.end());
    b.rows = std::move(t.rows);
    out_.push_back(std::move(b));
  }

  void field_char(std::string_view type) {
    if (type == "begin") {
      instruction_.clear();
      fields_.push_back(false);
    } else if (type == "separate") {
      if (auto kind = furniture_field_kind(instruction_)) {
        current_.push_back(furniture_field_run(looked_run(), *kind, instruction_));
        if (!fields_.empty()) fields_.back() = true;
      }
    } else if (type == "end") {
      if (!fields_.empty()) {
        if (!fields_.back()) {
          if (auto kind = furniture_field_kind(instruction_)) {
            const bool has = std::any_of(current_.begin(), current_.end(), [&](const Run& r) { return r.field == *kind; });
            if (!has) current_.push_back(furniture_field_run(looked_run(), *kind, instruction_));
          }
        }
        fields_.pop_back();
      }
      instruction_.clear();
    }
  }

  void end(std::string_view name) {
    if (name == "mc:AlternateContent") {
      if (!choices_.empty()) choices_.pop_back();
    } else if (name == "w:p") {
      paragraph_end();
    } else if (name == "w:t") {
      in_text_ = false;
    } else if (name == "w:r") {
      give_simple_field(true);
      in_run_ = false;
    } else if (name == "w:fldSimple") {
      if (!simple_fields_.empty()) {
        if (simple_fields_.back()) {
          give_simple_field(false);
          if (!fields_.empty()) fields_.pop_back();
        }
        simple_fields_.pop_back();
      }
    } else if (name == "w:pPr") {
      in_ppr_ = false;
    } else if (name == "w:rPr") {
      in_rpr_ = false;
    } else if (name == "w:hyperlink") {
      link_.reset();
    } else if (name == "w:instrText") {
      in_instr_ = false;
    } else if (name == "w:tbl") {
      if (table_depth_ > 0 && --table_depth_ == 0 && table_) table_end();
    } else if (name == "w:tc" && table_depth_ == 1 && table_) {
      cell_end();
    } else if ((name == "w:tblCellMar" || name == "w:tcMar") && table_depth_ == 1 && table_) {
      table_->margins_open = nullptr;
    }
  }

  void text(std::string decoded) {
    if (in_instr_) {
      instruction_ += decoded;
      return;
    }
    if (in_text_ && !suppressed()) formatted(std::move(decoded));
  }

  void formatted(std::string text) {
    if (!services_.sheet) {
      Run r = new_run();
      r.text = std::move(text);
      if (link_) r.link = *link_;
      push_run_merging(current_, std::move(r));
      return;
    }
    Run r = resolve_run_format(*services_.sheet, para_style_, run_props_, link_.has_value(), defaults_);
    r.text = std::move(text);
    if (is_symbol_font(r.font)) {
      r.text = map_symbol_run_text(r.text, r.font);
      r.font.clear();
    }
    if (link_) r.link = *link_;
    push_run_merging(current_, std::move(r));
  }

  void paragraph_end() {
    std::vector<Run> runs = std::exchange(current_, {});
    const ParaProps style = services_.sheet ? style_para_props(*services_.sheet, para_style_) : ParaProps{};
    const ParaProps combined = overlay_para_props(para_props_, style);
    if (table_depth_ > 0 && table_) {
      // A picture in a cell stands in its cell, in its line; the cell's paragraphs are its lines
      // (a nested table's among them), the first one's alignment the cell's.
      Table& t = *table_;
      std::vector<Run> drawn = cell_pictures();
      runs.insert(runs.begin(), std::make_move_iterator(drawn.begin()), std::make_move_iterator(drawn.end()));
      if (!t.cell_aligned) {
        t.cell.align = keep_alignment(combined.align).value_or("");
        t.cell_aligned = true;
      }
      if (!t.cell_runs.empty() && !runs.empty()) {
        Run r = bare_run();
        r.br = true;
        t.cell_runs.push_back(std::move(r));
      }
      for (Run& r : runs) t.cell_runs.push_back(std::move(r));
      return;
    }
    // Pictures and shapes in the paragraph's line stand where its alignment puts the line; a
    // picture's line is as many times its height as the paragraph's lines are multiples.
    const LineSetting& line = combined.line_spacing;
    const bool multiple = line.kind == LineSetting::Kind::Multiple && std::isfinite(line.value) && line.value > 0;
    const bool drawn = !pending_.empty();
    for (Block& b : pending_) {
      if ((b.kind == "image" || b.kind == "shape") && !b.wrap && b.align.empty()) b.align = combined.align.value_or("");
      if (b.kind == "image" && !b.wrap && multiple && std::fabs(line.value - 1.0f) > 0.01f)
        b.lineHeight = one_decimal_text(std::clamp(line.value, 0.5f, 5.0f));
    }
    flush_pending();
    const bool visible = has_visible_run(runs);
    // An empty paragraph still takes its line, unless it holds a drawing (which goes as its own block).
    if (!visible && drawn) return;
    Block b = new_block();
    b.kind = "p";
    b.style = "Body";
    b.align = combined.align.value_or("");
    b.tabs = drop_clear_tabs(combined.tabs);
    b.rtl = combined.bidi.value_or(false);
    b.kept = join_kept(para_props_.kept);
    if (!combined.before_autospacing.value_or(false) && combined.space_before && *combined.space_before > 0.05f)
      b.spaceBeforePt = std::min(*combined.space_before, 200.0f);
    if (!combined.after_autospacing.value_or(false) && combined.space_after && *combined.space_after > 0.05f)
      b.spaceAfterPt = std::min(*combined.space_after, 200.0f);
    if (line.is_set()) {
      std::string_view font = defaults_.font;
      for (const Run& r : runs)
        if (!r.font.empty()) {
          font = r.font;
          break;
        }
      b.lineHeight = line_height_text(font, line);
      // Word's own line goes back where the shown height cannot say it again.
      b.kept = with_exact_line(b.kept, b.lineHeight, line, combined.line_at_least);
      b.kept = with_word_line(b.kept, b.lineHeight, line, combined.line_at_least);
    }
    b.runs = std::move(runs);
    if (!visible) b.runs.clear();
    out_.push_back(std::move(b));
  }

  // Empty paragraphs count only in a part that shows something.
  void drop_lone_empty_lines() {
    const bool shows = std::any_of(out_.begin(), out_.end(), [](const Block& b) { return b.kind != "p" || !b.runs.empty(); });
    if (!shows) out_.clear();
  }

  // The pictures in line of the cell paragraph that ended, taken from the pending drawings as runs.
  std::vector<Run> cell_pictures() {
    std::vector<Run> out;
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->kind != "image" || it->wrap) {
        ++it;
        continue;
      }
      Picture pic;
      pic.mime = it->mime;
      pic.data = it->data;
      pic.widthPx = it->widthPx;
      pic.heightPx = it->heightPx;
      pic.alt = it->alt;
      if (it->crop) pic.crop = *it->crop;
      if (it->turn) pic.turn = *it->turn;
      pic.preview = it->preview;
      Run r = bare_run();
      r.picture = std::move(pic);
      out.push_back(std::move(r));
      it = pending_.erase(it);
    }
    return out;
  }

  void flush_pending() {
    for (Block& b : pending_) out_.push_back(std::move(b));
    pending_.clear();
    // A crop or turn read after this belongs to no picture, not to a later drawing.
    pictures_.picture_index.reset();
  }

  std::string_view text_;
  const FurnitureServices& services_;
  XmlReader reader_;
  BodyDefaults defaults_;
  bool in_ppr_ = false, in_rpr_ = false, in_run_ = false, in_text_ = false, in_instr_ = false;
  std::string para_style_;
  ParaProps para_props_;
  OwnRunProps run_props_;
  std::optional<std::string> link_;
  std::vector<bool> fields_;
  // Per open w:fldSimple: whether it is a field of a known kind (its result not read); and
  // that field, kind and instruction, until a run gives it its look.
  std::vector<bool> simple_fields_;
  std::optional<std::pair<std::string, std::string>> simple_field_;
  std::vector<bool> choices_;  // per open mc:AlternateContent: a choice was read
  std::string instruction_;
  std::uint32_t table_depth_ = 0;
  std::vector<Run> current_;
  // The outermost table being read: its grid, rows, the cell being read and its lines.
  struct Table {
    std::vector<std::uint32_t> grid;
    std::vector<std::vector<Cell>> rows;
    std::vector<std::uint32_t> heights;  // per row, twips; 0 none
    std::vector<std::uint32_t> exact;    // the rows whose height is exact
    Cell cell;
    std::vector<Run> cell_runs;
    bool cell_aligned = false;
    bool drawn = false;
    // Cell margins, top, left, bottom, right in twips (-1 not given): the table's, the
    // cell's being read, and which of them an open margins element fills.
    std::array<std::int32_t, 4> table_margins{-1, -1, -1, -1};
    std::array<std::int32_t, 4> cell_margins{-1, -1, -1, -1};
    std::array<std::int32_t, 4>* margins_open = nullptr;
  };
  std::optional<Table> table_;
  std::vector<Block> pending_;
  FurniturePictures pictures_;
  std::vector<Block> out_;
};

}  // namespace

std::vector<Block> read_furniture_blocks(std::string_view part_text, const FurnitureServices& services) {
  return FurnitureWalk(part_text, services).run();
}

// ---- Drawings of header and footer parts -------------------------------------------------

DrawingShapeCount count_drawing_shapes(std::string_view fragment) {
  static constexpr std::string_view kShapes[] = {"wps:wsp", "v:shape", "v:rect",     "v:line",
                                                 "v:oval",  "v:group", "v:roundrect"};
  std::uint64_t shapes = 0, images = 0;
  bool page_field = false;
  // The text of the w:instrText being read, while one is open.
  std::optional<std::string> instruction;
  XmlReader reader(fragment);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) {
      // What a fallback draws stands in for its choice: it is not counted twice.
      if (e.name == "mc:Fallback" && e.kind == XmlEventKind::Start) {
        if (reader.skip_element().kind != XmlEventKind::End) break;
        continue;
      }
      if (std::find(std::begin(kShapes), std::end(kShapes), e.name) != std::end(kShapes)) ++shapes;
      if (e.name == "v:imagedata") ++images;
      if (e.name == "w:instrText" && e.kind == XmlEventKind::Start) instruction.emplace();
    } else if (instruction && e.kind == XmlEventKind::Text) {
      *instruction += xml_unescape(e.body);
    } else if (instruction && e.kind == XmlEventKind::Reference) {
      *instruction += xml_reference_text(e.name);
    } else if (instruction && e.kind == XmlEventKind::End) {
      if (instruction->find("PAGE") != std::string::npos && instruction->find("NUMPAGES") == std::string::npos)
        page_field = true;
      instruction.reset();
    }
  }
  DrawingShapeCount out;
  out.shapes = images > shapes ? 0 : shapes - images;
  // Only a drawing with shapes shows a page number in one.
  out.page_number = shapes != 0 && page_field;
  return out;
}

namespace {

bool unshowable_mime(std::string_view mime) {
  return mime == "image/tiff" || mime == "image/x-emf" || mime == "image/x-wmf" || mime == "image/vnd.ms-photo";
}

std::string last_segment(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

FurnitureContext::FurnitureContext(const container::ZipArchive& package, const StyleSheet* sheet, const RelTargets* rels,
                                   std::uint64_t shape_number)
    : package_(package), sheet_(sheet), rels_(rels), shape_number_(shape_number) {}

std::string furniture_rels_name(std::string_view part_path) {
  const auto slash = part_path.rfind('/');
  const std::string folder(slash == std::string_view::npos ? std::string_view() : part_path.substr(0, slash + 1));
  return folder + "_rels/" + last_segment(part_path) + ".rels";
}

std::vector<Block> FurnitureContext::read_xml(const std::string& path) {
  const auto text = read_package_part(package_, path);
  if (!text) return {};
  // Packages keep a part's relationships beside it; older writers put every header's
  // under word/_rels whatever its folder.
  std::optional<std::string> rels_text = read_package_part(package_, furniture_rels_name(path));
  if (!rels_text) {
    const std::string fallback = "word/_rels/" + last_segment(path) + ".rels";
    if (fallback != furniture_rels_name(path)) rels_text = read_package_part(package_, fallback);
  }
  const RelTargets part_rels = rels_text ? read_relationships(*rels_text) : RelTargets{};
  const ShapeRels shape_rels = rels_text ? read_shape_rels(*rels_text) : ShapeRels{};
  const NamespaceMap root_ns = root_namespaces(*text);
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  FurnitureServices services;
  services.sheet = sheet_;
  services.rels = &part_rels;
  services.media = [&](std::string_view id) -> std::optional<std::pair<std::string, std::string>> {
    const auto target = lookup_owned_key(part_rels, id);
    if (!target) return std::nullopt;
    // The target from the part's own folder, as packages name it; then from word/.
    auto found = media(resolve_part_path(folder, *target));
    if (!found && folder != "word/") found = media(resolve_rel_target(*target));
    return found;
  };
  // What a fallback the part passed over names is no loss when the part is weighed for unread pictures.
  services.passed_over = [&](std::uint64_t start, std::uint64_t end) { push_part_skip_mark(path, start, end); };
  services.drawing = [&](std::string_view fragment) -> std::optional<Block> {
    if (kept_drawings_ >= kMaxFurnitureShapes) {
      shapes_beyond += std::max<std::uint64_t>(count_drawing_shapes(fragment).shapes, 1);
      return std::nullopt;
    }
    const PartReader part_reader = [this](const std::string& name) { return read_part_limited(package_, name); };
    auto read = read_drawing(fragment, "shape" + std::to_string(shape_number_ + 1), root_ns, shape_rels, theme(),
                             drawing_bytes_left, part_reader, true);
    if (!read) {
      const DrawingShapeCount counted = count_drawing_shapes(fragment);
      shapes_with_text += counted.shapes;
      if (counted.page_number && !reading_quietly_) page_number_in_shape = true;
      return std::nullopt;
    }
    ++shape_number_;
    ++kept_drawings_;
    Block block = new_block();
    block.kind = "shape";
    block.shape = std::move(read->shape);
    block.wrap = std::move(read->wrap);
    block.widthPx = read->widthPx;
    block.heightPx = read->heightPx;
    return block;
  };
  return read_furniture_blocks(*text, services);
}

std::optional<std::pair<std::string, std::string>> FurnitureContext::media(const std::string& path) {
  if (auto cached = media_.find(path); cached != media_.end()) return cached->second;
  std::optional<std::pair<std::string, std::string>> found;
  if (auto bytes = read_part_limited(package_, path)) {
    std::string data;
    container::base64_encode(*bytes, data);
    if (data.size() > picture_bytes_left) {
      ++pictures_over_budget;
    } else {
      picture_bytes_left -= data.size();
      found.emplace(image_content_type(path), std::move(data));
    }
  }
  media_.emplace(path, found);
  return found;
}

const std::vector<std::pair<std::string, std::string>>& FurnitureContext::theme() {
  if (!theme_) theme_ = default_theme_colours();
  return *theme_;
}

std::vector<Block> FurnitureContext::read_part(std::string_view id) {
  if (!rels_ || rels_->empty()) return {};
  const auto target = lookup_owned_key(*rels_, id);
  if (!target) return {};
  const std::string path = resolve_rel_target(*target);
  if (auto cached = cache_.find(path); cached != cache_.end()) return clone_blocks(cached->second);
  std::vector<Block> blocks = read_xml(path);
  for (const Block& b : blocks) {
    // A picture drawn through its preview is shown; only the others are told of.
    if (b.kind == "image" && unshowable_mime(b.mime) && b.preview.empty()) ++unshown_pictures;
    for (const Run& r : b.runs) {
      if (r.picture && unshowable_mime(r.picture->mime) && r.picture->preview.empty()) ++unshown_pictures;
    }
  }
  cache_.emplace(path, clone_blocks(blocks));
  return blocks;
}

void FurnitureContext::note_part(std::string_view id) const {
  if (!rels_) return;
  if (const auto target = lookup_owned_key(*rels_, id)) note_part_read(resolve_rel_target(*target));
}

std::vector<Block> FurnitureContext::read_part_quietly(std::string_view id) {
  reading_quietly_ = true;
  auto blocks = read_part(id);
  reading_quietly_ = false;
  return blocks;
}

// ---- The document's and the sections' furniture --------------------------------------

namespace {

using RoleMap = std::map<std::string, std::string, std::less<>>;

constexpr std::string_view kRoles[] = {"header", "footer", "headerFirst", "footerFirst", "headerEven", "footerEven"};

bool visible(const std::vector<Block>& blocks) {
  for (const Block& b : blocks) {
    if (b.kind == "pagebreak") continue;
    if (b.kind != "p") return true;
    for (const Run& r : b.runs) {
      if (!container::is_blank(r.text) || !r.field.empty() || r.picture) return true;
    }
  }
  return false;
}

// What a part shows, to tell sections apart: its words, and each picture and drawing,
// so that two headers without words but with different drawings differ.
std::string furniture_look(const std::vector<Block>& blocks) {
  std::string out = paragraph_words(blocks);
  for (const Block& b : blocks) {
    if (b.kind == "p" || b.kind == "pagebreak") continue;
    out += '\x1f';
    out += b.kind;
    out += ':';
    out += std::to_string(std::hash<std::string_view>{}(b.shape ? std::string_view(b.shape->xml) : std::string_view(b.data.str())));
  }
  return out;
}

std::string blocks_text(const std::vector<Block>& blocks) {
  std::string out;
  for (const Block& b : blocks) {
    std::string text;
    for (const Run& r : b.runs) text += r.text;
    std::replace(text.begin(), text.end(), '\t', ' ');
    if (!out.empty()) out += ' ';
    out += text;
  }
  return std::string(container::trim_white_space(out));
}

bool shows_page_number(const std::vector<Block>& blocks) {
  for (const Block& b : blocks) {
    for (const Run& r : b.runs) {
      if (r.field == "page") return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::size_t> section_block_counts(const std::vector<std::optional<std::size_t>>& ends, std::size_t total) {
  std::vector<std::size_t> counts;
  counts.reserve(ends.size());
  for (std::size_t g = 0; g < ends.size(); ++g) {
    const std::size_t start = g == 0 ? 0 : std::min(total, ends[g - 1].value_or(total));
    const std::size_t end = g + 1 == ends.size() ? total : std::min(total, ends[g].value_or(total));
    counts.push_back(end > start ? end - start : 0);
  }
  return counts;
}

void finish_furniture(BodyResult& body, const container::ZipArchive& package, Document& doc, ImportCounts& counts,
                      const std::vector<std::pair<std::string, std::string>>& theme) {
  SectionOutcome& outcome = body.sections;
  const auto& props = outcome.section_props;
  if (props.empty()) return;
  FurnitureContext ctx(package, outcome.sheet, outcome.document_rels, outcome.shape_count);
  ctx.set_theme(theme);
  ctx.picture_bytes_left = outcome.picture_bytes_left;
  ctx.drawing_bytes_left = outcome.drawing_bytes_left;
  const std::size_t n = props.size();

  // 1. Reference maps: a section that names no part of a role inherits the one before.
  std::vector<RoleMap> maps(n);
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0) maps[k] = maps[k - 1];
    for (const auto& [role, id] : props[k].furniture_refs) maps[k][role] = id;
  }
  auto read = [&](std::size_t k, std::string_view role) -> std::vector<Block> {
    auto found = maps[k].find(role);
    return found == maps[k].end() ? std::vector<Block>{} : ctx.read_part(found->second);
  };
  auto has_furniture = [&](std::size_t k) { return !read(k, "header").empty() || !read(k, "footer").empty(); };
  auto shows_something = [&](std::size_t k) { return visible(read(k, "header")) || visible(read(k, "footer")); };
  auto texts = [&](std::size_t k) { return std::pair{furniture_look(read(k, "header")), furniture_look(read(k, "footer"))}; };

  // 2. The section that spans the most blocks; on a tie the earlier.
  std::vector<std::optional<std::size_t>> ends;
  for (const SectionProps& p : props) ends.push_back(p.end_block);
  const std::vector<std::size_t> spans = section_block_counts(ends, body.blocks.size());
  std::size_t chosen = 0;
  for (std::size_t k = 1; k < n; ++k) {
    if (spans[k] > spans[chosen]) chosen = k;
  }
  // The first section cannot keep furniture of its own: when the longest section shows
  // nothing and the first shows something (a watermark, a logo), the first's is the
  // document's and the sections that show nothing are marked so.
  if (chosen != 0 && !shows_something(chosen) && shows_something(0)) chosen = 0;

  // 3. and 4. The document's list.
  std::vector<std::pair<std::string, std::vector<Block>>> document;
  auto add_role = [&](std::size_t k, std::string_view role) {
    if (maps[k].contains(role)) document.emplace_back(std::string(role), read(k, role));
  };
  add_role(chosen, "header");
  add_role(chosen, "footer");
  if (doc.differentOddEven) {
    add_role(chosen, "headerEven");
    add_role(chosen, "footerEven");
  }
  const SectionProps& first = props.front();
  if (first.title_page) {
    document.emplace_back("headerFirst", read(0, "headerFirst"));
    document.emplace_back("footerFirst", read(0, "footerFirst"));
  } else if (chosen != 0 && !has_furniture(0) && has_furniture(chosen)) {
    doc.differentFirstPage = true;
    document.emplace_back("headerFirst", std::vector<Block>{});
    document.emplace_back("footerFirst", std::vector<Block>{});
  }

  // 5. and 6.
  const auto document_texts = texts(chosen);
  bool title_section = spans[0] < 4;
  if (!title_section) {
    const std::size_t until = std::min(body.blocks.size(), first.end_block.value_or(body.blocks.size()));
    const std::span<const Block> head(body.blocks.data(), until);
    title_section = count_blocks_chars(head) <= 1499 && !find_page_break(head);
  }

  // 7. Sections whose headers and footers differ from the document's.
  const bool chosen_has = has_furniture(chosen);
  for (std::size_t i = 0; i < n; ++i) {
    if (i == chosen) continue;
    if (i > 0 && !starts_new_page_type(props[i].break_type)) continue;
    const std::string id = "ws" + std::to_string(i);
    if (has_furniture(i) || !chosen_has) {
      if (texts(i) == document_texts) continue;
      if (i > 0) {
        std::vector<Furniture> own;
        auto keep = [&](std::string_view role) { own.push_back(Furniture{std::string(role), read(i, role)}); };
        keep("header");
        keep("footer");
        if (props[i].title_page) {
          keep("headerFirst");
          keep("footerFirst");
        }
        if (doc.differentOddEven) {
          keep("headerEven");
          keep("footerEven");
        }
        outcome.section_furniture[id] = std::move(own);
      } else if (!(first.title_page && title_section)) {
        ++counts.sections_own_furniture;
      }
    } else if (i > 0) {
      outcome.sections_without_furniture.push_back(id);
    }
  }

  // 8. Parts the document already shows.
  RoleMap shown;
  auto note_shown = [&](std::string_view role, std::size_t k) {
    if (auto found = maps[k].find(role); found != maps[k].end()) shown[std::string(role)] = found->second;
  };
  note_shown("headerFirst", 0);
  note_shown("footerFirst", 0);
  note_shown("headerEven", chosen);
  note_shown("footerEven", chosen);

  // 9. First-page and even-page parts the document does not show, kept when they hold something.
  std::vector<Furniture> unshown;
  auto keep_unshown = [&](std::string_view role, std::size_t k) {
    auto found = maps[k].find(role);
    if (found == maps[k].end()) return;
    std::vector<Block> blocks = ctx.read_part_quietly(found->second);
    if (visible(blocks)) unshown.push_back(Furniture{std::string(role), std::move(blocks)});
  };
  if (!doc.differentFirstPage) {
    keep_unshown("headerFirst", 0);
    keep_unshown("footerFirst", 0);
  }
  if (!doc.differentOddEven) {
    keep_unshown("headerEven", chosen);
    keep_unshown("footerEven", chosen);
  }

  // 10. Parts later sections name that nothing shows yet.
  for (std::size_t i = 1; i < n; ++i) {
    const SectionProps& p = props[i];
    if (!starts_new_page_type(p.break_type)) continue;
    const std::string id = "ws" + std::to_string(i);
    const bool without = std::find(outcome.sections_without_furniture.begin(),
                                   outcome.sections_without_furniture.end(), id) != outcome.sections_without_furniture.end();
    std::vector<Furniture> extra;
    auto listed = [&](std::string_view role) {
      return std::any_of(extra.begin(), extra.end(), [&](const Furniture& f) { return f.role == role; });
    };
    auto already_shown = [&](std::string_view role, std::string_view rid) {
      auto found = shown.find(role);
      return found != shown.end() && found->second == rid;
    };
    for (const auto& [role, rid] : p.furniture_refs) {
      if (without) break;
      const bool first_role = role.ends_with("First");
      const bool even_role = role.ends_with("Even");
      if (role == "header" || role == "footer" || (first_role && p.title_page) || (even_role && doc.differentOddEven)) {
        continue;
      }
      if (already_shown(role, rid) || listed(role)) continue;
      std::vector<Block> blocks = ctx.read_part_quietly(rid);
      if (visible(blocks)) extra.push_back(Furniture{role, std::move(blocks)});
    }
    if (p.title_page) {
      auto entry = outcome.section_furniture.find(id);
      for (std::string_view role : {std::string_view("headerFirst"), std::string_view("footerFirst")}) {
        auto found = maps[i].find(role);
        if (found == maps[i].end() || already_shown(role, found->second) || listed(role)) continue;
        if (entry != outcome.section_furniture.end() &&
            std::any_of(entry->second.begin(), entry->second.end(), [&](const Furniture& f) { return f.role == role; })) {
          continue;
        }
        extra.push_back(Furniture{std::string(role), ctx.read_part_quietly(found->second)});
      }
    }
    if (!extra.empty()) {
      auto& entry = outcome.section_furniture[id];
      for (Furniture& f : extra) entry.push_back(std::move(f));
    }
  }

  // Every part a section names was weighed above, shown or not; the parts left out on
  // purpose are not to be told as parts the import never read.
  for (const SectionProps& p : props)
    for (const auto& [role, rid] : p.furniture_refs) ctx.note_part(rid);

  // 11. Tallies for the notices.
  counts.furniture_shapes_with_text += ctx.shapes_with_text;
  counts.furniture_shapes_beyond += ctx.shapes_beyond;
  counts.furniture_unshown_pictures += ctx.unshown_pictures;
  counts.furniture_pictures_over_budget += ctx.pictures_over_budget;
  if (ctx.page_number_in_shape && !doc.pageNumbers) {
    counts.page_number_in_shape = true;
    doc.pageNumbers = true;
  }

  // 12. The document's fields.
  for (auto& [role, blocks] : document) {
    const std::string text = blocks_text(blocks);
    if (role == "header") doc.header = text;
    if (role == "footer") doc.footer = text;
    if (!blocks.empty() && shows_page_number(blocks)) doc.pageNumbers = true;
    if (blocks.empty() && !role.ends_with("First")) continue;
    doc.furniture.push_back(Furniture{role, std::move(blocks)});
  }
  for (Furniture& f : unshown) doc.furniture.push_back(std::move(f));
  (void)kRoles;
}

}  // namespace quelt::docx

// Sections of a Word body: the w:sectPr records read in the flow, the document's page
// from the first, and the later sections as marks, records and column blocks.
#include <algorithm>
#include <cmath>

#include "anchor/anchor.hpp"
#include "import/body_result.hpp"
#include "import/body_state.hpp"
#include "import/list_items.hpp"
#include "import/notices.hpp"
#include "import/properties.hpp"
#include "import/record_filters.hpp"
#include "import/sections.hpp"
#include "keep/keep.hpp"
#include "model/values.hpp"
#include "quelt-container/src/ascii.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

using reading::SectionProps;

bool starts_new_page_type(std::string_view type) {
  return type.empty() || type == "nextPage" || type == "evenPage" || type == "oddPage";
}

namespace {

constexpr float kDefaultWidthTwips = 11906.0f;
constexpr float kDefaultHeightTwips = 16838.0f;

// A length attribute in millimetres; `fallback` when absent, unreadable or not finite
// (a value too large for a float would make a page no writer can use).
float length_mm(const XmlEvent& e, std::string_view name, float fallback) {
  const auto text = attr_value(e, name);
  if (!text) return fallback;
  // Twips, or a length with its unit as strict files give it ("612pt").
  const auto twips = twips_value(*text);
  if (!twips || !std::isfinite(*twips)) return fallback;
  const float mm = section_twips_mm(*twips);
  return std::isfinite(mm) ? mm : fallback;
}

std::optional<std::uint32_t> trimmed_u32(const XmlEvent& e, std::string_view name) {
  const auto text = attr_value(e, name);
  if (!text) return std::nullopt;
  return parse_u32_owned(container::trim_ascii_space(*text));
}

std::optional<std::int64_t> attr_i64_opt(const XmlEvent& e, std::string_view name) {
  const auto text = attr_value(e, name);
  if (!text) return std::nullopt;
  return parse_i64_owned(*text);
}

// A length in twips, also one given with its unit.
std::optional<std::int64_t> twips_i64_opt(const XmlEvent& e, std::string_view name) {
  const auto text = attr_value(e, name);
  if (!text) return std::nullopt;
  return whole_twips(*text);
}

bool flag_on(const XmlEvent& e) { return on_off_value(attr_value(e, "w:val")); }

void read_page_size(SectionProps& p, const XmlEvent& e) {
  if (!p.page) p.page = default_page();
  const Page fallback = default_page();
  float w = length_mm(e, "w:w", section_twips_mm(kDefaultWidthTwips));
  float h = length_mm(e, "w:h", section_twips_mm(kDefaultHeightTwips));
  // A page of no size, or of a negative one, cannot be drawn or written.
  if (!(w > 0)) w = fallback.widthMm;
  if (!(h > 0)) h = fallback.heightMm;
  p.page->widthMm = w;
  p.page->heightMm = h;
  p.page->landscape = attr_value(e, "w:orient") == "landscape" ? true : w > h;
}

void read_margins(SectionProps& p, const XmlEvent& e) {
  if (!p.page) p.page = default_page();
  p.page->margins = {length_mm(e, "w:top", 25.0f), length_mm(e, "w:right", 25.0f), length_mm(e, "w:bottom", 25.0f),
                     length_mm(e, "w:left", 25.0f)};
}

void read_columns(SectionProps& p, const XmlEvent& e) {
  const auto num = attr_value(e, "w:num");
  p.columns = num ? parse_u32_owned(*num).value_or(1) : 1;
  const auto space = attr_value(e, "w:space");
  const auto space_f = space ? twips_value(*space) : std::nullopt;
  // Hundredths of a millimetre give every whole twip back: whole millimetres made Word's 720
  // twips 737.
  p.gap_mm = space_f && std::isfinite(*space_f)
                 ? static_cast<float>(std::round(static_cast<double>(*space_f) * 2540.0 / 1440.0) / 100.0)
                 : 0.0f;
  if (!std::isfinite(p.gap_mm)) p.gap_mm = 0;
  const auto sep = attr_value(e, "w:sep");
  p.rule = sep == "1" || sep == "on" || sep == "true";
  p.column_space_twips = space ? whole_twips(*space).value_or(720) : 720;
  const auto equal = attr_value(e, "w:equalWidth");
  if (!(equal == "0" || equal == "off" || equal == "false")) {
    p.column_widths.clear();
    p.equal_columns = true;
  }
}

void read_line_numbers(SectionProps& p, const XmlEvent& e) {
  LineNumbers n;
  n.countBy = trimmed_u32(e, "w:countBy").value_or(1);
  if (n.countBy == 0) n.countBy = 1;
  n.start = trimmed_u32(e, "w:start");
  if (const auto d = twips_i64_opt(e, "w:distance"); d && *d >= 0 && *d <= 31680) {
    n.distance = static_cast<std::uint32_t>(*d);
  } else {
    n.distance = trimmed_u32(e, "w:distance");
  }
  const auto restart = attr_value(e, "w:restart");
  if (restart == "newPage" || restart == "newSection" || restart == "continuous") n.restart = *restart;
  p.line_numbers = n;
}

void read_reference(SectionProps& p, const XmlEvent& e, std::string role) {
  const auto type = attr_value(e, "w:type");
  if (type == "first") role += "First";
  if (type == "even") role += "Even";
  if (auto id = attr_value(e, "r:id")) p.furniture_refs.emplace_back(std::move(role), std::move(*id));
}

void keep_section_property(SectionProps& p, const XmlEvent& e) {
  std::vector<std::string> tokens;
  for (std::string_view rest = p.direction.kept; !rest.empty();) {
    const auto cut = rest.find(';');
    const std::string_view piece = rest.substr(0, cut);
    if (!piece.empty()) tokens.emplace_back(piece);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  read_kept_properties(e, KeptPlace::Section, tokens);
  p.direction.kept = join_kept(tokens);
}

void read_section_child(SectionProps& p, const XmlEvent& e) {
  const std::string_view name = e.name;
  if (name == "w:type") {
    p.break_type = attr_value(e, "w:val").value_or("");
  } else if (name == "w:pgSz") {
    read_page_size(p, e);
  } else if (name == "w:pgMar") {
    read_margins(p, e);
    keep_section_property(p, e);
  } else if (name == "w:cols") {
    read_columns(p, e);
    // Several columns are a columns block of their own; one keeps only its gap.
    if (p.columns <= 1) keep_section_property(p, e);
  } else if (name == "w:col") {
    if (!p.equal_columns) p.column_widths.push_back(twips_i64_opt(e, "w:w").value_or(0));
  } else if (name == "w:titlePg") {
    p.title_page = flag_on(e);
  } else if (name == "w:pgNumType") {
    p.restart = attr_i64_opt(e, "w:start");
    const auto fmt = attr_value(e, "w:fmt");
    p.format = fmt == "decimal" || fmt == "lowerRoman" || fmt == "upperRoman" ? *fmt : std::string();
  } else if (name == "w:lnNumType") {
    read_line_numbers(p, e);
  } else if (name == "w:textDirection") {
    const auto v = attr_value(e, "w:val").value_or("");
    static constexpr std::string_view kDirections[] = {"lrTb", "tbRl", "btLr", "lrTbV", "tbRlV", "tbLrV"};
    const bool known = std::find(std::begin(kDirections), std::end(kDirections), v) != std::end(kDirections);
    p.direction.textDirection = known ? v : std::string();
  } else if (name == "w:bidi") {
    p.direction.bidi = flag_on(e);
  } else if (name == "w:formProt" || name == "w:paperSrc" || name == "w:docGrid" || name == "w:noEndnote") {
    keep_section_property(p, e);
  } else if (name == "w:headerReference") {
    read_reference(p, e, "header");
  } else if (name == "w:footerReference") {
    read_reference(p, e, "footer");
  }
}

void close_section(BodyState& s) {
  auto& r = s.sections;
  if (!r.open_section) return;
  SectionProps p = std::move(*r.open_section);
  r.open_section.reset();
  if (s.in_paragraph) {
    r.paragraph_section = std::move(p);
    return;
  }
  flush_pending_list(s);
  r.section_props.push_back(std::move(p));
}

}  // namespace

bool section_start(BodyState& s, const XmlEvent& e, bool empty) {
  if (e.name == "w:sectPr") {
    if (s.table || s.textbox_depth > 0) {
      s.sections.open_section.reset();
      return false;
    }
    s.sections.open_section = SectionProps{};
    // An empty w:sectPr is a section with every value at its start.
    if (empty) close_section(s);
    return true;
  }
  if (!s.sections.open_section) return false;
  read_section_child(*s.sections.open_section, e);
  return true;
}

void section_end(BodyState& s, std::string_view name) {
  if (name == "w:sectPr") close_section(s);
}

void section_paragraph_end(BodyState& s) {
  auto& r = s.sections;
  // Only the end of the body paragraph that holds it: not one of a text box inside it.
  if (!r.paragraph_section || s.in_paragraph || s.textbox_depth > 0 || s.table) return;
  flush_pending_list(s);
  SectionProps p = std::move(*r.paragraph_section);
  r.paragraph_section.reset();
  p.end_block = s.body_blocks.size();
  r.section_props.push_back(std::move(p));
}

void fold_block_marks(BodyState& s, std::size_t begin, std::size_t end) {
  if (end <= begin + 1) return;
  auto fold = [&](std::size_t& at) {
    if (at > begin + 1 && at <= end) at = begin + 1;
  };
  for (reading::SectionProps& p : s.sections.section_props)
    if (p.end_block) fold(*p.end_block);
  for (std::size_t& at : s.column_breaks) fold(at);
  // The page breaks before paragraphs of the list went into its lines.
  std::erase_if(s.breaks_before, [&](std::size_t at) { return at >= begin && at < end; });
}

SectionOutcome take_sections(BodyState& s) {
  SectionOutcome out;
  auto& r = s.sections;
  if (r.paragraph_section) {
    r.paragraph_section->end_block.reset();
    r.section_props.push_back(std::move(*r.paragraph_section));
    r.paragraph_section.reset();
  }
  out.section_props = std::move(r.section_props);
  out.column_breaks = std::move(s.column_breaks);
  out.breaks_before = std::move(s.breaks_before);
  out.sheet = s.in.sheet;
  out.document_rels = s.in.document_rels;
  out.shape_count = s.shape_count;
  out.picture_bytes_left = s.drawing.picture_bytes < s.drawing.picture_budget ? s.drawing.picture_budget - s.drawing.picture_bytes : 0;
  out.drawing_bytes_left = s.drawing.drawing_budget;
  return out;
}

// ---- The document's values from the first section ----------------------------------

void finish_first_section(BodyResult& body, Document& doc) {
  const auto& props = body.sections.section_props;
  if (props.empty()) return;
  const SectionProps& first = props.front();
  if (first.page) doc.page = *first.page;
  doc.numberFrom = first.restart.value_or(0);
  doc.numberFormat = first.format;
  doc.differentFirstPage = first.title_page;
}

void place_relative_drawings(BodyResult& body, const Page& document_page) {
  const auto& props = body.sections.section_props;
  std::size_t at = 0;
  for (std::size_t k = 0; k < props.size() && at < body.blocks.size(); ++k) {
    const SectionProps& p = props[k];
    const bool last = k + 1 == props.size();
    const std::size_t end = last || !p.end_block ? body.blocks.size() : std::clamp(*p.end_block, at, body.blocks.size());
    const Page page = p.page.value_or(document_page);
    for (; at < end; ++at) {
      Block& b = body.blocks[at];
      if (b.wrap) place_relative(*b.wrap, b.widthPx, b.heightPx, page);
    }
  }
}

// ---- Later sections in the flow --------------------------------------------------------

namespace {


bool page_size_changes(const Page& a, const Page& b) {
  return std::fabs(a.widthMm - b.widthMm) > 0.15f || std::fabs(a.heightMm - b.heightMm) > 0.15f ||
         a.landscape != b.landscape;
}

Block section_block(std::string_view kind, const std::string& id) {
  Block b = new_block();
  b.kind = std::string(kind);
  b.section = id;
  return b;
}

// A "columns" block of the section's blocks, with a side column when the first column
// break inside the section splits two columns of unequal width.
Block columns_block(const SectionProps& p, std::vector<Block> blocks, std::size_t first_index,
                    const std::vector<std::size_t>& column_breaks) {
  Block c = new_block();
  c.kind = "columns";
  c.count = std::min<std::uint32_t>(p.columns, 4);
  c.gapMm = p.gap_mm;
  c.rule = p.rule;
  const std::size_t n = blocks.size();
  // Equal columns: each break inside the section starts its next block in a new column.
  std::vector<std::uint32_t> breaks;
  for (const std::size_t at : column_breaks) {
    if (at <= first_index || at - first_index >= n) continue;
    const auto place = static_cast<std::uint32_t>(at - first_index);
    breaks.push_back(place);
  }
  for (const std::size_t at : column_breaks) {
    if (at <= first_index || at - first_index >= n) continue;
    const std::size_t before = at - first_index;
    if (p.columns == 2 && p.column_widths.size() == 2) {
      const std::int64_t w0 = p.column_widths[0];
      const std::int64_t w1 = p.column_widths[1];
      if (w0 > 0 && w1 > 0 && w0 != w1) {
        c.sidebar = w0 < w1 ? "left" : "right";
        c.sideBlocks = static_cast<std::uint32_t>(w0 < w1 ? before : n - before);
        const float space = static_cast<float>(std::max<std::int64_t>(p.column_space_twips, 0));
        const float pct = static_cast<float>(std::min(w0, w1)) * 100.0f /
                          (static_cast<float>(w0) + static_cast<float>(w1) + space);
        c.sideWidthPct = static_cast<float>(std::round(pct));
      }
    }
    break;
  }
  if (c.sidebar.empty())
    for (const std::uint32_t k : breaks) blocks[k].columnBreak = true;
  c.blocks = std::move(blocks);
  return c;
}

}  // namespace

void finish_later_sections(BodyResult& body, Document& doc, ImportCounts& counts) {
  auto& outcome = body.sections;
  const auto& props = outcome.section_props;
  if (props.empty()) return;
  const SectionProps& first = props.front();
  doc.lineNumbers = first.line_numbers;
  const SectionDirection empty_direction;
  if (first.direction != empty_direction) doc.sectionDirection = first.direction;

  // One section in one column: the body stays as it is (no second copy of a long body).
  if (props.size() == 1 && props.front().columns <= 1) return;
  std::vector<Block> source = std::move(body.blocks);
  std::vector<Block> out;
  out.reserve(source.size() + props.size());
  Page page_for_test = first.page.value_or(doc.page);
  Page page_for_count = doc.page;
  std::optional<LineNumbers> current_lines = doc.lineNumbers;
  SectionDirection current_direction = doc.sectionDirection.value_or(empty_direction);
  const std::optional<SectionDirection> document_direction = doc.sectionDirection;
  std::string current_format = doc.numberFormat;  // the page numbers' format in force
  std::size_t at = 0;
  for (std::size_t k = 0; k < props.size(); ++k) {
    const SectionProps& p = props[k];
    const std::string id = "ws" + std::to_string(k);
    const bool last = k + 1 == props.size();
    const std::size_t end = last || !p.end_block ? source.size() : std::clamp(*p.end_block, at, source.size());
    std::size_t first_index = at;
    at = end;
    if (k > 0) {
      const bool new_page = starts_new_page_type(p.break_type);
      // A section that starts a page starts it for its first paragraph too: that paragraph's own
      // page break before it would leave a blank page between them.
      if (new_page && first_index < end && source[first_index].kind == "pagebreak" && source[first_index].section.empty() &&
          std::binary_search(outcome.breaks_before.begin(), outcome.breaks_before.end(), first_index)) {
        ++first_index;
      }
      std::optional<Page> continuing;
      if (p.break_type == "continuous") {
        continuing = page_if_different(p.page, page_for_test);
        // Numbered afresh or in another format (Roman front matter, then the text from 1), it
        // is a section of its own though its page is the same: merged, the front matter's
        // numbers ran through the whole document.
        const auto shown = [](std::string_view format) { return format.empty() ? std::string_view("decimal") : format; };
        if (!continuing && (p.restart || shown(p.format) != shown(current_format))) continuing = page_for_test;
      }
      auto make_record = [&](std::string break_kind) {
        Section sec;
        sec.id = id;
        sec.break_ = std::move(break_kind);
        sec.restart = p.restart;
        sec.differentFirstPage = p.title_page;
        sec.lineNumbers = line_numbers_if_different(p.line_numbers, doc.lineNumbers);
        sec.noLineNumbers = !p.line_numbers && doc.lineNumbers.has_value();
        sec.direction = direction_if_different(p.direction, document_direction);
        return sec;
      };
      if (new_page) {
        // The section's break stands for the page break before it, and for the body children
        // that break came from: a save of the rest as it came gives them back with it.
        std::uint32_t taken = 0;
        if (!out.empty() && out.back().kind == "pagebreak" && out.back().section.empty()) {
          taken = out.back().sourceTo;
          out.pop_back();
        }
        out.push_back(section_block("pagebreak", id));
        out.back().sourceTo = taken;
        Section sec = make_record(p.break_type.empty() ? "nextPage" : p.break_type);
        sec.format = p.format.empty() ? "decimal" : p.format;
        sec.hidden = std::find(outcome.sections_without_furniture.begin(), outcome.sections_without_furniture.end(),
                               id) != outcome.sections_without_furniture.end();
        if (auto found = outcome.section_furniture.find(id); found != outcome.section_furniture.end()) {
          sec.furniture = std::move(found->second);
          outcome.section_furniture.erase(found);
        }
        sec.page = page_if_different(p.page, doc.page);
        current_format = sec.format;
        doc.sections.push_back(std::move(sec));
        current_lines = p.line_numbers;
        current_direction = p.direction;
        page_for_count = p.page.value_or(doc.page);
      } else if (continuing) {
        if (page_size_changes(*continuing, page_for_count)) ++counts.continuing_page_size;
        out.push_back(section_block("sectionmark", id));
        Section sec = make_record("continuous");
        sec.format = p.format;
        current_format = p.format;
        sec.page = page_if_different(continuing, doc.page);
        doc.sections.push_back(std::move(sec));
        current_lines = p.line_numbers;
        current_direction = p.direction;
      } else {
        if (p.line_numbers != current_lines) ++counts.continuing_line_numbers;
        if (p.direction != current_direction) ++counts.continuing_settings;
      }
    }
    if (p.page) page_for_test = *p.page;
    if (p.columns > 1 && end > first_index) {
      std::vector<Block> blocks(std::make_move_iterator(source.begin() + static_cast<std::ptrdiff_t>(first_index)),
                                std::make_move_iterator(source.begin() + static_cast<std::ptrdiff_t>(end)));
      out.push_back(columns_block(p, std::move(blocks), first_index, outcome.column_breaks));
    } else {
      for (std::size_t i = first_index; i < end; ++i) out.push_back(std::move(source[i]));
    }
  }
  body.blocks = std::move(out);
}

}  // namespace quelt::docx

#include "import/style_sheet.hpp"

#include <algorithm>
#include <utility>

#include "keep/keep.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

bool is_tag(const XmlEvent& e) { return e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty; }

// ---- Theme fonts -------------------------------------------------------------------

void read_theme_fonts(std::string_view theme, StyleSheet& sheet) {
  enum class Collection { None, Major, Minor } state = Collection::None;
  XmlReader reader(theme);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (is_tag(e)) {
      if (e.name == "a:majorFont") {
        state = Collection::Major;
      } else if (e.name == "a:minorFont") {
        state = Collection::Minor;
      } else if (e.name == "a:latin" && state != Collection::None) {
        std::string& slot = state == Collection::Major ? sheet.theme_major_font : sheet.theme_minor_font;
        if (slot.empty()) slot = start_tag_attr(e, "typeface").value_or("");
      }
    } else if (e.kind == XmlEventKind::End && (e.name == "a:majorFont" || e.name == "a:minorFont")) {
      state = Collection::None;
    }
  }
}

// ---- Styles ----------------------------------------------------------------------------

struct OpenStyle {
  std::string id;
  bool is_default = false;
  bool is_default_table = false;
  StyleDef def;
};

class StylesReader {
 public:
  explicit StylesReader(StyleSheet& sheet) : sheet_(sheet) {}

  void read(std::string_view text) {
    XmlReader reader(text);
    std::size_t skipping = 0;  // depth inside a recorded property change
    for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
      if (skipping > 0) {
        if (e.kind == XmlEventKind::Start) ++skipping;
        if (e.kind == XmlEventKind::End) --skipping;
        continue;
      }
      if (e.kind == XmlEventKind::Start && e.name.size() >= 8 && e.name.ends_with("PrChange")) {
        skipping = 1;
      } else if (is_tag(e)) {
        on_tag(e, e.kind == XmlEventKind::Start);
      } else if (e.kind == XmlEventKind::End) {
        on_end(e.name);
      }
    }
    // A style left open at the end or at an error is dropped with the reader.
  }

 private:
  void on_tag(const XmlEvent& e, bool start) {
    const std::string_view name = e.name;
    if (name == "w:rPr") {
      in_run_ = start;
    } else if (name == "w:pPr") {
      in_para_ = start;
    } else if (name == "w:rPrDefault") {
      in_run_default_ = start;
    } else if (name == "w:pPrDefault") {
      in_para_default_ = start;
    } else if (name == "w:tblStylePr") {
      in_run_ = false;
      in_conditional_ = start;
    } else if (name == "w:style") {
      open_ = OpenStyle{};
      open_->id = start_tag_attr(e, "w:styleId").value_or("");
      const bool is_default = start_tag_attr(e, "w:default") == "1";
      open_->is_default = is_default && start_tag_attr(e, "w:type") == "paragraph";
      open_->is_default_table = is_default && start_tag_attr(e, "w:type") == "table";
    } else if (name == "w:name") {
      if (open_) open_->def.name = start_tag_attr(e, "w:val").value_or("");
    } else if (name == "w:basedOn") {
      if (open_) open_->def.based_on = start_tag_attr(e, "w:val");
    } else if (in_run_) {
      if (in_run_default_) {
        read_run_prop(e, sheet_.default_run);
      } else if (open_) {
        read_run_prop(e, open_->def.run_props);
        if (!in_conditional_) read_run_prop(e, open_->def.table_run_props);
      }
    } else if (in_para_ && !in_conditional_) {
      // A table style's conditional parts (first row, banded rows) are not the whole table's.
      if (in_para_default_) {
        read_para_prop(sheet_.default_para, e);
      } else if (open_) {
        read_para_prop(open_->def.para_props, e);
      }
    }
  }

  void on_end(std::string_view name) {
    if (name == "w:rPr") {
      in_run_ = false;
    } else if (name == "w:pPr") {
      in_para_ = false;
    } else if (name == "w:rPrDefault") {
      in_run_default_ = false;
    } else if (name == "w:pPrDefault") {
      in_para_default_ = false;
    } else if (name == "w:tblStylePr") {
      in_conditional_ = false;
    } else if (name == "w:style" && open_) {
      close_style();
    }
  }

  void close_style() {
    OpenStyle style = std::move(*open_);
    open_.reset();
    if (style.is_default && !sheet_.default_para_style) sheet_.default_para_style = style.id;
    if (style.is_default_table && !sheet_.default_table_style) sheet_.default_table_style = style.id;
    auto found = sheet_.styles.find(style.id);
    if (found != sheet_.styles.end()) {
      found->second = std::move(style.def);
    } else if (sheet_.styles.size() < kMaxStyles) {
      sheet_.styles.emplace(std::move(style.id), std::move(style.def));
    }
  }

  StyleSheet& sheet_;
  std::optional<OpenStyle> open_;
  bool in_run_ = false;
  bool in_para_ = false;
  bool in_run_default_ = false;
  bool in_para_default_ = false;
  bool in_conditional_ = false;
};

std::string_view key_of(std::string_view token) { return token.substr(0, token.find('=')); }

// Adds each token after removing the accumulated ones with its key.
void push_by_key(std::vector<std::string>& acc, const std::vector<std::string>& tokens) {
  for (const std::string& token : tokens) {
    const std::string_view key = key_of(token);
    std::erase_if(acc, [&](const std::string& t) { return key_of(t) == key; });
    acc.push_back(token);
  }
}

std::string join(const std::vector<std::string>& parts, char sep) {
  std::string out;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out.push_back(sep);
    out += parts[k];
  }
  return out;
}

// The id a query takes for the empty id: the default paragraph style, if any.
std::optional<std::string_view> para_style_or_default(const StyleSheet& sheet, std::string_view id) {
  if (!id.empty()) return id;
  if (sheet.default_para_style) return std::string_view(*sheet.default_para_style);
  return std::nullopt;
}

}  // namespace

StyleSheet read_styles(std::optional<std::string_view> styles_xml, std::optional<std::string_view> theme_xml) {
  StyleSheet sheet;
  if (theme_xml) read_theme_fonts(*theme_xml, sheet);
  if (styles_xml) StylesReader(sheet).read(*styles_xml);
  index_toc_styles(sheet);
  return sheet;
}

std::vector<const StyleDef*> style_chain(const StyleSheet& sheet, std::string_view id) {
  std::vector<const StyleDef*> chain;
  std::string current(id);
  while (chain.size() < kMaxStyleChain && !sheet.styles.empty()) {
    auto found = sheet.styles.find(current);
    if (found == sheet.styles.end()) break;
    chain.push_back(&found->second);
    if (!found->second.based_on) break;
    current = *found->second.based_on;
  }
  return chain;
}

std::optional<std::string> styles_named(const StyleSheet& sheet, std::string_view name) {
  const std::string wanted = ascii_lower(name);
  const std::string* best = nullptr;
  for (const auto& [id, def] : sheet.styles) {
    if (def.name.size() != wanted.size() || ascii_lower(def.name) != wanted) continue;
    if (!best || id < *best) best = &id;
  }
  if (!best) return std::nullopt;
  return *best;
}

void index_toc_styles(StyleSheet& sheet) {
  for (std::size_t n = 1; n <= sheet.toc_style_ids.size(); ++n) {
    sheet.toc_style_ids[n - 1] = styles_named(sheet, "toc " + std::to_string(n));
  }
}

std::string style_kept_para_attrs(const StyleSheet& sheet, std::string_view id) {
  std::vector<std::string> acc = sheet.default_para.kept;
  if (auto style = para_style_or_default(sheet, id)) {
    const auto chain = style_chain(sheet, *style);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) push_by_key(acc, (*it)->para_props.kept);
  }
  std::erase_if(acc, [](const std::string& t) { return key_of(t) == "cnfStyle"; });
  return parse_kept_properties(join(acc, ';'), KeptPlace::Paragraph);
}

std::string style_kept_run_attrs(const StyleSheet& sheet, std::string_view id) {
  std::vector<std::string> acc;
  const auto chain = style_chain(sheet, id);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) push_by_key(acc, (*it)->run_props.kept);
  return parse_kept_properties(join(acc, ';'), KeptPlace::Run);
}

namespace {

// Merges one token into `acc`: w:rFonts and w:lang attribute by attribute, where a script's
// font and its theme font stand for each other; anything else replaces its key.
void push_run_token(std::vector<std::string>& acc, const std::string& token) {
  const std::string_view key = key_of(token);
  const auto at = std::find_if(acc.begin(), acc.end(), [&](const std::string& t) { return key_of(t) == key; });
  if (at == acc.end()) {
    acc.push_back(token);
    return;
  }
  if (key != "rFonts" && key != "lang") {
    *at = token;
    return;
  }
  const auto pieces = [](std::string_view t) {
    std::vector<std::string> out;
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return out;
    for (std::string_view piece : split_text(t.substr(eq + 1), ',')) out.emplace_back(piece);
    return out;
  };
  const auto attr = [](std::string_view piece) {
    std::string_view name = piece.substr(0, piece.find(':'));
    if (name == "cstheme") return std::string_view("cs");
    if (name == "eastAsiaTheme") return std::string_view("eastAsia");
    return name;
  };
  std::vector<std::string> merged = pieces(*at);
  for (const std::string& upper : pieces(token)) {
    std::erase_if(merged, [&](const std::string& lower) { return attr(lower) == attr(upper); });
    merged.push_back(upper);
  }
  *at = std::string(key) + "=" + join(merged, ',');
}

}  // namespace

std::vector<std::string> run_kept_through_styles(const StyleSheet& sheet, std::string_view para_style,
                                                 std::string_view char_style, const std::vector<std::string>& own) {
  std::vector<std::string> acc;
  const auto add_chain = [&](std::string_view id) {
    const auto chain = style_chain(sheet, id);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      for (const std::string& token : (*it)->run_props.kept)
        if (key_of(token) != "rev") push_run_token(acc, token);
  };
  if (auto style = para_style_or_default(sheet, para_style)) add_chain(*style);
  if (!char_style.empty()) add_chain(char_style);
  if (acc.empty()) return own;
  for (const std::string& token : own) push_run_token(acc, token);
  return acc;
}

// ---- Paragraph property resolution ---------------------------------------------------

ParaProps style_para_props(const StyleSheet& sheet, std::string_view id) {
  ParaProps acc = sheet.default_para;
  const auto style = para_style_or_default(sheet, id);
  if (!style) return acc;
  const auto chain = style_chain(sheet, *style);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) acc = overlay_para_props((*it)->para_props, acc);
  return acc;
}

ParaProps style_para_props_in_table(const StyleSheet& sheet, std::string_view id, std::string_view table_id) {
  ParaProps acc = sheet.default_para;
  std::optional<std::string_view> table = table_id;
  if (table_id.empty()) table = sheet.default_table_style;
  if (table && !table->empty()) {
    const auto chain = style_chain(sheet, *table);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) acc = overlay_para_props((*it)->para_props, acc);
  }
  const auto style = para_style_or_default(sheet, id);
  if (!style) return acc;
  const auto chain = style_chain(sheet, *style);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) acc = overlay_para_props((*it)->para_props, acc);
  return acc;
}

ParaProps resolve_paragraph_props(const ParaProps& own, const StyleSheet& sheet, std::string_view style_id,
                                  const ParaProps* level) {
  ParaProps out = style_para_props(sheet, style_id);
  if (level) out = overlay_para_props(*level, out);
  out = overlay_para_props(own, out);
  out.tabs = drop_clear_tabs(out.tabs);
  return out;
}

std::vector<TabStop> resolve_paragraph_tabs(const ParaProps& own, const StyleSheet& sheet, std::string_view style_id,
                                            const ParaProps* level) {
  return resolve_paragraph_props(own, sheet, style_id, level).tabs;
}

// ---- Run property resolution ---------------------------------------------------------

RunProps style_run_props(const StyleSheet& sheet, std::string_view id) {
  RunProps acc;
  if (id.empty()) return acc;
  const auto chain = style_chain(sheet, id);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) acc = merge_run_props((*it)->run_props, acc);
  return acc;
}

RunProps body_run_props(const StyleSheet& sheet, std::string_view para_style, std::string_view char_style) {
  RunProps acc = sheet.default_run;
  if (auto style = para_style_or_default(sheet, para_style)) {
    const auto chain = style_chain(sheet, *style);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) acc = merge_run_props((*it)->run_props, acc);
  }
  if (!char_style.empty()) {
    const auto chain = style_chain(sheet, char_style);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) acc = merge_run_props((*it)->run_props, acc);
  }
  return acc;
}

std::string resolve_theme_font(const StyleSheet& sheet, std::string_view name) {
  if (!name.starts_with('@')) return std::string(name);
  if (name.size() >= 6 && name.substr(1, 5) == "major") return sheet.theme_major_font;
  return sheet.theme_minor_font;
}

// ---- Style looks and the body defaults -------------------------------------------------

BodyDefaults default_font_and_size(const StyleSheet& sheet) {
  const RunProps run = body_run_props(sheet, "", "");
  BodyDefaults out;
  out.font = run.font ? resolve_theme_font(sheet, *run.font) : std::string();
  out.size_pt = run.size_pt.value_or(10.0f);
  return out;
}

namespace {

ResolvedLook look_with(const StyleSheet& sheet, std::string_view id, const ParaProps& para, const RunProps& run) {
  ResolvedLook look;
  look.font = run.font ? resolve_theme_font(sheet, *run.font) : std::string();
  look.size_pt = run.size_pt;
  look.bold = run.bold;
  look.italic = run.italic;
  if (run.color && *run.color != "AUTO") look.color = run.color;
  look.align = para.align;
  look.space_before = para.space_before;
  look.space_after = para.space_after;
  look.first_line = para.first_line;
  look.line_spacing = para.line_spacing;
  return look;
}

}  // namespace

ResolvedLook style_look_of(const StyleSheet& sheet, std::string_view id) {
  return look_with(sheet, id, style_para_props(sheet, id), body_run_props(sheet, id, ""));
}

ResolvedLook style_look_in_table(const StyleSheet& sheet, std::string_view id, std::string_view table_id) {
  // The run properties as the paragraph properties: the table style's between the defaults
  // and the paragraph style's.
  RunProps run = sheet.default_run;
  const std::string_view table = table_id.empty() && sheet.default_table_style ? *sheet.default_table_style : table_id;
  if (!table.empty()) {
    const auto chain = style_chain(sheet, table);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) run = merge_run_props((*it)->table_run_props, run);
  }
  if (auto style = para_style_or_default(sheet, id)) {
    const auto chain = style_chain(sheet, *style);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) run = merge_run_props((*it)->run_props, run);
  }
  return look_with(sheet, id, style_para_props_in_table(sheet, id, table_id), run);
}

}  // namespace quelt::docx

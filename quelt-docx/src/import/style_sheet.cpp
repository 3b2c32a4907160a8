/*
 * Reads the styles and theme parts into a StyleSheet and answers what a paragraph or run looks
 * like after its styles are applied. StylesReader stores raw definitions; a query walks a style's
 * w:basedOn chain and lays the layers over the document defaults from the root upwards. Results
 * are memoised inside the sheet and returned by reference or copy. The sheet must therefore be
 * complete before the first query, since a later change to its styles would not reach the memoised
 * results.
 */
#include "import/style_sheet.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "keep/keep.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

bool is_tag(const XmlEvent& e) { return e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty; }

// ---- Theme fonts -------------------------------------------------------------------

void read_theme_fonts(std::string_view theme, StyleSheet& sheet) {
  // Both collections contain a:latin, so the enclosing element decides which slot the typeface
  // goes to; outside them it is ignored.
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
        // The first non-empty typeface stays, and later ones for the same slot are passed over.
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

// Streams the styles part with one flag per enclosing element. on_tag sets the flags and uses them
// to choose the target of a property, the document defaults or the open style; on_end clears them
// and stores a finished style.
class StylesReader {
 public:
  explicit StylesReader(StyleSheet& sheet) : sheet_(sheet) {}

  void read(std::string_view text) {
    XmlReader reader(text);
    // A property change holds the former properties, which would overwrite the current ones if
    // they were read. For a w:rPrChange holding a w:rPr with one w:b the count goes 1, 2, 2, 1, 0:
    // the empty w:b leaves it alone, and reading resumes after the change's own end.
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
  // The flags take the value of start because a self-closing element has no end tag to clear them:
  // an empty w:rPr must not leave in_run_ set for the elements after it.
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
      // Replaces whatever style was still open, so nothing carries over from one style to the
      // next.
      open_ = OpenStyle{};
      open_->id = start_tag_attr(e, "w:styleId").value_or("");
      const bool is_default = start_tag_attr(e, "w:default") == "1";
      open_->is_default = is_default && start_tag_attr(e, "w:type") == "paragraph";
      open_->is_default_table = is_default && start_tag_attr(e, "w:type") == "table";
    } else if (name == "w:name") {
      if (open_) open_->def.name = start_tag_attr(e, "w:val").value_or("");
    } else if (name == "w:basedOn") {
      // Without a w:val the style has no parent and ends its chain.
      if (open_) open_->def.based_on = start_tag_attr(e, "w:val");
    } else if (in_run_) {
      if (in_run_default_) {
        read_run_prop(e, sheet_.default_run);
      } else if (open_) {
        read_run_prop(e, open_->def.run_props);
        // run_props also collects the runs of conditional parts, while table_run_props holds just
        // what applies to the whole table. Cell text is resolved from the latter, so a bold first
        // row does not make the other rows bold.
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

  // Of several default styles the first wins, but of several styles with one id the last wins,
  // even when the sheet is full. A new id beyond kMaxStyles is dropped; if it was noted as a
  // default, its chain comes out empty and the document defaults apply.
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

// A token without "=" is its own key, as find gives npos and substr takes the whole text. The
// result points into the token and must not outlive it.
std::string_view key_of(std::string_view token) { return token.substr(0, token.find('=')); }

// Adds each token after removing the accumulated ones with its key.
void push_by_key(std::vector<std::string>& acc, const std::vector<std::string>& tokens) {
  for (const std::string& token : tokens) {
    const std::string_view key = key_of(token);
    // The newer token moves to the end instead of taking the old place: "a=1", "b=2" and then
    // "a=3" give "b=2", "a=3".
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
  // The view points at the caller's text or at the sheet's default id, so both have to outlive its
  // use.
  if (!id.empty()) return id;
  if (sheet.default_para_style) return std::string_view(*sheet.default_para_style);
  return std::nullopt;
}

}  // namespace

StyleSheet read_styles(std::optional<std::string_view> styles_xml, std::optional<std::string_view> theme_xml) {
  StyleSheet sheet;
  if (theme_xml) read_theme_fonts(*theme_xml, sheet);
  if (styles_xml) StylesReader(sheet).read(*styles_xml);
  // Searches the styles by name, so it has to follow the reading of the styles part.
  index_toc_styles(sheet);
  return sheet;
}

std::vector<const StyleDef*> style_chain(const StyleSheet& sheet, std::string_view id) {
  // The pointers lead into this sheet's own styles and are valid while the sheet lives and its
  // styles stay unchanged.
  return resolved_style(sheet, id).chain;
}

std::optional<std::string> styles_named(const StyleSheet& sheet, std::string_view name) {
  const std::string wanted = ascii_lower(name);
  const std::string* best = nullptr;
  for (const auto& [id, def] : sheet.styles) {
    if (def.name.size() != wanted.size() || ascii_lower(def.name) != wanted) continue;
    // Several styles may share a name; the smallest id is taken so that the answer does not depend
    // on the order of the container.
    if (!best || id < *best) best = &id;
  }
  if (!best) return std::nullopt;
  return *best;
}

void index_toc_styles(StyleSheet& sheet) {
  // Levels count from 1 and slots from 0: "toc 1" goes to slot 0. A level without a style of that
  // name gets an empty optional.
  for (std::size_t n = 1; n <= sheet.toc_style_ids.size(); ++n) {
    sheet.toc_style_ids[n - 1] = styles_named(sheet, "toc " + std::to_string(n));
  }
}

std::string style_kept_para_attrs(const StyleSheet& sheet, std::string_view id) {
  return resolved_paragraph_style(sheet, id).kept_para;
}

std::string style_kept_run_attrs(const StyleSheet& sheet, std::string_view id) {
  // Unlike the paragraph variant, an empty id is not replaced by the default paragraph style here.
  return resolved_style(sheet, id).kept_run;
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
  // Maps a theme attribute to the plain attribute it competes with, so that whichever comes from
  // the upper layer removes the other.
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

// ---- Resolved styles -----------------------------------------------------------------

namespace {

// What the styles give a run of a paragraph style and a character style.
struct RunThroughStyles {
  RunProps run;                   // `body_run_props`
  std::vector<std::string> kept;  // the styles' kept run tokens, before the run's own
};

}  // namespace

// Results of style queries, kept for the life of the sheet. Both map types keep their elements in
// place when others are added, so a returned reference survives later queries. Entries are not
// removed one by one; they go when the slot is assigned to or destroyed.
struct StyleMemo {
  std::unordered_map<std::string, ResolvedStyle> styles;  // by the id asked for
  std::optional<ResolvedStyle> unstyled;                  // no style: the document defaults alone
  std::map<std::pair<std::string, std::string>, ResolvedInTable> in_table;  // (style, table style)
  std::map<std::pair<std::string, std::string>, RunThroughStyles> runs;     // (paragraph, character style)
};

StyleMemoSlot::StyleMemoSlot() = default;
// Defined where StyleMemo is a complete type, which destroying the memo needs.
StyleMemoSlot::~StyleMemoSlot() = default;
// A copy starts without a memo: the memoised chains point at the style definitions of the source
// sheet and would dangle once that sheet is gone.
StyleMemoSlot::StyleMemoSlot(const StyleMemoSlot&) {}
StyleMemoSlot& StyleMemoSlot::operator=(const StyleMemoSlot&) {
  // The old results describe the styles the sheet held before the assignment.
  memo_.reset();
  return *this;
}
// Creates the memo on first use although it is const, so a query on a const sheet still writes.
// Two threads must not query one sheet at the same time.
StyleMemo& StyleMemoSlot::get() const {
  if (!memo_) memo_ = std::make_unique<StyleMemo>();
  return *memo_;
}

namespace {

// The style and its ancestors, the style first; stops at a missing style and after 25.
std::vector<const StyleDef*> walk_chain(const StyleSheet& sheet, std::string_view id) {
  std::vector<const StyleDef*> chain;
  std::string current(id);
  // The length bound also ends a cycle: two styles based on each other alternate in the chain
  // until it is full.
  while (chain.size() < kMaxStyleChain && !sheet.styles.empty()) {
    auto found = sheet.styles.find(current);
    if (found == sheet.styles.end()) break;
    chain.push_back(&found->second);
    if (!found->second.based_on) break;
    current = *found->second.based_on;
  }
  return chain;
}

ResolvedLook look_with(const StyleSheet& sheet, const ParaProps& para, const RunProps& run) {
  ResolvedLook look;
  // An empty font means that no layer names one, or that the theme has no font for the name.
  look.font = run.font ? resolve_theme_font(sheet, *run.font) : std::string();
  look.size_pt = run.size_pt;
  look.bold = run.bold;
  look.italic = run.italic;
  // An automatic color is no fixed color, so it is left unset like a missing one.
  if (run.color && *run.color != "AUTO") look.color = run.color;
  look.align = para.align;
  look.space_before = para.space_before;
  look.space_after = para.space_after;
  look.first_line = para.first_line;
  look.line_spacing = para.line_spacing;
  return look;
}

// Every layer from the chain's root to the style itself, each over what lies below it.
ResolvedStyle resolve(const StyleSheet& sheet, std::vector<const StyleDef*> chain) {
  ResolvedStyle out;
  out.para = sheet.default_para;
  out.body_run = sheet.default_run;
  out.table_run = sheet.default_run;
  std::vector<std::string> kept_para = sheet.default_para.kept;
  // Starts empty, unlike the paragraph list, so run tokens kept by the document defaults are not
  // part of kept_run.
  std::vector<std::string> kept_run;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const StyleDef& layer = **it;
    out.para = overlay_para_props(layer.para_props, out.para);
    out.run = merge_run_props(layer.run_props, out.run);
    out.body_run = merge_run_props(layer.run_props, out.body_run);
    out.table_run = merge_run_props(layer.table_run_props, out.table_run);
    push_by_key(kept_para, layer.para_props.kept);
    push_by_key(kept_run, layer.run_props.kept);
  }
  // This token marks conditional table formatting for one particular place, so a style must not
  // pass it on to its paragraphs.
  std::erase_if(kept_para, [](const std::string& t) { return key_of(t) == "cnfStyle"; });
  out.kept_para = parse_kept_properties(join(kept_para, ';'), KeptPlace::Paragraph);
  out.kept_run = parse_kept_properties(join(kept_run, ';'), KeptPlace::Run);
  // Needs the finished para and body_run, so it comes after the loop; chain is moved last because
  // the loop reads it.
  out.look = look_with(sheet, out.para, out.body_run);
  out.chain = std::move(chain);
  return out;
}

// The table style a table of that id takes, or none.
const ResolvedStyle* table_style_of(const StyleSheet& sheet, std::string_view table_id) {
  // An empty id means the sheet's default table style. If there is none either, the caller gets
  // null and falls back to the document defaults.
  const std::string_view table = table_id.empty() && sheet.default_table_style ? *sheet.default_table_style : table_id;
  if (table.empty()) return nullptr;
  return &resolved_style(sheet, table);
}

const RunThroughStyles& run_through_styles(const StyleSheet& sheet, std::string_view para_style,
                                           std::string_view char_style) {
  // Memoised under the ids as given, so an empty paragraph style and the default style's own id
  // are two entries with equal content.
  auto& runs = sheet.memo.get().runs;
  std::pair<std::string, std::string> key{para_style, char_style};
  if (auto found = runs.find(key); found != runs.end()) return found->second;
  const ResolvedStyle& para = resolved_paragraph_style(sheet, para_style);
  RunThroughStyles out;
  out.run = para.body_run;
  // Goes through the chain from the root up, so nearer styles override. Fonts and languages merge
  // by attribute here, which the plain replacement in resolve does not do; tokens with the key rev
  // are not handed on to runs.
  const auto add_kept = [&](const ResolvedStyle& style) {
    for (auto it = style.chain.rbegin(); it != style.chain.rend(); ++it)
      for (const std::string& token : (*it)->run_props.kept)
        if (key_of(token) != "rev") push_run_token(out.kept, token);
  };
  add_kept(para);
  if (!char_style.empty()) {
    const ResolvedStyle& character = resolved_style(sheet, char_style);
    // The character style's layers are merged one by one over the paragraph result. Its body_run
    // would not do, as that contains the document defaults: with defaults of 10 pt and a paragraph
    // style of 14 pt, a style that sets just bold would bring the text back to 10 pt.
    for (auto it = character.chain.rbegin(); it != character.chain.rend(); ++it)
      out.run = merge_run_props((*it)->run_props, out.run);
    add_kept(character);
  }
  return runs.emplace(std::move(key), std::move(out)).first->second;
}

}  // namespace

const ResolvedStyle& resolved_style(const StyleSheet& sheet, std::string_view id) {
  auto& styles = sheet.memo.get().styles;
  std::string key(id);
  if (auto found = styles.find(key); found != styles.end()) return found->second;
  // An unknown id is memoised too; its chain is empty, so it resolves to the document defaults
  // alone.
  return styles.emplace(std::move(key), resolve(sheet, walk_chain(sheet, id))).first->second;
}

const ResolvedStyle& resolved_paragraph_style(const StyleSheet& sheet, std::string_view id) {
  if (auto style = para_style_or_default(sheet, id)) return resolved_style(sheet, *style);
  auto& unstyled = sheet.memo.get().unstyled;
  // Reached when the id is empty and the sheet has no default paragraph style; the empty chain
  // leaves just the document defaults.
  if (!unstyled) unstyled = resolve(sheet, {});
  return *unstyled;
}

const ResolvedInTable& resolved_in_table(const StyleSheet& sheet, std::string_view id, std::string_view table_id) {
  auto& in_table = sheet.memo.get().in_table;
  std::pair<std::string, std::string> key{id, table_id};
  if (auto found = in_table.find(key); found != in_table.end()) return found->second;
  // The table style's whole-table layers lie between the document defaults and the
  // paragraph style's chain, for paragraph and run properties alike.
  const ResolvedStyle* table = table_style_of(sheet, table_id);
  const ResolvedStyle& style = resolved_paragraph_style(sheet, id);
  ResolvedInTable out;
  out.para = table ? table->para : sheet.default_para;
  // table_run leaves out the table style's conditional parts, whose formatting belongs to certain
  // rows or cells.
  RunProps run = table ? table->table_run : sheet.default_run;
  // The paragraph chain is laid down again instead of taking style.para, which already has the
  // defaults below it and would cover the table style. With defaults of 10 pt and a table style of
  // 9 pt, a paragraph style without a size gives 9 pt and one of 11 pt gives 11 pt.
  for (auto it = style.chain.rbegin(); it != style.chain.rend(); ++it) {
    out.para = overlay_para_props((*it)->para_props, out.para);
    run = merge_run_props((*it)->run_props, run);
  }
  out.look = look_with(sheet, out.para, run);
  return in_table.emplace(std::move(key), std::move(out)).first->second;
}

std::vector<std::string> run_kept_through_styles(const StyleSheet& sheet, std::string_view para_style,
                                                 std::string_view char_style, const std::vector<std::string>& own) {
  const std::vector<std::string>& styles = run_through_styles(sheet, para_style, char_style).kept;
  // With nothing kept by the styles, the run's own tokens are returned as they are, without
  // merging them among themselves.
  if (styles.empty()) return own;
  // Works on a copy, as the list belongs to the memo and serves other runs of the same styles.
  std::vector<std::string> acc = styles;
  for (const std::string& token : own) push_run_token(acc, token);
  return acc;
}

// ---- Paragraph property resolution ---------------------------------------------------

ParaProps style_para_props(const StyleSheet& sheet, std::string_view id) {
  return resolved_paragraph_style(sheet, id).para;
}

ParaProps style_para_props_in_table(const StyleSheet& sheet, std::string_view id, std::string_view table_id) {
  return resolved_in_table(sheet, id, table_id).para;
}

// Layers from bottom to top: document defaults and styles, the optional level, then the
// paragraph's own properties. level may be null.
ParaProps resolve_paragraph_props(const ParaProps& own, const StyleSheet& sheet, std::string_view style_id,
                                  const ParaProps* level) {
  ParaProps out = resolved_paragraph_style(sheet, style_id).para;
  if (level) out = overlay_para_props(*level, out);
  out = overlay_para_props(own, out);
  // Done after the last overlay, so that a clearing entry of an upper layer is still there while
  // the layers are combined. style_para_props skips this step and may return such entries.
  out.tabs = drop_clear_tabs(out.tabs);
  return out;
}

std::vector<TabStop> resolve_paragraph_tabs(const ParaProps& own, const StyleSheet& sheet, std::string_view style_id,
                                            const ParaProps* level) {
  return resolve_paragraph_props(own, sheet, style_id, level).tabs;
}

// ---- Run property resolution ---------------------------------------------------------

RunProps style_run_props(const StyleSheet& sheet, std::string_view id) {
  // An empty id yields empty properties, not the default style, and the result never includes the
  // document defaults; body_run_props does include them.
  if (id.empty()) return {};
  return resolved_style(sheet, id).run;
}

RunProps body_run_props(const StyleSheet& sheet, std::string_view para_style, std::string_view char_style) {
  return run_through_styles(sheet, para_style, char_style).run;
}

// A leading "@" marks a theme reference: a name beginning "@major" gives the major font, another
// "@" name the minor one, and a plain name comes back unchanged. The result is empty when the
// theme named no such font.
std::string resolve_theme_font(const StyleSheet& sheet, std::string_view name) {
  if (!name.starts_with('@')) return std::string(name);
  if (name.size() >= 6 && name.substr(1, 5) == "major") return sheet.theme_major_font;
  return sheet.theme_minor_font;
}

// ---- Style looks and the body defaults -------------------------------------------------

BodyDefaults default_font_and_size(const StyleSheet& sheet) {
  // The empty id selects the default paragraph style or, without one, the document defaults.
  const RunProps& run = resolved_paragraph_style(sheet, "").body_run;
  BodyDefaults out;
  out.font = run.font ? resolve_theme_font(sheet, *run.font) : std::string();
  // 10 pt applies when neither the defaults nor the default style's chain sets a size.
  out.size_pt = run.size_pt.value_or(10.0f);
  return out;
}

ResolvedLook style_look_of(const StyleSheet& sheet, std::string_view id) {
  return resolved_paragraph_style(sheet, id).look;
}

ResolvedLook style_look_in_table(const StyleSheet& sheet, std::string_view id, std::string_view table_id) {
  return resolved_in_table(sheet, id, table_id).look;
}

}  // namespace quelt::docx

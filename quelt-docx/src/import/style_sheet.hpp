// word/styles.xml as the import reads it, and the questions the import asks of it:
// a style's basedOn chain, what a style gives a paragraph or a run, the document's
// body font and size, and the resolved look of a paragraph style.
//
// The sheet is read once per import and only read afterwards. Paragraph, character,
// table and numbering styles share one map keyed by id; each style holds only what it
// states itself, and inheritance is applied root first, so that the more derived style
// wins. The first question asked of a style resolves it whole (`ResolvedStyle`: its
// chain walked once, everything it gives a paragraph or a run) and the sheet keeps that
// for every later question, so a style costs one walk however often it is asked about.
// Styles are resolved when first asked about, not when the sheet is read: a file may
// define thousands that its text never uses. An import asks from one thread only.
// Chains stop after 25 styles, so a basedOn cycle costs at most 25 lookups; the map
// holds at most `kMaxStyles` ids.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/properties.hpp"

namespace quelt::docx {

inline constexpr std::size_t kMaxStyleChain = 25;
inline constexpr std::size_t kMaxStyles = 65536;  // distinct ids; later new ids are dropped

// One w:style.
struct StyleDef {
  std::string name;  // w:name's w:val, "" when missing
  ParaProps para_props;
  RunProps run_props;
  // A table style's run properties for the whole table, without its conditional parts'.
  RunProps table_run_props;
  std::optional<std::string> based_on;
  bool operator==(const StyleDef&) const = default;
};

struct StyleMemo;
// The styles a sheet has resolved. A copied or assigned sheet starts with none: what is
// kept points into the styles of the sheet it was made for.
class StyleMemoSlot {
 public:
  StyleMemoSlot();
  ~StyleMemoSlot();
  StyleMemoSlot(const StyleMemoSlot&);
  StyleMemoSlot& operator=(const StyleMemoSlot&);
  StyleMemo& get() const;

 private:
  mutable std::unique_ptr<StyleMemo> memo_;
};

struct StyleSheet {
  RunProps default_run;    // w:docDefaults/w:rPrDefault/w:rPr
  ParaProps default_para;  // w:docDefaults/w:pPrDefault/w:pPr
  std::string theme_minor_font;  // the theme's minor Latin typeface, "" when none
  std::string theme_major_font;
  // The first paragraph style, by end tag, with w:default exactly "1"; never changes.
  std::optional<std::string> default_para_style;
  // The same for table styles: the style of a table that names none.
  std::optional<std::string> default_table_style;
  std::unordered_map<std::string, StyleDef> styles;  // a later style of one id replaces the earlier
  // The ids of the styles named "toc 1" to "toc 9" (`styles_named`), found once by
  // `read_styles` so that asking every paragraph costs no walk over the styles.
  std::array<std::optional<std::string>, 9> toc_style_ids;
  StyleMemoSlot memo;  // filled by the questions; answers only for the sheet as it then was
};

// Reads the styles part and the theme part (both optional, namespace prefixes already
// canonical). Never fails: damaged XML ends a pass with what it read; a style still
// open at that point, or written as an empty element, is not stored. Recorded
// property changes (elements ending in "PrChange") never reach the properties.
StyleSheet read_styles(std::optional<std::string_view> styles_xml, std::optional<std::string_view> theme_xml);

// The style and its ancestors, the style first; stops at a missing style and after 25.
std::vector<const StyleDef*> style_chain(const StyleSheet& sheet, std::string_view id);
// The id of a style with that name (ASCII case ignored), the smallest id when several.
std::optional<std::string> styles_named(const StyleSheet& sheet, std::string_view name);
// Fills `toc_style_ids` (read_styles does; a sheet built by hand calls it itself).
void index_toc_styles(StyleSheet& sheet);
// The kept paragraph tokens a paragraph of the style inherits: the document default's,
// then the chain's from the root, key by key, without "cnfStyle"; cleaned and joined by
// ";". The empty id stands for the default paragraph style.
std::string style_kept_para_attrs(const StyleSheet& sheet, std::string_view id);
// The kept run tokens of the style's chain, root first, key by key; cleaned and joined.
std::string style_kept_run_attrs(const StyleSheet& sheet, std::string_view id);
// The kept run tokens a run shows: its paragraph style's chain, then its character
// style's, then its own, each from the root. The fonts and languages of the other
// scripts merge attribute by attribute (a run's w:hint keeps its style's w:cs), the
// rest key by key; a tracked change's id is the run's own alone.
std::vector<std::string> run_kept_through_styles(const StyleSheet& sheet, std::string_view para_style,
                                                 std::string_view char_style, const std::vector<std::string>& own);

// ---- Paragraph property resolution ---------------------------------------------------

// What a style gives a paragraph: the document default, then the chain from its root.
// The empty id stands for the default paragraph style; an unknown id gives the default.
ParaProps style_para_props(const StyleSheet& sheet, std::string_view id);
// The same for a paragraph in a table cell: the table style's paragraph properties (its
// whole-table ones, from its root) lie between the document default and the paragraph
// style, as Word resolves them. The empty table id stands for the default table style.
ParaProps style_para_props_in_table(const StyleSheet& sheet, std::string_view id, std::string_view table_id);
// A paragraph's final tab stops: style, then the list level's stops (when the paragraph
// is in a list), then its own; "clear" stops left out, at most 64, by position.
std::vector<TabStop> resolve_paragraph_tabs(const ParaProps& own, const StyleSheet& sheet, std::string_view style_id,
                                            const ParaProps* level);
// A paragraph's effective properties: its style's, then the list level's (when the
// paragraph is in a list), then its own; "clear" stops left out, at most 64.
ParaProps resolve_paragraph_props(const ParaProps& own, const StyleSheet& sheet, std::string_view style_id,
                                  const ParaProps* level);

// ---- Run property resolution ---------------------------------------------------------

// The run properties of a style's chain, root first, without document defaults; the
// empty id gives nothing.
RunProps style_run_props(const StyleSheet& sheet, std::string_view id);
// Body text: the document defaults, the paragraph style's chain (the default paragraph
// style for an empty id), then the character style's chain.
RunProps body_run_props(const StyleSheet& sheet, std::string_view para_style, std::string_view char_style);
// A font name with a theme reference ("@" and a theme font name) replaced by the
// theme's major font ("@major...") or minor font (every other reference).
std::string resolve_theme_font(const StyleSheet& sheet, std::string_view name);

// ---- Style looks and the body defaults -------------------------------------------------

// The body font and size runs are compared with.
struct BodyDefaults {
  std::string font;     // "" when nothing names a font
  float size_pt = 10;
  bool operator==(const BodyDefaults&) const = default;
};

// The document defaults with the default paragraph style on top; 10 points when no
// layer sets a size.
BodyDefaults default_font_and_size(const StyleSheet& sheet);

// The look of a paragraph style once its chain and the document defaults are applied.
struct ResolvedLook {
  std::string font;  // theme references resolved; "" when nothing names one
  std::optional<float> size_pt;
  std::optional<std::string> color;  // automatic colour leaves it unset
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<std::string> align;
  std::optional<float> space_before;
  std::optional<float> space_after;
  std::optional<float> first_line;
  LineSetting line_spacing;
  bool operator==(const ResolvedLook&) const = default;
};

// ---- Resolved styles -----------------------------------------------------------------

// Everything one style gives, its chain walked once. Made the first time the style is
// asked about; the sheet keeps it, and the reference, as long as it lives.
struct ResolvedStyle {
  std::vector<const StyleDef*> chain;  // the style first; empty for an unknown id
  ParaProps para;                      // the document default, then the chain from its root
  RunProps run;                        // the chain's run properties alone
  RunProps body_run;                   // the document defaults, then the chain's
  RunProps table_run;                  // the document defaults, then the chain's whole-table ones
  std::string kept_para;               // cleaned and joined, as `style_kept_para_attrs`
  std::string kept_run;                // as `style_kept_run_attrs`
  ResolvedLook look;                   // `para` and `body_run` as a look
};

// The style of exactly that id.
const ResolvedStyle& resolved_style(const StyleSheet& sheet, std::string_view id);
// The style a paragraph of that id shows: the empty id stands for the default paragraph
// style, and with none for no style at all (the document defaults alone).
const ResolvedStyle& resolved_paragraph_style(const StyleSheet& sheet, std::string_view id);

// A paragraph style's in a table of a table style ("" for the default table style).
struct ResolvedInTable {
  ParaProps para;  // `style_para_props_in_table`
  ResolvedLook look;
};
const ResolvedInTable& resolved_in_table(const StyleSheet& sheet, std::string_view id, std::string_view table_id);

// The empty id stands for the default paragraph style.
ResolvedLook style_look_of(const StyleSheet& sheet, std::string_view id);
// The look of a paragraph of the style in a table of the table style (`style_para_props_in_table`).
ResolvedLook style_look_in_table(const StyleSheet& sheet, std::string_view id, std::string_view table_id);

}  // namespace quelt::docx

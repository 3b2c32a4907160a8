// Theme colours of Word's properties: a w:themeColor (or w:themeFill) with its
// w:themeTint / w:themeShade resolved through the theme part's colour scheme and the
// settings' w:clrSchemeMapping, as Word draws them. Word takes the theme colour over an
// explicit value beside it (other programs write stale ones), so with a theme part the
// resolved colour replaces the stated one; without one, a stated colour stands.
//
// An import keeps the document's theme on its thread (like the document language):
// `set_import_theme` at the start, the property readers use `import_theme` after.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/reader.hpp"

namespace quelt::docx {

struct WordTheme {
  // "dk1", "lt1", "dk2", "lt2", "accent1".."accent6", "hlink", "folHlink" -> "RRGGBB".
  std::vector<std::pair<std::string, std::string>> scheme;
  // w:clrSchemeMapping: "bg1", "t1", "bg2", "t2", "accent1".. -> "light1", "dark1", ...
  std::vector<std::pair<std::string, std::string>> mapping;
  // False when the package has no theme part.
  bool from_part = false;
};

// The theme of a package from the theme part's text and the settings part's text; the
// default Office scheme where the theme part gives none.
WordTheme read_word_theme(std::optional<std::string_view> theme_xml, std::optional<std::string_view> settings_xml);
// The same from the theme part's colours as read_theme_colours read them, where the
// import has them already; `from_part` when the package has a theme part.
WordTheme word_theme_of(const std::vector<std::pair<std::string, std::string>>& scheme, bool from_part,
                        std::optional<std::string_view> settings_xml);

// "RRGGBB" with a tint or shade (two hex digits each, either may be absent) worked out in
// HSL luminance as Word does: tint L' = L*t + (1 - t), shade L' = L*s, t and s the byte
// over 255, channels truncated. A bad tint or shade counts as absent.
std::string tint_shade_colour(std::string_view hex, std::optional<std::string_view> tint,
                              std::optional<std::string_view> shade);

// The colour a w:themeColor value names ("accent1", "text2", "background1", "dark1",
// "hyperlink", ...), with its tint and shade, as upper-case "RRGGBB"; none for "none" or
// a name the theme does not hold.
std::optional<std::string> theme_colour(const WordTheme& theme, std::string_view name,
                                        std::optional<std::string_view> tint, std::optional<std::string_view> shade);

// Which attributes of an element carry one themed colour.
struct ThemedAttrs {
  std::string_view colour;  // "w:val" of w:color, "w:color" of a border, "w:fill" of w:shd
  std::string_view theme, tint, shade;
};
inline constexpr ThemedAttrs kThemedText{"w:val", "w:themeColor", "w:themeTint", "w:themeShade"};
inline constexpr ThemedAttrs kThemedLine{"w:color", "w:themeColor", "w:themeTint", "w:themeShade"};
inline constexpr ThemedAttrs kThemedFill{"w:fill", "w:themeFill", "w:themeFillTint", "w:themeFillShade"};

// The colour the element's theme attributes give where it stands over the stated one
// (always with a theme part; without one only when the stated value is no colour).
std::optional<std::string> themed_colour(const WordTheme& theme, const XmlEvent& tag, const ThemedAttrs& attrs);

// The colour a w:shd shows, its fill and pattern colour through the theme: "clear" (or no
// pattern) is the fill, "solid" the pattern colour where no fill is given (else the fill:
// writers of a plain fill say "solid" with an "auto" colour), "pctN" the pattern colour mixed into
// the fill at N percent (the page shows Word's dots as their mix; an "auto" fill is white,
// an "auto" pattern colour black). None for "nil", for no colour, and for the other
// patterns (stripes, crosses), which `patterned` tells apart.
std::optional<std::string> shading_colour(const WordTheme& theme, const XmlEvent& shd, bool* patterned = nullptr);

// A kept style's XML with every themed colour written out as its worked colour beside
// the theme attributes (which stay), so that whoever reads the explicit value sees what
// Word shows.
std::string retheme_style_xml(std::string_view xml, const WordTheme& theme);

// The theme of the import running on this thread (the default scheme until set).
void set_import_theme(WordTheme theme);
const WordTheme& import_theme();

}  // namespace quelt::docx

/*
 * Writes the styles part of the package as one text: document defaults, Normal, the table grid,
 * kept table styles, the built-in paragraph styles, the file's own paragraph styles in use, note
 * styles and nine contents levels. `write_styles_part` sets that order and works out the default
 * size once, which the style writers then use to leave out sizes a style would inherit anyway. For
 * each built-in style, a table row gives the fallback values and a matching `StyleLook` overrides
 * them. Text kept from a Word file goes back unchanged, except that the writer's own grid gives up
 * its name when a kept style needs it.
 */
#include <algorithm>
#include <cmath>

#include "colour/colour.hpp"
#include "export/blocks.hpp"
#include "export/root_xml.hpp"
#include "export/spacing.hpp"
#include "export/styles.hpp"
#include "keep/keep.hpp"
#include "model/style_ids.hpp"
#include "model/value_texts.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// Fallback values of one built-in style, used where the document's look says nothing.
struct StyleRow {
  std::string_view id;
  std::string_view name;
  // Counts from 0 as w:outlineLvl does, so Heading1 has 0.
  int outline;  // -1: not a heading row
  int size;     // half-points
  // `before` and `after` are in twentieths of a point: 120 is 6 pt.
  int before;
  int after;
  std::string_view align;
  double letterSpacing;  // ems
  bool bold, italic, mono, caps;
};

// The order has to match `kParagraphStyleIds`. Size 22 means the document default: such a row
// writes no size of its own and follows the body size, even when that isn't 11 pt.
constexpr StyleRow kRows[] = {
    {"Title", "Title", -1, 56, 0, 120, "", 0, false, false, false, false},
    {"Subtitle", "Subtitle", -1, 26, 0, 360, "", 0, false, false, false, false},
    {"Heading1", "heading 1", 0, 34, 320, 100, "", 0, true, false, false, false},
    {"Heading2", "heading 2", 1, 28, 280, 90, "", 0, true, false, false, false},
    {"Heading3", "heading 3", 2, 24, 260, 80, "", 0.06, true, false, false, true},
    {"Heading4", "heading 4", 3, 22, 240, 70, "", 0, true, false, false, false},
    {"Heading5", "heading 5", 4, 22, 220, 60, "", 0, true, true, false, false},
    {"Heading6", "heading 6", 5, 20, 200, 60, "", 0, true, false, false, false},
    {"Body", "Body Text", -1, 22, 0, 120, "justify", 0, false, false, false, false},
    {"Quote", "Quote", -1, 22, 120, 120, "", 0, false, true, false, false},
    {"Code", "HTML Preformatted", -1, 20, 80, 80, "", 0, false, false, true, false},
    {"Caption", "caption", -1, 18, 60, 200, "center", 0, false, false, false, false},
    {"ListParagraph", "List Paragraph", -1, 22, 0, 60, "", 0, false, false, false, false},
};

// The rows are the paragraph styles every written document defines.
constexpr bool rows_are_the_paragraph_styles() {
  // The lengths are compared first, so the loop can't index past the shorter array.
  if (std::size(kRows) != std::size(kParagraphStyleIds)) return false;
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    if (kRows[i].id != kParagraphStyleIds[i]) return false;
  return true;
}
// A row added, removed or moved here without the same change to `kParagraphStyleIds` stops the
// build.
static_assert(rows_are_the_paragraph_styles());

// Sets no properties, so styles based on Normal get the document defaults through it.
constexpr std::string_view kNormalStyle =
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/>"
    "</w:style>";

// The stretch from the style id to the end of the name is searched for literally in
// `write_styles_part`; change both together.
constexpr std::string_view kFixedStyles =
    "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/><w:tblPr>"
    "<w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"C9D0DC\"/><w:left w:val=\"single\" "
    "w:sz=\"4\" w:space=\"0\" w:color=\"C9D0DC\"/><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
    "w:color=\"C9D0DC\"/><w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"C9D0DC\"/><w:insideH "
    "w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"C9D0DC\"/><w:insideV w:val=\"single\" w:sz=\"4\" "
    "w:space=\"0\" w:color=\"C9D0DC\"/></w:tblBorders></w:tblPr></w:style>";

constexpr std::string_view kNoteStyles =
    "<w:style w:type=\"paragraph\" w:styleId=\"FootnoteText\"><w:name w:val=\"footnote text\"/><w:basedOn "
    "w:val=\"Normal\"/><w:pPr><w:spacing w:after=\"0\"/></w:pPr><w:rPr><w:sz w:val=\"18\"/><w:szCs "
    "w:val=\"18\"/></w:rPr></w:style><w:style w:type=\"character\" w:styleId=\"FootnoteReference\"><w:name "
    "w:val=\"footnote reference\"/><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr></w:style><w:style "
    "w:type=\"paragraph\" w:styleId=\"EndnoteText\"><w:name w:val=\"endnote text\"/><w:basedOn "
    "w:val=\"Normal\"/><w:pPr><w:spacing w:after=\"0\"/></w:pPr><w:rPr><w:sz w:val=\"18\"/><w:szCs "
    "w:val=\"18\"/></w:rPr></w:style><w:style w:type=\"character\" w:styleId=\"EndnoteReference\"><w:name "
    "w:val=\"endnote reference\"/><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr></w:style><w:style "
    "w:type=\"paragraph\" w:styleId=\"CommentText\"><w:name w:val=\"annotation text\"/><w:basedOn "
    "w:val=\"Normal\"/><w:rPr><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr></w:style><w:style "
    "w:type=\"character\" w:styleId=\"CommentReference\"><w:name w:val=\"annotation reference\"/><w:rPr><w:sz "
    "w:val=\"16\"/><w:szCs w:val=\"16\"/></w:rPr></w:style>";

// Styles whose bold, italic, capitals and letter spacing come from the look alone once the
// document gives one.
bool title_like(std::string_view id) { return id == "Title" || id == "Subtitle" || id.starts_with("Heading"); }

// The result points into `looks`, which must outlive its use. With two looks for one style the
// first counts.
const StyleLook* own_look(const std::vector<StyleLook>& looks, std::string_view id) {
  for (const auto& look : looks)
    if (look.style == id) return &look;
  return nullptr;
}

std::string kept(const StyleLook* look, std::initializer_list<std::string_view> names) {
  if (!look) return {};
  return write_kept(look->kept, KeptPlace::Paragraph, names);
}

std::string size_element(std::int64_t half_points) {
  std::string v = std::to_string(half_points);
  return "<w:sz w:val=\"" + v + "\"/><w:szCs w:val=\"" + v + "\"/>";
}

// 10.5 pt gives 21, and 10.25 pt rounds up to 21 as well.
std::int64_t round_half_points(float points) { return static_cast<std::int64_t>(std::round(2.0 * points)); }

// Inside w:pPr the schema fixes the order of the elements. That is why the kept properties are
// fetched in several small groups between the generated ones; a new property has to go in at its
// own place in that sequence.
std::string paragraph_style(const DocxExportState& state, const StyleRow& row, const std::vector<StyleLook>& looks, std::int64_t default_size) {
  const StyleLook* own = own_look(looks, row.id);
  StyleLook borrowed;
  const StyleLook* look = own;
  // List paragraphs without a look of their own take the body's font and line height, so list
  // lines are spaced like the text around them. The 3 pt after equals the row's 60 twentieths.
  if (!own && row.id == "ListParagraph")
    if (const StyleLook* body = own_look(looks, "Body"); body && !body->lineHeight.empty()) {
      borrowed.style = "ListParagraph";
      borrowed.font = body->font;
      borrowed.lineHeight = body->lineHeight;
      borrowed.beforePt = 0.0f;
      borrowed.afterPt = 3.0f;
      look = &borrowed;
    }
  bool heading = row.outline >= 0;

  std::string out = "<w:style w:type=\"paragraph\" w:styleId=\"" + std::string(row.id) + "\"><w:name w:val=\"" +
                    escape_xml_text(row.name) + "\"/><w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr>";
  if (heading) out += "<w:keepNext/>";
  // Kept properties come from `own`, not `look`, so a borrowed body look brings none along.
  out += kept(own, {"framePr"});
  if (row.id == "Quote") out += "<w:pBdr><w:left w:val=\"single\" w:sz=\"12\" w:space=\"8\" w:color=\"C23049\"/></w:pBdr>";
  out += kept(own, {"suppressAutoHyphens", "kinsoku", "wordWrap", "overflowPunct", "topLinePunct", "autoSpaceDE",
                    "autoSpaceDN"});
  out += kept(own, {"adjustRightInd", "snapToGrid"});
  std::string spacing = look ? write_style_look_spacing(state, *look) : std::string();
  // The row's spacing is used only as a whole: once the look yields any spacing element, the row's
  // before and after play no part.
  if (spacing.empty())
    spacing = "<w:spacing w:before=\"" + std::to_string(row.before) + "\" w:after=\"" + std::to_string(row.after) + "\"/>";
  out += spacing;
  // A quote keeps its fixed indent of about 1 cm, and a first-line indent in its look is not used.
  if (row.id == "Quote") {
    out += "<w:ind w:left=\"567\"/>";
  } else if (look && look->firstLinePt && std::isfinite(*look->firstLinePt) && *look->firstLinePt != 0 &&
             std::fabs(*look->firstLinePt) <= 200) {
    float v = *look->firstLinePt;
    // A negative indent hangs: -18 pt becomes left 360 and hanging 360, so the first line starts
    // at the margin and the others 18 pt in. The sign is turned because w:hanging takes a positive
    // amount.
    if (v > 0) {
      out += "<w:ind w:firstLine=\"" + std::to_string(points_to_twips(v)) + "\"/>";
    } else {
      std::string h = std::to_string(points_to_twips(-v));
      out += "<w:ind w:left=\"" + h + "\" w:hanging=\"" + h + "\"/>";
    }
  }
  out += kept(own, {"mirrorIndents"});
  out += write_justification(look && !look->align.empty() ? std::string_view(look->align) : row.align);
  out += kept(own, {"textAlignment"});
  if (heading) out += "<w:outlineLvl w:val=\"" + std::to_string(row.outline) + "\"/>";
  out += "</w:pPr><w:rPr>";

  // A font in the look is written by `write_style_run_properties` further down, so the fallback is
  // left out then to avoid a second w:rFonts. Rows with no fallback inherit the body font.
  if (!look || trim_ascii_space(look->font).empty()) {
    if (row.mono) out += "<w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\" w:cs=\"Consolas\"/>";
    else if (heading || row.id == "Subtitle") out += "<w:rFonts w:ascii=\"Segoe UI\" w:hAnsi=\"Segoe UI\" w:cs=\"Segoe UI\"/>";
  }
  bool look_ruled = look && title_like(row.id);
  if (row.caps && !look_ruled) out += "<w:caps/>";
  // Ems times the size in points, in twentieths: Heading3 has 0.06 * 24 * 0.5 * 20 = 14.4, written
  // as 14.
  if (row.letterSpacing != 0 && !look_ruled)
    out += "<w:spacing w:val=\"" +
           std::to_string(static_cast<std::int64_t>(std::round(row.letterSpacing * row.size * 0.5 * 20))) + "\"/>";
  bool bold = row.bold, italic = row.italic;
  if (look) {
    // A Heading1 look that doesn't mention bold therefore gives a heading that isn't bold, while a
    // Quote look that doesn't mention italic leaves the quote italic.
    if (title_like(row.id)) bold = italic = false;
    if (look->bold) bold = *look->bold;
    if (look->italic) italic = *look->italic;
  }
  if (bold) out += "<w:b/>";
  if (italic) out += "<w:i/>";
  // The grey gives way to a colour in the look, which is written below, so the two don't both
  // appear.
  if ((row.id == "Caption" || row.id == "Subtitle") && (!look || trim_ascii_space(look->color).empty()))
    out += "<w:color w:val=\"5B6270\"/>";
  // Uses the same 4 to 72 range as `write_style_run_properties`, so row and look never both write
  // a size. A look size equal to the default writes none at all, and the style inherits it.
  bool look_size = look && look->sizePt && *look->sizePt >= 4 && *look->sizePt <= 72;
  if (!look_size && row.size != 22) out += size_element(row.size);
  if (look) out += write_style_run_properties(*look, default_size);
  out += "</w:rPr></w:style>";
  return out;
}

// Contents levels have no row in the table; spacing of 3 pt after and the indent stand in for one.
std::string contents_style(const DocxExportState& state, int n, const std::vector<StyleLook>& looks, std::int64_t default_size) {
  std::string id = "TOC" + std::to_string(n);
  const StyleLook* look = own_look(looks, id);
  std::string spacing = look ? write_style_look_spacing(state, *look) : std::string();
  if (spacing.empty()) spacing = "<w:spacing w:after=\"60\"/>";
  if (look && look->contextual.value_or(false)) spacing += "<w:contextualSpacing/>";
  // Each level below the first goes in by another 12 pt: level 3 gets 240 * 2 = 480.
  std::string indent = n >= 2 ? "<w:ind w:left=\"" + std::to_string(240 * (n - 1)) + "\"/>" : std::string();
  std::string run;
  if (look) {
    std::string props = write_style_run_properties(*look, default_size);
    if (!props.empty()) run = "<w:rPr>" + props + "</w:rPr>";
  }
  return "<w:style w:type=\"paragraph\" w:styleId=\"" + id + "\"><w:name w:val=\"toc " + std::to_string(n) +
         "\"/><w:basedOn w:val=\"Normal\"/><w:pPr>" + spacing + indent + "</w:pPr>" + run + "</w:style>";
}

}  // namespace

// The view points into the text held by `styles`, so that list must stay alive and unchanged while
// it is used. The first entry named Normal decides; if it fails a check, later ones aren't tried.
std::optional<std::string_view> own_normal_style(const std::vector<TextPair>& styles) {
  for (const auto& [id, xml] : styles) {
    if (id != "Normal") continue;
    if (!is_kept_paragraph_style(id, xml)) break;
    XmlReader reader(xml);
    // Only a Normal marked as the default style can stand in for the writer's own, since
    // paragraphs that name no style get their look from the default one.
    if (attr_value(reader.next(), "w:default") == "1") return std::string_view(xml);
    break;
  }
  return std::nullopt;
}

std::string write_styles_part(const DocxExportState& state, std::string_view body_font, float body_size_pt, const std::vector<StyleLook>& looks,
                              std::string_view language, std::string_view widow_default,
                              const std::vector<TextPair>& kept_table_styles, const StyleBasis& basis) {
  std::string out(kXmlDeclaration);
  out += "<w:styles";
  out += kDocumentNamespaces;
  out += ">";
  std::string_view font = trim_ascii_space(body_font);
  std::string escaped = escape_xml_text(font.empty() ? std::string_view("Georgia") : font);
  out += "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"" + escaped + "\" w:hAnsi=\"" + escaped +
         "\" w:cs=\"" + escaped + "\"/>";
  // A size outside 4 to 72, or not a number, gives 22 half-points, which is 11 pt.
  std::int64_t default_size =
      body_size_pt >= 4 && body_size_pt <= 72 ? round_half_points(body_size_pt) : std::int64_t{22};
  out += size_element(default_size);
  if (is_language_tag(language)) out += "<w:lang w:val=\"" + std::string(language) + "\"/>";
  out += "</w:rPr></w:rPrDefault>";
  // A Word file's own paragraph defaults go back as it had them: its paragraphs were
  // spaced by them, and so are the styles below, which set only what they change.
  if (is_kept_word_element(basis.paragraphDefaults, "w:pPrDefault")) {
    out += basis.paragraphDefaults;
  } else {
    out += "<w:pPrDefault><w:pPr>";
    // A value other than empty, "on" or "off" writes no widow control element.
    if (widow_default.empty() || widow_default == "on") out += "<w:widowControl/>";
    else if (widow_default == "off") out += "<w:widowControl w:val=\"0\"/>";
    out += "<w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>";
  }
  out += "</w:docDefaults>";
  const auto own_normal = basis.paragraphStyles ? own_normal_style(*basis.paragraphStyles) : std::nullopt;
  // One of the two is written, never both, so the id Normal isn't defined twice here.
  out += own_normal ? *own_normal : kNormalStyle;
  out += kFixedStyles;
  // Two styles can't share an id, so a kept TableGrid keeps the name and the writer's grid is
  // renamed. `document_has_table_grid` answers the same question from the state's `knownStyleIds`;
  // the two must agree, or tables would name the wrong grid.
  bool kept_grid = std::any_of(kept_table_styles.begin(), kept_table_styles.end(),
                               [](const TextPair& pair) { return pair.first == "TableGrid"; });
  if (kept_grid) {
    constexpr std::string_view kGrid = "w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/>";
    // The search has to run before the kept table styles are appended, so that it finds the
    // writer's grid and not the kept one.
    std::size_t at = out.find(kGrid);
    if (at != std::string::npos)
      out.replace(at, kGrid.size(), "w:styleId=\"QueltTableGrid\"><w:name w:val=\"Table Grid (Tavlen)\"/>");
  }
  for (const auto& [id, xml] : kept_table_styles) out += xml;
  for (const auto& row : kRows) out += paragraph_style(state, row, looks, default_size);
  // The file's own paragraph styles its paragraphs go back under, as it had them.
  if (basis.paragraphStyles) {
    // Ids already written: a style listed twice goes out once, with its first text, and one
    // missing from the state's `paragraphStyleIds` is left out.
    std::vector<std::string_view> written;
    for (const auto& [id, xml] : *basis.paragraphStyles) {
      const auto& ids = state.paragraphStyleIds;
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
      if (std::find(written.begin(), written.end(), id) != written.end()) continue;
      written.push_back(id);
      out += xml;
    }
  }
  out += kNoteStyles;
  for (int n = 1; n <= 9; ++n) out += contents_style(state, n, looks, default_size);
  out += "</w:styles>";
  return out;
}

// `default_size` is in half-points and must be the size written in the document defaults, as a
// size equal to it is left out on the strength of inheritance.
std::string write_style_run_properties(const StyleLook& look, std::int64_t default_size) {
  std::string out;
  std::string_view font = trim_ascii_space(look.font);
  if (!font.empty()) {
    std::string f = escape_xml_text(font);
    out += "<w:rFonts w:ascii=\"" + f + "\" w:hAnsi=\"" + f + "\" w:cs=\"" + f + "\"/>";
  }
  std::string_view color = trim_ascii_space(look.color);
  while (!color.empty() && color.front() == '#') color.remove_prefix(1);
  // A leading '#' is gone by now, since w:color takes bare digits: "#c23049" is written as C23049.
  // Text that isn't a hex colour writes nothing.
  if (is_hex_colour(color)) {
    std::string upper(color);
    for (char& c : upper)
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    out += "<w:color w:val=\"" + upper + "\"/>";
  }
  if (look.sizePt && std::isfinite(*look.sizePt) && *look.sizePt >= 4 && *look.sizePt <= 72) {
    std::int64_t size = round_half_points(*look.sizePt);
    // Compared after rounding: with a default of 22, a look of 11.1 pt also comes to 22 and writes
    // no size.
    if (size != default_size) out += size_element(size);
  }
  return out;
}

}  // namespace quelt::docx

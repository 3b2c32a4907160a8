// Which Word style stands behind each of the editor's block styles in one document,
// and the looks the Document carries for them.
//
// The editor has twelve block styles; a Word file has any number of paragraph styles.
// A census of the text of word/document.xml chooses, for each block style, the Word
// style with the most text; that style's look becomes the block style's `StyleLook`,
// and the Body style gives the document's body font, size and line spacing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/properties.hpp"
#include "import/style_sheet.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// Block style ("Body", "Heading1", ..., or "Table") -> the chosen Word style id.
using ChosenStyles = std::unordered_map<std::string, std::string>;
// The key of the table style most of the table text stands in ("" for the default table style):
// no block style has a name that begins with a line break.
inline constexpr std::string_view kChosenTableStyle = "\ntable";

// One pass over word/document.xml counting the bytes of text by (block style, Word
// style): numbered paragraphs outside tables (headings apart) and the text of contents lists and
// reference lists count nowhere; paragraphs in tables count under "Table"; a second
// Title paragraph counts as Subtitle. On equal totals the smaller id wins. An XML error
// ends the census with what it counted.
ChosenStyles count_style_text(std::string_view document_xml, const StyleSheet& sheet);

struct BodyLook {
  std::string font;
  float size_pt = 10;
  LineSetting line_spacing = LineSetting::multiple(1.0f);
};

// The chosen Body style's font, size and line spacing over `default_font_and_size`.
BodyLook body_look(const StyleSheet& sheet, const ChosenStyles& chosen);

// What the chosen Table style's look gives table cells. `text`: the font and size a run
// in a cell may leave out: the body's, where the look shows the same (its size Word's
// default when nothing names one; a size as the page takes it, 4 to 96 points); an empty
// font or a size of 0 where it does not, so that a run keeps its own. `line_spacing`:
// the look's, where it states one.
struct TableTextDefaults {
  BodyDefaults text;
  std::optional<LineSetting> line_spacing;
};
TableTextDefaults table_text_defaults(const StyleSheet& sheet, const ChosenStyles& chosen, const BodyDefaults& body);

// "unset", "off" or "on" from the document default's w:widowControl.
std::string widow_default(const StyleSheet& sheet);

// The looks of the chosen styles and of the contents styles "toc 1" to "toc 9",
// sorted by block-style name. `body_font` stands in for a look without a font when
// the line factor is worked out.
std::vector<StyleLook> make_style_looks(const StyleSheet& sheet, const ChosenStyles& chosen,
                                        std::string_view body_font);

// What the style sheet gives the whole document before its body is read: the census's
// choice and, from the styles it chose, the body look, the table cells' defaults and the
// block styles' looks; and the widow default. The sheet is asked once for all of them.
struct DocumentStyles {
  ChosenStyles chosen;
  BodyLook body;
  TableTextDefaults table;
  std::string widow_default;
  std::vector<StyleLook> looks;
};
DocumentStyles document_styles(std::string_view document_xml, const StyleSheet& sheet);

// What the body records of the paragraphs inside a contents list.
struct ContentsRunRecord {
  std::string style_id;
  std::string font;
  float size_pt = 0;
  bool bold = false;
  std::size_t text_bytes = 0;
};
struct ContentsParagraphRecord {
  std::string style_id;
  float before_pt = 0;
  float after_pt = 0;
  LineSetting line_spacing;
};

// The contents looks made again from how Word set the contents paragraphs it wrote: the
// most used font, size and boldness (by text) and spacing (by paragraphs) of each
// "toc N" style. A look whose style has no run record is left as it was.
void refine_contents_looks(std::vector<StyleLook>& looks, const StyleSheet& sheet,
                           const std::vector<ContentsRunRecord>& runs,
                           const std::vector<ContentsParagraphRecord>& paragraphs, const BodyLook& body);

}  // namespace quelt::docx

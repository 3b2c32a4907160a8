/*
 * Decides from raw XML text which branch of an alternate content is worth reading. choice_is_read
 * cuts the text to its first element and walks that with a reader of its own until something the
 * import shows turns up. fallback_holds_picture is a plain text search with no parsing.
 */
#include "import/alternate.hpp"

#include <array>
#include <optional>
#include <string>

#include "shape/kept.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {
namespace {

constexpr std::size_t kMaxChoiceDepth = 512;

// The kinds of graphic data the reader shows: pictures, charts, diagrams (counted),
// Word 2010 shapes, groups and canvases.
bool shown_graphic(const std::optional<std::string>& uri) {
  static constexpr std::array<std::string_view, 6> kUris = {
      "http://schemas.openxmlformats.org/drawingml/2006/picture",
      "http://schemas.openxmlformats.org/drawingml/2006/chart",
      "http://schemas.openxmlformats.org/drawingml/2006/diagram",
      "http://schemas.microsoft.com/office/word/2010/wordprocessingShape",
      "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup",
      "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas",
  };
  // Graphic data without a uri counts as shown, so its choice is read.
  if (!uri) return true;
  for (const auto u : kUris)
    if (*uri == u) return true;
  return false;
}

bool shown_element(const XmlEvent& e) {
  const std::string_view name = e.name;
  if (name == "a:graphicData") return shown_graphic(attr_value(e, "uri"));
  // wp14:pctPos: a drawing's offset in percentages, which the anchor reader takes over the
  // absolute fallback.
  static constexpr std::array<std::string_view, 9> kPrefixes = {"w:t",  "v:",   "m:oMath", "wps:",       "wpg:",
                                                                "wpc:", "pic:", "dgm:",    "wp14:pctPos"};
  // A prefix takes in whole families: "w:t" matches w:tab, w:tbl and w:tc as well as w:t, and
  // "m:oMath" also matches m:oMathPara.
  for (const auto p : kPrefixes)
    if (name.starts_with(p)) return true;
  static constexpr std::array<std::string_view, 10> kNames = {"w:cr",   "w:br",     "w:sym",       "a:blip",       "w:pict",
                                                              "c:chart", "w:object", "w:fldSimple", "w:instrText", "w:txbxContent"};
  for (const auto n : kNames)
    if (name == n) return true;
  return false;
}

}  // namespace

bool choice_is_read(std::string_view choice_text) {
  const auto length = first_element_end(choice_text);
  if (!length) return true;
  XmlReader reader(choice_text.substr(0, *length));
  std::size_t depth = 0;
  for (;;) {
    const XmlEvent e = reader.next();
    switch (e.kind) {
      case XmlEventKind::Eof:
        // A clean end means nothing shown was found; a reader error keeps the choice.
        return reader.error() != XmlError::None;
      case XmlEventKind::Start:
        // Only start tags deepen the nesting; an empty element has no end tag to undo it.
        if (++depth > kMaxChoiceDepth) return true;
        [[fallthrough]];
      case XmlEventKind::Empty:
        if (shown_element(e)) return true;
        break;
      case XmlEventKind::End:
        --depth;
        break;
      default:
        break;
    }
  }
}

bool fallback_holds_picture(std::string_view fallback_text) {
  // The caller may pass text running on to the document's end, so pictures after this element must
  // be cut off.
  const std::string_view text = fallback_text.substr(0, first_element_end(fallback_text).value_or(fallback_text.size()));
  return text.find("<v:imagedata") != std::string_view::npos || text.find("<a:blip") != std::string_view::npos;
}

}  // namespace quelt::docx

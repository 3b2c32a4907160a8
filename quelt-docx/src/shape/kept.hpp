// Drawings kept whole: cut out of a part, made to stand alone (the namespaces they use
// declared on their root, their relationships and pictures carried with them), shown
// through an SVG preview, and written back with fresh relationship and object ids.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "keep/keep.hpp"
#include "model/model.hpp"
#include "shape/paint.hpp"
#include "shape/shape.hpp"

namespace quelt::docx {

using NamespaceMap = std::vector<std::pair<std::string, std::string>>;  // prefix -> name, first wins

// What every drawing of one part shares.
struct DrawingContext {
  NamespaceMap root_ns;
  ShapeRels rels;
  ThemeColours theme;
};

// Past the end of the first element of `text` (an offset into it), or none: unfinished,
// malformed, or more than 4 MiB read.
std::optional<std::size_t> first_element_end(std::string_view text);

struct ImportedDrawing {
  Shape shape;
  std::optional<Wrap> wrap;
  std::optional<PageBox> pageBox;  // headers and footers: a box holding only the page number
  float widthPx = 1;
  float heightPx = 1;
};

// Reads a part for the drawing reader (the package limits apply), or nothing.
using PartReader = std::function<std::optional<std::string>(const std::string&)>;

// One w:drawing or w:pict as a kept drawing, or none when it is of a kind not kept
// whole (pictures, charts, diagrams, objects, text boxes outside groups ...) or cannot
// stand alone. `budget` is lowered by the picture bytes it carries.
std::optional<ImportedDrawing> read_drawing(std::string_view xml, std::string_view id, const NamespaceMap& root_ns,
                                            const ShapeRels& rels, const ThemeColours& theme, std::uint64_t& budget,
                                            const PartReader& read_part, bool furniture);

// The "shape" block of a drawing read whole: its shape, wrap, size and, in headers and
// footers, its page box.
Block drawing_block(ImportedDrawing drawing);

// The kept XML with relationship ids mapped and wp:docPr ids renumbered; none when the
// XML does not read, its root is not w:drawing or w:pict, or an id has no mapping.
std::optional<std::string> rewrite_kept_drawing(std::string_view xml,
                                                const std::function<std::optional<std::string>(const std::string&)>& map_id,
                                                const std::function<std::uint64_t()>& next_object_id);

// The SVG text of a drawing's preview (without the data URL head). Without `shape_text`
// the shapes' text is left out (a page box's number is drawn by the page, live).
std::string drawing_preview_svg(const XmlNode& root, const std::vector<ShapeRel>& rels,
                                const std::vector<KeptPart>& media, const ThemeColours& theme, double width_px,
                                double height_px, bool shape_text = true);

// The size in points of a w:pict's first VML shape (72 by 72 without one).
std::pair<double, double> vml_drawing_size(const XmlNode& pict);
// That size once the shape is turned by its style's rotation: the box round it.
std::pair<double, double> vml_turned_size(const XmlNode& pict);
// The placement of a w:pict's first VML shape when its style positions it absolutely
// (Word's floating VML), read into the anchors' record: none for a shape in line.
std::optional<Wrap> vml_wrap(const XmlNode& pict);

// A drawing whose one text box holds nothing but a PAGE field: how the number is set.
std::optional<PageBox> read_page_box(const XmlNode& root);

}  // namespace quelt::docx

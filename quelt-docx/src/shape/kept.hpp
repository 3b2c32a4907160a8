// Drawings kept whole: cut out of a part, made to stand alone (the namespaces they use
// declared on their root, their relationships and pictures carried with them), shown
// through an SVG preview, and their XML rewritten with fresh relationship and object
// ids. The body reader offers them in import/drawings; export/drawings writes them back.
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

// The relationships a kept drawing may have: pictures (kImageRelType), and links
// outside the package (kHyperlinkRelType).
// The picture types a kept drawing carries.
bool is_kept_picture_type(std::string_view type);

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

// The placement a wp:anchor gives its drawing, or none when it gives none.
std::optional<Wrap> anchor_placement(const XmlNode& anchor);

// The size in points of a w:pict's first VML shape (72 by 72 without one).
std::pair<double, double> vml_drawing_size(const XmlNode& pict);
// That size once the shape is turned by its style's rotation: the box round it.
std::pair<double, double> vml_turned_size(const XmlNode& pict);
// The placement of a w:pict's first VML shape when its style positions it absolutely
// (Word's floating VML), read into the anchors' record: none for a shape in line.
std::optional<Wrap> vml_wrap(const XmlNode& pict);

// ---- text boxes inside groups and canvases

// Clears `plain` when the element is one the plain reading of a text box cannot carry:
// a revision, numbering or a section break.
void mark_not_plain(const XmlNode& element, bool& plain);
// A text box's content (or an element of it `depth` levels down) holds nothing but
// paragraphs, runs and text with plain properties.
bool is_plain_box_text(const XmlNode& content, std::size_t depth = 0);
// The runs of a paragraph as shape text shows them: its own w:r children and those
// inside smart tags and custom XML; hyperlinks, insertions and the like are not entered.
std::vector<const XmlNode*> paragraph_runs(const XmlNode& paragraph);

// The look of a run of shape text; the size in EMU.
struct TextRunLook {
  std::string colour = "#000000";
  std::string font;
  double size = 139700;
  bool bold = false;
  bool italic = false;
};
TextRunLook read_text_run_look(const XmlNode* rpr);
// Shape text without the characters a preview cannot show; a tab becomes a space.
std::string clean_shape_text(std::string_view text);
// Appends the text of one shape's text box, wrapped into the W x H area (EMU) inside
// the shape's transform.
void draw_shape_text(std::string& body, const XmlNode& content, const XmlNode* body_pr, double W, double H,
                     std::string_view transform);

// A drawing whose one text box holds nothing but a PAGE field: how the number is set.
std::optional<PageBox> read_page_box(const XmlNode& root);

}  // namespace quelt::docx

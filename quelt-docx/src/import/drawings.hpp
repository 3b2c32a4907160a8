// Drawings of the body as the body reader meets them. A w:drawing or w:pict of a body
// paragraph holding a Word 2010 shape, group or canvas, or a VML shape without a
// picture, is offered whole: it is cut out of the part (from its own "<", whatever
// attributes its start tag has), kept as its XML with the namespaces it uses and its
// relationships, and shown through an SVG preview. Everything else is read element by
// element: pictures become "image" blocks or picture runs, text boxes take their
// anchor's wrap and their size.
//
// Pictures: each picture part is read and encoded once per import, against the
// import's budget (shape/shape.hpp). Sizes from the file count only when finite.
#pragma once

#include <cstddef>
#include <string_view>

#include "model/model.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

struct BodyState;

// A w:drawing or w:pict of a body paragraph offered whole as one shape; true when the
// drawing reader took it (the body loop then goes on after its end tag).
bool offer_drawing(BodyState& s, const XmlEvent& e);
// Drawing, picture, chart and object elements read one by one.
bool drawing_start(BodyState& s, const XmlEvent& e, bool empty);
void drawing_end(BodyState& s, std::string_view name);
// Every event while an anchor is open, and the start of each wp:anchor.
void drawing_anchor_event(BodyState& s, const XmlEvent& e);
// The start of the outermost text box's content: it takes the anchor and the size.
void textbox_opening(BodyState& s);
// The finished text box takes the wrap and size of its start.
void textbox_placement(BodyState& s, Block& box);
// The text box just made waits at `at` in the blocks after its paragraph.
void textbox_made(BodyState& s, std::size_t at);
// The end of a w:drawing or w:pict: what it made is settled.
void drawing_closed(BodyState& s);
// At the end of a body paragraph, before its own block is made: pictures that stood in
// its line go back into its runs when it has text; `caption` keeps them out.
void settle_line_pictures(BodyState& s, bool caption);

}  // namespace quelt::docx

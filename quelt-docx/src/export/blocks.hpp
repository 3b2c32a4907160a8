// Body blocks of an exported Word document: `write_block` turns one `Block` into
// WordprocessingML, dispatching on its kind (paragraphs and headings, lists, tables,
// rules, page breaks, equations, pictures, kept drawings, text boxes) and numbering
// captions. It never fails: what it cannot use it leaves out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/rels.hpp"
#include "export/state.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// `width`: the available width in twips (the page's text width at top level, the
// cell's or text box's when nested).
std::string write_block(DocxExportState& state, const Block& block, ExportRels& rels, MediaList& media, std::int64_t width);

// <w:tabs> with the first 64 valid stops, or empty.
std::string write_tabs(const std::vector<TabStop>& tabs);
// <w:jc> for "left", "right", "center" and "justify" ("both"); empty otherwise.
std::string write_justification(std::string_view align);

// PNG, JPEG or GIF from the first bytes of at most 64 KiB of data.
std::optional<std::string> sniff_picture_type(std::string_view bytes);

// The paragraph style id the body writes for a block's `style` ("Body" for anything
// the styles part does not define).
std::string_view paragraph_style_id(std::string_view style);

}  // namespace quelt::docx

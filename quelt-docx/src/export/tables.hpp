// Tables of an exported document: the rows laid onto Word's fixed column grid (cells
// that span columns, placeholder cells under cells that span rows), the table, row and
// cell properties, and the content controls around rows, cells and nested blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "export/rels.hpp"
#include "export/state.hpp"
#include "model/model.hpp"
#include "model/table_grid.hpp"

namespace quelt::docx {

// A "table" block: one w:tbl followed by an empty paragraph.
std::string write_table(DocxExportState& state, const Block& table, ExportRels& rels, MediaList& media, std::int64_t width);

std::string write_table_borders(const std::vector<std::string>& borders);
std::string write_cell_borders(const std::vector<std::string>& borders);
// <{element} w:val="{}"/> with the text clipped to 1000 characters, or empty.
std::string write_table_text_property(std::string_view element, std::string_view text);

// Opens and closes content controls so that exactly `layers` stand open around the
// next row or cell (at most four); no layers closes all. Changes the stack and set.
std::string write_content_control(DocxExportState& state, std::vector<std::string>& stack, std::unordered_set<std::string>& used,
                                  const std::vector<SdtLayer>& layers);

}  // namespace quelt::docx

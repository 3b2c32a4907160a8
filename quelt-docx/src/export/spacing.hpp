// Paragraph spacing, cell margins and the look of the default header and footer runs:
// small writers that the block, style and furniture writers share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/state.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// <w:spacing .../> from points before and after (0 to 200) and a line height: "18pt"
// (4 to 200, at least) or a multiple (0.5 to 5) translated through the line factor of the
// first run font, else the export's body font (always the body font with `body_face`). Empty when nothing applies. The paragraph's
// kept tokens say when the points stand for another Word line: "lineExact" (exactly),
// "lineAuto=N" (a multiple, N 240ths) or "lineLeast=N" (at least N twips).
std::string write_spacing(const DocxExportState& state, std::optional<float> before, std::optional<float> after, std::string_view line_height,
                          const std::vector<Run>& runs, std::string_view kept = {}, bool body_face = false);
std::string write_style_look_spacing(const DocxExportState& state, const StyleLook& look);

// <w:tblCellMar> or <w:tcMar> from four margins (top, left, bottom, right; -1 unset).
std::string write_cell_margins(std::string_view element, const std::vector<std::int32_t>& margins);

// A run in the look of the default header and footer: Segoe UI, 8.5 pt, grey.
Run new_furniture_run(std::string_view text);

// Points to twentieths of a point, rounded half away from zero.
std::int64_t points_to_twips(double points);

}  // namespace quelt::docx

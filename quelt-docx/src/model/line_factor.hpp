// The natural line height of a font family over its size, which turns Word's line
// spacing into the editor's line heights on import and back on export.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/model.hpp"

namespace quelt::docx {

// A family's natural line height over its size: 1.2207 for Calibri and its kin; for a family
// the table does not list, the line of the face the file's font table sets in its place (see
// set_line_faces), else 1.15. Trimmed, ASCII case ignored; most families also match with a
// style after one space ("Calibri Light").
float font_line_factor(std::string_view font);
// The font table of the file this thread reads or writes: each face's w:altName stands in
// for it in font_line_factor. Replaces the faces set before; an empty table clears them.
void set_line_faces(const std::vector<FontClass>& fonts);
// The same table as a value, for a writer that carries it itself: lower-cased face and the
// lower-cased face Word sets in its place.
using LineFaces = std::vector<std::pair<std::string, std::string>>;
LineFaces line_faces_of(const std::vector<FontClass>& fonts);
float font_line_factor(std::string_view font, const LineFaces& faces);
// A face's line on a line grid, over its size: Word takes an East Asian face's line there as
// 1.3 times its Windows ascent and descent (Microsoft YaHei 1.716, Yu Gothic 1.673, SimSun
// and MS Mincho 1.3), so 10.5 pt YaHei on a 15.6 pt pitch takes two; any other face keeps
// font_line_factor.
float grid_line_factor(std::string_view font);
// The lower-cased name is the family or begins with the family and one space.
bool starts_with_family(std::string_view lower_name, std::string_view family);
// A number rounded to one decimal, and that number in its shortest form (halves away from zero) in its shortest form.
double round_one_decimal(double value);
std::string one_decimal_text(double value);

}  // namespace quelt::docx

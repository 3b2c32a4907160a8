// The natural line height of a font family over its size, which turns Word's line
// spacing into the editor's line heights on import and back on export.
#pragma once

#include <string>
#include <string_view>

namespace quelt::docx {

// A family's natural line height over its size: 1.2207 for Calibri and its kin, 1.15
// for families the table does not list. Trimmed, ASCII case ignored; most families
// also match with a style after one space ("Calibri Light").
float font_line_factor(std::string_view font);
// The lower-cased name is the family or begins with the family and one space.
bool starts_with_family(std::string_view lower_name, std::string_view family);
// A number rounded to one decimal, and that number in its shortest form (halves away from zero) in its shortest form.
double round_one_decimal(double value);
std::string one_decimal_text(double value);

}  // namespace quelt::docx

// Symbol fonts: Word sets symbols, bullets and dingbats in Symbol, Wingdings,
// Wingdings 2, Wingdings 3 and Webdings, whose codes are not Unicode. A run in such a
// font stores the font's byte codes as U+0020..U+00FF or moved to U+F020..U+F0FF; a
// w:sym names a font and a hexadecimal code. The import shows ordinary text, so these
// codes become the Unicode characters that look the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelt::docx {

// One of the five symbol fonts (trimmed, ASCII case ignored).
bool is_symbol_font(std::string_view font);
// The text a code (hexadecimal, an optional "+") stands for in a font: the font's table
// by the code's low byte, or for any other font the character itself (private-use
// U+F020..U+F0FF folded onto U+0020..U+00FF).
std::optional<std::string> symbol_char(std::string_view font, std::string_view code);
// A symbol-font run's text with every code up to U+00FF or in U+F000..U+F0FF replaced;
// codes without a row, and every other character, stay.
std::string map_symbol_run_text(std::string_view text, std::string_view font);

}  // namespace quelt::docx

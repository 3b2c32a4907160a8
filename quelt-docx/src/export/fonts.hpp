// The font table of a package written from the model: every face its parts set text in,
// each with what the document knows of it, so that another program substitutes a face
// it lacks as Word would.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.hpp"

namespace quelt::docx {

// The faces the parts' w:rFonts name (w:ascii, w:hAnsi, w:eastAsia, w:cs), each once
// (names compared without case), in the order they first appear.
std::vector<std::string> faces_named(const std::vector<std::string_view>& parts);

// A word/fontTable.xml naming each face with its altName, PANOSE digits, charset, family
// and pitch where `known` holds them.
std::string write_font_table(const std::vector<std::string>& faces, const std::vector<FontClass>& known);

// The file's own font table, as it came when it names every face, else with the faces it
// lacks added at its end; none when it does not read as a WordprocessingML font table.
std::optional<std::string> extended_font_table(std::string_view source, const std::vector<std::string>& faces,
                                               const std::vector<FontClass>& known);

}  // namespace quelt::docx

// The namespace text every WordprocessingML root of an exported package carries.
#pragma once

#include <string_view>

#include "xml/writer.hpp"

namespace quelt::docx {

inline constexpr std::string_view kXmlDeclaration = XML_DECLARATION;

// The namespace declarations of the document root, shared by the styles, numbering,
// notes, comments, header, footer and settings parts.
inline constexpr std::string_view kDocumentNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
    " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " mc:Ignorable=\"w14\"";

}  // namespace quelt::docx

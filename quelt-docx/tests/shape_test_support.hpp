// The namespaces a Word main part declares at its root, as the drawing readers get them.
#pragma once

#include "shape/kept.hpp"

namespace shape_testing {

// Pairs each namespace prefix that a test fragment may use with its URI, so shape markup can be
// read without a root element around it. The variable is inline, so all source files that include
// the header share one object. A prefix not listed, such as mc, has no URI here.
inline const quelt::docx::NamespaceMap kRootNs = {
    {"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
    {"wpg", "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"},
    {"pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
    {"v", "urn:schemas-microsoft-com:vml"},
    {"o", "urn:schemas-microsoft-com:office:office"},
    {"w10", "urn:schemas-microsoft-com:office:word"},
    {"wp14", "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"},
};

}  // namespace shape_testing

// Sections, headers and footers of a Word file: what the reader and the writer of
// sections measure alike. The reader lives in import/ (sections, furniture, headings),
// the writer in export/ (furniture, and the sections' properties in export/body).
#pragma once

namespace quelt::docx {

// Twips to millimetres, one decimal, in single precision as the pages are compared.
float section_twips_mm(float twips);

}  // namespace quelt::docx

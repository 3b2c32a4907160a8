// The Word command of the page that reads: `import_docx` turns the Word file of a
// chosen file into the interchange model, with the import's notices.
#pragma once

#include "src/command.hpp"

namespace tavlen {

void register_docx_import_commands();

namespace bodies {
// `id` (a chosen file); answers the Document as JSON, or the reader's sentence.
[[nodiscard]] Reply import_docx(const Args& args, CallContext& ctx);
}  // namespace bodies

}  // namespace tavlen

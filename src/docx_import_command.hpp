// The Word command of the page that reads: `import_docx` turns the Word file of a
// chosen file into the interchange model, with the import's notices.
#pragma once

#include "src/command.hpp"

namespace tavlen {

void register_docx_import_commands();

// A conversion knows its input before the page asks for it: the Word file is read on a
// thread of its own while the page starts, and `import_docx` takes that reading when it is
// asked for the same file, unchanged since.
void read_docx_ahead(const std::string& path);

namespace bodies {
// `id` (a chosen file); answers the Document as JSON, or the reader's sentence.
Reply import_docx(const Args& args, CallContext& ctx);
}  // namespace bodies

}  // namespace tavlen

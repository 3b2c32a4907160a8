// The Word commands of the page that write: `export_docx` turns the interchange
// model the page sends into a Word file at a chosen file. (`keep_original`, the copy
// kept before the first export over a file, is one of the file commands.)
#pragma once

#include <string>

#include "src/command.hpp"

namespace tavlen {

void register_docx_commands();

namespace bodies {
// `id` (a chosen file) and `doc` (the Document record); answers the path written.
[[nodiscard]] Reply export_docx(const Args& args, CallContext& ctx);
}  // namespace bodies

// The current UTC time as "%Y-%m-%dT%H:%M:%SZ".
std::string export_time_now();

}  // namespace tavlen

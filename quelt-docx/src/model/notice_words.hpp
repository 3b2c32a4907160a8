// The wording of counts in the import's notices, the fallback title of an imported
// document, and the print the export uses to tell an unchanged citation field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/model.hpp"

namespace quelt::docx {

// "1 table", "0 tables", "2 tables": the number without digit grouping.
std::string count_noun_text(std::uint64_t n, std::string_view singular, std::string_view plural);
// "1 symbol", "2 symbols".
std::string count_symbols_text(std::uint64_t n);
// "Imported document".
std::string default_import_title();
// A file name's bytes as text, each broken sequence U+FFFD.
std::string lossy_string(std::string_view name);
// Stamps `citePrint` on a run that carries a citation field taken from Word.
void stamp_citation_print(std::string_view citation_style, Run& run);

}  // namespace quelt::docx

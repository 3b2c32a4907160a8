/*
 * Words counts by picking the singular when n is exactly 1, so zero takes the plural, and hands
 * name decoding and citation prints to helpers declared elsewhere.
 */
#include "model/notice_words.hpp"

#include "xml/reader.hpp"

namespace quelt::docx {

std::string count_noun_text(std::uint64_t n, std::string_view singular, std::string_view plural) {
  if (n == 1) return "1 " + std::string(singular);
  return std::to_string(n) + " " + std::string(plural);
}

std::string count_symbols_text(std::uint64_t n) { return n == 1 ? "1 symbol" : std::to_string(n) + " symbols"; }

std::string default_import_title() { return "Imported document"; }

std::string lossy_string(std::string_view name) { return utf8_lossy(name); }

void stamp_citation_print(std::string_view citation_style, Run& run) {
  // Without an original citation the run's existing `citePrint` stays as it is.
  if (!run.citeOriginal.empty()) run.citePrint = citation_print(run, citation_style);
}

}  // namespace quelt::docx

// BibTeX text read into CSL items, one per entry, with the places where reading gave up
// recorded as problems for the person who imported the file. Never refuses a file and
// never recurses on anything the text controls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "record.hpp"

namespace quelt::cite {

struct Problem {
  std::uint64_t line = 0;  // 1-based
  std::string what;
};
// "Problem { line: 3, what: \"...\" }"
std::string problem_text(const Problem& p);

struct BibtexEntry {
  std::string entry_type;                     // lower-case ASCII letters, may be empty
  std::string key;                            // trimmed, may be empty
  std::map<std::string, std::string> fields;  // lower-cased name -> raw value
};

struct BibtexResult {
  std::vector<ValueMap> items;
  std::vector<Problem> problems;
};

BibtexResult parse_bibtex(std::string_view text);

ValueMap bibtex_to_csl(const BibtexEntry& entry);
std::string latex_to_text(std::string_view text);
std::vector<Value> bibtex_names(std::string_view raw);
Value bibtex_name(std::string_view name);
Value split_particles(const std::string& family, const std::string& given);
// Identifiers (DOI, URL, ISBN, ISSN, eprint) as written: trimmed, outer braces off, and
// only \_, \% and \& decoded, so a DOI keeps its "--" and its braces mean nothing.
std::string verbatim_identifier(std::string_view raw);

}  // namespace quelt::cite

// What the splice tests read back from a saved package: one part's bytes and the main part's
// body children as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import_test_support.hpp"
#include "source/source.hpp"

namespace quelt::test {

inline std::string part_of(const Parts& parts, std::string_view name) {
  for (const auto& [n, bytes] : parts)
    if (n == name) return bytes;
  return "(none)";
}

inline std::vector<std::string> children_of(const std::string& main) {
  std::vector<std::string> out;
  for (const docx::SourceChild& c : docx::source_body_children(main).value_or(std::vector<docx::SourceChild>{}))
    out.push_back(main.substr(c.begin, c.end - c.begin));
  return out;
}

}  // namespace quelt::test

// The 32 built-in citation styles: the picker's list, and the style text a render uses.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

namespace quelt::cite {

struct CitationStyle {
  std::string_view id;
  std::string_view name;
};

extern const std::array<CitationStyle, 32> BUILTIN_STYLES;

struct LoadedStyle {
  std::string text;  // the CSL style, ready for the processor
  bool note = false;  // the style puts citations in notes
};

// The style for a requested id (exact bytes), or "No citation style \"{}\"" /
// "Citation style \"{}\" needs a parent style".
[[nodiscard]] std::expected<LoadedStyle, std::string> load_builtin_style(std::string_view id);

// The style text with the names-min / names-use-first / names-use-last settings taken off
// every macro key of the citation's sort (what "apa" is rendered with).
std::string without_citation_sort_name_limits(std::string_view style);

}  // namespace quelt::cite

/*
 * Decides by name alone which style ids are reserved and which are headings. Reserved names are
 * matched in any letter case, whereas the heading test wants the exact prefix "Heading".
 */
#include "model/style_ids.hpp"

#include "xml/reader.hpp"

namespace quelt::docx {

bool is_builtin_style_id(std::string_view id) {
  static constexpr std::string_view kBuiltIn[] = {"QueltTableGrid", "Normal",         "FootnoteText",
                                                  "FootnoteReference", "EndnoteText", "EndnoteReference",
                                                  "CommentText",    "CommentReference"};
  for (auto name : kBuiltIn)
    if (equals_ignoring_ascii_case(id, name)) return true;
  for (auto name : kParagraphStyleIds)
    if (equals_ignoring_ascii_case(id, name)) return true;
  // One digit exactly: "TOC1" and "toc0" are built in, "toc10" and "toc" are not.
  return id.size() == 4 && equals_ignoring_ascii_case(id.substr(0, 3), "toc") && id[3] >= '0' && id[3] <= '9';
}

std::optional<std::uint32_t> heading_style_level(std::string_view style_id) {
  if (!style_id.starts_with("Heading")) return std::nullopt;
  std::string_view digits = style_id.substr(7);
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  // Ten digits reach at most 9999999999, so the 64-bit sum below cannot overflow before the range
  // test. Zeros count towards the ten, a leading "+" does not.
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value < 1 || value > 6) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

void remove_builtin_style_entries(std::vector<TextPair>& pairs) {
  std::erase_if(pairs, [](const TextPair& pair) { return is_builtin_style_id(pair.first); });
}

}  // namespace quelt::docx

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
  return id.size() == 4 && equals_ignoring_ascii_case(id.substr(0, 3), "toc") && id[3] >= '0' && id[3] <= '9';
}

void remove_builtin_style_entries(std::vector<TextPair>& pairs) {
  std::erase_if(pairs, [](const TextPair& pair) { return is_builtin_style_id(pair.first); });
}

}  // namespace quelt::docx

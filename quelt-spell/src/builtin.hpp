// The two English dictionaries the program carries inside itself: Debian's
// hunspell-en-us and hunspell-en-gb, compiled in byte for byte with the packages'
// copyright texts as their licence texts.
#pragma once

#include <span>
#include <string_view>

namespace quelt::spell {

struct BuiltinDictionary {
  std::string_view code;
  std::string_view name;
  std::string_view licence;  // the label shown beside it
  std::string_view affix;
  std::string_view words;
  std::string_view licence_text;
};

// "en-US" then "en-GB".
std::span<const BuiltinDictionary> builtin_dictionaries();
// The row of a built-in code (exact, case-sensitive), or nullptr.
const BuiltinDictionary* find_builtin(std::string_view code);

}  // namespace quelt::spell

/*
 * Turns dictionary texts linked into the program as begin and end symbols into a fixed table of
 * string views, which can be listed or searched by code, without copying the texts.
 */
#include "builtin.hpp"

extern "C" {
// The _end symbol marks the byte after the last one, so its address matters here and not its
// content.
#define QUELT_SPELL_BLOB(name) extern const char name[]; extern const char name##_end[];
QUELT_SPELL_BLOB(quelt_spell_en_us_aff)
QUELT_SPELL_BLOB(quelt_spell_en_us_dic)
QUELT_SPELL_BLOB(quelt_spell_en_us_licence)
QUELT_SPELL_BLOB(quelt_spell_en_gb_aff)
QUELT_SPELL_BLOB(quelt_spell_en_gb_dic)
QUELT_SPELL_BLOB(quelt_spell_en_gb_licence)
#undef QUELT_SPELL_BLOB
}

namespace quelt::spell {

namespace {

std::string_view blob(const char* begin, const char* end) {
  // The length comes from the two addresses, so a zero byte inside a text would not cut it short.
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

std::span<const BuiltinDictionary> builtin_dictionaries() {
  // SCOWL's own permission for the American list; the British affix file says LGPL.
  static const BuiltinDictionary rows[] = {
      {"en-US", "English (United States)", "SCOWL",
       blob(quelt_spell_en_us_aff, quelt_spell_en_us_aff_end), blob(quelt_spell_en_us_dic, quelt_spell_en_us_dic_end),
       blob(quelt_spell_en_us_licence, quelt_spell_en_us_licence_end)},
      {"en-GB", "English (United Kingdom, -ise and -ize)", "LGPL",
       blob(quelt_spell_en_gb_aff, quelt_spell_en_gb_aff_end), blob(quelt_spell_en_gb_dic, quelt_spell_en_gb_dic_end),
       blob(quelt_spell_en_gb_licence, quelt_spell_en_gb_licence_end)},
  };
  // The rows are static, so this span and the row pointers taken from it outlive the call.
  return rows;
}

const BuiltinDictionary* find_builtin(std::string_view code) {
  for (const auto& row : builtin_dictionaries())
    if (row.code == code) return &row;
  return nullptr;
}

}  // namespace quelt::spell

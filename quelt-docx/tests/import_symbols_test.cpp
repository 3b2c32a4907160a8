// Symbol-font codes mapped to the Unicode characters that look the same.
#include "import/symbols.hpp"

#include <gtest/gtest.h>

#include <string>

#include "xml/reader.hpp"

using namespace quelt::docx;

namespace {

// Encodes one code point as UTF-8, so the tables below can give characters by number, including
// ones that look alike or show nothing in an editor.
std::string u(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

}  // namespace

// The whole name has to match once outer spaces and case are set aside: Symbol MT is no symbol
// font, and Wingdings2 without its inner space is not Wingdings 2.
TEST(IsSymbolFont, NamesTrimmedAndCaseFolded) {
  struct Case {
    const char* name;
    bool want;
  } cases[] = {{" SYMBOL ", true},  {"Wingdings 2", true}, {"wingdings 3", true}, {"Webdings", true},
               {"Symbol MT", false}, {"Wingdings2", false}, {"", false},         {"Arial", false}};
  for (const auto& c : cases) EXPECT_EQ(is_symbol_font(c.name), c.want) << c.name;
}

// Codes are hexadecimal text. F0B7, 00b7, +B7 and 1F0B7 all reach the same Symbol character, while
// a minus sign, a letter beyond F, no digits or nine digits give no result. For an ordinary font
// F041 becomes 41, the letter A, but 1F600 is kept whole. A surrogate (D800) and a value above
// 10FFFF give nothing.
TEST(SymbolChar, TablesAndCodes) {
  struct Case {
    const char* font;
    const char* code;
    std::optional<std::string> want;
  } cases[] = {
      {"Symbol", "F0B7", u(0x2022)},     {"Symbol", "+B7", u(0x2022)},      {"Symbol", "1F0B7", u(0x2022)},
      {"Symbol", "00b7", u(0x2022)},     {"Symbol", "-B7", std::nullopt},   {"Symbol", "G1", std::nullopt},
      {"Symbol", "", std::nullopt},      {"Symbol", "+", std::nullopt},     {"Symbol", "F07C", std::nullopt},
      {"Symbol", "F0F0", std::nullopt},  {"Symbol", "F041", u(0x391)},      {"Symbol", "F060", u(0xF8E5)},
      {"Symbol", "F0A0", u(0x20AC)},     {"Symbol", "E1", u(0x2329)},       {"Symbol", "F1", u(0x232A)},
      {"Symbol", "20", u(0xA0)},         {"Symbol", "123456789", std::nullopt},
      {"Wingdings", "F021", u(0x1F589)}, {"Wingdings", "4A", u(0x263A)},    {"Wingdings", "F06C", u(0x25CF)},
      {"Wingdings", "9F", u(0x2022)},    {"Wingdings", "A7", u(0x25AA)},    {"Wingdings", "D8", u(0x2B9A)},
      {"Wingdings", "E8", u(0x1F87A)},   {"Wingdings", "F0", u(0x21E8)},    {"Wingdings", "FC", u(0x2714)},
      {"Wingdings", "FE", u(0x1F5F9)},   {"Wingdings", "A0", std::nullopt}, {"Wingdings", "7F", std::nullopt},
      {"Wingdings 2", "50", u(0x2713)},  {"Wingdings 2", "52", u(0x2611)},  {"Wingdings 2", "53", u(0x2612)},
      {"Wingdings 2", "54", u(0x2612)},  {"Wingdings 2", "98", u(0x2B24)},  {"Wingdings 2", "FA", std::nullopt},
      {"Wingdings 3", "70", u(0x25B2)},  {"Wingdings 3", "81", u(0x25B2)},  {"Wingdings 3", "82", u(0x25BC)},
      {"Wingdings 3", "75", u(0x25BA)},  {"Wingdings 3", "F1", std::nullopt},
      {"Webdings", "61", u(0x2714)},     {"Webdings", "67", u(0x25A0)},     {"Webdings", "7C", std::nullopt},
      {"Arial", "F041", "A"},            {"Arial", "0041", "A"},            {"Arial", "F081", std::nullopt},
      {"Arial", "D800", std::nullopt},   {"Arial", "1F600", u(0x1F600)},    {"", "110000", std::nullopt},
      {"Arial", "F0E9", u(0xE9)},
  };
  for (const auto& c : cases) EXPECT_EQ(symbol_char(c.font, c.code), c.want) << c.font << " " << c.code;
}

// Works on the text of a run instead of a code. Where symbol_char gives no result for F07C in
// Symbol, the run keeps the character, so no text is lost. The lone byte FF is not valid UTF-8 and
// becomes U+FFFD.
TEST(MapSymbolRunText, RunTexts) {
  struct Case {
    const char* font;
    std::string text;
    std::string want;
  } cases[] = {
      {"Symbol", u(0xF0B7), u(0x2022)},
      {"Symbol", u(0xB7), u(0x2022)},
      {"Symbol", " ", u(0xA0)},
      {"Symbol", "|" + u(0xF07C), "|" + u(0xF07C)},
      {"Webdings", "|", "|"},
      {"Wingdings", u(0xF0FC), u(0x2714)},
      {"Wingdings", u(0x3B1), u(0x3B1)},  // outside the codes: unchanged
      {"Wingdings", "\t\n", "\t\n"},
      {"Symbol", "abc", u(0x3B1) + u(0x3B2) + u(0x3C7)},
      {"Symbol", "\xff", u(0xFFFD)},
  };
  // The arguments are text first and font second, the reverse of symbol_char above, and swapping
  // the two strings would still compile.
  for (const auto& c : cases) EXPECT_EQ(map_symbol_run_text(c.text, c.font), c.want) << c.font;
}

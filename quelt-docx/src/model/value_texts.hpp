// The compact value texts that travel in the model between reader, page and writer:
// border specs, level marks and bullets, language tags, paragraph ids, floating
// positions, protection hashes and the contents mark.
//
// A text that does not conform gives nothing, false or an empty text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quelt::docx {

bool is_valid_border_spec(std::string_view text);             // "nil" or style:size:colour
std::optional<std::uint32_t> parse_pct_value(std::string_view text);  // "pct:N", 1..10000

struct LevelMark {
  std::string justification;          // "", "left", "right" or "center"
  std::string suffix;                 // "", "tab", "space" or "nothing"
  std::optional<std::uint32_t> restart;  // 0..9
  bool operator==(const LevelMark&) const = default;
};
std::optional<LevelMark> parse_level_mark(std::string_view text);

// Code points in upper-case hex without leading zeros, joined by ",".
std::string format_code_points(std::string_view text);
// "F0B7:Symbol": 1 to 4 characters and a font name; empty for a bullet that cannot travel.
std::string encode_level_bullet(std::string_view bullet, std::string_view font);
// The bullet text and the font of a level bullet text.
std::optional<std::pair<std::string, std::string>> parse_level_bullet(std::string_view text);

// Word's sixteen highlight colours, by name and six hex digits.
struct HighlightColour {
  std::string_view name;
  std::string_view hex;
};
inline constexpr HighlightColour kHighlightColours[16] = {
    {"yellow", "FFFF00"},    {"white", "FFFFFF"},  {"lightGray", "C0C0C0"}, {"red", "FF0000"},
    {"darkGray", "808080"},  {"magenta", "FF00FF"}, {"darkYellow", "808000"}, {"green", "00FF00"},
    {"darkRed", "800000"},   {"cyan", "00FFFF"},   {"darkMagenta", "800080"}, {"blue", "0000FF"},
    {"darkGreen", "008000"}, {"black", "000000"},  {"darkCyan", "008080"},  {"darkBlue", "000080"},
};

bool is_language_tag(std::string_view text);
bool is_valid_para_id(std::string_view text);
bool is_vertical_text_direction(std::string_view text);
bool is_valid_float_attribute(std::string_view name, std::string_view value);
bool is_protection_hash_attribute(std::string_view name, std::string_view value);

// The upper level of a contents field's "\o" range, 1..9, or 0.
std::uint32_t parse_toc_outline_levels(std::string_view instruction);
// The first 1000 characters, trimmed of white space.
std::string clip_to_1000_chars(std::string_view text);

struct HeadingEntry {
  std::uint32_t level = 0;
  std::string text;
};
// The contents mark: FNV-1a 64 over "level\ttext\n" of each heading up to the
// contents list's depth (0 means 3, more than 9 means 9), as 16 hex digits.
std::string toc_key(std::span<const HeadingEntry> headings, std::uint32_t levels);
// (The reference-list mark, `bibliography_key`, and `fnv_hex` stand with the model.)

}  // namespace quelt::docx

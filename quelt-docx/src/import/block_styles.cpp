/*
 * Turns a paragraph style into one of the block style names. The main path walks the basedOn
 * chain, asking each member first for its name and then for its outline level, and tries the bare
 * id last. block_style_for adds the guess from the raw id, so it returns a name for every style.
 */
#include "import/block_styles.hpp"

#include <array>
#include <utility>

#include "model/value_texts.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

constexpr std::array<std::string_view, 6> kHeadings{"Heading1", "Heading2", "Heading3",
                                                    "Heading4", "Heading5", "Heading6"};

struct NamedStyle {
  std::string_view name;
  std::string_view style;
};

constexpr std::array<NamedStyle, 12> kWholeNames{{
    {"code", "Code"},
    {"title", "Title"},
    {"quote", "Quote"},
    {"caption", "Caption"},
    {"subtitle", "Subtitle"},
    {"blocktext", "Quote"},
    {"blockquote", "Quote"},
    {"intensequote", "Quote"},
    {"sourcecode", "Code"},
    {"htmlpreformatted", "Code"},
    {"preformattedtext", "Code"},
    {"tocheading", "Body"},
}};

// Heading N for N >= 1; 6 and above are the last heading style.
std::string_view heading_for_number(std::uint32_t n) { return kHeadings[std::min<std::uint32_t>(n, 6) - 1]; }

// A's to Z's and the capital Ü lower-cased, white space removed wherever it stands.
std::string normalise_style_name(std::string_view name) {
  std::string out;
  // The loop has no step of its own: next_utf8 moves i past each character.
  for (std::size_t i = 0; i < name.size();) {
    char32_t c = next_utf8(name, i);
    if (is_white_space(c)) continue;
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    // With this, "Überschrift 2" becomes "überschrift2", which the UTF-8 prefix below matches,
    // leaving "2" for Heading2.
    if (c == 0x00DC) c = 0x00FC;
    append_utf8(out, c);
  }
  return out;
}

// Outline levels count from 0: level 0 gives Heading1, level 8 gives 9 and so Heading6.
std::string_view heading_for_outline(std::uint32_t level) { return heading_for_number(level + 1); }

}  // namespace

std::optional<std::string_view> block_style_name(std::string_view name) {
  const std::string text = normalise_style_name(name);
  for (const auto& entry : kWholeNames) {
    if (text == entry.name) return entry.style;
  }
  for (std::string_view prefix : {"heading", "berschrift", "\xC3\xBC" "berschrift", "titre", "kop"}) {
    if (!std::string_view(text).starts_with(prefix)) continue;
    // The rest must be a number: "Heading 7" gives Heading6, while "Heading 0" or "Heading 1 Char"
    // gives nothing.
    const auto n = parse_u32_owned(std::string_view(text).substr(prefix.size()));
    if (!n || *n < 1) return std::nullopt;
    return heading_for_number(*n);
  }
  return std::nullopt;
}

std::optional<std::string_view> block_style_of(const StyleSheet& sheet, std::string_view style_id) {
  std::string_view id = style_id;
  if (id.empty()) {
    if (!sheet.default_para_style) return std::nullopt;
    id = *sheet.default_para_style;
  }
  for (const StyleDef* member : resolved_style(sheet, id).chain) {
    const auto& outline = member->para_props.outline_level;
    if (auto named = block_style_name(member->name)) {
      // The outline level wins over the number in a heading's name: "heading 1" with level 2
      // becomes Heading3. Other names, such as Title, ignore the level.
      if (named->starts_with("Heading") && outline) return heading_for_outline(*outline);
      return named;
    }
    if (outline) return heading_for_outline(*outline);
  }
  return block_style_name(id);
}

bool heading_by_outline_only(const StyleSheet& sheet, std::string_view style_id) {
  if (style_id.empty() || block_style_name(style_id)) return false;
  for (const StyleDef* member : resolved_style(sheet, style_id).chain) {
    if (block_style_name(member->name)) return false;
    // The name is tested first, so a member with both a known name and a level answers false.
    if (member->para_props.outline_level) return true;
  }
  return false;
}

std::string_view block_style_fallback(std::string_view style_id) {
  const std::string id = ascii_lower(style_id);
  if (id.empty()) return "Body";
  for (const auto& entry : kWholeNames) {
    if (id == entry.name) return entry.style;
  }
  for (std::string_view prefix : {"heading", "heading ", "berschrift"}) {
    // Blanks are kept here, hence the prefix with a space; exactly one digit may follow, and '3' -
    // '1' picks index 2, Heading3.
    if (id.size() == prefix.size() + 1 && id.starts_with(prefix) && id.back() >= '1' && id.back() <= '6') {
      return kHeadings[id.back() - '1'];
    }
  }
  // Other ids starting this way, such as "heading9", take the last heading style.
  if (id.size() >= 7 && id.starts_with("heading")) return "Heading6";
  return "Body";
}

std::string block_style_for(const StyleSheet& sheet, std::string_view style_id) {
  if (auto named = block_style_of(sheet, style_id)) return std::string(*named);
  return std::string(block_style_fallback(style_id));
}

}  // namespace quelt::docx

/*
 * Checks, parses and builds small text formats, mostly by splitting at a separator and testing
 * each piece against a fixed list or a numeric range. Bullets go both ways: `encode_level_bullet`
 * writes what `parse_level_bullet` reads, and both share the same character and font rules.
 * `toc_key` hashes headings into a mark, while `parse_toc_outline_levels` reads the depth from a
 * field instruction. The functions keep no state between calls.
 */
#include "model/value_texts.hpp"

#include "colour/colour.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

// The magnitude of a bounded decimal: digits only (an optional leading "+" when
// allowed), compared with `bound` without overflowing.
bool unsigned_within(std::string_view s, std::uint64_t bound, bool allow_plus) {
  if (allow_plus && !s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || !all_chars(s, is_ascii_digit)) return false;
  auto v = parse_decimal<std::uint64_t>(s, false);
  return v && *v <= bound;
}

std::uint64_t fnv1a(std::uint64_t h, std::string_view bytes) {
  // Bytes are taken as unsigned: a signed char of 0x80 or more would be sign-extended and flip the
  // upper bits of the hash too.
  for (unsigned char b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}
constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ull;

std::string hex16(std::uint64_t h) {
  static const char* kDigits = "0123456789abcdef";
  std::string out(16, '0');
  // Filled from the right, lowest four bits last, so leading zeros stay and the length is fixed:
  // 0xAB gives "00000000000000ab".
  for (int k = 15; k >= 0; --k, h >>= 4) out[k] = kDigits[h & 0xF];
  return out;
}

// Font names that travel in level bullets and numbering run properties.
bool is_bullet_font(std::string_view font) {
  if (font.size() > 40) return false;
  for (char c : font) {
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != ' ' && c != '-' && c != '.' && c != '_') return false;
  }
  // An empty font passes and means that no font is named. Spaces are allowed inside a name but not
  // at its ends.
  return font.empty() || (font.front() != ' ' && font.back() != ' ');
}

bool is_bullet_char(char32_t c) {
  // 0x1F and 0x7F fail, 0x20 and 0xA0 pass. U+FFFE and U+FFFF are refused because XML 1.0 cannot
  // hold them.
  return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

bool is_valid_border_spec(std::string_view text) {
  if (text == "nil") return true;
  const auto pieces = split_text(text, ':');
  if (pieces.size() != 3) return false;
  if (!is_one_of(pieces[0], {"single", "double", "dashed", "dotted"})) return false;
  // Sizes run from 0 to 96: "single:4:auto" passes, while "single:97:auto" and "single::auto" do
  // not.
  if (!unsigned_within(pieces[1], 96, /*allow_plus=*/true)) return false;
  return pieces[2] == "auto" || is_hex_colour(pieces[2]);
}

std::optional<std::uint32_t> parse_pct_value(std::string_view text) {
  if (!text.starts_with("pct:")) return std::nullopt;
  auto v = parse_i64_owned(text.substr(4));
  if (!v || *v < 1 || *v > 10000) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

std::optional<LevelMark> parse_level_mark(std::string_view text) {
  const auto pieces = split_text(text, ':');
  if (pieces.size() != 3) return std::nullopt;
  if (!is_one_of(pieces[0], {"", "left", "right", "center"})) return std::nullopt;
  if (!is_one_of(pieces[1], {"", "tab", "space", "nothing"})) return std::nullopt;
  LevelMark mark{std::string(pieces[0]), std::string(pieces[1]), std::nullopt};
  // An empty third piece leaves `restart` unset, which differs from a restart of 0: "left:tab:"
  // has none, "left:tab:0" has 0.
  if (!pieces[2].empty()) {
    if (!unsigned_within(pieces[2], 9, /*allow_plus=*/true)) return std::nullopt;
    mark.restart = *parse_decimal<std::uint32_t>(pieces[2], false);
  }
  return mark;
}

std::string format_code_points(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = next_utf8(text, i);
    if (!out.empty()) out.push_back(',');
    // The largest code point, 10FFFF, takes six digits, so eight places are enough. `to_chars`
    // writes lower case and no terminator, hence the raising of letters and the loop up to
    // `r.ptr`.
    char buf[8];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(c), 16);
    for (char* p = buf; p != r.ptr; ++p) out.push_back(*p >= 'a' ? static_cast<char>(*p - 'a' + 'A') : *p);
  }
  return out;
}

std::string encode_level_bullet(std::string_view bullet, std::string_view font) {
  std::size_t count = 0;
  // `next_utf8` moves `i` past a whole character, so `count` is in characters, not bytes.
  for (std::size_t i = 0; i < bullet.size(); ++count) {
    if (!is_bullet_char(next_utf8(bullet, i))) return {};
  }
  if (count == 0 || count > 4) return {};
  // An unusable font is dropped rather than costing the bullet: U+2022 with the font "A;B" gives
  // "2022:".
  return format_code_points(bullet) + ":" + std::string(is_bullet_font(font) ? font : "");
}

std::optional<std::pair<std::string, std::string>> parse_level_bullet(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view font = text.substr(colon + 1);
  // Stricter than the encoder, which never writes such a font: here a bad font refuses the whole
  // text. A font name cannot contain ":", so the first colon is the only separator.
  if (!is_bullet_font(font)) return std::nullopt;
  const auto codes = split_text(text.substr(0, colon), ',');
  if (codes.size() > 4) return std::nullopt;
  std::string bullet;
  for (std::string_view code : codes) {
    // Six hex digits reach at most FFFFFF, which fits 32 bits, so the `from_chars` below cannot
    // fail and its result needs no test.
    if (code.empty() || code.size() > 6 || !all_chars(code, is_ascii_hex_digit)) return std::nullopt;
    std::uint32_t v = 0;
    std::from_chars(code.data(), code.data() + code.size(), v, 16);
    // Surrogates have no valid UTF-8 form, so they are refused before `append_utf8`.
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) || !is_bullet_char(v)) return std::nullopt;
    append_utf8(bullet, v);
  }
  return std::pair{bullet, std::string(font)};
}

bool is_language_tag(std::string_view text) {
  const auto subtags = split_text(text, '-');
  if (subtags.size() > 3) return false;
  // Two or three letters, then up to two further subtags: "en-US" and "zh-Hant-TW" pass, "en_US"
  // fails as a single five-character subtag.
  if (subtags[0].size() < 2 || subtags[0].size() > 3 || !all_chars(subtags[0], is_ascii_letter)) return false;
  for (std::size_t k = 1; k < subtags.size(); ++k) {
    const auto s = subtags[k];
    if (s.size() < 2 || s.size() > 8) return false;
    if (!all_chars(s, [](char c) { return is_ascii_letter(c) || is_ascii_digit(c); })) return false;
  }
  return true;
}

bool is_valid_para_id(std::string_view text) {
  // A first digit of 0 to 7 keeps the id below 0x80000000: "7FFFFFFF" passes, "80000000" does not.
  return text.size() == 8 && all_chars(text, is_ascii_hex_digit) && text[0] >= '0' && text[0] <= '7';
}

bool is_vertical_text_direction(std::string_view text) {
  return is_one_of(text, {"tbRl", "btLr", "lrTbV", "tbRlV", "tbLrV"});
}

bool is_valid_float_attribute(std::string_view name, std::string_view value) {
  if (is_one_of(name, {"tblpX", "tblpY", "leftFromText", "rightFromText", "topFromText", "bottomFromText"})) {
    // "-31680" is itself six characters long, so the cap cuts no value in range and only turns
    // away padded spellings such as "0000100".
    if (value.size() > 6) return false;
    auto v = parse_i64_owned(value);
    return v && *v >= -31680 && *v <= 31680;
  }
  if (name == "overlap") return is_one_of(value, {"never", "overlap"});
  if (name == "tblpXSpec") return is_one_of(value, {"left", "right", "center", "inside", "outside"});
  if (name == "tblpYSpec") return is_one_of(value, {"top", "inline", "center", "bottom", "inside", "outside"});
  if (name == "vertAnchor" || name == "horzAnchor") return is_one_of(value, {"text", "page", "margin"});
  // Names not listed above are refused whatever their value.
  return false;
}

bool is_protection_hash_attribute(std::string_view name, std::string_view value) {
  static constexpr std::string_view kNames[] = {
      "w:hash", "w:salt", "w:algIdExt", "w:hashValue", "w:saltValue", "w:spinCount", "w:formatting",
      "w:cryptProvider", "w:algorithmName", "w:cryptSpinCount", "w:algIdExtSource", "w:cryptProviderType",
      "w:cryptAlgorithmSid", "w:cryptAlgorithmType", "w:cryptAlgorithmClass", "w:cryptProviderTypeExt",
      "w:cryptProviderTypeExtSource"};
  if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) return false;
  if (value.size() > 600) return false;
  // This set has no quote, ampersand or angle bracket, so an accepted value needs no escaping
  // inside an XML attribute.
  return all_chars(value, [](char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.' || c == '/' || c == '=' || c == '_';
  });
}

std::uint32_t parse_toc_outline_levels(std::string_view instruction) {
  const auto tokens = split_white_space(instruction);
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    // For `TOC \o "1-3" \h` the token after the switch is "1-3" in quotes; without them, the part
    // after the last dash gives 3. The first `\o` decides, and one with nothing after it gives 0.
    if (tokens[k] != "\\o") continue;
    if (k + 1 >= tokens.size()) return 0;
    std::string_view range = tokens[k + 1];
    while (range.starts_with('"')) range.remove_prefix(1);
    while (range.ends_with('"')) range.remove_suffix(1);
    const std::size_t dash = range.rfind('-');
    if (dash != std::string_view::npos) range = range.substr(dash + 1);
    if (!unsigned_within(range, 9, /*allow_plus=*/true)) return 0;
    const auto v = *parse_decimal<std::uint32_t>(range, false);
    return v >= 1 ? v : 0;
  }
  return 0;
}

std::string clip_to_1000_chars(std::string_view text) {
  std::size_t i = 0;
  // The cut falls between characters, never inside a UTF-8 sequence. Trimming comes afterwards, so
  // leading white space uses up part of the 1000.
  for (int count = 0; count < 1000 && i < text.size(); ++count) next_utf8(text, i);
  return std::string(trim_white_space(text.substr(0, i)));
}

std::string toc_key(std::span<const HeadingEntry> headings, std::uint32_t levels) {
  const std::uint32_t limit = levels == 0 ? 3 : std::min<std::uint32_t>(levels, 9);
  std::uint64_t h = kFnvBasis;
  for (const auto& e : headings) {
    // Deeper headings are left out, so editing them does not change the mark. If none remain, the
    // result is the starting value, "cbf29ce484222325".
    if (e.level > limit) continue;
    h = fnv1a(h, std::to_string(e.level));
    // The separators keep neighbouring headings apart: without them, level 1 headings "a" and "b"
    // would hash like the single heading "a1b".
    h = fnv1a(h, "\t");
    h = fnv1a(h, e.text);
    h = fnv1a(h, "\n");
  }
  return hex16(h);
}

}  // namespace quelt::docx

/*
 * Holds the small rules that decide whether a value read from a document is kept. The `keep_` and
 * `filter_out_` functions mostly run through `keep_if`, which returns the value unchanged or
 * nothing, so a refused value looks the same as an absent one. The `has_` tests run through
 * `any_char`, which decodes UTF-8 and stops at the first match. The rest reads lengths from CSS
 * text, looks up flags in settings XML, picks a maximum and converts units.
 */
#include "model/values.hpp"

#include <algorithm>
#include <cmath>

#include "colour/colour.hpp"
#include "model/value_texts.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

// An absent value counts as plain, like the two names listed.
bool is_plain_shading(const std::optional<std::string>& val) {
  return !val || *val == "clear" || *val == "solid";
}

bool is_dxa_or_absent(const std::optional<std::string>& type) { return !type || *type == "dxa"; }

std::optional<float> css_style_value(std::string_view style, std::string_view name) {
  for (std::string_view piece : split_text(style, ';')) {
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;
    if (trim_white_space(piece.substr(0, colon)) != name) continue;
    const std::string_view value = trim_white_space(piece.substr(colon + 1));
    // Only point lengths count. A piece with another unit, or one that does not parse, is skipped,
    // so a later piece of the same name can still answer: "width:5em; width:12pt" gives 12 for
    // "width".
    if (value.size() < 2 || !value.ends_with("pt")) continue;
    if (auto f = parse_f32_owned(value.substr(0, value.size() - 2))) return f;
  }
  return std::nullopt;
}

std::string auto_text() { return "auto"; }
std::string to_uppercase_owned(std::string_view text) { return ascii_upper(text); }

namespace {

// The predicate is a plain function pointer, so the lambdas passed here must not capture. Empty
// text gives false.
bool any_char(std::string_view text, bool (*pred)(char32_t)) {
  for (std::size_t i = 0; i < text.size();) {
    if (pred(next_utf8(text, i))) return true;
  }
  return false;
}

bool is_c0(char32_t c) { return c < 0x20; }
bool is_c1(char32_t c) { return c >= 0x7F && c <= 0x9F; }

}  // namespace

// False for empty text as well, so a false result alone does not prove that there is a number to
// parse.
bool has_non_digit(std::string_view text) {
  return any_char(text, [](char32_t c) { return !(c >= '0' && c <= '9'); });
}
bool has_non_hex_digit(std::string_view text) {
  // The range test must come before the cast: narrowed to a char, U+0130 would become 0x30 and
  // pass for the digit 0.
  return any_char(text, [](char32_t c) { return c >= 0x80 || !is_ascii_hex_digit(static_cast<char>(c)); });
}
bool has_tab_or_digit(std::string_view text) {
  return any_char(text, [](char32_t c) { return c == '\t' || (c >= '0' && c <= '9'); });
}
bool has_control_char(std::string_view text) {
  // The widest of the three control tests: it also catches U+FFFE and U+FFFF.
  // `has_control_except_tab` lets a tab through but still catches line breaks, and
  // `has_control_or_c1` catches tabs but not those two code points.
  return any_char(text, [](char32_t c) { return is_c0(c) || is_c1(c) || c == 0xFFFE || c == 0xFFFF; });
}
bool has_control_except_tab(std::string_view text) {
  return any_char(text, [](char32_t c) { return (is_c0(c) && c != '\t') || is_c1(c); });
}
bool has_control_or_c1(std::string_view text) {
  return any_char(text, [](char32_t c) { return is_c0(c) || is_c1(c); });
}

// ---- Values the model keeps -------------------------------------------------------

namespace {

std::optional<std::string> keep_if(std::optional<std::string> value, bool (*rule)(std::string_view)) {
  if (value && rule(*value)) return value;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> keep_line_number_restart(std::optional<std::string> value) {
  return keep_if(std::move(value), [](std::string_view v) { return is_one_of(v, {"newPage", "newSection", "continuous"}); });
}

std::optional<std::string> keep_text_direction(std::optional<std::string> value) {
  return keep_if(std::move(value), [](std::string_view v) {
    // Accepts "lrTb" as well, which `keep_cell_text_direction` drops because its list holds only
    // the other five.
    return is_one_of(v, {"lrTb", "tbRl", "btLr", "lrTbV", "tbRlV", "tbLrV"});
  });
}

std::optional<std::string> keep_cell_text_direction(std::optional<std::string> value) {
  return keep_if(std::move(value), [](std::string_view v) { return is_vertical_text_direction(v); });
}

std::optional<std::string> keep_hex_colour(std::optional<std::string> value) {
  return keep_if(std::move(value), [](std::string_view v) { return is_hex_colour(v); });
}

std::optional<std::string> filter_out_zero(std::optional<std::string> value) {
  // Compares text, not numbers: "00" is kept.
  return keep_if(std::move(value), [](std::string_view v) { return v != "0"; });
}

std::optional<std::string> keep_non_blank(std::optional<std::string> value) {
  return keep_if(std::move(value), [](std::string_view v) { return !is_blank(v); });
}

std::optional<std::string> keep_alignment(std::optional<std::string> value) {
  // "left" is not in the list, so it comes out as no alignment at all.
  return keep_if(std::move(value), [](std::string_view v) { return is_one_of(v, {"right", "justify", "center"}); });
}

std::optional<std::string> keep_toc_bookmark(std::optional<std::string> value) {
  return keep_if(std::move(value), [](std::string_view v) {
    // "_Toc" alone names no heading: a contents bookmark has something after it.
    return v.size() > 4 && v.size() <= 40 && v.starts_with("_Toc") &&
           all_chars(v, [](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; });
  });
}

std::optional<std::string> filter_out_goback(std::optional<std::string> value) {
  // Word sets this bookmark by itself to mark the last place of editing.
  return keep_if(std::move(value), [](std::string_view v) { return v != "_GoBack"; });
}

bool is_bookmark_name(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  if (name[0] >= '0' && name[0] <= '9') return false;
  // Bytes of non-ASCII characters fail the test, so an accepted name is pure ASCII and its 40
  // bytes are 40 characters. "_a1" passes, "1a" does not.
  for (unsigned char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool is_contents_bookmark(std::string_view name) {
  // Unlike `keep_toc_bookmark`, this accepts the bare "_Toc", as the length may be exactly 4.
  return name.size() >= 4 && name.size() <= 40 && name.starts_with("_Toc") &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
         });
}

std::optional<std::string> keep_body_or_flag(std::optional<std::string> value, bool flag, std::string_view style) {
  // Outside the "Body" style the value survives only when the flag is set.
  if (flag || style == "Body") return value;
  return std::nullopt;
}

bool settings_even_odd_headers(const std::optional<std::string>& settings) {
  if (!settings) return false;
  // Read as XML: the flag may be written with either quote, with spaces, or with any of
  // the on/off words.
  XmlReader reader(*settings);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    // A self-closed element arrives as Empty and an opened one as Start, so both are tested. The
    // first element of this name settles the answer.
    if ((e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) && e.name == "w:evenAndOddHeaders") {
      return on_off_value(attr_value(e, "w:val"));
    }
  }
  return false;
}

bool settings_write_protection(const std::optional<std::string>& settings) {
  // A plain text search: the presence of the element is enough, and its attributes are not read.
  return settings && settings->find("<w:writeProtection") != std::string::npos;
}

std::size_t index_of_max(std::size_t n, std::span<const std::uint64_t> numbers) {
  // Clipping `n` keeps the loop inside the span. With no numbers the result is still 0, so a
  // caller must know the list is not empty before indexing with it.
  n = std::min(n, numbers.size());
  std::size_t best = 0;
  for (std::size_t k = 1; k < n; ++k) {
    // The strict comparison gives ties to the earliest index: 3, 7, 7 yields 1.
    if (numbers[k] > numbers[best]) best = k;
  }
  return best;
}

float section_twips_mm(float twips) {
  // There are 1440 twips to an inch and 25.4 mm to an inch. For 1134 twips this gives 20.0025,
  // which the next line rounds to 20.0, a tenth of a millimetre being the finest step.
  const float mm = twips * 25.4f / 1440.0f;
  return static_cast<float>(std::round(mm * 10.0f)) / 10.0f;
}

}  // namespace quelt::docx

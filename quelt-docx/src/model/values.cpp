#include "model/values.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace quelt::docx {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool all_of(std::string_view s, bool (*pred)(char)) {
  return std::all_of(s.begin(), s.end(), pred);
}

bool one_of(std::string_view value, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), value) != words.end();
}


// Pieces between runs of white space, empty ones dropped.
std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0, word = std::string_view::npos;
  while (i < s.size()) {
    const std::size_t at = i;
    const char32_t c = next_utf8(s, i);
    if (is_white_space(c)) {
      if (word != std::string_view::npos) out.push_back(s.substr(word, at - word));
      word = std::string_view::npos;
    } else if (word == std::string_view::npos) {
      word = at;
    }
  }
  if (word != std::string_view::npos) out.push_back(s.substr(word));
  return out;
}

// Decimal digits with an optional leading sign as allowed; saturates rather than
// overflowing so that callers can compare with their bounds.
template <typename T>
std::optional<T> parse_decimal(std::string_view s, bool allow_minus) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || (allow_minus && s[0] == '-'))) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || !all_of(s, is_digit)) return std::nullopt;
  if (negative) {
    // Parsed with its sign, so that the most negative value of the type fits.
    s = std::string_view(s.data() - 1, s.size() + 1);
  }
  T value{};
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_signed_i64(std::string_view s) { return parse_decimal<std::int64_t>(s, true); }

// The magnitude of a bounded decimal: digits only (an optional leading "+" when
// allowed), compared with `bound` without overflowing.
bool unsigned_within(std::string_view s, std::uint64_t bound, bool allow_plus) {
  if (allow_plus && !s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || !all_of(s, is_digit)) return false;
  auto v = parse_decimal<std::uint64_t>(s, false);
  return v && *v <= bound;
}

std::uint64_t fnv1a(std::uint64_t h, std::string_view bytes) {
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
  for (int k = 15; k >= 0; --k, h >>= 4) out[k] = kDigits[h & 0xF];
  return out;
}

// Font names that travel in level bullets and numbering run properties.
bool is_bullet_font(std::string_view font) {
  if (font.size() > 40) return false;
  for (char c : font) {
    if (!is_letter(c) && !is_digit(c) && c != ' ' && c != '-' && c != '.' && c != '_') return false;
  }
  return font.empty() || (font.front() != ' ' && font.back() != ' ');
}

bool is_bullet_char(char32_t c) {
  return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c != 0xFFFE && c != 0xFFFF;
}

// Rounds half away from zero, as every rounding of the import does.
double round_half_away(double v) { return std::round(v); }

}  // namespace

namespace {

// Checks the float grammar; on success gives the text without a leading "+", whether
// it is negative, and the power of ten of its leading significant digit (for telling
// overflow from underflow), or a word (inf, infinity, nan).
struct FloatText {
  std::string_view number;  // sign kept when "-"
  bool negative = false;
  bool word = false;
  long long magnitude = 0;
  bool zero = true;
};

std::optional<FloatText> scan_float(std::string_view s) {
  FloatText f;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    f.negative = s[i] == '-';
    ++i;
  }
  std::string_view rest = s.substr(i);
  const std::string lowered = ascii_lower(rest);
  if (lowered == "inf" || lowered == "infinity" || lowered == "nan") {
    f.word = true;
    f.number = s;
    return f;
  }
  std::size_t int_digits = 0, frac_digits = 0;
  long long lead = 0;
  bool seen_nonzero = false;
  while (i < s.size() && is_digit(s[i])) {
    if (s[i] != '0' && !seen_nonzero) {
      seen_nonzero = true;
      lead = 0;
    }
    if (seen_nonzero) ++lead;
    ++int_digits;
    ++i;
  }
  long long magnitude = seen_nonzero ? lead - 1 : 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) {
      ++frac_digits;
      if (!seen_nonzero && s[i] != '0') {
        seen_nonzero = true;
        magnitude = -static_cast<long long>(frac_digits);
      }
      ++i;
    }
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      exp_negative = s[i] == '-';
      ++i;
    }
    if (i >= s.size()) return std::nullopt;
    long long e = 0;
    while (i < s.size() && is_digit(s[i])) {
      e = std::min<long long>(e * 10 + (s[i] - '0'), 1'000'000'000);
      ++i;
    }
    magnitude += exp_negative ? -e : e;
  }
  if (i != s.size()) return std::nullopt;
  f.zero = !seen_nonzero;
  f.magnitude = magnitude;
  f.number = s[0] == '+' ? s.substr(1) : s;
  return f;
}

template <typename T>
std::optional<T> parse_float(std::string_view text) {
  auto f = scan_float(text);
  if (!f) return std::nullopt;
  if (f->word) {
    const std::string w = ascii_lower(f->number.substr(f->number[0] == '+' || f->number[0] == '-'));
    T v = w == "nan" ? std::numeric_limits<T>::quiet_NaN() : std::numeric_limits<T>::infinity();
    return f->negative ? -v : v;
  }
  T value{};
  const auto r = std::from_chars(f->number.data(), f->number.data() + f->number.size(), value,
                                 std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the type: an infinity when too large, zero when too small.
    value = f->magnitude > 0 ? std::numeric_limits<T>::infinity() : T(0);
    return f->negative ? -value : value;
  }
  if (r.ec != std::errc() || r.ptr != f->number.data() + f->number.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> parse_f64_text(std::string_view text) { return parse_float<double>(text); }
std::optional<float> parse_f32_text(std::string_view text) { return parse_float<float>(text); }

// ---- Attributes of a tag ----------------------------------------------------------

std::optional<std::string> attr_value(const XmlEvent& tag, std::string_view name) {
  // The first attribute of a name always comes before any repeat of it, so the
  // repeat check has nothing to add here.
  XmlAttributes attrs(tag, /*check_repeats=*/false);
  XmlAttribute a;
  for (;;) {
    const auto step = attrs.next(a);
    if (step == XmlAttributes::Step::End) return std::nullopt;
    if (step == XmlAttributes::Step::Attribute && a.name == name) {
      return xml_unescape(utf8_lossy(a.value));
    }
  }
}

bool has_plain_attribute(const XmlEvent& tag) {
  XmlAttributes attrs(tag);
  XmlAttribute a;
  for (;;) {
    const auto step = attrs.next(a);
    if (step == XmlAttributes::Step::End) return false;
    if (step == XmlAttributes::Step::Malformed) return true;
    if (a.name != "xmlns" && !a.name.starts_with("xmlns:")) return true;
  }
}

std::optional<std::uint32_t> attr_u32(const XmlEvent& tag, std::string_view name) {
  auto v = attr_value(tag, name);
  if (!v) return std::nullopt;
  auto n = parse_decimal<std::uint32_t>(trim_white_space(*v), false);
  if (!n || *n > 31680) return std::nullopt;
  return n;
}

bool attr_is_true(const XmlEvent& tag, std::string_view name) {
  auto v = attr_value(tag, name);
  return v && (*v == "1" || *v == "true");
}

std::int64_t attr_i64(const XmlEvent& tag, std::string_view name) {
  auto v = attr_value(tag, name);
  if (!v) return 0;
  auto n = parse_signed_i64(*v);
  if (!n) return 0;
  return std::clamp<std::int64_t>(*n, -10'000'000, 10'000'000);
}

float twips_attr_mm(const XmlEvent& tag, std::string_view name) {
  auto v = attr_value(tag, name);
  if (!v) return 25.0f;
  auto f = parse_f32_text(*v);
  if (!f) return 25.0f;
  const float mm = *f * 25.4f / 1440.0f;
  return static_cast<float>(std::round(mm * 10.0f)) / 10.0f;
}

std::optional<bool> attr_on_off_pair(const XmlEvent& tag, std::string_view flag, std::string_view value) {
  if (auto f = attr_value(tag, flag)) return *f == "1";
  if (attr_value(tag, value)) return false;
  return std::nullopt;
}

std::optional<std::uint32_t> parse_u32_owned(std::string_view text) {
  return parse_decimal<std::uint32_t>(text, false);
}
std::optional<std::int32_t> parse_i32_owned(std::string_view text) {
  return parse_decimal<std::int32_t>(text, true);
}
std::optional<std::int64_t> parse_i64_owned(std::string_view text) { return parse_signed_i64(text); }
std::optional<std::int64_t> parse_i64_trimmed_owned(std::string_view text) {
  return parse_signed_i64(trim_white_space(text));
}

std::optional<std::uint32_t> parse_hex_u32_owned(std::string_view text) {
  text = trim_white_space(text);
  if (text.empty() || !all_of(text, is_hex)) return std::nullopt;
  std::uint32_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<float> parse_f32_owned(std::string_view text) { return parse_f32_text(text); }

bool on_off_value(const std::optional<std::string>& value) {
  return !value || !one_of(*value, {"0", "off", "false"});
}
bool on_off_value_owned(const std::optional<std::string>& value) { return on_off_value(value); }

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
    if (value.size() < 2 || !value.ends_with("pt")) continue;
    if (auto f = parse_f32_text(value.substr(0, value.size() - 2))) return f;
  }
  return std::nullopt;
}

std::string auto_text() { return "auto"; }
std::string to_uppercase_owned(std::string_view text) { return ascii_upper(text); }

namespace {

bool any_char(std::string_view text, bool (*pred)(char32_t)) {
  for (std::size_t i = 0; i < text.size();) {
    if (pred(next_utf8(text, i))) return true;
  }
  return false;
}

bool is_c0(char32_t c) { return c < 0x20; }
bool is_c1(char32_t c) { return c >= 0x7F && c <= 0x9F; }

}  // namespace

bool has_non_digit(std::string_view text) {
  return any_char(text, [](char32_t c) { return !(c >= '0' && c <= '9'); });
}
bool has_non_hex_digit(std::string_view text) {
  return any_char(text, [](char32_t c) { return c >= 0x80 || !is_hex(static_cast<char>(c)); });
}
bool has_tab_or_digit(std::string_view text) {
  return any_char(text, [](char32_t c) { return c == '\t' || (c >= '0' && c <= '9'); });
}
bool has_control_char(std::string_view text) {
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
  return keep_if(std::move(value), [](std::string_view v) { return one_of(v, {"newPage", "newSection", "continuous"}); });
}

std::optional<std::string> keep_text_direction(std::optional<std::string> value) {
  return keep_if(std::move(value), [](std::string_view v) {
    return one_of(v, {"lrTb", "tbRl", "btLr", "lrTbV", "tbRlV", "tbLrV"});
  });
}

std::optional<std::string> keep_cell_text_direction(std::optional<std::string> value) {
  return keep_if(std::move(value), [](std::string_view v) { return is_vertical_text_direction(v); });
}

std::optional<std::string> keep_hex_colour(std::optional<std::string> value) {
  return keep_if(std::move(value), [](std::string_view v) { return v.size() == 6 && all_of(v, is_hex); });
}

std::optional<std::string> filter_out_zero(std::optional<std::string> value) {
  return keep_if(std::move(value), [](std::string_view v) { return v != "0"; });
}

std::optional<std::string> keep_non_blank(std::optional<std::string> value) {
  return keep_if(std::move(value), [](std::string_view v) { return !is_blank(v); });
}

std::optional<std::string> keep_alignment(std::optional<std::string> value) {
  return keep_if(std::move(value), [](std::string_view v) { return one_of(v, {"right", "justify", "center"}); });
}

std::optional<std::string> keep_toc_bookmark(std::optional<std::string> value) {
  return keep_if(std::move(value), [](std::string_view v) {
    // "_Toc" alone names no heading: a contents bookmark has something after it.
    return v.size() > 4 && v.size() <= 40 && v.starts_with("_Toc") &&
           all_of(v, [](char c) { return is_letter(c) || is_digit(c) || c == '_'; });
  });
}

std::optional<std::string> filter_out_goback(std::optional<std::string> value) {
  return keep_if(std::move(value), [](std::string_view v) { return v != "_GoBack"; });
}

std::optional<std::string> keep_body_or_flag(std::optional<std::string> value, bool flag, std::string_view style) {
  if (flag || style == "Body") return value;
  return std::nullopt;
}

bool settings_even_odd_headers(const std::optional<std::string>& settings) {
  if (!settings) return false;
  const std::string& s = *settings;
  return s.find("<w:evenAndOddHeaders/>") != std::string::npos ||
         s.find("<w:evenAndOddHeaders w:val=\"1\"") != std::string::npos ||
         s.find("<w:evenAndOddHeaders w:val=\"true\"") != std::string::npos;
}

bool settings_write_protection(const std::optional<std::string>& settings) {
  return settings && settings->find("<w:writeProtection") != std::string::npos;
}

std::size_t index_of_max(std::size_t n, std::span<const std::uint64_t> numbers) {
  n = std::min(n, numbers.size());
  std::size_t best = 0;
  for (std::size_t k = 1; k < n; ++k) {
    if (numbers[k] > numbers[best]) best = k;
  }
  return best;
}

// ---- Small import helpers ---------------------------------------------------------

std::string trim_label_tail(std::string_view text) {
  std::size_t end = text.size();
  for (;;) {
    if (end == 0) break;
    const char last = text[end - 1];
    if (is_digit(last) || last == ' ' || last == '.' || last == '-' || last == '(') {
      --end;
      continue;
    }
    // U+2010, U+2011 and U+2013 are E2 80 90, E2 80 91 and E2 80 93.
    if (end >= 3 && text.substr(end - 3, 2) == "\xE2\x80" &&
        (last == '\x90' || last == '\x91' || last == '\x93')) {
      end -= 3;
      continue;
    }
    break;
  }
  return std::string(text.substr(0, end));
}

bool is_caption_label(std::string_view text) {
  const std::string tail = trim_label_tail(trim_white_space(text));
  const std::string label = ascii_lower(trim_white_space(tail));
  return one_of(label, {"eq", "eq.", "fig", "fig.", "tab", "tab.", "table", "tabla", "figure", "figura",
                        "tabelle", "equation", "abbildung"});
}

std::string guess_xref_show(std::string_view shown) {
  const std::string_view t = trim_white_space(shown);
  if (t.empty()) return "text";
  if (all_of(t, [](char c) { return is_digit(c) || c == '.' || c == '-'; })) return "number";
  if (all_of(t, [](char c) { return std::string_view("ivxlcdmIVXLCDM").find(c) != std::string_view::npos; })) {
    return "number";
  }
  const auto words = split_white_space(t);
  if (words.size() == 2 && is_digit(words[1][0])) {
    const std::string first = ascii_lower(words[0]);
    if ((first.size() >= 3 && (first.starts_with("fig") || first.starts_with("tab"))) || first.starts_with("eq")) {
      return "label";
    }
  }
  return "text";
}

std::int32_t vml_fraction(const XmlEvent& tag, std::string_view name) {
  const std::string value = attr_value(tag, name).value_or("");
  std::string_view t = trim_white_space(value);
  std::optional<double> number;
  if (t.ends_with("f")) {
    number = parse_f64_text(trim_white_space(t.substr(0, t.size() - 1)));
    if (number) *number /= 65536.0;
  } else {
    number = parse_f64_text(t);
  }
  if (!number || !std::isfinite(*number)) return 0;
  const double scaled = std::clamp(round_half_away(*number * 100000.0), -10'000'000.0, 10'000'000.0);
  return static_cast<std::int32_t>(scaled);
}

std::optional<Crop> valid_crop(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
  if (left == 0 && top == 0 && right == 0 && bottom == 0) return std::nullopt;
  for (std::int64_t side : {left, top, right, bottom}) {
    if (side < -999999 || side > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  if (left + right > 98999 || top + bottom > 98999) return std::nullopt;
  return Crop{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
              static_cast<std::int32_t>(bottom)};
}

std::optional<Crop> read_vml_crop(const XmlEvent& tag) {
  return valid_crop(vml_fraction(tag, "cropleft"), vml_fraction(tag, "croptop"), vml_fraction(tag, "cropright"),
                    vml_fraction(tag, "cropbottom"));
}

// ---- Value texts shared by reader, page and writer -------------------------------

bool is_valid_border_spec(std::string_view text) {
  if (text == "nil") return true;
  const auto pieces = split_text(text, ':');
  if (pieces.size() != 3) return false;
  if (!one_of(pieces[0], {"single", "double", "dashed", "dotted"})) return false;
  if (!unsigned_within(pieces[1], 96, /*allow_plus=*/true)) return false;
  return pieces[2] == "auto" || (pieces[2].size() == 6 && all_of(pieces[2], is_hex));
}

std::optional<std::uint32_t> parse_pct_value(std::string_view text) {
  if (!text.starts_with("pct:")) return std::nullopt;
  auto v = parse_signed_i64(text.substr(4));
  if (!v || *v < 1 || *v > 10000) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

std::optional<LevelMark> parse_level_mark(std::string_view text) {
  const auto pieces = split_text(text, ':');
  if (pieces.size() != 3) return std::nullopt;
  if (!one_of(pieces[0], {"", "left", "right", "center"})) return std::nullopt;
  if (!one_of(pieces[1], {"", "tab", "space", "nothing"})) return std::nullopt;
  LevelMark mark{std::string(pieces[0]), std::string(pieces[1]), std::nullopt};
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
    char buf[8];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(c), 16);
    for (char* p = buf; p != r.ptr; ++p) out.push_back(*p >= 'a' ? static_cast<char>(*p - 'a' + 'A') : *p);
  }
  return out;
}

std::string encode_level_bullet(std::string_view bullet, std::string_view font) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < bullet.size(); ++count) {
    if (!is_bullet_char(next_utf8(bullet, i))) return {};
  }
  if (count == 0 || count > 4) return {};
  return format_code_points(bullet) + ":" + std::string(is_bullet_font(font) ? font : "");
}

std::optional<std::pair<std::string, std::string>> parse_level_bullet(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view font = text.substr(colon + 1);
  if (!is_bullet_font(font)) return std::nullopt;
  const auto codes = split_text(text.substr(0, colon), ',');
  if (codes.size() > 4) return std::nullopt;
  std::string bullet;
  for (std::string_view code : codes) {
    if (code.empty() || code.size() > 6 || !all_of(code, is_hex)) return std::nullopt;
    std::uint32_t v = 0;
    std::from_chars(code.data(), code.data() + code.size(), v, 16);
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) || !is_bullet_char(v)) return std::nullopt;
    append_utf8(bullet, v);
  }
  return std::pair{bullet, std::string(font)};
}

bool is_language_tag(std::string_view text) {
  const auto subtags = split_text(text, '-');
  if (subtags.size() > 3) return false;
  if (subtags[0].size() < 2 || subtags[0].size() > 3 || !all_of(subtags[0], is_letter)) return false;
  for (std::size_t k = 1; k < subtags.size(); ++k) {
    const auto s = subtags[k];
    if (s.size() < 2 || s.size() > 8) return false;
    if (!all_of(s, [](char c) { return is_letter(c) || is_digit(c); })) return false;
  }
  return true;
}

bool is_valid_para_id(std::string_view text) {
  return text.size() == 8 && all_of(text, is_hex) && text[0] >= '0' && text[0] <= '7';
}

bool is_vertical_text_direction(std::string_view text) {
  return one_of(text, {"tbRl", "btLr", "lrTbV", "tbRlV", "tbLrV"});
}

bool is_valid_float_attribute(std::string_view name, std::string_view value) {
  if (one_of(name, {"tblpX", "tblpY", "leftFromText", "rightFromText", "topFromText", "bottomFromText"})) {
    if (value.size() > 6) return false;
    auto v = parse_signed_i64(value);
    return v && *v >= -31680 && *v <= 31680;
  }
  if (name == "overlap") return one_of(value, {"never", "overlap"});
  if (name == "tblpXSpec") return one_of(value, {"left", "right", "center", "inside", "outside"});
  if (name == "tblpYSpec") return one_of(value, {"top", "inline", "center", "bottom", "inside", "outside"});
  if (name == "vertAnchor" || name == "horzAnchor") return one_of(value, {"text", "page", "margin"});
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
  return all_of(value, [](char c) {
    return is_letter(c) || is_digit(c) || c == '+' || c == '-' || c == '.' || c == '/' || c == '=' || c == '_';
  });
}

std::uint32_t parse_toc_outline_levels(std::string_view instruction) {
  const auto tokens = split_white_space(instruction);
  for (std::size_t k = 0; k < tokens.size(); ++k) {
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
  for (int count = 0; count < 1000 && i < text.size(); ++count) next_utf8(text, i);
  return std::string(trim_white_space(text.substr(0, i)));
}

std::string toc_key(std::span<const HeadingEntry> headings, std::uint32_t levels) {
  const std::uint32_t limit = levels == 0 ? 3 : std::min<std::uint32_t>(levels, 9);
  std::uint64_t h = kFnvBasis;
  for (const auto& e : headings) {
    if (e.level > limit) continue;
    h = fnv1a(h, std::to_string(e.level));
    h = fnv1a(h, "\t");
    h = fnv1a(h, e.text);
    h = fnv1a(h, "\n");
  }
  return hex16(h);
}

}  // namespace quelt::docx

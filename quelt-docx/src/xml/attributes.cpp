/*
 * Turns the attributes of one XML tag, and the number texts found in them, into typed values with
 * fixed limits. The tag readers go through `attr_value` or walk the attributes themselves, and the
 * text parsers can also be used alone. Decimal fractions pass through `scan_float`, which checks
 * the grammar before the standard conversion runs. Text parsers answer unreadable input with none,
 * but some tag readers put a default in its place, so their callers cannot tell a missing
 * attribute from a bad one. Nothing is kept between calls.
 */
#include "xml/attributes.hpp"

#include <cmath>
#include <limits>

namespace quelt::docx {

namespace {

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
  // The words are matched in any case and after either sign. Here `number` still holds a leading
  // "+", which `parse_float` steps over.
  const std::string lowered = ascii_lower(rest);
  if (lowered == "inf" || lowered == "infinity" || lowered == "nan") {
    f.word = true;
    f.number = s;
    return f;
  }
  std::size_t int_digits = 0, frac_digits = 0;
  long long lead = 0;
  bool seen_nonzero = false;
  while (i < s.size() && is_ascii_digit(s[i])) {
    if (s[i] != '0' && !seen_nonzero) {
      seen_nonzero = true;
      lead = 0;
    }
    if (seen_nonzero) ++lead;
    ++int_digits;
    ++i;
  }
  // "250" has three digits from its first nonzero one, giving 2; "007" gives 0.
  long long magnitude = seen_nonzero ? lead - 1 : 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_ascii_digit(s[i])) {
      ++frac_digits;
      if (!seen_nonzero && s[i] != '0') {
        seen_nonzero = true;
        // The first nonzero digit after the point sets the power: "0.004" gives -3.
        magnitude = -static_cast<long long>(frac_digits);
      }
      ++i;
    }
  }
  // Rejects a lone sign or point, while "5." and ".5" both pass.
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
    while (i < s.size() && is_ascii_digit(s[i])) {
      // The cap keeps a long exponent from overflowing, and it lies so far beyond either type's
      // range that the outcome is the same.
      e = std::min<long long>(e * 10 + (s[i] - '0'), 1'000'000'000);
      ++i;
    }
    magnitude += exp_negative ? -e : e;
  }
  // Anything left over fails the whole text, trailing spaces included, so callers that allow
  // spaces must trim first.
  if (i != s.size()) return std::nullopt;
  f.zero = !seen_nonzero;
  f.magnitude = magnitude;
  // `std::from_chars` does not take a leading "+". At least one digit was read, so `s[0]` exists.
  f.number = s[0] == '+' ? s.substr(1) : s;
  return f;
}

template <typename T>
std::optional<T> parse_float(std::string_view text) {
  auto f = scan_float(text);
  if (!f) return std::nullopt;
  if (f->word) {
    // The comparison counts as 0 or 1, the number of sign characters to step over.
    const std::string w = ascii_lower(f->number.substr(f->number[0] == '+' || f->number[0] == '-'));
    T v = w == "nan" ? std::numeric_limits<T>::quiet_NaN() : std::numeric_limits<T>::infinity();
    return f->negative ? -v : v;
  }
  T value{};
  const auto r = std::from_chars(f->number.data(), f->number.data() + f->number.size(), value,
                                 std::chars_format::general);
  // `std::from_chars` reports too large and too small alike and leaves `value` untouched, so the
  // power of ten decides: "1e400" has 400 and gives infinity, "1e-400" has -400 and gives zero.
  // The sign is put back afterwards.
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

// The name has to match with its prefix. Malformed steps are passed over and the search goes on;
// none means that no readable attribute of this name was found.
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
    // A malformed attribute counts as a plain one, so a false result means that nothing but
    // namespace declarations was there.
    if (step == XmlAttributes::Step::Malformed) return true;
    if (a.name != "xmlns" && !a.name.starts_with("xmlns:")) return true;
  }
}

std::optional<std::uint32_t> attr_u32(const XmlEvent& tag, std::string_view name) {
  auto v = attr_value(tag, name);
  if (!v) return std::nullopt;
  auto n = parse_decimal<std::uint32_t>(trim_white_space(*v), false);
  // Above the limit the answer is none, not the limit itself.
  if (!n || *n > 31680) return std::nullopt;
  return n;
}

// A missing attribute is false here, the opposite of `on_off_value`.
bool attr_is_true(const XmlEvent& tag, std::string_view name) {
  auto v = attr_value(tag, name);
  return v && (*v == "1" || *v == "true");
}

// Missing and unreadable values both read as 0, and larger ones are held at ten million either
// way.
std::int64_t attr_i64(const XmlEvent& tag, std::string_view name) {
  auto v = attr_value(tag, name);
  if (!v) return 0;
  auto n = parse_i64_owned(*v);
  if (!n) return 0;
  return std::clamp<std::int64_t>(*n, -10'000'000, 10'000'000);
}

// Gives millimetres to one decimal, and 25 when the attribute is missing or unreadable: 1134 twips
// are 20.0025 mm and give 20.0.
float twips_attr_mm(const XmlEvent& tag, std::string_view name) {
  auto v = attr_value(tag, name);
  if (!v) return 25.0f;
  auto f = parse_f32_text(*v);
  if (!f) return 25.0f;
  const float mm = *f * 25.4f / 1440.0f;
  return static_cast<float>(std::round(mm * 10.0f)) / 10.0f;
}

// `flag` wins when present, and only "1" turns it on. With `value` alone the answer is false, and
// with neither there is none.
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
std::optional<std::int64_t> parse_i64_owned(std::string_view text) { return parse_decimal<std::int64_t>(text, true); }
std::optional<std::int64_t> parse_i64_trimmed_owned(std::string_view text) {
  return parse_i64_owned(trim_white_space(text));
}

std::optional<std::uint32_t> parse_hex_u32_owned(std::string_view text) {
  text = trim_white_space(text);
  // Every character has to be a hex digit, so a sign or an "0x" prefix gives none. "FF" gives 255,
  // and a value past 32 bits fails in the conversion below.
  if (text.empty() || !all_chars(text, is_ascii_hex_digit)) return std::nullopt;
  std::uint32_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<float> parse_f32_owned(std::string_view text) { return parse_f32_text(text); }

std::optional<double> universal_measure_twips(std::string_view text) {
  static constexpr std::pair<std::string_view, double> kUnits[] = {
      {"pt", 20.0}, {"in", 1440.0}, {"cm", 1440.0 / 2.54}, {"mm", 144.0 / 2.54}, {"pc", 240.0}, {"pi", 240.0}};
  for (const auto& [unit, twips] : kUnits) {
    // A unit without a number before it is passed over. At most one unit can match, so a bad
    // number ends the search at once.
    if (text.size() <= unit.size() || !text.ends_with(unit)) continue;
    const auto v = parse_f64_text(text.substr(0, text.size() - unit.size()));
    // The float grammar takes words such as "inf", which are no length.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    const double out = *v * twips;
    // Past any page by far: no length anyone wrote.
    if (!std::isfinite(out) || std::fabs(out) > 1e7) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

// A length with a unit is rounded to whole twips and a bare number is taken as twips already:
// "36pt" and "720" both give 720.
std::optional<std::int64_t> whole_twips(std::string_view text) {
  if (auto twips = universal_measure_twips(text)) return static_cast<std::int64_t>(round_half_away(*twips));
  return parse_i64_owned(text);
}

// No value means on, as for a w:b element without w:val.
bool on_off_value(const std::optional<std::string>& value) {
  return !value || !is_one_of(*value, {"0", "off", "false"});
}
bool on_off_value_owned(const std::optional<std::string>& value) { return on_off_value(value); }

// Gives the fraction in units where 100000 is the whole. A trailing "f" marks 65536ths: "16384f"
// is 0.25 and gives 25000, the same as "0.25". Missing or unreadable text gives 0.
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
  // Clamped while still a double, so the cast below always fits.
  const double scaled = std::clamp(round_half_away(*number * 100000.0), -10'000'000.0, 10'000'000.0);
  return static_cast<std::int32_t>(scaled);
}

std::optional<Crop> valid_crop(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
  if (left == 0 && top == 0 && right == 0 && bottom == 0) return std::nullopt;
  for (std::int64_t side : {left, top, right, bottom}) {
    // The upper bound makes the casts below exact, and negative sides are allowed.
    if (side < -999999 || side > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  // With 100000 as the whole, opposite sides together must leave at least 1001 of the picture.
  // 60000 left and 40000 right leave nothing, so the whole crop is dropped, not trimmed.
  if (left + right > 98999 || top + bottom > 98999) return std::nullopt;
  return Crop{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
              static_cast<std::int32_t>(bottom)};
}

// An unreadable side counts as 0, so the other sides still apply.
std::optional<Crop> read_vml_crop(const XmlEvent& tag) {
  return valid_crop(vml_fraction(tag, "cropleft"), vml_fraction(tag, "croptop"), vml_fraction(tag, "cropright"),
                    vml_fraction(tag, "cropbottom"));
}

}  // namespace quelt::docx

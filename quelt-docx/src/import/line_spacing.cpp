/*
 * Turns Word's line spacing into the editor's line-height text, notes in the ";"-joined kept
 * tokens what that text alone cannot say, and works out the spacing values of a paragraph that may
 * become a list item. with_exact_line compares against line_height_text to recognise a height
 * taken over unchanged. with_word_line adds nothing where a line token already stands, so the
 * first one written wins.
 */
#include "import/line_spacing.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "keep/keep.hpp"
#include "model/line_factor.hpp"

namespace quelt::docx {

std::string line_height_text(std::string_view font, const LineSetting& setting) {
  if (setting.kind == LineSetting::Kind::Points) return one_decimal_text(setting.value) + "pt";
  // A multiple that is not finite counts as 1, like an unset one. A multiple of 1.15 in a face
  // with the factor 1.2 gives "1.38".
  const float multiple = setting.is_set() && std::isfinite(setting.value) ? setting.value : 1.0f;
  const float factor = std::clamp(multiple * font_line_factor(font), 0.8f, 4.0f);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(factor));
  return buf;
}

std::string with_exact_line(std::string_view kept, std::string_view line_height, const LineSetting& line, bool at_least) {
  std::string out(kept);
  if (line.kind != LineSetting::Kind::Points || at_least || line_height.empty()) return out;
  // The empty font does no harm: for points, line_height_text returns before it looks at the font.
  if (line_height != line_height_text({}, line) || has_kept_entry(kept, "lineExact")) return out;
  if (!out.empty()) out += ';';
  out += "lineExact";
  return out;
}

std::string with_word_line(std::string_view kept, std::string_view line_height, const LineSetting& line, bool at_least) {
  std::string out(kept);
  if (line_height.empty() || has_kept_entry(kept, "lineExact") || has_kept_entry(kept, "lineAuto") ||
      has_kept_entry(kept, "lineLeast"))
    return out;
  if (line.kind == LineSetting::Kind::Points && !at_least) return out;
  // A multiple shown as the face's line times the multiple, to two places, goes back as
  // Word's own 240ths, which the two places cannot always say again.
  if (!line_height.ends_with("pt") && line.kind != LineSetting::Kind::Multiple) return out;
  const float value = line.is_set() && std::isfinite(line.value) ? line.value : 1.0f;
  std::string entry;
  if (line.kind == LineSetting::Kind::Points) {
    // 14.5 pt becomes lineLeast=290. Outside the range `kept` goes back with no new token.
    const long twips = std::lround(value * 20.0f);
    if (twips < 1 || twips > 31680) return out;
    entry = "lineLeast=" + std::to_string(twips);
  } else {
    // A multiple of 1.15 becomes lineAuto=276, and the fallback value of 1 becomes lineAuto=240.
    const long lines = std::lround(value * 240.0f);
    if (lines < 1 || lines > 1200) return out;
    entry = "lineAuto=" + std::to_string(lines);
  }
  if (!out.empty()) out += ';';
  out += entry;
  return out;
}

std::string without_word_line(std::string_view kept) {
  std::string out;
  while (!kept.empty()) {
    const std::size_t semi = kept.find(';');
    const std::string_view entry = kept.substr(0, semi);
    if (!entry.starts_with("lineAuto=") && !entry.starts_with("lineLeast=") && !entry.empty()) {
      if (!out.empty()) out += ';';
      out += entry;
    }
    // The last entry must leave here: npos + 1 wraps to 0, so remove_prefix would take nothing and
    // the loop would not end.
    if (semi == std::string_view::npos) break;
    kept.remove_prefix(semi + 1);
  }
  return out;
}

ListSpacing paragraph_spacing_values(const ParaProps& own, const ParaProps& effective, const std::vector<Run>& runs,
                                     std::string_view fallback_font, std::uint32_t level,
                                     std::optional<float> level_left, const LineSetting& base) {
  std::string_view font = fallback_font;
  for (const Run& run : runs) {
    if (!run.font.empty()) {
      font = run.font;
      break;
    }
  }
  const bool contextual = effective.contextual_spacing.value_or(false);
  ListSpacing out;
  // Under contextual spacing an inherited space is left out; only one the paragraph sets itself
  // counts. Automatic spacing leaves it out in either case.
  if (!effective.before_autospacing.value_or(false) && !(contextual && !own.space_before)) {
    if (effective.space_before && std::fabs(*effective.space_before) > 0.05f) out.spaceBeforePt = effective.space_before;
  }
  if (!effective.after_autospacing.value_or(false) && !(contextual && !own.space_after)) {
    // Here 3 pt is the value left unsaid, not 0, so a space of 0 after the paragraph is passed on
    // as an explicit 0.
    if (effective.space_after && std::fabs(*effective.space_after - 3.0f) > 0.05f) out.spaceAfterPt = effective.space_after;
  }
  if (effective.line_spacing.is_set() && !(effective.line_spacing == base)) {
    out.lineHeight = line_height_text(font, effective.line_spacing);
  }
  if (const auto left = own.indent_left ? own.indent_left : level_left) {
    // The default left indent is 720 twips per level, counted from one. At level 1 a left indent
    // of 1800 is 360 over the default 1440, so indentPt is 18; a difference of up to 10 twips is
    // dropped.
    const double d = static_cast<double>(*left) - (std::min<std::uint32_t>(level, 8) * 720.0 + 720.0);
    if (std::fabs(d) > 10.0) out.indentPt = static_cast<float>(round_one_decimal(d / 20.0));
  }
  if (own.first_line && *own.first_line < 0) {
    const double h = std::fabs(static_cast<double>(*own.first_line));
    if (std::isfinite(h) && h > 0.5 && h <= 200.0 && std::fabs(h - 18.0) > 1.0) {
      out.hangPt = static_cast<float>(round_one_decimal(h));
    }
  }
  return out;
}

}  // namespace quelt::docx

#include "import/line_spacing.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "model/values.hpp"

namespace quelt::docx {

namespace {

struct FamilyFactor {
  std::string_view family;
  bool prefix;  // the family followed by one space and a style also matches
  float factor;
};

constexpr FamilyFactor kFactors[] = {
    {"calibri", true, 1.2207f},         {"aptos", true, 1.2207f},        {"candara", true, 1.2207f},
    {"carlito", true, 1.2207f},         {"cambria", true, 1.1724f},      {"caladea", true, 1.1724f},
    {"palatino linotype", false, 1.3491f}, {"segoe ui", true, 1.3301f},  {"noto sans", true, 1.362f},
    {"noto serif", true, 1.362f},       {"dejavu sans", true, 1.1641f},  {"dejavu serif", true, 1.1641f},
    {"courier new", false, 1.1328f},    {"liberation mono", false, 1.1328f},
};

double round_one_decimal(double v) { return std::round(v * 10.0) / 10.0; }

}  // namespace

bool starts_with_family(std::string_view lower_name, std::string_view family) {
  return lower_name == family ||
         (lower_name.size() > family.size() && lower_name.starts_with(family) && lower_name[family.size()] == ' ');
}

float font_line_factor(std::string_view font) {
  const std::string name = ascii_lower(trim_white_space(font));
  // Cambria Math is a font of its own with a line of its own.
  if (name == "cambria math") return 1.15f;
  for (const auto& row : kFactors) {
    if (row.prefix ? starts_with_family(name, row.family) : name == row.family) return row.factor;
  }
  return 1.15f;
}

std::string one_decimal_text(double value) {
  const float rounded = static_cast<float>(round_one_decimal(value));
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed);
  if (r.ec != std::errc()) return "0";
  std::string out(buf, r.ptr);
  return out == "-0" ? "0" : out;
}

std::string line_height_text(std::string_view font, const LineSetting& setting) {
  if (setting.kind == LineSetting::Kind::Points) return one_decimal_text(setting.value) + "pt";
  const float multiple = setting.is_set() && std::isfinite(setting.value) ? setting.value : 1.0f;
  const float factor = std::clamp(multiple * font_line_factor(font), 0.8f, 4.0f);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(factor));
  return buf;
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
  if (!effective.before_autospacing.value_or(false) && !(contextual && !own.space_before)) {
    if (effective.space_before && std::fabs(*effective.space_before) > 0.05f) out.spaceBeforePt = effective.space_before;
  }
  if (!effective.after_autospacing.value_or(false) && !(contextual && !own.space_after)) {
    if (effective.space_after && std::fabs(*effective.space_after - 3.0f) > 0.05f) out.spaceAfterPt = effective.space_after;
  }
  if (effective.line_spacing.is_set() && !(effective.line_spacing == base)) {
    out.lineHeight = line_height_text(font, effective.line_spacing);
  }
  if (const auto left = own.indent_left ? own.indent_left : level_left) {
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

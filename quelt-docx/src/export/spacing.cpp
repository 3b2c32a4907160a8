#include "export/spacing.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "export/state.hpp"
#include "keep/keep.hpp"
#include "model/line_factor.hpp"

namespace quelt::docx {

namespace {

std::string_view trim_ascii(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// The whole text as a decimal floating-point number (optional sign and exponent).
std::optional<double> read_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view digits = text;
  bool plus = digits.front() == '+';  // from_chars takes only "-"
  if (plus) digits.remove_prefix(1);
  if (digits.empty() || (plus && (digits.front() == '+' || digits.front() == '-'))) return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
  if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

void point_attribute(std::string& out, std::string_view name, std::optional<float> points) {
  if (!points || !std::isfinite(*points) || *points < 0 || *points > 200) return;
  out += " w:";
  out += name;
  out += "=\"";
  out += std::to_string(points_to_twips(*points));
  out += "\"";
}

}  // namespace

std::int64_t points_to_twips(double points) { return static_cast<std::int64_t>(std::round(points * 20.0)); }

std::string write_spacing(const DocxExportState& state, std::optional<float> before, std::optional<float> after, std::string_view line_height,
                          const std::vector<Run>& runs, std::string_view kept, bool body_face) {
  std::string attributes;
  point_attribute(attributes, "before", before);
  point_attribute(attributes, "after", after);

  std::string_view line = trim_ascii(line_height);
  std::optional<double> at_least;
  if (line.ends_with("pt")) {
    auto value = read_number(line.substr(0, line.size() - 2));
    if (value && *value >= 4 && *value <= 200) at_least = value;
  }
  const auto word_line = [&](std::string_view name, std::uint32_t bound) -> std::optional<std::uint32_t> {
    const auto value = kept_entry_value(kept, name);
    if (!value || value->empty() || value->size() > 5) return std::nullopt;
    std::uint32_t n = 0;
    for (char c : *value) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (n < 1 || n > bound) return std::nullopt;
    return n;
  };
  if (at_least) {
    const auto multiple = word_line("lineAuto", 1200);
    const auto least = word_line("lineLeast", 31680);
    if (has_kept_entry(kept, "lineExact"))
      attributes += " w:line=\"" + std::to_string(points_to_twips(*at_least)) + "\" w:lineRule=\"exact\"";
    else if (multiple)
      attributes += " w:line=\"" + std::to_string(*multiple) + "\" w:lineRule=\"auto\"";
    else if (least)
      attributes += " w:line=\"" + std::to_string(*least) + "\" w:lineRule=\"atLeast\"";
    else
      attributes += " w:line=\"" + std::to_string(points_to_twips(*at_least)) + "\" w:lineRule=\"atLeast\"";
  } else if (auto multiple = read_number(line); multiple && *multiple >= 0.5 && *multiple <= 5) {
    std::string_view font = state.bodyFont;
    if (!body_face)
      for (const auto& run : runs)
        if (!run.font.empty()) {
          font = run.font;
          break;
        }
    double factor = font_line_factor(font, state.lineFaces);
    double word_multiple = std::clamp(*multiple / factor, 0.5, 5.0);
    std::int64_t lines = static_cast<std::int64_t>(std::round(word_multiple * 240.0));
    // The line the file gave, while the shown multiple is still the one it makes.
    if (const auto given = word_line("lineAuto", 1200);
        given && std::fabs(std::clamp(*given / 240.0 * factor, 0.8, 4.0) - *multiple) < 0.0051)
      lines = *given;
    attributes += " w:line=\"" + std::to_string(lines) + "\" w:lineRule=\"auto\"";
  }
  if (attributes.empty()) return {};
  return "<w:spacing" + attributes + "/>";
}

std::string write_style_look_spacing(const DocxExportState& state, const StyleLook& look) {
  Run run = new_run();
  run.font = look.font;
  return write_spacing(state, look.beforePt, look.afterPt, look.lineHeight, {run}, look.kept);
}

std::string write_cell_margins(std::string_view element, const std::vector<std::int32_t>& margins) {
  if (margins.size() != 4) return {};
  bool any = false;
  for (auto m : margins) {
    if (m < -1 || m > 31680) return {};
    if (m != -1) any = true;
  }
  if (!any) return {};
  static constexpr std::string_view kSides[] = {"top", "left", "bottom", "right"};
  std::string out = "<" + std::string(element) + ">";
  for (std::size_t i = 0; i < 4; ++i) {
    if (margins[i] < 0) continue;
    out += "<w:";
    out += kSides[i];
    out += " w:w=\"" + std::to_string(margins[i]) + "\" w:type=\"dxa\"/>";
  }
  out += "</" + std::string(element) + ">";
  return out;
}

Run new_furniture_run(std::string_view text) {
  Run run = new_run();
  run.text = text;
  run.font = "Segoe UI";
  run.sizePt = 8.5f;
  run.color = "7A8291";
  return run;
}

}  // namespace quelt::docx

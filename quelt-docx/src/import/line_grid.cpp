#include "import/line_grid.hpp"

#include <charconv>
#include <cmath>

namespace quelt::docx {

namespace {

// The value of attribute `name` in the start tag `tag`, or empty.
std::string_view attribute(std::string_view tag, std::string_view name) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const bool starts = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n' || tag[at - 1] == '\r');
    std::size_t eq = at + name.size();
    while (eq < tag.size() && (tag[eq] == ' ' || tag[eq] == '\t')) ++eq;
    if (!starts || eq >= tag.size() || tag[eq] != '=') continue;
    std::size_t quote = eq + 1;
    while (quote < tag.size() && (tag[quote] == ' ' || tag[quote] == '\t')) ++quote;
    if (quote >= tag.size() || (tag[quote] != '"' && tag[quote] != '\'')) return {};
    const std::size_t close = tag.find(tag[quote], quote + 1);
    if (close == std::string_view::npos) return {};
    return tag.substr(quote + 1, close - quote - 1);
  }
  return {};
}

bool name_ends(std::string_view xml, std::size_t after) {
  return after < xml.size() && (xml[after] == ' ' || xml[after] == '>' || xml[after] == '/' || xml[after] == '\t' ||
                                xml[after] == '\n' || xml[after] == '\r');
}

// The grid pitch (points) of one w:sectPr's text, 0 for none.
float section_pitch(std::string_view sect) {
  constexpr std::string_view kGrid = "<w:docGrid";
  const std::size_t at = sect.find(kGrid);
  if (at == std::string_view::npos || !name_ends(sect, at + kGrid.size())) return 0;
  const std::size_t end = sect.find('>', at);
  if (end == std::string_view::npos) return 0;
  const std::string_view tag = sect.substr(at, end - at);
  const std::string_view type = attribute(tag, "w:type");
  if (type != "lines" && type != "linesAndChars" && type != "snapToChars") return 0;
  const std::string_view pitch = attribute(tag, "w:linePitch");
  long value = 0;
  auto [ptr, error] = std::from_chars(pitch.data(), pitch.data() + pitch.size(), value);
  if (error != std::errc() || ptr != pitch.data() + pitch.size()) return 0;
  // Under a point or past a page is no grid anyone set.
  if (value < 20 || value > 4000) return 0;
  return static_cast<float>(value) / 20.0f;
}

}  // namespace

std::vector<GridSection> read_line_grids(std::string_view xml) {
  constexpr std::string_view kOpen = "<w:sectPr", kClose = "</w:sectPr>", kChange = "<w:sectPrChange",
                             kChangeEnd = "</w:sectPrChange>";
  std::vector<GridSection> out;
  // The last tracked-change start and end before the section, found walking forward so
  // that a document of many sections is read in one pass.
  constexpr std::size_t npos = std::string_view::npos;
  std::size_t change = npos, next_change = xml.find(kChange), change_end = npos, next_change_end = xml.find(kChangeEnd);
  for (std::size_t at = xml.find(kOpen); at != npos; at = xml.find(kOpen, at + kOpen.size())) {
    if (!name_ends(xml, at + kOpen.size())) continue;
    for (; next_change <= at; next_change = xml.find(kChange, next_change + 1)) change = next_change;
    for (; next_change_end <= at; next_change_end = xml.find(kChangeEnd, next_change_end + 1)) change_end = next_change_end;
    // The section as it was before a tracked change is no section of the document.
    if (change != npos && (change_end == npos || change_end < change)) continue;
    const std::size_t tag_end = xml.find('>', at);
    if (tag_end == std::string_view::npos) break;
    std::size_t end = tag_end + 1;
    if (xml[tag_end - 1] != '/') {
      const std::size_t close = xml.find(kClose, at);
      end = close == std::string_view::npos ? xml.size() : close + kClose.size();
    }
    // A paragraph's section ends with that paragraph; the body's own with the body.
    const std::size_t para_end = xml.find("</w:p>", end);
    const std::size_t until = para_end == std::string_view::npos ? std::string_view::npos : para_end;
    out.push_back(GridSection{until, section_pitch(xml.substr(at, end - at))});
    at = end - kOpen.size();
  }
  return out;
}

float grid_pitch_at(const std::vector<GridSection>& grids, std::size_t at) {
  for (const GridSection& g : grids) {
    if (at <= g.until) return g.pitchPt;
  }
  return grids.empty() ? 0.0f : grids.back().pitchPt;
}

bool snaps_to_grid(const std::vector<std::string>& own, std::string_view style_kept) {
  auto says = [](std::string_view token) -> std::optional<bool> {
    if (token == "snapToGrid") return true;
    if (token.starts_with("snapToGrid=")) {
      const std::string_view v = token.substr(11);
      return !(v == "0" || v == "false" || v == "off");
    }
    return std::nullopt;
  };
  for (auto it = own.rbegin(); it != own.rend(); ++it) {
    if (auto v = says(*it)) return *v;
  }
  std::optional<bool> style;
  for (std::size_t at = 0; at <= style_kept.size();) {
    std::size_t end = style_kept.find(';', at);
    if (end == std::string_view::npos) end = style_kept.size();
    if (auto v = says(style_kept.substr(at, end - at))) style = v;
    at = end + 1;
  }
  return style.value_or(true);
}

std::optional<double> grid_line_height(double natural, const LineSetting& line, bool at_least, float pitch) {
  if (!(pitch > 0) || !std::isfinite(natural) || natural <= 0) return std::nullopt;
  const bool points = line.kind == LineSetting::Kind::Points;
  if (points && !at_least) return std::nullopt;
  double tallest = natural;
  if (points) tallest = std::max(tallest, static_cast<double>(line.value));
  // A hair over a pitch from rounding stays on one pitch.
  const double pitches = std::max(1.0, std::ceil(tallest / pitch - 0.01));
  double height = pitches * pitch;
  if (line.kind == LineSetting::Kind::Multiple && std::isfinite(line.value) && line.value > 0) height *= line.value;
  if (height < 1 || height > 400) return std::nullopt;
  return height;
}

}  // namespace quelt::docx

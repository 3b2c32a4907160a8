#include "import/line_grid.hpp"

#include <charconv>
#include <cmath>

#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

// The grid pitch (points) of a w:docGrid tag, 0 for none.
float section_pitch(const XmlEvent& grid) {
  const auto type = attr_value(grid, "w:type");
  if (type != "lines" && type != "linesAndChars" && type != "snapToChars") return 0;
  const std::string pitch = attr_value(grid, "w:linePitch").value_or("");
  long value = 0;
  auto [ptr, error] = std::from_chars(pitch.data(), pitch.data() + pitch.size(), value);
  if (error != std::errc() || ptr != pitch.data() + pitch.size()) return 0;
  // Under a point or past a page is no grid anyone set.
  if (value < 20 || value > 4000) return 0;
  return static_cast<float>(value) / 20.0f;
}

}  // namespace

std::vector<GridSection> read_line_grids(std::string_view xml, std::size_t* paragraphs) {
  constexpr std::size_t npos = std::string_view::npos;
  std::vector<GridSection> out;
  XmlReader reader(xml);
  std::size_t changes = 0;   // w:sectPrChange open: the section as it was is no section of the document
  std::size_t section = 0;   // the reader's depth inside the w:sectPr being read, 0 outside one
  bool grid_seen = false;
  float pitch = 0;
  std::size_t waiting = 0;   // sections at the end of `out` whose paragraph has not ended yet
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    const bool opens = e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty;
    if (opens && paragraphs && e.name == "w:p") ++*paragraphs;
    if (e.kind == XmlEventKind::Start && e.name == "w:sectPrChange") {
      ++changes;
    } else if (e.kind == XmlEventKind::End && e.name == "w:sectPrChange") {
      if (changes) --changes;
    } else if (opens && e.name == "w:sectPr" && section == 0 && changes == 0) {
      grid_seen = false;
      pitch = 0;
      if (e.kind == XmlEventKind::Start) {
        section = reader.depth();
      } else {
        out.push_back(GridSection{npos, 0});
        ++waiting;
      }
    } else if (opens && e.name == "w:docGrid" && section != 0 && changes == 0 && !grid_seen) {
      grid_seen = true;
      pitch = section_pitch(e);
    } else if (e.kind == XmlEventKind::End && e.name == "w:sectPr" && section != 0 && reader.depth() + 1 == section) {
      section = 0;
      out.push_back(GridSection{npos, pitch});
      ++waiting;
    } else if (e.kind == XmlEventKind::End && e.name == "w:p" && waiting) {
      // A paragraph's section ends with that paragraph; the body's own with the body.
      for (std::size_t i = out.size() - waiting; i < out.size(); ++i) out[i].until = e.begin;
      waiting = 0;
    }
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
  // A multiple is of one pitch; text taller than that takes whole pitches instead. A hair
  // over from rounding stays where it is.
  double height = pitch;
  if (line.kind == LineSetting::Kind::Multiple && std::isfinite(line.value) && line.value > 0) height *= line.value;
  if (tallest > height + 0.01 * pitch) height = std::max(1.0, std::ceil(tallest / pitch - 0.01)) * pitch;
  if (height < 1 || height > 400) return std::nullopt;
  return height;
}

}  // namespace quelt::docx

#include "model/line_factor.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "xml/reader.hpp"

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
    // Word's single line is the face's Windows ascent and descent: these are common in Word
    // files and taller (or shorter) than the 1.15 of the rest.
    {"tahoma", true, 1.207f},           {"verdana", true, 1.2153f},      {"georgia", true, 1.1362f},
    {"trebuchet ms", true, 1.1611f},    {"arial black", false, 1.4102f},
    // Chinese faces, whose Noto stand-ins have lines of their own: Microsoft YaHei's
    // (2167 + 536) / 2048, DengXian's 1.3.
    {"microsoft yahei", true, 1.3198f}, {"\u5fae\u8f6f\u96c5\u9ed1", true, 1.3198f},
    {"dengxian", true, 1.3f},           {"\u7b49\u7ebf", true, 1.3f},
};

// East Asian faces by their Windows ascent and descent over the em, which Word's grid takes
// 1.3 times; read from the faces Word embeds in its PDFs.
constexpr FamilyFactor kEastAsianHeights[] = {
    {"microsoft yahei", true, 1.3198f}, {"\u5fae\u8f6f\u96c5\u9ed1", true, 1.3198f},
    {"dengxian", true, 1.042f},         {"\u7b49\u7ebf", true, 1.042f},
    {"yu gothic", true, 1.2871f},       {"\u6e38\u30b4\u30b7\u30c3\u30af", true, 1.2871f},
    {"simsun", false, 1.0f},            {"\u5b8b\u4f53", false, 1.0f},
    {"ms mincho", false, 1.0f},         {"\uff2d\uff33 \u660e\u671d", false, 1.0f},
    {"ms gothic", false, 1.0f},         {"\uff2d\uff33 \u30b4\u30b7\u30c3\u30af", false, 1.0f},
};
constexpr float kEastAsianGridLine = 1.3f;

}  // namespace

float grid_line_factor(std::string_view font) {
  const std::string name = ascii_lower(trim_white_space(font));
  for (const auto& row : kEastAsianHeights) {
    if (row.prefix ? starts_with_family(name, row.family) : name == row.family) return row.factor * kEastAsianGridLine;
  }
  return font_line_factor(font);
}

double round_one_decimal(double v) { return std::round(v * 10.0) / 10.0; }

bool starts_with_family(std::string_view lower_name, std::string_view family) {
  return lower_name == family ||
         (lower_name.size() > family.size() && lower_name.starts_with(family) && lower_name[family.size()] == ' ');
}

namespace {

std::optional<float> known_line_factor(const std::string& name) {
  // Cambria Math is a font of its own with a line of its own.
  if (name == "cambria math") return 1.15f;
  for (const auto& row : kFactors) {
    if (row.prefix ? starts_with_family(name, row.family) : name == row.family) return row.factor;
  }
  return std::nullopt;
}

// Lower-cased face → lower-cased face Word sets in its place, for the file on this thread.
std::vector<std::pair<std::string, std::string>>& line_faces() {
  thread_local std::vector<std::pair<std::string, std::string>> faces;
  return faces;
}

}  // namespace

void set_line_faces(const std::vector<FontClass>& fonts) { line_faces() = line_faces_of(fonts); }

LineFaces line_faces_of(const std::vector<FontClass>& fonts) {
  LineFaces faces;
  for (const FontClass& font : fonts) {
    if (font.alt.empty()) continue;
    // A list of faces ("Segoe UI;Arial") is set in its first.
    std::string_view alt = font.alt;
    alt = trim_white_space(alt.substr(0, alt.find_first_of(";,")));
    if (!alt.empty()) faces.emplace_back(ascii_lower(trim_white_space(font.name)), ascii_lower(alt));
  }
  return faces;
}

float font_line_factor(std::string_view font) { return font_line_factor(font, line_faces()); }

float font_line_factor(std::string_view font, const LineFaces& faces) {
  const std::string name = ascii_lower(trim_white_space(font));
  if (const auto known = known_line_factor(name)) return *known;
  // Word, lacking a face, sets it in the face its font table names in its place, and takes
  // that face's line.
  for (const auto& [face, alt] : faces) {
    if (face != name) continue;
    if (const auto known = known_line_factor(alt)) return *known;
    break;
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

}  // namespace quelt::docx

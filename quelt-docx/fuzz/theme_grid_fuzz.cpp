// The theme colour reader and the line grid reader over arbitrary bytes: nothing may
// crash, hang or read out of bounds; a scheme holds its twelve slots and few more, every worked colour
// is six hex digits, and each grid is a usable pitch or none.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "import/line_grid.hpp"
#include "import/theme.hpp"
#include "shape/shape.hpp"
#include "xml/reader.hpp"

using namespace quelt::docx;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool hex6(const std::optional<std::string>& c) {
  if (!c) return true;
  if (c->size() != 6) return false;
  for (char ch : *c)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'))) return false;
  return true;
}

// At most this many tags of the document part are asked for colours, so one input stays quick.
constexpr std::size_t kTags = 256;

void theme(std::string_view theme_xml, std::string_view settings_xml, std::string_view document_xml) {
  const WordTheme t = read_word_theme(theme_xml.empty() ? std::nullopt : std::optional(theme_xml),
                                      settings_xml.empty() ? std::nullopt : std::optional(settings_xml));
  check(t.scheme.size() >= 12 && t.scheme.size() <= kMaxSchemeColours && t.mapping.size() <= 12);
  const std::string_view tint = document_xml.substr(0, 2), shade = document_xml.substr(std::min<std::size_t>(2, document_xml.size()), 2);
  for (std::string_view name : {"accent1", "text1", "text2", "background1", "background2", "dark1", "light2",
                                "hyperlink", "followedHyperlink", "none"}) {
    check(hex6(theme_colour(t, name, tint, shade)));
  }
  check(tint_shade_colour(document_xml.substr(0, 6), tint, shade).size() <= 6);
  XmlReader reader(document_xml);
  std::size_t asked = 0;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof && asked < kTags; e = reader.next()) {
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    ++asked;
    check(hex6(themed_colour(t, e, kThemedText)));
    check(hex6(themed_colour(t, e, kThemedFill)));
    bool patterned = false;
    const auto shown = shading_colour(t, e, &patterned);
    check(hex6(shown) && !(shown && patterned));
  }
  (void)retheme_style_xml(document_xml, t);
}

void grids(std::string_view document_xml) {
  const auto sections = read_line_grids(document_xml);
  check(sections.size() <= document_xml.size() / 9);
  for (const GridSection& g : sections) check(g.pitchPt == 0 || (g.pitchPt >= 1 && g.pitchPt <= 200));
  for (std::size_t at : {std::size_t{0}, document_xml.size() / 2, document_xml.size()}) {
    const float pitch = grid_pitch_at(sections, at);
    LineSetting line;
    if (auto h = grid_line_height(12 + static_cast<double>(at % 40), line, at % 2 == 0, pitch)) {
      check(std::isfinite(*h) && *h >= 1 && *h <= 400);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Up to the first NUL the theme part, to the second the settings, the rest the document.
  const std::size_t a = text.find('\0');
  const std::string_view theme_xml = text.substr(0, a);
  const std::string_view after = a == std::string_view::npos ? std::string_view() : text.substr(a + 1);
  const std::size_t b = after.find('\0');
  const std::string_view settings_xml = after.substr(0, b);
  const std::string_view document_xml = b == std::string_view::npos ? std::string_view() : after.substr(b + 1);
  theme(theme_xml, settings_xml, document_xml.empty() ? theme_xml : document_xml);
  grids(document_xml.empty() ? text : document_xml);
  return 0;
}

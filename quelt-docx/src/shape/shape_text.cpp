// The text of a word-processing shape in its preview: paragraphs cut into lines by an
// estimated width (half the font size per character, no font loaded), each run in its
// own size, weight, slant and colour, the block of lines set at the top, middle or
// bottom of the shape.
#include <algorithm>
#include <cmath>

#include "colour/colour.hpp"
#include "shape/kept.hpp"
#include "shape/presets.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// Lengths in this file stay in EMU until drawing divides them by this. The group's scale(12700)
// multiplies them back, so the two numbers must agree.
constexpr double kEmuPerPoint = 12700;
constexpr double kDefaultSize = 139700;  // 11 pt
constexpr std::size_t kMaxLines = 500;
constexpr std::size_t kMaxCharacters = 10000;

struct TextSegment {
  std::string text;
  TextRunLook look;
};

// `anchor` is only a view. The lines made here point it at string literals, which outlive every
// line.
struct TextLine {
  std::vector<TextSegment> segments;
  std::string_view anchor;
  double height = 0;
};

// The scalar value at `i` (advancing it); malformed bytes count as one character each.
char32_t next_char(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the text is read as its first byte alone, so `i` never passes
  // the end.
  if (i + len > s.size()) len = 1;
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  // Each further byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return c;
}

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    next_char(s, i);
    ++n;
  }
  return n;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool has_ink(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (!is_white_space(next_char(s, i))) return true;
  return false;
}

bool line_has_ink(const TextLine& line) {
  return std::any_of(line.segments.begin(), line.segments.end(), [](const TextSegment& g) { return has_ink(g.text); });
}

// A missing, negative or huge value gives the fallback, while an explicit 0 is kept as no inset.
double inset(const XmlNode* body_pr, std::string_view name, double fallback) {
  if (!body_pr) return fallback;
  const auto v = attr_number(*body_pr, name);
  return v && *v >= 0 && *v < 1e9 ? *v : fallback;
}

// The name ends up in single quotes inside a double-quoted attribute, so characters that could end
// either are dropped. Trimming comes afterwards, since dropping a character can leave a space at
// an end. An empty result leaves just sans-serif.
std::string font_family(std::string_view font) {
  std::string kept;
  for (char c : font)
    if (c != '<' && c != '>' && c != '"' && c != '&' && c != '\'' && c != ';') kept += c;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!kept.empty() && space(kept.back())) kept.pop_back();
  std::size_t from = 0;
  while (from < kept.size() && space(kept[from])) ++from;
  kept.erase(0, from);
  return escape_xml_text(kept.empty() ? std::string("sans-serif") : "'" + kept + "', sans-serif");
}

// Text of equal looks is merged under the first look, so a new field of the look that changes the
// drawing has to be compared here too.
bool same_look(const TextRunLook& a, const TextRunLook& b) {
  return a.size == b.size && a.bold == b.bold && a.italic == b.italic && a.colour == b.colour && a.font == b.font;
}

struct LineCollector {
  std::vector<TextLine> lines;
  // Counted over all paragraphs of the shape; ending a line does not reset it.
  std::size_t characters = 0;
  double width = 1;  // A

  bool full() const { return characters > kMaxCharacters || lines.size() >= kMaxLines; }

  // Hands the line over and leaves an empty one with the same alignment. `height` is the least
  // height of the new line, which larger text can still raise.
  void finish(TextLine& line, double height) {
    const std::string_view anchor = line.anchor;
    lines.push_back(std::move(line));
    line = TextLine{{}, anchor, height};
  }

  // One child's text, cut after each space; returns the running width.
  double add_text(TextLine& line, double s, double paragraph_height, const TextRunLook& look, std::string_view text) {
    // The pieces below are views into this string, so it has to live as long as the loop.
    const std::string cleaned = clean_shape_text(text);
    std::string_view rest = cleaned;
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      // The space stays with the word before it: "ab cd" gives "ab " and "cd".
      const std::size_t len = space == std::string_view::npos ? rest.size() : space + 1;
      const std::string_view piece = rest.substr(0, len);
      rest.remove_prefix(len);
      const std::size_t n = char_count(piece);
      characters += n;
      // The piece is counted before this check, so the one that passes the limit is itself left
      // out.
      if (full()) return s;
      // Five characters at 11 pt take 5 * 139700 * 0.5 = 349250 EMU, or 27.5 pt.
      const double w = static_cast<double>(n) * look.size * 0.5;
      // A piece too wide for any line stays on an empty line instead of leaving a blank one above
      // it, and white space may run past the edge without starting a line.
      if (s > 0 && s + w > width && has_ink(piece)) {
        finish(line, paragraph_height);
        s = 0;
      }
      line.height = std::max(line.height, look.size * 1.2);
      // Neighbouring pieces of one look share a segment, so a run does not become one tspan per
      // word.
      if (!line.segments.empty() && same_look(line.segments.back().look, look)) line.segments.back().text += piece;
      else line.segments.push_back({std::string(piece), look});
      s += w;
    }
    return s;
  }

  void add_paragraph(const XmlNode& p) {
    std::string_view anchor = "start";
    const XmlNode* ppr = find_child(p, "w:pPr");
    if (ppr)
      if (const XmlNode* jc = find_child(*ppr, "w:jc")) {
        const std::string v = attr_text(*jc, "w:val").value_or("");
        if (v == "center") anchor = "middle";
        else if (v == "right" || v == "end") anchor = "end";
      }
    // The paragraph mark's own run properties give the height of a line without text, and the
    // least height of wrapped lines.
    const double paragraph_height = read_text_run_look(ppr ? find_child(*ppr, "w:rPr") : nullptr).size * 1.2;
    TextLine line{{}, anchor, paragraph_height};
    double s = 0;
    for (const XmlNode* run : paragraph_runs(p)) {
      const TextRunLook look = read_text_run_look(find_child(*run, "w:rPr"));
      for (const auto& c : run->children) {
        if (!c.is_element()) continue;
        if (c.name == "w:t") {
          std::string text;
          for (const auto& t : c.children)
            if (!t.is_element()) text += xml_unescape(t.text);
          s = add_text(line, s, paragraph_height, look, text);
        } else if (c.name == "w:tab") {
          s = add_text(line, s, paragraph_height, look, "    ");
        } else if (c.name == "w:noBreakHyphen") {
          s = add_text(line, s, paragraph_height, look, "-");
        } else if (c.name == "w:br" || c.name == "w:cr") {
          // After an explicit break the next line starts from the height of the line just ended,
          // not from the paragraph's height as a wrapped one does.
          finish(line, line.height);
          s = 0;
        }
      }
    }
    // Pushed even when empty, so an empty paragraph still takes up its height. This can bring the
    // count past `kMaxLines`, which the caller cuts back.
    lines.push_back(std::move(line));
  }
};

}  // namespace

// Gives the runs in document order, looking inside smart tags and custom XML only; runs in other
// wrappers, such as w:hyperlink, are passed over. The pointers lead into `paragraph` and hold only
// while its tree is unchanged.
std::vector<const XmlNode*> paragraph_runs(const XmlNode& paragraph) {
  std::vector<const XmlNode*> runs;
  const auto walk = [&](const auto& self, const XmlNode& e) -> void {
    for (const auto& c : e.children) {
      if (!c.is_element()) continue;
      if (c.name == "w:r") runs.push_back(&c);
      else if (c.name == "w:smartTag" || c.name == "w:customXml") self(self, c);
    }
  };
  walk(walk, paragraph);
  return runs;
}

TextRunLook read_text_run_look(const XmlNode* rpr) {
  TextRunLook look;
  if (!rpr) return look;
  // The size is in half points: 22 gives 22 * 0.5 * 12700 = 139700 EMU, or 11 pt. A value outside
  // 2 to 3276 leaves the default size.
  if (const XmlNode* sz = find_child(*rpr, "w:sz"))
    if (const auto v = attr_number(*sz, "w:val"); v && *v >= 2 && *v <= 3276) look.size = *v * 0.5 * kEmuPerPoint;
  if (const XmlNode* colour = find_child(*rpr, "w:color")) {
    std::string v = attr_text(*colour, "w:val").value_or("");
    // A value that is no hex colour leaves the default. Lower case lets `same_look` match FF0000
    // with ff0000.
    if (is_hex_colour(v)) {
      for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      look.colour = "#" + v;
    }
  }
  if (const XmlNode* fonts = find_child(*rpr, "w:rFonts")) look.font = attr_text(*fonts, "w:ascii").value_or("");
  look.bold = on_off_flag(find_child(*rpr, "w:b"));
  look.italic = on_off_flag(find_child(*rpr, "w:i"));
  return look;
}

std::string clean_shape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\t') {
      out += ' ';
    } else if (b < 0x20) {
      // Line feeds and carriage returns go too, with no space in their place: lines come only from
      // paragraphs, breaks and wrapping.
      continue;
    } else if (b == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
               (static_cast<unsigned char>(text[i + 2]) == 0xBE || static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
      // EF BF BE and EF BF BF are U+FFFE and U+FFFF, which XML does not allow. The loop's own step
      // passes the third byte.
      i += 2;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

void draw_shape_text(std::string& body, const XmlNode& content, const XmlNode* body_pr, double W, double H,
                     std::string_view transform) {
  const double l = inset(body_pr, "lIns", 91440), r = inset(body_pr, "rIns", 91440);
  const double t = inset(body_pr, "tIns", 45720), b = inset(body_pr, "bIns", 45720);
  LineCollector lines;
  // Insets wider than the shape would give a negative width; with 1, each inked piece simply gets
  // its own line.
  lines.width = std::max(1.0, W - l - r);
  for (const auto& p : content.children) {
    if (!p.is_element() || p.name != "w:p") continue;
    lines.add_paragraph(p);
    if (lines.full()) break;
  }
  if (lines.lines.size() > kMaxLines) lines.lines.resize(kMaxLines);
  // Leaves before anything is appended, so a shape with only white space adds no empty group.
  if (std::none_of(lines.lines.begin(), lines.lines.end(), line_has_ink)) return;

  double total = 0;
  for (const TextLine& line : lines.lines) total += line.height;
  const std::string anchor = body_pr ? attr_text(*body_pr, "anchor").value_or("") : std::string();
  // With H = 1000000, insets of 45720 and two 11 pt lines (total 335280), "ctr" starts at 45720 +
  // 573280 / 2 = 332360 and "b" at 619000. Text taller than the room gives a start above the top
  // inset in both cases.
  double y0 = anchor == "b" ? H - b - total : anchor == "ctr" ? t + (H - t - b - total) / 2 : t;

  body += "<g transform=\"";
  body += transform;
  body += " scale(12700)\">";
  for (const TextLine& line : lines.lines) {
    // A line without ink draws nothing but still moves `y0` on, which keeps blank lines as gaps.
    if (line_has_ink(line)) {
      const double x = line.anchor == "middle" ? l + lines.width / 2 : line.anchor == "end" ? l + lines.width : l;
      // Dividing by 1.2 undoes the line spacing, so the baseline lies one font size below the
      // line's top: 167640 / 1.2 = 139700. Preserved white space keeps the four spaces of a tab.
      body += "<text x=\"" + svg_number(x / kEmuPerPoint) + "\" y=\"" + svg_number((y0 + line.height / 1.2) / kEmuPerPoint) +
              "\" text-anchor=\"" + std::string(line.anchor) + "\" xml:space=\"preserve\">";
      for (const TextSegment& g : line.segments) {
        body += "<tspan font-family=\"" + font_family(g.look.font) + "\" font-size=\"" +
                svg_number(g.look.size / kEmuPerPoint) + "\" fill=\"" + g.look.colour + "\"" +
                (g.look.bold ? " font-weight=\"bold\"" : "") + (g.look.italic ? " font-style=\"italic\"" : "") + ">" +
                escape_xml_text(g.text) + "</tspan>";
      }
      body += "</text>";
    }
    y0 += line.height;
  }
  body += "</g>";
}

}  // namespace quelt::docx

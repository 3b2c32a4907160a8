/*
 * Tells caption labels and the form of a reference's shown text by plain string tests, with
 * `is_caption_label` cutting a trailing number through `trim_label_tail` before it compares words.
 */
#include "model/captions.hpp"

#include "xml/attributes.hpp"

namespace quelt::docx {

std::string_view caption_label_of(std::string_view kind) {
  if (kind == "figure") return "Figure";
  if (kind == "table") return "Table";
  if (kind == "equation") return "Equation";
  return {};
}

// Cuts from the end while it finds digits, spaces, dots, hyphens or an opening bracket: "Table (3"
// gives "Table", and "Fig. 3" gives "Fig".
std::string trim_label_tail(std::string_view text) {
  std::size_t end = text.size();
  for (;;) {
    if (end == 0) break;
    const char last = text[end - 1];
    if (is_ascii_digit(last) || last == ' ' || last == '.' || last == '-' || last == '(') {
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
  return is_one_of(label, {"eq", "eq.", "fig", "fig.", "tab", "tab.", "table", "tabla", "figure", "figura",
                        "tabelle", "equation", "abbildung"});
}

std::string guess_xref_show(std::string_view shown) {
  const std::string_view t = trim_white_space(shown);
  if (t.empty()) return "text";
  if (all_chars(t, [](char c) { return is_ascii_digit(c) || c == '.' || c == '-'; })) return "number";
  // Tests the letters only, not their order, so "mix" counts as a number too.
  if (all_chars(t, [](char c) { return std::string_view("ivxlcdmIVXLCDM").find(c) != std::string_view::npos; })) {
    return "number";
  }
  const auto words = split_white_space(t);
  // "Fig. 3" has two words, the second starting with a digit, and gives "label"; "Figure A" and
  // "Section 2" fall through to "text".
  if (words.size() == 2 && is_ascii_digit(words[1][0])) {
    const std::string first = ascii_lower(words[0]);
    if ((first.size() >= 3 && (first.starts_with("fig") || first.starts_with("tab"))) || first.starts_with("eq")) {
      return "label";
    }
  }
  return "text";
}

}  // namespace quelt::docx

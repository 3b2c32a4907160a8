/*
 * Folds, compares, trims and splits text byte by byte, so bytes outside ASCII pass through
 * unchanged; trimming and splitting return views into the caller's text, which must outlive them.
 */
#include "ascii.hpp"

namespace quelt::container {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower_char(c);
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper_char(c);
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower_char(a[i]) != ascii_lower_char(b[i])) return false;
  return true;
}

std::string_view trim_ascii_space(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> split_text(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  // Text without sep, even empty text, gives one piece. For "a," the second round starts at 2, the
  // text's size, where substr still yields an empty piece.
  for (std::size_t from = 0;;) {
    const std::size_t at = s.find(sep, from);
    out.push_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return out;
    from = at + 1;
  }
}

}  // namespace quelt::container

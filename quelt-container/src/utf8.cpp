/*
 * Decodes, repairs, encodes and splits text on top of the inline utf8_sequence, which alone
 * decides what is valid. The walking functions share one pattern: a position is advanced past a
 * valid sequence or past the bytes reported as bad, so it moves by at least one byte and the loops
 * end. Views returned by the trimming and splitting functions point into the caller's text, which
 * must outlive them.
 */
#include "utf8.hpp"

namespace quelt::container {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

const unsigned char* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t& bad) {
  if (bytes.empty()) {
    bad = 0;
    return 0;
  }
  return utf8_sequence(bytes_of(bytes), bytes.size(), bad);
}

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
  // No bounds check is made: the caller guarantees at least one byte at `pos`.
  const unsigned char* p = bytes_of(text) + pos;
  std::size_t bad = 0;
  const std::size_t len = utf8_sequence(p, text.size() - pos, bad);
  if (len == 0) {
    pos += bad;
    return std::nullopt;
  }
  pos += len;
  if (len == 1) return p[0];
  // Keeps the payload bits of the lead byte, then adds six bits per continuation byte. For E2 82
  // AC: 0x2, then 0x82, then 0x20AC.
  char32_t c = p[0] & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (p[k] & 0x3F);
  return c;
}

char32_t next_utf8(std::string_view text, std::size_t& pos) { return next_code_point(text, pos).value_or(0xFFFD); }

// Expects a scalar value and does not check for one; utf16_with_mark_to_utf8 replaces lone
// surrogates before calling it.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_valid_utf8(std::string_view bytes) {
  const unsigned char* p = bytes_of(bytes);
  const std::size_t n = bytes.size();
  std::size_t bad = 0;
  for (std::size_t i = 0; i < n;) {
    // ASCII runs are the common case.
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = utf8_sequence(p + i, n - i, bad);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  const unsigned char* p = bytes_of(bytes);
  const std::size_t n = bytes.size();
  std::string out;
  // The slack covers a few repairs: a single bad byte grows to three, so heavily damaged text can
  // still make the string grow.
  out.reserve(n + 16);
  for (std::size_t i = 0, bad = 0; i < n;) {
    const std::size_t len = utf8_sequence(p + i, n - i, bad);
    if (len == 0) {
      out += kReplacement;
      i += bad;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// One forward pass, because the start of a character is known only when decoding from the front.
// For " a b " `first` is 1 and `last` is 4, just past the "b", which gives "a b".
std::string_view trim_white_space(std::string_view text) {
  std::size_t first = std::string_view::npos, last = 0, i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    if (!is_white_space(next_utf8(text, i))) {
      if (first == std::string_view::npos) first = at;
      last = i;
    }
  }
  // Nothing but white space: an empty view at the end of the text, still pointing into it.
  if (first == std::string_view::npos) return text.substr(text.size());
  return text.substr(first, last - first);
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0, word = std::string_view::npos;
  while (i < s.size()) {
    const std::size_t at = i;
    const char32_t c = next_utf8(s, i);
    if (is_white_space(c)) {
      // `word` is unset between words, so a second space in a row adds no empty piece.
      if (word != std::string_view::npos) out.push_back(s.substr(word, at - word));
      word = std::string_view::npos;
    } else if (word == std::string_view::npos) {
      word = at;
    }
  }
  if (word != std::string_view::npos) out.push_back(s.substr(word));
  return out;
}

std::optional<std::string> utf16_with_mark_to_utf8(std::string_view bytes) {
  if (bytes.size() < 4) return std::nullopt;  // the mark and at least one character
  const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
  bool little;
  if (b0 == 0xFF && b1 == 0xFE) little = true;
  else if (b0 == 0xFE && b1 == 0xFF) little = false;
  else return std::nullopt;
  auto unit = [&](std::size_t at) -> char32_t {
    const auto x = static_cast<unsigned char>(bytes[at]), y = static_cast<unsigned char>(bytes[at + 1]);
    return little ? (x | y << 8) : (x << 8 | y);
  };
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 2;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    // A high surrogate needs a whole second unit after it. D83D DE00 gives 0x10000 + (0x3D << 10)
    // + 0x200 = 0x1F600, and both units are consumed.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    // Reached with a surrogate only when it has no partner; the unit after it is then read on its
    // own.
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    append_utf8(out, c);
  }
  if (i < bytes.size()) append_utf8(out, 0xFFFD);
  return out;
}

}  // namespace quelt::container

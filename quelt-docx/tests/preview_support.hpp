// Builders of small metafiles for the preview tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "quelt-container/src/base64.hpp"

namespace preview_testing {

inline std::string le16(std::int64_t v) {
  std::string s(2, '\0');
  for (int i = 0; i < 2; ++i) s[i] = static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xff);
  return s;
}
inline std::string le32(std::int64_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xff);
  return s;
}
inline std::string f32(float f) {
  std::uint32_t u;
  static_assert(sizeof u == sizeof f);
  __builtin_memcpy(&u, &f, 4);
  return le32(u);
}
inline std::string words(std::initializer_list<std::int64_t> values) {
  std::string s;
  for (auto v : values) s += le16(v);
  return s;
}
inline std::string dwords(std::initializer_list<std::int64_t> values) {
  std::string s;
  for (auto v : values) s += le32(v);
  return s;
}

// An EMF with a frame in hundredths of a millimetre and one device pixel per
// millimetre, so the picture box is the frame divided by 100.
struct Emf {
  std::string bytes;
  explicit Emf(std::int32_t l = 0, std::int32_t t = 0, std::int32_t r = 10000, std::int32_t b = 5000) {
    bytes = dwords({1, 88, 0, 0, 0, 0, l, t, r, b, 0x464D4520, 0x10000, 0, 0, 0, 0, 0, 0, 100, 100, 100, 100});
  }
  Emf& add(std::uint32_t type, std::string_view fields) {
    std::string f(fields);
    while (f.size() % 4) f += '\0';
    bytes += le32(type) + le32(8 + f.size()) + f;
    return *this;
  }
  std::string end() const { return bytes + dwords({14, 20, 0, 0, 0}); }
};

// A WMF, placeable when a box is given.
struct Wmf {
  std::string bytes;
  explicit Wmf(std::optional<std::initializer_list<std::int64_t>> box = std::nullopt) {
    if (box) bytes = le32(0x9AC6CDD7) + le16(0) + words(*box) + le16(1440) + le32(0) + le16(0);
    bytes += words({1, 9, 0x300}) + le32(0) + le16(0) + le32(0) + le16(0);
  }
  Wmf& add(std::uint16_t function, std::string_view params) {
    std::string p(params);
    if (p.size() % 2) p += '\0';
    bytes += le32(3 + p.size() / 2) + le16(function) + p;
    return *this;
  }
  std::string end() const { return bytes + le32(3) + le16(0); }
};

// The document inside an SVG data URL, or the empty text.
template <class Url>  // an optional or expected data URL
std::string svg_text(const Url& url) {
  static const std::string prefix = "data:image/svg+xml;base64,";
  if (!url || !url->starts_with(prefix)) return {};
  std::string out;
  if (!quelt::container::base64_decode(std::string_view(*url).substr(prefix.size()), out)) return {};
  return out;
}

}  // namespace preview_testing

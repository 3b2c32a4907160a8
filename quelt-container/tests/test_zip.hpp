// Small ZIP fixtures for the container tests: archives made by our writer, and the
// byte surgery that makes them lie about themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zip.hpp"

namespace quelt::test {

inline container::ZipEntrySource entry(std::string name, std::string content, bool stored = false) {
  container::ZipEntrySource e;
  e.name = std::move(name);
  e.stored = stored;
  e.size = content.size();
  e.fill = [content = std::move(content)](std::string& out) -> std::expected<void, std::string> {
    out = content;
    return {};
  };
  return e;
}

inline std::string make_zip(const std::vector<container::ZipEntrySource>& entries) {
  auto bytes = container::write_zip_bytes(entries);
  return bytes ? *bytes : std::string("make_zip failed: " + bytes.error().text);
}

inline std::uint32_t get_u16(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}
inline std::uint32_t get_u32(const std::string& s, std::size_t at) { return get_u16(s, at) | get_u16(s, at + 2) << 16; }

inline void put_le(std::string& s, std::size_t at, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline std::string le(std::uint64_t v, int width) {
  std::string s(width, '\0');
  put_le(s, 0, v, width);
  return s;
}

// The end record of an archive written without a comment.
struct End {
  std::size_t at;  // offset of the record
  std::uint32_t entries, dir_size, dir_offset;
};
inline End end_of(const std::string& zip) {
  std::size_t at = zip.size() - 22;
  return {at, get_u16(zip, at + 10), get_u32(zip, at + 12), get_u32(zip, at + 16)};
}

// Offset of the central-directory header of entry `index`.
inline std::size_t central_header(const std::string& zip, int index) {
  std::size_t at = end_of(zip).dir_offset;
  for (int i = 0; i < index; ++i) at += 46 + get_u16(zip, at + 28) + get_u16(zip, at + 30) + get_u16(zip, at + 32);
  return at;
}

// Makes the directory declare another unpacked size for entry `index`.
inline void declare_size(std::string& zip, int index, std::uint32_t size) { put_le(zip, central_header(zip, index) + 24, size, 4); }

}  // namespace quelt::test

/*
 * Converts bytes to padded base64 text and back, appending in both directions to a string the
 * caller owns. Encoding and decoding each grow that string once to its exact final size and then
 * write through a raw pointer, so the size formulas must match the writes byte for byte. The
 * decode table is built at compile time from the encoding alphabet, so the two directions share
 * one source.
 */
#include "base64.hpp"

#include <array>
#include <cstdint>

namespace quelt::container {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Lies above the six-bit values and has the two top bits set, which the quick test in
// `base64_decode` relies on.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = kInvalid;
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr auto kDecode = make_decode_table();

std::string fault_at(std::size_t offset) { return "invalid character at offset " + std::to_string(offset); }

}  // namespace

void base64_encode(std::string_view bytes, std::string& out) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const std::size_t start = out.size();
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters. The resize may move
  // the storage, so `bytes` must not view `out`.
  out.resize(start + (n + 2) / 3 * 4);
  char* dst = out.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    dst[0] = kAlphabet[v >> 18];
    dst[1] = kAlphabet[(v >> 12) & 63];
    dst[2] = kAlphabet[(v >> 6) & 63];
    dst[3] = kAlphabet[v & 63];
    dst += 4;
  }
  if (i < n) {
    std::uint32_t v = std::uint32_t{in[i]} << 16;
    if (i + 1 < n) v |= std::uint32_t{in[i + 1]} << 8;
    dst[0] = kAlphabet[v >> 18];
    dst[1] = kAlphabet[(v >> 12) & 63];
    dst[2] = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    dst[3] = '=';
  }
}

std::expected<void, std::string> base64_decode(std::string_view text, std::string& out) {
  const std::size_t n = text.size();
  if (n % 4 != 0) return std::unexpected("length " + std::to_string(n) + " is not a multiple of 4");
  if (n == 0) return {};
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t padding = in[n - 1] == '=' ? (in[n - 2] == '=' ? 2 : 1) : 0;
  const std::size_t start = out.size();
  out.resize(start + n / 4 * 3 - padding);
  auto* dst = reinterpret_cast<unsigned char*>(out.data() + start);

  // Whole quads first; the last one (which may hold padding) separately.
  const std::size_t full = n - 4;
  std::size_t i = 0;
  for (; i < full; i += 4) {
    std::uint32_t a = kDecode[in[i]], b = kDecode[in[i + 1]], c = kDecode[in[i + 2]], d = kDecode[in[i + 3]];
    // Real values are at most 63, so a bit in 0xC0 means that some character was `kInvalid`.
    // Padding counts as invalid here, which refuses "=" before the last quad.
    if ((a | b | c | d) & 0xC0) {
      for (std::size_t k = 0; k < 4; ++k)
        if (kDecode[in[i + k]] == kInvalid) return std::unexpected(fault_at(i + k));
    }
    std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
    dst[0] = static_cast<unsigned char>(v >> 16);
    dst[1] = static_cast<unsigned char>(v >> 8);
    dst[2] = static_cast<unsigned char>(v);
    dst += 3;
  }
  std::uint32_t v = 0;
  // Only the characters before the padding are looked up: with two "=" that is two characters, 12
  // bits, for one byte.
  for (std::size_t k = 0; k < 4 - padding; ++k) {
    std::uint8_t x = kDecode[in[i + k]];
    if (x == kInvalid) return std::unexpected(fault_at(i + k));
    v |= std::uint32_t{x} << (18 - 6 * k);
  }
  dst[0] = static_cast<unsigned char>(v >> 16);
  if (padding < 2) dst[1] = static_cast<unsigned char>(v >> 8);
  if (padding < 1) dst[2] = static_cast<unsigned char>(v);
  return {};
}

std::size_t base64_decoded_length(std::string_view text) {
  const std::size_t n = text.size();
  if (n < 4) return 0;
  std::size_t padding = text[n - 1] == '=' ? (text[n - 2] == '=' ? 2 : 1) : 0;
  return n / 4 * 3 - padding;
}

}  // namespace quelt::container

/*
 * Draws bytes from the kernel's random source and turns bytes into id text. `mint_ulid` checks the
 * time, fills 16 bytes through `secure_random` and leaves the encoding to `ulid_from`, which draws
 * no randomness itself and so gives the same id for the same input.
 */
#include "id.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace quelt::cite {

std::expected<void, std::string> secure_random(std::span<std::uint8_t> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    // The call may be interrupted or give fewer bytes than asked for, so the loop goes on from
    // `got` until the span is full.
    ssize_t n = ::getrandom(out.data() + got, out.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::system_category().message(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<std::string, std::string> ulid_from(std::uint64_t ms, std::span<const std::uint8_t, 16> random) {
  if (ms >= (std::uint64_t{1} << 48)) return std::unexpected("a time past the 48 bits a ULID has");
  std::string out(26, '0');
  // Shifts run 45, 40, down to 0. The first finds only the top 3 of the 48 bits, so an id starts
  // with 0 to 7.
  for (int k = 0; k < 10; ++k) out[static_cast<std::size_t>(k)] = kUlidAlphabet[(ms >> (45 - 5 * k)) & 31];
  for (std::size_t k = 0; k < 16; ++k) out[10 + k] = kUlidAlphabet[random[k] & 31];
  return out;
}

std::expected<std::string, std::string> mint_ulid(std::uint64_t ms) {
  if (ms >= (std::uint64_t{1} << 48)) return std::unexpected("a time past the 48 bits a ULID has");
  std::array<std::uint8_t, 16> random{};
  if (auto ok = secure_random(random); !ok)
    return std::unexpected("no secure randomness here, so no id can be minted: " + ok.error());
  return ulid_from(ms, random);
}

std::string hex_string(std::span<const std::uint8_t> bytes) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

}  // namespace quelt::cite

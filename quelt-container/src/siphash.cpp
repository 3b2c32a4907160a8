/*
 * Runs SipHash over a byte stream: update gathers bytes into little-endian 64-bit words and mixes
 * each full word into the state, while finish works on a copy, so more bytes may follow it.
 */
#include "siphash.hpp"

namespace quelt::container {

namespace {

std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void sip_round(std::uint64_t* v) {
  v[0] += v[1], v[1] = rotl(v[1], 13), v[1] ^= v[0], v[0] = rotl(v[0], 32);
  v[2] += v[3], v[3] = rotl(v[3], 16), v[3] ^= v[2];
  v[0] += v[3], v[3] = rotl(v[3], 21), v[3] ^= v[0];
  v[2] += v[1], v[1] = rotl(v[1], 17), v[1] ^= v[2], v[2] = rotl(v[2], 32);
}

void compress(std::uint64_t* v, std::uint64_t m) {
  v[3] ^= m;
  sip_round(v);  // one compression round
  v[0] ^= m;
}

}  // namespace

void SipHash13::update(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto byte = [&](std::size_t k) { return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[k])); };
  // Fill a partial word first.
  while ((length_ & 7) != 0 && i < n) {
    tail_ |= byte(i++) << (8 * (length_ & 7));
    // The tail must go back to zero here, since later bytes are ORed into it.
    if ((++length_ & 7) == 0) compress(v_, tail_), tail_ = 0;
  }
  for (; i + 8 <= n; i += 8, length_ += 8) {
    std::uint64_t m = 0;
    for (int k = 0; k < 8; ++k) m |= byte(i + k) << (8 * k);
    compress(v_, m);
  }
  // At most seven bytes are left, so the top byte of the tail stays free for the length.
  for (; i < n; ++i, ++length_) tail_ |= byte(i) << (8 * (length_ & 7));
}

std::uint64_t SipHash13::finish() const {
  std::uint64_t v[4] = {v_[0], v_[1], v_[2], v_[3]};
  // For "abc" this last word is 0x0300000000636261: length 3 on top, the bytes below.
  compress(v, tail_ | ((length_ & 0xff) << 56));
  v[2] ^= 0xff;
  for (int k = 0; k < 3; ++k) sip_round(v);  // three finalisation rounds
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

std::uint64_t siphash13(std::string_view bytes) {
  SipHash13 h;
  h.update(bytes);
  return h.finish();
}

}  // namespace quelt::container

// SipHash-1-3 with both keys 0: the stable key of the recent list and of the preview
// cache. Fed in pieces or in one go; the same bytes give the same value either way.
#pragma once

#include <cstdint>
#include <string_view>

namespace quelt::container {

class SipHash13 {
 public:
  void update(std::string_view bytes);
  std::uint64_t finish() const;

 private:
  std::uint64_t v_[4] = {0x736f6d6570736575ull, 0x646f72616e646f6dull, 0x6c7967656e657261ull, 0x7465646279746573ull};
  std::uint64_t tail_ = 0;  // bytes not yet compressed, little-endian
  std::uint64_t length_ = 0;
};

std::uint64_t siphash13(std::string_view bytes);

}  // namespace quelt::container

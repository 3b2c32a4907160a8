#include "download_body.hpp"

namespace quelt::container {

std::size_t take_download_bytes(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<DownloadBody*>(user);
  const std::size_t n = size * count;
  if (body->bytes.size() + n > body->limit) {
    body->too_large = true;
    return 0;
  }
  body->bytes.append(data, n);
  return n;
}

}  // namespace quelt::container

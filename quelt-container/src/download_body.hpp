// The body of an HTTP download, kept in memory up to a limit.
//
// The HTTP client hands the body over in pieces to `take_download_bytes` (libcurl's write
// callback, with a `DownloadBody` as its data). The piece that would take the body past
// `limit` is refused, which ends the transfer, and `too_large` is set so that the caller
// answers with its own sentence rather than the client's write error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quelt::container {

struct DownloadBody {
  std::string bytes;
  std::uint64_t limit = 0;
  bool too_large = false;
};

// libcurl's write callback: `user` is the `DownloadBody`. Answers the bytes taken (all of
// them, or none to end the transfer).
std::size_t take_download_bytes(char* data, std::size_t size, std::size_t count, void* user);

}  // namespace quelt::container

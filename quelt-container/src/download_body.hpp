// The body of an HTTP download, kept in memory up to a limit.
//
// The caller makes the libcurl handle and sets its address and options; `perform_download`
// runs the transfer into a `DownloadBody`. The piece that would take the body past `limit`
// is refused, which ends the transfer, and `too_large` is set so that the caller answers
// with its own sentence rather than the client's write error.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace quelt::container {

struct DownloadBody {
  std::string bytes;
  std::uint64_t limit = 0;
  bool too_large = false;
};

// How a transfer ended: libcurl's code, the HTTP status (0 when no answer came) and
// libcurl's own error text (empty when it gave none).
struct DownloadEnd {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string error_text;
};

// Runs the transfer `curl` is set up for, the body into `body`. The handle stays the
// caller's to clean up.
DownloadEnd perform_download(CURL* curl, DownloadBody& body);

// libcurl's write callback: `user` is the `DownloadBody`. Answers the bytes taken (all of
// them, or none to end the transfer).
std::size_t take_download_bytes(char* data, std::size_t size, std::size_t count, void* user);

}  // namespace quelt::container

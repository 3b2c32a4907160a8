/*
 * Runs a prepared libcurl transfer and gathers its body in memory, through a write callback that
 * refuses whatever would pass the limit.
 */
#include "download_body.hpp"

namespace quelt::container {

DownloadEnd perform_download(CURL* curl, DownloadBody& body) {
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_download_bytes);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  char error_text[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  DownloadEnd end;
  end.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &end.status);
  // The buffer lives only for this call.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  end.error_text = error_text;
  return end;
}

std::size_t take_download_bytes(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<DownloadBody*>(user);
  const std::size_t n = size * count;
  if (body->bytes.size() + n > body->limit) {
    body->too_large = true;
    // Taking fewer bytes than offered makes libcurl end the transfer with a write error; a body of
    // exactly `limit` bytes still fits.
    return 0;
  }
  body->bytes.append(data, n);
  return n;
}

}  // namespace quelt::container

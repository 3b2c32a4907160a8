/*
 * Downloads from one https site through libcurl and turns each failure into a sentence. A fetch
 * first tests the address against the site's origin, then sets up a new handle, runs the transfer
 * with a body that carries the byte limit, and judges the outcome in a fixed order. The list fetch
 * uses the same path and hands the text to the parser, while the pack limit is worked out from a
 * list entry.
 */
#include "download.hpp"

#include <curl/curl.h>

#include <mutex>

#include "quelt-container/src/download_body.hpp"
#include "quelt-container/src/utf8.hpp"

namespace quelt::spell {

std::string DictionarySite::host() const {
  std::string_view o = origin;
  if (o.starts_with("https://")) o.remove_prefix(8);
  return std::string(o);
}

std::string DictionarySite::list_address() const { return origin + "/dictionaries/index.json"; }

std::uint64_t pack_limit(const ManifestEntry& entry) {
  // The comparison comes before the sum because adding 1024 near the top of the range would wrap
  // round to a small number. A size of 5000 gives 6024; a size of 40000000 gives 33554432.
  std::uint64_t limit = entry.size > UINT64_MAX - 1024 ? UINT64_MAX : entry.size + 1024;
  return std::min(limit, kPackLimit);
}

std::expected<std::string, std::string> fetch_from_dictionary_site(const DictionarySite& site, std::string_view address,
                                                                   std::uint64_t limit) {
  const std::string prefix = "https://" + site.host() + "/";
  if (!address.starts_with(prefix) || !site.origin.starts_with("https://"))
    return std::unexpected(std::string(address) + " is not a place dictionaries come from");
  static std::once_flag curl_ready;
  // libcurl's global setup must be done before the first handle is made; threads that arrive
  // together wait here for it.
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  CURL* curl = curl_easy_init();
  if (!curl) return std::unexpected(std::string("Could not start a connection: the HTTP client could not be made"));
  container::DownloadBody body;
  body.limit = limit;
  // curl needs a terminated string, which a string_view does not promise.
  const std::string url(address);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  // A redirect therefore ends at the status test below, as "answered 302" for example.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!site.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, site.ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, site.user_agent.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(site.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(site.timeout.count()));
  // Without this, libcurl may use signals for timeouts, which does not suit a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The star matches every host, so a proxy set in the environment is not used.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  const auto [code, status, error_text] = container::perform_download(curl, body);
  curl_easy_cleanup(curl);

  const std::string host = site.host();
  // This test comes first, so an oversized body gets this sentence whatever the code and status
  // say.
  if (body.too_large) return std::unexpected(std::string("The download is larger than a dictionary should be."));
  // Status 0 means that no HTTP answer arrived. Once there is one, a bad status outranks a broken
  // transfer: a 404 that breaks off is reported as 404.
  if (code != CURLE_OK && status == 0) {
    if (code == CURLE_OPERATION_TIMEDOUT) return std::unexpected(host + " took too long to answer.");
    return std::unexpected("Could not reach " + host + ".");
  }
  if (status < 200 || status > 299) return std::unexpected(host + " answered " + std::to_string(status) + " for the dictionary.");
  if (code == CURLE_OPERATION_TIMEDOUT) return std::unexpected(host + " took too long to answer.");
  if (code != CURLE_OK) return std::unexpected(error_text.empty() ? std::string(curl_easy_strerror(code)) : error_text);
  return std::move(body.bytes);
}

std::expected<Manifest, std::string> fetch_dictionary_list(const DictionarySite& site) {
  auto bytes = fetch_from_dictionary_site(site, site.list_address(), kListLimit);
  if (!bytes) return std::unexpected(bytes.error());
  return parse_dictionary_list(container::utf8_lossy(*bytes));
}

}  // namespace quelt::spell

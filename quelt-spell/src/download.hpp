// Fetching from the dictionary site: the list and the packs, over https only, with the
// system's roots, never following a redirect, and never more than a byte limit.
//
// Sentences: "{address} is not a place dictionaries come from",
// "Could not start a connection: {why}", "{host} took too long to answer.",
// "Could not reach {host}.", "{host} answered {status} for the dictionary.",
// "The download is larger than a dictionary should be.", or the read error's text.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "manifest.hpp"

namespace quelt::spell {

inline constexpr std::uint64_t kListLimit = 1048576;    // the list: 1 MiB
inline constexpr std::uint64_t kPackLimit = 33554432;   // a pack: 32 MiB at most

struct DictionarySite {
  std::string origin;      // "https://host[:port]", no trailing slash
  std::string ca_file;     // a CA bundle instead of the system's roots (tests only)
  std::string user_agent;  // "Morsund/0.8.1"
  std::chrono::milliseconds connect_timeout{15000};
  std::chrono::milliseconds timeout{120000};

  std::string host() const;       // the origin without "https://"
  std::string list_address() const;  // origin + "/dictionaries/index.json"
};

[[nodiscard]] std::expected<std::string, std::string> fetch_from_dictionary_site(const DictionarySite& site, std::string_view address,
                                                                   std::uint64_t limit);
// The list, read and validated (invalid UTF-8 replaced by U+FFFD first).
[[nodiscard]] std::expected<Manifest, std::string> fetch_dictionary_list(const DictionarySite& site);
// The entry's size plus 1 KiB, never above 32 MiB.
std::uint64_t pack_limit(const ManifestEntry& entry);

}  // namespace quelt::spell

// The front end compiled into the program, and how the web view's requests on the
// application's origin are answered from it.
//
// The table is generated at build time from web/ (tools/embed_assets.cpp): every
// file Brotli-compressed under its key ("/" + path relative to web/), and the
// SHA-256 hash of every script, which goes into the policy of every HTML response.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavlen {

enum class HashKind : std::uint8_t { Script, Style };

// "'sha256-" + base64 of the digest + "'".
struct CspHash {
  HashKind kind;
  std::string_view value;
};

struct AssetEntry {
  std::string_view key;               // "/main.js", "/shell/titlebar.js"
  std::span<const std::uint8_t> data;  // one Brotli stream
  std::size_t size = 0;               // its decompressed size (0: not recorded)
};

struct PageHashes {
  std::string_view key;             // an HTML asset key
  std::span<const CspHash> hashes;  // its inline scripts (none for our pages)
};

// Read-only after start-up; lookups take no lock.
struct AssetTable {
  std::span<const AssetEntry> entries;     // sorted by key, bytewise
  std::span<const CspHash> script_hashes;  // one per ".js" file, in the build's walk order
  std::span<const PageHashes> pages;       // sorted by key, bytewise
};

// The table of this build (generated source).
const AssetTable& embedded_assets();

// The decompressed bytes of an asset; nothing when the key is absent or its stream is damaged.
std::optional<std::string> read_asset(const AssetTable& table, std::string_view key);

// The script hashes followed by the page's own list (nothing more when it has no entry).
std::vector<CspHash> hashes_for_page(const AssetTable& table, std::string_view html_key);

// The configured policy with "'self'", nonces and hashes added to script-src / style-src.
std::string policy_with_hashes(std::string_view csp, std::span<const CspHash> hashes);

// The content type of an answer: the bytes' signature first, then the key's extension.
std::string content_type_for(std::string_view key, std::string_view bytes);

struct AssetResponse {
  std::string key;           // the key that answered
  std::string content_type;
  std::string body;
  std::optional<std::string> csp;  // "Content-Security-Policy", HTML only
  std::string allow_origin;        // "Access-Control-Allow-Origin"
};

// Answers a request of the web view for `url` (on `origin`). A missing path falls back
// to path.html, path/index.html and finally /index.html; each miss goes to `debug`.
// Fails only when /index.html itself is missing: "asset not found: {path}".
[[nodiscard]] std::expected<AssetResponse, std::string> answer_asset_request(
    const AssetTable& table, std::string_view url, std::string_view origin, std::string_view csp,
    const std::function<void(std::string_view)>& debug = {});

// Percent-decodes a path; bytes that are not valid UTF-8 become U+FFFD.
std::string percent_decode_lossy(std::string_view s);

}  // namespace tavlen

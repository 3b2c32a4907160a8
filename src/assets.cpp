/*
 * Serves the page's files from a table of Brotli-compressed entries. answer_asset_request turns a
 * URL into a list of candidate keys, takes the first one read_asset can decode, and then settles
 * the content type. For an HTML page it also extends the content security policy with the script
 * and style hashes recorded for that page. Nothing is cached or shared between requests, so each
 * one decodes its asset again. The table's entries and pages must be sorted by key, since lookups
 * are binary searches.
 */
#include "assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

#include "quelt-container/src/utf8.hpp"

namespace tavlen {

namespace {

template <class T>
const T* find_by_key(std::span<const T> sorted, std::string_view key) {
  // lower_bound finds the first key not less than the wanted one, which may be a different key, so
  // equality is checked afterwards. In an unsorted table, existing keys could be missed.
  auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                             [](const T& e, std::string_view k) { return e.key < k; });
  return it != sorted.end() && it->key == key ? &*it : nullptr;
}

// One Brotli stream through 4 KiB blocks into a buffer that starts at the compressed size.
std::optional<std::string> brotli_decompress_unsized(std::span<const std::uint8_t> in) {
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!st) return std::nullopt;
  std::string out;
  out.reserve(in.size());
  std::array<std::uint8_t, 4096> block;
  const std::uint8_t* next_in = in.data();
  std::size_t avail_in = 0, fed = 0;
  // Starting in this state makes the first pass load input before the decoder is called.
  BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  for (;;) {
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
      // The decoder wants more but the input has run out. Empty input ends here as well and is
      // reported as a failure.
      if (fed == in.size()) break;  // truncated
      // Hands over the next piece: 10000 bytes go in as 4096, 4096 and 1808.
      avail_in = std::min<std::size_t>(block.size(), in.size() - fed);
      next_in = in.data() + fed;
      fed += avail_in;
    }
    // The output block is reused on each pass. When the decoder stops only because the block is
    // full, the loop comes round without touching the input, and the decoder carries on from where
    // it was.
    std::uint8_t* next_out = block.data();
    std::size_t avail_out = block.size();
    r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(block.data()), block.size() - avail_out);
    if (r == BROTLI_DECODER_RESULT_SUCCESS || r == BROTLI_DECODER_RESULT_ERROR) break;
  }
  // Success alone is not enough: bytes left over after the end of the stream also make the asset
  // invalid.
  bool ok = r == BROTLI_DECODER_RESULT_SUCCESS && avail_in == 0 && fed == in.size();
  BrotliDecoderDestroyInstance(st);
  if (!ok) return std::nullopt;
  return out;
}

// A stream whose size the table records is decoded in one call straight into a buffer
// of that size; a stream that does not fill it exactly is damaged.
std::optional<std::string> brotli_decompress(const AssetEntry& e) {
  // A recorded size of 0 means the size is unknown, so the stream is decoded piece by piece.
  if (e.size == 0) return brotli_decompress_unsized(e.data);
  std::string out;
  // The buffer has one byte to spare, so a stream one byte too long decodes but then fails the
  // size check below. A longer one does not fit and yields 0, which cannot equal the size because
  // 0 was handled above.
  out.resize_and_overwrite(e.size + 1, [&](char* buf, std::size_t n) {
    std::size_t decoded = n;
    auto r = BrotliDecoderDecompress(e.data.size(), e.data.data(), &decoded, reinterpret_cast<std::uint8_t*>(buf));
    return r == BROTLI_DECODER_RESULT_SUCCESS ? decoded : 0;
  });
  if (out.size() != e.size) return std::nullopt;
  return out;
}

// Gives -1 for anything that is not a hex digit, which percent_decode_lossy uses to leave a
// malformed escape alone.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes as valid UTF-8: moved through untouched when they already are.
std::string lossy_utf8(std::string&& s) {
  if (quelt::container::is_valid_utf8(s)) return std::move(s);
  return quelt::container::utf8_lossy(s);
}

// Runs of white space count as one separator, so no empty words come out. The views point into s
// and must not outlive it.
std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> out;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && space(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !space(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

bool ends_with(std::string_view s, std::string_view tail) { return s.ends_with(tail); }

// The type a file's first bytes name, or "" when they name none.
std::string_view sniff(std::string_view b) {
  // The sv suffix on the signatures matters because it keeps embedded zero bytes. As a plain C
  // string, the icon signature would end at its first byte, become empty and match every file.
  auto starts = [&](std::string_view sig) { return b.starts_with(sig); };
  using namespace std::string_view_literals;
  if (starts("\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts("\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (starts("GIF87a"sv) || starts("GIF89a"sv)) return "image/gif";
  // RIFF is a container shared with other formats, so the name at byte 8 decides; the size check
  // keeps that substr in range.
  if (b.size() >= 12 && starts("RIFF"sv) && b.substr(8, 4) == "WEBP"sv) return "image/webp";
  if (starts("\x00\x00\x01\x00"sv)) return "image/x-icon";
  if (starts("\x00\x01\x00\x00\x00"sv)) return "font/ttf";
  if (starts("OTTO\x00"sv)) return "font/otf";
  if (starts("wOFF"sv)) return "font/woff";
  if (starts("wOF2"sv)) return "font/woff2";
  if (starts("%PDF"sv)) return "application/pdf";
  // The literal is split because a hex escape takes as many hex digits as follow, and the "a" of
  // "asm" would be read as one.
  if (starts("\x00" "asm"sv)) return "application/wasm";
  return "";
}

std::string_view type_by_extension(std::string_view key) {
  auto slash = key.rfind('/');
  auto dot = key.rfind('.');
  // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension and is served
  // as HTML.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "text/html";
  std::string_view ext = key.substr(dot + 1);
  struct Ext {
    std::string_view ext, type;
  };
  static constexpr Ext kTypes[] = {
      {"html", "text/html"},    {"htm", "text/html"},          {"js", "text/javascript"},
      {"mjs", "text/javascript"}, {"css", "text/css"},         {"json", "application/json"},
      {"txt", "text/plain"},    {"svg", "image/svg+xml"},      {"png", "image/png"},
      {"jpg", "image/jpeg"},    {"jpeg", "image/jpeg"},        {"gif", "image/gif"},
      {"webp", "image/webp"},   {"ico", "image/x-icon"},       {"ttf", "font/ttf"},
      {"otf", "font/otf"},      {"woff", "font/woff"},         {"woff2", "font/woff2"},
      {"wasm", "application/wasm"}, {"pdf", "application/pdf"},
  };
  // The comparison is case-sensitive, so "PNG" is not found here and falls back to HTML.
  for (const auto& e : kTypes)
    if (e.ext == ext) return e.type;
  return "text/html";
}

}  // namespace

// Gives none both for an unknown key and for a stream that does not decode, so callers cannot tell
// the two apart.
std::optional<std::string> read_asset(const AssetTable& table, std::string_view key) {
  const AssetEntry* e = find_by_key(table.entries, key);
  if (!e) return std::nullopt;
  return brotli_decompress(*e);
}

std::vector<CspHash> hashes_for_page(const AssetTable& table, std::string_view html_key) {
  // The table-wide script hashes apply to every page; the page's own are added when it has an
  // entry.
  std::vector<CspHash> out(table.script_hashes.begin(), table.script_hashes.end());
  if (const PageHashes* p = find_by_key(table.pages, html_key)) out.insert(out.end(), p->hashes.begin(), p->hashes.end());
  return out;
}

// Splits the policy into directives, adds the hashes and joins it again. With "default-src 'none'"
// and one script hash H, the result is "default-src 'none'; script-src 'self' H".
std::string policy_with_hashes(std::string_view csp, std::span<const CspHash> hashes) {
  struct Directive {
    std::string_view name;
    std::vector<std::string_view> sources;
  };
  std::vector<Directive> directives;
  std::size_t start = 0;
  // The bound includes the end of the string, so the part after the last semicolon is read too;
  // empty parts are dropped.
  while (start <= csp.size()) {
    auto end = csp.find(';', start);
    if (end == std::string_view::npos) end = csp.size();
    auto words = split_words(csp.substr(start, end - start));
    if (!words.empty()) directives.push_back({words[0], {words.begin() + 1, words.end()}});
    start = end + 1;
  }
  for (auto [kind, name] : {std::pair{HashKind::Script, std::string_view("script-src")},
                            std::pair{HashKind::Style, std::string_view("style-src")}}) {
    bool any = std::any_of(hashes.begin(), hashes.end(), [&](const CspHash& h) { return h.kind == kind; });
    // A kind without hashes leaves its directive untouched. This matters because a hash in a
    // source list makes browsers ignore 'unsafe-inline' there.
    if (!any) continue;
    auto it = std::find_if(directives.begin(), directives.end(), [&](const Directive& d) { return d.name == name; });
    // insert may move the vector's storage, so the iterator is taken from its result.
    if (it == directives.end()) it = directives.insert(directives.end(), Directive{name, {}});
    // A new script-src or style-src replaces default-src for that kind, so 'self' is added to keep
    // the page's own files loading.
    if (std::find(it->sources.begin(), it->sources.end(), "'self'") == it->sources.end())
      it->sources.push_back("'self'");
    for (const auto& h : hashes)
      if (h.kind == kind) it->sources.push_back(h.value);
  }
  std::string out;
  for (const auto& d : directives) {
    if (!out.empty()) out += "; ";
    out += d.name;
    for (auto s : d.sources) out += ' ', out += s;
  }
  return out;
}

std::string content_type_for(std::string_view key, std::string_view bytes) {
  // SVG is text without a signature in sniff, so its extension decides. For other files the
  // content comes first, and a PNG named ".jpg" is served as a PNG.
  if (!ends_with(key, ".svg")) {
    auto sniffed = sniff(bytes);
    if (!sniffed.empty()) return std::string(sniffed);
  }
  return std::string(type_by_extension(key));
}

std::string percent_decode_lossy(std::string_view s) {
  std::string raw;
  raw.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // An escape needs two characters after the percent sign. Malformed or cut-off escapes stay as
    // written: "a%2Fb%" becomes "a/b%".
    if (s[i] == '%' && i + 2 < s.size()) {
      int h = hex_value(s[i + 1]), l = hex_value(s[i + 2]);
      if (h >= 0 && l >= 0) {
        raw.push_back(static_cast<char>(h * 16 + l));
        i += 2;
        continue;
      }
    }
    raw.push_back(s[i]);
  }
  // Decoded bytes need not form valid UTF-8, so the repair comes after all escapes are joined;
  // characters spread over several escapes survive.
  return quelt::container::utf8_lossy(raw);
}

std::expected<AssetResponse, std::string> answer_asset_request(
    const AssetTable& table, std::string_view url, std::string_view origin, std::string_view csp,
    const std::function<void(std::string_view)>& debug) {
  std::string_view rest = url;
  if (rest.starts_with(origin)) rest.remove_prefix(origin.size());
  // Query and fragment are cut before decoding, so an escaped question mark stays part of the
  // path.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.ends_with('/')) rest.remove_suffix(1);
  // After the origin, "/docs/a%20b/?x=1" has become "/docs/a%20b" and decodes to "/docs/a b". One
  // leading slash is removed below, because the candidates add their own.
  std::string path = percent_decode_lossy(rest);
  if (path.empty()) path = "index.html";
  else if (path.front() == '/') path.erase(0, 1);

  // Tried in order: the exact file, a page of that name, a folder's index, then the main page. An
  // unknown path therefore gets the main page, which lets the page's own script handle the route.
  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
  // Names for the debug messages only. Entry i describes the candidate tried after candidate i, so
  // this list is one shorter.
  const std::string shown[] = {path + ".html", path + "/index.html", "index.html"};
  std::optional<std::string> bytes;
  std::size_t hit = 0;
  for (; hit < std::size(candidates); ++hit) {
    bytes = read_asset(table, candidates[hit]);
    if (bytes) break;
    if (hit + 1 < std::size(candidates) && debug)
      debug("Asset `" + path + "` not found; fallback to " + shown[hit]);
  }
  // Reached only when even the main page could not be read.
  if (!bytes) return std::unexpected("asset not found: " + path);

  AssetResponse r;
  // The key that was found, not the one requested, decides the policy and content type below, so a
  // fallback to the main page is treated as HTML.
  r.key = candidates[hit];
  if (r.key.ends_with(".html")) {
    r.body = lossy_utf8(std::move(*bytes));
    if (!csp.empty()) {
      // Hashes are added only when there is a base policy; with an empty one, csp keeps its
      // default.
      auto hashes = hashes_for_page(table, r.key);
      r.csp = policy_with_hashes(csp, hashes);
    }
  } else {
    r.body = std::move(*bytes);
  }
  // Must come after the body is filled, since its first bytes are examined and the original bytes
  // have been moved from.
  r.content_type = content_type_for(r.key, r.body);
  r.allow_origin = std::string(origin);
  return r;
}

}  // namespace tavlen

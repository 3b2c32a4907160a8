/*
 * Turns a feed address and a key into a replaced program file. update_feed settles both,
 * check_update_feed asks the feed and yields a FoundUpdate, and install_update carries that
 * through fetch, verify_update_signature and replace_program, in that order. The package stays in
 * memory from download to write, so the bytes checked are the bytes installed. Both entry points
 * that use the network refuse while conversion_mode() holds. Failures come back as sentences in
 * std::expected, and callers here pass them on unchanged.
 */
#include "updater.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

#include "conversion_mode.hpp"
#include "quelt-container/src/download_body.hpp"

namespace tavlen {

namespace fs = std::filesystem;
using quelt::json::Value;

namespace {

// With kArch this fills the feed address and forms the key looked up under "platforms", such as
// "linux-x86_64".
const char* const kTarget = "linux";
#if defined(__x86_64__)
const char* const kArch = "x86_64";
#elif defined(__aarch64__)
const char* const kArch = "aarch64";
#else
const char* const kArch = "unknown";
#endif

// A missing key, a value that is not a string and settings that are no object all give empty text,
// which update_feed takes as not set.
std::string text_setting(const Value& settings, const char* key) {
  const Value* v = settings.is_object() ? settings.find(key) : nullptr;
  return v && v->is_string() ? v->as_string() : std::string();
}

// https anywhere; plain http only to this machine's 127.0.0.1.
bool allowed_address(std::string_view url) {
  if (url.starts_with("https://")) return url.size() > 8;
  if (!url.starts_with("http://127.0.0.1")) return false;
  const char next = url.size() > 16 ? url[16] : '\0';
  return next == ':' || next == '/' || next == '\0';
}

std::string host_of(std::string_view url) {
  auto start = url.find("://");
  start = start == std::string_view::npos ? 0 : start + 3;
  auto end = url.find_first_of("/:?#", start);
  return std::string(url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// curl calls this during the transfer with the UpdateProgress given as XFERINFODATA. Negative
// counts become 0 before the cast, which would otherwise make them huge; returning anything but 0
// would abort the transfer.
int on_progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  const auto& progress = *static_cast<const UpdateProgress*>(user);
  progress(static_cast<std::uint64_t>(now < 0 ? 0 : now), static_cast<std::uint64_t>(total < 0 ? 0 : total));
  return 0;
}

// When fetch returns one, status lies between 200 and 299; 204 is kept apart by check_update_feed.
struct Fetched {
  long status = 0;
  std::string bytes;
};

// One blocking GET. `what` names the thing asked for in the error sentences, `limit` bounds the
// body, and `progress` may be null or point to an empty function.
[[nodiscard]] std::expected<Fetched, std::string> fetch(const std::string& url, const UpdateFeed& feed, std::uint64_t limit,
                                          const char* what, const UpdateProgress* progress = nullptr) {
  if (!allowed_address(url)) return std::unexpected(url + " is not a place updates come from");
  static std::once_flag curl_ready;
  // The global set-up has to come before the first handle; call_once makes fetches on several
  // threads wait for the one that does it.
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) return std::unexpected(std::string("Could not start a connection: the HTTP client could not be made"));
  quelt::container::DownloadBody body;
  body.limit = limit;
  const std::string agent = "Tavlen/" + feed.current_version;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
  // A redirect may move to another https address, never down to plain http.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  // The first request may be http, for a feed on this machine, but each hop after it must be
  // https, so a local http feed cannot redirect to another http address.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 makes curl require that the certificate names the host asked for, beyond being
  // validly issued.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(feed.connect_timeout.count()));
  // This bounds the whole transfer, connecting included: by default ten minutes, of which
  // connecting may take 15 seconds.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(feed.timeout.count()));
  // Without this curl may use SIGALRM to time out name lookups, which does not suit a program with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Plain http only goes to this machine, so a proxy set in the environment must not be asked to
  // reach it.
  if (url.starts_with("http://")) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // Calling an empty std::function throws, so the callback is set only when there is one. curl
  // leaves progress reports off until NOPROGRESS is 0.
  if (progress && *progress) {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, progress);
  }
  const auto [code, status, error_text] = quelt::container::perform_download(curl, body);
  curl_easy_cleanup(curl);
  const std::string host = host_of(url);
  // Tested before the curl result, so an oversized body gets this sentence whatever code came with
  // it.
  if (body.too_large) return std::unexpected(std::string("the ") + what + " is larger than an update should be");
  // Status 0 means no HTTP answer arrived, so the fault lies in reaching the host; past this point
  // the server had begun to answer.
  if (code != CURLE_OK && status == 0) {
    if (code == CURLE_OPERATION_TIMEDOUT) return std::unexpected(host + " took too long to answer");
    return std::unexpected("could not reach " + host);
  }
  // The connection closed before the announced length was reached.
  if (code == CURLE_PARTIAL_FILE) return std::unexpected(std::string("the ") + what + " from " + host + " was cut short");
  if (code == CURLE_OPERATION_TIMEDOUT) return std::unexpected(host + " took too long to answer");
  if (code != CURLE_OK) return std::unexpected(error_text.empty() ? std::string(curl_easy_strerror(code)) : error_text);
  if (status != 204 && (status < 200 || status > 299))
    return std::unexpected(host + " answered " + std::to_string(status) + " for the " + what);
  return Fetched{status, std::move(body.bytes)};
}

// Standard base64 with padding; line breaks and trailing white space are not allowed inside.
std::optional<std::string> base64_decode(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  // Text that is empty after trimming passes and decodes to an empty string, not to nullopt;
  // callers refuse it by the size they expect.
  if (text.size() % 4 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding counts only as the third or fourth character of the last group; elsewhere '='
      // falls through to value() and is refused.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      // Nothing may follow padding within the group: "AA=A" is refused.
      if (pad) return std::nullopt;
      v[k] = value(c);
      if (v[k] < 0) return std::nullopt;
    }
    // Four 6-bit values make 24 bits, or three bytes, less one for each '='. "TWE=" gives 19, 22,
    // 4, 0, so n is 0x4D6100; with pad 1 the bytes 4D and 61 are kept, which is "Ma".
    const unsigned n = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
    out += static_cast<char>((n >> 16) & 0xff);
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xff);
    if (pad < 1) out += static_cast<char>(n & 0xff);
  }
  return out;
}

// The views point into `text`, whose storage must outlive them. Blank lines are kept, so an index
// matches the line's place, while a final newline adds no empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    // npos + 1 wraps to 0, so going on here would start again at the first line.
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

// A key of the wrong length gives no EVP_PKEY and so false. Both free functions accept null, so
// the failing paths share the clean-up.
bool ed25519_verify(const std::string& public_key, std::string_view signature, std::string_view message) {
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                              reinterpret_cast<const unsigned char*>(public_key.data()), public_key.size());
  if (!key) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Ed25519 does its own hashing, so no digest is named and the message goes in with one call.
  // Only 1 means success; errors may be negative, which a plain truth test would take for a match.
  bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
            EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                             reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return ok;
}

std::optional<std::string> blake2b512(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int n = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &n, EVP_blake2b512(), nullptr) != 1) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out.data()), n);
}

// Each dotted number of a version, and whether a "-" suffix follows.
std::optional<std::pair<std::vector<unsigned long long>, bool>> version_parts(std::string_view v) {
  if (v.starts_with('v')) v.remove_prefix(1);
  bool suffix = false;
  // Cuts at the first '-' or '+', and only '-' marks a suffix: "1.2.0-rc1" gives 1, 2, 0 and true,
  // "1.2.0+5" gives 1, 2, 0 and false.
  if (auto dash = v.find_first_of("-+"); dash != std::string_view::npos) {
    suffix = v[dash] == '-';
    v = v.substr(0, dash);
  }
  std::vector<unsigned long long> parts;
  std::size_t start = 0;
  for (;;) {
    auto dot = v.find('.', start);
    std::string_view piece = v.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Nine digits at most keep n far from overflow; the empty test refuses "", "1." and "1..2".
    if (piece.empty() || piece.size() > 9) return std::nullopt;
    unsigned long long n = 0;
    for (char c : piece) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<unsigned>(c - '0');
    }
    parts.push_back(n);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return std::make_pair(std::move(parts), suffix);
}

}  // namespace

// Address and key fall back separately, so a setting may replace one while the build's own value
// holds for the other. Of the built-in endpoints only the first is used.
UpdateFeed update_feed(const Value& settings, const AppConfig& config) {
  UpdateFeed feed;
  feed.endpoint = text_setting(settings, "updateFeed");
  if (feed.endpoint.empty() && !config.updater.endpoints.empty()) feed.endpoint = config.updater.endpoints.front();
  feed.pubkey = text_setting(settings, "updateKey");
  if (feed.pubkey.empty()) feed.pubkey = config.updater.pubkey;
  feed.current_version = config.version;
  return feed;
}

bool version_newer(std::string_view candidate, std::string_view current) {
  auto a = version_parts(candidate), b = version_parts(current);
  // A version that cannot be read is never newer, and nothing is newer than one.
  if (!a || !b) return false;
  const std::size_t n = std::max(a->first.size(), b->first.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Missing numbers count as 0, so "1.2" and "1.2.0" are equal, and numbers are compared as
    // such: 0.10.0 is newer than 0.9.0.
    const auto x = i < a->first.size() ? a->first[i] : 0, y = i < b->first.size() ? b->first[i] : 0;
    if (x != y) return x > y;
  }
  return !a->second && b->second;  // 1.0.0 is newer than 1.0.0-beta
}

std::expected<std::optional<FoundUpdate>, std::string> check_update_feed(const UpdateFeed& feed) {
  if (conversion_mode()) return std::unexpected(std::string(kNoServerInConversion));
  if (feed.endpoint.empty()) return std::unexpected(std::string("no update feed is configured"));
  const std::string url = update_url(feed.endpoint, kTarget, kArch, feed.current_version);
  auto got = fetch(url, feed, kUpdateFeedLimit, "update check");
  if (!got) return std::unexpected(got.error());
  // A 204 answer has no body, so it must be settled before parsing.
  if (got->status == 204) return std::optional<FoundUpdate>();
  auto v = quelt::json::parse(got->bytes);
  if (!v || !v->is_object()) return std::unexpected(host_of(url) + " gave an answer that is not an update");
  auto text = [](const Value& o, const char* key) {
    const Value* m = o.is_object() ? o.find(key) : nullptr;
    return m && m->is_string() ? m->as_string() : std::string();
  };
  FoundUpdate found{text(*v, "version"), text(*v, "url"), text(*v, "signature")};
  // A "platforms" object outranks the top-level fields: the entry for this system replaces both
  // url and signature, even with empty text when it lacks one.
  if (const Value* platforms = v->find("platforms"); platforms && platforms->is_object()) {
    if (const Value* mine = platforms->find(std::string(kTarget) + "-" + kArch)) {
      found.url = text(*mine, "url");
      found.signature = text(*mine, "signature");
    } else {
      // The feed lists systems but not this one, so the top-level package may be for another. The
      // empty url leads to the "no package" sentence below.
      found.url.clear();
    }
  }
  // version_newer returns false for unreadable text, so without this test a broken answer would
  // pass for "nothing newer".
  if (found.version.empty() || !version_parts(found.version))
    return std::unexpected(host_of(url) + " gave an answer that is not an update");
  if (!version_newer(found.version, feed.current_version)) return std::optional<FoundUpdate>();
  // Asked only once the version is known to be newer, so a feed without a package for this system
  // stays quiet until then.
  if (found.url.empty()) return std::unexpected("version " + found.version + " has no package for this system");
  return std::optional<FoundUpdate>(std::move(found));
}

namespace {

// The 42 bytes of a minisign public key: "Ed", the key id, the Ed25519 key.
std::optional<std::string> minisign_key(std::string_view pubkey_b64) {
  // There are two layers of base64: the outer one wraps the key file's whole text, the inner one
  // is the key line within it.
  auto key_text = base64_decode(pubkey_b64);
  if (pubkey_b64.empty() || !key_text) return std::nullopt;
  auto key_lines = lines_of(*key_text);
  std::optional<std::string> key;
  // Searches from the end, since the key line follows the comment; a line that does not decode
  // leaves `key` empty and the search goes on.
  for (auto it = key_lines.rbegin(); it != key_lines.rend() && !key; ++it)
    if (!it->empty() && !it->starts_with("untrusted comment:")) key = base64_decode(*it);
  // 2 bytes of algorithm, 8 of key id and 32 of key make 42.
  if (!key || key->size() != 42 || key->compare(0, 2, "Ed") != 0) return std::nullopt;
  return key;
}

const char* const kNoKey = "no key to check updates with is set, so this copy installs none";

}  // namespace

bool update_key_configured(std::string_view pubkey_b64) { return minisign_key(pubkey_b64).has_value(); }

std::expected<void, std::string> verify_update_signature(std::string_view bytes, std::string_view signature_b64,
                                                         std::string_view pubkey_b64) {
  // The key is settled first, so a copy without one says so whatever signature came along.
  auto key = minisign_key(pubkey_b64);
  if (!key) return std::unexpected(std::string(kNoKey));

  const std::string unsigned_text = "the update carries no signature, so it was not installed";
  const std::string mismatch = "the update's signature does not match what was downloaded, so it was not installed";
  if (signature_b64.empty()) return std::unexpected(unsigned_text);
  auto sig_text = base64_decode(signature_b64);
  if (!sig_text) return std::unexpected(unsigned_text);
  auto lines = lines_of(*sig_text);
  // The decoded text has four lines: an untrusted comment, the signature, the trusted comment and
  // the global signature. The first is not looked at.
  if (lines.size() < 4 || !lines[2].starts_with("trusted comment: ")) return std::unexpected(unsigned_text);
  auto sig = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  // The signature line holds 2 bytes of algorithm, 8 of key id and 64 of signature, 74 in all; the
  // global signature is the bare 64.
  if (!sig || sig->size() != 74 || !global || global->size() != 64) return std::unexpected(unsigned_text);
  const std::string alg = sig->substr(0, 2);
  if (alg != "Ed" && alg != "ED") return std::unexpected(unsigned_text);
  // Bytes 2 to 9 are the key id on both sides. Comparing them before the signature gives a package
  // signed with another key its own sentence.
  if (sig->compare(2, 8, *key, 2, 8) != 0)
    return std::unexpected(std::string("the update is signed with another key than this copy trusts, so it was not installed"));
  const std::string public_key = key->substr(10);
  const std::string signature = sig->substr(10);
  std::string message;
  // "ED" signs the 64-byte BLAKE2b digest of the package, "Ed" the package itself, so the letters
  // decide which message is verified.
  if (alg == "ED") {
    auto digest = blake2b512(bytes);
    if (!digest) return std::unexpected(mismatch);
    message = std::move(*digest);
  } else {
    message.assign(bytes);
  }
  if (!ed25519_verify(public_key, signature, message)) return std::unexpected(mismatch);
  // The trusted comment is signed too, with the file's signature in front.
  const std::string comment(lines[2].substr(std::string_view("trusted comment: ").size()));
  // With the signature in front of it, a trusted comment taken from another package's signature
  // does not verify here.
  if (!ed25519_verify(public_key, *global, signature + comment)) return std::unexpected(mismatch);
  return {};
}

fs::path running_program() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  // An empty path is the failure value, and can_replace_program answers false to it.
  if (ec) return {};
  // Once replaced, the link names the old file with " (deleted)" after it.
  std::string s = p.native();
  constexpr std::string_view gone = " (deleted)";
  if (s.ends_with(gone)) s.resize(s.size() - gone.size());
  return s;
}

bool can_replace_program(const fs::path& program) {
  if (program.empty()) return false;
  struct stat st{};
  if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A bare file name has no parent path; its folder is the current one.
  const fs::path folder = program.parent_path().empty() ? fs::path(".") : program.parent_path();
  // The folder matters as much as the file: replace_program makes a scratch file there and renames
  // it, which takes write and search permission on the folder.
  return ::access(program.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::expected<void, std::string> replace_program(const fs::path& program, std::string_view bytes) {
  // Takes the error number as a value, because close and unlink may change errno before the
  // sentence is made.
  auto failed = [&](int e) {
    return std::unexpected("could not put the update in place of " + program.string() + ": " + std::system_category().message(e));
  };
  struct stat st{};
  if (::stat(program.c_str(), &st) != 0) return failed(errno);
  const fs::path folder = program.parent_path().empty() ? fs::path(".") : program.parent_path();
  // The scratch file sits in the program's own folder because rename cannot cross file systems.
  // mkstemp needs the six X's at the end and overwrites them, so `scratch` then holds the real
  // name.
  std::string scratch = (folder / ("." + program.filename().native() + ".update-XXXXXX")).native();
  int fd = ::mkstemp(scratch.data());
  if (fd < 0) return failed(errno);
  auto give_up = [&](int e) {
    ::close(fd);
    ::unlink(scratch.c_str());
    return failed(e);
  };
  std::size_t done = 0;
  // write may take only part of the bytes, so the loop goes on from `done`. An interrupted call is
  // repeated; a result of 0 sets no errno and is reported as EIO.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return give_up(n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  // mkstemp makes the file readable and writable by its owner alone, so without this the new
  // program could not be started. The mask drops the file type bits of st_mode.
  if (::fchmod(fd, st.st_mode & 07777) != 0) return give_up(errno);
  // The data must reach the disk before the rename does; otherwise a power cut could leave the
  // program's name on an incomplete file.
  if (::fsync(fd) != 0) return give_up(errno);
  // After a failed close the descriptor must not be closed again, so this path removes the scratch
  // file itself and does not use give_up.
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(scratch.c_str());
    return failed(e);
  }
  // The rename swaps the name in one step: whoever opens it finds the old program or the new one,
  // and the running process keeps the old file.
  if (::rename(scratch.c_str(), program.c_str()) != 0) {
    int e = errno;
    ::unlink(scratch.c_str());
    return failed(e);
  }
  // Syncing the folder makes the rename itself last through a power cut. A failure is ignored,
  // since the new program is already in place.
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return {};
}

std::expected<void, std::string> install_update(const FoundUpdate& update, const UpdateFeed& feed, const fs::path& program,
                                                const UpdateProgress& progress) {
  if (conversion_mode()) return std::unexpected(std::string(kNoServerInConversion));
  // Nothing is fetched that could not be checked or put in place.
  if (!update_key_configured(feed.pubkey)) return std::unexpected(std::string(kNoKey));
  if (update.signature.empty()) return std::unexpected(std::string("the update carries no signature, so it was not installed"));
  if (!can_replace_program(program)) return std::unexpected("this copy cannot write to " + program.string());
  // The package address passes through the same allowed_address test as the feed's. The pointer is
  // never null here, but the function may be empty, which fetch checks.
  auto got = fetch(update.url, feed, kUpdatePackageLimit, "update package", &progress);
  if (!got) return std::unexpected(got.error());
  if (auto ok = verify_update_signature(got->bytes, update.signature, feed.pubkey); !ok) return std::unexpected(ok.error());
  return replace_program(program, got->bytes);
}

}  // namespace tavlen

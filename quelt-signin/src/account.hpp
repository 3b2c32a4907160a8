// The account calls: everything that carries the account token.
//
// The host trades the sign-in code for the token, asks the site who the token belongs
// to and what its destinations are, and signs out. The token lives in a `TokenStore`
// (the desktop's Secret Service where one answers, else a private file) together with
// the origin of the site that issued it; it is sent only back to that origin, never
// written to the settings file, a log or a reply. A token that an earlier version left
// in the settings file under "accountToken" is moved into the store on first use.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quelt-json/src/json.hpp"

namespace quelt::signin {

// ---------------------------------------------------------------- the site

// True for "https://" with a plain authority, and - only when `loopback_http` - for
// "http://" to localhost, 127.0.0.1 or [::1], alone or with a decimal port.
bool is_secure_site(std::string_view address, bool loopback_http);

// The site from the `accountSite` setting (trimmed, trailing "/" removed) or the
// built-in one. Error: "The account site is not a secure address, so nothing was sent."
[[nodiscard]] std::expected<std::string, std::string> account_site(const quelt::json::Value* setting, std::string_view built_in,
                                                     bool loopback_http);

// "scheme://authority" of a site, lower-cased: what a token is bound to.
std::string site_origin(std::string_view site);

// The host name of a site ("www.example.org" of "https://www.example.org:8443/x").
std::string site_host(std::string_view site);

// ---------------------------------------------------------------- HTTP

// Sets up the TLS library once for the process; later calls do nothing.
void install_tls_provider();

struct HttpFailure {
  int code = 0;      // the HTTP client's own error number
  std::string text;  // its description
};

struct HttpResponse {
  std::uint16_t status = 0;
  std::string body;
};

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::optional<std::string> bearer;     // the Authorization header's token
  std::optional<std::string> json_body;  // sent as application/json
};

// An HTTPS client verifying against the system's roots, user agent "Morsund/0.1.0",
// 15 s to connect and `timeout` for the whole request.
class HttpClient {
 public:
  explicit HttpClient(std::chrono::milliseconds timeout) : timeout_(timeout) {}
  [[nodiscard]] std::expected<HttpResponse, HttpFailure> send(const HttpRequest& request) const;

 private:
  std::chrono::milliseconds timeout_;
};

// Error: "Could not start a connection: {}".
[[nodiscard]] std::expected<HttpClient, std::string> account_client(std::chrono::milliseconds timeout);

// Whether the request failed because time ran out (not because the site is unreachable).
bool is_timeout_error(const HttpFailure& failure);

// "{host} took too long to answer." or "Could not reach {host}."
std::string connection_error_message(const HttpFailure& failure, std::string_view host);

// ---------------------------------------------------------------- the token store

struct StoredToken {
  std::string origin;  // the site that issued it
  std::string token;
};

class TokenStore {
 public:
  virtual ~TokenStore() = default;
  [[nodiscard]] virtual std::expected<std::optional<StoredToken>, std::string> load() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> save(const StoredToken& token) = 0;
  // Removing a token that is not there is no error.
  [[nodiscard]] virtual std::expected<void, std::string> erase() = 0;
  // Where the token is kept, for people ("the desktop's keyring", a file path).
  virtual std::string where() const = 0;
};

// A JSON file readable by this user only (0600) in a folder of its own (0700).
std::unique_ptr<TokenStore> file_token_store(std::filesystem::path file);

// The desktop's Secret Service, the item labelled by `app`; none when no Secret Service
// is running on the session bus (nothing is started to find one).
std::unique_ptr<TokenStore> secret_service_token_store(std::string app);

// The Secret Service where one answers, else the file.
std::unique_ptr<TokenStore> open_token_store(std::string app, std::filesystem::path file);

// ---------------------------------------------------------------- the account calls

// What the account calls need of the settings file (kept by the host).
struct AccountSettings {
  std::function<quelt::json::Value()> read;                      // the settings object
  std::function<std::expected<void, std::string>()> forget;      // removes the four account keys
  std::function<std::expected<void, std::string>()> drop_token;  // removes "accountToken" only
};

struct AccountContext {
  AccountSettings settings;
  TokenStore* tokens = nullptr;
  std::string built_in_site;  // https, no trailing "/"
  bool loopback_http = false;  // tests and automation only
  std::chrono::milliseconds request_timeout{30'000};
  std::chrono::milliseconds sign_out_timeout{4'000};
};

// {status, body}: status 0 and body null when no token is held and nothing was asked.
struct AccountReply {
  std::uint16_t status = 0;
  quelt::json::Value body;
};
std::string account_reply_json(const AccountReply& reply);

// POST "/api/token/" {code, verifier}; stores the token. Errors: the site's `error`
// text, "The site would not issue a token.", "The site did not send a token.", the
// site and connection sentences, a failure of the store.
[[nodiscard]] std::expected<void, std::string> exchange_code_for_token(const AccountContext& ctx, const std::string& code,
                                                         const std::string& verifier);

// GET `path` with the token. A 401 forgets the account when `forget_on_401`.
[[nodiscard]] std::expected<AccountReply, std::string> get_account_resource(const AccountContext& ctx, std::string_view path,
                                                              bool forget_on_401);
[[nodiscard]] inline std::expected<AccountReply, std::string> get_whoami(const AccountContext& ctx) {
  return get_account_resource(ctx, "/api/whoami/", true);
}
[[nodiscard]] inline std::expected<AccountReply, std::string> get_destinations(const AccountContext& ctx) {
  return get_account_resource(ctx, "/api/destinations/", false);
}

// Tells the site (within the sign-out time-out, whatever it answers), then forgets.
[[nodiscard]] std::expected<void, std::string> sign_out_account(const AccountContext& ctx);

// Removes the token from the store and the four keys from the settings.
[[nodiscard]] std::expected<void, std::string> forget_account(const AccountContext& ctx);

}  // namespace quelt::signin

/*
 * Decides which site may receive an account token, sends small JSON requests there through
 * libcurl, and keeps the token in the desktop keyring or a private file. A call that carries the
 * token reads the settings, has the site checked, loads the token, compares its origin with the
 * site, and only then opens a client. Failures travel as texts in std::expected, while an absent
 * token is an ordinary empty result. The settings callbacks and the token store in AccountContext
 * are the shared state, so both must be set before an account call.
 */
#include "account.hpp"

#include <curl/curl.h>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "quelt-container/src/download_body.hpp"
#include "quelt-container/src/user_folders.hpp"

#include "quelt-container/src/atomic_write.hpp"

namespace quelt::signin {

namespace fs = std::filesystem;
using quelt::json::Value;

// ---------------------------------------------------------------- the site

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The authority after `prefix`, when it is plain: not empty, no "@", backslash, white
// space or control character.
std::optional<std::string_view> authority_after(std::string_view address, std::string_view prefix) {
  if (!address.starts_with(prefix)) return std::nullopt;
  std::string_view rest = address.substr(prefix.size());
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty()) return std::nullopt;
  for (unsigned char c : authority)
    if (c == '@' || c == '\\' || c <= 0x20 || c == 0x7F) return std::nullopt;
  return authority;
}

// After a known host, only nothing or ":" with digits may follow: "localhost:8080" passes,
// "localhost:" and "localhost.example" do not. No host in the list is the start of another, so the
// first match can settle the answer.
bool is_loopback_authority(std::string_view authority) {
  for (std::string_view host : {"[::1]", "127.0.0.1", "localhost"}) {
    if (!authority.starts_with(host)) continue;
    std::string_view port = authority.substr(host.size());
    if (port.empty()) return true;
    if (port.front() != ':' || port.size() == 1) return false;
    for (char c : port.substr(1))
      if (c < '0' || c > '9') return false;
    return true;
  }
  return false;
}

}  // namespace

bool is_secure_site(std::string_view address, bool loopback_http) {
  address = trim(address);
  if (authority_after(address, "https://")) return true;
  if (!loopback_http) return false;
  auto authority = authority_after(address, "http://");
  return authority && is_loopback_authority(*authority);
}

// A setting that is missing, not a string or empty after trimming falls back to the built-in site.
// A setting that is present but not secure is refused, not replaced, and the built-in site has to
// pass the same check.
std::expected<std::string, std::string> account_site(const Value* setting, std::string_view built_in,
                                                     bool loopback_http) {
  std::string site;
  if (setting && setting->is_string()) {
    std::string_view s = trim(setting->as_string());
    while (!s.empty() && s.back() == '/') s.remove_suffix(1);
    site = s;
  }
  if (site.empty()) site = built_in;
  if (!is_secure_site(site, loopback_http))
    return std::unexpected(std::string("The account site is not a secure address, so nothing was sent."));
  return site;
}

std::string site_origin(std::string_view site) {
  auto scheme_end = site.find("://");
  if (scheme_end == std::string_view::npos) return std::string(site);
  std::string_view rest = site.substr(scheme_end + 3);
  std::string origin(site.substr(0, scheme_end + 3));
  origin += rest.substr(0, rest.find_first_of("/?#"));
  // Only ASCII letters change, whatever the locale, so an origin saved earlier still compares
  // equal later.
  for (char& c : origin)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return origin;
}

std::string site_host(std::string_view site) {
  std::string origin = site_origin(site);
  std::string_view authority = origin;
  if (auto p = authority.find("://"); p != std::string_view::npos) authority.remove_prefix(p + 3);
  // An IPv6 address holds colons itself, so it is cut after the bracket: "[::1]:8080" gives
  // "[::1]", where the cut at the first colon below would give "[".
  if (authority.starts_with("[")) return std::string(authority.substr(0, authority.find(']') + 1));
  return std::string(authority.substr(0, authority.find(':')));
}

// ---------------------------------------------------------------- HTTP

void install_tls_provider() {
  // The global set-up of libcurl must not run twice at once; call_once makes concurrent first
  // callers wait until it is done.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

constexpr std::size_t kMaxBody = 1 << 20;  // an account answer is a few hundred bytes


}  // namespace

// Runs one request on a fresh handle. A failure means that the transfer itself did not complete;
// an HTTP status such as 401 or 500 is still a response, and judging it is left to the caller.
std::expected<HttpResponse, HttpFailure> HttpClient::send(const HttpRequest& request) const {
  CURL* curl = curl_easy_init();
  if (!curl) return std::unexpected(HttpFailure{CURLE_FAILED_INIT, "the HTTP client could not start"});
  HttpResponse response;
  curl_slist* headers = nullptr;
  std::string authorization;
  if (request.bearer) {
    authorization = "Authorization: Bearer " + *request.bearer;
    headers = curl_slist_append(headers, authorization.c_str());
  }
  if (request.json_body) headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Accept: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // Plain http stays enabled for the loopback case. Requiring https elsewhere is the work of
  // account_site, which has to run before a URL gets here.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);  // the token goes to this address only
  // Keeps libcurl from using signals for its time-outs, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Morsund/0.1.0");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 15'000L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // Any method other than "POST" goes out as GET, libcurl's default.
  if (request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // A POST without a JSON body, as at sign-out, still sets an empty one; otherwise libcurl would
    // try to read the body through its read callback.
    const std::string& body = request.json_body ? *request.json_body : std::string();
    // The size has to be set before the copy, because CURLOPT_COPYPOSTFIELDS uses it to know how
    // many bytes to take.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
  }
  // A body past the limit ends the transfer with a write error.
  quelt::container::DownloadBody received;
  received.limit = kMaxBody;
  const auto end = quelt::container::perform_download(curl, received);
  // libcurl keeps a pointer to the header list, not a copy, so the list can be freed only after
  // the transfer.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (end.code != CURLE_OK) return std::unexpected(HttpFailure{end.code, curl_easy_strerror(end.code)});
  response.body = std::move(received.bytes);
  response.status = static_cast<std::uint16_t>(end.status);
  return response;
}

// Creating a client goes through here so that the global set-up comes before the first handle, and
// a libcurl built without TLS is reported before a request is tried.
std::expected<HttpClient, std::string> account_client(std::chrono::milliseconds timeout) {
  install_tls_provider();
  curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (!info || !(info->features & CURL_VERSION_SSL))
    return std::unexpected(std::string("Could not start a connection: the HTTP client has no TLS"));
  return HttpClient(timeout);
}

bool is_timeout_error(const HttpFailure& failure) { return failure.code == CURLE_OPERATION_TIMEDOUT; }

std::string connection_error_message(const HttpFailure& failure, std::string_view host) {
  if (is_timeout_error(failure)) return std::string(host) + " took too long to answer.";
  return "Could not reach " + std::string(host) + ".";
}

// ---------------------------------------------------------------- the token store

namespace {

// Both stores keep this same JSON text, and read_token_record is its counterpart, so the two key
// names must change together.
std::string token_record(const StoredToken& token) {
  return quelt::json::to_string(Value::object({{"origin", Value(token.origin)}, {"token", Value(token.token)}}));
}

// Text that does not parse, a field that is missing or not a string, and an empty token all read
// as "no token", not as an error. A damaged record therefore looks like being signed out.
std::optional<StoredToken> read_token_record(std::string_view text) {
  auto v = quelt::json::parse(text);
  if (!v || !v->is_object()) return std::nullopt;
  const Value* origin = v->find("origin");
  const Value* token = v->find("token");
  if (!origin || !origin->is_string() || !token || !token->is_string() || token->as_string().empty())
    return std::nullopt;
  return StoredToken{origin->as_string(), token->as_string()};
}

class FileTokenStore : public TokenStore {
 public:
  explicit FileTokenStore(fs::path file) : file_(std::move(file)) {}

  std::expected<std::optional<StoredToken>, std::string> load() override {
    std::ifstream in(file_, std::ios::binary);
    // A file that cannot be opened counts as no token, which is the normal state before the first
    // sign-in.
    if (!in) return std::optional<StoredToken>();
    std::ostringstream text;
    text << in.rdbuf();
    return read_token_record(text.str());
  }

  std::expected<void, std::string> save(const StoredToken& token) override {
    // The folder is prepared at each save, since it may not exist yet or may have been given wider
    // permissions since.
    if (auto made = make_private_folder(); !made) return made;
    auto written = quelt::container::write_file_atomically(file_, token_record(token), {.mode = 0600});
    if (!written) return std::unexpected("The sign-in could not be kept on this machine: " + written.error());
    return {};
  }

  std::expected<void, std::string> erase() override {
    std::error_code ec;
    // fs::remove sets no error for a file that is not there, which gives the result the interface
    // promises for a missing token.
    fs::remove(file_, ec);
    if (ec) return std::unexpected("The sign-in could not be removed from this machine: " + ec.message());
    return {};
  }

  std::string where() const override { return "a private file, " + file_.string(); }

 private:
  // The token's folder is this user's alone, whatever the umask.
  [[nodiscard]] std::expected<void, std::string> make_private_folder() {
    // The parents' result is ignored because a parent that is still missing makes the mkdir below
    // fail, and that failure is reported.
    fs::path folder = file_.parent_path();
    (void)quelt::container::create_private_folders(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      return std::unexpected("The sign-in could not be kept on this machine: " + std::string(std::strerror(errno)));
    // mkdir leaves an existing folder as it was, so this also narrows one that had, say, 0755 to
    // 0700.
    if (::chmod(folder.c_str(), 0700) != 0)
      return std::unexpected("The sign-in could not be kept on this machine: " + std::string(std::strerror(errno)));
    return {};
  }

  fs::path file_;
};

// The schema is static because callers get a pointer to it. Its name and the "app" attribute are
// what a lookup matches, so changing either would leave tokens already stored out of reach. The
// null entry ends the attribute list.
const SecretSchema* token_schema() {
  static const SecretSchema schema = {
      "org.morsund.AccountToken",
      SECRET_SCHEMA_NONE,
      {{"app", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Takes ownership of the error and frees it, so the caller must not touch it afterwards. The
// fallback serves when there is no error or it has no message.
std::string take_error(GError* error, std::string_view fallback) {
  std::string text = error && error->message ? error->message : std::string(fallback);
  if (error) g_error_free(error);
  return text;
}

class SecretServiceStore : public TokenStore {
 public:
  explicit SecretServiceStore(std::string app) : app_(std::move(app)) {}

  std::expected<std::optional<StoredToken>, std::string> load() override {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(token_schema(), nullptr, &error, "app", app_.c_str(), nullptr);
    // The error is tested first because a null secret alone only means that no item was found.
    if (error) return std::unexpected("The keyring could not be read: " + take_error(error, ""));
    if (!secret) return std::optional<StoredToken>();
    auto token = read_token_record(secret);
    // The secret belongs to this call and is freed with libsecret's own function; the token was
    // copied out of it just before.
    secret_password_free(secret);
    return token;
  }

  std::expected<void, std::string> save(const StoredToken& token) override {
    GError* error = nullptr;
    std::string label = "Account sign-in (" + app_ + ")";
    std::string record = token_record(token);
    // Storing with the same schema and attributes replaces the earlier item, so one app name holds
    // one token. The final null ends the attribute list, and leaving it out would make the call
    // read past its arguments.
    bool ok = secret_password_store_sync(token_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), record.c_str(),
                                         nullptr, &error, "app", app_.c_str(), nullptr);
    if (!ok || error) return std::unexpected("The sign-in could not be kept in the keyring: " + take_error(error, "refused"));
    return {};
  }

  std::expected<void, std::string> erase() override {
    GError* error = nullptr;
    // The return value is false when nothing matched, so it is ignored and only the error tells a
    // real failure.
    secret_password_clear_sync(token_schema(), nullptr, &error, "app", app_.c_str(), nullptr);
    if (error) return std::unexpected("The sign-in could not be removed from the keyring: " + take_error(error, ""));
    return {};
  }

  std::string where() const override { return "the desktop's keyring"; }

 private:
  std::string app_;
};

// Whether a Secret Service is running now on a session bus that exists: asking the bus
// never starts one (no bus autolaunch, no service activation that could prompt).
bool secret_service_answers() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return false;
  GError* error = nullptr;
  // This opens a private connection instead of the shared one, so closing it below disturbs no
  // other user of the bus. The message-bus flag makes GLib introduce itself to the bus, which is
  // needed before calling it.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);  // no bus: the file store serves
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  bool owned = false;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_clear_error(&error);  // an unanswered question counts as no service
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return owned;
}

}  // namespace

std::unique_ptr<TokenStore> file_token_store(fs::path file) { return std::make_unique<FileTokenStore>(std::move(file)); }

// Null is the answer for "not available", and open_token_store relies on it to turn to the file.
std::unique_ptr<TokenStore> secret_service_token_store(std::string app) {
  if (!secret_service_answers()) return nullptr;
  return std::make_unique<SecretServiceStore>(std::move(app));
}

std::unique_ptr<TokenStore> open_token_store(std::string app, fs::path file) {
  if (auto store = secret_service_token_store(std::move(app))) return store;
  return file_token_store(std::move(file));
}

// ---------------------------------------------------------------- the account calls

namespace {

// An answer that is not JSON, such as an HTML error page, becomes a null value, so the status can
// still be reported.
Value body_as_json(const std::string& body) {
  auto v = quelt::json::parse(body);
  return v ? std::move(*v) : Value();
}

[[nodiscard]] std::expected<std::string, std::string> site_of(const AccountContext& ctx, const Value& settings) {
  return account_site(settings.find("accountSite"), ctx.built_in_site, ctx.loopback_http);
}

std::string host_name(const AccountContext& ctx) { return site_host(ctx.built_in_site); }

// Has three outcomes: an error when the store cannot be read, an empty optional when no token fits
// this site, or the token. The store comes first, and the settings are consulted only when it
// holds nothing.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> token_in(const AccountContext& ctx, const Value& settings,
                                                                std::string_view site) {
  auto stored = ctx.tokens->load();
  if (!stored) return std::unexpected(stored.error());
  if (*stored) {
    // A token is sent only back to the site that issued it.
    if ((*stored)->origin == site_origin(site)) return (*stored)->token;
    return std::optional<std::string>();
  }
  const Value* plain = settings.find("accountToken");
  if (!plain || !plain->is_string() || plain->as_string().empty()) return std::optional<std::string>();
  std::string token = plain->as_string();
  // An earlier version kept it in the settings file: move it into the store. When the
  // store refuses, the token still serves this call and stays where it was.
  if (ctx.tokens->save({site_origin(site), token})) (void)ctx.settings.drop_token();
  return token;
}

}  // namespace

std::string account_reply_json(const AccountReply& reply) {
  return quelt::json::to_string(Value::object({{"status", Value(static_cast<unsigned>(reply.status))}, {"body", reply.body}}));
}

// Both removals run before either result is looked at, so a failing store does not leave the
// account keys in the settings. If both fail, the store's error is the one returned.
std::expected<void, std::string> forget_account(const AccountContext& ctx) {
  auto erased = ctx.tokens->erase();
  auto forgotten = ctx.settings.forget();
  if (!erased) return erased;
  return forgotten;
}

// The steps run from settings to site to client to request, and the store is written only after a
// 2xx answer with a non-empty token. A failure before that leaves an earlier token as it was.
std::expected<void, std::string> exchange_code_for_token(const AccountContext& ctx, const std::string& code,
                                                         const std::string& verifier) {
  Value settings = ctx.settings.read();
  auto site = site_of(ctx, settings);
  if (!site) return std::unexpected(site.error());
  auto client = account_client(ctx.request_timeout);
  if (!client) return std::unexpected(client.error());
  std::string body = quelt::json::to_string(Value::object({{"code", Value(code)}, {"verifier", Value(verifier)}}));
  auto response = client->send({"POST", *site + "/api/token/", std::nullopt, body});
  if (!response) return std::unexpected(connection_error_message(response.error(), host_name(ctx)));
  Value answer = body_as_json(response->body);
  // The site's own "error" text goes to the user when it is a string; otherwise a fixed sentence
  // does.
  if (response->status < 200 || response->status > 299) {
    const Value* error = answer.find("error");
    if (error && error->is_string()) return std::unexpected(error->as_string());
    return std::unexpected(std::string("The site would not issue a token."));
  }
  const Value* token = answer.find("token");
  if (!token || !token->is_string() || token->as_string().empty())
    return std::unexpected(std::string("The site did not send a token."));
  // The token is bound to the site that was actually asked, which token_in compares on later
  // calls.
  if (auto saved = ctx.tokens->save({site_origin(*site), token->as_string()}); !saved) return saved;
  // The key is dropped only after the save succeeded, and the settings are not touched when it was
  // not there.
  if (settings.find("accountToken")) (void)ctx.settings.drop_token();  // the store holds it now
  return {};
}

std::expected<AccountReply, std::string> get_account_resource(const AccountContext& ctx, std::string_view path,
                                                              bool forget_on_401) {
  Value settings = ctx.settings.read();
  auto site = site_of(ctx, settings);
  // Without any token nothing is asked, whatever the site.
  if (!site) {
    // A refused address matters only to someone who holds a token, so signed-out users get the
    // empty reply instead of an error. If the store cannot be read, it is unknown whether a token
    // exists, and the site error is returned.
    auto stored = ctx.tokens->load();
    const Value* plain = settings.find("accountToken");
    bool none = stored && !*stored && !(plain && plain->is_string() && !plain->as_string().empty());
    if (none) return AccountReply{};
    return std::unexpected(site.error());
  }
  auto token = token_in(ctx, settings, *site);
  if (!token) return std::unexpected(token.error());
  if (!*token) return AccountReply{};
  auto client = account_client(ctx.request_timeout);
  if (!client) return std::unexpected(client.error());
  // The first star opens the expected and the second the optional; both were checked above.
  auto response = client->send({"GET", *site + std::string(path), **token, std::nullopt});
  if (!response) return std::unexpected(connection_error_message(response.error(), host_name(ctx)));
  AccountReply reply{response->status, body_as_json(response->body)};
  // The reply is built before forgetting, so the caller still sees the 401 and its body. If
  // forgetting fails, that error replaces the reply.
  if (forget_on_401 && response->status == 401)
    if (auto forgotten = forget_account(ctx); !forgotten) return std::unexpected(forgotten.error());
  return reply;
}

// The request has to come before the removal because it needs the token. A refused site, an
// unreadable store or a missing token just skips the request, and only the result of
// forget_account is returned. The time-out of its own keeps a silent site from holding up the
// sign-out.
std::expected<void, std::string> sign_out_account(const AccountContext& ctx) {
  Value settings = ctx.settings.read();
  if (auto site = site_of(ctx, settings)) {
    auto token = token_in(ctx, settings, *site);
    if (token && *token) {
      if (auto client = account_client(ctx.sign_out_timeout))
        (void)client->send({"POST", *site + "/api/sign-out/", **token, std::nullopt});  // offline or not, we forget
    }
  }
  return forget_account(ctx);
}

}  // namespace quelt::signin

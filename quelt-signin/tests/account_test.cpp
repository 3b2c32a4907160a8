/*
 * Checks which site addresses are accepted, how calls with a token behave, and how tokens are
 * stored. The address tests are plain function calls, while the AccountCalls tests run the real
 * HTTP code against a fake site in a child process. There a sign-in hashes a verifier into a
 * challenge, gets a code for it, exchanges the code and leaves the token in a file store. Settings
 * are a map in memory that the context reaches through callbacks. The fake site is shared by those
 * tests, so its mode and request log carry over from one to the next.
 */
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "account.hpp"
#include "fake_server.hpp"

namespace quelt::signin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quelt::json::Value;

// ---------------------------------------------------------------- the site

TEST(IsSecureSite, HttpsAnywhereAndPlainHttpOnlyToLoopbackWhenAllowed) {
  // The loopback host has to match as a whole: "127.0.0.1.example.org" and "localhostx" begin like
  // loopback names and are still refused. A colon without a port, a user part, a backslash, an
  // inner space and an upper-case scheme are refused too, whatever the flag says.
  struct Case {
    const char* address;
    bool with_loopback;  // tests and automation
    bool without;        // an ordinary run
  } cases[] = {
      {"https://www.example.org", true, true},
      {"  https://www.example.org/  ", true, true},
      {"http://localhost:8080", true, false},
      {"http://[::1]", true, false},
      {"http://127.0.0.1:5/api", true, false},
      {"http://localhost:", false, false},
      {"http://127.0.0.1.example.org", false, false},
      {"http://localhostx", false, false},
      {"HTTPS://www.example.org", false, false},
      {"https://user@www.example.org", false, false},
      {"https://", false, false},
      {"https://a\\b", false, false},
      {"https://a b", false, false},
      {"http://www.example.org", false, false},
      {"ftp://www.example.org", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_secure_site(c.address, true), c.with_loopback) << c.address;
    EXPECT_EQ(is_secure_site(c.address, false), c.without) << c.address;
  }
}

TEST(AccountSite, SettingTrimmedOrTheBuiltInSite) {
  const std::string built_in = "https://accounts.example.org";
  // Spaces and trailing slashes are trimmed before the test for emptiness, so "///" ends up empty
  // and falls back to the built-in site. A value that is not text, such as 5 or null, falls back
  // as well.
  struct Case {
    Value setting;
    std::string want;
  } cases[] = {
      {Value(" https://other.example.org/// "), "https://other.example.org"},
      {Value(""), built_in},
      {Value("   "), built_in},
      {Value("///"), built_in},
      {Value(5), built_in},
      {Value(), built_in},
  };
  for (const auto& c : cases) {
    auto site = account_site(&c.setting, built_in, false);
    ASSERT_TRUE(site) << site.error();
    EXPECT_EQ(*site, c.want);
  }
  // A null pointer means the setting is absent, which is a different input from a null Value but
  // gives the same result.
  EXPECT_EQ(account_site(nullptr, built_in, false).value_or(""), built_in);
  // An insecure address is an error and does not fall back to the built-in site. The flag is true
  // here to show that it opens plain http to loopback hosts and not to this one.
  Value plain("http://www.example.org");
  EXPECT_EQ(account_site(&plain, built_in, true).error(), "The account site is not a secure address, so nothing was sent.");
}

TEST(SiteOrigin, SchemeAndAuthorityLowerCased) {
  // The port belongs to the origin and the path does not; site_host below drops the port too, but
  // keeps the brackets of an IPv6 address.
  EXPECT_EQ(site_origin("https://WWW.Example.org:8443/a/b"), "https://www.example.org:8443");
  EXPECT_EQ(site_origin("http://127.0.0.1:9"), "http://127.0.0.1:9");
  EXPECT_EQ(site_host("https://www.example.org:8443/x"), "www.example.org");
  EXPECT_EQ(site_host("http://[::1]:80"), "[::1]");
}

// ---------------------------------------------------------------- the calls, against the fake site

std::string b64url(const unsigned char* data, std::size_t n) {
  // The URL-safe base64 alphabet, with "-" and "_" as its last two characters. No "=" padding is
  // written.
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  for (std::size_t i = 0; i < n; i += 3) {
    // Packs up to three bytes into 24 bits, with zeros for bytes past the end. The single byte
    // 0xFF gives 0xFF0000, whose top two groups of six bits are 63 and 48, so the output is "_w".
    unsigned v = data[i] << 16 | (i + 1 < n ? data[i + 1] << 8 : 0) | (i + 2 < n ? data[i + 2] : 0);
    out += abc[v >> 18 & 63];
    out += abc[v >> 12 & 63];
    // One byte left over yields two characters and two bytes yield three. A 32-byte digest is ten
    // full groups and two bytes, so 43 characters.
    if (i + 1 < n) out += abc[v >> 6 & 63];
    if (i + 2 < n) out += abc[v & 63];
  }
  return out;
}

// The S256 challenge of PKCE: the raw digest bytes are encoded, not their hex text.
std::string challenge_of(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return b64url(digest, sizeof digest);
}

// Settings held in memory, with the token store in a scratch folder.
class AccountCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.running()) GTEST_SKIP() << "python3 could not start the fake account site";
    // The process id and test name keep test processes that run side by side out of each other's
    // folders; a leftover folder of the same name is removed first.
    dir = fs::temp_directory_path() / ("quelt-signin-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The "account" folder is not created here, so the store has to make it, and its permissions
    // can be tested.
    store = file_token_store(dir / "account" / "token.json");
    settings["accountSite"] = Value(server.site());
    settings["accountState"] = Value::object({{"username", Value("ada")}});
    // Builds a new object from the map at each call, so a setting changed in the middle of a test
    // is seen by the next account call.
    ctx.settings.read = [this] {
      std::vector<quelt::json::Member> m;
      for (auto& [k, v] : settings) m.emplace_back(k, v);
      return Value::object(std::move(m));
    };
    // Erases the four account keys and nothing else; the 401 test relies on an unrelated key
    // surviving.
    ctx.settings.forget = [this]() -> std::expected<void, std::string> {
      for (auto k : {"accountToken", "accountState", "accountCache", "accountName"}) settings.erase(k);
      return {};
    };
    // Removes the token alone, so that moving it into the store leaves the rest of the account in
    // place.
    ctx.settings.drop_token = [this]() -> std::expected<void, std::string> {
      settings.erase("accountToken");
      return {};
    };
    // A borrowed pointer: the fixture's `store` owns the object and is declared before `ctx`, so
    // it outlives it.
    ctx.tokens = store.get();
    // No test here clears accountSite, so this address serves only to supply the host named in
    // error messages.
    ctx.built_in_site = "https://accounts.example.test";
    ctx.loopback_http = true;
    ctx.request_timeout = 10s;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs a whole sign-in and returns the token as the fake site lists it, not as the store holds
  // it, so a test can compare the two. The counter makes each verifier, and so each challenge,
  // different within a test.
  std::string sign_in() {
    std::string verifier = "v-" + std::to_string(++attempts) + "-0123456789abcdefghijklmnopqrstuvwxyz";
    auto code = quelt::json::parse(server.get("/test/code?challenge=" + challenge_of(verifier)));
    auto done = exchange_code_for_token(ctx, code->find("code")->as_string(), verifier);
    // ASSERT_TRUE cannot be used here, because it returns without a value and this function
    // returns a string.
    EXPECT_TRUE(done) << done.error();
    auto tokens = quelt::json::parse(server.get("/test/tokens"));
    return tokens->items().back().as_string();
  }
  // Counts over the whole log, which may hold requests of earlier tests, so compare the number
  // before and after a step and not with a fixed value.
  std::size_t requests_with_token() {
    auto log = quelt::json::parse(server.get("/test/log"));
    std::size_t n = 0;
    for (const auto& r : log->items()) n += r.find("auth")->as_bool();
    return n;
  }

  // One fake site for the tests of a process, started by the first that asks.
  static testing::FakeAccountServer& site() {
    static testing::FakeAccountServer one;
    return one;
  }
  // A mode set through this reference stays in force for later tests, so a test that changes it
  // sets "normal" again.
  testing::FakeAccountServer& server = site();
  fs::path dir;
  std::unique_ptr<TokenStore> store;
  std::map<std::string, Value> settings;
  AccountContext ctx;
  int attempts = 0;
};

TEST_F(AccountCalls, SignInStoresTheTokenOutsideTheSettingsAndWhoamiUsesIt) {
  std::string token = sign_in();
  EXPECT_EQ(settings.count("accountToken"), 0u);
  auto stored = store->load();
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->token, token);
  // The origin is saved next to the token; later calls use it to decide whether the token may be
  // sent.
  EXPECT_EQ((*stored)->origin, server.site());
  struct stat st {};
  ASSERT_EQ(::stat((dir / "account" / "token.json").c_str(), &st), 0);
  // The mask removes the file type bits and leaves the permissions: the file is for its owner
  // alone, and so is the folder checked below.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir / "account").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto who = get_whoami(ctx);
  ASSERT_TRUE(who) << who.error();
  EXPECT_EQ(who->status, 200);
  EXPECT_EQ(who->body.find("name")->as_string(), "Ada Lovelace");
  EXPECT_TRUE(account_reply_json(*who).starts_with(R"({"status":200,"body":{)"));
  auto where = get_destinations(ctx);
  ASSERT_TRUE(where);
  EXPECT_EQ(where->status, 200);
  EXPECT_EQ(where->body.find("destinations")->items().size(), 2u);
}

TEST_F(AccountCalls, ExchangeRefusalsAreTheSitesSentences) {
  server.set_mode("normal");
  // a verifier that does not match the challenge: the site's own error text
  auto code = quelt::json::parse(server.get("/test/code?challenge=" + challenge_of("right")));
  // The code was issued for the challenge of "right", so the hash of "wrong" cannot match it.
  auto wrong = exchange_code_for_token(ctx, code->find("code")->as_string(), "wrong");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "invalid_grant");
  // Where the reply offers no error text of its own to show, the caller gets a fixed sentence: one
  // for a failed status, another for a reply that cannot be read as a token.
  struct Case {
    const char* mode;
    const char* sentence;
  } cases[] = {
      {"error500", "The site would not issue a token."},
      {"malformed", "The site did not send a token."},
  };
  for (const auto& c : cases) {
    server.set_mode(c.mode);
    auto r = exchange_code_for_token(ctx, "c", "v");
    ASSERT_FALSE(r) << c.mode;
    EXPECT_EQ(r.error(), c.sentence) << c.mode;
  }
  server.set_mode("normal");
  // None of the three failed exchanges may leave a token behind.
  EXPECT_FALSE(store->load().value());
}

TEST_F(AccountCalls, WithoutATokenNothingIsAsked) {
  // The equality at the end also depends on reading the log not being logged itself.
  std::size_t before = quelt::json::parse(server.get("/test/log"))->items().size();
  auto who = get_whoami(ctx);
  ASSERT_TRUE(who);
  // Having no token is a successful result with status 0, not an error, so callers can tell it
  // from a failed request.
  EXPECT_EQ(account_reply_json(*who), R"({"status":0,"body":null})");
  EXPECT_EQ(get_destinations(ctx)->status, 0);
  EXPECT_EQ(quelt::json::parse(server.get("/test/log"))->items().size(), before);
}

TEST_F(AccountCalls, A401FromWhoamiForgetsTheAccountButNotFromDestinations) {
  sign_in();
  settings["accountCache"] = Value("x");
  settings["accountName"] = Value("Ada");
  // An unrelated setting, there to show that forgetting the account does not empty the settings.
  settings["uiTheme"] = Value("dark");
  server.set_mode("expired");
  // Destinations goes first because whoami's 401 removes the token, after which there would be
  // nothing left to send.
  auto where = get_destinations(ctx);
  ASSERT_TRUE(where);
  EXPECT_EQ(where->status, 401);
  EXPECT_TRUE(store->load().value());
  EXPECT_EQ(settings.count("accountName"), 1u);
  auto who = get_whoami(ctx);
  server.set_mode("normal");
  ASSERT_TRUE(who);
  EXPECT_EQ(who->status, 401);
  EXPECT_FALSE(store->load().value());
  for (auto k : {"accountToken", "accountState", "accountCache", "accountName"}) EXPECT_EQ(settings.count(k), 0u) << k;
  EXPECT_EQ(settings.count("uiTheme"), 1u);
  // With the token gone the answer changes from 401 to 0, the same as before any sign-in.
  EXPECT_EQ(get_whoami(ctx)->status, 0);
}

TEST_F(AccountCalls, BodiesThatAreNotJsonReadAsNull) {
  sign_in();
  server.set_mode("malformed");
  auto who = get_whoami(ctx);
  server.set_mode("normal");
  ASSERT_TRUE(who);
  // The status survives an unreadable body. The same mode makes a token exchange fail, since there
  // the body is what is needed.
  EXPECT_EQ(account_reply_json(*who), R"({"status":200,"body":null})");
}

TEST_F(AccountCalls, ATokenGoesOnlyToTheSiteThatIssuedIt) {
  sign_in();
  std::size_t sent = requests_with_token();
  // the same server under another name is another origin: a new sign-in is needed
  std::string port = server.site().substr(server.site().rfind(':'));
  settings["accountSite"] = Value("http://localhost" + port);
  auto who = get_whoami(ctx);
  ASSERT_TRUE(who);
  // A token of another origin counts as no token: status 0 and no error, unlike the insecure
  // address below.
  EXPECT_EQ(who->status, 0);
  EXPECT_EQ(requests_with_token(), sent);
  // a site that is not secure is refused before anything is sent
  settings["accountSite"] = Value("http://www.example.org");
  auto refused = get_whoami(ctx);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The account site is not a secure address, so nothing was sent.");
  EXPECT_EQ(requests_with_token(), sent);
  // plain http to loopback outside tests and automation is not secure either
  settings["accountSite"] = Value(server.site());
  // The address is again the one that issued the token, so the refusal can come only from this
  // flag.
  ctx.loopback_http = false;
  EXPECT_FALSE(get_whoami(ctx));
  EXPECT_EQ(requests_with_token(), sent);
}

TEST_F(AccountCalls, ATokenLeftInTheSettingsMovesIntoTheStore) {
  std::string token = sign_in();
  // Empties the store so that the settings hold the only copy, as the move requires.
  ASSERT_TRUE(store->erase());
  settings["accountToken"] = Value(token);
  auto who = get_whoami(ctx);
  ASSERT_TRUE(who);
  EXPECT_EQ(who->status, 200);
  // The token must leave the settings once it is stored, or two copies would remain.
  EXPECT_EQ(settings.count("accountToken"), 0u);
  auto stored = store->load();
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->token, token);
}

TEST_F(AccountCalls, SignOutTellsTheSiteAndForgetsEvenOffline) {
  std::string token = sign_in();
  ASSERT_TRUE(sign_out_account(ctx));
  EXPECT_FALSE(store->load().value());
  EXPECT_EQ(settings.count("accountState"), 0u);
  // the site no longer accepts that token
  auto log = quelt::json::parse(server.get("/test/log"));
  EXPECT_EQ(log->items().back().find("path")->as_string(), "/api/sign-out/");

  // offline: a site nobody listens on
  sign_in();
  settings["accountSite"] = Value("http://127.0.0.1:9");
  // The token from sign_in belongs to the fake's origin and would be passed over here, so one is
  // saved for the unreachable address to make sign-out attempt the call.
  ASSERT_TRUE(store->save({"http://127.0.0.1:9", "tok"}));
  ASSERT_TRUE(sign_out_account(ctx));
  EXPECT_FALSE(store->load().value());
  // Had the token survived, this would be a connection error and not status 0.
  EXPECT_EQ(get_whoami(ctx)->status, 0);
}

TEST_F(AccountCalls, TimeoutsAndUnreachableSitesNameTheBuiltInHost) {
  sign_in();
  server.set_mode("slow");
  // Shortened after sign_in, so that the sign-in itself still has the ten seconds from SetUp.
  ctx.request_timeout = 1s;
  auto slow = get_destinations(ctx);
  server.set_mode("normal");
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error(), "accounts.example.test took too long to answer.");
  settings["accountSite"] = Value("http://127.0.0.1:9");
  ASSERT_TRUE(store->save({"http://127.0.0.1:9", "tok"}));
  auto away = get_whoami(ctx);
  ASSERT_FALSE(away);
  EXPECT_EQ(away.error(), "Could not reach accounts.example.test.");
}

TEST(IsTimeoutError, TellsATimeOutFromAnUnreachableSite) {
  // This test has a server of its own, stopped when it returns, so the slow mode needs no reset.
  testing::FakeAccountServer server;
  if (!server.running()) GTEST_SKIP() << "python3 could not start the fake account site";
  server.set_mode("slow");
  auto slow = HttpClient(500ms).send({"GET", server.site() + "/api/whoami/", std::nullopt, std::nullopt});
  ASSERT_FALSE(slow);
  EXPECT_TRUE(is_timeout_error(slow.error()));
  // A refused connection fails well before the five seconds, which separates it from a time-out.
  auto refused = HttpClient(5s).send({"GET", "http://127.0.0.1:9/", std::nullopt, std::nullopt});
  ASSERT_FALSE(refused);
  EXPECT_FALSE(is_timeout_error(refused.error()));
  EXPECT_EQ(connection_error_message(slow.error(), "h"), "h took too long to answer.");
  EXPECT_EQ(connection_error_message(refused.error(), "h"), "Could not reach h.");
}

// ---------------------------------------------------------------- the stores

TEST(FileTokenStore, RoundTripAndEraseTwice) {
  fs::path dir = fs::temp_directory_path() / ("quelt-signin-store-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  auto store = file_token_store(dir / "account" / "token.json");
  // An absent file is a successful load without a token; value() would throw if load returned an
  // error.
  EXPECT_FALSE(store->load().value());
  ASSERT_TRUE(store->save({"https://a.example", "secret"}));
  auto back = store->load();
  ASSERT_TRUE(back && *back);
  EXPECT_EQ((*back)->token, "secret");
  EXPECT_NE(store->where().find((dir / "account" / "token.json").string()), std::string::npos);
  EXPECT_TRUE(store->erase());
  // Erasing what is already gone succeeds, so callers need not look first.
  EXPECT_TRUE(store->erase());
  EXPECT_FALSE(store->load().value());
  // a damaged file holds no token
  { std::ofstream(dir / "account" / "token.json") << "{\"token\":"; }
  // Damaged content reads like an absent token and not like an error, so a new sign-in can follow.
  EXPECT_FALSE(store->load().value());
  fs::remove_all(dir);
}

// Runs for real under tests/with_keyring.sh (a keyring daemon of its own); elsewhere
// skipped, since no Secret Service answers.
TEST(SecretServiceStore, KeepsTheTokenInTheKeyring) {
  auto store = secret_service_token_store("tavlen-test");
  if (!store) {
    // With this variable set, a missing keyring fails the test, so a run meant to cover the
    // keyring cannot pass by skipping.
    if (std::getenv("TAVLEN_EXPECT_KEYRING")) FAIL() << "the keyring daemon did not answer on the session bus";
    GTEST_SKIP() << "no Secret Service on this session bus";
  }
  EXPECT_EQ(store->where(), "the desktop's keyring");
  // The keyring can outlive the process, so an entry left by an earlier run is cleared first.
  ASSERT_TRUE(store->erase());
  EXPECT_FALSE(store->load().value());
  auto saved = store->save({"https://a.example", "secret-1"});
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_TRUE(store->save({"https://a.example", "secret-2"}));  // replaces, not adds
  auto back = store->load();
  ASSERT_TRUE(back && *back) << (back ? "" : back.error());
  EXPECT_EQ((*back)->token, "secret-2");
  EXPECT_EQ((*back)->origin, "https://a.example");
  ASSERT_TRUE(store->erase());
  EXPECT_FALSE(store->load().value());
  // the chooser takes the keyring when it answers
  EXPECT_EQ(open_token_store("tavlen-test", "/nonexistent/x")->where(), "the desktop's keyring");
}

TEST(OpenTokenStore, FallsBackToTheFileWithoutASessionBus) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied because the pointer from getenv may no longer be valid after unsetenv.
  std::string kept = bus ? bus : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  auto store = open_token_store("tavlen-test", "/tmp/x/account/token.json");
  if (bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
  // Checked after the variable is restored, so a failure here does not affect later tests.
  EXPECT_EQ(store->where(), "a private file, /tmp/x/account/token.json");
}

}  // namespace
}  // namespace quelt::signin

/*
 * Drives the account commands by name, as a page would, against real loopback listeners and a fake
 * account site. Each test builds an `AccountWindow` with its own folders, services and command
 * table, so no sign-in state passes between tests. Where a command waits for the browser, it runs
 * on a second thread while the test thread plays the browser. The later tests follow a token from
 * the exchange to its file and check that it shows up nowhere else.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "src/account_commands.hpp"
#include "src/dispatch.hpp"
#include "src/settings.hpp"
#include "src/tests/store_fixture.hpp"

#define TAVLEN_FAKE_ACCOUNT_SERVER TAVLEN_SOURCE_DIR "/quelt-signin/tests/fake_account_server.py"
#include "quelt-signin/tests/fake_server.hpp"

namespace tavlen {
namespace {

using namespace store_testing;
using namespace std::chrono_literals;
namespace signin = quelt::signin;

// Member order matters: `app` is built from paths inside `dir`, and members are destroyed in
// reverse, so the folder outlives what uses it.
struct AccountWindow {
  TempDir dir;
  FakeApp app{dir / "config", dir / "data"};
  Services services;
  BodyTable bodies;
  AccountWindow() {
    // The services go in before any call, because the command bodies can reach their state only
    // through the context's `Services`.
    services.put(std::make_shared<PendingSignIn>());
    services.put(std::make_shared<AccountTokens>(signin::file_token_store(dir / "data" / "account" / "token.json")));
    add_account_bodies(bodies);
  }
  Reply call(std::string_view name, std::string_view body = "{}") {
    CallContext ctx{&app, "main", &services};
    auto r = run_command(bodies, name, body, false, ctx);
    // Two layers of failure are flattened here: an unregistered name becomes the error "<no
    // body>", while a body's own error passes through unchanged.
    if (!r) return std::unexpected(std::string("<no body>"));
    return *r;
  }
};

// A browser visiting the listener.
std::string visit(std::uint16_t port, const std::string& path_and_query) {
  auto r = signin::HttpClient(5s).send({"GET", "http://127.0.0.1:" + std::to_string(port) + path_and_query, std::nullopt, std::nullopt});
  // Both outcomes become one string, so a test can look for page text or for "no answer" in the
  // same way.
  return r ? r->body : "no answer: " + r.error().text;
}

TEST(SignInCommands, AwaitWithoutBeginAndCancelWithoutListener) {
  AccountWindow w;
  EXPECT_EQ(w.call("await_sign_in").error(), "the sign-in was not started");
  // Cancelling with nothing open is a success, so a page may cancel without knowing the state.
  EXPECT_EQ(w.call("cancel_sign_in").value(), "null");
  // cancel drops an opened listener: nobody can visit it and nobody can await it
  auto port = w.call("begin_sign_in");
  ASSERT_TRUE(port) << port.error();
  EXPECT_EQ(w.call("cancel_sign_in").value(), "null");
  // The reply to begin is the port as plain digits, hence stoi before the visit.
  EXPECT_NE(visit(static_cast<std::uint16_t>(std::stoi(*port)), "/").find("no answer"), std::string::npos);
  EXPECT_EQ(w.call("await_sign_in").error(), "the sign-in was not started");
}

TEST(SignInCommands, ASecondBeginClosesTheFirstListener) {
  AccountWindow w;
  auto first = std::stoi(w.call("begin_sign_in").value());
  auto second = std::stoi(w.call("begin_sign_in").value());
  // The first port must be dead before the second is used, which shows that begin replaces the
  // listener instead of adding one.
  EXPECT_NE(visit(static_cast<std::uint16_t>(first), "/").find("no answer"), std::string::npos);
  // The await has to run beside the visit: its reply is the code and state that the visit below
  // delivers.
  auto wait = std::async(std::launch::async, [&] { return w.call("await_sign_in", R"({"expect":"s1"})"); });
  EXPECT_NE(visit(static_cast<std::uint16_t>(second), "/callback?code=c&state=s1").find("You are signed in"), std::string::npos);
  EXPECT_EQ(wait.get().value(), R"({"code":"c","state":"s1","error":null})");
}

TEST(SignInCommands, APoisonedLockRefusesAllThree) {
  AccountWindow w;
  auto pending = w.services.get<PendingSignIn>();
  try {
    // The slot is still held when the exception leaves this block. The lock notes that, and later
    // users get an error instead of a state that may be half changed.
    auto slot = pending->listener.lock();
    throw std::runtime_error("failed inside");
  } catch (const std::runtime_error&) {
    // the failure the lock remembers
  }
  for (auto name : {"begin_sign_in", "await_sign_in", "cancel_sign_in"})
    EXPECT_EQ(w.call(name).error(), "poisoned lock: another task failed inside") << name;
}

// The variable counts only as "1" once surrounding blanks are removed, so "true" and "01" do not.
// The last case shows that a marker decides on its own, even when the variable says "0".
TEST(UpdateFacts, PackageManagedFromTheVariableOrAMarker) {
  TempDir root;
  struct Case {
    const char* variable;
    const char* marker;
    bool want;
  } cases[] = {
      {" 1 ", nullptr, true},        {"1", nullptr, true},
      {"true", nullptr, false},      {"01", nullptr, false},
      {nullptr, nullptr, false},     {nullptr, "usr/share/morsund/package-managed", true},
      {"0", "etc/morsund/package-managed", true},
  };
  for (const auto& c : cases) {
    EnvVar v("MORSUND_PACKAGE_MANAGED", c.variable);
    // Both trees are cleared for each case, or the marker of an earlier case would make a later
    // one true.
    fs::remove_all(root / "usr");
    fs::remove_all(root / "etc");
    if (c.marker) fs::create_directories(root / c.marker);  // a folder counts as well as a file
    EXPECT_EQ(package_managed(root.path()), c.want) << (c.variable ? c.variable : "unset") << " " << (c.marker ? c.marker : "");
  }
}

TEST(UpdateFacts, WithoutAnUpdateKeyThisCopyDoesNotReplaceItself) {
  AccountWindow w;
  // Asked before the variable is set, so the refusal does not come from this test's own package
  // setting.
  EXPECT_EQ(w.call("can_update_in_place").value(), "false");
  EnvVar v("MORSUND_PACKAGE_MANAGED", "1");
  EXPECT_EQ(w.call("package_managed").value(), "true");
}

// The whole road through the commands against the fake account site: the token never
// reaches settings.json nor a reply.
TEST(AccountCommands, SignInWhoamiAndSignOutKeepTheTokenOutOfSettingsAndReplies) {
  signin::testing::FakeAccountServer server;
  if (!server.running()) GTEST_SKIP() << "python3 could not start the fake account site";
  // The fake site listens on loopback, which must be allowed explicitly. The switch reaches beyond
  // this window, so the test turns it off again at its end.
  allow_loopback_account_sites(true);
  AccountWindow w;
  fs::create_directories(w.dir / "config");
  // The site is stored with a trailing slash here and without one in the next test, so both
  // spellings are exercised. "uiTheme" is there to show that signing out leaves other settings
  // alone.
  put(w.dir / "config" / "settings.json", R"({"accountSite":")" + server.site() + R"(/","uiTheme":"dark"})");

  auto port = static_cast<std::uint16_t>(std::stoi(w.call("begin_sign_in").value()));
  auto wait = std::async(std::launch::async, [&] { return w.call("await_sign_in", R"({"expect":"mine"})"); });
  auto code = quelt::json::parse(server.get("/test/code?challenge=47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU"));
  std::string c = code->find("code")->as_string();
  // another attempt's callback is answered and ignored
  EXPECT_NE(visit(port, "/callback?code=stolen&state=theirs").find("Sign-in stopped"), std::string::npos);
  EXPECT_NE(visit(port, "/callback?code=" + c + "&state=mine").find("You are signed in"), std::string::npos);
  EXPECT_EQ(wait.get().value(), R"({"code":")" + c + R"(","state":"mine","error":null})");

  // the verifier whose SHA-256 is the challenge above is the empty text
  auto exchanged = w.call("account_exchange", R"({"code":")" + c + R"(","verifier":""})");
  ASSERT_TRUE(exchanged) << exchanged.error();
  // The fake site lists the tokens it issued; the last one belongs to the exchange just made.
  std::string token = quelt::json::parse(server.get("/test/tokens"))->items().back().as_string();
  auto who = w.call("account_whoami");
  ASSERT_TRUE(who) << who.error();
  EXPECT_NE(who->find(R"("name":"Ada Lovelace")"), std::string::npos);
  EXPECT_NE(who->find(R"("store":"a private file, )"), std::string::npos);
  auto where = w.call("account_destinations");
  ASSERT_TRUE(where);
  EXPECT_NE(where->find("Reading room"), std::string::npos);
  for (const auto& text : {slurp(w.dir / "config" / "settings.json"), *who, *where}) EXPECT_EQ(text.find(token), std::string::npos);
  // The token must be found here, which also shows that the searches above looked for the right
  // text.
  EXPECT_NE(slurp(w.dir / "data" / "account" / "token.json").find(token), std::string::npos);

  EXPECT_EQ(w.call("account_sign_out").value(), "null");
  EXPECT_FALSE(fs::exists(w.dir / "data" / "account" / "token.json"));
  EXPECT_NE(slurp(w.dir / "config" / "settings.json").find("uiTheme"), std::string::npos);
  // Without a token the command still succeeds as a call, and reports status 0 inside its reply.
  EXPECT_NE(w.call("account_whoami").value().find(R"("status":0)"), std::string::npos);
  allow_loopback_account_sites(false);
}

TEST(AccountCommands, ATokenInAnOldSettingsFileMovesOutOfIt) {
  signin::testing::FakeAccountServer server;
  if (!server.running()) GTEST_SKIP() << "python3 could not start the fake account site";
  allow_loopback_account_sites(true);
  AccountWindow w;
  // a token the site issued, left in settings.json by an earlier version
  auto code = quelt::json::parse(server.get("/test/code?challenge=47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU"));
  fs::create_directories(w.dir / "config");
  put(w.dir / "config" / "settings.json", R"({"accountSite":")" + server.site() + R"("})");
  // A real exchange is needed first, because the site answers 200 only to a token it issued.
  ASSERT_TRUE(w.call("account_exchange", R"({"code":")" + code->find("code")->as_string() + R"(","verifier":""})"));
  std::string token = quelt::json::parse(server.get("/test/tokens"))->items().back().as_string();
  // Removing the token file leaves settings.json as the only place the next call can find the
  // token.
  fs::remove(w.dir / "data" / "account" / "token.json");
  put(w.dir / "config" / "settings.json", R"({"accountSite":")" + server.site() + R"(","accountToken":")" + token + R"("})");

  // This one call both uses the old token and moves it, so the checks below cover the reply and
  // the two files.
  auto who = w.call("account_whoami");
  ASSERT_TRUE(who);
  EXPECT_NE(who->find(R"("status":200)"), std::string::npos);
  EXPECT_EQ(slurp(w.dir / "config" / "settings.json").find("accountToken"), std::string::npos);
  EXPECT_NE(slurp(w.dir / "data" / "account" / "token.json").find(token), std::string::npos);
  // the page cannot read it through the settings commands either
  EXPECT_FALSE(setting_readable("accountToken"));
  allow_loopback_account_sites(false);
}

}  // namespace
}  // namespace tavlen

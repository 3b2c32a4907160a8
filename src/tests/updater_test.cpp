/*
 * Runs the updater against an HTTP server on the loopback address and with signing keys generated
 * on the spot, so feed, package and signature are all under the test's control. StandInFeed
 * answers from a table of routes on its own thread and counts the requests; SigningKey produces
 * the key text and signatures that feed_at() and the cases hand to the updater. The tests follow
 * an update from the feed check through download, signature check and replacement of the program,
 * then cover version order, the in-place command and the refusal of server requests during a
 * conversion.
 */
#include "src/updater.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

#include "src/account_commands.hpp"
#include "src/command.hpp"
#include "src/conversion_mode.hpp"
#include "src/dispatch.hpp"
#include "src/tests/store_fixture.hpp"

using namespace tavlen;
using namespace tavlen::store_testing;
namespace fs = std::filesystem;

namespace {

// EVP_EncodeBlock writes 4 characters for each started group of 3 bytes and then a NUL, which the
// extra byte holds and the resize drops. For 5 bytes the buffer has 9 characters and the result 8.
std::string b64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// A minisign key made for the test: its public key text and signatures in minisign's form.
struct SigningKey {
  // Must start as null: EVP_PKEY_keygen then allocates the key, which this object owns and frees
  // in its destructor.
  EVP_PKEY* key = nullptr;
  std::string id;  // 8 bytes
  explicit SigningKey(std::string key_id) : id(std::move(key_id)) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
  }
  ~SigningKey() { EVP_PKEY_free(key); }
  std::string raw_public() const {
    std::string pk(32, '\0');
    // In and out: the buffer's size going in, the bytes written coming back. An Ed25519 public key
    // has 32 bytes, its signature 64.
    size_t n = 32;
    EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(pk.data()), &n);
    return pk;
  }
  std::string sign_raw(std::string_view message) const {
    std::string sig(64, '\0');
    size_t n = 64;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The digest is null because Ed25519 does its own hashing and takes the message in one call.
    // Prehashing, where wanted, is done by signature() beforehand.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &n, reinterpret_cast<const unsigned char*>(message.data()),
                   message.size());
    EVP_MD_CTX_free(ctx);
    return sig;
  }
  std::string public_text() const {
    // Base64 twice: the inner line holds 2 bytes of algorithm, 8 of id and 32 of key, 42 bytes as
    // 56 characters, and the outer layer wraps both lines of text. The number in the comment line
    // is fixed and does not follow id.
    return b64("untrusted comment: minisign public key 0102030405060708\n" + b64("Ed" + id + raw_public()) + "\n");
  }
  // The base64 of a signature file; "ED" signs the BLAKE2b-512 of the bytes.
  std::string signature(std::string_view bytes, bool prehashed = true, std::string comment = "timestamp:1700000000",
                        std::string shown = "") const {
    // The bytes to be signed: the whole file in the legacy form, or its 64-byte digest in the
    // prehashed one. The two-letter tag below must agree, as it tells the verifier which form to
    // compute.
    std::string message(bytes);
    if (prehashed) {
      unsigned char d[64];
      unsigned int n = 0;
      EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_blake2b512(), nullptr);
      message.assign(reinterpret_cast<char*>(d), n);
    }
    const std::string sig = sign_raw(message);
    // The second signature covers the first one followed by the trusted comment, which ties the
    // comment to the file. Passing a different text as shown gives a file whose comment was
    // altered after signing.
    const std::string global = sign_raw(sig + comment);
    return b64("untrusted comment: signature from minisign secret key\n" + b64((prehashed ? "ED" : "Ed") + id + sig) +
               "\ntrusted comment: " + (shown.empty() ? comment : shown) + "\n" + b64(global) + "\n");
  }
};

// A stand-in update feed on 127.0.0.1: each path answers a status and a body; a declared
// length above the body's cuts the answer short.
class StandInFeed {
 public:
  struct Route {
    int status = 200;
    std::string body;
    std::size_t declared = 0;  // 0: the body's own length
  };
  // Shared with the serving thread without a lock. serve() copies the route before it answers, so
  // a test sets routes before a request or after the previous answer has arrived, not during one.
  std::map<std::string, Route> routes;
  // Atomic because the serving thread counts while the test reads. The count rises before the
  // answer is sent, so a client that has its answer is already included.
  std::atomic<int> requests{0};

  StandInFeed() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The port was left at 0, so the system picked a free one at bind; getsockname tells which,
    // and origin() builds the address from it.
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 8);
    // Started last, when the socket is listening and the port is known.
    thread_ = std::thread([this] { serve(); });
  }
  ~StandInFeed() {
    // The order matters: the flag is set, shutdown wakes the thread out of a blocked accept, and
    // join waits for serve() to return before the members it uses are destroyed.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buf[4096];
      // A request may arrive in pieces, so reading goes on to the blank line that ends the
      // headers. No request body is expected.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      ++requests;
      // Takes the path from between the first two spaces: in "GET /p HTTP/1.1" they are at 3 and
      // 6, so 2 characters from index 4 give /p. Without a space the path is empty.
      const auto sp = request.find(' '), sp2 = request.find(' ', sp + 1);
      const std::string path = sp == std::string::npos ? "" : request.substr(sp + 1, sp2 - sp - 1);
      auto it = routes.find(path);
      // A path without a route answers 404, which is how a request to an unexpected address shows
      // up in the tests.
      Route r = it == routes.end() ? Route{404, "", 0} : it->second;
      std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nConnection: close\r\n";
      // A 204 has neither length nor body. With a declared length above the body's, the connection
      // closes early and the client is left short of the promised bytes.
      if (r.status != 204) head += "Content-Length: " + std::to_string(r.declared ? r.declared : r.body.size()) + "\r\n";
      std::string out = head + "\r\n" + (r.status == 204 ? "" : r.body);
      ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Gives a port that nobody listens on: the system assigns a free one, and the socket is closed
// without ever listening, so a connection there is refused.
std::uint16_t closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// The endpoint keeps its placeholders for the updater to fill in. Against a StandInFeed, a route
// is found only if they become linux, x86_64 and 0.8.1.
UpdateFeed feed_at(const std::string& origin, const std::string& key) {
  UpdateFeed f;
  f.endpoint = origin + "/updates/tavlen/{{target}}/{{arch}}/{{current_version}}";
  f.pubkey = key;
  f.current_version = "0.8.1";
  f.connect_timeout = std::chrono::milliseconds(3000);
  f.timeout = std::chrono::milliseconds(10000);
  return f;
}

}  // namespace

TEST(Updater, TheFeedIsAskedForThisSystemAndVersion) {
  StandInFeed feed;
  SigningKey key("KEYID-01");
  const std::string path = "/updates/tavlen/linux/x86_64/0.8.1";
  struct Case {
    const char* name;
    StandInFeed::Route answer;
    std::optional<std::string> version;  // the update offered
    std::string error;
  };
  // Three outcomes are told apart: an update, no update, and an error. A 204 and a version that is
  // not newer are both successes without an update, and the offered version keeps its spelling, as
  // in v1.0.0.
  const Case cases[] = {
      {"newer", {200, R"({"version":"0.9.0","url":"http://127.0.0.1/p","signature":"c2ln"})"}, "0.9.0", ""},
      {"platforms", {200, R"({"version":"v1.0.0","platforms":{"linux-x86_64":{"url":"https://x/p","signature":"s"}}})"}, "v1.0.0", ""},
      {"no package for this system", {200, R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://x/p"}}})"}, {},
       "version 1.0.0 has no package for this system"},
      {"nothing newer", {204, ""}, {}, ""},
      {"the same version", {200, R"({"version":"0.8.1","url":"https://x/p"})"}, {}, ""},
      {"an older version", {200, R"({"version":"0.7.9","url":"https://x/p"})"}, {}, ""},
      {"not an update", {200, "<html>"}, {}, "127.0.0.1 gave an answer that is not an update"},
      {"a server error", {500, "down"}, {}, "127.0.0.1 answered 500 for the update check"},
  };
  for (const auto& c : cases) {
    feed.routes[path] = c.answer;
    auto r = check_update_feed(feed_at(feed.origin(), key.public_text()));
    if (!c.error.empty()) {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(r) << c.name << ": " << r.error();
    // Two layers: r says whether the check succeeded, and the optional inside says whether there
    // is an update.
    ASSERT_EQ(r->has_value(), c.version.has_value()) << c.name;
    if (c.version) {
      EXPECT_EQ((*r)->version, *c.version) << c.name;
    }
  }
  // Unreachable, and addresses no update comes from: nothing is asked.
  auto gone = check_update_feed(feed_at("http://127.0.0.1:" + std::to_string(closed_port()), ""));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "could not reach 127.0.0.1");
  for (const char* origin : {"http://example.org", "http://127.0.0.10", "file://", "ftp://127.0.0.1"}) {
    auto r = check_update_feed(feed_at(origin, ""));
    ASSERT_FALSE(r) << origin;
    EXPECT_TRUE(r.error().ends_with(" is not a place updates come from")) << r.error();
  }
}

// The package is checked against the configured key before anything is written; only a
// good one takes the program's place, with the program's mode.
TEST(Updater, OnlyAPackageSignedWithTheConfiguredKeyReplacesTheProgram) {
  StandInFeed feed;
  // same_id carries the id of the configured key but is a different key pair, so it gets past the
  // comparison of ids and has to fail on the signature itself.
  SigningKey key("KEYID-01"), other("KEYID-02"), same_id("KEYID-01");
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x7f
  // escape. The package has 100021 bytes.
  const std::string package = "\x7f" "ELF the new program " + std::string(100000, 'x');
  feed.routes["/p"] = {200, package};
  // Sends 5000 bytes but declares the full length, so the download ends early.
  feed.routes["/cut"] = {200, package.substr(0, 5000), package.size()};
  struct Case {
    const char* name;
    std::string path;
    std::string signature;
    std::string key;
    std::string error;  // empty: installed
  };
  const Case cases[] = {
      {"good, prehashed", "/p", key.signature(package), key.public_text(), ""},
      {"good, legacy", "/p", key.signature(package, false), key.public_text(), ""},
      {"unsigned", "/p", "", key.public_text(), "the update carries no signature, so it was not installed"},
      {"not a signature", "/p", b64("hello"), key.public_text(), "the update carries no signature, so it was not installed"},
      {"another key", "/p", other.signature(package), key.public_text(),
       "the update is signed with another key than this copy trusts, so it was not installed"},
      {"another key under the same id", "/p", same_id.signature(package), key.public_text(),
       "the update's signature does not match what was downloaded, so it was not installed"},
      {"signed other bytes", "/p", key.signature(package + "!"), key.public_text(),
       "the update's signature does not match what was downloaded, so it was not installed"},
      {"truncated download", "/cut", key.signature(package), key.public_text(), "the update package from 127.0.0.1 was cut short"},
      {"no key configured", "/p", key.signature(package), "", "no key to check updates with is set, so this copy installs none"},
      {"missing package", "/none", key.signature(package), key.public_text(), "127.0.0.1 answered 404 for the update package"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path program = dir / "tavlen";
    put(program, "the old program");
    // An uncommon mode, so that finding it again after the update shows it was carried over and is
    // not just a default.
    fs::permissions(program, fs::perms(0750));
    const int before = feed.requests;
    std::uint64_t last = 0, length = 0;
    bool backwards = false;
    // Records the last report and whether the received count ever fell; after a good install both
    // numbers must equal the package's size.
    auto progress = [&](std::uint64_t received, std::uint64_t total) {
      backwards = backwards || received < last;
      last = received;
      length = total;
    };
    auto r = install_update({"0.9.0", feed.origin() + c.path, c.signature}, feed_at(feed.origin(), c.key), program, progress);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << c.name << ": " << r.error();
      EXPECT_EQ(slurp(program), package) << c.name;
      EXPECT_EQ(last, package.size()) << c.name;
      EXPECT_EQ(length, package.size()) << c.name;
      EXPECT_FALSE(backwards) << c.name;
      EXPECT_EQ(static_cast<int>(fs::status(program).permissions()) & 0777, 0750) << c.name;
    } else {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error(), c.error) << c.name;
      EXPECT_EQ(slurp(program), "the old program") << c.name;
    }
    // Nothing is left beside the program.
    int entries = 0;
    // The directory is new for each case, so one entry means the program alone; a leftover
    // temporary file would make it two.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1) << c.name;
    // Without a key or a signature nothing is downloaded at all.
    if (c.key.empty() || c.signature.empty()) {
      EXPECT_EQ(feed.requests, before) << c.name;
    }
  }
  // A trusted comment changed after signing is refused.
  auto changed = verify_update_signature(package, key.signature(package, true, "timestamp:1", "timestamp:2"), key.public_text());
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(), "the update's signature does not match what was downloaded, so it was not installed");
  // The same custom comment passes when it is shown as signed, so the refusal above comes from the
  // change and not from the comment's text.
  EXPECT_TRUE(verify_update_signature(package, key.signature(package, true, "timestamp:1", "timestamp:1"), key.public_text()));
}

// Parts compare as numbers, so 0.8.10 is newer than 0.8.9 although it sorts lower as text. A
// leading v is ignored, a pre-release ranks below its release, and a version with a part that is
// not a number, or an empty one, is not newer.
TEST(Updater, VersionsCompareByTheirNumbers) {
  struct Case {
    const char* a;
    const char* b;
    bool newer;
  } cases[] = {
      {"0.9.0", "0.8.1", true},   {"0.8.10", "0.8.9", true}, {"0.8.1", "0.8.1", false},  {"0.8.0", "0.8.1", false},
      {"1.0", "0.8.1", true},     {"v0.9.0", "0.8.1", true}, {"0.9.0-beta", "0.9.0", false}, {"0.9.0", "0.9.0-beta", true},
      {"0.9.x", "0.8.1", false}, {"", "0.8.1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(version_newer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(Updater, ThisCopyUpdatesInPlaceOnlyWithAKeyAndNoPackageManager) {
  TempDir dir;
  FakeApp app{dir / "config", dir / "data"};
  Services services;
  BodyTable bodies;
  add_account_bodies(bodies);
  auto call = [&] {
    CallContext ctx{&app, "main", &services};
    return run_command(bodies, "can_update_in_place", "{}", false, ctx)->value();
  };
  // Keeps a value from the surrounding environment out of the test; each case below sets its own.
  EnvVar unmanaged("MORSUND_PACKAGE_MANAGED", nullptr);
  SigningKey key("KEYID-01");
  fs::create_directories(dir / "config");
  struct Case {
    const char* settings;
    const char* managed;
    const char* want;
  };
  // Base64 needs no JSON escaping, so the key can be pasted in. The cases keep pointers into this
  // string, so it must outlive them.
  const std::string with_key = R"({"updateKey":")" + key.public_text() + R"("})";
  const Case cases[] = {
      {"{}", nullptr, "false"},
      {R"({"updateKey":"not a key"})", nullptr, "false"},
      {with_key.c_str(), nullptr, "true"},  // the test program's own folder is writable
      {with_key.c_str(), "1", "false"},
  };
  for (const auto& c : cases) {
    // The same app and services serve all cases, so the command has to read the settings again at
    // each call.
    put(dir / "config" / "settings.json", c.settings);
    EnvVar managed("MORSUND_PACKAGE_MANAGED", c.managed);
    EXPECT_EQ(call(), c.want) << c.settings << " managed " << (c.managed ? c.managed : "no");
  }
  EXPECT_TRUE(can_replace_program(running_program()));
  EXPECT_FALSE(can_replace_program(dir / "absent"));
}

// A conversion run asks nothing of any server: the update feed, the dictionary site and the
// account are refused before any request, while the other commands run as ever. Checked in a
// child, as the run's flag is never cleared.
TEST(Updater, AConversionRunAsksNothingOfAnyServer) {
  StandInFeed feed;
  feed.routes["/updates/tavlen/linux/x86_64/0.8.1"] = {200, R"({"version":"0.9.0","url":"http://127.0.0.1/p","signature":"c2ln"})"};
  const std::string origin = feed.origin();
  // Only the calling thread exists in the child, but the parent's server still listens, so a
  // request made by the child would be answered and counted there.
  pid_t pid = ::fork();
  if (pid == 0) {
    set_conversion_mode();
    // One bit for each kind of failure, passed back as the exit status, since a failed expectation
    // in the child would not reach the parent's test result.
    int faults = 0;
    auto check = check_update_feed(feed_at(origin, ""));
    if (check || check.error() != kNoServerInConversion) faults |= 1;
    // No key is set either, which outside a conversion gives an error of its own; the expected
    // sentence shows that the conversion is checked first.
    auto install = install_update({"0.9.0", origin + "/p", "c2ln"}, feed_at(origin, ""), "/nonexistent/tavlen");
    if (install || install.error() != kNoServerInConversion) faults |= 2;
    BodyTable bodies;
    int reached = 0;
    const char* server[] = {"spell_languages", "spell_download", "begin_sign_in", "await_sign_in",
                            "account_exchange", "account_whoami", "account_destinations", "account_sign_out"};
    // These bodies only count their runs, so a command that gets past the refusal shows up without
    // any network.
    for (const char* name : server) bodies.add(name, [&reached](const Args&, CallContext&) -> Reply { ++reached; return "null"; });
    bodies.add("package_managed", [&reached](const Args&, CallContext&) -> Reply { return "false"; });
    Services services;
    for (const auto& c : command_table()) {
      if (!bodies.find(c.name)) continue;
      CallContext ctx{nullptr, "main", &services};
      auto r = run_command(bodies, c.name, R"({"code":"en_US","verifier":"v","refresh":true})", false, ctx);
      // A refusal is a reply that was given and holds the conversion sentence. It must occur
      // exactly where the table sets asks_server; package_managed is the opposite case, which has
      // to run.
      const bool refused = r && !*r && r->error() == kNoServerInConversion;
      if (refused != c.asks_server) faults |= 4;
    }
    // _exit then skips the destructors: the child's copy of feed would otherwise join a thread
    // that the fork did not bring along.
    if (reached != 0) faults |= 8;
    ::_exit(faults);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal has no exit status to read, so this comes before the bits are
  // looked at.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: feed checked, 2: update fetched, 4: a command's refusal, 8: a server body ran";
  EXPECT_EQ(feed.requests.load(), 0);
  // Outside a conversion the same feed is asked.
  EXPECT_TRUE(check_update_feed(feed_at(origin, "")));
  // The parent's flag was never set, and the one request counted shows that the zero above was not
  // due to a dead server.
  EXPECT_EQ(feed.requests.load(), 1);
  // Ties the table to the eight names listed above: a new command marked asks_server fails here
  // until it is added to that list.
  int servers = 0;
  for (const auto& c : command_table()) servers += c.asks_server;
  EXPECT_EQ(servers, 8);
}

/*
 * Tests the loopback listener from both ends: the parsing of a request line, the reply page, and
 * the wait over real sockets. In the wait tests a listener is opened, its port is noted, and the
 * listener is moved into a wait on another thread while the test plays the browser through
 * `visit`. What the browser reads back and what the wait returns are checked separately, since a
 * visit can be answered without ending the wait. The deadline test runs the wait on its own
 * thread, as nobody connects.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "lib.hpp"

namespace quelt::signin {
namespace {

using namespace std::chrono_literals;

struct ParseCase {
  const char* line;
  Callback want;
};

TEST(ParseRedirectRequest, ReadsTheQueryOfTheRequestTarget) {
  // In "a%2Bb+c%zz" the escape gives a plus, the bare plus gives a space, and "%zz" stays as it is
  // because it is not hex. "%ff" decodes to a byte that is not UTF-8 and becomes U+FFFD, the bytes
  // EF BF BD. An empty "code=" is a present, empty text, unlike a missing key.
  const ParseCase cases[] = {
      {"GET /callback?code=abc&state=xyz HTTP/1.1", {"abc", "xyz", std::nullopt}},
      {"GET /callback?error=access_denied&state=xyz HTTP/1.1", {std::nullopt, "xyz", "access_denied"}},
      {"GET /callback?code=a%2Bb+c%zz HTTP/1.1", {"a+b c%zz", std::nullopt, std::nullopt}},
      {"GET /callback?code=%e2%82%ac%C3%A9 HTTP/1.1", {"\u20ac\u00e9", std::nullopt, std::nullopt}},
      {"GET /callback?code=%ff HTTP/1.1", {"\xEF\xBF\xBD", std::nullopt, std::nullopt}},
      {"GET /callback?code=%4 HTTP/1.1", {"%4", std::nullopt, std::nullopt}},
      // a repeated key replaces the earlier value; pieces without "=" and other keys are ignored
      {"GET /x?code=1&code=2&flag&other=3 HTTP/1.1", {"2", std::nullopt, std::nullopt}},
      // keys are compared undecoded
      {"GET /x?co%64e=1 HTTP/1.1", {}},
      // runs of white space, also Unicode white space, are one separator
      {"GET \t  /cb?state=s\u00a0HTTP/1.1", {std::nullopt, "s", std::nullopt}},
      {"GET /callback HTTP/1.1", {}},
      {"GET", {}},
      {"", {}},
      {"GET /?code= HTTP/1.1", {"", std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_redirect_request(c.line), c.want) << c.line;
}

TEST(ParseRedirectRequest, CallbackJsonKeepsTheKeyOrderAndNulls) {
  // The quote inside the code must come out escaped, or the JSON would end early.
  EXPECT_EQ(callback_json({"a\"b", std::nullopt, "e"}), R"({"code":"a\"b","state":null,"error":"e"})");
}

TEST(BrowserReply, IsOneHtmlLineWithItsLength) {
  for (bool signed_in : {true, false}) {
    std::string reply = browser_reply(signed_in);
    auto split = reply.find("\r\n\r\n");
    ASSERT_NE(split, std::string::npos);
    // The four skipped characters are the blank line's "\r\n\r\n"; the body has to start right
    // after them for the length check to hold.
    std::string head = reply.substr(0, split), body = reply.substr(split + 4);
    EXPECT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"));
    EXPECT_NE(head.find("Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close"), std::string::npos);
    EXPECT_TRUE(body.starts_with("<!doctype html><html><head><meta charset=\"utf-8\"><title>"));
    EXPECT_EQ(body.find('\n'), std::string::npos);
    EXPECT_NE(body.find(signed_in ? "<h1>You are signed in</h1><p>You can close this tab and go back to where you started.</p>"
                                  : "<h1>Sign-in stopped</h1><p>Nothing was shared. You can close this tab.</p>"),
              std::string::npos);
  }
}

// ---------------------------------------------------------------- the wait

// A client of the listener: connects, sends `request` (nothing when empty), reads the answer.
std::string visit(std::uint16_t port, const std::string& request, bool keep_silent = false) {
  // Returns "no connection" when the connect fails and an empty text when the listener drops the
  // connection unanswered, so tests can tell the two apart.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return "no connection";
  }
  // The odd "(void)!" silences the warning about an unused write result.
  if (!request.empty()) (void)!::write(fd, request.data(), request.size());
  // Longer than the 200ms read timeout of quick(), so the listener gives up while this side is
  // still connected.
  if (keep_silent) std::this_thread::sleep_for(400ms);
  std::string answer;
  char buf[4096];
  // Reads until the listener closes its end or the read fails, so a visit returns only when the
  // listener is done with it.
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return answer;
}

// Short limits keep the tests fast, and the five-second deadline ends a wait whose callback never
// arrives.
WaitOptions quick(std::optional<std::string> expect = std::nullopt) {
  WaitOptions o;
  o.deadline = 5s;
  o.poll = 10ms;
  o.read_timeout = 200ms;
  o.expect_state = std::move(expect);
  return o;
}

TEST(WaitForRedirect, StrayRequestsAnsweredAndTheWaitGoesOnUntilTheCallback) {
  auto listener = listen_for_redirect();
  ASSERT_TRUE(listener) << listener.error();
  // Read before the listener is moved into the wait.
  const std::uint16_t port = listener->port();
  EXPECT_GT(port, 0);
  // The wait blocks, so it needs its own thread; std::launch::async rules out a deferred run,
  // which would not start until get(). The lambda is mutable because it moves its captured
  // listener on.
  auto wait = std::async(std::launch::async, [l = std::move(*listener)]() mutable { return wait_for_redirect(std::move(l), quick("xyz")); });

  // a stray request for another path, a query with only a state, a callback for another
  // attempt: each gets the stopped page and ends nothing
  for (const char* stray : {"GET /favicon.ico HTTP/1.1\r\n\r\n", "GET /callback?state=xyz HTTP/1.1\r\n\r\n",
                            "GET /callback?code=theirs&state=other HTTP/1.1\r\n\r\n",
                            "GET /callback?error=access_denied HTTP/1.1\r\n\r\n"}) {
    // Each answer also shows that the wait outlived the visit before it. The last request has an
    // error but no state, which does not satisfy the expected "xyz".
    std::string answer = visit(port, stray);
    EXPECT_NE(answer.find("Sign-in stopped"), std::string::npos) << stray;
  }
  // a connection that sends nothing, and one that sends a line that is not UTF-8, are dropped
  EXPECT_EQ(visit(port, "", true), "");
  // These are raw bytes in the line, unlike the escaped "%ff" of the parse test, which is replaced
  // and accepted.
  EXPECT_EQ(visit(port, "GET /callback?code=\xff\xfe&state=xyz HTTP/1.1\r\n\r\n"), "");
  // A zero wait only asks whether the result is ready: the matching state in the dropped line must
  // not have ended the wait.
  EXPECT_EQ(wait.wait_for(0ms), std::future_status::timeout);

  std::string answer = visit(port, "GET /callback?code=abc&state=xyz HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_NE(answer.find("You are signed in"), std::string::npos);
  auto result = wait.get();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, (Callback{"abc", "xyz", std::nullopt}));
  // the listener is closed once the wait ends
  EXPECT_EQ(visit(port, "GET / HTTP/1.1\r\n\r\n"), "no connection");
}

TEST(WaitForRedirect, WithoutAnExpectedStateTheFirstCodeOrErrorEndsTheWait) {
  struct Case {
    const char* request;
    Callback want;
    const char* page;
  } cases[] = {
      {"GET /callback?error=access_denied&state=xyz HTTP/1.1\r\n\r\n", {std::nullopt, "xyz", "access_denied"}, "Sign-in stopped"},
      {"GET /callback?code=abc HTTP/1.1\r\n\r\n", {"abc", std::nullopt, std::nullopt}, "You are signed in"},
  };
  // A refusal by the account site is still a successful wait: the error arrives as a field of the
  // Callback, and only the page differs.
  for (const auto& c : cases) {
    auto listener = listen_for_redirect();
    ASSERT_TRUE(listener);
    std::uint16_t port = listener->port();
    auto wait = std::async(std::launch::async, [l = std::move(*listener)]() mutable { return wait_for_redirect(std::move(l), quick()); });
    EXPECT_NE(visit(port, c.request).find(c.page), std::string::npos);
    auto result = wait.get();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, c.want);
  }
}

TEST(WaitForRedirect, EndsAtTheDeadlineSayingNothingChanged) {
  auto listener = listen_for_redirect();
  ASSERT_TRUE(listener);
  WaitOptions o = quick();
  o.deadline = 150ms;
  // A steady clock is not moved by changes of the system time. Only the lower bound is checked, so
  // a slow machine cannot fail the test.
  auto started = std::chrono::steady_clock::now();
  auto result = wait_for_redirect(std::move(*listener), o);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Sign-in timed out. Nothing was changed.");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms);
}

TEST(WaitForRedirect, TheDefaultsAreTheSignInLimits) {
  WaitOptions o;
  EXPECT_EQ(o.deadline, 300s);
  EXPECT_EQ(o.poll, 120ms);
  EXPECT_EQ(o.read_timeout, 5s);
}

TEST(ListenForRedirect, EachListenerHasItsOwnPortOnLoopback) {
  // Both listeners are open at the same time, so the system cannot give them the same port.
  auto a = listen_for_redirect(), b = listen_for_redirect();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->port(), b->port());
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  // Asks the system for the address really bound, which would show a listener open to other
  // interfaces.
  ASSERT_EQ(::getsockname(a->fd(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
  EXPECT_EQ(ntohl(addr.sin_addr.s_addr), INADDR_LOOPBACK);
  // Kept before the close, to try the same port again afterwards.
  std::uint16_t port = a->port();
  a->close();
  EXPECT_EQ(visit(port, "GET / HTTP/1.1\r\n\r\n"), "no connection");
}

}  // namespace
}  // namespace quelt::signin

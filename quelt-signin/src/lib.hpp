// The loopback listener of a sign-in: the browser comes back to 127.0.0.1 with a
// one-time code, and this module reads that one request line and answers it.
//
// The listener is a plain socket owned by `Listener`; a wait takes it over and closes
// it however the wait ends. Nothing here knows the account site or the token.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quelt::signin {

// What the browser's request carried: each field text, or absent.
struct Callback {
  std::optional<std::string> code;
  std::optional<std::string> state;
  std::optional<std::string> error;
  bool operator==(const Callback&) const = default;
};

// {"code":..,"state":..,"error":..} in this order, null for an absent field.
std::string callback_json(const Callback& callback);

// A listening TCP socket on 127.0.0.1; closed when it goes.
class Listener {
 public:
  Listener() = default;
  explicit Listener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
  Listener(Listener&& o) noexcept;
  Listener& operator=(Listener&& o) noexcept;
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener() { close(); }

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  std::uint16_t port() const { return port_; }
  void close();
  // Gives up the socket without closing it.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A non-blocking listener on 127.0.0.1 at a port the system picks. Errors:
// "Could not listen: {}", "Could not read the port: {}", "Could not set the listener: {}".
[[nodiscard]] std::expected<Listener, std::string> listen_for_redirect();

struct WaitOptions {
  std::chrono::milliseconds deadline{300'000};    // the whole wait
  std::chrono::milliseconds poll{120};            // between looks for a connection
  std::chrono::milliseconds read_timeout{5'000};  // for one request line
  // The attempt's state when the caller knows it: a callback carrying another state
  // is answered with the stopped page and the wait goes on.
  std::optional<std::string> expect_state;
};

// Waits for the first request that carries a code or an error (and, with
// `expect_state`, that state) and answers every request with a small page.
// A connection that sends nothing readable is dropped and the wait goes on.
// Errors: "Sign-in timed out. Nothing was changed.", "Could not accept: {}".
[[nodiscard]] std::expected<Callback, std::string> wait_for_redirect(Listener listener, const WaitOptions& options = {});

// The fields of a request line's query ("GET /callback?code=..&state=.. HTTP/1.1").
Callback parse_redirect_request(std::string_view line);

// The whole HTTP reply the browser gets: the signed-in page or the stopped page.
std::string browser_reply(bool signed_in);

}  // namespace quelt::signin

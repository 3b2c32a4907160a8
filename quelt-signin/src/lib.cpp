/*
 * Receives the browser's redirect at the end of a sign-in on a temporary loopback port.
 * listen_for_redirect opens the socket, and wait_for_redirect takes it over, accepting one
 * connection at a time until a request carries a code or an error with the expected state, or the
 * deadline passes. Each request line is read with a limit, split and percent-decoded into a
 * Callback, and the browser gets a small page in return. Listener and Connection each own one
 * descriptor and close it when they go.
 */
#include "lib.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "quelt-container/src/utf8.hpp"
#include "quelt-json/src/json.hpp"

namespace quelt::signin {

namespace {

std::string system_reason(int err) { return std::strerror(err); }

// One accepted connection, closed when it goes.
class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  // A copy would close the same descriptor a second time, perhaps after the system had given its
  // number to another file.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

constexpr std::size_t kMaxRequestLine = 8192;

// The first line of the request, at most 8,192 bytes; none when the peer sent nothing
// readable before the time-out or closed at once.
std::optional<std::string> read_request_line(int fd, std::chrono::milliseconds timeout) {
  // Blocking with a read time-out; failures to set either leave the defaults.
  int flags = ::fcntl(fd, F_GETFL);
  // Blocking mode is needed for the receive time-out to apply; a non-blocking socket would return
  // at once with EAGAIN.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  timeval tv{};
  // The time-out is split into seconds and microseconds: 1,500 ms becomes 1 s and 500,000 µs.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

  std::string line;
  char buffer[kMaxRequestLine];
  while (line.size() < kMaxRequestLine) {
    // Asks only for what is left of the limit, so the line never grows past 8,192 bytes however
    // the data is split up.
    ssize_t n = ::recv(fd, buffer, kMaxRequestLine - line.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;  // time-out or a broken connection
    // The peer has finished sending; what came before, even without a newline, is still used
    // below.
    if (n == 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
    if (auto end = line.find('\n'); end != std::string::npos) {
      // The "\r" of an HTTP line ending stays, and request_target later treats it as white space.
      line.resize(end);
      break;
    }
  }
  // The later steps look for white space as UTF-8 sequences, so text that is not valid UTF-8 is
  // turned away here.
  if (line.empty() || !quelt::container::is_valid_utf8(line)) return std::nullopt;
  return line;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL turns
    // a closed connection into an error instead of a SIGPIPE, which by default ends the process.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the browser went away: nothing is left to tell it
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The length of the white-space character at the start of `s` (UTF-8), or 0.
std::size_t white_space_at(std::string_view s) {
  // Reads the first byte unconditionally, so the text must not be empty; both loops in
  // request_target check that first.
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && s.size() >= 2) {
    unsigned char d = static_cast<unsigned char>(s[1]);
    return d == 0x85 || d == 0xA0 ? 2 : 0;
  }
  if (s.size() < 3) return 0;
  unsigned char d = static_cast<unsigned char>(s[1]), e = static_cast<unsigned char>(s[2]);
  if (c == 0xE1 && d == 0x9A && e == 0x80) return 3;                 // U+1680
  // Covers U+2000 to U+200A, U+2028, U+2029 and U+202F, which share their first two bytes.
  if (c == 0xE2 && d == 0x80 && ((e >= 0x80 && e <= 0x8A) || e == 0xA8 || e == 0xA9 || e == 0xAF)) return 3;
  if (c == 0xE2 && d == 0x81 && e == 0x9F) return 3;                 // U+205F
  if (c == 0xE3 && d == 0x80 && e == 0x80) return 3;                 // U+3000
  return 0;
}

// The second white-space-separated piece of the line.
std::optional<std::string_view> request_target(std::string_view line) {
  // For "GET /?code=a HTTP/1.1" the first piece is "GET" and the second, "/?code=a", is returned
  // as a view into the line.
  int piece = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size()) {
      std::size_t w = white_space_at(line.substr(i));
      if (!w) break;
      i += w;
    }
    if (i >= line.size()) break;
    // The piece then grows byte by byte. In valid UTF-8 a continuation byte never equals the first
    // byte of a white-space character, so no character is cut in half.
    std::size_t start = i;
    while (i < line.size() && !white_space_at(line.substr(i))) ++i;
    if (++piece == 2) return line.substr(start, i - start);
  }
  return std::nullopt;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "a%20b+c" becomes "a b c", while an incomplete or wrong escape such as "%2" or "%zz" stays as
// written.
std::string decode_query_value(std::string_view v) {
  std::string bytes;
  bytes.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '+') {
      bytes += ' ';
    } else if (v[i] == '%' && i + 2 < v.size() && hex_digit(v[i + 1]) >= 0 && hex_digit(v[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_digit(v[i + 1]) * 16 + hex_digit(v[i + 2]));
      i += 2;
    } else {
      bytes += v[i];
    }
  }
  // The UTF-8 repair has to wait until all bytes are decoded, because one character can span
  // several escapes: "%C3%A9" is a single letter.
  return quelt::container::utf8_lossy(bytes);
}

// Both texts go into the markup unescaped, so they must be valid HTML already; browser_reply
// passes fixed sentences. Text from the request must not be passed here as it is.
std::string page(std::string_view heading, std::string_view text) {
  std::string html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>";
  html += heading;
  html +=
      "</title><style>body{font-family:system-ui,sans-serif;display:flex;align-items:center;justify-content:center;"
      "height:100vh;margin:0;background:#f6f7f9;color:#16181d}div{text-align:center}h1{font-size:20px;margin:0 0 8px}"
      "p{color:#6b7488;margin:0}</style></head><body><div><h1>";
  html += heading;
  html += "</h1><p>";
  html += text;
  html += "</p></div></body></html>";
  return html;
}

void write_optional(const std::optional<std::string>& v, std::string& out) {
  if (v)
    quelt::json::write_string(*v, out);
  else
    out += "null";
}

}  // namespace

// An absent value is written as null and so differs from an empty one: a lone code "abc" gives
// {"code":"abc","state":null,"error":null}.
std::string callback_json(const Callback& callback) {
  std::string out = "{\"code\":";
  write_optional(callback.code, out);
  out += ",\"state\":";
  write_optional(callback.state, out);
  out += ",\"error\":";
  write_optional(callback.error, out);
  out += '}';
  return out;
}

// The source is left with -1, so its own close does nothing and the socket has a single owner.
Listener::Listener(Listener&& o) noexcept : fd_(std::exchange(o.fd_, -1)), port_(o.port_) {}

Listener& Listener::operator=(Listener&& o) noexcept {
  if (this != &o) {
    // The socket held so far is closed before the new one is taken, or it would leak; the
    // self-check keeps an object from closing its own.
    close();
    fd_ = std::exchange(o.fd_, -1);
    port_ = o.port_;
  }
  return *this;
}

void Listener::close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

std::expected<Listener, std::string> listen_for_redirect() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected("Could not listen: " + system_reason(errno));
  Listener listener(fd, 0);  // closes the socket on every failure below
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname reads back below.
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0)
    return std::unexpected("Could not listen: " + system_reason(errno));
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return std::unexpected("Could not read the port: " + system_reason(errno));
  // Without non-blocking mode, accept would wait for a connection and wait_for_redirect could not
  // notice its deadline.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
    return std::unexpected("Could not set the listener: " + system_reason(errno));
  // release hands the descriptor to a second Listener that knows the port, so the first one no
  // longer closes it.
  return Listener(listener.release(), ntohs(address.sin_port));
}

// Takes the listener by value, so the port is closed on return, whether with a callback or an
// error.
std::expected<Callback, std::string> wait_for_redirect(Listener listener, const WaitOptions& options) {
  // The steady clock keeps the deadline right when the system time is changed meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + options.deadline;
  for (;;) {
    if (std::chrono::steady_clock::now() >= deadline)
      return std::unexpected(std::string("Sign-in timed out. Nothing was changed."));
    int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // No connection waiting, an interrupted call and a peer that left before being accepted are
      // all passing states; other errors end the wait.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
        std::this_thread::sleep_for(options.poll);
        continue;
      }
      return std::unexpected("Could not accept: " + system_reason(errno));
    }
    Connection connection(fd);
    // A connection that sends nothing readable is not the browser: drop it and go on.
    auto line = read_request_line(fd, options.read_timeout);
    if (!line) continue;
    Callback callback = parse_redirect_request(*line);
    bool carries = callback.code || callback.error;
    // Without an expected state any request that carries a code or error is taken; with one, a
    // missing or different state does not match.
    bool ours = !options.expect_state || callback.state == options.expect_state;
    // Browsers also ask for things like "/favicon.ico", so such a request gets a page but does not
    // end the wait.
    if (!carries || !ours) {
      write_all(fd, browser_reply(false));
      continue;
    }
    // The page is sent before returning, while the connection is still open. An error counts as a
    // result too, but shows the "stopped" page.
    write_all(fd, browser_reply(callback.code.has_value()));
    return callback;
  }
}

// A line without a target or a "?" gives an empty Callback, which wait_for_redirect treats as not
// the redirect.
Callback parse_redirect_request(std::string_view line) {
  Callback out;
  auto target = request_target(line);
  if (!target) return out;
  auto mark = target->find('?');
  if (mark == std::string_view::npos) return out;
  std::string_view query = target->substr(mark + 1);
  while (true) {
    auto amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    // Pieces without "=" are skipped, as are unknown names. Names are compared undecoded, and a
    // repeated name keeps its last value: "code=a&code=b" gives "b".
    if (auto eq = piece.find('='); eq != std::string_view::npos) {
      std::string_view key = piece.substr(0, eq);
      std::string value = decode_query_value(piece.substr(eq + 1));
      if (key == "code")
        out.code = std::move(value);
      else if (key == "state")
        out.state = std::move(value);
      else if (key == "error")
        out.error = std::move(value);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

std::string browser_reply(bool signed_in) {
  std::string body = signed_in ? page("You are signed in", "You can close this tab and go back to where you started.")
                               : page("Sign-in stopped", "Nothing was shared. You can close this tab.");
  std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  // The length is counted in bytes, as HTTP requires, and must be taken from the finished page.
  reply += std::to_string(body.size());
  reply += "\r\nConnection: close\r\n\r\n";
  reply += body;
  return reply;
}

}  // namespace quelt::signin

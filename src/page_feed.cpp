/*
 * Sends a page over a socket in two parts, holding back the second until a shared counter moves or
 * a time limit passes. One thread raises the counter through the gate while the feeding thread
 * sleeps on its condition variable. The count to wait past must be read before the awaited answer
 * can be noted, or the feed sits out the whole limit.
 */
#include "page_feed.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tavlen {

std::size_t page_head_end(std::string_view html) {
  constexpr std::string_view kEnd = "</script>";
  std::size_t end = html.find(kEnd);
  if (end == std::string_view::npos) return std::string_view::npos;
  std::size_t body = html.find("<body");
  if (body != std::string_view::npos && body < end) return std::string_view::npos;
  return end + kEnd.size();
}

void ReplyGate::note_reply() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++replies_;
  }
  changed_.notify_all();
}

std::uint64_t ReplyGate::replies() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return replies_;
}

bool ReplyGate::wait_past(std::uint64_t seen, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is tested before sleeping, so an answer noted since `seen` was read returns at
  // once.
  return changed_.wait_for(lock, limit, [&] { return replies_ > seen; });
}

ReplyGate& page_reply_gate() {
  // Never destroyed: a feed may still wait on it while the process ends.
  static auto* gate = new ReplyGate;
  return *gate;
}

namespace {

bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // One send may take only part of the data; the loop goes on from there.
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void feed_page(int fd, std::string page, std::size_t cut, const ReplyGate& gate, std::uint64_t seen,
               std::chrono::milliseconds limit) {
  if (cut > page.size()) cut = page.size();
  // When the reader is already gone the wait is skipped, but the socket is still closed.
  if (send_all(fd, page.data(), cut)) {
    gate.wait_past(seen, limit);
    send_all(fd, page.data() + cut, page.size() - cut);
  }
  ::close(fd);
}

}  // namespace tavlen

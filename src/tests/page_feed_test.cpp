/*
 * Checks where a page's HTML is split into a head and a rest, and how a thread sends the two parts
 * over a socket. The feed tests run feed_page on a thread of its own with one end of a socket
 * pair, while the test holds or closes the other. The gate's reply count is read as the thread is
 * made, so only replies noted after that release the rest.
 */
#include "page_feed.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace tavlen {
namespace {

using namespace std::chrono_literals;

TEST(PageHead, EndsAfterTheFirstScriptBeforeTheBody) {
  struct Row {
    const char* html;
    std::size_t end;
  };
  const std::string head = "<html><head><script src=\"a.js\"></script>";
  // An end of 18 is 8 characters of opening tag, 1 of content and 9 of closing tag; npos means no
  // script comes before the body.
  const Row rows[] = {
      {"<html><head><script src=\"a.js\"></script><link rel=stylesheet href=b.css></head><body><script "
       "src=c.js></script></body>",
       head.size()},
      {"<html><head><title>x</title></head><body><script src=c.js></script></body>", std::string::npos},
      {"<html><head></head><body>no scripts</body>", std::string::npos},
      {"<script>1</script>", 18},
  };
  for (const Row& row : rows) EXPECT_EQ(page_head_end(row.html), row.end) << row.html;
}

// What the reader has within `wait`, without blocking past it.
std::string read_for(int fd, std::chrono::milliseconds wait) {
  std::string got;
  auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Worked out afresh each turn, so `wait` bounds the whole read and not each poll.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left <= 0ms) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(left.count())) <= 0) break;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, std::size_t(n));
  }
  return got;
}

TEST(PageFeed, TheRestWaitsForAnAnswerAfterTheRequest) {
  ReplyGate gate;
  gate.note_reply();  // an answer to an earlier page: does not count
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::thread feed(feed_page, fds[1], std::string("HEAD|rest of the page"), 5, std::cref(gate), gate.replies(), 10s);
  // The split at 5 falls after the bar. The 10 s limit cannot pass within 150 ms, so only a reply
  // could release more.
  EXPECT_EQ(read_for(fds[0], 150ms), "HEAD|");
  gate.note_reply();
  EXPECT_EQ(read_for(fds[0], 2s), "rest of the page");
  feed.join();
  char c;
  EXPECT_EQ(read(fds[0], &c, 1), 0) << "the feed closes its end";
  close(fds[0]);
}

TEST(PageFeed, TheRestComesAfterTheLimitWithNoAnswer) {
  ReplyGate gate;
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto start = std::chrono::steady_clock::now();
  std::thread feed(feed_page, fds[1], std::string("HEAD|rest"), 5, std::cref(gate), gate.replies(), 50ms);
  EXPECT_EQ(read_for(fds[0], 3s), "HEAD|rest");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  feed.join();
  close(fds[0]);
}

TEST(PageFeed, AReaderThatGoesAwayEndsTheFeed) {
  ReplyGate gate;
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  close(fds[0]);
  // A page far larger than the socket holds: writing to a closed reader must fail, not raise SIGPIPE.
  std::thread feed(feed_page, fds[1], std::string(8 << 20, 'x'), 4 << 20, std::cref(gate), gate.replies(), 10ms);
  feed.join();
  SUCCEED();
}

}  // namespace
}  // namespace tavlen

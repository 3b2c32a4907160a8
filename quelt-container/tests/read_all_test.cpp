// Whole-file reads: to the end across many pieces, the limit's edge, interrupted reads.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "read_all.hpp"
#include "test_files.hpp"

using namespace quelt::container;

namespace {

// A failed open passes -1 on, which read_all reports as EBADF. The error is held in the result
// before close runs, so close cannot overwrite it through errno.
std::expected<std::string, int> read_file(const std::filesystem::path& p, std::uint64_t limit) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  auto out = read_all(fd, limit);
  ::close(fd);
  return out;
}

// Does nothing, but must exist: the default action of SIGUSR1 ends the process, and an ignored
// signal would not interrupt the read.
void on_signal(int) {}

}  // namespace

TEST(ReadAll, ReadsToTheEndWithinTheLimitAndRefusesOneByteMore) {
  quelt::test::ScratchDir dir;
  const std::string big(200000, 'x');  // several reads of the 64 KiB buffer
  const struct {
    std::string bytes;
    std::uint64_t limit;
    bool ok;
  } cases[] = {
      {"", 0, true},
      {"abc", 3, true},
      {"abcd", 3, false},
      {big, big.size(), true},
      {big, big.size() - 1, false},
      {big, UINT64_MAX, true},
  };
  for (const auto& c : cases) {
    quelt::test::write_bytes(dir.path() / "f", c.bytes);
    auto got = read_file(dir.path() / "f", c.limit);
    EXPECT_EQ(got.has_value(), c.ok) << c.bytes.size() << " bytes, limit " << c.limit;
    if (got) {
      EXPECT_EQ(*got, c.bytes);
    } else {
      EXPECT_EQ(got.error(), EFBIG);
    }
  }
}

TEST(ReadAll, AFailedReadIsTheSystemsErrno) {
  auto got = read_all(-1);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), EBADF);
  quelt::test::ScratchDir dir;
  // A folder opens for reading without trouble; it is the read itself that fails.
  const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  auto folder = read_all(fd);
  ::close(fd);
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error(), EISDIR);
}

// A signal that lands while the read waits interrupts it (no SA_RESTART): the read goes on.
TEST(ReadAll, AnInterruptedReadIsTriedAgain) {
  struct sigaction action{}, before{};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &before), 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // Taken here because inside the lambda it would name the writer thread.
  const pthread_t reader = ::pthread_self();
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Closing the write end afterwards is what lets read_all see the end and return.
    EXPECT_EQ(::write(pipe_fds[1], "late", 4), 4);
    ::close(pipe_fds[1]);
  });
  auto got = read_all(pipe_fds[0]);
  // Joined before the old action is restored, so the signal cannot arrive under it. The assertions
  // come last, since an early return would skip this cleanup.
  writer.join();
  ::close(pipe_fds[0]);
  ::sigaction(SIGUSR1, &before, nullptr);
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(*got, "late");
}

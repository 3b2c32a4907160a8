/*
 * Replaces real files in a scratch folder and looks at what is left on disk: the target's bytes
 * and mode, its links, and files ending in .tmp. A typical test puts an old file in place, writes,
 * then checks the outcome and the folder. Temporary names are made of the target's name, the pid
 * and a counter, so a test that wants a name to be taken reads the counter first and plants its
 * file just ahead of it. Failure tests compare the whole message and check that the old bytes are
 * still there.
 */
#include "atomic_write.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "test_files.hpp"

using namespace quelt::container;
namespace fs = std::filesystem;
using quelt::test::read_bytes;
using quelt::test::ScratchDir;
using quelt::test::write_bytes;

namespace {

// The permission bits with setuid, setgid and sticky, but not the file type. stat follows links,
// so a link gives the mode of the file behind it.
mode_t mode_of(const fs::path& p) {
  struct stat st{};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// The umask call gives the old mask only by setting a new one, so this sets 0 and puts the old one
// back. Between the two calls a file created by another thread would get no mask, so call it while
// no other thread creates files.
mode_t current_umask() {
  mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

// Looks at the last extension and not at the pid, so temporaries of other processes count too.
// Subfolders are not searched.
std::vector<std::string> temporary_files(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".tmp") out.push_back(e.path().filename());
  }
  return out;
}

}  // namespace

TEST(AtomicWrite, TemporaryNameIsTargetPidCounter) {
  EXPECT_EQ(temporary_name("Report.qtvn", 7), "Report.qtvn." + std::to_string(::getpid()) + "-7.tmp");
}

struct ModeCase {
  const char* what;
  std::optional<mode_t> existing;  // mode of the old file, none for a new file
  // Passed on as AtomicOptions::mode. When set it wins over the old file's mode, as in the case
  // that turns 0644 into 0600.
  std::optional<mode_t> asked;
  mode_t expected;                 // 0 = 0666 less the umask
};

TEST(AtomicWrite, PermissionsFollowTheOldFileOrTheAskedMode) {
  const ModeCase cases[] = {
      {"new file, usual umask", std::nullopt, std::nullopt, 0},
      {"private document stays private", 0600, std::nullopt, 0600},
      {"shared document stays shared", 0664, std::nullopt, 0664},
      {"new secret store", std::nullopt, 0600, 0600},
      {"secret store that was readable", 0644, 0600, 0600},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path target = dir.path() / "doc.qtvn";
    // The case before left its file here, and its mode would be carried over into a case that
    // needs a new file.
    fs::remove(target);
    if (c.existing) {
      // The mode is set with chmod, which the umask does not touch, so 0664 stays 0664 whatever
      // mask the tests run under.
      write_bytes(target, "old");
      ::chmod(target.c_str(), *c.existing);
    }
    AtomicOptions options;
    options.mode = c.asked;
    ASSERT_TRUE(write_file_atomically(target, "new bytes", options).has_value());
    EXPECT_EQ(read_bytes(target), "new bytes");
    // With a umask of 022 the new file is expected at 0666 & ~022 = 0644; a mode in the table is
    // compared as it stands.
    EXPECT_EQ(mode_of(target), c.expected ? c.expected : (0666 & ~current_umask()));
    EXPECT_TRUE(temporary_files(dir.path()).empty());
  }
}

TEST(AtomicWrite, SymlinkStaysALinkAndItsRealFileIsReplaced) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "real");
  fs::create_directories(dir.path() / "links");
  fs::path real = dir.path() / "real" / "doc.qtvn";
  write_bytes(real, "old");
  ::chmod(real.c_str(), 0600);
  fs::path link = dir.path() / "links" / "doc.qtvn";
  fs::create_symlink("../real/doc.qtvn", link);  // relative to the link's own folder
  fs::path link2 = dir.path() / "links" / "again.qtvn";
  fs::create_symlink(link, link2);  // a link to a link

  // The write enters by the outer link and has to pass both hops: again.qtvn to links/doc.qtvn,
  // then ../real/doc.qtvn, resolved from the links folder and not from the working folder.
  // Renaming over the given path instead would turn the link into a plain file and leave the real
  // one old.
  ASSERT_TRUE(write_file_atomically(link2, "new").has_value());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(link2));
  EXPECT_EQ(fs::read_symlink(link), "../real/doc.qtvn");
  EXPECT_EQ(read_bytes(real), "new");
  EXPECT_EQ(mode_of(real), 0600u);
}

// Each link points at the other, so following them never reaches a file. The message names the
// path the caller gave, not the link where following stopped.
TEST(AtomicWrite, SymlinkLoopIsRefusedAndTheLinksStay) {
  ScratchDir dir;
  fs::path a = dir.path() / "a.qtvn", b = dir.path() / "b.qtvn";
  fs::create_symlink(b, a);
  fs::create_symlink(a, b);
  auto r = write_file_atomically(a, "x");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "cannot write " + a.string() + ": Too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink(a));
  EXPECT_TRUE(fs::is_symlink(b));
}

TEST(AtomicWrite, LeftoverTemporaryIsSkippedAndKept) {
  ScratchDir dir;
  fs::path target = dir.path() / "doc.qtvn";
  // The write is expected to try the number after the one this call returns. If it returns 5, the
  // leftover is planted as counter 6 and the write has to move on to a later one.
  std::uint64_t next = next_temporary_counter() + 1;
  fs::path leftover = dir.path() / temporary_name("doc.qtvn", next);
  write_bytes(leftover, "someone else's");
  ASSERT_TRUE(write_file_atomically(target, "mine").has_value());
  EXPECT_EQ(read_bytes(target), "mine");
  // The leftover carries our own pid but is newer than this process, so the removal of stale
  // temporaries has to keep it too.
  EXPECT_EQ(read_bytes(leftover), "someone else's");
}

// A pid that no process has now: a child that has ended and been reaped.
static pid_t ended_pid() {
  pid_t child = ::fork();
  // _exit skips the exit handlers and the flushing of output buffers that the child inherited from
  // the test run.
  if (child == 0) ::_exit(0);
  // Until it is waited for, an ended child is a zombie and its pid still counts as taken.
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// One write is run against a folder with one entry for each rule. An entry goes when its name is
// exactly target, pid and counter, it is a regular file, nobody holds a lock on it, and its
// process has ended or, for our own pid, it is older than this process.
TEST(AtomicWrite, TheNextWriteRemovesWhatKilledWritesLeft) {
  ScratchDir dir;
  const fs::path target = dir.path() / "doc.qtvn";
  // The parent's pid stands for a live process other than this one.
  const std::string dead = std::to_string(ended_pid()), alive = std::to_string(::getppid()),
                    self = std::to_string(::getpid());
  struct Case {
    const char* what;
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {"a killed write's", "doc.qtvn." + dead + "-0.tmp", true},
      {"a killed write's, later counter", "doc.qtvn." + dead + "-12.tmp", true},
      {"an earlier process with our pid", "doc.qtvn." + self + "-77.tmp", true},
      {"a live process's", "doc.qtvn." + alive + "-0.tmp", false},
      {"made by someone with our pid since we started", "doc.qtvn." + self + "-78.tmp", false},
      {"still locked", "doc.qtvn." + dead + "-1.tmp", false},
      {"another document's", "other.qtvn." + dead + "-0.tmp", false},
      {"a longer name", "xdoc.qtvn." + dead + "-0.tmp", false},
      {"not our pattern", "doc.qtvn." + dead + "-0.tmp.keep", false},
      {"letters for the pid", "doc.qtvn.12a-0.tmp", false},
      {"no counter", "doc.qtvn." + dead + ".tmp", false},
      {"a folder", "doc.qtvn." + dead + "-2.tmp", false},
      {"a symlink", "doc.qtvn." + dead + "-3.tmp", false},
  };
  for (const auto& c : cases) {
    const fs::path p = dir.path() / c.name;
    // The label decides what is created, so rewording these two cases would quietly turn them into
    // plain files.
    if (std::string(c.what) == "a folder") fs::create_directory(p);
    else if (std::string(c.what) == "a symlink") fs::create_symlink(dir.path() / "elsewhere", p);
    else write_bytes(p, "partial");
  }
  write_bytes(dir.path() / "elsewhere", "kept");
  const fs::path old_one = dir.path() / ("doc.qtvn." + self + "-77.tmp");
  // Access and modification time go far into the past, which makes counter 77 older than this
  // process. Counter 78 keeps its fresh time, and that alone tells the two apart.
  const timespec long_ago[2] = {{946684800, 0}, {946684800, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, old_one.c_str(), long_ago, 0), 0);
  // A flock belongs to the open file, not to the process, so it also stops a second open in this
  // same process. Closing the descriptor releases it.
  const int held = ::open((dir.path() / ("doc.qtvn." + dead + "-1.tmp")).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_TRUE(write_file_atomically(target, "new").has_value());
  ::close(held);
  EXPECT_EQ(read_bytes(target), "new");
  for (const auto& c : cases) {
    std::error_code ec;
    // symlink_status looks at the entry itself, so the symlink case is judged by the link and not
    // by the file it points to.
    EXPECT_EQ(!fs::exists(fs::symlink_status(dir.path() / c.name, ec)), c.removed) << c.what;
  }
  EXPECT_EQ(read_bytes(dir.path() / "elsewhere"), "kept");
  // The lock is gone now, so the one it kept goes on the next look.
  EXPECT_EQ(remove_stale_temporaries(target), 1u);
  // A second look finds nothing: the entries still there are kept for their name, type, process or
  // age.
  EXPECT_EQ(remove_stale_temporaries(target), 0u);
}

TEST(AtomicWrite, HundredTakenNamesGiveUp) {
  ScratchDir dir;
  fs::path target = dir.path() / "doc.qtvn";
  write_bytes(target, "old");
  std::uint64_t next = next_temporary_counter() + 1;
  // Takes one name for each of the hundred attempts. If the counter call returned 5, these are 6
  // to 105; with one fewer, the last attempt would succeed.
  for (std::uint64_t i = 0; i < 100; ++i) write_bytes(dir.path() / temporary_name("doc.qtvn", next + i), "");
  auto r = write_file_atomically(target, "new");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "cannot write " + target.string() + ": no free temporary name");
  EXPECT_EQ(read_bytes(target), "old");
}

struct RefusalCase {
  const char* what;
  fs::path target;
  std::string error;
};

// A path without a usable file name is refused with "is not a file path"; a refusal by the system
// reads "cannot write", the path and the system's text. A missing parent folder is not created.
TEST(AtomicWrite, RefusalsLeaveNothingBehind) {
  ScratchDir dir;
  fs::path missing = dir.path() / "no-such-folder" / "doc.qtvn";
  fs::path folder_target = dir.path() / "folder";
  fs::create_directories(folder_target);
  const RefusalCase cases[] = {
      {"folder missing", missing, "cannot write " + missing.string() + ": No such file or directory"},
      {"root", "/", "/ is not a file path"},
      {"two dots", dir.path() / "x" / "..", (dir.path() / "x" / "..").string() + " is not a file path"},
      {"a folder in the way", folder_target, "cannot write " + folder_target.string() + ": Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = write_file_atomically(c.target, "x");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_FALSE(fs::exists(dir.path() / "no-such-folder"));
  EXPECT_TRUE(temporary_files(dir.path()).empty());
  EXPECT_TRUE(fs::is_directory(folder_target));
}

TEST(AtomicWrite, ReadOnlyFolderFailsAtCreationAndKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: a read-only folder does not stop root";
  ScratchDir dir;
  fs::path target = dir.path() / "doc.qtvn";
  write_bytes(target, "old");
  ::chmod(dir.path().c_str(), 0555);
  // The temporary is made in the target's own folder, so a folder without write permission stops
  // the write before the old file is touched.
  auto r = write_file_atomically(target, "new");
  ::chmod(dir.path().c_str(), 0755);
  // The folder's mode is put back before this check, because a failing ASSERT returns at once and
  // would leave it read-only.
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "cannot write " + target.string() + ": Permission denied");
  EXPECT_EQ(read_bytes(target), "old");
}

TEST(AtomicWrite, FailedFillRemovesTheTemporaryAndKeepsTheOldFile) {
  ScratchDir dir;
  fs::path target = dir.path() / "doc.qtvn";
  write_bytes(target, "old");
  auto r = replace_file_atomically(target, [](int fd) -> std::expected<void, std::string> {
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a lambda with this
    // result type cannot do.
    EXPECT_TRUE(write_all(fd, "half of it"));
    return std::unexpected(std::string("the writer stopped"));
  });
  ASSERT_FALSE(r.has_value());
  // The callback's own error comes back word for word, with no path put in front.
  EXPECT_EQ(r.error(), "the writer stopped");
  EXPECT_EQ(read_bytes(target), "old");
  EXPECT_TRUE(temporary_files(dir.path()).empty());
}

TEST(AtomicWrite, CopyReplacesAndAMissingSourceIsItsSystemText) {
  ScratchDir dir;
  fs::path source = dir.path() / "source.docx", target = dir.path() / "copy.docx";
  std::string big(3 << 20, '\0');
  // The pattern repeats every 251 bytes, a prime, so it never lines up with a buffer whose size is
  // a power of two. A block copied twice or out of order would show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  write_bytes(source, big);
  write_bytes(target, "old");
  ASSERT_TRUE(copy_file_atomically(target, source).has_value());
  EXPECT_EQ(read_bytes(target), big);

  auto r = copy_file_atomically(target, dir.path() / "gone.docx");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "No such file or directory");
  EXPECT_EQ(read_bytes(target), big);
  EXPECT_TRUE(temporary_files(dir.path()).empty());
}

TEST(AtomicWrite, TwoWritersAtOnceBothFinishAndOneWins) {
  ScratchDir dir;
  fs::path target = dir.path() / "doc.qtvn";
  const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
  for (int round = 0; round < 20; ++round) {
    std::expected<void, std::string> ra, rb;
    std::thread ta([&] { ra = write_file_atomically(target, a); });
    std::thread tb([&] { rb = write_file_atomically(target, b); });
    ta.join();
    tb.join();
    ASSERT_TRUE(ra.has_value() && rb.has_value());
    std::string now = read_bytes(target);
    // Either writer may come last, but a mix of both letters would mean that they had shared a
    // temporary or written into the target itself.
    EXPECT_TRUE(now == a || now == b);
  }
  EXPECT_TRUE(temporary_files(dir.path()).empty());
}

TEST(AtomicWrite, MessagesShowUndecodableBytesAsReplacementCharacters) {
  // E9 opens a three-byte sequence, but the s after it cannot continue one, so E9 alone is
  // replaced. C3 A9 is valid and stays.
  EXPECT_EQ(display_path("/tmp/r\xE9sum\xC3\xA9.qtvn"), "/tmp/r\xEF\xBF\xBDsum\xC3\xA9.qtvn");
  EXPECT_EQ(display_path("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a lone surrogate
  EXPECT_EQ(display_path("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                   // an overlong slash
}

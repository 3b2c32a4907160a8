/*
 * Checks how the state and data folders are chosen from the environment, how a library is created,
 * reopened or refused, and how a device id is minted, kept and validated. The tests work on real
 * folders below a scratch path, with environment variables pointing the store there. Error
 * sentences are compared word for word, so rewording one in the store means changing it here too.
 * The last test runs the writers in a child process whose system calls are filtered, to see that
 * they give up without leaving a file behind.
 */
#include "store.hpp"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <iterator>
#include <thread>

#include "cite_fixture.hpp"
#include "log.hpp"

using namespace quelt::cite;
using cite_test::EnvVar;
using cite_test::Scratch;
namespace fs = std::filesystem;

TEST(Folders, StateAndDataFoldersFollowTheirRules) {
  Scratch s;
  const std::string home = s.path().string();
  // The first five members stand for OLVAR_STORE, XDG_STATE_HOME, HOME, LOCALAPPDATA and
  // USERPROFILE, in that order.
  struct Case {
    std::optional<std::string> own, xdg, home, local, profile;
    std::string state;  // expected, or the sentence
  };
  const std::string none = "no HOME, XDG_STATE_HOME or LOCALAPPDATA, so this account has nowhere to keep its device id";
  // The rows step down the order of preference. OLVAR_STORE is used as it is, XDG_STATE_HOME gets
  // "olvar" added, then come HOME, LOCALAPPDATA and USERPROFILE. Where HOME and LOCALAPPDATA are
  // both given, HOME wins.
  const Case cases[] = {
      {"/own", "/xdg", home, "/lad", "/up", "/own"},
      {std::string(""), "/xdg", home, std::nullopt, std::nullopt, "/xdg/olvar"},  // empty counts as unset
      {std::nullopt, "/no/such/folder", home, std::nullopt, std::nullopt, "/no/such/folder/olvar"},
      // HOME alone: the default under HOME, though nothing has made it yet.
      {std::nullopt, std::nullopt, home, "/lad", std::nullopt, home + "/.local/state/olvar"},
      {std::nullopt, std::string(""), home, std::nullopt, std::nullopt, home + "/.local/state/olvar"},
      {std::nullopt, std::nullopt, std::nullopt, "/lad", std::nullopt, "/lad/Olvar/State"},
      {std::nullopt, std::nullopt, std::string(""), std::string(""), "/up", "/up/AppData/Local/Olvar/State"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, none},
  };
  for (const auto& c : cases) {
    // All five are given in each round, the absent ones too, so the environment the tests were
    // started in cannot choose the folder.
    EnvVar a("OLVAR_STORE", c.own), b("XDG_STATE_HOME", c.xdg), h("HOME", c.home), l("LOCALAPPDATA", c.local),
        u("USERPROFILE", c.profile);
    auto dir = library_state_dir();
    // Folder and error text share one column, so a row that should fail needs no separate check.
    EXPECT_EQ(dir ? dir->string() : dir.error().text, c.state);
  }
  EnvVar a("OLVAR_DATA", std::nullopt), b("XDG_DATA_HOME", "/xdgdata");
  // Unlike the state folder, this path names the library itself, Default.olvr, and not just the
  // folder around it.
  EXPECT_EQ(library_data_dir()->string(), "/xdgdata/olvar/Default.olvr");
}

// An ordinary desktop account: HOME and nothing else, no folder made beforehand.
TEST(Folders, TheDefaultLibraryIsMadeUnderHomeAlone) {
  Scratch s;
  EnvVar a("OLVAR_STORE", std::nullopt), b("OLVAR_DATA", std::nullopt), c("XDG_STATE_HOME", std::nullopt),
      d("XDG_DATA_HOME", std::string("")), h("HOME", s.path().string()), l("LOCALAPPDATA", std::nullopt),
      u("USERPROFILE", std::nullopt);
  auto made = open_default_library();
  ASSERT_TRUE(made) << made.error().text;
  // The library and the device id live in separate trees, .local/share and .local/state, so
  // copying the library folder does not copy the device id.
  EXPECT_EQ(made->path, s.path() / ".local/share/olvar/Default.olvr");
  EXPECT_TRUE(fs::is_regular_file(s.path() / ".local/state/olvar/devices" / made->id));
  // The second call finds the library and the id file already there and must reuse both.
  auto again = open_default_library();
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_EQ(again->device, made->device);
  // Shadows the HOME set above until the test ends. Neither folder can be found now, and the
  // sentence that comes back is the one for the data folder.
  EnvVar no_home("HOME", std::nullopt);
  EXPECT_EQ(open_default_library().error().text,
            "no HOME, XDG_DATA_HOME or LOCALAPPDATA, so there is nowhere to keep a library");
}

TEST(Library, CreatedOnceOpenedAfterAndCheckedEachTime) {
  cite_test::Account acc;
  auto made = open_default_library();
  ASSERT_TRUE(made) << made.error().text;
  EXPECT_TRUE(fs::is_directory(acc.library_path() / "log"));
  EXPECT_TRUE(fs::is_directory(acc.library_path() / "cache"));
  EXPECT_EQ(made->id.size(), 26u);
  EXPECT_TRUE(is_device_id(made->device));
  auto again = open_default_library();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, made->id);
  EXPECT_EQ(again->device, made->device);
  // Nothing else is left beside the library (the folder was built aside and renamed).
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(acc.library_path().parent_path())) ++entries;
  EXPECT_EQ(entries, 1);

  // Creation refuses any existing path, be it a full library or, as below, an empty folder.
  auto over = create_library(acc.library_path());
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text, acc.library_path().string() + " is already there. Creating a library never writes over anything.");
  fs::create_directory(acc.scratch.path() / "empty");
  EXPECT_FALSE(create_library(acc.scratch.path() / "empty"));
}

TEST(Library, OpeningRefusesWhatIsNoLibrary) {
  cite_test::Account acc;
  const fs::path root = acc.scratch.path();
  cite_test::spill(root / "file", "x");
  fs::create_directories(root / "plain/sub");
  // Makes a folder that holds nothing but the given library.json and returns its path. It runs
  // while the table below is being built, so the folders exist before the loop opens them.
  auto marker_dir = [&](const std::string& name, const std::string& marker) {
    fs::create_directories(root / name);
    cite_test::spill(root / name / "library.json", marker);
    return root / name;
  };
  struct Case {
    fs::path path;
    std::string sentence;
  };
  // Each row gets one check further than the row before it: not a folder, no marker, a marker that
  // does not parse, another format, and last an id of the wrong shape.
  const Case cases[] = {
      {root / "file", (root / "file").string() + " is not a folder, and a library is one"},
      {root / "plain", (root / "plain").string() + " has no library.json, so it is a folder and not a library"},
      {marker_dir("bad", "{"), (root / "bad/library.json").string() +
                                   " is not readable as a library marker: EOF while parsing an object at line 1 column 1"},
      {marker_dir("other", R"({"format":"zotero","id":"01HF7YAT00ABCDEFGHJKMNPQRS","schema":1})"),
       (root / "other/library.json").string() + " says it is zotero, which is not a library"},
      {marker_dir("short", R"({"format":"olvar-library","id":"abc","schema":1})"),
       (root / "short/library.json").string() + " has an id that is not a library id (\"abc\"), so it is not opened"},
  };
  for (const auto& c : cases) {
    auto r = open_library(c.path);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().text, c.sentence);
  }
  // A marker with another schema opens.
  EXPECT_TRUE(open_library(marker_dir("seven", R"({"format":"olvar-library","id":"01HF7YAT00ABCDEFGHJKMNPQRS","schema":7})")));
}

// A folder that holds only the empty "log" and "cache" a creation leaves is no library:
// opening it writes nothing into it.
TEST(Library, AFolderLeftWithOnlyEmptyLogAndCacheIsRefusedAndLeftAlone) {
  cite_test::Account acc;
  fs::create_directories(acc.library_path() / "log");
  fs::create_directories(acc.library_path() / "cache");
  // The second round shows that the first refusal left nothing behind that would make the folder
  // pass for a library.
  for (int round = 0; round < 2; ++round) {
    auto lib = open_default_library();
    ASSERT_FALSE(lib);
    EXPECT_EQ(lib.error().text, acc.library_path().string() + " has no library.json, so it is a folder and not a library");
  }
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(acc.library_path())) ++entries;
  // Still just log and cache: no marker was added to repair the folder.
  EXPECT_EQ(entries, 2);
}

TEST(DeviceId, MintedOnceKeptAfterAndCheckedWhenRead) {
  cite_test::Account acc;
  const std::string lib = "01HF7YAT00ABCDEFGHJKMNPQRS";
  auto first = read_device_id(lib);
  ASSERT_TRUE(first) << first.error().text;
  EXPECT_TRUE(is_device_id(*first));
  EXPECT_EQ(*read_device_id(lib), *first);
  const fs::path file = acc.scratch.path() / "state/devices" / lib;
  // The file holds the bare id with no line end.
  EXPECT_EQ(cite_test::slurp(file), *first);
  // A line end after the id is accepted on reading and is not part of the result, so a file saved
  // by an editor still works.
  cite_test::spill(file, "0123456789ab\n");
  EXPECT_EQ(*read_device_id(lib), "0123456789ab");
  // Upper-case digits, an empty file, bytes that are not UTF-8, and thirteen digits instead of
  // twelve. Each is refused and not replaced by a new id, because a new id would cut the device
  // off from its log.
  for (const char* bad : {"0123456789AB", "", "\xff\xfe", "0123456789abc"}) {
    cite_test::spill(file, bad);
    auto r = read_device_id(lib);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().text, file.string() + " does not hold a device id. Removing it mints a new one and orphans this device's log.");
  }
  // The library id becomes a file name under devices, so a slash in it would lead into another
  // folder.
  auto bad_id = read_device_id("a/b");
  ASSERT_FALSE(bad_id);
  EXPECT_EQ(bad_id.error().text, "\"a/b\" is not a library id");
  // A dangling link reads as absent and cannot be created: the bounded retry ends it.
  const std::string lib2 = "01HF7YAT00ABCDEFGHJKMNPQRT";
  fs::create_symlink(acc.scratch.path() / "nowhere", acc.scratch.path() / "state/devices" / lib2);
  EXPECT_FALSE(read_device_id(lib2));
}

TEST(DeviceId, ThreadsRacingForTheFirstIdAllGetTheSameOne) {
  cite_test::Account acc;
  const std::string lib = "01HF7YAT00ABCDEFGHJKMNPQRS";
  // Sized before the threads start, so each one writes to its own element and no lock is needed.
  std::vector<std::string> got(16);
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&, i] {
      auto id = read_device_id(lib);
      // A failure is stored as its text, so that it shows up in the comparison below.
      got[static_cast<std::size_t>(i)] = id ? *id : id.error().text;
    });
  for (auto& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, got[0]);
  // Equal answers are not enough: sixteen identical error texts would pass the loop above.
  EXPECT_TRUE(is_device_id(got[0])) << got[0];
}

// In a child whose getrandom always fails: what the store's writers answer, and what
// the scratch folder then holds.
static std::string without_randomness(const fs::path& folder) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  // A seccomp filter cannot be taken off again and would hold for the rest of the test run, so it
  // is installed in a child.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    // Loads the number of the system call. If it is getrandom, the jump skips nothing and the next
    // line answers ENOSYS without running the call; otherwise it skips one line and the call is
    // allowed.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    std::string out;
    // The order matters: without privileges the kernel accepts a filter only after no_new_privs
    // has been set.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      out = "no seccomp";
    } else {
      auto file = publish_new_file(folder / "a.json", "{}");
      auto library = create_library(folder / "lib");
      // One line for each writer, first publish_new_file and then create_library.
      out = (file ? "written" : file.error().text) + "\n" + (library ? "made" : library.error().text);
    }
    // The child leaves through _exit, so it does not return into the test framework or run the
    // exit handlers it inherited from the parent.
    const bool sent = ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  // The parent has closed its own write end above. Were it still open, read would wait forever
  // instead of reporting the end once the child is gone.
  std::string got;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  // The child is collected after the pipe has been drained, so it cannot be stuck on a full pipe
  // while the parent waits for it.
  int status = 0;
  ::waitpid(child, &status, 0);
  return got;
}

TEST(Store, WithoutSecureRandomnessNothingIsWrittenUnderAGuessableName) {
  Scratch s;
  const std::string got = without_randomness(s.path());
  if (got == "no seccomp") GTEST_SKIP() << "this system does not let a process filter its own system calls";
  // The part after the colon is the system's text for ENOSYS, the error the filter returns.
  const std::string why = "no secure randomness here, so no scratch name: Function not implemented";
  EXPECT_EQ(got, why + "\n" + why);
  // Nothing may remain, neither the file and the library nor a half-built one under a scratch
  // name.
  EXPECT_TRUE(fs::is_empty(s.path()));
}

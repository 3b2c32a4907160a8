/*
 * Tests the stamps, the rules for telling a change, the folder counting and the thread names, then
 * runs real shell programs against the real notifier. `Told` collects what the emit callback
 * receives, and tests wait on it rather than guess when a check ends. Tests built on `by_hand`
 * call `check_file` themselves and need no event timing; the others run the whole path from event
 * or poll to callback. `told` is declared before the watcher, so it outlives the threads that call
 * into it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "watcher.hpp"

using namespace quelt::watch;
using namespace std::chrono_literals;

namespace {

// Every "file-changed" the watcher tells, in order.
class Told {
 public:
  // The returned callback keeps a pointer to this object and may run on the watch thread or, for a
  // direct `check_file`, on the test's own thread; hence the mutex.
  EmitFn emitter() {
    return [this](const std::string& id, FileChange c) {
      std::lock_guard g(mu_);
      events_.emplace_back(id, c);
      cv_.notify_all();
    };
  }
  std::vector<std::pair<std::string, FileChange>> all() {
    std::lock_guard g(mu_);
    return events_;
  }
  std::vector<FileChange> of(const std::string& id) {
    std::vector<FileChange> out;
    // Goes through `all()`, which locks and copies; taking `mu_` here as well would block, as it
    // is not recursive.
    for (auto& [i, c] : all())
      if (i == id) out.push_back(c);
    return out;
  }
  // Waits until at least `n` events arrived (or the time is up).
  bool wait_for(std::size_t n, std::chrono::milliseconds limit) {
    std::unique_lock g(mu_);
    return cv_.wait_for(g, limit, [&] { return events_.size() >= n; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::pair<std::string, FileChange>> events_;
};

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/quelt-watch-XXXXXX";
    // `mkdtemp` replaces the X's in place, so the template has to be a writable array.
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void put(const fs::path& p, std::string_view bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next step of a test.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

int sh(const std::string& command) { return std::system(command.c_str()); }

// Enough for the paths used here; a path that itself holds a single quote would break out of the
// quoting.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// A watcher that never looks by itself: checks run only when the test asks.
WatcherOptions by_hand() {
  WatcherOptions o;
  // An empty factory leaves each file to the poll, and the one-hour period below keeps that from
  // looking during a test.
  o.notifier = nullptr;
  o.timings.poll_period = 3600s;
  // A check sleeps at least one step, so a short one keeps the many checks by hand quick.
  o.timings.settle_step = 20ms;
  return o;
}

}  // namespace

TEST(Stamp, DigestIsTheSha256OfTheContents) {
  TempDir d;
  put(d.path() / "a", "abc");
  auto s = stamp_file(d.path() / "a");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->length, 3u);
  const Digest abc = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
                      0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
  EXPECT_EQ(s->digest, abc);
  struct stat st {};
  ASSERT_EQ(stat((d.path() / "a").c_str(), &st), 0);
  EXPECT_EQ(s->modified, std::uint64_t(st.st_mtim.tv_sec) * 1000 + std::uint64_t(st.st_mtim.tv_nsec) / 1000000);
}

TEST(Stamp, MissingFileIsEntityNotFound) {
  TempDir d;
  auto s = stamp_file(d.path() / "nothing");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "entity not found");
}

TEST(Watcher, WatchingAMissingFileIsRefused) {
  Told told;
  auto w = start_watcher(told.emitter(), by_hand());
  ASSERT_TRUE(w);
  TempDir d;
  auto r = (*w)->watch_file("f1", d.path() / "gone.qtvn");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "entity not found");
  // `watch_file` gives up before it makes an entry, so the id stays unknown: a check answers
  // `same` and there is no lock to hand out.
  EXPECT_EQ((*w)->check_file("f1"), FileChange::same);
  EXPECT_EQ((*w)->find_watched("f1"), nullptr);
}

// The reported state moves as the page expects: each distinct change told once, a file
// put back as it was accepted quietly, a deletion after a change told.
TEST(Watcher, EachDistinctChangeIsToldOnce) {
  Told told;
  auto w = start_watcher(told.emitter(), by_hand());
  ASSERT_TRUE(w);
  TempDir d;
  fs::path f = d.path() / "doc.qtvn";
  put(f, "A");
  ASSERT_TRUE((*w)->watch_file("f1", f));

  struct Step {
    const char* what;
    std::function<void()> act;
    FileChange found;
    bool told;
  };
  // Writes of a new length make the change visible whatever the clock's resolution.
  const Step steps[] = {
      {"changed", [&] { put(f, "BB"); }, FileChange::changed, true},
      {"same contents looked at again", [] {}, FileChange::changed, false},
      {"changed again", [&] { put(f, "CCC"); }, FileChange::changed, true},
      {"back to contents told before", [&] { put(f, "BB"); }, FileChange::changed, true},
      {"put back as the stamp", [&] { put(f, "A"); }, FileChange::same, false},
      {"deleted", [&] { fs::remove(f); }, FileChange::removed, true},
      {"still deleted", [] {}, FileChange::removed, false},
      {"restored as the stamp", [&] { put(f, "A"); }, FileChange::same, false},
      {"deleted again", [&] { fs::remove(f); }, FileChange::removed, true},
      {"restored with other contents", [&] { put(f, "ZZZZ"); }, FileChange::changed, true},
      {"deleted after a change", [&] { fs::remove(f); }, FileChange::removed, true},
  };
  std::size_t expected = 0;
  for (const auto& s : steps) {
    s.act();
    EXPECT_EQ((*w)->check_file("f1"), s.found) << s.what;
    if (s.told) ++expected;
    auto got = told.of("f1");
    // An assert, because after one wrong count the later steps would all fail as well.
    ASSERT_EQ(got.size(), expected) << s.what;
    if (s.told) {
      EXPECT_EQ(got.back(), s.found) << s.what;
    }
  }

  // Keeping the file as it is now: only a later change is told.
  put(f, "KEPT");
  (*w)->keep_file("f1");
  // The kept file is the new stamp, so this check ends at equal length and time.
  EXPECT_EQ((*w)->check_file("f1"), FileChange::same);
  EXPECT_EQ(told.of("f1").size(), expected);
}

TEST(Watcher, TouchedOrRewrittenWithTheSameBytesIsNotTold) {
  Told told;
  auto w = start_watcher(told.emitter(), by_hand());
  ASSERT_TRUE(w);
  TempDir d;
  fs::path f = d.path() / "doc.qtvn";
  put(f, "same bytes");
  ASSERT_TRUE((*w)->watch_file("f1", f));
  std::this_thread::sleep_for(20ms);
  put(f, "same bytes");
  // The length stays at 10 bytes, so the time is what must differ; an hour makes that certain
  // whatever the clock's resolution.
  ASSERT_EQ(sh("touch -d '+1 hour' " + quoted(f)), 0);
  EXPECT_EQ((*w)->check_file("f1"), FileChange::same);
  // The first check read the contents and took over the new time; this one finds the metadata
  // equal to the refreshed stamp.
  EXPECT_EQ((*w)->check_file("f1"), FileChange::same);
  EXPECT_TRUE(told.all().empty());
}

TEST(Watcher, FoldersAreCountedOncePerEntry) {
  Told told;
  auto w = start_watcher(told.emitter());
  ASSERT_TRUE(w);
  TempDir d;
  // Folders are keyed by their resolved path, so the expected key has to be resolved too in case
  // the temporary folder lies behind a link.
  fs::path real = fs::canonical(d.path());
  put(d.path() / "a", "a");
  put(d.path() / "b", "b");
  ASSERT_TRUE((*w)->watch_file("f1", d.path() / "a"));
  // Watching the same id again first drops its old entry, so the count goes from 1 to 0 and back
  // to 1.
  ASSERT_TRUE((*w)->watch_file("f1", d.path() / "a"));
  EXPECT_EQ((*w)->watched_folders(), (std::map<fs::path, std::size_t>{{real, 1}}));
  ASSERT_TRUE((*w)->watch_file("f2", d.path() / "b"));
  EXPECT_EQ((*w)->watched_folders().at(real), 2u);
  (*w)->unwatch_file("f1");
  (*w)->unwatch_file("f1");
  // The second unwatch of "f1" finds no entry and returns early; otherwise it would take away the
  // count that belongs to "f2".
  EXPECT_EQ((*w)->watched_folders().at(real), 1u);
  (*w)->unwatch_file("f2");
  EXPECT_TRUE((*w)->watched_folders().empty());
  EXPECT_FALSE((*w)->is_polled("f1"));
}

TEST(Watcher, ThreadsCarryTheirNames) {
  Told told;
  auto w = start_watcher(told.emitter());
  ASSERT_TRUE(w);
  std::set<std::string> names;
  for (const auto& t : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(t.path() / "comm");
    std::string n;
    // The kernel ends the name with a newline, which `getline` removes.
    std::getline(comm, n);
    names.insert(n);
  }
  // "quelt-watch-poll" as Linux keeps it: its first 15 bytes.
  for (const char* n : {"quelt-watch", "quelt-watch-pol", "quelt-notify"}) EXPECT_TRUE(names.count(n)) << n;
}

// Without a notifier every file is looked at by the poll, which reads metadata only
// and hands suspects to the same quiet-delay check.
TEST(Watcher, AFolderTheNotifierCannotWatchIsPolled) {
  Told told;
  WatcherOptions o;
  o.notifier = [](NotifierHandler) -> std::expected<std::unique_ptr<Notifier>, std::string> {
    return std::unexpected(std::string("no notifier here"));
  };
  // Longer than the quiet delay of 100 ms: the poll sends a changed file again in each round, and
  // a shorter period would keep restarting that delay.
  o.timings.poll_period = 200ms;
  o.timings.quiet_delay = 100ms;
  o.timings.settle_step = 20ms;
  auto w = start_watcher(told.emitter(), o);
  ASSERT_TRUE(w);
  TempDir d;
  fs::path f = d.path() / "doc.qtvn";
  put(f, "A");
  ASSERT_TRUE((*w)->watch_file("f1", f));
  EXPECT_TRUE((*w)->is_polled("f1"));
  EXPECT_TRUE((*w)->watched_folders().empty());
  put(f, "BB");
  ASSERT_TRUE(told.wait_for(1, 3s));
  fs::remove(f);
  ASSERT_TRUE(told.wait_for(2, 3s));
  // Room for about three more poll rounds, in which the missing file must not be sent again, since
  // its removal is already reported.
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(told.of("f1"), (std::vector<FileChange>{FileChange::changed, FileChange::removed}));
  (*w)->unwatch_file("f1");
  EXPECT_FALSE((*w)->is_polled("f1"));
}

// Real outside programs against the real notifier, all at once in one folder: each
// gives exactly one "file-changed" with the right change; a touch gives none.
TEST(WatcherOutside, EachProgramIsToldExactlyOnce) {
  Told told;
  auto w = start_watcher(told.emitter());
  ASSERT_TRUE(w);
  TempDir d;
  fs::create_directory(d.path() / "elsewhere");
  struct Case {
    const char* id;
    std::string command;  // {} is the watched file
    std::vector<FileChange> told;
  };
  // All ids share one folder, so this also shows that events are matched by name. The file "src"
  // and the name ending in ".renamed" belong to no entry and are ignored.
  const Case cases[] = {
      {"touch", "touch -d '+1 hour' {}", {}},
      {"append", "echo more >> {}", {FileChange::changed}},
      {"cp-over", "printf 'other contents\\n' > " + quoted(d.path() / "src") + " && cp " + quoted(d.path() / "src") + " {}",
       {FileChange::changed}},
      {"sed-i", "sed -i 's/hello/HELLO/' {}", {FileChange::changed}},
      {"mv-away", "mv {} " + quoted(d.path() / "elsewhere" / "moved"), {FileChange::removed}},
      {"mv-rename", "mv {} {}.renamed", {FileChange::removed}},
      {"rm", "rm {}", {FileChange::removed}},
  };
  for (const auto& c : cases) {
    fs::path f = d.path() / (std::string(c.id) + ".qtvn");
    put(f, "hello\n");
    ASSERT_TRUE((*w)->watch_file(c.id, f));
  }
  std::size_t expected = 0;
  for (const auto& c : cases) {
    std::string cmd = c.command;
    std::string file = quoted(d.path() / (std::string(c.id) + ".qtvn"));
    // The search goes on after the inserted path, so inserted text is not scanned again;
    // "mv-rename" has two places to fill.
    for (auto at = cmd.find("{}"); at != std::string::npos; at = cmd.find("{}", at + file.size()))
      cmd.replace(at, 2, file);
    ASSERT_EQ(sh(cmd), 0) << cmd;
    expected += c.told.size();
  }
  // The result is not checked here: if fewer than the six expected events arrive, the comparison
  // at the end names the id that lacks one.
  told.wait_for(expected, 5s);
  std::this_thread::sleep_for(1500ms);  // room for a second, wrong event
  for (const auto& c : cases) EXPECT_EQ(told.of(c.id), c.told) << c.id;
}

TEST(WatcherOutside, ManyRapidWritesAreToldOnceAfterTheyStop) {
  Told told;
  auto w = start_watcher(told.emitter());
  ASSERT_TRUE(w);
  TempDir d;
  fs::path f = d.path() / "log.qtvn";
  put(f, "start\n");
  ASSERT_TRUE((*w)->watch_file("f1", f));
  // `sh` returns after the last append, and each append restarts the quiet delay, so the single
  // check sees the finished file.
  ASSERT_EQ(sh("for i in $(seq 1000); do echo line $i >> " + quoted(f) + "; done"), 0);
  ASSERT_TRUE(told.wait_for(1, 5s));
  // Well above the 500 ms quiet delay plus one 150 ms settle step, so a second event would have
  // shown up by now.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(told.of("f1"), std::vector<FileChange>{FileChange::changed});
}

// The program's own save holds the entry's lock and re-stamps before letting go: the
// notifier sees the replacement, but only another id watching the same file is told.
TEST(WatcherOutside, OwnSaveIsNotToldButAnotherWindowIsTold) {
  Told told;
  auto w = start_watcher(told.emitter());
  ASSERT_TRUE(w);
  TempDir d;
  fs::path f = d.path() / "doc.qtvn";
  put(f, "first version");
  ASSERT_TRUE((*w)->watch_file("mine", f));
  ASSERT_TRUE((*w)->watch_file("other", f));
  {
    auto lock = (*w)->find_watched("mine");
    ASSERT_NE(lock, nullptr);
    // Held across both the rename and the restamp. A check of "mine" that starts in between waits
    // here and then finds the new stamp; "other" has a lock and a stamp of its own and is not held
    // back.
    std::lock_guard g(*lock);
    fs::path tmp = d.path() / "doc.qtvn.1-0.tmp";
    put(tmp, "second version, saved by us");
    // The rename puts the complete new contents in place in one step, and the temporary name
    // matches no entry.
    fs::rename(tmp, f);
    (*w)->restamp_watched("mine");
  }
  ASSERT_TRUE(told.wait_for(1, 5s));
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(told.of("other"), std::vector<FileChange>{FileChange::changed});
  EXPECT_TRUE(told.of("mine").empty());
  EXPECT_EQ(told.all().size(), 1u);
}

TEST(WatcherOutside, AFileStillBeingWrittenIsToldAfterItSettles) {
  Told told;
  auto w = start_watcher(told.emitter());
  ASSERT_TRUE(w);
  TempDir d;
  fs::path f = d.path() / "slow.qtvn";
  put(f, "start\n");
  ASSERT_TRUE((*w)->watch_file("f1", f));
  // A writer that pauses 300 ms between writes, under the quiet delay each time.
  ASSERT_EQ(sh("for i in 1 2 3 4 5 6; do echo $i >> " + quoted(f) + "; sleep 0.3; done"), 0);
  // The settle step alone would not be enough: two looks 150 ms apart can agree within one 300 ms
  // pause. The 500 ms quiet delay, restarted by each of the six writes, holds the check back until
  // the writer has finished.
  ASSERT_TRUE(told.wait_for(1, 5s));
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(told.of("f1"), std::vector<FileChange>{FileChange::changed});
}

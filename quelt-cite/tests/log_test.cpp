/*
 * These tests drive the per-device log files from append to read and then the clock that is opened
 * from them. Entries built by work go through append_entries into a file named after the device,
 * and read_library_logs merges every log in a folder back into one ordered list, counting what it
 * passed over. Some cases write raw bytes to disk instead, so that the reader meets torn, foreign
 * and oversized input. The concurrency case starts worker processes and threads that share nothing
 * but the log file. The clock case depends on its order, since its entries pile up in one library
 * and each later stamp must pass them all.
 */
#include "log.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "cite_fixture.hpp"

using namespace quelt::cite;
namespace fs = std::filesystem;

namespace {

// Both ids are twelve lowercase hex digits, a form open_device_log accepts; "ABC" is refused
// below.
const std::string kDev = "a1b2c3d4e5f6";
const std::string kOther = "0000000000ff";

Entry work(const std::string& device, std::uint64_t ms, std::uint16_t counter, const std::string& id,
           const std::string& field = "title", Value v = Value("T")) {
  return entry_from_parts({device, ms, counter}, EntityKind::Work, id, field, std::move(v));
}

std::vector<std::string> ids_of(const LogRead& r) {
  std::vector<std::string> out;
  for (const auto& e : r.entries) out.push_back(e.id);
  return out;
}

}  // namespace

TEST(DeviceLogs, AppendsWholeLinesAndMendsATornEnd) {
  cite_test::Scratch s;
  const fs::path folder = s.path() / "lib/log";
  auto log = open_device_log(folder, kDev);
  ASSERT_TRUE(log);
  EXPECT_EQ(log->path, folder / (kDev + ".jsonl"));
  ASSERT_TRUE(append_entries(*log, {}));
  EXPECT_FALSE(fs::exists(log->path));  // an empty batch creates nothing
  ASSERT_TRUE(append_entries(*log, {work(kDev, 1, 0, "a"), work(kDev, 1, 1, "b")}));
  const std::string two = cite_test::slurp(log->path);
  EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 2);
  EXPECT_EQ(two.back(), '\n');
  // The fragment has no line feed, so the next append has to end that line first. Otherwise "c"
  // would be glued to the fragment and both would be lost as one unreadable line; here just the
  // fragment is skipped.
  cite_test::append(log->path, R"({"hlc":"1970-01)");  // an append cut short
  ASSERT_TRUE(append_entries(*log, {work(kDev, 2, 0, "c")}));
  auto read = read_library_logs(folder);
  ASSERT_TRUE(read);
  EXPECT_EQ(ids_of(*read), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(read->skipped_lines, 1u);

  // One foreign entry refuses the whole batch: "d" carries the right device but is not written
  // either, and the log still reads as three entries.
  auto refused = append_entries(*log, {work(kDev, 3, 0, "d"), work(kOther, 3, 1, "e")});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "entry stamped by " + kOther + " cannot go in " + kDev +
                                      "'s log: an import mints new entries, it does not copy them");
  EXPECT_EQ(read_library_logs(folder)->entries.size(), 3u);
  auto bad = open_device_log(folder, "ABC");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "ABC is not a device id, and a device id names a file");
}

TEST(DeviceLogs, ReadingTakesOnlyLogFilesInNameAndStampOrder) {
  cite_test::Scratch s;
  const fs::path folder = s.path() / "log";
  EXPECT_TRUE(read_library_logs(folder)->entries.empty());  // no folder yet: nothing, no error
  fs::create_directories(folder);
  const std::string a = "aaaaaaaaaaaa", b = "bbbbbbbbbbbb";
  auto line = [](const Entry& e) { return write_entry_json(e) + "\n"; };
  // The later stamp is written first, so the order expected below can come from sorting alone.
  cite_test::spill(folder / (b + ".jsonl"), line(work(b, 5, 0, "b-equal")) + line(work(b, 1, 0, "b-early")));
  // The empty line and the line of spaces are passed over without being counted. The last entry is
  // stamped by the right device, but its id names another device's log, and it counts as skipped.
  cite_test::spill(folder / (a + ".jsonl"),
                   line(work(a, 5, 0, "a-equal")) + "\n   \n" + line(work(a, 5, 0, "a-equal-2")) + "\xff\xfe\n" +
                       line(work(b, 9, 0, "a-claims-b")) +
                       line(entry_from_parts({a, 9, 1}, EntityKind::Log, b, "author", Value("Mallory"))));
  // The suffix match is exact and needs a name before it. These three are neither read nor counted
  // as skipped files, although each holds a readable entry.
  for (const char* name : {"x.JSONL", "x.jsonl.bak", ".jsonl"})
    cite_test::spill(folder / name, line(work(a, 0, 0, name)));
  fs::create_directories(folder / "dir.jsonl");
  // "b-early" has time 1 and leads; the other three tie at time 5, counter 0, so the aaaaaaaaaaaa
  // file goes before the bbbbbbbbbbbb file.
  auto read = read_library_logs(folder);
  ASSERT_TRUE(read) << read.error().text;
  // Equal stamps: file name order, then line order.
  EXPECT_EQ(ids_of(*read), (std::vector<std::string>{"b-early", "a-equal", "a-equal-2", "b-equal"}));
  EXPECT_EQ(read->skipped_lines, 3u);  // bytes that are not UTF-8, another device's entry, another log's author
  EXPECT_EQ(read->skipped_files, 1u);  // the folder
  // A log larger than any library writes is passed over, not read into memory.
  const fs::path huge = folder / "cccccccccccc.jsonl";
  { std::ofstream(huge).close(); }
  // One byte past the limit is the smallest size that must be refused. Growing the empty file this
  // way avoids writing the content out from the test.
  fs::resize_file(huge, kMaxLogBytes + 1);
  auto with_huge = read_library_logs(folder);
  ASSERT_TRUE(with_huge);
  EXPECT_EQ(with_huge->skipped_files, 2u);
  EXPECT_EQ(with_huge->entries.size(), 4u);
  fs::remove(huge);
  // a.b.jsonl is a log too.
  cite_test::spill(folder / "a.b.jsonl", "");
  // The four are the two device logs, a.b.jsonl and the folder dir.jsonl: listing goes by name,
  // and the folder is turned down when it is read.
  EXPECT_EQ(list_log_files(folder).size(), 4u);
}

TEST(DeviceLogs, ALogCutAtAnyByteOfItsLastBatchReadsEveryWholeEntry) {
  cite_test::Scratch s;
  auto log = open_device_log(s.path(), kDev);
  ASSERT_TRUE(append_entries(*log, {work(kDev, 1, 0, "first"), work(kDev, 1, 1, "second")}));
  const std::string before = cite_test::slurp(log->path);
  std::vector<Entry> last;
  // The value has a two-byte character and a quote that is escaped in JSON, so some cuts fall
  // inside a character and some inside an escape.
  for (int i = 0; i < 4; ++i) last.push_back(work(kDev, 2, static_cast<std::uint16_t>(i), "last" + std::to_string(i), "t", Value("é\"x")));
  ASSERT_TRUE(append_entries(*log, last));
  const std::string whole = cite_test::slurp(log->path);
  // The first cut leaves exactly the two earlier entries and the last leaves all six, so damage
  // stays within the second batch.
  for (std::size_t cut = before.size(); cut <= whole.size(); ++cut) {
    const std::string part = whole.substr(0, cut);
    LogRead r;
    read_log_text(part, kDev, r);
    // Every line that ended in a line feed within the cut is an entry; a torn one is not.
    std::size_t complete = static_cast<std::size_t>(std::count(part.begin(), part.end(), '\n'));
    std::size_t expect = complete;
    // A cut just before a line feed leaves a closed object. The reader takes such a line, so it
    // counts although no line feed ends it.
    if (!part.empty() && part.back() != '\n') {
      // The torn last line may happen to be a whole entry without its line feed.
      const std::string tail = part.substr(part.rfind('\n') + 1);
      if (parse_entry_line(tail)) ++expect;
    }
    ASSERT_EQ(r.entries.size(), expect) << "cut at " << cut;
    for (std::size_t i = 0; i < r.entries.size(); ++i) EXPECT_EQ(r.entries[i].id, i < 2 ? (i ? "second" : "first") : "last" + std::to_string(i - 2));
  }
}

// Many processes and threads appending to one log: every line whole, each batch together.
TEST(DeviceLogs, ConcurrentAppendsKeepBatchesWholeAndTogether) {
  cite_test::Scratch s;
  const std::string folder = s.path().string();
  constexpr int kProcesses = 16, kBatches = 200, kSize = 5, kThreads = 4;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    // The children are forked before any thread starts. fork copies the calling thread alone, so a
    // lock held by another thread at that moment would stay locked in the child.
    pid_t pid = ::fork();
    // The child reaches _exit only if execl fails. Status 127 then fails the wait check below, and
    // _exit keeps the child from running the parent's exit handlers.
    if (pid == 0) {
      std::string w = "p" + std::to_string(p);
      ::execl(CITE_APPEND_WORKER, CITE_APPEND_WORKER, folder.c_str(), kDev.c_str(), w.c_str(),
              std::to_string(kBatches).c_str(), std::to_string(kSize).c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    children.push_back(pid);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread opens the log for itself, as a separate process would. A failed ASSERT in here
      // leaves the lambda, not the test function.
      auto log = open_device_log(folder, kDev);
      for (int b = 0; b < kBatches; ++b) {
        std::vector<Entry> batch;
        for (int k = 0; k < kSize; ++k)
          batch.push_back(work(kDev, 1700000000000ull, static_cast<std::uint16_t>(k), "t" + std::to_string(t) + "-" + std::to_string(b), "n", Value(static_cast<std::uint64_t>(k))));
        ASSERT_TRUE(append_entries(*log, batch));
      }
    });
  for (auto& t : threads) t.join();
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first; a worker
    // killed by a signal fails here too.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a worker failed";
  }
  const std::string text = cite_test::slurp(fs::path(folder) / (kDev + ".jsonl"));
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    auto nl = text.find('\n', start);
    ASSERT_NE(nl, std::string::npos);
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  // (16 + 4) writers times 200 batches times 5 entries gives 20000 lines.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>((kProcesses + kThreads) * kBatches * kSize));
  std::map<std::string, int> batches;
  // With every batch five lines long, batches start at multiples of five. Another writer's line in
  // between would show as a changed id or as a value out of the order 0 to 4.
  for (std::size_t i = 0; i < lines.size(); i += kSize) {
    for (int k = 0; k < kSize; ++k) {
      auto e = parse_entry_line(lines[i + static_cast<std::size_t>(k)]);
      ASSERT_TRUE(e) << lines[i + static_cast<std::size_t>(k)];
      ASSERT_EQ(e->id, parse_entry_line(lines[i])->id) << "a batch was split at line " << i + static_cast<std::size_t>(k);
      ASSERT_EQ(e->value.as_u64(), static_cast<std::uint64_t>(k));
    }
    ++batches[parse_entry_line(lines[i])->id];
  }
  // 4000 different ids over 4000 blocks mean that no batch was written twice in place of another.
  EXPECT_EQ(batches.size(), static_cast<std::size_t>((kProcesses + kThreads) * kBatches));
}

TEST(Clock, OpenedFromEveryLogAndPastEveryStampRead) {
  cite_test::Account acc;
  auto lib = open_default_library();
  ASSERT_TRUE(lib);
  const std::uint64_t now = 1700000000000ull;
  auto empty = open_clock(*lib, now);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->clock, (Hlc{lib->device, 0, 0}));
  EXPECT_EQ(next_stamp(empty->clock, now), (Hlc{lib->device, now, 0}));

  auto other = open_device_log(lib->path / "log", kOther);
  ASSERT_TRUE(append_entries(*other, {work(kOther, now - 3, 0, "a"), work(kOther, now - 2, 0, "b"), work(kOther, now - 1, 0, "c")}));
  // All three stamps lie before now, yet each one read still moves the clock: it goes to now with
  // counter 0, then 1, then 2, and the next stamp gets 3.
  auto three = open_clock(*lib, now);
  EXPECT_EQ(three->clock.ms, now);
  EXPECT_EQ(three->clock.counter, 2);
  EXPECT_EQ(next_stamp(three->clock, now).counter, 3);

  // Every stamp read moves the clock, however far ahead of now: a new stamp that came
  // before one already in a log would lose to it on replay.
  struct Ahead {
    std::uint64_t ms;
    std::uint16_t counter;
  };
  // The cases are one minute ahead, 25 hours ahead, and a full 16-bit counter one millisecond
  // below the largest time, where the counter has no room left to count up.
  const Ahead ahead[] = {{now + 60000, 0}, {now + 25ull * 3600 * 1000, 4}, {MAX_STAMP_MS - 1, 0xffff}};
  for (const auto& a : ahead) {
    ASSERT_TRUE(append_entries(*other, {work(kOther, a.ms, a.counter, "ahead")}));
    auto clock = open_clock(*lib, now);
    ASSERT_TRUE(clock);
    Hlc next = next_stamp(clock->clock, now);
    EXPECT_LT((Hlc{kOther, a.ms, a.counter}), next) << a.ms;
  }
  // This stamp is lower than one already in the same log, and the append is still accepted. The
  // author entry written next must pass the highest stamp, not the latest line.
  ASSERT_TRUE(append_entries(*other, {work(kOther, now + 60000, 0, "soon")}));
  ASSERT_TRUE(stamp_and_append(*lib, "Ann", now));
  auto read = read_library_logs(lib->path / "log");
  // The entity holds either a kind or plain text, and std::get throws on the wrong one, so the
  // alternative is checked first.
  const Entry& author = *std::find_if(read->entries.begin(), read->entries.end(), [](const Entry& e) {
    return std::holds_alternative<EntityKind>(e.entity) && std::get<EntityKind>(e.entity) == EntityKind::Log;
  });
  EXPECT_EQ(std::get<EntityKind>(author.entity), EntityKind::Log);
  EXPECT_EQ(author.id, lib->device);
  EXPECT_EQ(author.value.as_string(), "Ann");
  // The author entry is a reference into this same list, so comparing addresses leaves out exactly
  // that element.
  for (const auto& e : read->entries) {
    if (&e != &author) EXPECT_LT(e.hlc, author.hlc);
  }
}

// Stores shared by running copies of the program, tried with real processes: children
// forked from the test, killed with SIGKILL where a crash is the point.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>

#include "src/recovery.hpp"
#include "src/settings.hpp"
#include "src/suite_state.hpp"
#include "store_fixture.hpp"

using namespace tavlen;
using namespace tavlen::store_testing;

namespace {

// A child process running `work`. The work reports one line back through a pipe and
// may then stay alive (`hold_until_killed`) so that its locks stay held.
class Child {
 public:
  using Report = std::function<void(const std::string&)>;

  explicit Child(const std::function<void(const Report&)>& work) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      work([&](const std::string& line) {
        std::string l = line + "\n";
        (void)!write(fds[1], l.data(), l.size());
      });
      _exit(0);
    }
    close(fds[1]);
    from_child_ = fds[0];
  }
  ~Child() {
    kill_hard();
    close(from_child_);
  }
  static void hold_until_killed() {
    for (;;) pause();
  }
  // The child's next line; "" when it ended without one.
  std::string line() {
    std::string out;
    char c;
    while (read(from_child_, &c, 1) == 1 && c != '\n') out += c;
    return out;
  }
  void kill_hard() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  void wait() {
    if (pid_ <= 0) return;
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int from_child_ = -1;
};

RecoveryWrite typed(std::string html, std::string id) {
  return RecoveryWrite{std::move(id), quelt::json::Value::object(), std::move(html), {},
                       std::map<std::string, std::string>{}};
}

bool nothing_offered(const std::expected<std::optional<Recovery>, std::string>& r) { return r && !r->has_value(); }

}  // namespace

TEST(Processes, ALiveCopyIsKeptFromOthersAndOfferedAfterAKill) {
  TempDir dir;
  FakeApp app{dir / "config", dir / "data"};
  fs::path doc = dir / "q3.qtvn";
  put(doc, "saved");
  Child first([&](const Child::Report& report) {
    Held held;
    auto saved = write_recovery(app, held, doc, typed("<p>edits to the saved document</p>", "f1"));
    auto unsaved = write_recovery(app, held, std::nullopt, typed("<p>never saved</p>", ""));
    report(saved && unsaved ? *unsaved : "failed");
    Child::hold_until_killed();
  });
  fs::path unsaved_copy = first.line();
  ASSERT_NE(unsaved_copy, "failed");
  ASSERT_TRUE(fs::exists(unsaved_copy));

  Held second;
  EXPECT_TRUE(nothing_offered(read_recovery(app, second, doc)));
  EXPECT_TRUE(nothing_offered(read_recovery(app, second, std::nullopt)));
  ASSERT_TRUE(clear_recovery(app, second, doc));
  EXPECT_TRUE(fs::exists(doc.string() + ".recover"));  // not ours to remove

  first.kill_hard();
  auto saved = read_recovery(app, second, doc);
  ASSERT_TRUE(saved && *saved);
  EXPECT_EQ((*saved)->html, "<p>edits to the saved document</p>");
  auto unsaved = read_recovery(app, second, std::nullopt);
  ASSERT_TRUE(unsaved && *unsaved);
  EXPECT_EQ((*unsaved)->html, "<p>never saved</p>");

  // A third process now finds both taken by the second.
  Child third([&](const Child::Report& report) {
    Held held;
    bool none = nothing_offered(read_recovery(app, held, doc)) && nothing_offered(read_recovery(app, held, std::nullopt));
    report(none ? "none" : "offered");
  });
  EXPECT_EQ(third.line(), "none");
}

// Two running copies hammer the settings and the suite recent list at once: every
// writer's last value for every key, and its last record for every path, survive, and
// both files stay valid. TAVLEN_HAMMER_SECONDS lengthens the run (3 s by default).
TEST(Processes, TwoWritersLoseNoUpdate) {
  TempDir dir;
  EnvVar state("XDG_STATE_HOME", (dir / "state").c_str());
  FakeApp app{dir / "config", dir / "data"};
  const char* seconds_env = std::getenv("TAVLEN_HAMMER_SECONDS");
  const int seconds = seconds_env ? std::atoi(seconds_env) : 3;
  constexpr int kKeys = 10;
  for (int w = 0; w < 2; ++w)
    for (int k = 0; k < kKeys; ++k) put(dir / ("doc-" + std::to_string(w) + "-" + std::to_string(k)), "x");
  auto settings = settings_path(app);
  ASSERT_TRUE(settings);

  std::vector<std::unique_ptr<Child>> writers;
  for (int w = 0; w < 2; ++w)
    writers.push_back(std::make_unique<Child>([&, w](const Child::Report& report) {
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
      int i = 0, failures = 0;
      for (; std::chrono::steady_clock::now() < end; ++i) {
        std::string k = std::to_string(w) + "-" + std::to_string(i % kKeys);
        if (!write_settings(*settings, "ui.w" + k, quelt::json::Value(i))) ++failures;
        if (!remember_in_suite_recent("tavlen", dir / ("doc-" + k), std::to_string(i))) ++failures;
      }
      report(std::to_string(i) + " " + std::to_string(failures));
    }));
  std::vector<int> counts;
  for (auto& c : writers) {
    std::istringstream in(c->line());
    int n = -1, failures = -1;
    in >> n >> failures;
    EXPECT_EQ(failures, 0);
    ASSERT_GT(n, kKeys);
    counts.push_back(n);
    c->wait();
  }
  std::cout << "[          ] updates per writer in " << seconds << " s: " << counts[0] << ", " << counts[1] << "\n";

  auto parsed = quelt::json::parse(slurp(*settings));
  ASSERT_TRUE(parsed && parsed->is_object());
  auto lines = slurp(dir / "state/Morsund/recent/tavlen.jsonl");
  std::map<std::string, std::string> last_title;  // path -> title of its newest record
  std::istringstream in(lines);
  for (std::string l; std::getline(in, l);) {
    auto e = parse_suite_recent_line(l);
    ASSERT_TRUE(e) << l;
    last_title[e->path] = e->title;
  }
  for (int w = 0; w < 2; ++w)
    for (int k = 0; k < kKeys; ++k) {
      int last = counts[static_cast<std::size_t>(w)] - 1;
      while (last % kKeys != k) --last;
      std::string key = std::to_string(w) + "-" + std::to_string(k);
      const auto* v = parsed->find("ui.w" + key);
      ASSERT_NE(v, nullptr) << key;
      EXPECT_EQ(v->as_u64(), static_cast<std::uint64_t>(last)) << key;
      EXPECT_EQ(last_title[fs::canonical(dir / ("doc-" + key)).string()], std::to_string(last)) << key;
    }
}

// Latency from a write by another program to the "file-changed" event, through the
// real inotify notifier with the program's timings (500 ms quiet delay, 150 ms settle
// step): one repetition per write, the median over 100.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "quelt-watch/src/watcher.hpp"

namespace fs = std::filesystem;
using namespace quelt::watch;

namespace {

void BM_OutsideWriteToEvent(benchmark::State& state) {
  char tmpl[] = "/tmp/tavlen-watch-bench-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  fs::path file = dir / "doc.qtvn";
  { std::ofstream(file) << "start"; }
  std::mutex mu;
  std::condition_variable cv;
  int told = 0;
  auto watcher = start_watcher([&](const std::string&, FileChange) {
    std::lock_guard g(mu);
    ++told;
    cv.notify_all();
  });
  if (!watcher || !(*watcher)->watch_file("f1", file)) {
    state.SkipWithError("the watcher did not start");
    return;
  }
  static int round = 0;
  for (auto _ : state) {
    int before;
    {
      std::lock_guard g(mu);
      before = told;
    }
    auto start = std::chrono::steady_clock::now();
    {
      std::ofstream out(file, std::ios::trunc);
      ++round;
      out << "round " << round << std::string(static_cast<std::size_t>(round % 7), '+');
    }
    std::unique_lock g(mu);
    if (!cv.wait_for(g, std::chrono::seconds(15), [&] { return told > before; })) state.SkipWithError("no event");
    auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
  }
  watcher->reset();
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_OutsideWriteToEvent)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(100)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// Time of one `write_recovery`: a 20 MB document written whole into its copy, and the
// usual case of a document whose 18 MB of pictures are already stored beside a 2 MB flow.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "src/recovery.hpp"

namespace fs = std::filesystem;
using namespace tavlen;

namespace {

// The least of an AppHandle that write_recovery can run on: its config and data directories lie
// under the benchmark's own temporary root, so removing that root clears them. Events are dropped,
// and a request for a dialog aborts the process instead of blocking the timing.
class BenchApp : public AppHandle {
 public:
  explicit BenchApp(fs::path root) : root_(std::move(root)) {}
  fs::path config_dir() const override { return root_ / "config"; }
  fs::path data_dir() const override { return root_ / "data"; }
  void emit(std::string_view, std::string) override {}
  Dialogs& dialogs() override { std::abort(); }

 private:
  fs::path root_;
};

// Whole paragraphs are added until the size is reached, so the result is at least `bytes` long and
// overshoots by less than one paragraph. The running number makes each data-b differ.
std::string flow_html(std::size_t bytes) {
  std::string html;
  html.reserve(bytes + 64);
  for (int i = 0; html.size() < bytes; ++i)
    html += "<p data-b=\"b" + std::to_string(i) + "\">Lorem ipsum dolor sit amet, \"consectetur\" adipiscing elit.</p>\n";
  return html;
}

// mkdtemp fills in the X's in place, so the template is a writable array; the returned pointer is
// copied into the path before that array goes away.
fs::path temp_root() {
  char tmpl[] = "/tmp/tavlen-bench-XXXXXX";
  return mkdtemp(tmpl);
}

void run(benchmark::State& state, std::size_t html_bytes, std::size_t picture_bytes) {
  fs::path root = temp_root();
  BenchApp app(root);
  Held held;
  fs::path doc = root / "doc.qtvn";
  { std::ofstream(doc) << "saved"; }
  RecoveryWrite w{"f1", quelt::json::Value::object(), flow_html(html_bytes), {}, std::nullopt};
  std::map<std::string, std::string> pictures;
  // One picture per started MiB: 18 MiB gives i = 0 to 17, and 0 gives none. The size counts
  // base64 characters, not decoded bytes.
  for (std::size_t i = 0; i * (1u << 20) < picture_bytes; ++i) {
    std::string name = "assets/" + std::string(60, 'a') + (i < 10 ? "000" : "00") + std::to_string(i) + ".png";
    pictures[name] = "data:image/png;base64," + std::string(1u << 20, 'A');
    w.html += "<img src=\"../" + name + "\">";
  }
  w.assets = pictures;
  // The untimed first write carries the pictures. The timed ones reuse the same app, held state
  // and document path, so they measure a later pause.
  if (!write_recovery(app, held, doc, w)) state.SkipWithError("the first write failed");
  w.assets.reset();  // later pauses send no pictures
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    auto path = write_recovery(app, held, doc, w);
    if (!path) state.SkipWithError(path.error().c_str());
    bytes = fs::file_size(*path);
  }
  // This is the size of the returned file after the last iteration; anything stored outside that
  // file is not in the throughput either.
  state.counters["bytes_written"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  fs::remove_all(root);
}

void BM_WriteRecovery20MBFlow(benchmark::State& state) { run(state, 20u << 20, 0); }
void BM_WriteRecovery2MBFlow18MBPicturesStored(benchmark::State& state) { run(state, 2u << 20, 18u << 20); }

}  // namespace

BENCHMARK(BM_WriteRecovery20MBFlow)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteRecovery2MBFlow18MBPicturesStored)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();

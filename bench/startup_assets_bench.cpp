// Serving the page's own assets from the embedded table, as the web view asks for them
// at start-up (every file the page loads before its first script runs, and the rest).
#include <benchmark/benchmark.h>

#include <string>

#include "assets.hpp"
#include "config.hpp"

namespace {

void BM_AnswerEveryAsset(benchmark::State& state) {
  const auto& table = tavlen::embedded_assets();
  const std::string csp = tavlen::built_in_config().csp;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& e : table.entries) {
      auto r = tavlen::answer_asset_request(table, "tavlen://localhost" + std::string(e.key), "tavlen://localhost", csp);
      benchmark::DoNotOptimize(r);
      bytes += r ? r->body.size() : 0;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["assets"] = static_cast<double>(table.entries.size());
}
BENCHMARK(BM_AnswerEveryAsset)->Unit(benchmark::kMillisecond);

void BM_AnswerIndex(benchmark::State& state) {
  const auto& table = tavlen::embedded_assets();
  const std::string csp = tavlen::built_in_config().csp;
  for (auto _ : state) {
    auto r = tavlen::answer_asset_request(table, "tavlen://localhost/", "tavlen://localhost", csp);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_AnswerIndex)->Unit(benchmark::kMicrosecond);

// The largest asset (a bundled font face): what one request costs to decode.
void BM_AnswerLargest(benchmark::State& state) {
  const auto& table = tavlen::embedded_assets();
  const std::string csp = tavlen::built_in_config().csp;
  const tavlen::AssetEntry* largest = &table.entries.front();
  for (const auto& e : table.entries)
    if (e.size > largest->size) largest = &e;
  const std::string url = "tavlen://localhost" + std::string(largest->key);
  for (auto _ : state) {
    auto r = tavlen::answer_asset_request(table, url, "tavlen://localhost", csp);
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(std::string(largest->key));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largest->size));
}
BENCHMARK(BM_AnswerLargest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The BibTeX import and the library list, through the command bodies the page calls.
//
//   CITE_BENCH_BIB=FILE cite_bench [benchmark flags]   times cite_import_bibtex of FILE into an
//                                                      empty library, then cite_list on it
//   cite_bench --dump FILE                             imports FILE into a scratch library and
//                                                      prints its works as JSON lines (the corpus
//                                                      comparison reads them), or the command's error
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "quelt-cite/src/replay.hpp"
#include "src/allowed.hpp"
#include "src/cite_commands.hpp"

namespace fs = std::filesystem;
using namespace tavlen;

namespace {

// An account of its own in a fresh folder: state, data and the chosen files.
struct BenchAccount {
  fs::path root;
  Services services;
  std::shared_ptr<Allowed> allowed = std::make_shared<Allowed>();
  // mkdtemp writes the folder's real name over the X's, so the pattern has to be a writable
  // string. The two variables belong to the whole process, not to this object: code run afterwards
  // sees the folders of the account built last.
  BenchAccount() {
    std::string pattern = (fs::temp_directory_path() / "cite-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    ::setenv("OLVAR_STORE", (root / "state").c_str(), 1);
    ::setenv("OLVAR_DATA", (root / "data").c_str(), 1);
    // The account keeps its own pointer too, because import has to add files to the same Allowed
    // that the services hold.
    services.put(allowed);
  }
  ~BenchAccount() {
    std::error_code ec;
    // The error_code form reports a failed removal instead of throwing, since an exception leaving
    // a destructor would end the process.
    fs::remove_all(root, ec);
  }
  // Args and the context hold only pointers to the value and the services. A temporary passed by
  // the caller still lives long enough, because the body returns before the caller's full
  // expression ends.
  Reply call(Reply (*body)(const Args&, CallContext&), const quelt::json::Value& args) {
    Args a(&args, "bench");
    CallContext ctx;
    ctx.services = &services;
    return body(a, ctx);
  }
  Reply import(const fs::path& file) {
    auto id = allow_path(*allowed, file).id;
    return call(bodies::cite_import_bibtex, quelt::json::Value::object({{"id", quelt::json::Value(id)}}));
  }
};

const char* bench_file() {
  const char* f = std::getenv("CITE_BENCH_BIB");
  // A variable set to the empty string counts as unset.
  return f && *f ? f : nullptr;
}

void BM_ImportBibtex(benchmark::State& state) {
  const char* file = bench_file();
  if (!file) return state.SkipWithError("CITE_BENCH_BIB names no file");
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass gets an empty library, so no import meets the works of the one before. Building
    // the account and deleting its folder both happen while the clock is stopped; holding it by
    // pointer lets the deletion be placed there.
    auto account = std::make_unique<BenchAccount>();
    state.ResumeTiming();
    auto r = account->import(file);
    if (!r) return state.SkipWithError(r.error().c_str());
    state.PauseTiming();
    account.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(file)));
}

void BM_CiteList(benchmark::State& state) {
  const char* file = bench_file();
  if (!file) return state.SkipWithError("CITE_BENCH_BIB names no file");
  BenchAccount account;
  // The import runs once, ahead of the loop, so that only the listing is timed.
  if (auto r = account.import(file); !r) return state.SkipWithError(r.error().c_str());
  // The rate is measured against the .jsonl files the import left under data, not against the
  // BibTeX file.
  std::uintmax_t log_bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(account.root / "data"))
    if (e.is_regular_file() && e.path().extension() == ".jsonl") log_bytes += e.file_size();
  std::size_t rows = 0;
  for (auto _ : state) {
    auto r = account.call(bodies::cite_list, quelt::json::Value::object());
    if (!r) return state.SkipWithError(r.error().c_str());
    rows = r->size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(log_bytes));
  state.counters["log_MB"] = static_cast<double>(log_bytes) / 1e6;
  state.counters["reply_bytes"] = static_cast<double>(rows);
}

// One iteration and five repetitions give five separately reported timings of a single import.
BENCHMARK(BM_ImportBibtex)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BM_CiteList)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

int dump(const char* file) {
  BenchAccount account;
  auto r = account.import(file);
  if (!r) {
    std::cout << "{\"error\":";
    std::string s;
    quelt::json::write_string(r.error(), s);
    std::cout << s << "}\n";
    // A refused import also exits with 0, so a caller has to look for the "error" line.
    return 0;
  }
  std::cout << "{\"reply\":" << *r << "}\n";
  // The account must still be in scope here, as its destructor deletes the folder that the library
  // was written to.
  auto lib = quelt::cite::open_default_library();
  auto state = quelt::cite::replay_library(*lib);
  for (const auto& [id, work] : state->works) {
    auto resolved = quelt::cite::resolve_work(*state, id);
    std::cout << quelt::json::to_string(quelt::cite::object_from_map(resolved->fields)) << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--dump") return dump(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

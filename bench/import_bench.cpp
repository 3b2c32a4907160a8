// The Word import's speed: `import_docx`'s work (the whole import and the Document's
// JSON) on each file of TAVLEN_IMPORT_BENCH_FILES (paths separated by ":"), with the
// bytes of each file's word/document.xml as the bytes processed, so that the rate shown
// is MB/s of document.xml. bench/import_bench.py runs it beside pandoc on the same files.
//
// `import_bench --json FILE` prints the file's Document JSON instead (or "ERROR" and the
// import's sentence), for tests/corpus/import_report.py.
#include <benchmark/benchmark.h>

#include "bench_files.hpp"

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "quelt-container/src/zip.hpp"
#include "quelt-docx/src/import/import.hpp"
#include "quelt-docx/src/model/model.hpp"

namespace {

std::uint64_t document_part_size(const std::string& path) {
  auto package = quelt::docx::open_docx_package(path);
  if (!package) return 0;
  auto index = package->zip.find("word/document.xml");
  if (!index || !*index) return 0;
  auto entry = package->zip.entry(**index);
  return entry ? entry->size : 0;
}

void import_to_json(benchmark::State& state, const std::string& path) {
  const std::uint64_t part = document_part_size(path);
  for (auto _ : state) {
    auto doc = quelt::docx::read_docx(path);
    if (!doc) {
      state.SkipWithError(doc.error().c_str());
      return;
    }
    std::string json = quelt::docx::document_to_json(*doc);
    benchmark::DoNotOptimize(json);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(part * state.iterations()));
  state.counters["document_xml_bytes"] = static_cast<double>(part);
}

std::vector<std::string> bench_files() { return bench_files_from("TAVLEN_IMPORT_BENCH_FILES"); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--json") {
    auto doc = quelt::docx::read_docx(argv[2]);
    if (!doc) {
      std::cout << "ERROR\t" << doc.error() << "\n";
      return 2;
    }
    std::cout << quelt::docx::document_to_json(*doc) << "\n";
    return 0;
  }
  for (const std::string& file : bench_files()) {
    benchmark::RegisterBenchmark(("import_docx/" + file).c_str(),
                                 [file](benchmark::State& state) { import_to_json(state, file); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Previews of the corpus's metafiles and TIFFs in one process: every file named in
// TAVLEN_PREVIEW_METAFILES (EMF and WMF) or TAVLEN_PREVIEW_TIFFS (colon-separated) is
// rendered once per iteration with the command's fresh budget. bench/preview_bench.py
// runs this beside LibreOffice and ImageMagick on the same files.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_files.hpp"
#include "quelt-docx/src/preview/preview.hpp"

namespace {

struct Picture {
  std::string mime;
  std::string bytes;
};

std::vector<Picture> load(const char* variable) {
  std::vector<Picture> out;
  for (const auto& f : bench_files_from(variable)) {
    std::ifstream in(f, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string ext = f.substr(f.rfind('.') + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.push_back({ext == "emf" ? "image/x-emf" : ext == "wmf" ? "image/x-wmf" : "image/tiff", std::move(bytes)});
  }
  return out;
}

void render_all(benchmark::State& state, const char* variable) {
  const auto pictures = load(variable);
  if (pictures.empty()) {
    state.SkipWithError("no files named");
    return;
  }
  std::int64_t bytes = 0, previews = 0;
  for (auto _ : state) {
    for (const auto& p : pictures) {
      quelt::docx::PreviewBudget budget;
      auto url = quelt::docx::render_metafile_svg(p.mime, p.bytes, 400, budget);
      previews += url ? 1 : 0;
      benchmark::DoNotOptimize(url);
      bytes += static_cast<std::int64_t>(p.bytes.size());
    }
  }
  state.SetBytesProcessed(bytes);
  state.counters["files"] = static_cast<double>(pictures.size());
  state.counters["previews"] = benchmark::Counter(static_cast<double>(previews), benchmark::Counter::kAvgIterations);
}

void BM_PreviewMetafiles(benchmark::State& state) { render_all(state, "TAVLEN_PREVIEW_METAFILES"); }
void BM_PreviewTiffs(benchmark::State& state) { render_all(state, "TAVLEN_PREVIEW_TIFFS"); }

}  // namespace

BENCHMARK(BM_PreviewMetafiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PreviewTiffs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();

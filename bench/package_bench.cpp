// Package write and read throughput for a document of 200 MB of pictures and 5 MB of
// text, timed next to `zip -6 -q` and `unzip -q` on the same files in the same run.
//
// Each benchmark times our side (the reported time) and the command's side in the
// same iteration, and reports both rates and their ratio as counters:
//   ours_MBps, tool_MBps, time_vs_tool (our time / the tool's time; below 1 is faster).
// Run: build/bench/bench/package_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "quelt-container/src/base64.hpp"
#include "quelt-container/src/package.hpp"

namespace fs = std::filesystem;
using namespace quelt::container;

namespace {

constexpr int kPictures = 100;
constexpr std::size_t kPictureBytes = 2 * 1000 * 1000;  // 100 x 2 MB = 200 MB
constexpr std::size_t kTextBytes = 5 * 1000 * 1000;

struct Fixture {
  fs::path dir;        // the same files, laid out as the package holds them
  fs::path package;    // our package of them
  quelt::json::Value manifest;
  std::string text;
  std::vector<std::pair<std::string, std::string>> assets;  // name, data URL
  std::uint64_t unpacked = 0;

  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "package-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    fs::create_directories(dir / "files" / "content");
    fs::create_directories(dir / "files" / "assets");
    std::mt19937_64 random(7);
    // Pictures as they come from cameras and screenshots: already compressed.
    for (int i = 0; i < kPictures; ++i) {
      std::string bytes(kPictureBytes, '\0');
      for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) {
        const std::uint64_t r = random();
        std::memcpy(bytes.data() + k, &r, 8);
      }
      char name[96];
      std::snprintf(name, sizeof name, "assets/%064d.jpg", i);
      write(dir / "files" / name, bytes);
      std::string url = "data:image/jpeg;base64,";
      base64_encode(bytes, url);
      assets.emplace_back(name, std::move(url));
      unpacked += bytes.size();
    }
    // Text: words in paragraphs, as a long document part.
    static const char* words[] = {"the", "document", "package", "writes", "every", "part", "through", "a",
                                  "temporary", "file", "and", "renames", "it", "over", "target", "when", "complete"};
    text = "<!doctype html><html><head><title>Bench</title></head><body>";
    while (text.size() < kTextBytes) {
      text += "<p>";
      for (int w = 0; w < 40; ++w) {
        text += words[random() % std::size(words)];
        text += ' ';
      }
      text += "</p>\n";
    }
    text += "</body></html>";
    write(dir / "files" / "content" / "document.html", text);
    manifest = *quelt::json::parse(R"({"title":"Bench","format":"morsund/tavlen","version":"1.2.0"})");
    write(dir / "files" / "manifest.json", manifest_pretty_json(manifest));
    write(dir / "files" / "mimetype", kTavlenMime);
    unpacked += text.size();
    package = dir / "bench.qtvn";
    if (auto r = write_document_package(package, contents()); !r) std::abort();
  }
  ~Fixture() { fs::remove_all(dir); }

  PackageToWrite contents() const {
    PackageToWrite p;
    p.mime = kTavlenMime;
    p.manifest = &manifest;
    p.parts = {{"content/document.html", text}};
    for (const auto& [name, url] : assets) p.assets.emplace(name, url);
    return p;
  }

  static void write(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run_or_abort(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

void report(benchmark::State& state, double ours, double tool, std::uint64_t bytes) {
  const double mb = static_cast<double>(bytes) / 1e6;
  state.counters["ours_MBps"] = mb / (ours / static_cast<double>(state.iterations()));
  state.counters["tool_MBps"] = mb / (tool / static_cast<double>(state.iterations()));
  state.counters["time_vs_tool"] = ours / tool;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

void BM_WriteVsZip6(benchmark::State& state) {
  Fixture& f = fixture();
  const PackageToWrite contents = f.contents();
  const fs::path out = f.dir / "written.qtvn", zipped = f.dir / "zipped.zip";
  double ours = 0, tool = 0;
  for (auto _ : state) {
    const double t = seconds_of([&] {
      if (auto r = write_document_package(out, contents); !r) std::abort();
    });
    state.SetIterationTime(t);
    ours += t;
    fs::remove(zipped);
    tool += seconds_of([&] {
      run_or_abort("cd '" + (f.dir / "files").string() + "' && zip -6 -q -r '" + zipped.string() +
                   "' mimetype manifest.json content assets");
    });
  }
  report(state, ours, tool, f.unpacked);
}

void BM_ReadVsUnzip(benchmark::State& state) {
  Fixture& f = fixture();
  const fs::path out = f.dir / "unzipped";
  double ours = 0, tool = 0;
  for (auto _ : state) {
    const double t = seconds_of([&] {
      auto r = read_document_package(f.package, false);
      if (!r) std::abort();
      benchmark::DoNotOptimize(r->assets.size());
    });
    state.SetIterationTime(t);
    ours += t;
    fs::remove_all(out);
    tool += seconds_of([&] { run_or_abort("unzip -q -o '" + f.package.string() + "' -d '" + out.string() + "'"); });
  }
  report(state, ours, tool, f.unpacked);
}

}  // namespace

BENCHMARK(BM_WriteVsZip6)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadVsUnzip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();

// The Word import of review marks: a generated 300-page document with 5,000 comment
// threads (each with a reply) and 5,000 tracked changes, imported whole (with its JSON),
// and the files of TAVLEN_REVIEW_BENCH_FILES (paths separated by ":"). bench/review_bench.sh
// runs pandoc on the same files in the same run.
//
// `review_bench --make OUT.docx` writes the generated document and exits.
#include <benchmark/benchmark.h>

#include "bench_files.hpp"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "quelt-docx/src/export/export.hpp"
#include "quelt-docx/src/import/import.hpp"
#include "quelt-docx/src/model/model.hpp"

namespace {

using namespace quelt::docx;

// 3,000 paragraphs of about 40 words (about 10 to a page); the first paragraphs have
// two comments over a few words, each with a reply, and two changes, alternately an
// insertion and a deletion, until there are 5,000 of each.
Document generated() {
  Document doc;
  const std::string words = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
                            "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud "
                            "exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat. Duis aute irure "
                            "dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla pariatur. ";
  int threads = 0, changes = 0;
  for (int i = 0; i < 3000; ++i) {
    Block p = new_block();
    p.kind = "p";
    auto add = [&](std::string text, std::string change, std::vector<std::string> comments) {
      Run r = new_run();
      r.text = std::move(text);
      r.change = std::move(change);
      r.comments = std::move(comments);
      p.runs.push_back(std::move(r));
    };
    add(words.substr(0, 120), "", {});
    for (int k = 0; k < 2 && threads < 5000; ++k) {
      const std::string id = "c" + std::to_string(threads++);
      add("commented words", "", {id});
      doc.comments.push_back(Thread{id, "Ann", "2024-01-01T00:00:00Z", "Please check this.",
                                    {Reply{id + "r", "Bo", "2024-01-02T00:00:00Z", "Checked.", ""}}, false, ""});
    }
    for (int k = 0; k < 2 && changes < 5000; ++k) {
      const std::string id = "t" + std::to_string(changes);
      const bool del = changes++ % 2 == 1;
      add(del ? "taken out " : "put in ", id, {});
      doc.changes.push_back(Change{id, del ? "del" : "ins", "Cy", "2024-02-01T00:00:00Z"});
    }
    add(words.substr(120), "", {});
    doc.blocks.push_back(std::move(p));
  }
  return doc;
}

std::string make_generated(const std::string& target) {
  auto written = write_docx_file(target, generated(), "2026-01-01T00:00:00Z");
  if (!written) {
    std::cerr << written.error() << "\n";
    std::exit(2);
  }
  return target;
}

void import_review(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    auto doc = read_docx(path);
    if (!doc) {
      state.SkipWithError(doc.error().c_str());
      return;
    }
    std::string json = document_to_json(*doc);
    benchmark::DoNotOptimize(json);
    state.counters["threads"] = static_cast<double>(doc->comments.size());
    state.counters["changes"] = static_cast<double>(doc->changes.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--make") {
    make_generated(argv[2]);
    return 0;
  }
  const std::string generated_path =
      (std::filesystem::temp_directory_path() / ("tavlen-review-" + std::to_string(getpid()) + ".docx")).string();
  make_generated(generated_path);
  benchmark::RegisterBenchmark("import/generated-300-pages", import_review, generated_path)->Unit(benchmark::kMillisecond);
  for (const std::string& file : bench_files_from("TAVLEN_REVIEW_BENCH_FILES"))
    benchmark::RegisterBenchmark(("import/" + file).c_str(), import_review, file)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(generated_path);
  return 0;
}

// The Word export of a generated 500-page document: the whole package built, archived
// and checked in memory, and the same written to a file. The rate is the bytes of
// word/document.xml made per second.
//
// With TAVLEN_EXPORT_BENCH_FILES (Word files separated by ":") also, for each file, the
// export alone of the file's imported Document, and the whole round trip the program
// makes of it: import, the Document's JSON out and back in (the page's crossing), export
// to a file. bench/docx_roundtrip.sh runs these beside pandoc and LibreOffice.
//
// `docx_export_bench --roundtrip IN.docx OUT.docx` makes that round trip once (for
// tests/corpus/export_roundtrip.py): exit 3 and "ERROR" with the import's sentence when
// the import refuses the file, exit 1 with the writer's sentence when the export fails.
#include <benchmark/benchmark.h>

#include "bench_files.hpp"
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "quelt-docx/src/export/export.hpp"
#include "quelt-docx/src/import/import.hpp"
#include "quelt-docx/src/model/model.hpp"

namespace {

using namespace quelt::docx;

Run text_run(std::string text, bool bold = false) {
  Run run = new_run();
  run.text = std::move(text);
  run.b = bold;
  return run;
}

// About 500 A4 pages: per page a heading or a list or a small table now and then, and
// paragraphs of ordinary prose with some marks, links and notes.
Document five_hundred_pages() {
  Document doc;
  doc.title = "Generated";
  const std::string words =
      "The harbour master counted the boats that came in with the tide and wrote each name into the ledger, "
      "checking the draught, the cargo and the hour against the list the pilots had sent ahead. ";
  int note = 0;
  for (int page = 0; page < 500; ++page) {
    Block heading = new_block();
    heading.kind = "p";
    heading.style = page % 10 == 0 ? "Heading1" : "Heading2";
    heading.id = "h" + std::to_string(page);
    heading.runs.push_back(text_run("Section " + std::to_string(page)));
    doc.blocks.push_back(std::move(heading));
    for (int p = 0; p < 6; ++p) {
      Block para = new_block();
      para.kind = "p";
      para.runs.push_back(text_run(words));
      para.runs.push_back(text_run("marked words", true));
      Run link = text_run(" a link");
      link.link = "https://example.org/" + std::to_string(page);
      para.runs.push_back(std::move(link));
      if (p == 3) {
        Run ref = text_run("");
        ref.noteId = "n" + std::to_string(note);
        doc.notes.push_back(Note{"n" + std::to_string(note), note % 2 ? "end" : "foot", {text_run("A note.")}});
        ++note;
        para.runs.push_back(std::move(ref));
      }
      para.runs.push_back(text_run(words));
      doc.blocks.push_back(std::move(para));
    }
    if (page % 3 == 0) {
      Block list = new_block();
      list.kind = "list";
      list.ordered = page % 2 == 0;
      for (int i = 0; i < 4; ++i) {
        Item item;
        item.level = static_cast<std::uint32_t>(i % 2);
        item.runs.push_back(text_run("List entry " + std::to_string(i)));
        list.items.push_back(std::move(item));
      }
      doc.blocks.push_back(std::move(list));
    } else if (page % 3 == 1) {
      Block table = new_block();
      table.kind = "table";
      for (int r = 0; r < 4; ++r) {
        std::vector<Cell> row(3);
        for (int c = 0; c < 3; ++c) row[c].runs.push_back(text_run("r" + std::to_string(r) + "c" + std::to_string(c)));
        (r == 0 ? table.head : table.rows).push_back(std::move(row));
      }
      doc.blocks.push_back(std::move(table));
    }
  }
  return doc;
}

const Document& document() {
  static const Document doc = five_hundred_pages();
  return doc;
}

std::size_t document_xml_size() {
  static const std::size_t size = [] {
    auto entries = build_docx_entries(document(), "2026-01-02T03:04:05Z");
    for (const auto& e : *entries)
      if (e.name == "word/document.xml") return e.bytes.size();
    return std::size_t{0};
  }();
  return size;
}

void BM_ExportInMemory(benchmark::State& state) {
  std::size_t archive = 0;
  for (auto _ : state) {
    auto package = write_docx_package(document(), "2026-01-02T03:04:05Z");
    if (!package) state.SkipWithError(package.error().c_str());
    archive = package ? package->size() : 0;
    benchmark::DoNotOptimize(package);
  }
  state.counters["document_xml_MB"] = static_cast<double>(document_xml_size()) / 1e6;
  state.counters["docx_MB"] = static_cast<double>(archive) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document_xml_size()));
}
BENCHMARK(BM_ExportInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportToFile(benchmark::State& state) {
  auto target = std::filesystem::temp_directory_path() / ("tavlen-bench-" + std::to_string(getpid()) + ".docx");
  for (auto _ : state) {
    auto written = export_docx_to_path(document(), target, "2026-01-02T03:04:05Z");
    if (!written) state.SkipWithError(written.error().c_str());
  }
  std::filesystem::remove(target);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document_xml_size()));
}
BENCHMARK(BM_ExportToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts alone, before the archive and its check.
void BM_BuildParts(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(build_docx_entries(document(), "2026-01-02T03:04:05Z"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document_xml_size()));
}
BENCHMARK(BM_BuildParts)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::string_view kExportTime = "2026-01-02T03:04:05Z";

// What the host does between import and export: the Document goes to the page as JSON
// and comes back as the `doc` argument, stamped.
std::expected<Document, std::string> crossed_and_stamped(const Document& doc) {
  auto back = document_from_text(document_to_json(doc));
  if (!back) return std::unexpected("the Document's JSON does not read back: " + back.error());
  back->generator = "Tavlen";
  back->lastSavedBy = "";
  return std::move(*back);
}

std::expected<Document, std::string> imported_for_export(const std::string& path) {
  auto doc = read_docx(path);
  if (!doc) return std::unexpected(doc.error());
  return crossed_and_stamped(*doc);
}

std::size_t written_document_xml_size(const Document& doc) {
  auto entries = build_docx_entries(doc, kExportTime);
  if (!entries) return 0;
  for (const auto& e : *entries)
    if (e.name == "word/document.xml") return e.bytes.size();
  return 0;
}

void BM_ExportImported(benchmark::State& state, const std::string& path) {
  auto doc = imported_for_export(path);
  if (!doc) {
    state.SkipWithError(doc.error().c_str());
    return;
  }
  const std::size_t part = written_document_xml_size(*doc);
  for (auto _ : state) {
    auto package = write_docx_package(*doc, kExportTime);
    if (!package) {
      state.SkipWithError(package.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(package);
  }
  state.counters["document_xml_MB"] = static_cast<double>(part) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * part));
}

void BM_RoundTrip(benchmark::State& state, const std::string& path) {
  auto target = std::filesystem::temp_directory_path() / ("tavlen-roundtrip-" + std::to_string(getpid()) + ".docx");
  for (auto _ : state) {
    auto doc = imported_for_export(path);
    if (!doc) {
      state.SkipWithError(doc.error().c_str());
      break;
    }
    auto written = export_docx_to_path(*doc, target, kExportTime);
    if (!written) {
      state.SkipWithError(written.error().c_str());
      break;
    }
  }
  std::filesystem::remove(target);
}

std::vector<std::string> bench_files() { return bench_files_from("TAVLEN_EXPORT_BENCH_FILES"); }

int round_trip_once(const std::string& in, const std::string& out) {
  auto doc = read_docx(in);
  if (!doc) {
    std::cout << "ERROR\t" << doc.error() << "\n";
    return 3;
  }
  auto back = crossed_and_stamped(*doc);
  if (!back) {
    std::cerr << in << ": " << back.error() << "\n";
    return 1;
  }
  auto written = export_docx_to_path(*back, out, kExportTime);
  if (!written) {
    std::cerr << out << ": " << written.error() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--roundtrip") return round_trip_once(argv[2], argv[3]);
  for (const std::string& file : bench_files()) {
    benchmark::RegisterBenchmark(("export_imported/" + file).c_str(),
                                 [file](benchmark::State& state) { BM_ExportImported(state, file); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("roundtrip/" + file).c_str(),
                                 [file](benchmark::State& state) { BM_RoundTrip(state, file); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The Word export of a generated 500-page document: the whole package built, archived
// and checked in memory, and the same written to a file. The rate is the bytes of
// word/document.xml made per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "quelt-docx/src/docx_export.hpp"
#include "quelt-docx/src/docx_model.hpp"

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

}  // namespace

BENCHMARK_MAIN();

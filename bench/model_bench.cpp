// Reading and writing a large interchange `Document` (the reply of `import_docx`, the
// `doc` argument of `export_docx`), against nlohmann::json parsing the same bytes into
// its DOM. Throughput is in bytes of JSON text per second.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <random>

#include "quelt-docx/src/model/model.hpp"
#include "quelt-json/src/json.hpp"

namespace {

using namespace quelt::docx;

// A word-processing document: paragraphs of formatted runs, headings, lists, tables,
// pictures, notes and comments; about 26 MB of JSON from 60,000 blocks.
Document make_document() {
  // The fixed seed gives the same document on every run, which keeps timings comparable. All the
  // choices below draw from this one generator, so adding, removing or reordering a draw changes
  // everything generated after it.
  std::mt19937 rng(7);
  // Some words hold characters outside ASCII, so the writer and the parsers also meet multi-byte
  // UTF-8. The curly quotes are among these and need no JSON escape.
  static const char* words[] = {"the",    "model",  "carries", "a",        "document", "between", "page",
                                "and",    "Word",   "format",  "with",     "styles",   "marks",   "lists",
                                "tables", "naïve",  "café",    "résumé",   "Ünïcode",  "“quoted”", "text",
                                "of",     "section", "notes",  "citation", "review",   "—",       "and"};
  auto sentence = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (i) s += ' ';
      s += words[rng() % std::size(words)];
    }
    return s;
  };
  auto runs = [&](int n) {
    std::vector<Run> out(static_cast<std::size_t>(n));
    for (auto& r : out) {
      // Four to eleven words, with a closing space so that the text of neighbouring runs does not
      // join up.
      r.text = sentence(4 + static_cast<int>(rng() % 8)) + " ";
      r.b = rng() % 5 == 0;
      r.i = rng() % 7 == 0;
      // Sizes go from 10.5 to 17.5 in whole steps. Runs that miss a draw keep the field's default,
      // so the optional fields appear on some runs and not on others.
      if (rng() % 4 == 0) r.sizePt = 10.5f + static_cast<float>(rng() % 8);
      if (rng() % 9 == 0) r.color = "1F3864";
      if (rng() % 13 == 0) r.link = "https://example.org/" + std::to_string(rng() % 1000);
    }
    return out;
  };
  Document doc;
  doc.title = "Benchmark document";
  doc.author = "Bench";
  doc.bodyFont = "Georgia";
  doc.bodySizePt = 11;
  int note = 0;
  for (int i = 0; i < 60000; ++i) {
    Block b;
    // The pick sets the mix by percentage: 62 body paragraphs, 10 headings, 10 lists, 12 tables, 3
    // images and 3 cited paragraphs. Of 60,000 blocks, a pick of 82 to 93 makes about 7,200
    // tables.
    unsigned pick = rng() % 100;
    if (pick < 62) {
      b.kind = "p";
      b.style = "Body";
      b.runs = runs(2 + static_cast<int>(rng() % 4));
      if (rng() % 10 == 0) {
        Run ref;
        // The counter is raised first, so the first note is "wf1". The run is then copied, not
        // moved, into the block, because its noteId is read again for the matching entry in
        // doc.notes.
        ref.noteId = "wf" + std::to_string(++note);
        b.runs.push_back(ref);
        doc.notes.push_back(Note{ref.noteId, "foot", runs(1)});
      }
      if (rng() % 6 == 0) b.spaceAfterPt = 6.0f;
      if (rng() % 8 == 0) b.lineHeight = "1.15";
    } else if (pick < 72) {
      b.kind = "p";
      b.style = "Heading" + std::to_string(1 + rng() % 3);
      b.runs = runs(1);
      b.id = "h" + std::to_string(i);
      b.keepNext = true;
    } else if (pick < 82) {
      b.kind = "list";
      b.ordered = rng() % 2;
      b.start = 1;
      for (int k = 0; k < 4; ++k) {
        Item item;
        item.runs = runs(1 + static_cast<int>(rng() % 2));
        // Levels 0 to 2 are drawn separately for each item, so an item may sit two levels below
        // the one before it.
        item.level = static_cast<std::uint32_t>(rng() % 3);
        b.items.push_back(std::move(item));
      }
    } else if (pick < 94) {
      b.kind = "table";
      b.colWidths = {2880, 2880, 3240};
      b.borderColor = "BFBFBF";
      b.cellMargins = {-1, 108, -1, 108};
      // The first of the four rows becomes the head and the other three the body. The three cells
      // match the three column widths, and rowHeights below has one entry for each row, head
      // included.
      for (int r = 0; r < 4; ++r) {
        std::vector<Cell> row(3);
        for (auto& c : row) {
          c.runs = runs(1);
          if (rng() % 5 == 0) c.shade = "EEF1F7";
          c.borders = {"single:4:000000", "single:4:000000", "single:4:000000", "single:4:000000"};
        }
        (r == 0 ? b.head : b.rows).push_back(std::move(row));
      }
      b.rowHeights = {0, 0, 0, 0};
    } else if (pick < 97) {
      b.kind = "image";
      b.mime = "image/png";
      b.data = std::string(320, 'A') + "==";
      b.alt = sentence(3);
      b.widthPx = 320.5f;
      b.heightPx = 200.25f;
      b.wrap = Wrap{"square", "both", {0, 0, 12, 12}, Pos{"column", "", 13.5}, Pos{"paragraph", "", 0}, ""};
    } else {
      b.kind = "p";
      b.style = "Body";
      Run cite;
      cite.cite = "smith2020 jones2019";
      cite.text = "(Smith, 2020; Jones, 2019)";
      // Only the first of the two cited keys gets a locator, so the citation mixes both cases.
      cite.citeLocators["smith2020"] = Locator{"12-14", "page"};
      // The assignment replaces the whole list, so it has to come before the citation is appended.
      // back() is then the citation's copy, and the comment id put on it is the one its thread in
      // doc.comments carries.
      b.runs = runs(2);
      b.runs.push_back(cite);
      b.runs.back().comments = {"wc" + std::to_string(i)};
      doc.comments.push_back(Thread{"wc" + std::to_string(i), "Reviewer", "2026-03-04T05:06:07.089Z",
                                    sentence(10), {}, false, ""});
    }
    doc.blocks.push_back(std::move(b));
  }
  return doc;
}

const Document& sample() {
  // Built on the first call and shared by all the benchmarks. They fetch it, or its text, before
  // their loops, so the building is not timed.
  static const Document doc = make_document();
  return doc;
}

const std::string& sample_text() {
  static const std::string text = document_to_json(sample());
  return text;
}

void BM_ModelWrite(benchmark::State& state) {
  const Document& doc = sample();
  std::string out;
  for (auto _ : state) {
    // Clearing in practice keeps the string's memory, so passes after the first measure the
    // writing and not the growth of the buffer.
    out.clear();
    document_to_json(doc, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample_text().size()));
  state.counters["blocks"] = static_cast<double>(doc.blocks.size());
  state.counters["MB"] = static_cast<double>(sample_text().size()) / 1e6;
}

// The crossing as the host does it: the dispatcher's parse, then the records.
void BM_ModelReadFromText(benchmark::State& state) {
  const std::string& text = sample_text();
  for (auto _ : state) {
    auto v = quelt::json::parse(text);
    auto doc = document_from_value(*v);
    if (!doc) state.SkipWithError(doc.error().c_str());
    benchmark::DoNotOptimize(doc->blocks.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// This goes from the text to the records in one call, with no separate parse as in
// BM_ModelReadFromText; the gap between the two is the cost of taking that step apart.
void BM_ModelReadFromTextInSourceOrder(benchmark::State& state) {
  const std::string& text = sample_text();
  for (auto _ : state) {
    auto doc = document_from_text(text);
    if (!doc) state.SkipWithError(doc.error().c_str());
    benchmark::DoNotOptimize(doc->blocks.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The first half of BM_ModelReadFromText alone; BM_ModelRecordsFromValue times the second half.
// The parsed value is destroyed within each pass, so freeing it counts too.
void BM_JsonParse(benchmark::State& state) {
  const std::string& text = sample_text();
  for (auto _ : state) {
    auto v = quelt::json::parse(text);
    benchmark::DoNotOptimize(v->members().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ModelRecordsFromValue(benchmark::State& state) {
  const std::string& text = sample_text();
  // Parsed once and converted again on every pass, so the conversion must leave the value as it
  // found it.
  auto v = quelt::json::parse(text);
  for (auto _ : state) {
    auto doc = document_from_value(*v);
    benchmark::DoNotOptimize(doc->blocks.data());
  }
  // The loop never reads the text, but its length is used so that this rate can be set beside the
  // others.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = sample_text();
  for (auto _ : state) {
    // The DOM is built and freed within the pass, as in BM_JsonParse, which makes those two the
    // like-for-like pair.
    auto j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// One pass over a document this large is slow, so a longer minimum time gives each result more
// passes to average.
BENCHMARK(BM_ModelWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ModelReadFromText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ModelReadFromTextInSourceOrder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ModelRecordsFromValue)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

// Throughput of the XML reader, the kept tree, namespace canonicalisation and escaping
// on text shaped like word/document.xml. TAVLEN_XML_BENCH_FILE names a real part
// (say one unpacked from a Word file) to measure as well.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "quelt-docx/src/keep/keep.hpp"
#include "quelt-docx/src/ns/ns.hpp"
#include "quelt-docx/src/xml/reader.hpp"
#include "quelt-docx/src/xml/writer.hpp"

using namespace quelt::docx;

namespace {

// Paragraphs as Word writes them: properties, several runs with revision ids, text
// with the odd reference, a table now and then.
std::string document_xml(std::size_t target_bytes, std::string_view main_prefix = "w") {
  // With an empty prefix the names come out bare and the namespace is declared as the default one:
  // "w" gives <w:p> and xmlns:w=, "" gives <p> and xmlns=. The attributes written with p lose
  // their prefix in the same way.
  const std::string w(main_prefix);
  const std::string p = w.empty() ? "" : w + ":";
  std::string s = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
  s += "<" + p + "document xmlns" + (w.empty() ? "" : ":" + w) +
       R"(="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="w14">)";
  s += "<" + p + "body>";
  // The size is checked before each block, so the text runs past target_bytes by up to one block
  // plus the closing tags. The counter i also numbers the paragraphs, which keeps their text from
  // being identical.
  for (unsigned i = 0; s.size() < target_bytes; ++i) {
    // Blocks 24, 49, 74 and so on are 3 by 3 tables, whose cells are numbered 0 to 8 by r * 3 + c;
    // the other 24 of every 25 are paragraphs.
    if (i % 25 == 24) {
      s += "<" + p + "tbl><" + p + "tblPr><" + p + "tblW " + p + "w=\"5000\" " + p + "type=\"pct\"/></" + p + "tblPr>";
      for (int r = 0; r < 3; ++r) {
        s += "<" + p + "tr>";
        for (int c = 0; c < 3; ++c) {
          s += "<" + p + "tc><" + p + "p><" + p + "r><" + p + "t>Cell " + std::to_string(r * 3 + c) + "</" + p +
               "t></" + p + "r></" + p + "p></" + p + "tc>";
        }
        s += "</" + p + "tr>";
      }
      s += "</" + p + "tbl>";
      continue;
    }
    s += "<" + p + "p " + p + "rsidR=\"00A1B2C3\" " + p + "rsidRDefault=\"00D4E5F6\" w14:paraId=\"1A2B3C4D\">";
    s += "<" + p + "pPr><" + p + "pStyle " + p + "val=\"BodyText\"/><" + p + "spacing " + p + "before=\"120\" " + p +
         "after=\"120\" " + p + "line=\"276\" " + p + "lineRule=\"auto\"/><" + p + "jc " + p + "val=\"both\"/></" + p +
         "pPr>";
    for (int r = 0; r < 4; ++r) {
      s += "<" + p + "r " + p + "rsidRPr=\"00112233\"><" + p + "rPr><" + p + "rFonts " + p + "ascii=\"Calibri\" " + p +
           "hAnsi=\"Calibri\"/>";
      if (r == 1) s += "<" + p + "b/><" + p + "bCs/>";
      s += "<" + p + "sz " + p + "val=\"22\"/><" + p + "lang " + p + "val=\"en-GB\"/></" + p + "rPr>";
      s += "<" + p + "t xml:space=\"preserve\">The quick brown fox jumps over the lazy dog";
      // One run in four carries an entity reference, so the text is not purely plain characters.
      if (r == 2) s += " &amp; the cat";
      s += ", paragraph " + std::to_string(i) + ". </" + p + "t></" + p + "r>";
    }
    s += "</" + p + "p>";
  }
  s += "</" + p + "body></" + p + "document>";
  return s;
}

// Built on the first call and shared by the benchmarks that read the prefixed text; 4 << 20 is 4
// MiB. Callers get a reference to the one static string, so passing it on copies nothing.
const std::string& corpus_like() {
  static const std::string text = document_xml(4 << 20);
  return text;
}

// Shared loop of the reading benchmarks. It pulls events until Eof and, when asked, also walks the
// attributes of Start and Empty events, so the difference between the two modes is the cost of
// attribute parsing.
void read_all_events(benchmark::State& state, const std::string& text, bool with_attributes) {
  for (auto _ : state) {
    XmlReader reader(text);
    std::size_t count = 0;
    for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
      ++count;
      if (with_attributes && (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty)) {
        XmlAttributes attrs(e);
        XmlAttribute a;
        while (attrs.next(a) != XmlAttributes::Step::End) ++count;
      }
    }
    // The loop ends on Eof alone, so the error state is what tells a complete read from one that
    // broke off; without this check a short read would pass as a fast one.
    if (reader.error() != XmlError::None) state.SkipWithError("the reader stopped");
    // Keeps the count observable, so the compiler cannot drop the work that produced it.
    benchmark::DoNotOptimize(count);
  }
  // Total bytes over all iterations, from which the library derives bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadEvents(benchmark::State& state) { read_all_events(state, corpus_like(), false); }
BENCHMARK(BM_ReadEvents);

void BM_ReadEventsAndAttributes(benchmark::State& state) { read_all_events(state, corpus_like(), true); }
BENCHMARK(BM_ReadEventsAndAttributes);

void BM_KeptTreeRoundTrip(benchmark::State& state) {
  // A large fragment within the tree's limits (4 MiB, 100,000 elements).
  static const std::string text = document_xml(1 << 20);
  for (auto _ : state) {
    auto tree = parse_xml_tree(text);
    if (!tree) state.SkipWithError("no tree");
    // A fresh string each time, so the growth of the output buffer is part of the measured cost.
    std::string out;
    write_xml_tree(*tree, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_KeptTreeRoundTrip);

void BM_CanonicaliseDefaultNamespace(benchmark::State& state) {
  // The empty prefix makes the main namespace the default one, the case that has to be rewritten;
  // a missing result is therefore reported as an error.
  static const std::string text = document_xml(4 << 20, "");
  for (auto _ : state) {
    auto out = canonicalise_namespaces(text);
    if (!out) state.SkipWithError("not rewritten");
    benchmark::DoNotOptimize(out->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CanonicaliseDefaultNamespace);

// The same call on text that already uses the w prefix. The result is not checked here, since this
// run measures just how long the call takes on such input.
void BM_CanonicaliseQuickTest(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(canonicalise_namespaces(corpus_like()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus_like().size()));
}
BENCHMARK(BM_CanonicaliseQuickTest);

void BM_EscapeText(benchmark::State& state) {
  // The repeated phrase mixes plain words, quotes, an ampersand, angle brackets and two- and
  // three-byte UTF-8 characters, up to at least 1 MiB.
  std::string text;
  while (text.size() < (1 << 20)) text += "Plain words, \"quoted\" & <marked> \xC3\xA9l\xC3\xA8ve \xE2\x80\x94 ";
  for (auto _ : state) {
    std::string out;
    append_escaped(out, text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EscapeText);

void BM_ReadFile(benchmark::State& state) {
  // Read once, in binary so the bytes stay as they are on disk. An unset variable and a file that
  // cannot be opened both end as an empty string, which the single check below turns into a
  // skipped benchmark.
  static const std::string text = [] {
    const char* path = std::getenv("TAVLEN_XML_BENCH_FILE");
    if (!path) return std::string();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  if (text.empty()) {
    state.SkipWithError("TAVLEN_XML_BENCH_FILE names no readable file");
    return;
  }
  read_all_events(state, text, true);
}
BENCHMARK(BM_ReadFile);

}  // namespace

BENCHMARK_MAIN();

// Spelling and font work next to the command-line tools that do the same, in one run:
// spell_check_words' words per second beside `hunspell -l` on the same generated 300-page
// text, subset_face beside `hb-subset` for the same cut, and the first font listing beside
// `fc-list`. The tools' figures include starting their process and loading their data.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "quelt-spell/src/lib.hpp"
#include "src/font_embed.hpp"

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// pclose waits for the command to end, so a timed call covers the whole process, from the shell's
// start to its exit. Output goes to /dev/null, which keeps the terminal out of the figure.
void run_quietly(const std::string& command) {
  FILE* p = ::popen((command + " >/dev/null 2>&1").c_str(), "r");
  if (p) ::pclose(p);
}

// A 300-page document's words: 150,000 words drawn from the American list, one in
// twenty with two letters swapped.
const std::vector<std::string>& document_words() {
  // Built on the first call and shared afterwards. The fixed seed gives the same words in each
  // run, and both spelling benchmarks use this one list.
  static const std::vector<std::string> words = [] {
    std::vector<std::string> stems;
    std::istringstream dic(std::string(quelt::spell::find_builtin("en-US")->words));
    std::string line;
    // A Hunspell word list opens with its entry count, which is not a word.
    std::getline(dic, line);
    while (std::getline(dic, line)) {
      // Affix flags follow a slash: "walk/DGS" gives "walk". Without a slash, find returns npos
      // and substr keeps the whole line.
      std::string stem = line.substr(0, line.find('/'));
      // The length test also guarantees that w[1] and w[2] exist for the swap below. Names,
      // abbreviations and entries with apostrophes fall out through the a to z test.
      if (stem.size() > 2 && std::all_of(stem.begin(), stem.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        stems.push_back(stem);
    }
    std::mt19937 rng(7);
    std::vector<std::string> out;
    for (int i = 0; i < 150000; ++i) {
      std::string w = stems[rng() % stems.size()];
      // "house" becomes "huose", but "book" stays as it was because its two letters are equal, so
      // slightly fewer than one word in twenty really changes.
      if (rng() % 20 == 0) std::swap(w[1], w[2]);
      out.push_back(std::move(w));
    }
    return out;
  }();
  return words;
}

// The directory and its document.txt are made once per process, on first use. The process id in
// the name keeps concurrent runs apart.
const fs::path& scratch() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("tavlen-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::string text;
    int n = 0;
    // Twelve words to a line: the 12th, 24th and so on end in a newline, the others in a space.
    for (const auto& w : document_words()) text += w + (++n % 12 == 0 ? "\n" : " ");
    std::ofstream(d / "document.txt") << text;
    return d;
  }();
  return dir;
}

void BM_spell_check_words_300_pages(benchmark::State& state) {
  quelt::spell::SpellingService service(scratch() / "Morsund", false);
  const auto& words = document_words();
  (void)service.check_words("en-US", {"warm"});  // loaded once per process, as in the program
  for (auto _ : state) benchmark::DoNotOptimize(service.check_words("en-US", words));
  // kIsRate divides the total by the elapsed time, here wall time: two iterations in 0.5 s would
  // show 600,000 words/s.
  state.counters["words/s"] = benchmark::Counter(double(words.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_spell_check_words_300_pages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_hunspell_l_300_pages(benchmark::State& state) {
  // Calling scratch() here writes the text before the timed loop starts.
  const std::string command = "hunspell -d en_US -l < '" + (scratch() / "document.txt").string() + "'";
  for (auto _ : state) run_quietly(command);
  state.counters["words/s"] = benchmark::Counter(double(document_words().size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// The work happens in a child process, whose CPU time is not counted as this one's, so only wall
// time can be compared.
BENCHMARK(BM_hunspell_l_300_pages)->Unit(benchmark::kMillisecond)->UseRealTime();

const fs::path kFace = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

void BM_subset_face(benchmark::State& state) {
  const std::string bytes = read_all(kFace);
  // The same three code points as 3A9, 20AC and 2022 in the hb-subset command; change both
  // together or the two cuts differ.
  const std::vector<std::uint32_t> extra = {937, 8364, 8226};
  for (auto _ : state) benchmark::DoNotOptimize(tavlen::subset_face(bytes, 0, extra));
}
BENCHMARK(BM_subset_face)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_hb_subset_cli(benchmark::State& state) {
  std::string unicodes;
  char hex[16];
  // The repertoire becomes a comma-separated list of bare hexadecimal numbers, as --unicodes
  // expects: 65 is written as 41.
  for (auto c : tavlen::read_repertoire()) {
    std::snprintf(hex, sizeof hex, "%X", c);
    unicodes += (unicodes.empty() ? "" : ",") + std::string(hex);
  }
  unicodes += ",3A9,20AC,2022";
  const std::string command = "hb-subset '" + kFace.string() + "' --output-file='" + (scratch() / "cut.ttf").string() +
                              "' --unicodes='" + unicodes + "' --name-IDs=0,1,2,3,4,5,6 --name-languages=1033 "
                              "--layout-features='*' --layout-scripts='*' --passthrough-tables";
  for (auto _ : state) run_quietly(command);
}
BENCHMARK(BM_hb_subset_cli)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_first_font_listing(benchmark::State& state) {
  // The database is loaded inside the loop, so its cost is part of each iteration and not just of
  // the first.
  for (auto _ : state) {
    auto db = tavlen::load_font_database();
    benchmark::DoNotOptimize(tavlen::list_font_families(db));
  }
}
BENCHMARK(BM_first_font_listing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_fc_list_family(benchmark::State& state) {
  // The lone colon is an empty pattern that matches every font; "family" limits the output to
  // family names.
  for (auto _ : state) run_quietly("fc-list : family");
}
BENCHMARK(BM_fc_list_family)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Rendering a document's citations in the host, beside citeproc-js under node (bench/cite_render.sh).
//
//   CITE_RENDER_ITEMS=FILE cite_render_bench STYLE...
//   CITE_RENDER_ITEMS=FILE cite_render_bench --dump      every built-in style: the style text it renders
//                                                        with, the plain citations and entries (JSON lines;
//                                                        tests/corpus/cite_styles_compare.sh reads them)
//
// FILE holds {"works": [[id, item]...], "groups": [[index...]...]}. For each style prints one JSON
// line: the first call (the processor's code loaded in this process, then one render) split into
// its load and its render, and the median of 10 warm renders, in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "quelt-cite/src/engine.hpp"
#include "quelt-cite/src/render.hpp"
#include "quelt-cite/src/styles.hpp"

using namespace quelt::cite;
using Clock = std::chrono::steady_clock;

static double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

int main(int argc, char** argv) {
  const char* file = std::getenv("CITE_RENDER_ITEMS");
  if (!file) { std::cerr << "set CITE_RENDER_ITEMS\n"; return 2; }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  auto doc = quelt::json::parse(text.str());
  if (!doc) { std::cerr << doc.error() << "\n"; return 2; }
  WorkList works;
  for (const auto& w : doc->find("works")->items()) {
    ValueMap item;
    for (const auto& [k, v] : w.items()[1].members()) item.insert_or_assign(k, v);
    works.emplace_back(w.items()[0].as_string(), std::move(item));
  }
  std::vector<Cluster> clusters;
  for (const auto& g : doc->find("groups")->items()) {
    Cluster c;
    for (const auto& i : g.items()) c.push_back({static_cast<std::size_t>(i.as_u64()), std::nullopt});
    clusters.push_back(std::move(c));
  }
  if (argc > 1 && std::string_view(argv[1]) == "--dump") {
    for (const auto& row : BUILTIN_STYLES) {
      auto style = load_builtin_style(row.id);
      auto r = render_with_style(works, clusters, row.id);
      if (!style || !r) { std::cerr << row.id << ": " << (style ? r.error() : style.error()) << "\n"; return 1; }
      std::vector<quelt::json::Value> cites, entries;
      for (auto& c : r->plain) cites.emplace_back(c);
      for (auto& e : r->bibliography) entries.emplace_back(e.text);
      const std::string text = row.id == "apa" ? without_citation_sort_name_limits(style->text) : style->text;
      std::cout << quelt::json::to_string(quelt::json::Value::object({{"style", quelt::json::Value(row.id)}, {"text", quelt::json::Value(text)},
                   {"citations", quelt::json::Value::array(std::move(cites))}, {"entries", quelt::json::Value::array(std::move(entries))}})) << "\n";
    }
    return 0;
  }
  const auto t0 = Clock::now();
  if (auto warmed = warm_engine(); !warmed) { std::cerr << warmed.error() << "\n"; return 1; }
  const double load_ms = ms_since(t0);
  bool first_style = true;
  for (int a = 1; a < argc; ++a) {
    const auto t1 = Clock::now();
    auto r = render_with_style(works, clusters, argv[a]);
    const double first_ms = ms_since(t1);
    if (!r) { std::cerr << r.error() << "\n"; return 1; }
    std::vector<double> warm;
    for (int i = 0; i < 10; ++i) {
      const auto t = Clock::now();
      auto again = render_with_style(works, clusters, argv[a]);
      warm.push_back(ms_since(t));
    }
    std::sort(warm.begin(), warm.end());
    std::printf("{\"style\":\"%s\",\"load_ms\":%.1f,\"first_render_ms\":%.1f,\"warm_median_ms\":%.1f,\"citations\":%zu,\"entries\":%zu}\n",
                argv[a], first_style ? load_ms : 0.0, first_ms, (warm[4] + warm[5]) / 2, r->plain.size(), r->bibliography.size());
    first_style = false;
  }
  return 0;
}

// The host's CSL processor driven one request per line, for tests/corpus/cite_suite.sh.
//
//   cite_engine_lines < requests.jsonl > answers.jsonl
//
// A request is {"style": text, "items": [CSL item with "id"...], "clusters": [[{"id", "locator"?,
// "label"?}...]...]}. The items go through the host's HTML preparation (text escaped) and the
// clusters through its citation elements, then one processor run in the HTML form; the answer
// is {"citations": [...], "bibliography": null | [{"margin", "rest"}...]} or {"error": text},
// written and flushed as soon as it is made so the caller can time each request.
#include <iostream>
#include <string>

#include "quelt-cite/src/engine.hpp"
#include "quelt-cite/src/render.hpp"

using namespace quelt::cite;
using quelt::json::Value;

namespace {

Value answer(const Value& request) {
  const Value* style = request.find("style");
  const Value* items = request.find("items");
  const Value* groups = request.find("clusters");
  if (!style || !style->is_string() || !items || !items->is_array() || !groups || !groups->is_array())
    return Value::object({{"error", Value("the request wants style, items and clusters")}});
  WorkList works;
  for (const auto& item : items->items()) {
    const Value* id = item.find("id");
    if (!item.is_object() || !id) continue;
    ValueMap csl;
    for (const auto& [k, v] : item.members()) csl.insert_or_assign(k, v);
    works.emplace_back(id->is_string() ? id->as_string() : quelt::json::to_string(*id), std::move(csl));
  }
  auto prepared = collect_cited_items(works, Pass::Html);
  if (!prepared) return Value::object({{"error", Value(prepared.error())}});
  EngineRequest engine;
  engine.style = style->as_string();
  engine.items = &*prepared;
  engine.html = true;
  for (const auto& group : groups->items()) {
    std::vector<EngineCite> cites;
    for (const auto& c : group.items()) {
      const Value* id = c.find("id");
      const std::string key = !id ? std::string() : id->is_string() ? id->as_string() : quelt::json::to_string(*id);
      ClusterItem element;
      element.work = works.size();
      for (std::size_t i = 0; i < works.size(); ++i)
        if (works[i].first == key) element.work = i;
      if (const Value* locator = c.find("locator")) {
        Located located;
        located.locator = locator->is_string() ? locator->as_string() : quelt::json::to_string(*locator);
        if (const Value* label = c.find("label"); label && label->is_string()) located.label = label->as_string();
        element.located = std::move(located);
      }
      if (auto cite = citation_item_for(element, works.size(), Pass::Html)) cites.push_back(std::move(*cite));
    }
    engine.clusters.push_back(std::move(cites));
  }
  auto run = run_engine(engine);
  if (!run) return Value::object({{"error", Value(run.error())}});
  std::vector<Value> citations;
  for (auto& c : run->citations) citations.emplace_back(std::move(c));
  Value out = Value::object({{"citations", Value::array(std::move(citations))}});
  if (run->bibliography) {
    std::vector<Value> entries;
    for (auto& e : *run->bibliography)
      entries.push_back(Value::object({{"margin", e.margin ? Value(*e.margin) : Value()}, {"rest", Value(e.rest)}}));
    out.push("bibliography", Value::array(std::move(entries)));
  } else {
    out.push("bibliography", Value());
  }
  return out;
}

}  // namespace

int main() {
  if (auto warmed = warm_engine(); !warmed) {
    std::cerr << warmed.error() << "\n";
    return 1;
  }
  std::cout << "{\"ready\":true}" << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    if (line.empty()) continue;
    auto request = quelt::json::parse(line);
    const Value reply = request ? answer(*request) : Value::object({{"error", Value(request.error())}});
    std::cout << quelt::json::to_string(reply) << std::endl;
  }
  return 0;
}

// The CSL processor run in this process: citeproc-js on JavaScriptCore, with the
// built-in styles and locales compiled into the library. The processor's code loads
// once per process (`warm_engine` does it ahead of the first render); each run builds
// a fresh processor over one style and every locale. The processor is handed the run's
// items and the locales as data and no other function of the host.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quelt-json/src/json.hpp"

namespace quelt::cite {

// The text of a built-in style under the processor's name, or nothing.
std::optional<std::string_view> builtin_style_text(std::string_view name);
// How many locales every run is given.
std::size_t builtin_locale_count();

// One cited item of a request: its position in the items, and a locator (term, text).
struct EngineCite {
  std::size_t index = 0;
  std::optional<std::pair<std::string, std::string>> locator;  // {label term, locator text}
};

struct EngineRequest {
  std::string_view style;                         // the CSL style text
  const std::vector<json::Value>* items = nullptr;  // CSL-JSON objects, each with its "id"
  std::vector<std::vector<EngineCite>> clusters;  // one per group; an empty one makes no request
  bool html = false;                              // the HTML form, else plain text
};

// One reference-list entry: its key, the part a style sets apart (a number), the rest.
struct EngineEntry {
  std::string key;
  std::optional<std::string> margin;
  std::string rest;
};

struct EngineRun {
  bool note_style = false;
  std::string layout_prefix, layout_suffix;  // of the citation layout
  std::vector<std::string> citations;        // one per non-empty cluster, in order
  std::optional<std::vector<EngineEntry>> bibliography;  // nothing when the style has none
};

// Renders every non-empty cluster and the reference list in one processor run.
[[nodiscard]] std::expected<EngineRun, std::string> run_engine(const EngineRequest& request);

// Loads the processor's code now (idempotent); its error sentence when it cannot.
[[nodiscard]] std::expected<void, std::string> warm_engine();

}  // namespace quelt::cite

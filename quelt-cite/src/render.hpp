// Rendering a document's citations and reference list in one built-in style: ids
// resolved in the library or the document's own works, the works' CSL items prepared
// for each output form (plain, HTML), every group and the list handed to the processor
// together, the groups' prefixes and suffixes placed, and the list's entries written.
//
// Bounds: a render takes at most kMaxGroups groups and kMaxCited cited elements in all
// (the page's largest documents stay far below); beyond them it answers a sentence.
#pragma once

#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine.hpp"
#include "record.hpp"
#include "replay.hpp"

namespace quelt::cite {

inline constexpr std::size_t kMaxGroups = 10000;
inline constexpr std::size_t kMaxCited = 50000;

struct Located {
  std::string label, locator, prefix, suffix;
};

// One element of a citation group: a work id, with a located part or not.
struct Cited {
  std::string id;
  std::optional<Located> located;
};

Cited normalise_cited(Cited cited);

struct RenderedEntry {
  std::string id, text, html, citation;
};

struct RenderReply {
  bool note_style = false;
  std::vector<std::optional<std::string>> citations, citations_html;
  std::vector<std::string> missing;
  std::vector<RenderedEntry> bibliography;
};

using WorkList = std::vector<std::pair<std::string, ValueMap>>;

struct ClusterItem {
  std::size_t work = 0;
  std::optional<Located> located;
};
using Cluster = std::vector<ClusterItem>;

struct StyledRender {
  std::vector<std::string> plain, html;  // one per cluster, empty when not rendered
  std::vector<RenderedEntry> bibliography;
  bool note_style = false;
};

[[nodiscard]] std::expected<RenderReply, std::string> render_citations(const LibraryState& state,
                                                         const std::vector<std::vector<Cited>>& groups,
                                                         std::string_view style,
                                                         const std::map<std::string, ValueMap>& document_works);
[[nodiscard]] std::expected<StyledRender, std::string> render_with_style(const WorkList& works, const std::vector<Cluster>& clusters,
                                                           std::string_view style);
[[nodiscard]] std::expected<std::vector<RenderedEntry>, std::string> render_bibliography(const WorkList& works, std::string_view style);

// ---- the pieces, public for their tests

enum class Pass { Plain, Html };

// The field as the processor gets it in this pass, or nothing (left out).
std::optional<Value> processor_field(const Value& value, Pass pass);
Value escape_json_strings(Value value);
// The processor's items of a pass, or "Cannot format {}: {}".
[[nodiscard]] std::expected<std::vector<Value>, std::string> collect_cited_items(const WorkList& works, Pass pass);
// Why a CSL-JSON object is no processor item, or nothing when it is one.
std::optional<std::string> csl_item_problem(const Value& item);
// The locator term a label names, "page" for anything that is none.
std::string_view locator_term(std::string_view label);
std::optional<EngineCite> citation_item_for(const ClusterItem& item, std::size_t item_count, Pass pass);
// A rendered citation with the group's prefix and suffix placed inside its delimiters.
std::string place_affixes(std::string_view text, std::string_view prefix, std::string_view suffix,
                          std::string_view layout_prefix, std::string_view layout_suffix, Pass pass);
[[nodiscard]] std::expected<std::string, std::string> bibliography_entry_html(const EngineEntry& entry, Pass pass);

}  // namespace quelt::cite

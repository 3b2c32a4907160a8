// The cite commands that fill the citation sidebar and import BibTeX: each opens the
// default library (creating it on first use), replays every device log and answers;
// nothing is kept between calls.
#pragma once

#include <string>
#include <vector>

#include "quelt-cite/src/replay.hpp"
#include "src/command.hpp"

namespace tavlen {

void register_cite_commands();
// Loads the citation processor's code on a thread of its own, ahead of the first render.
void warm_citation_processor();

// One row of the library list.
struct WorkSummary {
  std::string id, title, author, year, inline_label;
};
WorkSummary work_summary(const std::string& id, const quelt::cite::ValueMap& item);
// The works the list shows, in id order: canonical, resolvable and not deleted.
std::vector<WorkSummary> listed_works(const quelt::cite::LibraryState& state);
// Sorted by author (lower case), year, title (lower case); ties keep id order.
void sort_summaries(std::vector<WorkSummary>& rows);

namespace bodies {
[[nodiscard]] Reply cite_library(const Args& args, CallContext& ctx);
[[nodiscard]] Reply cite_list(const Args& args, CallContext& ctx);
[[nodiscard]] Reply cite_import_bibtex(const Args& args, CallContext& ctx);
[[nodiscard]] Reply cite_styles(const Args& args, CallContext& ctx);
[[nodiscard]] Reply cite_render(const Args& args, CallContext& ctx);
[[nodiscard]] Reply cite_bibliography(const Args& args, CallContext& ctx);
// The works a document carries (its citations part): built, compared, adopted.
[[nodiscard]] Reply cite_embed(const Args& args, CallContext& ctx);
[[nodiscard]] Reply cite_document_works(const Args& args, CallContext& ctx);
[[nodiscard]] Reply cite_add_from_document(const Args& args, CallContext& ctx);
}  // namespace bodies

}  // namespace tavlen

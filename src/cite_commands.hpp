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
Reply cite_library(const Args& args, CallContext& ctx);
Reply cite_list(const Args& args, CallContext& ctx);
Reply cite_import_bibtex(const Args& args, CallContext& ctx);
}  // namespace bodies

}  // namespace tavlen

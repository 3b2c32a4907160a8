#include "import/review.hpp"

#include "import/body.hpp"

namespace quelt::docx {

bool change_start(BodyState&, const XmlEvent&, bool) { return false; }
void change_end(BodyState&, std::string_view) {}

bool comment_start(BodyState&, const XmlEvent&, bool) { return false; }

std::vector<Change> keep_used_changes(std::vector<Change> changes, const std::vector<Block>&) { return changes; }
std::vector<Thread> read_comment_threads(const container::ZipArchive&) { return {}; }

}  // namespace quelt::docx

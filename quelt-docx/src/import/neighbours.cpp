/*
 * Gives the import working entry points that do no work: inputs are ignored and results come back
 * empty or unchanged. The body state, counters and document passed by reference are not written
 * to, so a caller may run these steps in its usual order and find its own data as it left it.
 */
#include "import/neighbours.hpp"

#include "import/body.hpp"
#include "import/notices.hpp"

// Each definition here is the plainest "nothing" of its owner's reader; see the header.

namespace quelt::docx {

ShapeRels read_shape_rels(std::string_view) { return {}; }
std::vector<std::pair<std::string, std::string>> root_namespaces(std::string_view) { return {}; }
std::vector<std::pair<std::string, std::string>> read_theme_colours(std::optional<std::string_view>) { return {}; }
std::vector<KeptTableStyle> read_kept_table_styles(std::string_view) { return {}; }
// nullopt rather than an empty KeptSettings, so a caller can tell that nothing was read.
std::optional<KeptSettings> read_settings_xml(std::string_view) { return std::nullopt; }
std::vector<std::string> collect_ref_bookmarks(std::string_view) { return {}; }

// With no results, read_equation in notes.cpp adds no run for an equation within its budget; one
// beyond it still comes in through equation_as_text.
std::vector<std::string> read_omml(std::string_view, bool, std::uint64_t&) { return {}; }

bool field_start(BodyState&, const XmlEvent&, bool) { return false; }
void field_end(BodyState&, std::string_view) {}
bool field_text(BodyState&, std::string_view) { return false; }
void stamp_field(BodyState&, Run&) {}

bool link_start(BodyState&, const XmlEvent&, bool) { return false; }
void link_end(BodyState&, std::string_view) {}

bool content_control_start(BodyState&, const XmlEvent&, bool) { return false; }
void content_control_end(BodyState&, std::string_view) {}
void stamp_content_control(BodyState&, Run&) {}

// True would send the loop past the drawing's end tag, and any text inside would be lost.
bool offer_drawing(BodyState&, const XmlEvent&) { return false; }
bool drawing_start(BodyState&, const XmlEvent&, bool) { return false; }
void drawing_end(BodyState&, std::string_view) {}

bool change_start(BodyState&, const XmlEvent&, bool) { return false; }
void change_end(BodyState&, std::string_view) {}

bool comment_start(BodyState&, const XmlEvent&, bool) { return false; }

bool section_start(BodyState&, const XmlEvent&, bool) { return false; }
void section_end(BodyState&, std::string_view) {}

void resolve_cross_references(BodyResult&, ImportCounts&) {}
void finish_citations(BodyResult&, const container::ZipArchive&, Document&) {}
void finish_heading_numbering(BodyResult&, Document&, ImportCounts&) {}
void finish_first_section(BodyResult&, Document&) {}
void finish_later_sections(BodyResult&, Document&, ImportCounts&) {}
void finish_furniture(BodyResult&, const container::ZipArchive&, Document&, ImportCounts&) {}
std::vector<TextPair> select_table_styles(const std::vector<KeptTableStyle>&, const std::vector<Block>&) { return {}; }
// The list passes through whole: an empty one would drop changes that runs may still refer to.
std::vector<Change> keep_used_changes(std::vector<Change> changes, const std::vector<Block>&) { return changes; }
std::vector<Thread> read_comment_threads(const container::ZipArchive&) { return {}; }

KeptPackageParts collect_kept_package_parts(const container::ZipArchive&, const std::vector<std::string>&) {
  return {};
}
// nullopt means no notice; an empty string would be a notice without words.
std::optional<std::string> unread_parts_notice(const container::ZipArchive&, const std::vector<std::string>&) {
  return std::nullopt;
}
std::pair<std::string, std::string> read_core_properties(std::optional<std::string_view>) { return {}; }

}  // namespace quelt::docx

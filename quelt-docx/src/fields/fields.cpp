#include "fields/fields.hpp"

#include "export/blocks.hpp"
#include "import/body.hpp"
#include "import/notices.hpp"

namespace quelt::docx {

namespace {

std::string upper_first_word(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  std::size_t end = start;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
  std::string word(text.substr(start, end - start));
  for (char& c : word)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return word;
}

}  // namespace

FieldCheck check_field_instruction(std::string_view) { return {}; }

std::optional<std::string> form_field_kind(std::string_view instruction) {
  std::string word = upper_first_word(instruction);
  if (word == "FORMTEXT") return "text";
  if (word == "FORMCHECKBOX") return "check";
  if (word == "FORMDROPDOWN") return "drop";
  return std::nullopt;
}

std::optional<std::string> sanitise_ffdata(std::string_view) { return std::nullopt; }

std::vector<std::string> collect_ref_bookmarks(std::string_view) { return {}; }

bool field_start(BodyState&, const XmlEvent&, bool) { return false; }
void field_end(BodyState&, std::string_view) {}
bool field_text(BodyState&, std::string_view) { return false; }
void stamp_field(BodyState&, Run&) {}

bool link_start(BodyState&, const XmlEvent&, bool) { return false; }
void link_end(BodyState&, std::string_view) {}

bool content_control_start(BodyState&, const XmlEvent&, bool) { return false; }
void content_control_end(BodyState&, std::string_view) {}
void stamp_content_control(BodyState&, Run&) {}

void resolve_cross_references(BodyResult&, ImportCounts&) {}

std::string write_contents_or_bibliography(const Block& block, std::int64_t width, ExportRels& rels,
                                           MediaList& media) {
  return write_block(block, rels, media, width);
}

}  // namespace quelt::docx

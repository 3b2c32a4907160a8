// Fields of a Word file as text, for the reader and the writer alike: the one verdict on
// a field instruction, what kind of field an instruction makes, the legacy form fields'
// data, the link targets the editor lets through, and the REF bookmarks of a body.
// The reader's hooks are import/fields; contents and reference lists are fields/contents
// (their checks), import/contents and export/contents.
//
// Links: only http, https and mailto targets and in-document anchors ("#name") become
// links, read or written; any other target keeps its text and is counted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cite/field_read.hpp"
#include "model/model.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

inline constexpr std::size_t kMaxOpenFields = 64;

// The one verdict on a Word field instruction.
struct FieldCheck {
  enum class Verdict { Keep, Refused, Unknown };
  Verdict verdict = Verdict::Unknown;
  std::string instruction;  // trimmed, for Keep
};
FieldCheck check_field_instruction(std::string_view instruction);
// "text", "check" or "drop" for the legacy form fields.
std::optional<std::string> form_field_kind(std::string_view instruction);
// The vetted copy of one w:ffData element, or none when it is refused.
std::optional<std::string> sanitise_ffdata(std::string_view data);
// The text a legacy form field shows, from its kind and its vetted element.
std::string form_field_shown_text(std::string_view kind, std::string_view ffdata);
std::optional<std::string> read_ffdata_val(std::string_view ffdata, std::string_view name);
std::optional<bool> read_ffdata_flag(std::string_view ffdata, std::string_view name);

// Reference-manager fields ("ADDIN ZOTERO_ITEM ...", "ADDIN EN.CITE ...") and their
// bibliographies are told by `is_citation_field` and its neighbours (cite/field_read.hpp).

// What a field is, from its instruction.
struct FieldKind {
  enum class Kind { Other, Contents, Caption, Ref, Link, Citation, Bibliography };
  Kind kind = Kind::Other;
  std::string value;  // the caption label, the REF bookmark or the link target
  std::string show;   // a REF's display word: "page", "position", "hnumber" or ""
  std::string name;   // a caption's counter as the file names it ("Abbildung")
};
FieldKind classify_field(std::string_view instruction);

// True for the link targets the editor lets through: http, https, mailto, tel (scheme
// without regard to case) and "#" anchors.
bool is_safe_link_target(std::string_view target);

// The bookmark names that REF fields of the body name (at most 2000), from the
// instructions as the reader sees them: instructions split over several runs are joined
// first.
std::unordered_set<std::string> ref_targets_of(std::string_view document_xml);

}  // namespace quelt::docx

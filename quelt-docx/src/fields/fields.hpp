// Fields of a Word file: the one verdict on a field instruction, the legacy form
// fields, hyperlinks and bookmarks, content controls, cross-references, and contents
// lists and bibliographies on the way back out.
//
// Until this module lands its readers answer their plainest "nothing": an element it
// owns is left to the body loop (wrappers are transparent, so the text inside still
// comes in) and a kept contents list or bibliography is written as its blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

struct BodyState;
struct BodyResult;
struct ImportCounts;
struct ExportRels;
struct MediaEntry;
using MediaList = std::vector<MediaEntry>;

// ---- Shared by reader and writer -----------------------------------------------------

// The one verdict on a Word field instruction.
struct FieldCheck {
  enum class Verdict { Keep, Refused, Unknown };
  Verdict verdict = Verdict::Unknown;
  std::string instruction;  // trimmed, for Keep
};
FieldCheck check_field_instruction(std::string_view instruction);
// "text", "check" or "drop" for the legacy form fields.
std::optional<std::string> form_field_kind(std::string_view instruction);
std::optional<std::string> sanitise_ffdata(std::string_view data);

// ---- Reading -------------------------------------------------------------------------
//
// Each `*_start` gets a start tag or an empty element (`empty` tells which) and answers
// true when it consumed the element (then the body loop looks no further); each `*_end`
// gets an end tag.

// The bookmark names that REF fields of the body name (at most 2000).
std::vector<std::string> collect_ref_bookmarks(std::string_view document_xml);

// Fields: w:fldSimple, w:fldChar, w:instrText, w:delInstrText, w:fldData, w:ffData.
bool field_start(BodyState& s, const XmlEvent& e, bool empty);
void field_end(BodyState& s, std::string_view name);
// Text inside a field's instruction or data, or in the shown result of a field that
// collects it; true when a field took it.
bool field_text(BodyState& s, std::string_view text);
// Stamps the field members of a run made while fields are open.
void stamp_field(BodyState& s, Run& run);

// Hyperlinks and bookmarks: w:hyperlink, w:bookmarkStart, w:bookmarkEnd.
bool link_start(BodyState& s, const XmlEvent& e, bool empty);
void link_end(BodyState& s, std::string_view name);

// Content controls: w:sdt, w:sdtPr, w:docPartObj.
bool content_control_start(BodyState& s, const XmlEvent& e, bool empty);
void content_control_end(BodyState& s, std::string_view name);
// Stamps the content-control members of a run.
void stamp_content_control(BodyState& s, Run& run);

// Cross-references resolved against the finished body and the notes.
void resolve_cross_references(BodyResult& body, ImportCounts& counts);

// ---- Writing -------------------------------------------------------------------------

std::string write_contents_or_bibliography(const Block& block, std::int64_t width, ExportRels& rels, MediaList& media);

}  // namespace quelt::docx

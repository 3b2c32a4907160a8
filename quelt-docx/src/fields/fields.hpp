// Fields of a Word file: the one verdict on a field instruction, the legacy form
// fields, hyperlinks and bookmarks, content controls, cross-references, and contents
// lists and reference lists read as blocks and written back as their fields.
//
// Reading keeps a stack of open fields: a field the check keeps comes in as the text
// Word showed, tagged with its instruction, and goes back as the same field; REF and
// PAGEREF fields become cross-references resolved after the body; HYPERLINK fields
// and w:hyperlink elements set the link of their runs; SEQ fields of captions mark the
// caption's number. Limits: 64 open fields (a field begun deeper comes in as its
// text), 64 tracked bookmarks per paragraph, 2000 REF targets.
//
// Links: only http, https and mailto targets and in-document anchors ("#name") become
// links, read or written; any other target keeps its text and is counted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cite/field_read.hpp"
#include "model/model.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

struct BodyState;
struct BodyResult;
struct ImportCounts;
struct ExportRels;
struct StyleSheet;
struct BodyLook;
struct MediaEntry;
using MediaList = std::vector<MediaEntry>;

// ---- Shared by reader and writer -----------------------------------------------------

struct FieldReading;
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
};
FieldKind classify_field(std::string_view instruction);

// True for the link targets the editor lets through: http, https, mailto, tel (scheme
// without regard to case) and "#" anchors.
bool is_safe_link_target(std::string_view target);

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
// A tab, symbol or hyphen character met in a run: inside the shown result of a cross-reference
// or citation it joins that field's text, under a caption number it is dropped (true for both).
bool field_result_text(BodyState& s, std::string_view text);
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

// After a body paragraph was placed: its bookmarks become the id of the block it made
// (or wait for the next one), or are noted as those of a list item.
void place_paragraph_bookmarks(BodyState& s, std::size_t blocks_before, std::size_t items_before);

// Cross-references resolved against the finished body and the notes.
void resolve_cross_references(BodyResult& body, ImportCounts& counts);
// After the body: the texts the contents and reference lists replaced go to the
// Document, and each kept list gets the print of what it was made from.
void finish_contents_and_bibliography(BodyResult& body, Document& doc);
// The contents looks made again from how Word set the paragraphs of its contents lists.
void refine_contents_looks_from_body(const BodyResult& body, std::vector<StyleLook>& looks, const StyleSheet& sheet,
                                     const BodyLook& look);

// ---- Writing -------------------------------------------------------------------------

// A "contents" or "bibliography" block as its Word field, with the text width of its
// section in twips; the document gives the headings and the cited works.
std::string write_contents_or_bibliography(const Block& block, const Document& doc, std::int64_t width);

}  // namespace quelt::docx

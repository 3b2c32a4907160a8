// The field reader of a Word body: the hooks the body loop calls for fields, hyperlinks
// and bookmarks and content controls, and the passes after the body.
//
// Reading keeps a stack of open fields: a field the check keeps comes in as the text
// Word showed, tagged with its instruction, and goes back as the same field; REF and
// PAGEREF fields become cross-references resolved after the body; HYPERLINK fields
// and w:hyperlink elements set the link of their runs; SEQ fields of captions mark the
// caption's number. Limits: 64 open fields (a field begun deeper comes in as its
// text), 64 tracked bookmarks per paragraph, 2000 REF targets.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "fields/fields.hpp"
#include "model/model.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

struct BodyState;
struct BodyResult;
struct ImportCounts;
struct ContentsReading;

// ---- Reading -------------------------------------------------------------------------
//
// Each `*_start` gets a start tag or an empty element (`empty` tells which) and answers
// true when it consumed the element (then the body loop looks no further); each `*_end`
// gets an end tag.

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
// The contents part of what the field reader kept for after the body; none when the body
// had no field.
ContentsReading* contents_reading(const BodyResult& body);

}  // namespace quelt::docx

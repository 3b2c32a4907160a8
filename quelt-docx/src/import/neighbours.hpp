// What the Word reader asks of neighbouring readers whose own modules have not landed
// yet: equations, fields, links and bookmarks, contents lists and citations, content
// controls, drawings and pictures, tracked changes, comments, sections, headers and
// footers, heading numbering and the package parts kept for a save.
//
// Each entry point has the signature its owner will give it and, until then, answers
// its plainest "nothing": an element it owns is left to the body loop (wrappers are
// transparent, so the text inside still comes in), a converter gives no result, an
// after-body step changes nothing. When the owner's module lands, its definitions
// replace the ones in import/neighbours.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model.hpp"
#include "import/rels.hpp"
#include "quelt-container/src/zip.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

struct BodyState;
struct ImportCounts;

// ---- Before the body ------------------------------------------------------------------

// A relationship of the main part as the drawing reader needs it.
struct ShapeRelTarget {
  std::string type;
  std::string target;
  bool external = false;
};
using ShapeRels = std::vector<std::pair<std::string, ShapeRelTarget>>;
ShapeRels read_shape_rels(std::string_view rels_xml);
// The namespace declarations (prefix, URI) on the root element of a part.
std::vector<std::pair<std::string, std::string>> root_namespaces(std::string_view xml);
// The theme's colour scheme (dk1, lt1, dk2, lt2, accent1..6, hlink, folHlink).
std::vector<std::pair<std::string, std::string>> read_theme_colours(std::optional<std::string_view> theme_xml);
// Word's table styles kept for a save: (id, XML, basedOn).
struct KeptTableStyle {
  std::string id;
  std::string xml;
  std::string based_on;
};
std::vector<KeptTableStyle> read_kept_table_styles(std::string_view styles_xml);
// word/settings.xml as kept for a save.
std::optional<KeptSettings> read_settings_xml(std::string_view settings_xml);
// The bookmark names that REF fields of the body name (at most 2000).
std::vector<std::string> collect_ref_bookmarks(std::string_view document_xml);

// ---- The body: elements the loop hands over -------------------------------------------
//
// Each `*_start` gets a start tag or an empty element (`empty` tells which) and answers
// true when it consumed the element (then the loop looks no further); each `*_end`
// gets an end tag.

// Office Math: the LaTeX text of each equation of one m:oMath or m:oMathPara element;
// adds one to `approximations` per piece converted approximately.
std::vector<std::string> read_omml(std::string_view xml, bool display, std::uint64_t& approximations);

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

// A w:drawing or w:pict of a body paragraph offered whole as one shape; true when the
// drawing reader took it (the loop then goes on after its end tag).
bool offer_drawing(BodyState& s, const XmlEvent& e);
// Drawing, picture, chart and object elements read one by one.
bool drawing_start(BodyState& s, const XmlEvent& e, bool empty);
void drawing_end(BodyState& s, std::string_view name);

// Tracked changes: w:ins, w:del, w:moveFrom, w:moveTo outside w:rPr and w:pPr.
bool change_start(BodyState& s, const XmlEvent& e, bool empty);
void change_end(BodyState& s, std::string_view name);

// Comments: w:commentRangeStart, w:commentRangeEnd, w:commentReference.
bool comment_start(BodyState& s, const XmlEvent& e, bool empty);

// Sections: w:sectPr and its children (in the body or in a paragraph's w:pPr).
bool section_start(BodyState& s, const XmlEvent& e, bool empty);
void section_end(BodyState& s, std::string_view name);

// ---- After the body -----------------------------------------------------------------

struct BodyResult;

// Cross-references resolved against the finished body and the notes.
void resolve_cross_references(BodyResult& body, ImportCounts& counts);
// The citations part, the citation style and its notice.
void finish_citations(BodyResult& body, const container::ZipArchive& package, Document& doc);
// The headings numbered by Word's lists and the contents prints.
void finish_heading_numbering(BodyResult& body, Document& doc, ImportCounts& counts);
// The first section's page, page numbers and first-page values; then, after the
// headers and footers, the line numbering and direction and the sections after it.
void finish_first_section(BodyResult& body, Document& doc);
void finish_later_sections(BodyResult& body, Document& doc, ImportCounts& counts);
// Headers and footers.
void finish_furniture(BodyResult& body, const container::ZipArchive& package, Document& doc, ImportCounts& counts);
// The kept table styles that the tables use, as the Document's `tableStyles`.
std::vector<TextPair> select_table_styles(const std::vector<KeptTableStyle>& kept, const std::vector<Block>& blocks);
// Only the tracked changes that some run still refers to.
std::vector<Change> keep_used_changes(std::vector<Change> changes, const std::vector<Block>& blocks);
// word/comments.xml and word/commentsExtended.xml as threads.
std::vector<Thread> read_comment_threads(const container::ZipArchive& package);

// ---- Closing steps ----------------------------------------------------------------

// Parts a Word save must give back, and the notices of the keeper.
struct KeptPackageParts {
  std::vector<KeptPart> parts;
  std::vector<KeptRel> rels;
  std::vector<std::string> notices;
};
KeptPackageParts collect_kept_package_parts(const container::ZipArchive& package,
                                            const std::vector<std::string>& entry_names);
// "{} of the file {} not read, so {} not in the saved file: {}{}", or nothing.
std::optional<std::string> unread_parts_notice(const container::ZipArchive& package,
                                               const std::vector<std::string>& entry_names);
// The creator and the creation time of docProps/core.xml, as written.
std::pair<std::string, std::string> read_core_properties(std::optional<std::string_view> core_xml);

}  // namespace quelt::docx

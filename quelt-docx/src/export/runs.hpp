// Runs of an exported Word document: one `Run` as WordprocessingML (text, breaks,
// note references, cross-reference, citation and simple fields, inline equations,
// tracked changes, links and comment marks), a sequence of runs with the groupings
// that span several runs (kept fields, content controls, kept bookmarks), and the
// run properties.
//
// The runs arrive in the forms the package writer prepares: `noteId` "f:N" or "e:N",
// `change` as kind, number, author and date joined by U+0001 (a named move adds its
// range's number and name, and "<", ">" or "<>" on the run that opens or closes the
// range), `comments` as "<N"
// (range starts) and ">N" (range ends), a citation's `cite` as its whole field
// instruction beginning "ADDIN ".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/rels.hpp"
#include "export/state.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// One run; with a relationship id the text run is wrapped in a hyperlink.
std::string write_run(const DocxExportState& state, const Run& run, std::optional<std::string_view> hyperlink_id = std::nullopt);

// Whether `write_run` puts the run's tracked change around what it writes (a line break,
// note reference, picture or equation goes without it).
bool writes_change_mark(const Run& run);

// The runs of one paragraph or table cell, with fields, content controls and kept
// bookmarks opened and closed around them; every grouping is closed at the end.
// `bold`: runs that are not bold are written bold (table header cells).
std::string write_runs(DocxExportState& state, const std::vector<Run>& runs, ExportRels& rels, MediaList& media, std::int64_t width,
                       bool bold);

// The run's <w:rPr>, or the empty text when it has no property.
std::string write_run_properties(const DocxExportState& state, const Run& run);

// The text split at tabs, each piece as <w:{element} xml:space="preserve">, joined
// with <w:tab/>.
std::vector<std::string> write_text_pieces(std::string_view text, std::string_view element);
std::string write_text_with_tabs(std::string_view text, std::string_view element);

// What a run's link is written with: a relationship's id it adds to `rels`, or "#" and a
// bookmark's name for a jump inside the document; none without a link that may be written.
std::optional<std::string> link_reference(const Run& run, ExportRels& rels);

// One complete <m:oMath> element with only m: elements in it, every one closed.
bool is_omml_fragment(std::string_view text);

// The U+0001 that joins the fields of a prepared change.
// The end of a complex field's run, and of a content control's content and the control.
inline constexpr std::string_view kFieldEnd = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
inline constexpr std::string_view kControlEnd = "</w:sdtContent></w:sdt>";

inline constexpr char kChangeFieldSeparator = '\x01';

// A paragraph mark's change (`Run::paraMark`) is written between U+0002 and U+0003 where
// the run stands, and `settle_paragraph_marks` moves it into its paragraph's w:pPr w:rPr.
inline constexpr char kParagraphMarkOpen = '\x02';
inline constexpr char kParagraphMarkClose = '\x03';
std::string paragraph_mark(const Run& run);
// Moves each written paragraph mark change into the mark properties of the paragraph it
// stands in; one that stands in no paragraph is dropped. `moved` hears of each change to
// the text (where, how many bytes taken out there, how many put in), so that what points
// into it can follow.
void settle_paragraph_marks(std::string& xml,
                            const std::function<void(std::size_t at, std::size_t removed, std::size_t added)>& moved = {});

}  // namespace quelt::docx

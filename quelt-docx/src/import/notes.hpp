// Footnotes and endnotes of a Word file: word/footnotes.xml and word/endnotes.xml read
// before the body into a table of finished notes, from which the body takes each note
// at its first reference. So the Document's notes are exactly those the body refers
// to, in the order of their first reference, and a note's id ("wf2", "we1") is the one
// its reference run carries.
//
// A note's text is read by a lighter reader than the body's: runs only (no blocks,
// tables, pictures, bookmarks, changes or comments), with the body's run look and
// merging; its paragraphs become line breaks. Of fields only reference-manager citations
// are read, into citation runs as in the body; other fields show their text. Limit:
// `kMaxNotesRecordBytes`.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/citations.hpp"
#include "import/rels.hpp"
#include "import/style_sheet.hpp"
#include "model/model.hpp"
#include "quelt-container/src/zip.hpp"

namespace quelt::docx {

// The runs of one notes part may take at most this many bytes by their size; the part
// ends there, with the notes finished before.
inline constexpr std::uint64_t kMaxNotesRecordBytes = 128ull << 20;

// (kind "foot" or "end", Word's w:id as written) -> the note, its id still Word's.
using NoteTable = std::map<std::pair<std::string, std::string>, Note>;

// Reads one notes part (`kind` "foot" reads w:footnote elements, anything else
// w:endnote). Separators, continuation notices and notes without w:id are left out; an
// XML error ends the part with the notes completed before it. Ordered by Word id.
// Citation fields become citation runs through `citations` and `counts` when both are given.
std::vector<Note> read_notes_part(std::string_view xml, std::string_view kind, const RelTargets& rels,
                                  const StyleSheet& sheet, CitationReading* citations = nullptr,
                                  ImportCounts* counts = nullptr);

// Both notes parts of the package with their relationships, footnotes first.
NoteTable read_note_table(const container::ZipArchive& package, const StyleSheet& sheet,
                          CitationReading* citations = nullptr, ImportCounts* counts = nullptr);

// Takes the note (kind, Word id) out of the table, gives it its final id ("wf" or
// "we" and the Word id) and appends it to `placed`; answers that id, or nothing when
// the table has no such note (never read, a separator, or already placed).
std::optional<std::string> place_note(NoteTable& table, std::string_view kind, std::string_view word_id,
                                      std::vector<Note>& placed);

// The (kind, w:id) of every w:footnoteReference ("foot") and w:endnoteReference ("end")
// start or empty tag in an element's XML, in document order; a reference without w:id
// gives none.
std::vector<std::pair<std::string, std::string>> collect_note_references(std::string_view xml);

}  // namespace quelt::docx

// Tracked changes and comments in a Word body: the body reader's handlers of change
// and comment marks, the filter that keeps the change records some run names, and the
// threads of word/comments.xml with word/commentsExtended.xml.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/model.hpp"
#include "quelt-container/src/zip.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

struct BodyState;

// Tracked changes: w:ins, w:del, w:moveFrom, w:moveTo outside w:rPr and w:pPr, each a
// `Change` of its own kind; a move carries the name of its range. Revisions nest: the one
// around an inner revision is open again when the inner one ends.
bool change_start(BodyState& s, const XmlEvent& e, bool empty);
void change_end(BodyState& s, std::string_view name);
// The same marks in the paragraph mark's w:rPr: the paragraph's end itself inserted,
// deleted or moved, which the paragraph's last run (`Run::paraMark`) carries.
void paragraph_mark_change(BodyState& s, const XmlEvent& e);
// A table's tracked change the editor keeps as read (`Cell::rev`): w:tblPrChange,
// w:tblGridChange, w:trPrChange, w:tcPrChange, a row's w:ins or w:del, a cell's
// w:cellIns, w:cellDel or w:cellMerge, with `xml` the element whole. False where it has
// no place to go (another kind, a nested table), and the caller names it lost.
bool keep_revision(BodyState& s, std::string_view name, std::string_view xml);
// w:moveFromRangeStart, w:moveToRangeStart and their ends: the named range a move lies in.
void move_range(BodyState& s, const XmlEvent& e);

// Comments: w:commentRangeStart, w:commentRangeEnd, w:commentReference.
bool comment_start(BodyState& s, const XmlEvent& e, bool empty);

// Only the tracked changes that some run still refers to: runs of the blocks at any
// depth, of the notes and of the headers and footers.
std::vector<Change> keep_used_changes(std::vector<Change> changes, const Document& doc);

// ---- The comments parts ---------------------------------------------------------------

// "wc" followed by the comment's w:id.
std::string comment_key(std::string id);

struct CommentEntry {
  std::string id;
  std::string author;
  std::string date;
  std::string text;
  std::string para_id;  // of the comment's last paragraph
};
struct CommentExtra {
  std::optional<std::string> parent;
  bool done = false;
};
using CommentExtras = std::unordered_map<std::string, CommentExtra>;

// The w:id of the comment this one answers, through the paragraph ids, or nothing.
std::optional<std::string> parent_comment_id(const CommentExtras& extras,
                                             const std::unordered_map<std::string, std::string>& by_para,
                                             const CommentEntry& entry);

// What the comments parts hold, and whether word/comments.xml stopped at an XML error
// (the threads before it stand).
struct CommentsRead {
  std::vector<Thread> threads;
  bool damaged = false;
};
// The threads of word/comments.xml, threaded and marked done by commentsExtended.xml.
// A reply whose chain of parents reaches no thread within 18 steps, or turns in a
// circle, becomes a thread of its own rather than being lost.
CommentsRead read_comments(std::string_view comments_xml, std::optional<std::string_view> extended_xml);

// The threads of the package; an unreadable comments part leaves a notice in `notes`.
std::vector<Thread> read_comment_threads(const container::ZipArchive& package, std::vector<std::string>& notes);

}  // namespace quelt::docx

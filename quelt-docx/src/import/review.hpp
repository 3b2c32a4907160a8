// Tracked changes and comments in a Word body: the body reader's handlers of change
// and comment marks, and the threads of word/comments.xml.
//
// Until they land, a change or comment mark is left to the body loop and no thread is
// read.
#pragma once

#include <string_view>
#include <vector>

#include "model/model.hpp"
#include "quelt-container/src/zip.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

struct BodyState;

// Tracked changes: w:ins, w:del, w:moveFrom, w:moveTo outside w:rPr and w:pPr.
bool change_start(BodyState& s, const XmlEvent& e, bool empty);
void change_end(BodyState& s, std::string_view name);

// Comments: w:commentRangeStart, w:commentRangeEnd, w:commentReference.
bool comment_start(BodyState& s, const XmlEvent& e, bool empty);

// Only the tracked changes that some run still refers to.
std::vector<Change> keep_used_changes(std::vector<Change> changes, const std::vector<Block>& blocks);
// word/comments.xml and word/commentsExtended.xml as threads.
std::vector<Thread> read_comment_threads(const container::ZipArchive& package);

}  // namespace quelt::docx

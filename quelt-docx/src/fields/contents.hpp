// Contents lists and reference lists inside the fields module: the reader turns a TOC
// field or a reference manager's bibliography field into one "contents" or
// "bibliography" block that stands for the paragraphs Word wrote in its result, and
// the writer gives such a block back as the same Word field.
//
// Reading keeps Word's own lines (at most 500, all in the "toc N" styles) and entries
// (1 to 2000 paragraphs) only where they can be trusted; anything else is counted
// and drawn again by the editor. Writing gives Word's lines back while the document's
// headings still make the same print, else a fresh list in a field Word fills again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/model.hpp"
#include "model/value_texts.hpp"

namespace quelt::docx {

struct BodyState;
struct BodyResult;
struct FieldReading;

inline constexpr std::size_t kMaxContentsLines = 500;
inline constexpr std::size_t kMaxContentsInstruction = 400;
inline constexpr std::size_t kMaxContentsPlaceholder = 300;  // characters
inline constexpr std::size_t kMinReferenceEntries = 1;
inline constexpr std::size_t kMaxReferenceEntries = 2000;
inline constexpr std::size_t kMaxReferenceInstruction = 4096;

// What the body paragraphs read inside a contents field leave for the field's end.
struct ContentsReading {
  struct ParagraphMark {
    std::string word_style;  // w:pStyle of the paragraph that made the block
    std::string toc_anchor;  // the first contents anchor of its hyperlinks
  };
  std::unordered_map<std::size_t, ParagraphMark> marks;  // by index in the body's blocks
  std::string paragraph_anchor;                          // of the open body paragraph
  std::vector<std::string> replaced_texts;
  // How Word set the paragraphs it wrote in contents lists, for the contents looks.
  std::shared_ptr<struct ContentsLooks> looks;
};

// ---- Reading -------------------------------------------------------------------------

// The contents part of the field reader's state.
ContentsReading* contents_reading(FieldReading& st);

// Notes a hyperlink's w:anchor of the open body paragraph (the first contents one counts).
void note_contents_anchor(ContentsReading& c, std::string_view anchor);
// Marks the blocks [from, end) of the body made by the paragraph that just ended.
void note_contents_paragraph(BodyState& s, ContentsReading& c, std::size_t from);
// At the end of a TOC field read in the body: its result becomes one "contents" block.
void end_contents_field(BodyState& s, ContentsReading& c, std::string_view instruction, std::size_t blocks_at_begin);
// At the end of a bibliography field read in the body: one "bibliography" block.
void end_bibliography_field(BodyState& s, ContentsReading& c, std::string_view instruction,
                            std::size_t blocks_at_begin);

// The contents line's parts, pure (tests): is the instruction usable, and the placeholder
// text Word showed in an unfilled list, "" when it does not qualify.
bool is_usable_contents_instruction(std::string_view instruction);
std::string contents_placeholder(std::string_view last_text);

// ---- Writing -------------------------------------------------------------------------

// The instruction a contents list is written with: its own when usable (its \o range
// set to the list's depth), else "TOC \o "1-L" \h \z \u".
std::string contents_instruction(const Block& block);
// The contents list as one or more whole paragraphs.
std::string write_contents_list(const Block& block, std::int64_t width, const std::vector<HeadingEntry>& headings);
// The reference list as one or more whole paragraphs.
std::string write_bibliography(const Block& block, const Document& doc);

// Whether each top-level block still reads as the file gave it where the page draws it from
// the rest of the document: a contents list while the headings it lists are as they were
// (and it has a print to tell so), a reference list while the document cites what it did.
// Other blocks answer true.
std::vector<bool> live_blocks_as_read(const Document& doc);

}  // namespace quelt::docx

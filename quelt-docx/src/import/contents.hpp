// The reader of contents lists and reference lists: the body paragraphs read inside a TOC
// field or a reference manager's bibliography field become one "contents" or
// "bibliography" block that stands for the paragraphs Word wrote in its result (the
// limits and checks are fields/contents').
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fields/contents.hpp"
#include "model/model.hpp"

namespace quelt::docx {

struct BodyState;
struct BodyLook;
struct StyleSheet;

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
  // The line grid (points) the first contents list stands on, 0 for none.
  float grid_pitch = 0;
};

// ---- Reading -------------------------------------------------------------------------

// Notes a hyperlink's w:anchor of the open body paragraph (the first contents one counts).
void note_contents_anchor(ContentsReading& c, std::string_view anchor);
// Marks the blocks [from, end) of the body made by the paragraph that just ended.
void note_contents_paragraph(BodyState& s, ContentsReading& c, std::size_t from);
// At the end of a TOC field read in the body: its result becomes one "contents" block.
void end_contents_field(BodyState& s, ContentsReading& c, std::string_view instruction, std::size_t blocks_at_begin);
// At the end of a bibliography field read in the body: one "bibliography" block.
void end_bibliography_field(BodyState& s, ContentsReading& c, std::string_view instruction,
                            std::size_t blocks_at_begin);

// ---- After the body ------------------------------------------------------------------
//
// `contents` is what the body's contents and reference lists left, none when the body had
// no field.

// The texts the contents and reference lists replaced go to the Document, and each kept
// list gets the print of what it was made from.
void finish_contents_and_bibliography(ContentsReading* contents, Document& doc);
// The contents looks made again from how Word set the paragraphs of its contents lists.
void refine_contents_looks_from_body(const ContentsReading* contents, std::vector<StyleLook>& looks,
                                     const StyleSheet& sheet, const BodyLook& look);

}  // namespace quelt::docx

// A read Word paragraph finished into a paragraph block: its block style (a caption's
// label and number cut away), bookmarks that become marks on runs, and the spacing,
// first-line indent and line height written only where they differ from what the
// block's style already gives; plus the small builders the body reader uses around
// paragraphs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "import/properties.hpp"
#include "import/style_sheet.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// A bookmark that began in the open paragraph and has not ended.
struct OpenBookmark {
  std::string id;
  std::string name;
  std::size_t start = 0;  // byte offset into the paragraph's own text
  // No cross-reference names it: it becomes no block's id the page keeps, so its runs
  // carry it even when it covers the whole paragraph.
  bool unreferenced = false;
};

// A bookmark that began and ended in the paragraph; offsets into the paragraph's own
// text (without the `prefixLength` bytes put in front), `end` exclusive.
struct BookmarkRange {
  std::string name;
  std::size_t start = 0;
  std::size_t end = 0;
  bool unreferenced = false;
  // It covers no text (or runs on past the paragraph): the runs after its start carry it.
  bool point = false;
};

// The body reader's record of the open paragraph.
struct ParagraphState {
  std::vector<Run> runs;
  ParaProps props;  // the paragraph's own w:pPr
  std::vector<OpenBookmark> openBookmarks;
  std::vector<BookmarkRange> bookmarkRanges;  // in the order they ended
  std::size_t prefixLength = 0;  // bytes of a numbered heading's number and space
};

// Where a caption number field ended in the paragraph.
struct CaptionMark {
  std::string kind;            // "figure", "table", "equation", ... or ""
  std::size_t runCount = 0;    // runs the paragraph had then
  std::size_t byteOffset = 0;  // the text length of the last of them then
  std::string label;           // its number's counter as the file names it
};

// What the body reader lends `finish_paragraph` for one paragraph.
struct FinishContext {
  std::optional<CaptionMark> caption;
  std::string blockStyle;
  // Block style name -> the Word paragraph style that stands for it in this document.
  const std::unordered_map<std::string, std::string>* styleIds = nullptr;
  const StyleSheet* sheet = nullptr;
  ParaProps props;       // effective: style chain, list level and own properties
  std::string lineFont;  // the paragraph style's font, else the document default
  // The numbering of a numbered heading; moved onto the block.
  std::optional<WordNumbering>* headingEntry = nullptr;
  std::optional<std::uint32_t> outline;
  std::string bodyFont;
  float bodySizePt = 10;
  // The section's line grid pitch (points) when the paragraph snaps to it, else 0; the
  // size of the paragraph style's text, for runs that state none.
  float gridPitchPt = 0;
  float styleSizePt = 10;
};

// The line (as "{}pt") of a paragraph on a line grid of `pitch` points: its tallest text's
// line (runs of no size have `style_size`, of no font `line_font`) in whole pitches; none
// without a grid or for an exact line.
// Word's automatic line is a multiple of the line of the face the text is set in, not of the
// style's: the line of a paragraph set mostly (90 %) in one face and size whose line differs
// from the body's, in points; none where it is the body's or no face holds the text.
std::optional<std::string> text_line_height(const std::vector<Run>& runs, std::string_view body_font, float body_size,
                                            const LineSetting& line);

std::optional<std::string> grid_line_text(const std::vector<Run>& runs, std::string_view line_font, float style_size,
                                          const ParaProps& props, float pitch);

// The paragraph block. Empties the state's runs and bookmark lists and the heading cell.
Block finish_paragraph(ParagraphState& state, FinishContext& context);

// Splits the run in which byte position `p` falls strictly inside, when it is a plain
// text run and `p` is a character boundary.
void split_run_at(std::vector<Run>& runs, std::size_t p);
// The bookmarks that began in the paragraph, on the runs they cover (its own runs, from its
// start): those still open and those of no text on the words after their start.
void mark_paragraph_bookmarks(std::vector<Run>& runs, ParagraphState& state);
// The spacing before and after (points) of the editor's own block styles.
std::optional<std::pair<float, float>> builtin_style_spacing(std::string_view style);
// A Block of one kind with nothing else set ("rule", "pagebreak").
Block kind_block(std::string_view kind);
// A plain Body paragraph with spacing 0 before and after.
Block new_body_paragraph(std::vector<Run> runs);
// Copies of runs[min(from, to) .. to), trailing line breaks removed.
std::vector<Run> clone_run_range(const std::vector<Run>& runs, std::size_t from, std::size_t to);
// The numbering entry of a numbered heading (level capped at 8).
WordNumbering make_list_entry(std::string key, std::vector<HeadingLevel> levels, std::optional<std::string_view> num_id,
                              std::string_view marker, std::uint32_t level);
// The font size of a style's resolved look, else the default.
float style_number_or(const StyleSheet& sheet, std::string_view style_id, float fallback);

// The group with the largest `count`; the later one on equal counts.
template <class Groups>
auto max_by_count(const Groups& groups) -> std::optional<typename Groups::value_type> {
  std::optional<typename Groups::value_type> best;
  for (const auto& g : groups) {
    if (!best || g.count >= best->count) best = g;
  }
  return best;
}

}  // namespace quelt::docx

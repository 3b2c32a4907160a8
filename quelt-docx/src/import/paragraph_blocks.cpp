/*
 * Turns the runs and properties read for one Word paragraph into a finished block.
 * finish_paragraph takes the runs out of the state, cuts a caption's label, puts bookmark names on
 * runs, and then compares the effective properties with what the block's style gives, so that
 * mostly differences are written. Positions are byte offsets into the joined text of the runs,
 * which is why cuts are checked against UTF-8 character boundaries. The line height is settled in
 * stages, a later stage replacing an earlier one, and the kept Word attributes are completed from
 * the result.
 */
#include "import/paragraph_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "import/line_grid.hpp"
#include "import/line_spacing.hpp"
#include "keep/keep.hpp"
#include "model/captions.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

// In UTF-8 a byte of the form 10xxxxxx continues a character, so a cut before it would break that
// character: in a text that starts with the two bytes of "é", 0 and 2 are boundaries and 1 is not.
// A position past the end is no boundary either.
bool is_char_boundary(std::string_view text, std::size_t p) {
  return p == 0 || p == text.size() || (p < text.size() && (static_cast<unsigned char>(text[p]) & 0xC0) != 0x80);
}

// A run that holds only text: the only kind a split or a mark may touch.
bool is_plain_text_run(const Run& r) {
  return !r.picture && r.noteId.empty() && r.math.empty() && r.xref.empty() && r.field.empty() && r.fld.empty() &&
         r.cite.empty() && r.sdt.empty() && !r.br;
}

// The words of a text joined by single spaces.
std::string collapse_words(std::string_view text) {
  std::string out;
  bool gap = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const char32_t c = next_utf8(text, i);
    if (is_white_space(c)) {
      // A gap counts only once there is a word before it, and it is written only when another word
      // follows, so blanks at both ends vanish: "  a   b " gives "a b".
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back(' ');
    gap = false;
    out.append(text.substr(at, i - at));
  }
  return out;
}

// Bookmark offsets and split_run_at count bytes in this text; a run without text takes up no room
// in it.
std::string joined_text(const std::vector<Run>& runs) {
  std::string out;
  for (const Run& r : runs) out += r.text;
  return out;
}

std::string join_tokens(const std::vector<std::string>& tokens) {
  std::string out;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (k > 0) out.push_back(';');
    out += tokens[k];
  }
  return out;
}

// The caption mark says how many runs there were when the number field ended and how long the last
// of them was. With the runs "Figure " and "1: A cat", runCount 2 and byteOffset 1, the first run
// goes and the second becomes ": A cat". If nothing is left after the offset, that run goes as
// well.
void cut_caption(std::vector<Run>& runs, const CaptionMark& caption) {
  const std::size_t m = std::min(caption.runCount, runs.size());
  if (m == 0) return;
  runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(m - 1));
  std::string& text = runs.front().text;
  if (caption.byteOffset >= text.size() || !is_char_boundary(text, caption.byteOffset)) {
    runs.erase(runs.begin());
  } else {
    text.erase(0, caption.byteOffset);
  }
}

// A bookmark at a point (or one that goes on past the paragraph) is kept on the first words
// after it: the name and its place survive, where a mark on no text would not.
void mark_point(std::vector<Run>& runs, const BookmarkRange& range, std::size_t prefix) {
  const std::string whole = joined_text(runs);
  const std::size_t s = range.start + prefix;
  if (s > whole.size() || !is_char_boundary(whole, s)) return;
  // Splitting first lets the text from the bookmark's start begin a run of its own. It must also
  // come before the loop, which keeps a pointer into the vector that an insertion could
  // invalidate.
  split_run_at(runs, s);
  std::size_t at = 0;
  Run* before = nullptr;  // the last words before it, for one at the paragraph's end
  for (Run& run : runs) {
    const std::size_t end = at + run.text.size();
    const bool words = is_plain_text_run(run) && !is_blank(run.text);
    if (at >= s && !run.text.empty()) {
      // The first text after the point already carries a bookmark, and a run holds one name, so
      // this bookmark is dropped rather than put further on. Blank runs without a mark are passed
      // over.
      if (!run.mark.empty()) return;
      if (words) {
        run.mark = range.name;
        return;
      }
    } else if (end <= s && !run.text.empty()) {
      // Each run with text before the point replaces the last choice, so only the nearest one
      // counts: if it is blank, already marked or not plain text, there is no fallback.
      before = words && run.mark.empty() ? &run : nullptr;
    }
    at = end;
  }
  if (before) before->mark = range.name;
}

void mark_bookmark(std::vector<Run>& runs, const BookmarkRange& range, std::size_t prefix) {
  if (range.point) {
    mark_point(runs, range, prefix);
    return;
  }
  const std::string whole = joined_text(runs);
  const std::size_t s = range.start + prefix;
  const std::size_t e = range.end + prefix;
  // The offsets leave out the number put in front of a heading, so the prefix is added first: with
  // a prefix of 4 bytes, the range 0 to 5 is 4 to 9 in the joined text. Empty ranges, ranges past
  // the end and ranges that cut a character are given up.
  if (range.start >= range.end || e > whole.size() || !is_char_boundary(whole, s) || !is_char_boundary(whole, e)) {
    return;
  }
  const std::string_view covered = std::string_view(whole).substr(s, e - s);
  if (is_blank(covered)) return;
  // A referenced bookmark around the whole paragraph is the paragraph's id, not its runs'.
  if (!range.unreferenced && prefix <= whole.size() && is_char_boundary(whole, prefix) &&
      collapse_words(covered) == collapse_words(std::string_view(whole).substr(prefix))) {
    return;
  }
  split_run_at(runs, e);
  split_run_at(runs, s);

  // Only runs that lie wholly inside the range count; runs without text cannot be its first or
  // last.
  std::optional<std::size_t> first, last;
  std::size_t at = 0;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const std::size_t end = at + runs[k].text.size();
    if (!runs[k].text.empty() && at >= s && end <= e) {
      if (!first) first = k;
      last = k;
    }
    at = end;
  }
  if (!first) return;
  std::size_t length = 0;
  for (std::size_t k = *first; k <= *last; ++k) length += runs[k].text.size();
  // split_run_at leaves a run whole when it is not plain text. If such a run straddles an edge of
  // the range, the runs found hold fewer bytes than the range, and no mark is set.
  if (length != range.end - range.start) return;
  for (std::size_t k = *first; k <= *last; ++k) {
    // All runs are checked before the first is marked, so a bookmark is set on its whole range or
    // not at all. Runs without text between the first and the last are checked too, so a picture
    // there also prevents the mark.
    if (!is_plain_text_run(runs[k]) || !runs[k].mark.empty()) return;
  }
  for (std::size_t k = *first; k <= *last; ++k) runs[k].mark = range.name;
}

// What the block's style gives without the paragraph's own settings; finish_paragraph measures the
// paragraph against it.
struct BaseLook {
  std::optional<float> before;
  std::optional<float> after;
  std::optional<float> first_line;
  LineSetting line;
  std::string align;  // empty for left
};

// The Word style that stands for the block style in this document comes first, then the built-in
// spacing table, then zero spacing. The last two leave first-line indent, line and alignment
// unset, which count as 0, single and left.
BaseLook base_look(const FinishContext& context, const std::string& style) {
  BaseLook look;
  if (context.styleIds && context.sheet) {
    if (auto id = context.styleIds->find(style); id != context.styleIds->end()) {
      const ParaProps props = style_para_props(*context.sheet, id->second);
      return BaseLook{props.space_before, props.space_after, props.first_line, props.line_spacing,
                      props.align.value_or("")};
    }
  }
  if (auto builtin = builtin_style_spacing(style)) {
    look.before = builtin->first;
    look.after = builtin->second;
    return look;
  }
  look.before = 0.0f;
  look.after = 0.0f;
  return look;
}

// The paragraph's value where it differs from the base look by more than 0.05 pt.
std::optional<float> differing(const std::optional<float>& value, const std::optional<float>& base) {
  // An unset value counts as 0, so a paragraph with no spacing under a style with 6 pt gives 0,
  // not nothing. 6.04 against 6 is within the tolerance and gives nothing.
  const float v = value.value_or(0.0f);
  const float b = base.value_or(0.0f);
  if (std::fabs(v - b) > 0.05f) return v;
  return std::nullopt;
}

// Makes an unset line and a stated single line compare as equal, so neither is written as a
// difference from the other.
LineSetting or_single(const LineSetting& line) { return line.is_set() ? line : LineSetting::multiple(1.0f); }

// A tally of the characters, white space left out, that are set in one font and size.
struct SizeGroup {
  std::string font;
  float size = 0;
  std::size_t count = 0;
};

}  // namespace

std::optional<std::string> text_line_height(const std::vector<Run>& runs, std::string_view body_font, float body_size,
                                            const LineSetting& line) {
  std::vector<SizeGroup> groups;
  std::size_t total = 0;
  for (const Run& run : runs) {
    // Note references, formulas and raised or lowered text do not speak for the face of the
    // paragraph's main text, so they stay out of both the groups and the total.
    if (!run.noteId.empty() || !run.math.empty() || run.sup || run.sub) continue;
    std::size_t count = 0;
    for (std::size_t i = 0; i < run.text.size();) {
      if (!is_white_space(next_utf8(run.text, i))) ++count;
    }
    const float size = run.sizePt > 0 ? run.sizePt : body_size;
    const std::string font = run.font.empty() ? std::string(body_font) : std::string(run.font);
    total += count;
    // Font names are matched without regard to ASCII case, and sizes within 0.01 pt, so that
    // rounding does not break up a group.
    auto group = std::find_if(groups.begin(), groups.end(), [&](const SizeGroup& g) {
      return std::fabs(g.size - size) < 0.01f && ascii_lower(g.font) == ascii_lower(font);
    });
    if (group != groups.end()) {
      group->count += count;
    } else {
      groups.push_back(SizeGroup{font, size, count});
    }
  }
  const auto best = max_by_count(groups);
  if (!best) return std::nullopt;
  // Whole-number form of the 90 % rule: 9 of 10 characters pass (90 against 90), 8 of 10 do not
  // (80 against 90). A paragraph of white space has a group but a total of 0, and is turned away
  // here.
  if (total == 0 || 10 * best->count < 9 * total) return std::nullopt;
  const float factor = font_line_factor(best->font);
  // Text with nearly the body's size and line factor needs no height of its own.
  if (std::fabs(best->size - body_size) < 0.5f && std::fabs(factor - font_line_factor(body_font)) < 0.005f) {
    return std::nullopt;
  }
  // A line that is not a multiple counts as single. With a line factor of 1.2, text of 20 pt at a
  // multiple of 1.5 gets 20 * 1.2 * 1.5 = 36 pt.
  const float multiple = line.kind == LineSetting::Kind::Multiple ? line.value : 1.0f;
  const double height = static_cast<double>(best->size) * factor * multiple;
  return one_decimal_text(height) + "pt";
}

namespace {

// Word's "at least" line is the line of the tallest text on it where that is taller than the
// least: the height of the paragraph's tallest font and size, when it passes the setting.
std::optional<std::string> at_least_line_height(const std::vector<Run>& runs, const FinishContext& context) {
  const LineSetting& line = context.props.line_spacing;
  if (line.kind != LineSetting::Kind::Points || !context.props.line_at_least) return std::nullopt;
  // Unlike text_line_height, one tall run is enough here, however little text it holds. With a
  // least line of 12 pt, a run of 14 pt and a factor of 1.2 gives 16.8 pt, which replaces the 12;
  // without countable text the value stays 0 and the setting stands.
  double tallest = 0;
  for (const Run& run : runs) {
    if (!run.noteId.empty() || !run.math.empty() || run.sup || run.sub || is_blank(run.text)) continue;
    const float size = run.sizePt > 0 ? run.sizePt : context.bodySizePt;
    const std::string font = run.font.empty() ? context.bodyFont : std::string(run.font);
    tallest = std::max(tallest, static_cast<double>(size) * font_line_factor(font));
  }
  if (tallest <= static_cast<double>(line.value) + 0.05) return std::nullopt;
  return one_decimal_text(tallest) + "pt";
}

}  // namespace

std::optional<std::string> grid_line_text(const std::vector<Run>& runs, std::string_view line_font, float style_size,
                                          const ParaProps& props, float pitch) {
  if (!(pitch > 0)) return std::nullopt;
  double tallest = 0;
  for (const Run& run : runs) {
    if (!run.noteId.empty() || !run.math.empty() || run.sup || run.sub || is_blank(run.text)) continue;
    const float size = run.sizePt > 0 ? run.sizePt : style_size;
    const std::string_view font = run.font.empty() ? line_font : std::string_view(run.font);
    tallest = std::max(tallest, static_cast<double>(size) * grid_line_factor(font));
  }
  // A paragraph with no countable text still takes up a line on the grid, measured by its style's
  // font and size.
  if (tallest <= 0) tallest = static_cast<double>(style_size) * grid_line_factor(line_font);
  const auto height = grid_line_height(tallest, props.line_spacing, props.line_at_least, pitch);
  if (!height) return std::nullopt;
  return one_decimal_text(*height) + "pt";
}

void mark_paragraph_bookmarks(std::vector<Run>& runs, ParagraphState& state) {
  // A bookmark still open here has no end in this paragraph, so it is marked as a point at its
  // start. It goes behind those that ended, which therefore get their runs first. An open one that
  // a cross-reference names gets no mark here.
  for (const OpenBookmark& open : state.openBookmarks)
    if (open.unreferenced) state.bookmarkRanges.push_back(BookmarkRange{open.name, open.start, open.start, true, true});
  for (const BookmarkRange& range : state.bookmarkRanges) mark_bookmark(runs, range, state.prefixLength);
}

Block finish_paragraph(ParagraphState& state, FinishContext& context) {
  // The runs are moved out and the state is left with an empty list, ready for the next paragraph.
  std::vector<Run> runs = std::exchange(state.runs, {});
  if (context.caption) cut_caption(runs, *context.caption);
  const std::string style = context.caption ? "Caption" : context.blockStyle;

  const bool caption_with_kind = context.caption && !context.caption->kind.empty();
  if (!caption_with_kind) mark_paragraph_bookmarks(runs, state);
  // Cleared even when a caption with a kind skipped the marking, or the next paragraph would
  // inherit these bookmarks and their offsets.
  state.bookmarkRanges.clear();
  state.openBookmarks.clear();

  const ParaProps& props = context.props;
  const BaseLook base = base_look(context, style);
  Block block = new_block();
  block.kind = "p";
  block.style = style;
  const LineSetting line = or_single(props.line_spacing);
  if (!(line == or_single(base.line))) block.lineHeight = line_height_text(context.lineFont, line);

  const bool auto_before = props.before_autospacing.value_or(false);
  const bool auto_after = props.after_autospacing.value_or(false);
  // Automatic spacing is given as 14 pt whatever number the paragraph states, and is written even
  // where the style has the same value; spaceAuto tells which sides it applies to.
  block.spaceBeforePt = auto_before ? std::optional<float>(14.0f) : differing(props.space_before, base.before);
  block.spaceAfterPt = auto_after ? std::optional<float>(14.0f) : differing(props.space_after, base.after);
  block.spaceAuto = auto_before && auto_after ? "both" : auto_before ? "before" : auto_after ? "after" : "";
  // Moves the numbering onto the block and empties the lender's cell, so that no second block
  // takes the same entry.
  if (context.headingEntry) block.wordNumbering = std::exchange(*context.headingEntry, std::nullopt);
  block.captionKind = context.caption ? context.caption->kind : std::string();
  // The label goes with it where it is not the kind's English word, and only as a name Word takes.
  const bool own_label = context.caption && !caption_label_of(block.captionKind).empty() &&
                         is_valid_style_id(context.caption->label) && context.caption->label.size() <= 40 &&
                         context.caption->label != caption_label_of(block.captionKind);
  block.firstLinePt = differing(props.first_line, base.first_line);
  block.align = props.align.value_or("");
  // An empty alignment shows the block style's look, which the chosen Word style sets: a
  // left paragraph under a justified or centred style says so itself. The page draws
  // "left" at the end edge of a right-to-left paragraph, so that one stays empty.
  if (block.align.empty() && !base.align.empty() && !props.bidi.value_or(false)) block.align = "left";
  const double left = props.indent_left.value_or(0.0f);
  // 240 units of left indent make one em, rounded to a tenth: 700 / 240 = 2.92 becomes 2.9.
  block.indentEm = static_cast<float>(std::round(left / 240.0 * 10.0) / 10.0);
  // A right indent beyond 4000 either way is left out, which also keeps the value within the 16
  // bits of the field.
  if (const float right = props.indent_right.value_or(0.0f); std::fabs(right) <= 4000)
    block.indentRightTwips = static_cast<std::int16_t>(std::lround(right));
  block.outline = context.outline;
  block.keepNext = props.keep_next.value_or(false);
  block.keepTogether = props.keep_lines.value_or(false);
  block.noLineNumbers = props.suppress_line_numbers.value_or(false);
  block.rtl = props.bidi.value_or(false);
  // Only an explicit false sets this; an unset widow control does not equal false.
  block.noWidowControl = props.widow_control == false;
  // These tokens come from the paragraph's own properties, not from the effective ones that the
  // fields above use.
  block.kept = join_tokens(state.props.kept);
  if (own_label) block.kept += (block.kept.empty() ? "captionLabel=" : ";captionLabel=") + context.caption->label;
  block.tabs = collect_tab_stops(props.tabs);
  block.shade = props.shade.value_or("");
  // Word shades the space between two paragraphs of one shading: the page works that out from
  // the blocks' own spacing, so a shaded block states it.
  if (!block.shade.empty()) {
    if (!block.spaceBeforePt) block.spaceBeforePt = base.before.value_or(0.0f);
    if (!block.spaceAfterPt) block.spaceAfterPt = base.after.value_or(0.0f);
  }
  // This step needs a line that is not set in points and the next one a line that is, so at most
  // one of them applies. The grid step after them replaces the result of either.
  if (style == "Body" && props.line_spacing.kind != LineSetting::Kind::Points) {
    if (auto height = text_line_height(runs, context.bodyFont, context.bodySizePt, props.line_spacing)) block.lineHeight = std::move(*height);
  }
  if (auto height = at_least_line_height(runs, context)) block.lineHeight = std::move(*height);
  bool on_grid = false;
  if (auto height = grid_line_text(runs, context.lineFont, context.styleSizePt, props, context.gridPitchPt)) {
    block.lineHeight = std::move(*height);
    on_grid = true;
  }
  // Has to follow all the steps that set lineHeight, since it is given the final text of it.
  block.kept = with_exact_line(block.kept, block.lineHeight, props.line_spacing, props.line_at_least);
  // A line the section's grid sets goes back in points: the grid is not written with it.
  if (!on_grid) block.kept = with_word_line(block.kept, block.lineHeight, props.line_spacing, props.line_at_least);
  // Moved only now, because the line height steps above still read the runs.
  block.runs = std::move(runs);
  return block;
}

void split_run_at(std::vector<Run>& runs, std::size_t p) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const std::size_t end = at + runs[k].text.size();
    // A position on the edge between two runs needs no split: in "abcd", 2 gives "ab" and "cd",
    // while 0 and 4 change nothing.
    if (at < p && p < end) {
      Run& run = runs[k];
      const std::size_t cut = p - at;
      if (!is_plain_text_run(run) || !is_char_boundary(run.text, cut)) return;
      // The tail is a full copy, so both halves keep the look and any mark. That is also why only
      // plain text is split: a picture or note reference would appear twice.
      Run tail = run;
      tail.text = run.text.substr(cut);
      run.text.resize(cut);
      // The insertion can move the vector's storage, after which the reference to the run is no
      // longer valid, so the function returns at once.
      runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(k) + 1, std::move(tail));
      return;
    }
    at = end;
  }
}

std::optional<std::pair<float, float>> builtin_style_spacing(std::string_view style) {
  struct Row {
    std::string_view style;
    float before, after;
  };
  // The spacings the export writes for the paragraph styles it defines for these.
  static constexpr Row kRows[] = {
      {"Title", 0, 6},      {"Subtitle", 0, 18},  {"Heading1", 16, 5}, {"Heading2", 14, 4.5f}, {"Heading3", 13, 4},
      {"Heading4", 12, 3.5f}, {"Heading5", 11, 3}, {"Heading6", 10, 3}, {"Body", 0, 6},        {"Quote", 6, 6},
      {"Code", 4, 4},       {"Caption", 3, 10},   {"ListParagraph", 0, 3},
  };
  // Names must match exactly, case included; base_look uses zero spacing for one that is not
  // listed.
  for (const Row& row : kRows) {
    if (row.style == style) return std::make_pair(row.before, row.after);
  }
  return std::nullopt;
}

Block kind_block(std::string_view kind) {
  Block block = new_block();
  block.kind = std::string(kind);
  return block;
}

Block new_body_paragraph(std::vector<Run> runs) {
  Block block = new_block();
  block.kind = "p";
  block.style = "Body";
  block.runs = std::move(runs);
  // Stated zeros, because unset spacing would leave the Body style's own, 6 pt after in the table
  // above.
  block.spaceBeforePt = 0.0f;
  block.spaceAfterPt = 0.0f;
  return block;
}

std::vector<Run> clone_run_range(const std::vector<Run>& runs, std::size_t from, std::size_t to) {
  // The end is limited first and the start then to that end, so bad bounds give an empty copy:
  // with 5 runs, 7 to 9 becomes 5 to 5.
  to = std::min(to, runs.size());
  from = std::min(from, to);
  std::vector<Run> out(runs.begin() + static_cast<std::ptrdiff_t>(from), runs.begin() + static_cast<std::ptrdiff_t>(to));
  while (!out.empty() && out.back().br) out.pop_back();
  return out;
}

WordNumbering make_list_entry(std::string key, std::vector<HeadingLevel> levels, std::optional<std::string_view> num_id,
                              std::string_view marker, std::uint32_t level) {
  WordNumbering entry;
  entry.abstractId = std::move(key);
  entry.levels = std::move(levels);
  entry.numId = num_id ? std::string(*num_id) : std::string();
  entry.numberText = std::string(marker);
  // Word lists have nine levels, counted from 0 to 8.
  entry.level = std::min<std::uint32_t>(level, 8);
  return entry;
}

float style_number_or(const StyleSheet& sheet, std::string_view style_id, float fallback) {
  return style_look_of(sheet, style_id).size_pt.value_or(fallback);
}

}  // namespace quelt::docx

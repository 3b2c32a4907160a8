/*
 * Turns one block of the document model into WordprocessingML text by picking a writer for its
 * kind; whatever matches no other kind is written as a paragraph. A paragraph first has its style
 * settled, then gets its properties, then either caption content or plain runs between bookmarks.
 * The writers share the export state: caption numbers, heading restarts and list ids are taken
 * from it as the text is produced, so blocks have to be written once each and in document order.
 * Relationships and media parts are added to the caller's lists along the way. Values out of range
 * are dropped, clamped or replaced by a default, and an empty string means that nothing is
 * written.
 */
#include "export/blocks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "anchor/anchor.hpp"
#include "colour/colour.hpp"
#include "export/anchors.hpp"
#include "export/charts.hpp"
#include "export/bookmarks.hpp"
#include "export/drawings.hpp"
#include "export/numbering.hpp"
#include "export/pictures.hpp"
#include "export/runs.hpp"
#include "export/spacing.hpp"
#include "export/tables.hpp"
#include "fields/fields.hpp"
#include "export/state.hpp"
#include "keep/keep.hpp"
#include "model/captions.hpp"
#include "quelt-container/src/base64.hpp"
#include "shape/shape.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// Matched exactly and with case. paragraph_style_id returns a view of an entry here and not of its
// argument, so the result outlives the block's own style string.
constexpr std::string_view kParagraphStyles[] = {"Body",     "Code",     "Title",    "Quote",    "Caption",
                                                 "Subtitle", "Heading1", "Heading2", "Heading3", "Heading4",
                                                 "Heading5", "Heading6", "ListParagraph"};

// N of "Heading1" .. "Heading6", 0 for any other style id.
int heading_digit(std::string_view style_id) {
  // The length test comes first so that index 7 exists, and it also makes "Heading10" give 0.
  if (style_id.size() == 8 && style_id.starts_with("Heading") && style_id[7] >= '1' && style_id[7] <= '6')
    return style_id[7] - '0';
  return 0;
}

// "Heading" followed by an unsigned decimal 1..6 (one leading "+" allowed).
bool is_numbered_heading_style(std::string_view style) {
  if (!style.starts_with("Heading")) return false;
  std::string_view digits = style.substr(7);
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  // Ten digits reach at most 9,999,999,999, so the 64-bit sum below cannot wrap. Leading zeros
  // count as digits: "Heading03" has the value 3 and passes, though heading_digit gives 0 for it.
  if (digits.empty() || digits.size() > 10) return false;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value >= 1 && value <= 6;
}

// Rounds halves away from zero and turns NaN into 0. Converting a double outside the 64-bit range
// is undefined in C++, so both limits are tested before the cast. The upper limit is 2^63 itself,
// the nearest double to the largest integer, hence ">=".
std::int64_t round_saturating(double value) {
  if (std::isnan(value)) return 0;
  double r = std::round(value);
  if (r >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

// Takes just the named properties out of the kept text. Callers ask for them a few at a time
// because each group has its own place among the elements of w:pPr.
std::string kept(std::string_view tokens, std::initializer_list<std::string_view> names) {
  return write_kept(tokens, KeptPlace::Paragraph, names);
}

// Levels count from 0 here, while the model's numberLevel and numberStep count from 1; callers
// subtract the 1.
std::string num_pr(std::uint64_t ilvl, std::uint64_t num_id) {
  return "<w:numPr><w:ilvl w:val=\"" + std::to_string(ilvl) + "\"/><w:numId w:val=\"" + std::to_string(num_id) +
         "\"/></w:numPr>";
}

// Gives a numbering to two sorts of paragraph: headings, and other paragraphs that have a
// numberStep from 1 to 6. With heading numbering off, or numberOff set on the block, the answer is
// empty and no restart is used up.
std::string heading_numbering(DocxExportState& state, const Block& block, std::string_view style_id, bool top_level) {
  if (!state.headingNumberingOn || block.numberOff) return {};
  int n = heading_digit(style_id);
  if (n) {
    std::size_t index = heading_scheme_index(state, block);
    // A restart moves the heading's scheme to a fresh id that lies after one id for each scheme.
    // With 2 schemes and 1 restart already used, the new id is kHeadingNumIdBase + 2 + 1. It is
    // set before heading_num_id reads it below, so this heading is already written with the new
    // id.
    if (top_level && block.numberAt && *block.numberAt >= 0 && *block.numberAt <= 100000 &&
        state.headingRestartsUsed < state.headingRestartCount) {
      set_heading_num_id(state, index, kHeadingNumIdBase + static_cast<std::uint32_t>(heading_scheme_count(state)) +
                                    state.headingRestartsUsed);
      ++state.headingRestartsUsed;
    }
    // An explicit numberLevel wins over the style's digit: "Heading3" gives level 2, but with
    // numberLevel 2 it gives level 1.
    std::uint64_t ilvl = block.numberLevel >= 1 && block.numberLevel <= 6 ? block.numberLevel - 1 : n - 1;
    return num_pr(ilvl, heading_num_id(state, index));
  }
  // Reached for style ids without a heading digit. Without any scheme the base id is used
  // directly, as there is no scheme to look up.
  if (!style_id.starts_with("Heading") && block.numberStep >= 1 && block.numberStep <= 6) {
    std::uint32_t id = heading_scheme_count(state) == 0 ? kHeadingNumIdBase : heading_num_id(state, heading_scheme_index(state, block));
    return num_pr(block.numberStep - 1, id);
  }
  return {};
}

std::string paragraph_indentation(const Block& block) {
  // A negative left indent (text out into the margin) goes back too.
  std::int64_t left =
      std::isfinite(block.indentEm) && std::fabs(block.indentEm) <= 100 ? round_saturating(240.0 * block.indentEm) : 0;
  std::optional<float> first;
  if (block.firstLinePt && std::isfinite(*block.firstLinePt) && std::fabs(*block.firstLinePt) <= 200)
    first = block.firstLinePt;
  std::string right;
  if (block.indentRightTwips != 0 && std::abs(block.indentRightTwips) <= 4000)
    right = " w:right=\"" + std::to_string(block.indentRightTwips) + "\"";
  if (first && *first > 0)
    return "<w:ind w:left=\"" + std::to_string(left) + "\"" + right + " w:firstLine=\"" +
           std::to_string(round_saturating(20.0 * *first)) + "\"/>";
  // A hanging first line needs a left indent at least as wide, or it would start outside the
  // margin. With firstLinePt -18 the hang is 360: an indent of 3 em (720) stays, while 1 em (240)
  // is raised to 360.
  if (first && *first < 0) {
    std::int64_t hanging = round_saturating(20.0 * -*first);
    std::int64_t value = block.indentEm > 0 && left >= hanging ? left : hanging;
    return "<w:ind w:left=\"" + std::to_string(value) + "\"" + right + " w:hanging=\"" + std::to_string(hanging) +
           "\"/>";
  }
  // A first-line indent of zero is still written out, since it has to override one that the
  // paragraph's style may set. Without firstLinePt nothing is said about the first line and the
  // style decides.
  if (first) return "<w:ind w:left=\"" + std::to_string(left) + "\"" + right + " w:firstLine=\"0\"/>";
  if (left != 0) return "<w:ind w:left=\"" + std::to_string(left) + "\"" + right + "/>";
  if (!right.empty()) return "<w:ind" + right + "/>";
  return {};
}

std::string paragraph_spacing(const DocxExportState& state, const Block& block) {
  // A table cell's own paragraph reads its line in the body's face.
  std::string spacing = write_spacing(state, block.spaceBeforePt, block.spaceAfterPt, block.lineHeight, block.runs, block.kept,
                                      state.cellParagraph == &block);
  std::string automatic;
  if (block.spaceAuto == "both") automatic = " w:beforeAutospacing=\"1\" w:afterAutospacing=\"1\"";
  else if (block.spaceAuto == "before") automatic = " w:beforeAutospacing=\"1\"";
  else if (block.spaceAuto == "after") automatic = " w:afterAutospacing=\"1\"";
  // A paragraph may hold one w:spacing element only, so the automatic attributes are put into the
  // one write_spacing made, right behind its tag name. This relies on that text beginning with
  // "<w:spacing".
  if (automatic.empty()) return spacing;
  if (spacing.empty()) return "<w:spacing" + automatic + "/>";
  spacing.insert(std::string_view("<w:spacing").size(), automatic);
  return spacing;
}

// An empty paragraph's mark faces and size (its kept "markFonts" and "markSz"), which set the
// paragraph's line in Word.
void add_mark_size(std::string& p, const Block& block) {
  // With runs present the mark is left alone; the function matters for empty paragraphs, whose
  // height comes from the mark.
  if (!block.runs.empty()) return;
  std::string size;
  const std::string clean = parse_kept_properties(block.kept, KeptPlace::Paragraph);
  if (const auto faces = kept_entry_value(clean, "markFonts"); faces && !faces->empty()) {
    XmlWriter x(size);
    x.open("w:rFonts");
    // The value is a list of name:value pairs parted by commas, each becoming one attribute of
    // w:rFonts. Pieces without a colon are passed over.
    for (std::string_view piece : split_text(*faces, ',')) {
      const std::size_t colon = piece.find(':');
      if (colon == std::string_view::npos) continue;
      x.attr("w:" + std::string(piece.substr(0, colon)), piece.substr(colon + 1));
    }
    x.close_empty();
  }
  const auto value = kept_entry_value(block.kept, "markSz");
  // At most four digits, and digits alone, so std::stoi can neither throw nor overflow. The number
  // is in half-points: 24 stands for 12 pt.
  if (value && !value->empty() && value->size() <= 4 &&
      std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int n = std::stoi(std::string(*value));
    if (n >= 2 && n <= 3276)
      size += "<w:sz w:val=\"" + std::to_string(n) + "\"/><w:szCs w:val=\"" + std::to_string(n) + "\"/>";
  }
  if (size.empty()) return;
  // A paragraph has one w:rPr for its mark, so an existing one is extended just behind its opening
  // tag, which is 7 characters long. Otherwise a new one is made, and it must stand before
  // w:pPrChange, which the schema puts last in w:pPr.
  if (const std::size_t mark = p.find("<w:rPr>"); mark != std::string::npos) {
    p.insert(mark + 7, size);
  } else if (const std::size_t change = p.find("<w:pPrChange"); change != std::string::npos) {
    p.insert(change, "<w:rPr>" + size + "</w:rPr>");
  } else {
    p += "<w:rPr>" + size + "</w:rPr>";
  }
}

// Adds the properties in the order the schema fixes for the children of w:pPr; a new one must go
// in at its schema place and not simply at the end. The returned text leaves w:p open, and the
// caller has to close it after the content.
std::string paragraph_properties(DocxExportState& state, const Block& block, std::string_view style_id, bool top_level) {
  std::string p = "<w:pStyle w:val=\"" + std::string(style_id) + "\"/>";
  if (block.keepNext) p += "<w:keepNext/>";
  if (block.keepTogether) p += "<w:keepLines/>";
  p += kept(block.kept, {"framePr"});
  // Said where the paragraph said it itself: its style may turn it the other way.
  const bool own_widow = has_kept_entry(block.kept, "widowControl");
  // Nothing is written where the paragraph agrees with state.widowControlOff and has no entry of
  // its own; otherwise the setting is stated as on or off.
  if (!block.noWidowControl && (state.widowControlOff || own_widow)) p += "<w:widowControl/>";
  else if (block.noWidowControl && (!state.widowControlOff || own_widow)) p += "<w:widowControl w:val=\"0\"/>";
  p += heading_numbering(state, block, style_id, top_level);
  if (block.noLineNumbers) p += "<w:suppressLineNumbers/>";
  // Reading the borders also empties them, so those set by the body walk for one paragraph cannot
  // turn up again on a later or nested one.
  p += std::exchange(state.paragraphBorders, std::string());
  if (is_hex_colour(block.shade)) p += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + block.shade + "\"/>";
  p += write_tabs(block.tabs);
  p += kept(block.kept, {"suppressAutoHyphens", "kinsoku", "wordWrap", "overflowPunct", "topLinePunct", "autoSpaceDE",
                         "autoSpaceDN"});
  if (block.rtl) p += "<w:bidi/>";
  p += kept(block.kept, {"adjustRightInd", "snapToGrid"});
  p += paragraph_spacing(state, block);
  p += paragraph_indentation(block);
  p += kept(block.kept, {"contextualSpacing", "mirrorIndents"});
  p += write_justification(block.align);
  p += kept(block.kept, {"textAlignment"});
  // Word's outline levels run from 0 to 8, and 9 means body text. Heading styles are left out
  // because they bring their own level.
  if (block.outline && *block.outline < 9 && !style_id.starts_with("Heading"))
    p += "<w:outlineLvl w:val=\"" + std::to_string(*block.outline) + "\"/>";
  p += kept(block.kept, {"cnfStyle"});
  // add_mark_size searches p for a w:rPr or w:pPrChange that is already there, so it has to come
  // after the step that records changes.
  add_paragraph_look_changes(state, p, block.kept);
  add_mark_size(p, block);
  return "<w:p><w:pPr>" + p + "</w:pPr>";
}

std::string bookmark_start(std::uint64_t id, std::string_view name) {
  return "<w:bookmarkStart w:id=\"" + std::to_string(id) + "\" w:name=\"" + std::string(name) + "\"/>";
}
std::string bookmark_end(std::uint64_t id) { return "<w:bookmarkEnd w:id=\"" + std::to_string(id) + "\"/>"; }

// Writes everything after the properties and closes the paragraph. A referenced caption takes
// three bookmark ids in a row: with id 40 and name "r", 40 covers the label and number, 41 ("r_n")
// the number alone, and 42 ("r_t") the caption's text. The second lies inside the first and is
// closed before it.
std::string caption_content(DocxExportState& state, const Block& block, std::string_view label, ExportRels& rels, MediaList& media,
                            std::int64_t width) {
  // Takes the next number from the state, so it must run exactly once for each caption.
  std::uint32_t n = next_caption_number(state, block);
  const XrefTarget* target = xref_target_of_block(state, block);
  std::string out;
  if (target) out += bookmark_start(target->bookmarkId, target->bookmark);
  out += "<w:r><w:t xml:space=\"preserve\">" + std::string(label) + " </w:t></w:r>";
  if (target) out += bookmark_start(target->bookmarkId + 1, target->bookmark + "_n");
  // A complete SEQ field with n stored as its result: Word shows n until the field is updated,
  // then counts again by the label, which is also the name of the sequence.
  out += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> SEQ " +
         std::string(label) +
         " \\* ARABIC </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" +
         std::to_string(n) + "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  if (target) {
    out += bookmark_end(target->bookmarkId + 1);
    out += bookmark_end(target->bookmarkId);
    out += bookmark_start(target->bookmarkId + 2, target->bookmark + "_t");
  }
  out += write_runs(state, block.runs, rels, media, width, false);
  if (target) out += bookmark_end(target->bookmarkId + 2);
  out += "</w:p>";
  return out;
}

namespace {
std::string write_paragraph_under(DocxExportState& state, const Block& block, std::string_view style_id, ExportRels& rels,
                                  MediaList& media, std::int64_t width, bool top_level);
}  // namespace

// Settles the style id and fills in body formatting where needed, then leaves the writing to
// write_paragraph_under.
std::string write_paragraph(DocxExportState& state, const Block& block, ExportRels& rels, MediaList& media, std::int64_t width,
                            bool top_level) {
  std::string_view style_id = paragraph_style_id(block.style);
  // A body paragraph goes back under the Word style it came with, when the file's style
  // goes back too (Normal when the file's own Normal does).
  std::string own_style;
  // A heading that only its own outline level made (Word's Normal with a level) goes back
  // under its style with that level, not as the editor's heading.
  const bool outline_heading = block.outline && block.style.starts_with("Heading") && block.style.size() == 8 &&
                               block.style[7] - '0' == static_cast<int>(std::min<std::uint32_t>(*block.outline + 1, 6));
  // The outline level counts from 0 and headings end at 6, so outline 2 fits "Heading3", and
  // outline 7 fits "Heading6".
  if (block.style == "Body" || outline_heading)
    if (auto own = kept_entry_value(block.kept, "pStyle")) {
      const auto& ids = state.paragraphStyleIds;
      // "Normal" is accepted through its own flag and other ids only when listed in
      // paragraphStyleIds. If neither holds, the id found from block.style stays, so the paragraph
      // does not point to a style that the state does not know.
      if (*own == "Normal" ? state.ownNormal : std::find(ids.begin(), ids.end(), *own) != ids.end()) {
        // style_id becomes a view of this string, which therefore has to live until the
        // write_paragraph_under calls below are done.
        own_style = std::string(*own);
        style_id = own_style;
      }
    }
  // The editor drew the paragraph in the body look where it says nothing itself: under its
  // own style it says so, or the style's own spacing and alignment would take over.
  const StyleLook* body = state.bodyLook;
  if (!own_style.empty() && !outline_heading && body && has_kept_entry(block.kept, "bodyLook") &&
      ((!block.spaceBeforePt && body->beforePt) || (!block.spaceAfterPt && body->afterPt) ||
       (block.lineHeight.empty() && !body->lineHeight.empty()) || (block.align.empty() && !body->align.empty()))) {
    // The block is const and is copied only when the body look fills at least one gap. What the
    // paragraph states itself is kept; each field is filled only if it is missing.
    Block said = block;
    if (!said.spaceBeforePt) said.spaceBeforePt = body->beforePt;
    if (!said.spaceAfterPt) said.spaceAfterPt = body->afterPt;
    if (said.lineHeight.empty()) said.lineHeight = body->lineHeight;
    if (said.align.empty()) said.align = body->align;
    return write_paragraph_under(state, said, style_id, rels, media, width, top_level);
  }
  return write_paragraph_under(state, block, style_id, rels, media, width, top_level);
}

namespace {
std::string write_paragraph_under(DocxExportState& state, const Block& block, std::string_view style_id, ExportRels& rels,
                                  MediaList& media, std::int64_t width, bool top_level) {
  // Under a style of the file's, its runs are in the language that style gives unless they say the document's.
  struct Language {
    DocxExportState& state;
    std::string before;
    // Restores the previous language on both returns, the early one for captions included, so a
    // change made for this paragraph does not leak into the next.
    ~Language() { state.runLanguage = std::move(before); }
  } language{state, state.runLanguage};
  const auto& ids = state.paragraphStyleIds;
  if ((style_id == "Normal" && state.ownNormal) || std::find(ids.begin(), ids.end(), style_id) != ids.end())
    state.runLanguage = state.styleLanguages.contains(style_id) ? state.documentLanguage : std::string();
  std::string out = paragraph_properties(state, block, style_id, top_level);
  std::string_view label = caption_label_of(block.captionKind);
  // Its own label where it has one Word takes: the number counts by that name.
  const std::string own_label = parse_kept_properties(block.kept, KeptPlace::Paragraph);
  // The paragraph's own label can replace a caption label but cannot make a caption of an ordinary
  // paragraph. label may then point into own_label, which is declared outside the condition so
  // that it lasts until caption_content returns.
  if (const auto own = kept_entry_value(own_label, "captionLabel"); !label.empty() && own && own->size() <= 40 && is_valid_style_id(*own))
    label = *own;
  if (!label.empty()) return out + caption_content(state, block, label, rels, media, width);

  const XrefTarget* target = xref_target_of_block(state, block);
  if (target) out += bookmark_start(target->bookmarkId, target->bookmark);
  auto toc = renumber_toc_bookmarks(state, block.tocMarks);
  for (const auto& [number, name] : toc) out += bookmark_start(number, name);
  out += write_runs(state, block.runs, rels, media, width, false);
  // Closed in reverse order, so the table-of-contents bookmarks nest within each other and inside
  // the target's bookmark.
  for (auto it = toc.rbegin(); it != toc.rend(); ++it) out += bookmark_end(it->first);
  if (target) out += bookmark_end(target->bookmarkId);
  out += "</w:p>";
  return out;
}
}  // namespace

// A list item's kept side rules and shading ("itemLeft", "itemRight", "itemShd").
std::string item_look(std::string_view kept_text) {
  // A cheap search that spares parsing for items without any such entry.
  if (kept_text.find("item") == std::string_view::npos) return {};
  const std::string clean = parse_kept_properties(kept_text, KeptPlace::Paragraph);
  // Turns "val:single,sz:8" into the attributes w:val="single" w:sz="8".
  const auto attributes = [&](std::string_view name) {
    std::string out;
    if (const auto value = kept_entry_value(clean, name); value && !value->empty())
      for (std::string_view piece : split_text(*value, ',')) {
        const std::size_t colon = piece.find(':');
        if (colon != std::string_view::npos)
          out += " w:" + std::string(piece.substr(0, colon)) + "=\"" + std::string(piece.substr(colon + 1)) + "\"";
      }
    return out;
  };
  // Left is written before right because the schema orders the sides within w:pBdr that way.
  std::string sides;
  if (const std::string left = attributes("itemLeft"); !left.empty()) sides += "<w:left" + left + "/>";
  if (const std::string right = attributes("itemRight"); !right.empty()) sides += "<w:right" + right + "/>";
  std::string out = sides.empty() ? std::string() : "<w:pBdr>" + sides + "</w:pBdr>";
  // Eleven characters are "fill:" plus the six digits of a colour.
  if (const auto fill = kept_entry_value(clean, "itemShd"); fill && fill->starts_with("fill:") && fill->size() == 11)
    out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + std::string(fill->substr(5)) + "\"/>";
  return out;
}

std::string item_indentation(const Item& item) {
  std::optional<std::int64_t> indent, hang;
  if (item.indentPt && std::isfinite(*item.indentPt) && std::fabs(*item.indentPt) <= 400)
    indent = round_saturating(20.0 * *item.indentPt);
  // A hang of half a point or less counts as none. If the item still has an indent, the default of
  // 360 twips is written for the hang.
  if (item.hangPt && std::isfinite(*item.hangPt) && *item.hangPt > 0.5f && *item.hangPt <= 200)
    hang = round_saturating(20.0 * *item.hangPt);
  // Without w:ind the item follows the indentation that its numbering level or style defines.
  if (!indent && !hang) return {};
  std::int64_t level = std::min<std::uint32_t>(item.level, 8);
  // The written indent takes the place of the level's, so it must hold the full distance and not
  // just the item's extra. At level 1 with indentPt 18 that is 720 + 720 + 360 = 1800; a negative
  // sum becomes 0.
  std::int64_t left = 720 + 720 * level + indent.value_or(0);
  if (left <= 0) left = 0;
  return "<w:ind w:left=\"" + std::to_string(left) + "\" w:hanging=\"" + std::to_string(hang.value_or(360)) + "\"/>";
}

// Writes each item as a paragraph of its own, all sharing one numbering id. That id starts as the
// variant's kind, and each later step may replace it: a list variant, a count of its own for an
// ordered list, or a picture bullet for an unordered one.
std::string write_list(DocxExportState& state, const Block& block, ExportRels& rels, MediaList& media, std::int64_t width) {
  ListVariant variant = list_variant_of(block);
  std::uint32_t num_id = variant.kind;
  if (variant.hiddenLevels != 0 || !variant.signature.empty())
    if (auto index = list_variant_index(state, variant)) num_id = kListVariantBase + static_cast<std::uint32_t>(*index);
  // Every numbered list block counts from its own start, as the page draws it.
  if (block.ordered && !block.items.empty()) num_id = numbered_list_num_id(state, num_id, block.start, block.levelStarts.vec());

  // A picture bullet is used only if the data decodes, its first bytes show a known type, and that
  // type equals bulletMime. When any step fails, num_id stays as it was and the list keeps its
  // ordinary bullet.
  if (!block.ordered && !block.bulletData.empty() && block.bulletData.size() <= 131072) {
    std::string decoded;
    std::optional<std::string> bytes;
    if (quelt::container::base64_decode(block.bulletData, decoded)) bytes = std::move(decoded);
    if (bytes) {
      auto type = sniff_picture_type(*bytes);
      if (type && *type == block.bulletMime) {
        std::size_t before = state.pictureBullets.size();
        // The image joins the shared media list, but its relationship goes into a throwaway list:
        // the body text refers to the bullet by numbering id and needs no relationship to the
        // image.
        ExportRels scratch;
        if (auto name = add_media_part(*bytes, block.bulletMime, scratch, media))
          if (auto id = intern_picture_bullet(state, *name, before)) num_id = *id;
      }
    }
  }

  std::string out;
  for (const Item& item : block.items) {
    // An item in a numbered heading style keeps that style; all others are written as
    // "ListParagraph".
    std::string style = is_numbered_heading_style(item.style) ? item.style : std::string("ListParagraph");
    out += "<w:p><w:pPr>";
    // Marks where the contents of w:pPr begin, so they can be cut out again below.
    const std::size_t props_at = out.size();
    XmlWriter(out).empty("w:pStyle", {{"w:val", style}});
    out += kept(item.kept, {"framePr"});
    out += num_pr(std::min<std::uint32_t>(item.level, 8), num_id);
    if (item.noLineNumbers) out += "<w:suppressLineNumbers/>";
    out += item_look(item.kept);
    out += write_tabs(item.tabs);
    out += kept(item.kept, {"suppressAutoHyphens", "kinsoku", "wordWrap", "overflowPunct", "topLinePunct",
                            "autoSpaceDE", "autoSpaceDN"});
    if (item.rtl) out += "<w:bidi/>";
    out += kept(item.kept, {"adjustRightInd", "snapToGrid"});
    out += write_spacing(state, item.spaceBeforePt, item.spaceAfterPt, item.lineHeight, item.runs, item.kept);
    out += item_indentation(item);
    out += kept(item.kept, {"contextualSpacing", "mirrorIndents"});
    out += kept(item.kept, {"textAlignment"});
    out += kept(item.kept, {"cnfStyle"});
    // add_paragraph_look_changes must see this item's properties alone, while out already holds
    // the earlier items. So they are lifted out from props_at, passed through it and put back
    // before w:pPr is closed.
    if (item.kept.find("rev=") != std::string::npos) {
      std::string props = out.substr(props_at);
      out.resize(props_at);
      add_paragraph_look_changes(state, props, item.kept);
      out += props;
    }
    out += "</w:pPr>";
    for (const Run& run : item.runs) {
      // The picture is tested first, so a run that has both a picture and a link is written as the
      // picture.
      if (run.picture) {
        out += write_inline_picture(state, *run.picture, width, rels, media);
      } else if (!run.link.empty() && is_safe_link_target(run.link)) {
        // As in a paragraph: a target Word would run or open from the disk goes out as text.
        std::string id = add_document_relationship(rels, kHyperlinkRelType, run.link, true);
        out += write_run(state, run, std::string_view(id));
      } else {
        out += write_run(state, run);
      }
    }
    out += "</w:p>";
  }
  return out;
}

// A rule as an empty paragraph with a bottom border, of its width, and with the space it
// stands in as the paragraph's spacing.
std::string write_rule(const Block& block) {
  // Unlike the indents, a rule's spacing is clamped: 300 pt is written as 200 pt, and only a
  // missing or non-finite value is left out.
  const auto finite = [](const std::optional<float>& v, float lo, float hi) -> std::optional<float> {
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return std::clamp(*v, lo, hi);
  };
  // Line widths are in eighths of a point, so 8 is 1 pt and the default of 6 is 0.75 pt.
  const long sz = block.ruleEighths >= 2 && block.ruleEighths <= 96 ? static_cast<long>(block.ruleEighths) : 6L;
  std::string spacing;
  const auto before = finite(block.spaceBeforePt, 0.0f, 200.0f), after = finite(block.spaceAfterPt, 0.0f, 200.0f);
  if (before || after) {
    spacing = "<w:spacing";
    if (before) spacing += " w:before=\"" + std::to_string(std::lround(*before * 20.0f)) + "\"";
    if (after) spacing += " w:after=\"" + std::to_string(std::lround(*after * 20.0f)) + "\"";
    spacing += "/>";
  }
  return "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"" + std::to_string(sz) + "\" w:space=\"1\" w:color=\"" +
         std::string(is_hex_colour(block.borderColor) ? std::string_view(block.borderColor) : "C9D0DC") + "\"/></w:pBdr>" + spacing +
         "</w:pPr></w:p>";
}

// Prefers the stored Office Math and falls back to the TeX source as centred text. With neither
// the result is empty and the block leaves no paragraph.
std::string write_equation(const Block& block) {
  std::string_view omml = block.omml;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!omml.empty() && space(omml.front())) omml.remove_prefix(1);
  while (!omml.empty() && space(omml.back())) omml.remove_suffix(1);
  // The fragment is copied in as it stands, without escaping, so it has to pass this test first;
  // the whitespace around it is trimmed beforehand.
  if (is_omml_fragment(omml))
    return "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><m:oMathPara>" + std::string(omml) + "</m:oMathPara></w:p>";
  if (!block.tex.empty()) {
    std::string out = "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>";
    XmlWriter x(out);
    x.start("w:r");
    x.start("w:t", {{"xml:space", "preserve"}});
    x.text(block.tex);
    x.end("w:t");
    x.end("w:r");
    // Closes the w:p that was opened by hand in the string above, not through the writer.
    x.end("w:p");
    return out;
  }
  return {};
}

// Tries the kept chart, then a chart built from the block, then the picture, and uses the first
// that yields text. Passing no wrap makes the charts inline.
std::string write_image(DocxExportState& state, const Block& block, ExportRels& rels, MediaList& media, std::int64_t width) {
  // Anything but left or right, an empty or justified alignment included, centres the image.
  std::string_view align = block.align == "left" ? "left" : block.align == "right" ? "right" : "center";
  std::string chart = write_kept_chart(state, block, std::nullopt, width, rels, media);
  if (chart.empty()) chart = write_inline_chart(state, block, std::nullopt, width, rels);
  if (!chart.empty())
    return "<w:p><w:pPr><w:jc w:val=\"" + std::string(align) + "\"/></w:pPr>" + chart + "</w:p>";
  std::string run = write_inline_picture(state, picture_of_block(block), width, rels, media);
  if (run.empty()) return {};
  return "<w:p><w:pPr>" + std::string(block.keepNext ? "<w:keepNext/>" : "") + "<w:jc w:val=\"" + std::string(align) +
         "\"/></w:pPr>" + run + "</w:p>";
}

}  // namespace

std::string_view paragraph_style_id(std::string_view style) {
  for (auto id : kParagraphStyles)
    if (style == id) return id;
  return "Body";
}

std::string write_block(DocxExportState& state, const Block& block, ExportRels& rels, MediaList& media, std::int64_t width) {
  // Only a block the body walk hands over itself may take a heading restart: the
  // numbering part counts the restarts among the top-level blocks alone.
  bool top_level = std::exchange(state.topLevelCall, false);
  const std::string& kind = block.kind;
  if (kind == "list") return write_list(state, block, rels, media, width);
  if (kind == "table") return write_table(state, block, rels, media, width);
  if (kind == "rule") return write_rule(block);
  if (kind == "pagebreak") return "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
  if (kind == "equation") return write_equation(block);
  // A chart as the reader makes it (no picture) goes the picture's way: as a chart or not at all.
  if (kind == "image" || kind == "chart") return write_image(state, block, rels, media, width);
  if (kind == "shape") {
    std::string run = write_kept_drawing(state, block, rels, media);
    return run.empty() ? std::string() : "<w:p>" + run + "</w:p>";
  }
  if (kind == "textbox") {
    std::string run = write_anchored_drawing(state, block, width, rels, media);
    if (!run.empty()) return "<w:p>" + run + "</w:p>";
    // A box that cannot be drawn keeps its text as paragraphs where it stood.
    std::string text;
    // The top-level flag was already cleared on entry, so headings inside the box cannot use up a
    // restart. The inner blocks may be of any kind, a further text box included.
    for (const auto& inner : block.blocks) text += write_block(state, inner, rels, media, width);
    // A box with nothing to show still leaves an empty paragraph, so this branch does not return
    // an empty string.
    return text.empty() ? "<w:p></w:p>" : text;
  }
  return write_paragraph(state, block, rels, media, width, top_level);
}

std::string write_tabs(const std::vector<TabStop>& tabs) {
  std::string inner;
  int count = 0;
  for (const auto& tab : tabs) {
    // Only stops that were written are counted, so invalid ones do not use up the limit of 64.
    if (count == 64) break;
    bool kind = tab.kind == "left" || tab.kind == "right" || tab.kind == "center" || tab.kind == "decimal" ||
                tab.kind == "bar";
    bool leader = tab.leader.empty() || tab.leader == "dot" || tab.leader == "heavy" || tab.leader == "hyphen" ||
                  tab.leader == "middleDot" || tab.leader == "underscore";
    // 31680 twips are 22 inches. Kind and leader have matched fixed words by this point, which is
    // why they can be joined into the XML without escaping.
    if (!kind || !leader || tab.pos < -31680 || tab.pos > 31680) continue;
    inner += "<w:tab w:val=\"" + tab.kind + "\"";
    if (!tab.leader.empty()) inner += " w:leader=\"" + tab.leader + "\"";
    inner += " w:pos=\"" + std::to_string(tab.pos) + "\"/>";
    ++count;
  }
  if (inner.empty()) return {};
  return "<w:tabs>" + inner + "</w:tabs>";
}

std::string write_justification(std::string_view align) {
  if (align == "left") return "<w:jc w:val=\"left\"/>";
  if (align == "right") return "<w:jc w:val=\"right\"/>";
  if (align == "center") return "<w:jc w:val=\"center\"/>";
  if (align == "justify") return "<w:jc w:val=\"both\"/>";
  // Without w:jc the paragraph takes its alignment from its style.
  return {};
}

// The results are spelled as MIME types because write_list compares them directly with bulletMime;
// a block that says "image/jpg" would not match "image/jpeg".
std::optional<std::string> sniff_picture_type(std::string_view bytes) {
  if (bytes.size() > 65536) return std::nullopt;
  if (bytes.size() >= 8 && bytes.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) return "image/png";
  if (bytes.size() >= 3 && bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (bytes.size() >= 6 && (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))) return "image/gif";
  return std::nullopt;
}

}  // namespace quelt::docx

/*
 * Writes tables of contents and bibliographies as Word fields whose results span one or more
 * paragraphs. A contents list goes back with its stored lines while the headings still match the
 * key stored with them, otherwise it is built from the current headings and marked for updating. A
 * bibliography follows the same pattern, with stored entries used only while its key matches the
 * style and the cited ids. In each case the field is opened in the first paragraph and closed in
 * the last, so every path has to produce at least one paragraph.
 */
#include "export/contents.hpp"

#include <algorithm>
#include <optional>

#include "export/blocks.hpp"
#include "export/runs.hpp"
#include "export/state.hpp"
#include "fields/fields.hpp"
#include "model/value_texts.hpp"
#include "model/values.hpp"
#include "model/walks.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

// ---- Writing --------------------------------------------------------------------------------

namespace {

constexpr std::string_view kPageBreakParagraph = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
constexpr std::string_view kTabRun = "<w:r><w:tab/></w:r>";
constexpr std::string_view kDefaultPlaceholder =
    "Right-click and choose Update Field to populate the table of contents.";
constexpr std::string_view kFixedBibliography =
    "ADDIN ZOTERO_BIBL {\"uncited\":[],\"omitted\":[],\"custom\":[]} CSL_BIBLIOGRAPHY";
constexpr std::string_view kEntryStart = "<w:p><w:pPr><w:ind w:left=\"720\" w:hanging=\"720\"/></w:pPr>";

// Zero means the usual three levels, and more than nine is cut to nine, the last level with a TOC
// style.
std::uint32_t level_limit(std::uint32_t levels) { return levels == 0 ? 3 : std::min<std::uint32_t>(levels, 9); }

// Opens the field and leaves it open after the separator: the caller appends the result and then
// kFieldEnd, possibly several paragraphs later. A dirty field is one Word recalculates when it
// opens the document.
std::string field_begin(std::string_view instruction, bool dirty) {
  std::string out;
  XmlWriter x(out);
  x.start("w:r");
  if (dirty) x.empty("w:fldChar", {{"w:fldCharType", "begin"}, {"w:dirty", "true"}});
  else x.empty("w:fldChar", {{"w:fldCharType", "begin"}});
  x.end("w:r");
  x.start("w:r");
  x.start("w:instrText", {{"xml:space", "preserve"}});
  x.text(" ");
  x.instruction(instruction);
  x.text(" ");
  x.end("w:instrText");
  x.end("w:r");
  x.raw("<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>");
  return out;
}

std::string text_run(std::string_view text, bool bold = false) {
  std::string out;
  XmlWriter x(out);
  x.start("w:r");
  if (bold) x.raw("<w:rPr><w:b/><w:bCs/></w:rPr>");
  x.start("w:t", {{"xml:space", "preserve"}});
  x.text(text);
  x.end("w:t");
  x.end("w:r");
  return out;
}

std::string dot_tabs(std::int64_t width) {
  return "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"" + std::to_string(width) + "\"/></w:tabs>";
}

// The left stop sets off the number before the heading text and moves in by 440 per level, so
// level 2 has it at 880. The right stop at the text width carries the page number.
std::string two_tabs(std::uint32_t level, std::int64_t width) {
  const std::uint32_t n = std::clamp<std::uint32_t>(level, 1, 9);
  return "<w:tabs><w:tab w:val=\"left\" w:pos=\"" + std::to_string(440 * n) +
         "\"/><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"" + std::to_string(width) + "\"/></w:tabs>";
}

std::string style_of_level(std::uint32_t level) { return "TOC" + std::to_string(std::clamp<std::uint32_t>(level, 1, 9)); }

// The name must both have the right form and be one the state knows, so that links and page fields
// do not point at a bookmark absent from the export.
bool is_known_contents_bookmark(const DocxExportState& state, std::string_view name) {
  return is_contents_bookmark(name) && is_toc_bookmark(state, name);
}

// The page field's instruction of a kept line, or "" when it cannot stand.
std::string kept_pageref(const DocxExportState& state, const TocLine& line) {
  // Without a tab the line has no separate page number that the field could enclose.
  if (line.text.find('\t') == std::string::npos) return {};
  const FieldCheck check = check_field_instruction(line.pageref);
  if (check.verdict != FieldCheck::Verdict::Keep) return {};
  const std::string& p = check.instruction;
  if (p.size() <= 7 || !p.starts_with("PAGEREF ")) return {};
  const auto words = split_white_space(p);
  if (words.size() < 2 || !is_known_contents_bookmark(state, words[1])) return {};
  return p;
}

// "1\tIntro\t4" splits into three pieces with a tab run between them, and the last, "4", becomes
// the result of the page field when there is one. The line comes back without its w:p, so that
// kept_contents can insert the start of the field.
std::string kept_line(const DocxExportState& state, const TocLine& line, std::int64_t width) {
  const std::string pageref = kept_pageref(state, line);
  std::vector<std::string_view> pieces;
  std::string_view rest = line.text;
  for (;;) {
    const std::size_t tab = rest.find('\t');
    pieces.push_back(rest.substr(0, tab));
    if (tab == std::string_view::npos) break;
    rest.remove_prefix(tab + 1);
  }
  std::string runs;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (k > 0) runs += kTabRun;
    if (!pageref.empty() && k + 1 == pieces.size()) {
      runs += field_begin(pageref, false) + text_run(pieces[k]) + std::string(kFieldEnd);
    } else if (!pieces[k].empty()) {
      // The page number after the last tab stays in the style's look.
      runs += text_run(pieces[k], line.bold && (pieces.size() == 1 || k + 1 < pieces.size()));
    }
  }
  // The link encloses the runs only; the paragraph properties are put in front of it afterwards.
  // Without a known bookmark the runs stay plain.
  if (is_known_contents_bookmark(state, line.anchor)) {
    std::string link;
    XmlWriter x(link);
    x.start("w:hyperlink", {{"w:anchor", line.anchor}, {"w:history", "1"}});
    x.raw(runs);
    x.end("w:hyperlink");
    runs = std::move(link);
  }
  // The line's own tab stops come first. Otherwise two or more tabs mean number, text and page,
  // which need two stops, and fewer need just the right one.
  const bool two = std::count(line.text.begin(), line.text.end(), '\t') >= 2;
  const std::string tabs = !line.tabs.empty() ? write_tabs(line.tabs) : two ? two_tabs(line.level, width) : dot_tabs(width);
  return "<w:pPr><w:pStyle w:val=\"" + style_of_level(line.level) + "\"/>" + tabs + "</w:pPr>" + runs;
}

// Needs at least one line, which write_contents_list makes sure of, since the field is opened
// inside the first.
std::string kept_contents(const DocxExportState& state, const Block& block, std::int64_t width, const std::string& instruction) {
  std::string out;
  const auto& lines = block.tocLines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A break before the first line is not written, as it would stand ahead of the field and not
    // inside it.
    if (i > 0 && lines[i].breakBefore) out += kPageBreakParagraph;
    std::string body = kept_line(state, lines[i], width);
    // The 8 is the length of the closing tag, which kept_line writes in each line. The field has
    // to start after the properties, because w:pPr must come first in a paragraph.
    const std::size_t after_props = body.find("</w:pPr>") + 8;
    if (i == 0) body.insert(after_props, field_begin(instruction, false));
    out += "<w:p>" + body;
    if (i + 1 == lines.size() && !block.tocBreakEnd) out += kFieldEnd;
    out += "</w:p>";
  }
  // With a break at the end the field stays open over the page break and closes in a paragraph of
  // its own.
  if (block.tocBreakEnd) out += std::string(kPageBreakParagraph) + "<w:p>" + std::string(kFieldEnd) + "</w:p>";
  return out;
}

std::string fresh_contents(const Block& block, std::int64_t width, const std::vector<HeadingEntry>& headings,
                           const std::string& instruction) {
  const std::uint32_t limit = level_limit(block.levels);
  std::vector<const HeadingEntry*> entries;
  // An unpopulated list collects no entries even when headings exist, and so takes the placeholder
  // path.
  if (!block.unpopulated)
    for (const HeadingEntry& h : headings)
      if (h.level <= limit) entries.push_back(&h);
  if (entries.empty()) {
    std::string text(kDefaultPlaceholder);
    if (block.unpopulated) {
      // The block's own placeholder is used only when it is not blank, not too long and free of
      // control characters. A list that is empty merely for want of headings shows the default
      // text.
      const std::string_view t = trim_white_space(block.tocPlaceholder);
      if (!t.empty() && char_count(t) <= kMaxContentsPlaceholder && !has_control(t)) text = std::string(t);
    }
    return "<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/>" + dot_tabs(width) + "</w:pPr>" + field_begin(instruction, true) +
           text_run(text) + std::string(kFieldEnd) + "</w:p>";
  }
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out += "<w:p><w:pPr><w:pStyle w:val=\"" + style_of_level(entries[i]->level) + "\"/>" + dot_tabs(width) + "</w:pPr>";
    // The entries have text but no page numbers, which are not known here; the dirty mark has Word
    // fill them in.
    if (i == 0) out += field_begin(instruction, true);
    out += text_run(entries[i]->text);
    if (i + 1 == entries.size()) out += kFieldEnd;
    out += "</w:p>";
  }
  return out;
}


}  // namespace

// Keeps the stored instruction with its other switches where it can and changes only the outline
// range. With 3 levels, TOC \o "1-2" \h becomes TOC \o "1-3" \h.
std::string contents_instruction(const Block& block) {
  const std::uint32_t limit = level_limit(block.levels);
  const std::string range = "\"1-" + std::to_string(limit) + "\"";
  const std::string_view s = trim_white_space(block.tocInstr);
  const std::string fallback = "TOC \\o " + range + " \\h \\z \\u";
  const bool usable = s.size() >= 3 && equals_ignoring_ascii_case(s.substr(0, 3), "TOC") && !has_control(s) &&
                      check_field_instruction(s).verdict == FieldCheck::Verdict::Keep;
  if (!usable) return fallback;
  // When the levels already agree the instruction goes back with its own spacing; past this point
  // it is rejoined with single spaces.
  if (parse_toc_outline_levels(s) == block.levels) return std::string(s);
  std::vector<std::string> tokens;
  for (std::string_view w : split_white_space(s)) tokens.emplace_back(w);
  bool placed = false;
  // Stops one short of the end, since the range replaces the token after the switch and a switch
  // in last place has none.
  for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
    if (tokens[k] == "\\o") {
      tokens[k + 1] = range;
      placed = true;
      break;
    }
  }
  if (!placed) {
    tokens.emplace_back("\\o");
    tokens.push_back(range);
  }
  std::string out;
  for (const std::string& t : tokens) {
    if (!out.empty()) out += ' ';
    out += t;
  }
  // The range added must not take the instruction past what the field check keeps.
  return check_field_instruction(out).verdict == FieldCheck::Verdict::Keep ? out : fallback;
}

std::string write_contents_list(const DocxExportState& state, const Block& block, std::int64_t width, const std::vector<HeadingEntry>& headings) {
  const std::string instruction = contents_instruction(block);
  // The key is made anew from the current headings and levels, so a change to what it covers makes
  // the stored lines stale. Without a stored key the lines are not used.
  const bool kept = !block.unpopulated && !block.tocLines.empty() && !block.tocPrint.empty() &&
                    block.tocPrint == toc_key(headings, block.levels);
  return kept ? kept_contents(state, block, width, instruction) : fresh_contents(block, width, headings, instruction);
}

std::string write_bibliography(const DocxExportState& state, const Block& block, const Document& doc) {
  // Any reference manager's list goes back under its own add-in instruction while the
  // document still cites what it was made for; an add-in field runs nothing in Word.
  const bool fits = block.bibOriginal.size() >= 5 && !block.bibItems.empty() &&
                    equals_ignoring_ascii_case(std::string_view(block.bibOriginal).substr(0, 5), "ADDIN") &&
                    !has_control(block.bibOriginal) &&
                    block.bibPrint == bibliography_key(doc.citationStyle, collect_cited_ids(doc));
  const std::string begin = field_begin(fits ? std::string_view(block.bibOriginal) : kFixedBibliography, false);
  std::vector<Item> stand_in(1);
  // With neither stored nor own entries, a single empty item stands in, so that the field still
  // has a paragraph to open and close in.
  const std::vector<Item>& entries = fits ? block.bibItems.vec() : block.items.empty() ? stand_in : block.items.vec();
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out += kEntryStart;
    if (i == 0) out += begin;
    for (const Run& run : entries[i].runs) out += write_run(state, run);
    if (i + 1 == entries.size()) out += kFieldEnd;
    out += "</w:p>";
  }
  return out;
}

// Kinds other than "contents" are written as a bibliography, so the caller should pass just these
// two. Headings are collected from the whole document, not only from what follows the list.
std::string write_contents_or_bibliography(DocxExportState& state, const Block& block, const Document& doc, std::int64_t width) {
  if (block.kind == "contents") return write_contents_list(state, block, width, collect_headings(doc.blocks));
  return write_bibliography(state, block, doc);
}

}  // namespace quelt::docx

#include "fields/contents.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "export/runs.hpp"
#include "export/state.hpp"
#include "fields/fields.hpp"
#include "import/block_styles.hpp"
#include "import/body.hpp"
#include "import/list_items.hpp"
#include "import/paragraphs.hpp"
#include "import/plain_text.hpp"
#include "import/record_filters.hpp"
#include "import/styles.hpp"
#include "import/toc_values.hpp"
#include "model/values.hpp"
#include "xml/attributes.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

struct ContentsLooks {
  std::vector<ContentsRunRecord> runs;
  std::vector<ContentsParagraphRecord> paragraphs;
};

namespace {

// C0 controls (tab included), DEL and C1 controls, and the two non-characters.
bool has_control(std::string_view text, bool allow_tab = false) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_utf8(text, pos);
    if (c == '\t' && allow_tab) continue;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF) return true;
  }
  return false;
}

std::size_t char_count(std::string_view text) {
  std::size_t pos = 0, n = 0;
  while (pos < text.size()) {
    next_utf8(text, pos);
    ++n;
  }
  return n;
}

std::string runs_text(const std::vector<Run>& runs, std::span<const std::string> excluded = {}) {
  std::string out;
  append_run_texts(runs, excluded, out);
  return out;
}

// The ids of the tracked deletions read so far.
std::vector<std::string> deletion_ids(const BodyState& s) {
  std::vector<std::string> out;
  for (const auto& [id, deletion] : s.change_kinds)
    if (deletion) out.push_back(id);
  return out;
}

// The blocks the field's result made before the paragraph it ends in; their marks go.
std::vector<Block> take_field_blocks(BodyState& s, ContentsReading& c, std::size_t blocks_at_begin,
                                     std::vector<ContentsReading::ParagraphMark>& marks) {
  flush_pending_list(s);
  const std::size_t begin = std::min(blocks_at_begin, s.body_blocks.size());
  std::vector<Block> taken(std::make_move_iterator(s.body_blocks.begin() + static_cast<std::ptrdiff_t>(begin)),
                           std::make_move_iterator(s.body_blocks.end()));
  s.body_blocks.erase(s.body_blocks.begin() + static_cast<std::ptrdiff_t>(begin), s.body_blocks.end());
  marks.resize(taken.size());
  for (std::size_t k = 0; k < taken.size(); ++k) {
    if (auto found = c.marks.find(begin + k); found != c.marks.end()) marks[k] = std::move(found->second);
  }
  std::erase_if(c.marks, [&](const auto& entry) { return entry.first >= begin; });
  return taken;
}

// The open paragraph's runs and blocks give way to the new block.
void place_field_block(BodyState& s, Block block) {
  s.paragraph.state.runs.clear();
  s.paragraph_blocks.clear();
  s.paragraph.holds_object = true;  // the emptied paragraph adds no block of its own
  count_record(s, sizeof(Block));
  s.body_blocks.push_back(std::move(block));
}

std::optional<std::uint32_t> contents_level(const BodyState& s, std::string_view style) {
  if (!s.in.sheet || style.empty()) return std::nullopt;
  return is_toc_style(*s.in.sheet, style);
}

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// ---- Reading -------------------------------------------------------------------------------

void note_contents_anchor(ContentsReading& c, std::string_view anchor) {
  if (!c.paragraph_anchor.empty()) return;
  if (auto kept = keep_toc_bookmark(std::string(anchor))) c.paragraph_anchor = std::move(*kept);
}

void note_contents_paragraph(BodyState& s, ContentsReading& c, std::size_t from) {
  const std::string& style = s.paragraph.style_id;
  for (std::size_t k = from; k < s.body_blocks.size(); ++k) {
    const Block& b = s.body_blocks[k];
    if (b.kind != "p") continue;
    c.marks[k] = {style, c.paragraph_anchor};
    if (style.empty() || !s.in.sheet) continue;
    if (!c.looks) c.looks = std::make_shared<ContentsLooks>();
    const ParaProps props = overlay_para_props(s.paragraph.state.props, style_props_of(s, style));
    c.looks->paragraphs.push_back(
        {style, props.space_before.value_or(0), props.space_after.value_or(0), props.line_spacing});
    for (const Run& r : b.runs)
      if (!r.text.empty()) c.looks->runs.push_back({style, r.font, r.sizePt, r.b, r.text.size()});
  }
}

bool is_usable_contents_instruction(std::string_view instruction) {
  const std::string_view t = trim_white_space(instruction);
  return t.size() <= kMaxContentsInstruction && t.starts_with("TOC") && !has_control(t);
}

std::string contents_placeholder(std::string_view last_text) {
  const std::string_view t = trim_white_space(last_text);
  if (char_count(t) > kMaxContentsPlaceholder || has_control(t)) return {};
  return std::string(t);
}

void end_contents_field(BodyState& s, ContentsReading& c, std::string_view instruction, std::size_t blocks_at_begin) {
  std::vector<ContentsReading::ParagraphMark> marks;
  std::vector<Block> taken = take_field_blocks(s, c, blocks_at_begin, marks);
  const std::vector<Run>& open_runs = s.paragraph.state.runs;
  const std::string last_text = runs_text(open_runs);

  for (const Block& b : taken) c.replaced_texts.push_back(block_plain_text(b, {}));
  c.replaced_texts.push_back(last_text);

  const bool unpopulated = taken.empty() && last_text.find_first_of("\t0123456789") == std::string::npos;

  std::vector<TocLine> lines;
  bool mixed = false;
  bool page_break = false;
  for (std::size_t k = 0; k < taken.size(); ++k) {
    const Block& b = taken[k];
    if (b.kind == "pagebreak" && !lines.empty() && !page_break) {
      page_break = true;
      continue;
    }
    const auto level = b.kind == "p" ? contents_level(s, marks[k].word_style) : std::nullopt;
    if (!level) {
      mixed = true;
      continue;
    }
    lines.push_back(toc_line(block_plain_text(b, {}), marks[k].toc_anchor, b.runs, page_break, *level));
    page_break = false;
  }
  bool line_from_open = false;
  if (!last_text.empty()) {
    if (const auto level = contents_level(s, s.paragraph.style_id)) {
      lines.push_back(toc_line(last_text, c.paragraph_anchor, open_runs, page_break, *level));
      line_from_open = true;
    } else {
      mixed = true;
    }
  }
  const bool lines_kept = !mixed && lines.size() <= kMaxContentsLines;
  if (!lines_kept) lines.clear();

  const std::string_view trimmed = trim_white_space(instruction);
  const bool usable = is_usable_contents_instruction(trimmed);
  const std::string placeholder = contents_placeholder(last_text);

  Block block = new_block();
  block.kind = "contents";
  block.levels = parse_toc_outline_levels(trimmed);
  block.unpopulated = unpopulated;
  if (usable) {
    block.tocInstr = std::string(trimmed);
    if (unpopulated) {
      block.tocPlaceholder = placeholder;
    } else {
      block.tocLines = std::move(lines);
      block.tocBreakEnd = lines_kept && !line_from_open && page_break;
    }
  }
  const bool told_placeholder = unpopulated && !block.tocInstr.empty() && !placeholder.empty();
  if (block.tocLines.empty() && !told_placeholder) {
    // The paragraph the field ends in is one of Word's lines too: counting only the
    // blocks before it told "0 lines" of a one-line list.
    ++s.counts.redrawn_contents;
    s.counts.redrawn_lines += taken.size() + (last_text.empty() ? 0 : 1);
  }
  place_field_block(s, std::move(block));
}

void end_bibliography_field(BodyState& s, ContentsReading& c, std::string_view instruction,
                            std::size_t blocks_at_begin) {
  std::vector<ContentsReading::ParagraphMark> marks;
  std::vector<Block> taken = take_field_blocks(s, c, blocks_at_begin, marks);
  const std::vector<std::string> deleted = deletion_ids(s);
  const std::vector<Run>& open_runs = s.paragraph.state.runs;

  // Deleted text counts for nothing, in the open paragraph as in the blocks.
  bool open_entry = false;
  for (const Run& r : open_runs) {
    if (!r.change.empty() && std::find(deleted.begin(), deleted.end(), r.change) != deleted.end()) continue;
    if (!trim_white_space(r.text).empty()) open_entry = true;
  }
  const std::size_t entries = count_nonblank_blocks(taken, deleted) + (open_entry ? 1 : 0);

  for (const Block& b : taken) c.replaced_texts.push_back(block_plain_text(b, deleted));
  c.replaced_texts.push_back(runs_text(open_runs, deleted));

  std::vector<Item> items = blocks_to_items(taken, deleted);
  if (open_entry) {
    Item item;
    item.runs = clone_runs(open_runs);
    items.push_back(std::move(item));
  }
  const std::string_view trimmed = trim_white_space(instruction);
  const bool all_paragraphs = std::all_of(taken.begin(), taken.end(), [](const Block& b) { return b.kind == "p"; });
  const bool kept = all_paragraphs && items.size() >= kMinReferenceEntries && items.size() <= kMaxReferenceEntries &&
                    trimmed.size() <= kMaxReferenceInstruction && !has_control(trimmed, true);

  Block block = new_block();
  block.kind = "bibliography";
  if (kept) {
    block.bibOriginal = std::string(trimmed);
    block.bibItems = std::move(items);
  } else {
    s.counts.rewritten_entries += entries;
  }
  place_field_block(s, std::move(block));
}

// ---- After the body -------------------------------------------------------------------------

void refine_contents_looks_from_body(const BodyResult& body, std::vector<StyleLook>& looks, const StyleSheet& sheet,
                                     const BodyLook& look) {
  static const ContentsLooks none;
  const ContentsReading* c = body.fields ? contents_reading(*body.fields) : nullptr;
  const ContentsLooks& records = c && c->looks ? *c->looks : none;
  refine_contents_looks(looks, sheet, records.runs, records.paragraphs, look);
}

void finish_contents_and_bibliography(BodyResult& body, Document& doc) {
  if (body.fields) {
    if (ContentsReading* c = contents_reading(*body.fields)) doc.replaced_field_texts = std::move(c->replaced_texts);
  }
  const std::vector<HeadingEntry> headings = collect_headings(doc.blocks);
  std::string bib_print;
  for (Block& b : doc.blocks) {
    if (b.kind == "contents" && !b.tocLines.empty()) b.tocPrint = toc_key(headings, b.levels);
    if (b.kind == "bibliography" && !b.bibOriginal.empty()) {
      if (bib_print.empty()) bib_print = bibliography_key(doc.citationStyle, collect_cited_ids(doc));
      b.bibPrint = bib_print;
    }
  }
}

// ---- Writing --------------------------------------------------------------------------------

namespace {

constexpr std::string_view kFieldEnd = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
constexpr std::string_view kPageBreakParagraph = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
constexpr std::string_view kTabRun = "<w:r><w:tab/></w:r>";
constexpr std::string_view kDefaultPlaceholder =
    "Right-click and choose Update Field to populate the table of contents.";
constexpr std::string_view kFixedBibliography =
    "ADDIN ZOTERO_BIBL {\"uncited\":[],\"omitted\":[],\"custom\":[]} CSL_BIBLIOGRAPHY";
constexpr std::string_view kEntryStart = "<w:p><w:pPr><w:ind w:left=\"720\" w:hanging=\"720\"/></w:pPr>";

std::uint32_t level_limit(std::uint32_t levels) { return levels == 0 ? 3 : std::min<std::uint32_t>(levels, 9); }

// The instruction as w:instrText holds it: escaped, with its double quotes left plain.
std::string instr_text(std::string_view instruction) {
  std::string escaped = escape_xml_text(instruction);
  std::string out;
  for (std::size_t at = 0; at < escaped.size();) {
    if (escaped.compare(at, 6, "&quot;") == 0) {
      out += '"';
      at += 6;
    } else {
      out += escaped[at++];
    }
  }
  return out;
}

std::string field_begin(std::string_view instruction, bool dirty) {
  return std::string("<w:r><w:fldChar w:fldCharType=\"begin\"") + (dirty ? " w:dirty=\"true\"" : "") +
         "/></w:r><w:r><w:instrText xml:space=\"preserve\"> " + instr_text(instruction) +
         " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
}

std::string text_run(std::string_view text) {
  return "<w:r><w:t xml:space=\"preserve\">" + escape_xml_text(text) + "</w:t></w:r>";
}

std::string dot_tabs(std::int64_t width) {
  return "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"" + std::to_string(width) + "\"/></w:tabs>";
}

std::string two_tabs(std::uint32_t level, std::int64_t width) {
  const std::uint32_t n = std::clamp<std::uint32_t>(level, 1, 9);
  return "<w:tabs><w:tab w:val=\"left\" w:pos=\"" + std::to_string(440 * n) +
         "\"/><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"" + std::to_string(width) + "\"/></w:tabs>";
}

std::string style_of_level(std::uint32_t level) { return "TOC" + std::to_string(std::clamp<std::uint32_t>(level, 1, 9)); }

bool is_known_contents_bookmark(std::string_view name) { return is_contents_bookmark(name) && is_toc_bookmark(name); }

// The page field's instruction of a kept line, or "" when it cannot stand.
std::string kept_pageref(const TocLine& line) {
  if (line.text.find('\t') == std::string::npos) return {};
  const FieldCheck check = check_field_instruction(line.pageref);
  if (check.verdict != FieldCheck::Verdict::Keep) return {};
  const std::string& p = check.instruction;
  if (p.size() <= 7 || !p.starts_with("PAGEREF ")) return {};
  const auto words = split_white_space(p);
  if (words.size() < 2 || !is_known_contents_bookmark(words[1])) return {};
  return p;
}

std::string kept_line(const TocLine& line, std::int64_t width) {
  const std::string pageref = kept_pageref(line);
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
      runs += text_run(pieces[k]);
    }
  }
  if (is_known_contents_bookmark(line.anchor)) {
    runs = "<w:hyperlink w:anchor=\"" + escape_xml_text(line.anchor) + "\" w:history=\"1\">" + runs + "</w:hyperlink>";
  }
  const bool two = std::count(line.text.begin(), line.text.end(), '\t') >= 2;
  return "<w:pPr><w:pStyle w:val=\"" + style_of_level(line.level) + "\"/>" +
         (two ? two_tabs(line.level, width) : dot_tabs(width)) + "</w:pPr>" + runs;
}

std::string kept_contents(const Block& block, std::int64_t width, const std::string& instruction) {
  std::string out;
  const auto& lines = block.tocLines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && lines[i].breakBefore) out += kPageBreakParagraph;
    std::string body = kept_line(lines[i], width);
    const std::size_t after_props = body.find("</w:pPr>") + 8;
    if (i == 0) body.insert(after_props, field_begin(instruction, false));
    out += "<w:p>" + body;
    if (i + 1 == lines.size() && !block.tocBreakEnd) out += kFieldEnd;
    out += "</w:p>";
  }
  if (block.tocBreakEnd) out += std::string(kPageBreakParagraph) + "<w:p>" + std::string(kFieldEnd) + "</w:p>";
  return out;
}

std::string fresh_contents(const Block& block, std::int64_t width, const std::vector<HeadingEntry>& headings,
                           const std::string& instruction) {
  const std::uint32_t limit = level_limit(block.levels);
  std::vector<const HeadingEntry*> entries;
  if (!block.unpopulated)
    for (const HeadingEntry& h : headings)
      if (h.level <= limit) entries.push_back(&h);
  if (entries.empty()) {
    std::string text(kDefaultPlaceholder);
    if (block.unpopulated) {
      const std::string_view t = trim_white_space(block.tocPlaceholder);
      if (!t.empty() && char_count(t) <= kMaxContentsPlaceholder && !has_control(t)) text = std::string(t);
    }
    return "<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/>" + dot_tabs(width) + "</w:pPr>" + field_begin(instruction, true) +
           text_run(text) + std::string(kFieldEnd) + "</w:p>";
  }
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out += "<w:p><w:pPr><w:pStyle w:val=\"" + style_of_level(entries[i]->level) + "\"/>" + dot_tabs(width) + "</w:pPr>";
    if (i == 0) out += field_begin(instruction, true);
    out += text_run(entries[i]->text);
    if (i + 1 == entries.size()) out += kFieldEnd;
    out += "</w:p>";
  }
  return out;
}


}  // namespace

std::string contents_instruction(const Block& block) {
  const std::uint32_t limit = level_limit(block.levels);
  const std::string range = "\"1-" + std::to_string(limit) + "\"";
  const std::string_view s = trim_white_space(block.tocInstr);
  const std::string fallback = "TOC \\o " + range + " \\h \\z \\u";
  const bool usable = s.size() >= 3 && equals_ignoring_ascii_case(s.substr(0, 3), "TOC") && !has_control(s) &&
                      check_field_instruction(s).verdict == FieldCheck::Verdict::Keep;
  if (!usable) return fallback;
  if (parse_toc_outline_levels(s) == block.levels) return std::string(s);
  std::vector<std::string> tokens;
  for (std::string_view w : split_white_space(s)) tokens.emplace_back(w);
  bool placed = false;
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

std::string write_contents_list(const Block& block, std::int64_t width, const std::vector<HeadingEntry>& headings) {
  const std::string instruction = contents_instruction(block);
  const bool kept = !block.unpopulated && !block.tocLines.empty() && !block.tocPrint.empty() &&
                    block.tocPrint == toc_key(headings, block.levels);
  return kept ? kept_contents(block, width, instruction) : fresh_contents(block, width, headings, instruction);
}

std::string write_bibliography(const Block& block, const Document& doc) {
  // Any reference manager's list goes back under its own add-in instruction while the
  // document still cites what it was made for; an add-in field runs nothing in Word.
  const bool fits = block.bibOriginal.size() >= 5 && !block.bibItems.empty() &&
                    equals_ignoring_ascii_case(std::string_view(block.bibOriginal).substr(0, 5), "ADDIN") &&
                    !has_control(block.bibOriginal) &&
                    block.bibPrint == bibliography_key(doc.citationStyle, collect_cited_ids(doc));
  const std::string begin = field_begin(fits ? std::string_view(block.bibOriginal) : kFixedBibliography, false);
  std::vector<Item> stand_in(1);
  const std::vector<Item>& entries = fits ? block.bibItems.vec() : block.items.empty() ? stand_in : block.items.vec();
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out += kEntryStart;
    if (i == 0) out += begin;
    for (const Run& run : entries[i].runs) out += write_run(run);
    if (i + 1 == entries.size()) out += kFieldEnd;
    out += "</w:p>";
  }
  return out;
}

std::vector<bool> live_blocks_as_read(const Document& doc) {
  std::vector<bool> out(doc.blocks.size(), true);
  std::optional<std::vector<HeadingEntry>> headings;
  std::optional<std::string> bib_key;
  for (std::size_t i = 0; i < doc.blocks.size(); ++i) {
    const Block& b = doc.blocks[i];
    if (b.kind == "contents") {
      if (!headings) headings = collect_headings(doc.blocks);
      out[i] = !b.tocPrint.empty() && b.tocPrint == toc_key(*headings, b.levels);
    } else if (b.kind == "bibliography") {
      if (!bib_key) bib_key = bibliography_key(doc.citationStyle, collect_cited_ids(doc));
      out[i] = !b.bibPrint.empty() && b.bibPrint == *bib_key;
    }
  }
  return out;
}

}  // namespace quelt::docx

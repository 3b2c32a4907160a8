#include "export/body.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "anchor/anchor.hpp"
#include "colour/colour.hpp"
#include "export/anchors.hpp"
#include "export/blocks.hpp"
#include "export/charts.hpp"
#include "export/contents.hpp"
#include "export/drawings.hpp"
#include "export/pictures.hpp"
#include "export/root_xml.hpp"
#include "fields/fields.hpp"
#include "keep/keep.hpp"
#include "model/value_texts.hpp"
#include "model/values.hpp"
#include "shape/shape.hpp"
#include "xml/attributes.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

constexpr std::int64_t kMaxTextWidth = std::int64_t{1} << 31;

std::int64_t round_float_saturating(float value) {
  if (std::isnan(value)) return 0;
  float r = std::round(value);
  if (r >= 9.2233720368547758e18f) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9.2233720368547758e18f) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

bool is_wrappable(std::string_view kind) {
  return kind == "p" || kind == "list" || kind == "table" || kind == "image" || kind == "chart" || kind == "equation";
}

bool is_float_mode(std::string_view mode) {
  return mode == "square" || mode == "tight" || mode == "through" || mode == "top-bottom" || mode == "behind" ||
         mode == "front";
}

std::string sect_pr_kept(const std::optional<SectionDirection>& direction, std::initializer_list<std::string_view> names) {
  if (!direction) return {};
  return write_kept(direction->kept, KeptPlace::Section, names);
}

// The header and footer distances and the gutter the file gave the section, over the
// ones the page's margins imply.
std::string with_kept_margins(std::string page_xml, const std::optional<SectionDirection>& direction) {
  if (!direction) return page_xml;
  const std::size_t margins = page_xml.find("<w:pgMar ");
  if (margins == std::string::npos) return page_xml;
  const std::string kept = parse_kept_properties(direction->kept, KeptPlace::Section);
  for (std::string_view entry : split_text(kept, ';')) {
    if (!entry.starts_with("pgMar=")) continue;
    for (std::string_view piece : split_text(entry.substr(6), ',')) {
      const std::size_t colon = piece.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string_view name = piece.substr(0, colon);
      const std::string attr = " w:" + std::string(name) + "=\"";
      const std::size_t at = page_xml.find(attr, margins);
      if (at == std::string::npos) continue;
      const std::size_t from = at + attr.size();
      const std::size_t to = page_xml.find('"', from);
      // A margin goes back in the file's twips while the page's millimetres are still the
      // ones they gave; a margin set anew in the editor is the editor's.
      if (name == "top" || name == "right" || name == "bottom" || name == "left") {
        const auto kept_twips = parse_i64_owned(piece.substr(colon + 1));
        const auto written = parse_i64_owned(std::string_view(page_xml).substr(from, to - from));
        if (!kept_twips || !written ||
            mm_to_twips(section_twips_mm(static_cast<float>(*kept_twips))) != *written)
          continue;
      }
      page_xml.replace(from, to - from, piece.substr(colon + 1));
    }
  }
  return page_xml;
}

const std::string& references_for(const SectionProps& props, const SectionReferences& refs) {
  if (props.hidden) return refs.hidden;
  if (!props.ownReferences.empty()) return props.ownReferences;
  return refs.document;
}

// Where runs go into a paragraph text: after its w:pPr when it has one, else right
// after "<w:p>"; a text that is no paragraph gets a paragraph of its own before it.
std::string insert_runs(std::string_view text, std::string_view runs) {
  if (text.starts_with("<w:p>") || text.starts_with("<w:p ")) {
    std::size_t point = text.find('>') + 1;
    std::string_view rest = text.substr(point);
    if (rest.size() > 6 && rest.starts_with("<w:pPr>")) {
      std::size_t end = text.find("</w:pPr>");
      if (end != std::string_view::npos) point = end + 8;
    }
    std::string out(text.substr(0, point));
    out += runs;
    out += text.substr(point);
    return out;
  }
  return "<w:p>" + std::string(runs) + "</w:p>" + std::string(text);
}

// A rule the reader made of a paragraph's top or bottom border (it states the space on both
// sides of its line) goes back to Word as that border of the paragraph beside it, which
// gave up its space before or after to the rule.
struct RuleFold {
  enum Into : std::uint8_t { None, Previous, Next } into = None;  // for a rule: where it goes
  const Block* top = nullptr;                                     // for a paragraph: its rules
  const Block* bottom = nullptr;
};

constexpr std::string_view kTableCloser = "</w:tbl><w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr></w:p>";

bool is_border_rule(const Block& b) {
  const auto fits = [](const std::optional<float>& v) { return v && std::isfinite(*v) && *v >= 0 && *v <= 200; };
  return b.kind == "rule" && fits(b.spaceBeforePt) && fits(b.spaceAfterPt);
}

bool gave_up(const std::optional<float>& space) { return space && *space == 0.0f; }

std::vector<RuleFold> rule_folds(const std::vector<Block>& blocks) {
  std::vector<RuleFold> out(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!is_border_rule(blocks[i])) continue;
    const bool previous = i > 0 && blocks[i - 1].kind == "p" && !out[i - 1].bottom &&
                          out[i - 1].into == RuleFold::None && gave_up(blocks[i - 1].spaceAfterPt);
    const bool next = i + 1 < blocks.size() && blocks[i + 1].kind == "p" && gave_up(blocks[i + 1].spaceBeforePt);
    // A paragraph between two rules that gave up its space on both sides is a box's: the
    // first rule is its top, whatever stands before it.
    const bool boxed = next && i + 2 < blocks.size() && is_border_rule(blocks[i + 2]) &&
                       gave_up(blocks[i + 1].spaceAfterPt);
    if (previous && !boxed) {
      out[i].into = RuleFold::Previous;
      out[i - 1].bottom = &blocks[i];
    } else if (next) {
      out[i].into = RuleFold::Next;
      out[i + 1].top = &blocks[i];
    }
  }
  return out;
}

// One side of a w:pBdr from a rule: its width, colour and the space to the text in points.
std::string border_side(std::string_view side, const Block& rule, float space) {
  const long sz = rule.ruleEighths >= 2 && rule.ruleEighths <= 96 ? static_cast<long>(rule.ruleEighths) : 4L;
  const std::string_view c = rule.borderColor;
  const std::string colour = is_hex_colour(c) ? std::string(c) : auto_text();
  return "<w:" + std::string(side) + " w:val=\"single\" w:sz=\"" + std::to_string(sz) + "\" w:space=\"" +
         std::to_string(std::clamp(std::lround(space), 0L, 31L)) + "\" w:color=\"" + colour + "\"/>";
}

class BodyWalk {
 public:
  BodyWalk(DocxExportState& state, const Document& doc, const SectionReferences& refs, const PageText& page,
           ExportRels& rels, MediaList& media, std::vector<BlockSpan>* spans)
      : state_(state), doc_(doc), refs_(refs), page_(page), rels_(rels), media_(media), spans_(spans) {
    for (std::size_t i = 0; i < doc.sections.size(); ++i) sections_.try_emplace(doc.sections[i].id, i);
    start_first_section();
  }

  std::string run(const std::vector<Block>& blocks) {
    const std::vector<RuleFold> folds = rule_folds(blocks);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (spans_) spans_->push_back({body_.size(), pending_.empty() && open_control_.empty()});
      next_ = i + 1 < blocks.size() ? &blocks[i + 1] : nullptr;
      top_ = &blocks[i];
      const RuleFold& fold = folds[i];
      if (fold.into != RuleFold::None) continue;
      if (!fold.top && !fold.bottom) {
        visit(blocks[i]);
        // A table needs the empty paragraph the writer closes it with only where no
        // paragraph of the flow follows it: one more would stand as a blank line.
        if (blocks[i].kind == "table" && next_ && next_->kind == "p" && pending_.empty() &&
            body_.ends_with(kTableCloser))
          body_.resize(body_.size() - kTableCloser.size() + std::string_view("</w:tbl>").size());
        continue;
      }
      Block bordered = blocks[i];
      std::string sides;
      if (fold.top) {
        bordered.spaceBeforePt = fold.top->spaceBeforePt;
        sides += border_side("top", *fold.top, *fold.top->spaceAfterPt);
      }
      if (fold.bottom) {
        bordered.spaceAfterPt = fold.bottom->spaceAfterPt;
        sides += border_side("bottom", *fold.bottom, *fold.bottom->spaceBeforePt);
      }
      state_.paragraphBorders = "<w:pBdr>" + sides + "</w:pBdr>";
      visit(bordered);
      state_.paragraphBorders.clear();
    }
    next_ = nullptr;
    if (!pending_.empty()) body_ += "<w:p>" + take_pending() + "</w:p>";
    close_control();
    std::string out(kXmlDeclaration);
    out.reserve(body_.size() + 2048);
    out += "<w:document";
    out += kDocumentNamespaces;
    out += "><w:body>";
    if (spans_) {
      spans_->push_back({body_.size(), true});
      for (BlockSpan& span : *spans_) {
        span.begin += out.size();
        for (BlockSpan& own : span.inner) own.begin += out.size(), own.end += out.size();
      }
    }
    out += body_;
    out += write_section_properties(refs_.hidden, refs_.document, props_, after_columns_);
    out += "</w:body></w:document>";
    return out;
  }

 private:
  void start_first_section() {
    const auto& direction = doc_.sectionDirection;
    props_ = SectionProps{};
    if (doc_.numberFrom >= 2) props_.restart = doc_.numberFrom;
    props_.breakKind = "nextPage";
    props_.pageNumberFormat = doc_.numberFormat;
    props_.pageXml = with_kept_margins(page_.xml, direction) + sect_pr_kept(direction, {"paperSrc"});
    props_.lineNumbersXml = write_line_numbering(doc_.lineNumbers);
    props_.colsXml = sect_pr_kept(direction, {"cols"});
    props_.keptXml = sect_pr_kept(direction, {"formProt", "noEndnote"});
    props_.directionXml = write_section_text_direction(direction);
    props_.textWidth = page_.textWidth;
    props_.titlePage = doc_.differentFirstPage;
    props_.hidden = false;
    publish_section();
  }

  void start_section(const Section& section) {
    const std::optional<SectionDirection>& direction = section.direction ? section.direction : doc_.sectionDirection;
    props_ = SectionProps{};
    props_.restart = section.restart;
    props_.breakKind = section.break_;
    props_.pageNumberFormat = section.format;
    props_.titlePage = section.differentFirstPage;
    props_.hidden = section.hidden;
    if (auto own = refs_.sections.find(section.id); own != refs_.sections.end()) props_.ownReferences = own->second;
    PageText page = section.page ? write_page_size(*section.page) : page_;
    props_.pageXml = with_kept_margins(page.xml, direction) + sect_pr_kept(direction, {"paperSrc"});
    props_.textWidth = page.textWidth;
    if (!section.noLineNumbers)
      props_.lineNumbersXml = write_line_numbering(section.lineNumbers ? section.lineNumbers : doc_.lineNumbers);
    props_.colsXml = sect_pr_kept(direction, {"cols"});
    props_.keptXml = sect_pr_kept(direction, {"formProt", "noEndnote"});
    props_.directionXml = write_section_text_direction(direction);
    after_columns_ = false;
    publish_section();
  }

  // The columns block reads the current section's line numbering and extras back.
  void publish_section() {
    set_section_line_numbers(state_, props_.lineNumbersXml);
    set_section_extras(state_, props_.keptXml, props_.directionXml);
  }

  std::string take_pending() { return std::exchange(pending_, std::string()); }

  void close_control() {
    if (open_control_.empty()) return;
    body_ += "</w:sdtContent></w:sdt>";
    open_control_.clear();
  }

  void content_control(const Block& block) {
    bool wrappable = is_wrappable(block.kind);
    if (block.sdt != open_control_) {
      close_control();
      if (!block.sdt.empty() && wrappable)
        if (auto props = keep_sdt_properties(block.sdtPr)) {
          body_ += "<w:sdt>" + *props + "<w:sdtContent>";
          open_control_ = block.sdt;
        }
    } else if (!open_control_.empty() && !wrappable) {
      close_control();
    }
  }

  void visit(const Block& block) {
    const std::int64_t width = props_.textWidth;
    content_control(block);
    const std::string& kind = block.kind;

    if ((kind == "image" || kind == "chart") && block.wrap && is_float_mode(block.wrap->mode)) {
      std::string run = write_kept_chart(state_, block, block.wrap, width, rels_, media_);
      if (run.empty()) run = write_inline_chart(state_, block, block.wrap, width, rels_);
      if (run.empty()) run = write_block_picture(state_, block, *block.wrap, width, rels_, media_);
      pending_ += run;
      return;
    }
    if (kind == "shape") {
      std::string run = write_kept_drawing(state_, block, rels_, media_);
      if (run.empty()) return;
      if (is_floating_drawing(state_, block)) {
        pending_ += run;
      } else {
        body_ += "<w:p>" + take_pending() + run + "</w:p>";
      }
      return;
    }
    if (kind == "textbox") {
      std::string run = write_anchored_drawing(state_, block, width, rels_, media_);
      if (run.empty()) {
        // A box that cannot be drawn keeps its text as paragraphs where it stood.
        for (const auto& inner : block.blocks) visit(inner);
        return;
      }
      if (pending_.empty() && body_.ends_with("</w:p>") && body_.size() > mark_) {
        const std::size_t at = body_.size() - 6;
        body_.insert(at, run);
        // The box went into the block before: this block's text begins after it, and no
        // stretch of blocks may begin or end here.
        if (spans_ && !spans_->empty() && at < spans_->back().begin) {
          spans_->back().begin += run.size();
          spans_->back().clean = false;
        }
      } else {
        pending_ += run;
      }
      return;
    }
    // Floating drawings go into the paragraph that follows them, a list's first item too:
    // a paragraph of their own would stand as a line the file never had.
    const bool takes_pending = kind == "p" || kind == "list";
    if (!pending_.empty() && !takes_pending) body_ += "<w:p>" + take_pending() + "</w:p>";

    if (kind == "pagebreak" || kind == "sectionmark") {
      auto found = block.section.empty() ? sections_.end() : sections_.find(block.section);
      if (found != sections_.end()) {
        end_section();
        start_section(doc_.sections[found->second]);
        return;
      }
      if (kind == "sectionmark") return;
    }
    if (kind == "columns") {
      columns(block);
      return;
    }
    if (kind == "contents" || kind == "bibliography") {
      state_.topLevelCall = true;
      body_ += write_contents_or_bibliography(state_, block, doc_, width);
      state_.topLevelCall = false;
      return;
    }
    if (joins_picture_before(block)) {
      // Pictures that stood side by side in one paragraph of the file came in as one block
      // each: they go back into that one paragraph, not one paragraph each.
      const std::string run = write_inline_picture(state_, picture_of_block(block), width, rels_, media_);
      if (!run.empty()) {
        const std::size_t at = body_.size() - std::string_view("</w:p>").size();
        body_.insert(at, run);
        if (spans_ && !spans_->empty() && at < spans_->back().begin) {
          spans_->back().begin += run.size();
          spans_->back().clean = false;
        }
        picture_end_ = body_.size();
      }
      return;
    }
    state_.topLevelCall = true;
    std::string text = write_block(state_, block, rels_, media_, width);
    state_.topLevelCall = false;
    if (takes_pending && !pending_.empty()) text = insert_runs(text, take_pending());
    body_ += text;
    if (is_line_picture(block) && !text.empty()) {
      picture_from_ = block.sourceFrom;
      picture_to_ = block.sourceTo;
      picture_end_ = body_.size();
    }
  }

  // An image block in a line of its own that the reader made of one paragraph with others.
  static bool is_line_picture(const Block& block) {
    return block.kind == "image" && !block.wrap && !block.chart && !block.chartPart && block.sourceTo != 0 &&
           block.sourceCount >= 2;
  }

  bool joins_picture_before(const Block& block) const {
    return is_line_picture(block) && picture_end_ != 0 && body_.size() == picture_end_ && pending_.empty() &&
           block.sourceFrom == picture_from_ && block.sourceTo == picture_to_ && block.sdt == open_control_ &&
           body_.ends_with("</w:p>");
  }

  void end_section() {
    body_ += "<w:p><w:pPr>" + write_section_properties(refs_.hidden, refs_.document, props_, after_columns_) +
             "</w:pPr></w:p>";
    mark_ = body_.size();
  }

  void columns(const Block& block) {
    const auto& state = state_;
    const std::string& references = references_for(props_, refs_);
    std::uint32_t count = std::clamp<std::uint32_t>(block.count, 2, 4);
    std::int64_t gap = block.gapMm > 0 && block.gapMm <= 30 ? mm_to_twips(block.gapMm) : 340;
    std::string separator = block.rule ? " w:sep=\"1\"" : "";
    const std::string& line_numbers = state.sectionLineNumbers;

    // Columns that open their section start it as the section starts (a new page, say);
    // after anything else of the section they continue on the same page.
    const bool opens_section = mark_ != 0 && !after_columns_ && body_.size() == mark_;
    const bool after_text = body_.size() > mark_;
    // The section's first stretch is where it starts: its page numbers restart there and its
    // first page is there, so that stretch carries the restart and the first-page flag.
    const bool first_stretch = !after_columns_;
    const std::string opening = first_stretch ? page_number_type_xml(props_, true) : page_number_type_xml(props_, false);
    const std::string title = first_stretch && props_.titlePage ? "<w:titlePg/>" : "";
    if (after_text)
      body_ += "<w:p><w:pPr><w:sectPr>" + references + section_type_xml(props_, mark_ == 0 || after_columns_) +
               props_.pageXml + line_numbers + opening + props_.keptXml + title + props_.directionXml +
               "</w:sectPr></w:pPr></w:p>";
    const std::string type = opens_section ? section_type_xml(props_, false) : "<w:type w:val=\"continuous\"/>";
    // Columns that run to the end of their section are that section's columns, as Word
    // has them: no break of their own after them, which another program would take for
    // the end of a balanced stretch of columns.
    const bool to_section_end = next_ == nullptr || ((next_->kind == "pagebreak" || next_->kind == "sectionmark") &&
                                                     !next_->section.empty() && sections_.contains(next_->section));
    std::string cols;

    auto inner = blocks_without_columns(block.blocks);
    std::size_t n = inner.size();
    std::int64_t width = props_.textWidth;
    bool sidebar = (block.sidebar == "right" || block.sidebar == "left") && n > 0;
    if (sidebar) {
      double pct = block.sideWidthPct >= 10 && block.sideWidthPct <= 60 ? block.sideWidthPct : 30.0;
      auto side = static_cast<std::int64_t>(std::round(static_cast<double>(width) * pct / 100.0));
      std::int64_t main = width - side - gap;
      if (main < 721) main = 720;
      std::size_t k = std::min<std::size_t>(n, block.sideBlocks);
      bool right = block.sidebar == "right";
      std::size_t first_count = right ? n - k : k;
      std::int64_t first_width = right ? main : side;
      std::int64_t second_width = right ? side : main;
      for (std::size_t i = 0; i < first_count; ++i) body_ += write_block(state_, *inner[i], rels_, media_, first_width);
      std::string second;
      for (std::size_t i = first_count; i < n; ++i) second += write_block(state_, *inner[i], rels_, media_, second_width);
      body_ += insert_runs(second, "<w:r><w:br w:type=\"column\"/></w:r>");
      cols = "<w:cols w:num=\"2\" w:space=\"" + std::to_string(gap) + "\"" + separator +
             " w:equalWidth=\"0\"><w:col w:w=\"" + std::to_string(first_width) + "\" w:space=\"" +
             std::to_string(gap) + "\"/><w:col w:w=\"" + std::to_string(second_width) + "\"/></w:cols>";
    } else {
      std::int64_t column = (width - static_cast<std::int64_t>(count - 1) * gap) / static_cast<std::int64_t>(count);
      std::vector<BlockSpan> own;
      for (const Block* b : inner) {
        const std::size_t begin = body_.size();
        body_ += write_block(state_, *b, rels_, media_, column);
        own.push_back({begin, true, body_.size(), {}});
      }
      // Each block stands by itself only where none was left out and nothing waits to
      // go into the first.
      if (spans_ && !spans_->empty() && &block == top_ && own.size() == block.blocks.size() && pending_.empty() &&
          open_control_.empty())
        spans_->back().inner = std::move(own);
      cols = "<w:cols w:num=\"" + std::to_string(count) + "\" w:space=\"" + std::to_string(gap) + "\"" + separator +
             " w:equalWidth=\"1\"/>";
    }
    if (to_section_end) {
      // The section's own properties close it; after text of its own it goes on on the same page.
      props_.colsXml = std::move(cols);
      after_columns_ = after_columns_ || after_text;
      return;
    }
    const bool opens = opens_section || (mark_ == 0 && !after_text && !after_columns_);
    body_ += "<w:p><w:pPr><w:sectPr>" + references + type + props_.pageXml + line_numbers +
             (opens ? opening : page_number_type_xml(props_, false)) + cols + props_.keptXml +
             (opens ? title : std::string()) + props_.directionXml + "</w:sectPr></w:pPr></w:p>";
    mark_ = body_.size();
    after_columns_ = true;
  }

  DocxExportState& state_;
  const Document& doc_;
  const SectionReferences& refs_;
  const PageText& page_;
  ExportRels& rels_;
  MediaList& media_;
  std::unordered_map<std::string, std::size_t> sections_;
  SectionProps props_;
  std::string body_;
  std::string open_control_;
  std::string pending_;
  std::size_t mark_ = 0;
  // The last picture paragraph written: the source range of its blocks, and where it ends.
  std::uint32_t picture_from_ = 0;
  std::uint32_t picture_to_ = 0;
  std::size_t picture_end_ = 0;
  bool after_columns_ = false;
  const Block* next_ = nullptr;  // the top-level block after the one being written
  const Block* top_ = nullptr;   // the top-level block being written
  std::vector<BlockSpan>* spans_ = nullptr;
};

}  // namespace

constexpr std::int64_t kMinTextWidth = 720;

std::int64_t mm_to_twips(float mm) { return round_float_saturating((mm * 1440.0f) / 25.4f); }

std::int64_t margin_distance_twips(float mm) { return round_float_saturating(((mm / 2.4f) * 1440.0f) / 25.4f); }

PageText write_page_size(const Page& page) {
  std::vector<float> margins = page.margins.size() == 4 ? page.margins : std::vector<float>{25, 25, 25, 25};
  std::int64_t w = mm_to_twips(page.widthMm), h = mm_to_twips(page.heightMm);
  std::int64_t t = mm_to_twips(margins[0]), r = mm_to_twips(margins[1]), b = mm_to_twips(margins[2]),
               l = mm_to_twips(margins[3]);
  std::string xml = "<w:pgSz w:w=\"" + std::to_string(w) + "\" w:h=\"" + std::to_string(h) + "\"" +
                    (page.landscape ? " w:orient=\"landscape\"" : "") + "/>";
  xml += "<w:pgMar w:top=\"" + std::to_string(t) + "\" w:right=\"" + std::to_string(r) + "\" w:bottom=\"" +
         std::to_string(b) + "\" w:left=\"" + std::to_string(l) + "\" w:header=\"" +
         std::to_string(margin_distance_twips(margins[0])) + "\" w:footer=\"" +
         std::to_string(margin_distance_twips(margins[2])) + "\" w:gutter=\"0\"/>";
  // Page values saturate; the text width the writers compute with is held to a range
  // in which no later sum or product can overflow.
  std::int64_t width = 0;
  bool overflow = __builtin_sub_overflow(w, r, &width) || __builtin_sub_overflow(width, l, &width);
  if (overflow) width = w > 0 ? kMaxTextWidth : -kMaxTextWidth;
  // Margins wider than the page leave half an inch to write in, never less.
  return {xml, std::clamp(width, kMinTextWidth, kMaxTextWidth)};
}

std::string page_number_type_xml(const SectionProps& props, bool with_start) {
  std::string attributes;
  const std::string& format = props.pageNumberFormat;
  if (format == "decimal" || format == "lowerRoman" || format == "upperRoman") attributes += " w:fmt=\"" + format + "\"";
  if (with_start && props.restart) attributes += " w:start=\"" + std::to_string(std::max<std::int64_t>(*props.restart, 0)) + "\"";
  if (attributes.empty()) return {};
  return "<w:pgNumType" + attributes + "/>";
}

std::string section_type_xml(const SectionProps& props, bool force_continuous) {
  if (force_continuous || props.breakKind == "continuous") return "<w:type w:val=\"continuous\"/>";
  if (props.breakKind == "oddPage" || props.breakKind == "evenPage") return "<w:type w:val=\"" + props.breakKind + "\"/>";
  return {};
}

std::string write_section_properties(std::string_view hidden_refs, std::string_view document_refs,
                                     const SectionProps& props, bool force_continuous) {
  std::string_view references = props.hidden                  ? hidden_refs
                                : !props.ownReferences.empty() ? std::string_view(props.ownReferences)
                                                               : document_refs;
  std::string out = "<w:sectPr>";
  out += references;
  out += section_type_xml(props, force_continuous);
  out += props.pageXml;
  out += props.lineNumbersXml;
  // After columns the section goes on from a break within it: a restart there would number
  // its later pages again.
  out += page_number_type_xml(props, !force_continuous);
  out += props.colsXml;
  out += props.keptXml;
  if (props.titlePage) out += "<w:titlePg/>";
  out += props.directionXml;
  out += "</w:sectPr>";
  return out;
}

std::string write_line_numbering(const std::optional<LineNumbers>& numbers) {
  if (!numbers) return {};
  std::uint32_t count_by = std::clamp<std::uint32_t>(numbers->countBy, 1, 31680);
  std::string out = "<w:lnNumType w:countBy=\"" + std::to_string(count_by) + "\"";
  if (numbers->start && *numbers->start <= 31680) out += " w:start=\"" + std::to_string(*numbers->start) + "\"";
  if (numbers->distance && *numbers->distance <= 31680) out += " w:distance=\"" + std::to_string(*numbers->distance) + "\"";
  const std::string& restart = numbers->restart;
  if (restart == "newPage" || restart == "newSection" || restart == "continuous") out += " w:restart=\"" + restart + "\"";
  return out + "/>";
}

std::string write_section_text_direction(const std::optional<SectionDirection>& direction) {
  if (!direction) return {};
  std::string out;
  if (direction->textDirection == "lrTb" || is_vertical_text_direction(direction->textDirection))
    out += "<w:textDirection w:val=\"" + direction->textDirection + "\"/>";
  if (direction->bidi) out += "<w:bidi/>";
  out += write_kept(direction->kept, KeptPlace::Section, {"docGrid"});
  return out;
}

std::vector<const Block*> blocks_without_columns(const std::vector<Block>& blocks) {
  std::vector<const Block*> out;
  for (const auto& block : blocks)
    if (block.kind != "columns") out.push_back(&block);
  return out;
}

bool is_floating_drawing(const DocxExportState& state, const Block& block) {
  if (block.wrap) return true;
  if (block.shape && block.shape->xml.starts_with("<w:pict") &&
      block.shape->xml.find("position:absolute") != std::string::npos)
    return true;
  return is_absolute_kept_pict(state, block.shape ? std::string_view(block.shape->id) : std::string_view());
}

std::string write_document_part(DocxExportState& state, const std::vector<Block>& blocks, const Document& doc,
                                const SectionReferences& references, const PageText& page, ExportRels& rels,
                                MediaList& media, std::vector<BlockSpan>* spans) {
  return BodyWalk(state, doc, references, page, rels, media, spans).run(blocks);
}

}  // namespace quelt::docx

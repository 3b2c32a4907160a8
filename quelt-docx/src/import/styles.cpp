#include "import/styles.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "import/block_styles.hpp"
#include "import/line_spacing.hpp"
#include "import/paragraph_blocks.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

// Fields open at a point of the census; flagged when it is a contents list or a
// reference list, whose text is not counted.
class Census {
 public:
  Census(std::string_view xml, const StyleSheet& sheet) : reader_(xml), sheet_(sheet) {}

  ChosenStyles run() {
    for (;;) {
      const XmlEvent e = reader_.next();
      switch (e.kind) {
        case XmlEventKind::Start:
          start(e, false);
          break;
        case XmlEventKind::Empty:
          start(e, true);
          break;
        case XmlEventKind::End:
          end(e.name);
          break;
        case XmlEventKind::Text:
          text(e.body);
          break;
        case XmlEventKind::Reference:
          if (in_instr_) instruction_text(xml_reference_text(e.name));
          break;
        case XmlEventKind::Eof:
          return choose();
        default:
          break;
      }
    }
  }

 private:
  bool any_flagged() const { return flagged_ > 0; }

  void start(const XmlEvent& e, bool empty) {
    const std::string_view name = e.name;
    if (name == "w:p") {
      style_.clear();
      numbered_ = false;
      length_ = 0;
      skip_ = any_flagged();
      if (empty) paragraph_end();
    } else if (name == "w:pPr") {
      in_ppr_ = !empty;
    } else if (name == "w:tbl") {
      if (!empty && ++table_depth_ == 1) table_style_.clear();
    } else if (name == "w:tblStyle" && table_depth_ == 1) {
      table_style_ = attr_value(e, "w:val").value_or("");
    } else if (name == "w:numPr" && in_ppr_) {
      numbered_ = true;
    } else if (name == "w:pStyle" && in_ppr_) {
      style_ = attr_value(e, "w:val").value_or("");
    } else if (name == "w:fldChar") {
      const auto type = attr_value(e, "w:fldCharType");
      if (type == "begin") {
        fields_.push_back(false);
        instruction_.clear();
      } else if (type == "end" && !fields_.empty()) {
        if (fields_.back()) --flagged_;
        fields_.pop_back();
      }
    } else if (name == "w:instrText") {
      in_instr_ = !empty;
    } else if (name == "w:t") {
      in_text_ = !empty;
    }
  }

  void end(std::string_view name) {
    if (name == "w:p") {
      paragraph_end();
    } else if (name == "w:pPr") {
      in_ppr_ = false;
    } else if (name == "w:tbl") {
      if (table_depth_ > 0) --table_depth_;
    } else if (name == "w:instrText") {
      in_instr_ = false;
    } else if (name == "w:t") {
      in_text_ = false;
    }
  }

  void text(std::string_view raw) {
    if (in_instr_) {
      instruction_text(raw);
    } else if (in_text_) {
      length_ += raw.size();
    }
  }

  void instruction_text(std::string_view raw) {
    if (instruction_.size() < kMaxInstruction) instruction_ += ascii_upper(xml_unescape(raw));
    if (fields_.empty() || fields_.back()) return;
    const std::string_view trimmed = trim_white_space(instruction_);
    if (instruction_.find("ZOTERO_BIBL") != std::string::npos ||
        instruction_.find("MENDELEY BIBLIOGRAPHY") != std::string::npos ||
        instruction_.find("EN.REFLIST") != std::string::npos || trimmed.starts_with("TOC")) {
      fields_.back() = true;
      ++flagged_;
      skip_ = true;
    }
  }

  void paragraph_end() {
    if (skip_ || length_ == 0) return;
    std::string id = !style_.empty() ? style_ : sheet_.default_para_style.value_or("");
    if (table_depth_ > 0) {
      totals_[{"Table", std::move(id)}] += length_;
      table_style_totals_[table_style_] += length_;
      return;
    }
    std::string block = [&] {
      if (auto named = block_style_of(sheet_, id)) return std::string(*named);
      return std::string(block_style_fallback(id));
    }();
    // A numbered paragraph is a list item, but a numbered heading is still a heading: Word
    // files saved from the editor number their headings paragraph by paragraph.
    if (numbered_ && !block.starts_with("Heading")) return;
    if (block == "Title") {
      if (title_seen_) block = "Subtitle";
      title_seen_ = true;
    }
    totals_[{std::move(block), std::move(id)}] += length_;
  }

  ChosenStyles choose() const {
    ChosenStyles chosen;
    std::map<std::string, std::pair<std::uint64_t, std::string>> best;
    // A heading's look is that of a style named as a heading where the text has one: a
    // style only its outline level makes a heading (an author line) goes back under its own.
    std::set<std::string> named;
    for (const auto& [key, total] : totals_)
      if (key.first.starts_with("Heading") && !heading_by_outline_only(sheet_, key.second)) named.insert(key.first);
    for (const auto& [key, total] : totals_) {
      if (named.contains(key.first) && heading_by_outline_only(sheet_, key.second)) continue;
      auto it = best.find(key.first);
      // Keys come in id order, so the first of equal totals is the smaller id.
      if (it == best.end() || total > it->second.first) best[key.first] = {total, key.second};
    }
    for (auto& [block, pick] : best) chosen.emplace(block, pick.second);
    const std::pair<const std::string, std::uint64_t>* table = nullptr;
    for (const auto& entry : table_style_totals_) {
      if (!table || entry.second > table->second) table = &entry;
    }
    if (table) chosen.emplace(std::string(kChosenTableStyle), table->first);
    return chosen;
  }

  static constexpr std::size_t kMaxInstruction = 4096;

  XmlReader reader_;
  const StyleSheet& sheet_;
  std::vector<bool> fields_;  // one flag per open field
  std::size_t flagged_ = 0;   // how many of them are flagged
  std::string instruction_;
  bool in_text_ = false, in_instr_ = false, in_ppr_ = false;
  std::size_t table_depth_ = 0;
  std::string table_style_;  // of the open outermost table
  std::map<std::string, std::uint64_t> table_style_totals_;
  std::string style_;
  bool numbered_ = false;
  std::uint64_t length_ = 0;
  bool skip_ = false;
  bool title_seen_ = false;
  std::map<std::pair<std::string, std::string>, std::uint64_t> totals_;
};

std::string look_colour(const std::optional<std::string>& colour) {
  if (!colour || *colour == "000000") return {};
  return *colour;
}

// What the sheet says of one style a look is made for.
struct LookSource {
  std::string name;                       // the block style, or "TOC1" to "TOC9"
  const ResolvedStyle* style = nullptr;   // as a paragraph of it shows it
  const ResolvedLook* look = nullptr;     // in its table style for the Table look
  const std::string* kept_run = nullptr;  // the kept run tokens of exactly the chosen id
};

// Everything the document's looks need from the sheet, asked at once: the default font
// and size and, by block-style name, the chosen styles and the contents styles resolved.
struct SheetAnswers {
  BodyDefaults defaults;
  std::vector<LookSource> sources;

  const LookSource* find(std::string_view name) const {
    for (const LookSource& source : sources)
      if (source.name == name) return &source;
    return nullptr;
  }
};

SheetAnswers ask_sheet(const StyleSheet& sheet, const ChosenStyles& chosen) {
  SheetAnswers out;
  out.defaults = default_font_and_size(sheet);
  const auto table = chosen.find(std::string(kChosenTableStyle));
  const auto add = [&](std::string name, const std::string& id, const std::string* table_style) {
    const ResolvedStyle& style = resolved_paragraph_style(sheet, id);
    // Table text shows its table style's paragraph properties under its paragraph style's.
    const ResolvedLook& look = table_style ? resolved_in_table(sheet, id, *table_style).look : style.look;
    out.sources.push_back(LookSource{std::move(name), &style, &look, &resolved_style(sheet, id).kept_run});
  };
  // The census's map is unordered; go through it by name so that equal names cannot occur
  // in a varying order.
  const std::map<std::string, std::string> ordered(chosen.begin(), chosen.end());
  for (const auto& [name, id] : ordered) {
    if (name.starts_with('\n')) continue;
    add(name, id, name == "Table" && table != chosen.end() ? &table->second : nullptr);
  }
  for (std::uint32_t level = 1; level <= 9; ++level) {
    if (const auto& id = sheet.toc_style_ids[level - 1]) add("TOC" + std::to_string(level), *id, nullptr);
  }
  return out;
}

StyleLook look_of(const LookSource& source, std::string_view body_font, float default_size) {
  const ResolvedLook& look = *source.look;
  const std::string& name = source.name;
  StyleLook out;
  out.style = name;
  out.font = look.font;
  out.color = look_colour(look.color);
  out.bold = look.bold;
  out.italic = look.italic;
  out.sizePt = look.size_pt;
  // Text of a style that names no size anywhere shows at Word's own default, not at the
  // editor's size for the style (its larger headings, its smaller table text).
  if (!out.sizePt) out.sizePt = default_size;
  out.firstLinePt = look.first_line;
  // A style set to the left reads as the empty alignment, as no alignment does: both are left.
  out.align = look.align && !look.align->empty() ? *look.align : std::string("left");
  out.beforePt = look.space_before.value_or(0.0f);
  out.afterPt = look.space_after.value_or(0.0f);
  const std::string_view font = look.font.empty() ? body_font : std::string_view(look.font);
  out.lineHeight = line_height_text(font, look.line_spacing);
  if (!name.starts_with("TOC")) out.kept = *source.kept_run;
  out.kept = with_word_line(out.kept, out.lineHeight, look.line_spacing, false);
  // A contents level's lines one after another lose their spacing where the style says so.
  if (name.starts_with("TOC") && source.style->para.contextual_spacing.value_or(false)) out.contextual = true;
  return out;
}

BodyLook body_look_from(const SheetAnswers& sheet) {
  const BodyDefaults& defaults = sheet.defaults;
  BodyLook out{defaults.font, defaults.size_pt, LineSetting::multiple(1.0f)};
  const LookSource* source = sheet.find("Body");
  if (!source) return out;
  const ResolvedLook& look = *source->look;
  if (!look.font.empty()) out.font = look.font;
  if (look.size_pt) out.size_pt = *look.size_pt;
  if (look.line_spacing.is_set()) out.line_spacing = look.line_spacing;
  return out;
}

TableTextDefaults table_text_from(const SheetAnswers& sheet, const BodyDefaults& body) {
  TableTextDefaults out{body, std::nullopt};
  const LookSource* source = sheet.find("Table");
  if (!source) return out;
  const ResolvedLook& look = *source->look;
  // A cell shows the Table look's font and size; a Word file saved from the editor gives
  // cell text the body's. A run leaves out only what both give: otherwise it keeps its own.
  if (!look.font.empty() && ascii_lower(look.font) != ascii_lower(body.font)) out.text.font.clear();
  const float size = look.size_pt.value_or(sheet.defaults.size_pt);
  if (size >= 4.0f && size <= 96.0f && std::fabs(size - body.size_pt) > 0.01f) out.text.size_pt = 0;
  if (look.line_spacing.is_set()) out.line_spacing = look.line_spacing;
  return out;
}

std::vector<StyleLook> style_looks_from(const SheetAnswers& sheet, std::string_view body_font) {
  std::vector<StyleLook> looks;
  for (const LookSource& source : sheet.sources) looks.push_back(look_of(source, body_font, sheet.defaults.size_pt));
  std::stable_sort(looks.begin(), looks.end(), [](const StyleLook& a, const StyleLook& b) { return a.style < b.style; });
  return looks;
}

}  // namespace

ChosenStyles count_style_text(std::string_view document_xml, const StyleSheet& sheet) {
  return Census(document_xml, sheet).run();
}

BodyLook body_look(const StyleSheet& sheet, const ChosenStyles& chosen) {
  return body_look_from(ask_sheet(sheet, chosen));
}

TableTextDefaults table_text_defaults(const StyleSheet& sheet, const ChosenStyles& chosen, const BodyDefaults& body) {
  return table_text_from(ask_sheet(sheet, chosen), body);
}

std::string widow_default(const StyleSheet& sheet) {
  const auto& widow = sheet.default_para.widow_control;
  if (!widow) return "unset";
  return *widow ? "on" : "off";
}

std::vector<StyleLook> make_style_looks(const StyleSheet& sheet, const ChosenStyles& chosen,
                                        std::string_view body_font) {
  return style_looks_from(ask_sheet(sheet, chosen), body_font);
}

DocumentStyles document_styles(std::string_view document_xml, const StyleSheet& sheet) {
  DocumentStyles out;
  out.chosen = count_style_text(document_xml, sheet);
  out.widow_default = widow_default(sheet);
  const SheetAnswers answers = ask_sheet(sheet, out.chosen);
  out.body = body_look_from(answers);
  out.table = table_text_from(answers, BodyDefaults{out.body.font, out.body.size_pt});
  out.looks = style_looks_from(answers, out.body.font);
  return out;
}

void refine_contents_looks(std::vector<StyleLook>& looks, const StyleSheet& sheet,
                           const std::vector<ContentsRunRecord>& runs,
                           const std::vector<ContentsParagraphRecord>& paragraphs, const BodyLook& body) {
  for (StyleLook& look : looks) {
    if (!look.style.starts_with("TOC")) continue;
    const auto level = parse_u32_owned(std::string_view(look.style).substr(3));
    if (!level || *level < 1 || *level > 9) continue;
    const auto& id = sheet.toc_style_ids[*level - 1];
    if (!id) continue;

    struct RunGroup {
      std::string font;
      std::int64_t tenths = 0;
      bool bold = false;
      std::size_t count = 0;
    };
    std::vector<RunGroup> run_groups;
    for (const ContentsRunRecord& r : runs) {
      if (r.style_id != *id) continue;
      const float size = r.size_pt > 0 ? r.size_pt : body.size_pt;
      const auto tenths = static_cast<std::int64_t>(std::llround(static_cast<double>(size) * 10.0));
      auto g = std::find_if(run_groups.begin(), run_groups.end(), [&](const RunGroup& x) {
        return x.font == r.font && x.tenths == tenths && x.bold == r.bold;
      });
      if (g == run_groups.end()) {
        run_groups.push_back(RunGroup{r.font, tenths, r.bold, r.text_bytes});
      } else {
        g->count += r.text_bytes;
      }
    }
    const auto run_pick = max_by_count(run_groups);
    if (!run_pick) continue;

    struct ParaGroup {
      float before = 0, after = 0;
      LineSetting line;
      std::size_t count = 0;
    };
    std::vector<ParaGroup> para_groups;
    for (const ContentsParagraphRecord& p : paragraphs) {
      if (p.style_id != *id) continue;
      auto g = std::find_if(para_groups.begin(), para_groups.end(), [&](const ParaGroup& x) {
        return x.before == p.before_pt && x.after == p.after_pt && x.line == p.line_spacing;
      });
      if (g == para_groups.end()) {
        para_groups.push_back(ParaGroup{p.before_pt, p.after_pt, p.line_spacing, 1});
      } else {
        ++g->count;
      }
    }
    const ParaGroup para = max_by_count(para_groups).value_or(ParaGroup{});

    look.font = run_pick->font.empty() ? body.font : run_pick->font;
    look.sizePt = static_cast<float>(run_pick->tenths) / 10.0f;
    look.bold = run_pick->bold;
    look.beforePt = para.before;
    look.afterPt = para.after;
    look.lineHeight = line_height_text(look.font, para.line);
  }
}

}  // namespace quelt::docx

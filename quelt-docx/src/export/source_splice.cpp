// The writing side for an edited document: the source's body with the edited blocks
// written in from the model, everything else as it came.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <source_location>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "export/body.hpp"
#include "export/export.hpp"
#include "export/fonts.hpp"
#include "export/source_save.hpp"
#include "export/source_props.hpp"
#include "export/source_strict.hpp"
#include "export/source_text.hpp"
#include "fields/contents.hpp"
#include "keep/part_names.hpp"
#include "ns/ns.hpp"
#include "quelt-container/src/ascii.hpp"
#include "source/source.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

constexpr std::string_view kStylesPart = "word/styles.xml";

std::string_view lname(std::string_view name) { return source_local_name(name); }
std::string_view prefix_of(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

std::string attr(const XmlEvent& e, std::string_view name) { return attr_value(e, name).value_or(""); }

// The start tag's text with one attribute's value replaced (the writer quotes with '"').
std::optional<std::string> with_attr(std::string_view tag, std::string_view name, std::string_view value) {
  const std::string key = " " + std::string(name) + "=\"";
  const auto at = tag.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const auto start = at + key.size();
  const auto close = tag.find('"', start);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(tag.substr(0, start)) + escape_xml_text(value) + std::string(tag.substr(close));
}

// The namespace declarations of an element's start tag.
std::map<std::string, std::string> declarations(const XmlEvent& e) {
  std::map<std::string, std::string> out;
  XmlAttributes attrs(e, false);
  XmlAttribute a;
  while (attrs.next(a) == XmlAttributes::Step::Attribute)
    if (a.name.starts_with("xmlns:")) out[std::string(a.name.substr(6))] = xml_unescape(a.value);
  return out;
}

struct Rel {
  std::string id, type, target;
  bool external = false;
};

std::optional<std::vector<Rel>> read_rels(std::string_view text) {
  std::vector<Rel> out;
  XmlReader reader(text);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if ((e.kind != XmlEventKind::Empty && e.kind != XmlEventKind::Start) || lname(e.name) != "Relationship") continue;
    const auto mode = attr_value(e, "TargetMode");
    out.push_back({attr(e, "Id"), attr(e, "Type"), attr(e, "Target"), mode && *mode == "External"});
  }
  if (reader.error() != XmlError::None) return std::nullopt;
  return out;
}

// Where an element's closing tag of the root begins ("</w:styles>", "</Relationships>").
std::optional<std::size_t> root_close(std::string_view text) {
  XmlReader reader(text);
  std::optional<std::size_t> close;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next())
    if (e.kind == XmlEventKind::End && reader.depth() == 0) close = e.begin;
  if (reader.error() != XmlError::None) return std::nullopt;
  return close;
}

// The body of the main part: its children and where the text around them lies.
struct Body {
  std::vector<SourceChild> children;
  std::size_t end = 0;  // where the last child ends, or the body's content begins when it has none
};

// A piece of the saved body: source children given back as they came, a run of blocks
// written from the model in place of source children, or a paragraph with its source
// properties around the model's content, or a paragraph that shares its source with
// drawings the reader took out of it (a text box, a picture beside the text) and whose
// text alone was edited: its source with that text put in, the drawings as they came.
// A list edited in some of its items: its paragraphs, each as it came or written for its item.
struct Piece {
  enum Kind { Source, Model, Frame, Text, Items } kind = Source;
  std::size_t from = 0, to = 0;    // source children
  std::size_t first = 0, last = 0;  // blocks
};

bool is_xml_space(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

bool is_paragraph_child(std::string_view text, const SourceChild& c) {
  XmlReader reader(text.substr(c.begin, c.end - c.begin));
  const XmlEvent e = reader.next();
  return (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) && lname(e.name) == "p";
}

// Whether a paragraph holds text of its own (not only its properties, a section's end, a
// comment's reference or bookmarks, which the reader makes no block of).
bool holds_text(std::string_view paragraph) {
  XmlReader reader(paragraph);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    const std::string_view n = lname(e.name);
    if (n == "t" || n == "delText" || n == "tab" || n == "br" || n == "drawing" || n == "pict" || n == "object" ||
        n == "fldSimple" || n == "sym" || n == "oMath" || n == "footnoteReference" || n == "endnoteReference")
      return true;
  }
  return reader.error() != XmlError::None;  // what does not read counts as text
}

// The one body child of a range holding more than properties, if there is exactly one; or,
// among paragraphs, the one that holds text, where the others hold none (a paragraph that
// only ends a section, or holds a comment's reference, goes back as it came beside it).
std::optional<std::size_t> framed_child(std::string_view main, const std::vector<SourceChild>& children, std::size_t from,
                                        std::size_t to) {
  std::vector<std::size_t> found;
  for (std::size_t c = from; c < to; ++c) {
    if (!children[c].content || is_bare_paragraph(main.substr(children[c].begin, children[c].end - children[c].begin)))
      continue;
    found.push_back(c);
  }
  if (found.size() == 1) return found.front();
  std::optional<std::size_t> out;
  for (std::size_t c : found) {
    const std::string_view child = main.substr(children[c].begin, children[c].end - children[c].begin);
    if (!is_paragraph_child(main, children[c])) return std::nullopt;
    if (!holds_text(child)) continue;
    if (out) return std::nullopt;
    out = c;
  }
  return out;
}

// A paragraph element's content within its own tag and properties, and the style its
// properties name; none when the text is not one paragraph.
std::optional<std::pair<std::string_view, std::string>> paragraph_content(std::string_view text) {
  XmlReader model_p(text);
  const XmlEvent mp = model_p.next();
  if ((mp.kind != XmlEventKind::Start && mp.kind != XmlEventKind::Empty) || lname(mp.name) != "p") return std::nullopt;
  std::string_view content;
  std::string model_style;
  if (mp.kind == XmlEventKind::Start) {
    std::size_t from = mp.end;
    XmlEvent first = model_p.next();
    std::size_t close = 0;
    if (first.kind == XmlEventKind::Start && lname(first.name) == "pPr") {
      XmlReader ppr(text.substr(first.end));
      const XmlEvent style = ppr.next();
      if (style.kind == XmlEventKind::Empty && lname(style.name) == "pStyle") model_style = attr(style, "w:val");
      const XmlEvent end = model_p.skip_element();
      if (end.kind != XmlEventKind::End) return std::nullopt;
      from = end.end;
      first = model_p.next();
    }
    for (XmlEvent e = first; e.kind != XmlEventKind::Eof; e = model_p.next())
      if (e.kind == XmlEventKind::End && model_p.depth() == 0) {
        close = e.begin;
        if (e.end != text.size()) return std::nullopt;
        break;
      } else if (e.kind == XmlEventKind::Start) {
        if (model_p.skip_element().kind != XmlEventKind::End) return std::nullopt;
      }
    if (close < from) return std::nullopt;
    content = text.substr(from, close - from);
  } else if (mp.end != text.size()) {
    return std::nullopt;
  }
  return std::pair{content, model_style};
}

// Where the paragraphs of a stretch of body stand, in order: its own and those in its
// tables and controls, not those in drawings; a bare paragraph of the stretch itself, which
// the reader leaves out, is not one of them.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> paragraphs_of(std::string_view text) {
  static const std::unordered_set<std::string_view> holders = {"tbl", "tr", "tc", "sdt", "sdtContent", "customXml",
                                                                "smartTag"};
  std::vector<std::pair<std::size_t, std::size_t>> out;
  XmlReader reader(text);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    const std::string_view n = lname(e.name);
    if (n == "p") {
      std::size_t end = e.end;
      if (e.kind == XmlEventKind::Start) {
        const XmlEvent close = reader.skip_element();
        if (close.kind != XmlEventKind::End) return std::nullopt;
        end = close.end;
      }
      if (reader.depth() != 0 || !is_bare_paragraph(text.substr(e.begin, end - e.begin))) out.emplace_back(e.begin, end);
      continue;
    }
    if (e.kind == XmlEventKind::Start && !holders.contains(n) && reader.skip_element().kind != XmlEventKind::End)
      return std::nullopt;
  }
  if (reader.error() != XmlError::None) return std::nullopt;
  return out;
}

// Whether blocks that came from one source together (`first` to `last`) changed only the
// text of their runs: one or more says so, the rest read as they came (drawings the reader
// took out of a paragraph, the tables and paragraphs of a cover page's control).
bool text_edited_group(const std::vector<Block>& blocks, std::size_t first, std::size_t last,
                       const std::vector<bool>& as_read) {
  bool edited = false;
  for (std::size_t i = first; i < last; ++i) {
    const Block& b = blocks[i];
    if (std::max<std::uint32_t>(b.sourceCount, 1) != last - first || !as_read[i]) return false;
    edited = edited || b.sourceLooks;
  }
  return edited;
}

std::optional<std::vector<Piece>> plan(const std::vector<Block>& blocks, const std::vector<SourceChild>& children,
                                       std::string_view main, const std::vector<bool>& as_read) {
  std::vector<Piece> out;
  std::size_t next = 0, gap = 0;
  const auto same = [](const Block& a, const Block& b) { return a.sourceFrom == b.sourceFrom && a.sourceTo == b.sourceTo; };
  for (std::size_t k = 0; k < blocks.size();) {
    const Block& b = blocks[k];
    std::size_t j = k + 1;
    while (b.sourceTo != 0 && j < blocks.size() && same(blocks[j], b)) ++j;
    const bool stamped = b.sourceTo > b.sourceFrom && b.sourceFrom >= next && b.sourceTo <= children.size();
    bool kept = stamped;
    for (std::size_t i = k; i < j && kept; ++i)
      kept = !is_source_edited(blocks[i]) && std::max<std::uint32_t>(blocks[i].sourceCount, 1) == j - k && as_read[i];
    bool frame = stamped && !kept && j == k + 1 && is_source_frame(b);
    // A table or list whose runs' text alone was edited keeps its source, each of its
    // paragraphs with its text put in.
    const bool whole = stamped && !kept && j == k + 1 && b.sourceLooks && b.kind != "p" && as_read[k];
    bool edited = stamped && !kept && j > k + 1 && text_edited_group(blocks, k, j, as_read);
    if (frame) {
      // The one paragraph the block came from; bare paragraphs beside it, which the reader
      // left out, go back as they came.
      const auto at = framed_child(main, children, b.sourceFrom, b.sourceTo);
      frame = at && is_paragraph_child(main, children[*at]);
    }
    edited = edited || whole;
    // A list edited in some of its items pairs them with its paragraphs.
    const bool items = stamped && !kept && !frame && !edited && j == k + 1 && b.kind == "list" && as_read[k] &&
                  std::any_of(b.items.begin(), b.items.end(), [](const Item& it) { return it.sourceState != 0; });
    if (kept || frame || edited || items) {
      if (gap < k || next < b.sourceFrom) out.push_back({Piece::Model, next, b.sourceFrom, gap, k});
      out.push_back({kept    ? Piece::Source
                     : frame ? Piece::Frame
                     : items ? Piece::Items
                             : Piece::Text,
                     b.sourceFrom, b.sourceTo, k, j});
      next = b.sourceTo;
      gap = j;
    }
    k = j;
  }
  std::size_t end = next;
  for (std::size_t c = next; c < children.size(); ++c)
    if (children[c].content) end = c + 1;
  if (gap < blocks.size() || next < end) out.push_back({Piece::Model, next, end, gap, blocks.size()});
  // With every block edited the body is the model's, in the source's terms, and every
  // other part still goes back as it came.
  return out;
}

// Where the model wrote something of one block into the next (a floating drawing waits
// for the paragraph after it), the two cannot part there: a piece written from the model
// takes its neighbour there with it, kept or framed, and is written from the model whole.
void joined_where_unclean(std::vector<Piece>& pieces, const std::vector<BlockSpan>& spans) {
  for (std::size_t i = 0; i + 1 < pieces.size();) {
    Piece& a = pieces[i];
    const Piece& b = pieces[i + 1];
    const std::size_t at = b.first;
    if ((a.kind == Piece::Source && b.kind == Piece::Source) || at >= spans.size() || spans[at].clean) {
      ++i;
      continue;
    }
    a = {Piece::Model, a.from, b.to, a.first, b.last};
    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    if (i > 0) --i;  // the joined piece meets the one before it afresh
  }
}

// The elements of a fragment whose ids pair the body with other parts or with each
// other, read in order.
struct Marks {
  std::vector<std::string> footnotes, endnotes, comments;  // in order of first appearance
  std::unordered_map<std::string, std::string> bookmark_names;  // id -> name
  std::unordered_map<std::string, std::string> bookmark_ids;    // name -> id
  std::uint64_t max_id = 0;
  std::uint64_t max_drawing = 0;  // wp:docPr ids, which Word wants unique in the body
};

void read_marks(std::string_view text, Marks& m) {
  XmlReader reader(text);
  std::unordered_set<std::string> seen_comments, seen_foot, seen_end;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    if (lname(e.name) == "docPr")
      if (auto n = parse_u32_owned(attr(e, "id"))) m.max_drawing = std::max<std::uint64_t>(m.max_drawing, *n);
    const auto id = attr_value(e, "w:id");
    if (!id) continue;
    if (auto n = parse_u32_owned(*id)) m.max_id = std::max<std::uint64_t>(m.max_id, *n);
    const std::string_view n = lname(e.name);
    if (n == "footnoteReference" && seen_foot.insert(*id).second) m.footnotes.push_back(*id);
    else if (n == "endnoteReference" && seen_end.insert(*id).second) m.endnotes.push_back(*id);
    else if ((n == "commentRangeStart" || n == "commentRangeEnd" || n == "commentReference") &&
             seen_comments.insert(*id).second)
      m.comments.push_back(*id);
    else if (n == "bookmarkStart") {
      const std::string name = attr(e, "w:name");
      m.bookmark_names[*id] = name;
      m.bookmark_ids.try_emplace(name, *id);
    }
  }
}

// Model id -> source id for marks that stand in the same order in both bodies; none
// where they do not pair up one to one.
std::optional<std::unordered_map<std::string, std::string>> paired(const std::vector<std::string>& model,
                                                                   const std::vector<std::string>& source) {
  if (model.size() != source.size()) return std::nullopt;
  std::unordered_map<std::string, std::string> out;
  for (std::size_t i = 0; i < model.size(); ++i) out[model[i]] = source[i];
  return out;
}

bool is_revision(std::string_view n) {
  static const std::unordered_set<std::string_view> kinds = {
      "ins", "del", "moveFrom", "moveTo", "rPrChange", "pPrChange", "sectPrChange", "tblPrChange", "trPrChange",
      "tcPrChange", "tblGridChange", "numberingChange", "cellIns", "cellDel", "cellMerge", "tblPrExChange"};
  return kinds.contains(n);
}


// How the model's own styles dress a run that says nothing of its font or size: its
// paragraph style's, through what that style is based on, else the defaults. Spliced in
// under the source's styles, a run says it itself.
struct ModelLooks {
  struct Look {
    std::string size, font, based;
  };
  std::unordered_map<std::string, Look> styles;
  Look defaults;
  std::string default_style;

  explicit ModelLooks(std::string_view text) {
    XmlReader reader(text);
    Look* into = nullptr;
    bool in_rpr = false;
    for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
      const std::string_view n = lname(e.name);
      if (e.kind == XmlEventKind::End) {
        if (n == "style" || n == "rPrDefault") into = nullptr;
        if (n == "rPr") in_rpr = false;
        continue;
      }
      if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
      if (n == "rPrDefault") into = &defaults;
      else if (n == "style" && e.kind == XmlEventKind::Start) {
        into = attr(e, "w:type") == "paragraph" ? &styles[attr(e, "w:styleId")] : nullptr;
        if (into && attr(e, "w:default") == "1") default_style = attr(e, "w:styleId");
      } else if (n == "rPr" && e.kind == XmlEventKind::Start) in_rpr = true;
      else if (n == "basedOn" && into) into->based = attr(e, "w:val");
      else if (in_rpr && into && n == "sz") into->size = attr(e, "w:val");
      else if (in_rpr && into && n == "rFonts" && attr_value(e, "w:ascii")) into->font = attr(e, "w:ascii");
    }
  }

  std::pair<std::string, std::string> of(std::string id) const {
    std::string size, font;
    if (id.empty()) id = default_style;
    for (int depth = 0; depth < 10 && !id.empty(); ++depth) {
      const auto found = styles.find(id);
      if (found == styles.end()) break;
      if (size.empty()) size = found->second.size;
      if (font.empty()) font = found->second.font;
      id = found->second.based;
    }
    if (size.empty()) size = defaults.size;
    if (font.empty()) font = defaults.font;
    return {size, font};
  }
};

bool after_size(std::string_view n) {
  static const std::unordered_set<std::string_view> names = {
      "szCs", "highlight", "u", "effect", "bdr", "shd", "fitText", "vertAlign", "rtl", "cs", "em", "lang",
      "eastAsianLayout", "specVanish", "oMath", "rPrChange"};
  return names.contains(n);
}

// The model's text with every run that has no character style of its own saying its
// font and size as the model's styles give them; `style`: the paragraph style of a
// paragraph's content given without its properties.
std::optional<std::string> with_run_looks(std::string_view text, const ModelLooks& looks, std::string style) {
  XmlReader reader(text);
  std::vector<std::pair<std::size_t, std::string>> inserts;
  std::optional<std::pair<std::string, std::string>> current = looks.of(style);
  const auto font_attrs = [](const std::string& font) {
    return " w:ascii=\"" + escape_xml_text(xml_unescape(font)) + "\" w:hAnsi=\"" + escape_xml_text(xml_unescape(font)) + "\"";
  };
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    const std::string_view n = lname(e.name);
    if (n == "p") current = looks.of("");
    else if (n == "pStyle") current = looks.of(attr(e, "w:val"));
    if (n != "r" || e.kind != XmlEventKind::Start || prefix_of(e.name) != "w") continue;
    const auto& [size, font] = *current;
    const std::size_t after_tag = e.end;
    XmlEvent first = reader.next();
    while (first.kind == XmlEventKind::Text) first = reader.next();
    if (first.kind == XmlEventKind::End) continue;
    if (lname(first.name) != "rPr" || first.kind == XmlEventKind::Empty) {
      std::string rpr;
      if (!font.empty()) rpr += "<w:rFonts" + font_attrs(font) + "/>";
      if (!size.empty()) rpr += "<w:sz w:val=\"" + size + "\"/>";
      if (!rpr.empty()) inserts.emplace_back(after_tag, "<w:rPr>" + rpr + "</w:rPr>");
      if (first.kind == XmlEventKind::Start && reader.skip_element().kind != XmlEventKind::End) return std::nullopt;
      if (first.kind == XmlEventKind::Empty && lname(first.name) == "rPr")
        return std::nullopt;  // not written by the model
      continue;
    }
    bool styled = false, sized = false;
    std::optional<std::size_t> size_at, fonts_at;
    std::size_t fonts_end = 0, end_at = 0;
    bool fonts_named = false;
    for (XmlEvent c = reader.next(); c.kind != XmlEventKind::Eof; c = reader.next()) {
      if (c.kind == XmlEventKind::End) {
        end_at = c.begin;
        break;
      }
      if (c.kind != XmlEventKind::Start && c.kind != XmlEventKind::Empty) continue;
      const std::string_view cn = lname(c.name);
      if (cn == "rStyle") styled = true;
      if (cn == "sz") sized = true;
      if (cn == "rFonts") fonts_at = c.begin, fonts_end = c.end, fonts_named = attr_value(c, "w:ascii").has_value();
      if (!size_at && after_size(cn)) size_at = c.begin;
      if (c.kind == XmlEventKind::Start && reader.skip_element().kind != XmlEventKind::End) return std::nullopt;
    }
    if (end_at == 0) return std::nullopt;
    if (styled) continue;
    if (!font.empty() && !fonts_named) {
      if (fonts_at) inserts.emplace_back(fonts_end - (text.substr(0, fonts_end).ends_with("/>") ? 2 : 1), font_attrs(font));
      else inserts.emplace_back(first.end, "<w:rFonts" + font_attrs(font) + "/>");
    }
    if (!size.empty() && !sized) inserts.emplace_back(size_at.value_or(end_at), "<w:sz w:val=\"" + size + "\"/>");
  }
  if (reader.error() != XmlError::None) return std::nullopt;
  std::stable_sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  std::size_t copied = 0;
  for (const auto& [at, piece] : inserts) {
    out.append(text.substr(copied, at - copied));
    out += piece;
    copied = at;
  }
  out.append(text.substr(copied));
  return out;
}

// Where a paragraph's properties stand in it: from `ppr_begin` to `end`, white space before
// them included in neither (a pretty-printed part has some); with none, both are the end
// of its start tag.
struct ParagraphHead {
  std::size_t tag_end = 0, ppr_begin = 0, end = 0;
};

std::optional<ParagraphHead> paragraph_head(std::string_view p) {
  XmlReader reader(p);
  const XmlEvent st = reader.next();
  if ((st.kind != XmlEventKind::Start && st.kind != XmlEventKind::Empty) || lname(st.name) != "p") return std::nullopt;
  ParagraphHead out{st.end, st.end, st.end};
  if (st.kind == XmlEventKind::Empty) return out;
  XmlEvent ppr = reader.next();
  while (ppr.kind == XmlEventKind::Text && is_xml_space(p.substr(ppr.begin, ppr.end - ppr.begin))) ppr = reader.next();
  if (lname(ppr.name) != "pPr" || (ppr.kind != XmlEventKind::Start && ppr.kind != XmlEventKind::Empty)) return out;
  out.ppr_begin = ppr.begin;
  if (ppr.kind == XmlEventKind::Start) {
    const XmlEvent end = reader.skip_element();
    if (end.kind != XmlEventKind::End) return std::nullopt;
    out.end = end.end;
  } else {
    out.end = ppr.end;
  }
  return out;
}

// A source paragraph (`sp`, whose properties stand at `head`) edited as `edited` with its
// properties now `props`.
std::string with_props(std::string_view sp, const ParagraphHead& head, std::string_view props, std::string_view edited) {
  if (head.tag_end == sp.size()) {  // <w:p/>: no content to keep
    XmlReader reader(sp);
    const XmlEvent st = reader.next();
    return std::string(sp.substr(0, sp.size() - 2)) + ">" + std::string(props) + "</" + std::string(st.name) + ">";
  }
  return std::string(sp.substr(0, head.ppr_begin)) + std::string(props) + std::string(edited.substr(head.end));
}

// TAVLEN_DOCX_SPLICE_WHY=1: why an edited block's runs were written from the model.
void block_why(std::size_t block, const char* why) {
  if (const char* on = std::getenv("TAVLEN_DOCX_SPLICE_WHY"); on && std::string_view(on) == "1")
    std::fprintf(stderr, "docx splice: block %zu from the model: %s\n", block, why);
}

std::unordered_map<std::string, std::string> style_lists(std::string_view styles);
std::vector<std::string> numbered_paragraphs(std::string_view text,
                                             const std::unordered_map<std::string, std::string>& styles,
                                             const std::string& default_style);

class Splicer {
 public:
  Splicer(const Document& doc, DecodedSource& source, const std::vector<PackageEntry>& model)
      : doc_(doc), source_(source), model_(model) {}

  std::optional<std::string> run(const std::vector<BlockSpan>& spans);
  std::string added_types;
  // Where the splice first gave up, for TAVLEN_DOCX_SPLICE_WHY=1.
  std::uint_least32_t gave_up_at = 0;

 private:
  std::nullopt_t fail(std::source_location at = std::source_location::current()) {
    if (gave_up_at == 0) gave_up_at = at.line();
    return std::nullopt;
  }
  const PackageEntry* model_part(std::string_view name) const {
    for (const auto& e : model_)
      if (container::ascii_lower(e.name) == container::ascii_lower(name)) return &e;
    return nullptr;
  }
  PackageEntry* source_part(std::string_view name) {
    for (auto& e : source_.parts)
      if (container::ascii_lower(e.name) == container::ascii_lower(name)) return &e;
    return nullptr;
  }
  bool prepare(std::string_view model_main);
  std::optional<std::string> changed_props(const Piece& piece, const Block& block,
                                           std::optional<std::string_view> written);
  std::optional<std::string> mapped(std::string_view fragment, std::vector<std::string>* sections);
  bool style_available(const std::string& id, int depth);
  std::optional<std::string> rel_for(const std::string& model_id);
  std::string fresh_rel_id();
  bool finish(std::string& main);
  std::optional<std::string> in_own_frame(std::string_view source_p, std::string_view content, const std::string& model_style,
                                          const ModelLooks& looks, const std::optional<std::string>& props = std::nullopt);
  std::optional<std::string> rewritten(std::string_view source_p, std::string_view model_p, const ModelLooks& looks);
  std::optional<std::string> list_items(const Block& list, std::string_view replaced, std::string_view written,
                                        const ModelLooks& looks);

  const Document& doc_;
  DecodedSource& source_;
  const std::vector<PackageEntry>& model_;
  std::map<std::string, std::string> model_ns_, source_ns_;
  std::unordered_map<std::string, std::string> foot_, end_, comment_, bookmark_;
  bool foot_ok_ = false, end_ok_ = false, comment_ok_ = false;
  Marks model_marks_, source_marks_;
  std::uint64_t next_id_ = 0, next_drawing_ = 0;
  // The source's list for each numbered paragraph of the piece, in order; none when the
  // piece's paragraphs and the source's it replaces do not number alike.
  std::optional<std::vector<std::string>> numbering_;
  std::size_t next_number_ = 0;
  std::unordered_map<std::string, std::string> style_lists_;
  std::string default_style_;
  void pair_lists(std::string_view model, std::string_view source);
  std::unordered_set<std::string> style_ids_;
  std::unordered_map<std::string, std::string> model_styles_;
  std::string added_styles_;
  std::vector<Rel> source_rels_, model_rels_;
  std::unordered_map<std::string, std::string> rel_map_;
  std::string added_rels_;
  std::vector<PackageEntry> added_parts_;
  std::unordered_set<std::string> default_types_;
  int fresh_ = 0;
  // The file is in the strict vocabulary: what the model writes goes in in its strict forms.
  bool strict_ = false;
};

// The file's properties of the one paragraph a piece replaces, with what the person changed
// of them changed as the model wrote it (`written`: the model's paragraph).
std::optional<std::string> Splicer::changed_props(const Piece& piece, const Block& block,
                                                  std::optional<std::string_view> written) {
  const std::string& main = source_.parts[source_.main].bytes;
  const auto children = source_body_children(main);
  if (!children || !written) return std::nullopt;
  const auto at = framed_child(main, *children, piece.from, piece.to);
  if (!at) return std::nullopt;
  const std::string_view sp(main.data() + (*children)[*at].begin, (*children)[*at].end - (*children)[*at].begin);
  const auto own = paragraph_head(sp);
  const auto theirs = paragraph_head(*written);
  if (!own || !theirs) return std::nullopt;
  const std::string_view source_ppr = sp.substr(own->ppr_begin, own->end - own->ppr_begin);
  const std::string_view model_ppr = written->substr(theirs->ppr_begin, theirs->end - theirs->ppr_begin);
  return source_props_edited(source_ppr, model_ppr, *block.sourceProps, block,
                             [&](std::string_view element) { return mapped(element, nullptr); });
}

bool Splicer::prepare(std::string_view model_main) {
  const std::string& main = source_.parts[source_.main].bytes;
  for (auto [text, ns] : {std::pair{std::string_view(main), &source_ns_}, std::pair{model_main, &model_ns_}}) {
    XmlReader reader(text);
    XmlEvent e = reader.next();
    while (e.kind != XmlEventKind::Eof && e.kind != XmlEventKind::Start) e = reader.next();
    if (e.kind != XmlEventKind::Start) return fail(), false;
    *ns = declarations(e);
  }
  if (const auto own = source_ns_.find("w"), model = model_ns_.find("w");
      own != source_ns_.end() && model != model_ns_.end() && model->second != own->second)
    strict_ = strict_namespace(model->second) == std::optional<std::string_view>(own->second);
  read_marks(main, source_marks_);
  read_marks(model_main, model_marks_);
  // Ids that pair the body with notes and comments must not meet ids of the same kind
  // anywhere else in the source.
  for (const auto& p : source_.parts)
    if (p.name.ends_with(".xml") && p.name.starts_with("word/")) {
      Marks other;
      read_marks(p.bytes, other);
      source_marks_.max_id = std::max(source_marks_.max_id, other.max_id);
    }
  next_id_ = std::max(source_marks_.max_id, model_marks_.max_id) + 1;
  next_drawing_ = std::max(source_marks_.max_drawing, model_marks_.max_drawing) + 1;
  if (auto m = paired(model_marks_.footnotes, source_marks_.footnotes)) foot_ = std::move(*m), foot_ok_ = true;
  if (auto m = paired(model_marks_.endnotes, source_marks_.endnotes)) end_ = std::move(*m), end_ok_ = true;
  if (auto m = paired(model_marks_.comments, source_marks_.comments)) comment_ = std::move(*m), comment_ok_ = true;

  if (PackageEntry* styles = source_part(kStylesPart)) {
    XmlReader reader(styles->bytes);
    for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next())
      if ((e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) && lname(e.name) == "style" &&
          reader.depth() <= 2) {
        style_ids_.insert(attr(e, "w:styleId"));
        if (default_style_.empty() && attr(e, "w:type") == "paragraph" && attr(e, "w:default") == "1")
          default_style_ = attr(e, "w:styleId");
      }
    style_lists_ = style_lists(styles->bytes);
  }
  if (const PackageEntry* styles = model_part(kStylesPart)) {
    XmlReader reader(styles->bytes);
    for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
      if (e.kind != XmlEventKind::Start || lname(e.name) != "style") continue;
      const std::string id = attr(e, "w:styleId");
      const XmlEvent end = reader.skip_element();
      if (end.kind != XmlEventKind::End) break;
      model_styles_[id] = std::string(styles->bytes.substr(e.begin, end.end - e.begin));
    }
  }
  if (PackageEntry* rels = source_part(kMainRels)) {
    auto list = read_rels(rels->bytes);
    if (!list) return fail(), false;
    source_rels_ = std::move(*list);
  }
  if (const PackageEntry* rels = model_part(kMainRels)) {
    auto list = read_rels(rels->bytes);
    if (!list) return fail(), false;
    model_rels_ = std::move(*list);
  }
  XmlReader types(source_.types);
  for (XmlEvent e = types.next(); e.kind != XmlEventKind::Eof; e = types.next())
    if (e.kind == XmlEventKind::Empty && lname(e.name) == "Default")
      default_types_.insert(container::ascii_lower(attr(e, "Extension")));
  return true;
}

// A style the model's text names is one the source has, or the model's own definition
// can join the source's styles with every style it leans on.
bool Splicer::style_available(const std::string& id, int depth) {
  if (style_ids_.contains(id)) return true;
  const auto found = model_styles_.find(id);
  if (found == model_styles_.end() || depth > 8) return false;
  style_ids_.insert(id);
  XmlReader reader(found->second);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Empty) continue;
    const std::string_view n = lname(e.name);
    if ((n == "basedOn" || n == "next" || n == "link") && !style_available(attr(e, "w:val"), depth + 1)) {
      style_ids_.erase(id);
      return false;
    }
  }
  added_styles_ += found->second;
  return true;
}

std::string Splicer::fresh_rel_id() {
  std::unordered_set<std::string> ids;
  for (const Rel& r : source_rels_) ids.insert(r.id);
  std::string id;
  do id = "rIdT" + std::to_string(++fresh_);
  while (ids.contains(id));
  return id;
}

// The source relationship a model relationship stands for: the same link or the same
// picture when the source has it, else one added beside the source's own.
std::optional<std::string> Splicer::rel_for(const std::string& model_id) {
  if (auto found = rel_map_.find(model_id); found != rel_map_.end()) return found->second;
  const auto m = std::find_if(model_rels_.begin(), model_rels_.end(), [&](const Rel& r) { return r.id == model_id; });
  if (m == model_rels_.end()) return fail();
  std::string id;
  // A strict file names the kinds of its relationships in its own vocabulary.
  const std::string type = strict_ ? strict_relationship_type(m->type) : m->type;
  const std::string image_type = strict_ ? strict_relationship_type(kImageRelType) : std::string(kImageRelType);
  if (m->external) {
    if (m->type != kHyperlinkRelType && m->type != kImageRelType) return fail();
    for (const Rel& r : source_rels_)
      if (r.external && r.type == type && r.target == m->target) id = r.id;
    if (id.empty()) {
      id = fresh_rel_id();
      added_rels_ += "<Relationship Id=\"" + id + "\" Type=\"" + escape_xml_text(type) + "\" Target=\"" +
                     escape_xml_text(m->target) + "\" TargetMode=\"External\"/>";
      source_rels_.push_back({id, type, m->target, true});
    }
  } else {
    if (m->type != kImageRelType) return fail();
    const std::string name = resolve_target(kMainRels, m->target);
    const PackageEntry* picture = model_part(name);
    if (!picture) return fail();
    for (const Rel& r : source_rels_) {
      if (r.external || r.type != image_type) continue;
      const PackageEntry* own = source_part(resolve_target(kMainRels, r.target));
      if (own && own->bytes == picture->bytes) id = r.id;
    }
    if (id.empty()) {
      std::string file = picture->name.substr(picture->name.rfind('/') + 1);
      const auto dot = file.rfind('.');
      const std::string ext = dot == std::string::npos ? "" : container::ascii_lower(file.substr(dot + 1));
      for (int n = 1; source_part("word/media/" + file); ++n) file = "tavlen" + std::to_string(n) + (ext.empty() ? "" : "." + ext);
      if (!ext.empty() && !default_types_.contains(ext)) {
        // The model's package names the kind of its pictures.
        std::string type;
        XmlReader types(model_part("[Content_Types].xml") ? model_part("[Content_Types].xml")->bytes : "");
        for (XmlEvent e = types.next(); e.kind != XmlEventKind::Eof; e = types.next())
          if (e.kind == XmlEventKind::Empty && lname(e.name) == "Default" &&
              container::ascii_lower(attr(e, "Extension")) == ext)
            type = attr(e, "ContentType");
        if (type.empty()) return fail();
        added_types += "<Default Extension=\"" + escape_xml_text(ext) + "\" ContentType=\"" + escape_xml_text(type) + "\"/>";
        default_types_.insert(ext);
      }
      id = fresh_rel_id();
      added_rels_ += "<Relationship Id=\"" + id + "\" Type=\"" + image_type + "\" Target=\"media/" +
                     escape_xml_text(file) + "\"/>";
      source_rels_.push_back({id, image_type, "media/" + file, false});
      source_.parts.push_back({"word/media/" + file, picture->bytes});
    }
  }
  rel_map_[model_id] = id;
  return id;
}

// The model's text of edited blocks in the source's terms: its styles, relationships,
// notes, comments, bookmarks and revision ids those of the source (or added to it), and
// its section properties (`sections`) the source's, in order. None where it cannot be.
std::optional<std::string> Splicer::mapped(std::string_view fragment, std::vector<std::string>* sections) {
  XmlReader reader(fragment);
  std::string out;
  std::size_t copied = 0, next_section = 0;
  int fields = 0;
  // Prefixes declared inside the fragment, with the level of the element declaring them.
  std::vector<std::pair<std::size_t, std::string>> inline_ns;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    const std::string_view n = lname(e.name);
    const std::size_t level = reader.depth() - (e.kind == XmlEventKind::Start ? 1 : 0);
    while (!inline_ns.empty() && inline_ns.back().first >= level) inline_ns.pop_back();
    for (const auto& [p, uri] : declarations(e)) inline_ns.emplace_back(level, p);
    const auto declared = [&](std::string_view p) {
      return std::any_of(inline_ns.begin(), inline_ns.end(), [&](const auto& d) { return d.second == p; });
    };
    // A prefix the file's main part does not declare is declared where the edited text
    // uses it, so that the part's own start tag stays as it came.
    std::string declare;
    // Every prefix means in the source what it means in the model's text.
    std::vector<std::string_view> prefixes = {prefix_of(e.name)};
    XmlAttributes attrs(e, false);
    XmlAttribute a;
    std::vector<XmlAttribute> all;
    while (attrs.next(a) == XmlAttributes::Step::Attribute) {
      all.push_back(a);
      if (!a.name.starts_with("xmlns")) prefixes.push_back(prefix_of(a.name));
    }
    for (std::string_view p : prefixes) {
      if (p.empty() || p == "xml" || declared(p)) continue;
      const auto model = model_ns_.find(std::string(p));
      if (model == model_ns_.end()) return fail();
      const auto own = source_ns_.find(std::string(p));
      if (own == source_ns_.end()) {
        declare += " xmlns:" + model->first + "=\"" + escape_xml_text(model->second) + "\"";
        inline_ns.emplace_back(level, model->first);
      } else if (own->second != model->second &&
                 !(strict_ && strict_namespace(model->second) == std::optional<std::string_view>(own->second))) {
        return fail();
      }
    }
    if (n == "sectPr" && sections) {
      if (e.kind != XmlEventKind::Start || next_section >= sections->size()) return fail();
      const XmlEvent end = reader.skip_element();
      if (end.kind != XmlEventKind::End) return fail();
      out.append(fragment.substr(copied, e.begin - copied));
      out += (*sections)[next_section++];
      copied = end.end;
      continue;
    }
    if (n == "fldChar") {
      const std::string type = attr(e, "w:fldCharType");
      if (type == "begin") ++fields;
      else if (type == "end" && --fields < 0) return fail();
    }
    if (n.ends_with("RangeStart") || n.ends_with("RangeEnd") || n == "permStart" || n == "permEnd") {
      if (n != "commentRangeStart" && n != "commentRangeEnd") return fail();
    }
    std::string tag(fragment.substr(e.begin, e.end - e.begin));
    bool changed = !declare.empty();
    tag.insert(1 + e.name.size(), declare);
    auto set = [&](std::string_view name, const std::string& value) {
      auto t = with_attr(tag, name, value);
      if (!t) return false;
      tag = std::move(*t);
      changed = true;
      return true;
    };
    if ((n == "pStyle" || n == "rStyle" || n == "tblStyle") && !style_available(attr(e, "w:val"), 0)) return fail();
    // A list keeps the source's numbering where the model's pairs with it.
    if (n == "numId" && attr(e, "w:val") != "0") {
      if (!numbering_ || next_number_ >= numbering_->size() || !set("w:val", (*numbering_)[next_number_++]))
        return fail();
    }
    if (n == "docPr" && !set("id", std::to_string(next_drawing_++))) return fail();
    for (const XmlAttribute& at : all) {
      const std::string_view p = prefix_of(at.name);
      if (p.empty() || at.name.starts_with("xmlns")) continue;
      const auto ns = model_ns_.find(std::string(p));
      if (ns == model_ns_.end() || ns->second != kRelsNs) continue;
      auto id = rel_for(xml_unescape(at.value));
      if (!id || !set(at.name, *id)) return fail();
    }
    if (const auto id = attr_value(e, "w:id")) {
      std::unordered_map<std::string, std::string>* map = nullptr;
      bool ok = true;
      if (n == "footnoteReference") map = &foot_, ok = foot_ok_;
      else if (n == "endnoteReference") map = &end_, ok = end_ok_;
      else if (n == "commentRangeStart" || n == "commentRangeEnd" || n == "commentReference") map = &comment_, ok = comment_ok_;
      if (map) {
        const auto found = map->find(*id);
        if (!ok || found == map->end() || !set("w:id", found->second)) return fail();
      } else if (n == "bookmarkStart" || n == "bookmarkEnd") {
        // A bookmark the source has keeps its id, so that its other end, kept, still meets it.
        const auto name = model_marks_.bookmark_names.find(*id);
        if (name == model_marks_.bookmark_names.end()) return fail();
        auto& value = bookmark_[*id];
        if (value.empty()) {
          const auto own = source_marks_.bookmark_ids.find(name->second);
          value = own != source_marks_.bookmark_ids.end() ? own->second : std::to_string(next_id_++);
        }
        if (!set("w:id", value)) return fail();
      } else if (is_revision(n)) {
        if (!set("w:id", std::to_string(next_id_++))) return fail();
      }
    }
    if (changed) {
      out.append(fragment.substr(copied, e.begin - copied));
      out += tag;
      copied = e.end;
    }
  }
  if (reader.error() != XmlError::None || fields != 0) return fail();
  if (sections && next_section != sections->size()) return fail();
  out.append(fragment.substr(copied));
  if (!strict_) return out;
  auto strict = strict_text(out);
  if (!strict) return fail();
  return strict;
}

// The bookmark starts and ends of the source that the edited text written from the model in
// their place does not give back (Word's own, the reader's unread ones): they go back at the
// start and the end of that text, so that their other ends elsewhere still meet them.
std::optional<std::pair<std::string, std::string>> carried_bookmarks(std::string_view replaced,
                                                                      std::string_view written) {
  std::unordered_set<std::string> starts, ends;
  XmlReader model(written);
  for (XmlEvent e = model.next(); e.kind != XmlEventKind::Eof; e = model.next()) {
    if (e.kind != XmlEventKind::Empty && e.kind != XmlEventKind::Start) continue;
    if (lname(e.name) == "bookmarkStart") starts.insert(attr(e, "w:id"));
    else if (lname(e.name) == "bookmarkEnd") ends.insert(attr(e, "w:id"));
  }
  if (model.error() != XmlError::None) return std::nullopt;
  std::pair<std::string, std::string> out;
  XmlReader reader(replaced);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Empty) continue;
    const std::string_view tag = replaced.substr(e.begin, e.end - e.begin);
    if (lname(e.name) == "bookmarkStart" && !starts.contains(attr(e, "w:id"))) out.first += tag;
    else if (lname(e.name) == "bookmarkEnd" && !ends.contains(attr(e, "w:id"))) out.second += tag;
  }
  if (reader.error() != XmlError::None) return std::nullopt;
  return out;
}

// The edited text without the ends of bookmarks that cross its border in the source: a
// bookmark that starts in the replaced stretch and ends after it (or ends in it and
// started before) keeps its other end where it stands, so the model's own end of it, which
// closes it inside the edited text, is left out. Ids are the source's by now.
std::optional<std::string> without_crossing_ends(std::string_view replaced, std::string_view written) {
  std::unordered_map<std::string, bool> open_at_end, closed_first;  // id -> ...
  std::unordered_set<std::string> seen;
  XmlReader source(replaced);
  for (XmlEvent e = source.next(); e.kind != XmlEventKind::Eof; e = source.next()) {
    if (e.kind != XmlEventKind::Empty && e.kind != XmlEventKind::Start) continue;
    const std::string_view n = lname(e.name);
    if (n != "bookmarkStart" && n != "bookmarkEnd") continue;
    const std::string id = attr(e, "w:id");
    if (seen.insert(id).second) closed_first[id] = n == "bookmarkEnd";
    open_at_end[id] = n == "bookmarkStart";
  }
  if (source.error() != XmlError::None) return std::nullopt;
  std::string out;
  std::size_t copied = 0;
  XmlReader reader(written);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Empty) continue;
    const std::string_view n = lname(e.name);
    const std::string id = attr(e, "w:id");
    const bool drop = (n == "bookmarkEnd" && open_at_end[id]) || (n == "bookmarkStart" && closed_first[id]);
    if (!drop) continue;
    out.append(written.substr(copied, e.begin - copied));
    copied = e.end;
  }
  if (reader.error() != XmlError::None) return std::nullopt;
  out.append(written.substr(copied));
  return out;
}

// The edited text with the bookmarks carried for it inside its first and last paragraph
// (after the first one's properties, before the last one's end), where it begins or ends
// with one: beside them in the body they would stand as body children of their own.
std::string with_carried_inside(std::string_view written, const std::pair<std::string, std::string>& carried) {
  std::string out(written);
  if (!carried.second.empty() && out.ends_with("</w:p>")) out.insert(out.size() - 6, carried.second);
  else out += carried.second;
  std::size_t at = std::string::npos;
  XmlReader reader(out);
  const XmlEvent first = reader.next();
  if (!carried.first.empty() && first.kind == XmlEventKind::Start && first.begin == 0 && first.name == "w:p") {
    at = first.end;
    const XmlEvent next = reader.next();
    if (next.kind == XmlEventKind::Start && next.name == "w:pPr") {
      const XmlEvent end = reader.skip_element();
      at = end.kind == XmlEventKind::End ? end.end : std::string::npos;
    } else if (next.kind == XmlEventKind::Empty && next.name == "w:pPr") {
      at = next.end;
    }
  }
  if (at == std::string::npos) return carried.first + out;
  out.insert(at, carried.first);
  return out;
}

// How the fields of a stretch cross its borders: the ends in it of fields begun before it,
// and the fields begun in it that end after it; none when it does not read.
std::optional<std::pair<int, int>> field_borders(std::string_view text) {
  XmlReader reader(text);
  int closed = 0, open = 0;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if ((e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) || lname(e.name) != "fldChar") continue;
    const std::string type = attr(e, "w:fldCharType");
    if (type == "begin") ++open;
    else if (type == "end") open > 0 ? --open : ++closed;
  }
  if (reader.error() != XmlError::None) return std::nullopt;
  return std::pair{closed, open};
}

// How many contents lists (TOC fields) a stretch holds; none when it does not read.
std::optional<std::size_t> contents_fields(std::string_view text) {
  const auto is_contents = [](std::string_view instr) {
    const std::size_t at = instr.find_first_not_of(' ');
    return at != std::string_view::npos && instr.substr(at).starts_with("TOC") &&
           (instr.size() == at + 3 || instr[at + 3] == ' ' || instr[at + 3] == '\\');
  };
  XmlReader reader(text);
  std::size_t out = 0;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    const std::string_view n = lname(e.name);
    if (n == "fldSimple" && is_contents(attr(e, "w:instr"))) ++out;
    if (n == "instrText" && e.kind == XmlEventKind::Start) {
      const XmlEvent t = reader.next();
      if (t.kind == XmlEventKind::Text && is_contents(text.substr(t.begin, t.end - t.begin))) ++out;
    }
  }
  if (reader.error() != XmlError::None) return std::nullopt;
  return out;
}

// The section properties a stretch of the source carries, in order; none when a field
// runs out of it (its other end would be lost or doubled).
std::optional<std::vector<std::string>> source_sections(std::string_view text) {
  XmlReader reader(text);
  std::vector<std::string> out;
  int fields = 0;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    const std::string_view n = lname(e.name);
    if (n == "sectPr" && e.kind == XmlEventKind::Start) {
      const XmlEvent end = reader.skip_element();
      if (end.kind != XmlEventKind::End) return std::nullopt;
      out.emplace_back(text.substr(e.begin, end.end - e.begin));
    } else if (n == "sectPr") {
      out.emplace_back(text.substr(e.begin, e.end - e.begin));
    } else if (n == "fldChar") {
      const std::string type = attr(e, "w:fldCharType");
      if (type == "begin") ++fields;
      else if (type == "end" && --fields < 0) return std::nullopt;
    }
  }
  if (reader.error() != XmlError::None || fields != 0) return std::nullopt;
  return out;
}

// The list each paragraph of a paragraph style takes from the style, through what it is
// based on ("0": none); a style that says nothing of lists is not in it.
std::unordered_map<std::string, std::string> style_lists(std::string_view styles) {
  std::unordered_map<std::string, std::string> own, based;
  XmlReader reader(styles);
  std::string id;
  bool in_ppr = false;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    const std::string_view n = lname(e.name);
    if (e.kind == XmlEventKind::End) {
      if (n == "style") id.clear(), in_ppr = false;
      if (n == "pPr") in_ppr = false;
      continue;
    }
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    if (n == "style") {
      id = e.kind == XmlEventKind::Start && attr(e, "w:type") == "paragraph" ? attr(e, "w:styleId") : "";
    } else if (!id.empty() && n == "basedOn") {
      based[id] = attr(e, "w:val");
    } else if (!id.empty() && n == "pPr" && e.kind == XmlEventKind::Start) {
      in_ppr = true;
    } else if (!id.empty() && n == "pPrChange" && e.kind == XmlEventKind::Start) {
      if (reader.skip_element().kind != XmlEventKind::End) break;
    } else if (in_ppr && n == "numId") {
      own[id] = attr(e, "w:val");
    }
  }
  std::unordered_map<std::string, std::string> out;
  for (const auto& [style, _] : based) {
    std::string at = style;
    for (int depth = 0; depth < 10 && !at.empty(); ++depth) {
      if (const auto found = own.find(at); found != own.end()) {
        out[style] = found->second;
        break;
      }
      const auto up = based.find(at);
      at = up == based.end() ? "" : up->second;
    }
  }
  for (const auto& [style, list] : own) out.try_emplace(style, list);
  return out;
}

// The list of each numbered paragraph of a text, in order: its own, else its style's
// (`styles`, with `default_style` for a paragraph that names none). A paragraph whose list
// is "0" is not numbered. What a tracked change held before is not the paragraph's.
std::vector<std::string> numbered_paragraphs(std::string_view text,
                                             const std::unordered_map<std::string, std::string>& styles,
                                             const std::string& default_style) {
  std::vector<std::string> out;
  XmlReader reader(text);
  struct Open {
    std::string style, list;
    bool own = false, done = false;
  };
  std::vector<Open> paragraphs;
  const auto settle = [&](Open& p) {
    if (p.done) return;
    p.done = true;
    std::string list = p.list;
    if (!p.own) {
      const auto found = styles.find(p.style.empty() ? default_style : p.style);
      if (found != styles.end()) list = found->second;
    }
    if (!list.empty() && list != "0") out.push_back(list);
  };
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    const std::string_view n = lname(e.name);
    if (e.kind == XmlEventKind::End) {
      if (paragraphs.empty()) continue;
      if (n == "pPr") settle(paragraphs.back());
      if (n == "p") {
        settle(paragraphs.back());
        paragraphs.pop_back();
      }
      continue;
    }
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    if (n == "p" && prefix_of(e.name) == "w") {
      paragraphs.push_back({});
      if (e.kind == XmlEventKind::Empty) {
        settle(paragraphs.back());
        paragraphs.pop_back();
      }
    } else if (paragraphs.empty() || paragraphs.back().done) {
      continue;
    } else if (n == "pPrChange" || n == "rPr") {
      if (e.kind == XmlEventKind::Start && reader.skip_element().kind != XmlEventKind::End) break;
    } else if (n == "pStyle") {
      paragraphs.back().style = attr(e, "w:val");
    } else if (n == "numId") {
      paragraphs.back().list = attr(e, "w:val");
      paragraphs.back().own = true;
    } else if (n == "r" || n == "hyperlink" || n == "sdt" || n == "ins" || n == "del") {
      settle(paragraphs.back());
    }
  }
  return out;
}

// What of a body's bookmarks and comment ranges does not pair: ends without a start,
// starts without an end (by kind and id, counted), and bookmark names used twice. An id
// may serve again once its range has closed.
struct Unpaired {
  std::map<std::tuple<int, int, std::string>, int> ends;
  std::map<std::string, int> names;
};
std::optional<Unpaired> unpaired(std::string_view main) {
  XmlReader reader(main);
  Unpaired out;
  std::map<std::pair<int, std::string>, bool> open;
  std::unordered_set<std::string> names;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    const std::string_view n = lname(e.name);
    int kind = 0;
    bool start = false;
    if (n == "bookmarkStart") kind = 1, start = true;
    else if (n == "bookmarkEnd") kind = 1;
    else if (n == "commentRangeStart") kind = 2, start = true;
    else if (n == "commentRangeEnd") kind = 2;
    else continue;
    const std::string id = attr(e, "w:id");
    bool& is_open = open[{kind, id}];
    if (start) {
      if (is_open) ++out.ends[{kind, 1, id}];
      is_open = true;
      if (kind == 1 && !names.insert(attr(e, "w:name")).second) ++out.names[attr(e, "w:name")];
    } else if (is_open) {
      is_open = false;
    } else {
      ++out.ends[{kind, 2, id}];
    }
  }
  if (reader.error() != XmlError::None) return std::nullopt;
  for (const auto& [key, is_open] : open)
    if (is_open) ++out.ends[{key.first, 1, key.second}];
  return out;
}

// The saved body's bookmarks and comment ranges open and close in pairs, but for what
// the source itself left unpaired.
bool ranges_pair(std::string_view main, std::string_view source) {
  const auto now = unpaired(main);
  const auto before = unpaired(source);
  if (!now || !before) return false;
  const auto within = [](const auto& a, const auto& b) {
    for (const auto& [key, count] : a) {
      const auto own = b.find(key);
      if (own == b.end() || own->second < count) return false;
    }
    return true;
  };
  return within(now->ends, before->ends) && within(now->names, before->names);
}

// The model numbers each list its own way; its numbered paragraphs take, one for one and
// in order, the lists the source's paragraphs had (their own or their style's), so that
// the file's numbering goes on as it did. Where they do not number alike, none.
// An item added to or taken from a list that is one list in both goes on in the file's list.
void Splicer::pair_lists(std::string_view model, std::string_view source) {
  std::size_t count = 0;
  std::unordered_set<std::string> model_lists;
  XmlReader reader(model);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next())
    if ((e.kind == XmlEventKind::Empty || e.kind == XmlEventKind::Start) && lname(e.name) == "numId" &&
        attr(e, "w:val") != "0")
      ++count, model_lists.insert(attr(e, "w:val"));
  auto lists = numbered_paragraphs(source, style_lists_, default_style_);
  next_number_ = 0;
  numbering_.reset();
  const bool one_list = model_lists.size() == 1 && !lists.empty() &&
                        std::all_of(lists.begin(), lists.end(), [&](const std::string& l) { return l == lists[0]; });
  if (lists.size() == count) numbering_ = std::move(lists);
  else if (one_list) numbering_ = std::vector<std::string>(count, lists[0]);
}

bool Splicer::finish(std::string& main) {
  if (!added_styles_.empty()) {
    PackageEntry* styles = source_part(kStylesPart);
    if (!styles) return fail(), false;
    const auto close = root_close(styles->bytes);
    if (!close) return fail(), false;
    if (strict_) {
      auto strict = strict_text(added_styles_);
      if (!strict) return fail(), false;
      added_styles_ = std::move(*strict);
    }
    styles->bytes.insert(*close, added_styles_);
  }
  if (!added_rels_.empty()) {
    PackageEntry* rels = source_part(kMainRels);
    if (!rels) return fail(), false;
    const auto close = root_close(rels->bytes);
    if (!close) return fail(), false;
    rels->bytes.insert(*close, added_rels_);
  }
  return ranges_pair(main, source_.parts[source_.main].bytes);
}

// A source paragraph's own tag and properties around the model's content of it (`content`,
// under `model_style`), in the source's terms.
std::optional<std::string> Splicer::in_own_frame(std::string_view sp, std::string_view content, const std::string& model_style,
                                           const ModelLooks& looks, const std::optional<std::string>& props) {
  XmlReader source_p(sp);
  const XmlEvent st = source_p.next();
  if ((st.kind != XmlEventKind::Start && st.kind != XmlEventKind::Empty) || lname(st.name) != "p") return fail();
  std::string frame;
  if (st.kind == XmlEventKind::Empty) {
    frame = std::string(sp.substr(0, sp.size() - 2)) + ">" + props.value_or("");
  } else if (props) {
    // Its properties as they now are (see `changed_props`).
    const auto head = paragraph_head(sp);
    if (!head) return fail();
    frame = std::string(sp.substr(0, head->ppr_begin)) + *props;
  } else {
    frame = std::string(sp.substr(0, st.end));
    // A pretty-printed part has white space before the properties: they are the
    // paragraph's all the same.
    XmlEvent ppr = source_p.next();
    while (ppr.kind == XmlEventKind::Text && is_xml_space(sp.substr(ppr.begin, ppr.end - ppr.begin))) ppr = source_p.next();
    if (ppr.kind == XmlEventKind::Start && lname(ppr.name) == "pPr") {
      const XmlEvent end = source_p.skip_element();
      if (end.kind != XmlEventKind::End) return fail();
      frame.append(sp.substr(st.end, end.end - st.end));
    } else if (ppr.kind == XmlEventKind::Empty && lname(ppr.name) == "pPr") {
      frame.append(sp.substr(st.end, ppr.end - st.end));
    }
  }
  const auto dressed = with_run_looks(content, looks, model_style);
  if (!dressed) return fail();
  // Lists inside the paragraph (in a text box) pair with those of the source's content.
  pair_lists(*dressed, st.kind == XmlEventKind::Empty ? std::string_view() : sp.substr(frame.size()));
  auto written = mapped(*dressed, nullptr);
  if (!written) return fail();
  written = without_crossing_ends(sp, *written);
  if (!written) return fail();
  auto carried = carried_bookmarks(sp, *written);
  if (!carried) return fail();
  return frame + carried->first + *written + carried->second + "</" + std::string(st.name) + ">";
}

// A source paragraph written afresh from the model's (`model_p`), in the source's terms:
// its list the source's, its section properties and bookmarks kept.
std::optional<std::string> Splicer::rewritten(std::string_view sp, std::string_view model_p, const ModelLooks& looks) {
  auto sections = source_sections(sp);
  if (!sections) return fail();
  pair_lists(model_p, sp);
  const auto dressed = with_run_looks(model_p, looks, "");
  if (!dressed) return fail();
  auto written = mapped(*dressed, &*sections);
  if (!written) return fail();
  written = without_crossing_ends(sp, *written);
  if (!written) return fail();
  auto carried = carried_bookmarks(sp, *written);
  if (!carried) return fail();
  return with_carried_inside(*written, *carried);
}

// A list edited in some of its items: its paragraphs paired in order with the model's, one
// per item; an item that reads as it came keeps its paragraph, one whose text alone changed
// has it put in, one whose own properties read as they came keeps them around the model's
// content, and the rest are written from the model. What stands between them as it came.
std::optional<std::string> Splicer::list_items(const Block& list, std::string_view replaced, std::string_view written,
                                               const ModelLooks& looks) {
  const auto own = paragraphs_of(replaced);
  const auto theirs = paragraphs_of(written);
  if (!own || !theirs || own->size() != theirs->size() || own->size() != list.items.size()) return fail();
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < own->size(); ++i) {
    const auto [begin, end] = (*own)[i];
    const std::string_view sp = replaced.substr(begin, end - begin);
    const std::string_view mp = written.substr((*theirs)[i].first, (*theirs)[i].second - (*theirs)[i].first);
    const std::uint32_t state = list.items[i].sourceState;
    std::optional<std::string> paragraph;
    if (state == 1) {
      paragraph = std::string(sp);
    } else if (state == 2 || state == 3) {
      const auto content = paragraph_content(mp);
      if (!content) return fail();
      if (state == 2) paragraph = source_text_edited(sp, content->first, next_id_);
      if (!paragraph) paragraph = in_own_frame(sp, content->first, content->second, looks);
    } else {
      paragraph = rewritten(sp, mp, looks);
    }
    if (!paragraph) return fail();
    out.append(replaced.substr(copied, begin - copied));
    out += *paragraph;
    copied = end;
  }
  out.append(replaced.substr(copied));
  return out;
}

std::optional<std::string> Splicer::run(const std::vector<BlockSpan>& spans) {
  const std::string main = source_.parts[source_.main].bytes;
  const auto children = source_body_children(main);
  const PackageEntry* model_main = model_part("word/document.xml");
  if (!children || children->empty() || !model_main || spans.size() != doc_.blocks.size() + 1) return fail();
  // An edited section in columns whose blocks still name their own children goes by
  // those blocks, so that an edit in one of them rewrites only that one.
  std::vector<Block> flat_blocks;
  std::vector<BlockSpan> flat_spans;
  std::vector<bool> flat_read;
  std::vector<std::size_t> zone;  // 0 outside columns, else the columns block's index plus one
  const std::vector<bool> as_read = live_blocks_as_read(doc_);
  for (std::size_t i = 0; i < doc_.blocks.size(); ++i) {
    const Block& b = doc_.blocks[i];
    const bool stamped_inside = std::any_of(b.blocks.begin(), b.blocks.end(), [](const Block& x) { return x.sourceTo != 0; });
    if (b.kind == "columns" && b.sourceTo == 0 && stamped_inside && spans[i].clean && !spans[i].inner.empty() &&
        spans[i].inner.size() == b.blocks.size()) {
      for (std::size_t k = 0; k < b.blocks.size(); ++k) {
        flat_blocks.push_back(b.blocks[k]);
        flat_spans.push_back(spans[i].inner[k]);
        flat_read.push_back(as_read[i]);
        zone.push_back(i + 1);
      }
      continue;
    }
    flat_blocks.push_back(b);
    flat_spans.push_back(spans[i]);
    flat_spans.back().end = BlockSpan::kNoEnd;
    flat_read.push_back(as_read[i]);
    zone.push_back(0);
  }
  flat_spans.push_back(spans.back());
  // A contents or reference list whose headings or citations changed is written afresh.
  auto pieces = plan(flat_blocks, *children, main, flat_read);
  if (!pieces || !prepare(model_main->bytes)) return fail();
  joined_where_unclean(*pieces, flat_spans);
  // What the model wrote between a section's columns and what stands around them (the
  // section's breaks) is no block's: a stretch written from the model stays on one side.
  for (const Piece& piece : *pieces)
    for (std::size_t k = piece.first; piece.kind != Piece::Source && k < piece.last; ++k)
      if (zone[k] != zone[piece.first]) return fail();
  const std::string_view model = model_main->bytes;
  const PackageEntry* model_styles = model_part(kStylesPart);
  const ModelLooks looks(model_styles ? std::string_view(model_styles->bytes) : std::string_view());
  const auto pos = [&](std::size_t k) { return k < children->size() ? (*children)[k].begin : children->back().end; };

  // The model's text of blocks `k` to `last`, where nothing of other blocks runs into it.
  const auto model_text = [&](std::size_t k, std::size_t last) -> std::optional<std::string_view> {
    const BlockSpan& a = flat_spans[k];
    const BlockSpan& b = flat_spans[last];
    // Inside columns a block's text ends where its own does.
    const std::size_t end = last > k && flat_spans[last - 1].end != BlockSpan::kNoEnd ? flat_spans[last - 1].end : b.begin;
    if (!a.clean || !b.clean || end < a.begin || end > model.size()) return std::nullopt;
    return model.substr(a.begin, end - a.begin);
  };

  std::string out(main.substr(0, pos(0)));
  for (Piece piece : *pieces) {
    if (piece.kind == Piece::Source) {
      out.append(main, pos(piece.from), pos(piece.to) - pos(piece.from));
      continue;
    }
    if (piece.kind == Piece::Text) {
      // The source's paragraphs, each with its text put in, paired in order with the model's;
      // what stands around them (a table's rows and cells, drawings the reader took out of a
      // paragraph) as it came. Else the blocks are written from the model.
      const std::string_view replaced(main.data() + pos(piece.from), pos(piece.to) - pos(piece.from));
      const auto written = model_text(piece.first, piece.last);
      const auto own = paragraphs_of(replaced);
      auto theirs = written ? paragraphs_of(*written) : std::nullopt;
      // What the reader took out of a paragraph as blocks of their own (a page break, a
      // picture), unedited, stays in the file's paragraph; the model writes each as a
      // paragraph apart, which then pairs with nothing of the file's.
      if (own && theirs && theirs->size() > own->size()) {
        const std::size_t base = flat_spans[piece.first].begin;
        std::vector<std::pair<std::size_t, std::size_t>> unedited;  // the model's text of those blocks
        for (std::size_t k = piece.first; k < piece.last; ++k) {
          if (flat_blocks[k].sourceLooks) continue;
          const std::size_t from = flat_spans[k].begin;
          const std::size_t to = flat_spans[k].end != BlockSpan::kNoEnd ? flat_spans[k].end : flat_spans[k + 1].begin;
          if (from >= base && to >= from) unedited.emplace_back(from - base, to - base);
        }
        auto left = *theirs;
        std::erase_if(left, [&](const std::pair<std::size_t, std::size_t>& r) {
          return std::any_of(unedited.begin(), unedited.end(), [&](const auto& u) { return r.first >= u.first && r.second <= u.second; });
        });
        if (left.size() == own->size()) theirs = std::move(left);
      }
      std::string edited;
      bool whole = own && theirs && own->size() == theirs->size() && !own->empty();
      if (!whole)
        block_why(piece.first, own && theirs && own->size() != theirs->size()
                                   ? "its paragraphs and the model's do not pair one to one"
                                   : "its paragraphs do not read");
      std::size_t copied = 0;
      for (std::size_t i = 0; whole && i < own->size(); ++i) {
        const auto [begin, end] = (*own)[i];
        const auto content = paragraph_content(written->substr((*theirs)[i].first, (*theirs)[i].second - (*theirs)[i].first));
        const char* why = "the model's paragraph does not read";
        auto paragraph = content ? source_text_edited(replaced.substr(begin, end - begin), content->first, next_id_, &why)
                                 : std::nullopt;
        if (!paragraph) {
          block_why(piece.first, why);
          whole = false;
          break;
        }
        edited.append(replaced.substr(copied, begin - copied));
        edited += *paragraph;
        copied = end;
      }
      if (whole) {
        out += edited;
        out.append(replaced.substr(copied));
        continue;
      }
      piece.kind = Piece::Model;
    }
    if (piece.kind == Piece::Items) {
      // Where the items do not pair with the paragraphs, the list is written from the model.
      const std::string_view replaced(main.data() + pos(piece.from), pos(piece.to) - pos(piece.from));
      const auto written = model_text(piece.first, piece.last);
      const auto gave_up = gave_up_at;
      if (auto list = written ? list_items(flat_blocks[piece.first], replaced, *written, looks) : std::nullopt) {
        out += *list;
        continue;
      }
      gave_up_at = gave_up;
      piece.kind = Piece::Model;
    }
    // A paragraph whose own properties changed: the file's properties with just those changed,
    // else it is written from the model.
    std::optional<std::string> props;
    if (piece.kind == Piece::Frame && flat_blocks[piece.first].sourceProps) {
      props = changed_props(piece, flat_blocks[piece.first], model_text(piece.first, piece.first + 1));
      if (!props) {
        block_why(piece.first, "its own properties changed beyond what the file's can take");
        piece.kind = Piece::Model;
      }
    }
    const auto written_text = model_text(piece.first, piece.kind == Piece::Frame ? piece.first + 1 : piece.last);
    if (!written_text) return fail();
    const std::string_view text = *written_text;
    const std::string_view replaced(main.data() + pos(piece.from), pos(piece.to) - pos(piece.from));
    if (piece.kind == Piece::Model) {
      for (std::size_t k = piece.first; k < piece.last; ++k)
        if (flat_blocks[k].sourceTo == 0) block_why(k, "the page names no source for it");
      auto sections = source_sections(replaced);
      if (!sections) return fail();
      pair_lists(text, replaced);
      const auto dressed = with_run_looks(text, looks, "");
      if (!dressed) return fail();
      auto written = mapped(*dressed, &*sections);
      if (!written) return fail();
      // A contents list of the file's that the model's text no longer holds (its blocks
      // stand apart from the children they came from) would be lost.
      const auto own_contents = contents_fields(replaced);
      const auto their_contents = contents_fields(*written);
      if (!own_contents || !their_contents || *their_contents < *own_contents) return fail();
      written = without_crossing_ends(replaced, *written);
      if (!written) return fail();
      auto carried = carried_bookmarks(replaced, *written);
      if (!carried) return fail();
      out += with_carried_inside(*written, *carried);
      continue;
    }
    // A paragraph whose own properties are as they came: the source's tag and
    // properties around the model's content.
    const auto paragraph = paragraph_content(text);
    if (!paragraph) return fail();
    const std::string_view content = paragraph->first;
    const std::string& model_style = paragraph->second;
    const auto framed = framed_child(main, *children, piece.from, piece.to);
    if (!framed) return fail();
    const std::size_t at = *framed;
    const std::string_view sp(main.data() + (*children)[at].begin, (*children)[at].end - (*children)[at].begin);
    const auto head = paragraph_head(sp);
    if (!head) return fail();
    // Only text changed, in runs whose looks did not: the paragraph is its own source with
    // that text put in, and nothing else of it changes.
    std::optional<std::string> edited;
    if (flat_blocks[piece.first].sourceLooks) {
      const char* why = "";
      edited = source_text_edited(sp, content, next_id_, &why);
      if (!edited) block_why(piece.first, why);
      // Its properties as they now are, before the file's content with the text put in.
      else if (props) *edited = with_props(sp, *head, *props, *edited);
    } else {
      block_why(piece.first, "its runs' looks changed");
    }
    if (!edited) edited = in_own_frame(sp, content, model_style, looks, props);
    if (!edited) return fail();
    // A field running on past the paragraph (a contents list's) keeps its far end where it
    // stands only if the paragraph still opens or closes it as it did.
    const auto borders = field_borders(sp);
    if (!borders || borders != field_borders(*edited)) return fail();
    // What stands beside the paragraph in its range (markers, bare paragraphs) as it came.
    out.append(main, pos(piece.from), (*children)[at].begin - pos(piece.from));
    out += *edited;
    out.append(main, (*children)[at].end, pos(piece.to) - (*children)[at].end);
  }
  const std::size_t tail = pieces->back().to;
  out.append(main, pos(tail), std::string::npos);
  if (!finish(out)) return fail();
  return out;
}

}  // namespace

std::optional<std::vector<PackageEntry>> spliced_package_entries(const Document& doc, std::string_view export_time,
                                                                 const std::vector<PackageEntry>& model,
                                                                 const std::vector<BlockSpan>& spans) {
  // With no blocks there is nothing to splice between.
  if (doc.blocks.empty()) return std::nullopt;
  auto source = decoded_source(doc);
  if (!source) return std::nullopt;
  // The faces the file named before the edit, in any part: a face it named but left out
  // of its font table stays out, as Word had it.
  std::vector<std::string_view> before;
  for (const auto& p : source->parts)
    if (p.name != "word/fontTable.xml" && p.name.starts_with("word/") && p.name.ends_with(".xml")) before.push_back(p.bytes);
  const std::vector<std::string> named_before = faces_named(before);
  Splicer splicer(doc, *source, model);
  auto main = splicer.run(spans);
  if (!main) {
    // Why an edited file went back written from the model, for measuring the splice.
    if (const char* why = std::getenv("TAVLEN_DOCX_SPLICE_WHY"); why && std::string_view(why) == "1")
      std::fprintf(stderr, "docx splice: written from the model (source_splice.cpp:%u)\n",
                   static_cast<unsigned>(splicer.gave_up_at));
    return std::nullopt;
  }
  source->parts[source->main].bytes = std::move(*main);
  // A face the edited blocks brought in joins the file's own font table.
  for (auto& table : source->parts) {
    if (table.name != "word/fontTable.xml") continue;
    std::vector<std::string_view> texts;
    for (const auto& p : source->parts)
      if (&p != &table && p.name.starts_with("word/") && p.name.ends_with(".xml")) texts.push_back(p.bytes);
    std::vector<std::string> brought = faces_named(texts);
    std::erase_if(brought, [&](const std::string& face) {
      return std::find(named_before.begin(), named_before.end(), face) != named_before.end();
    });
    if (brought.empty()) break;
    if (auto grown = extended_font_table(table.bytes, brought, doc.fontClasses)) table.bytes = std::move(*grown);
    break;
  }
  return finished_source_package(doc, export_time, std::move(*source), splicer.added_types);
}

}  // namespace quelt::docx

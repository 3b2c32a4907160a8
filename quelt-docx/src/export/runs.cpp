/*
 * Turns runs into WordprocessingML text. `write_runs` walks the runs of one paragraph in order,
 * opening and closing the fields, content controls and bookmarks that span several of them, and
 * hands each run that is not a picture to `write_run`, which picks one form for it by a fixed
 * order of tests. Field forms go through `tracked_field` and plain text through `text_run`; both
 * take the wrapping tags of a tracked change from `tracked_mark`. A paragraph mark's change is
 * only left in place between two control characters, so `settle_paragraph_marks` has to go over
 * the assembled text before that text is valid XML. `write_runs` also changes shared state: it
 * claims bookmark numbers and adds relationships as it goes.
 */
#include "export/runs.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "cite/cite.hpp"
#include "colour/colour.hpp"
#include "export/pictures.hpp"
#include "export/verify.hpp"
#include "fields/fields.hpp"
#include "export/state.hpp"
#include "keep/keep.hpp"
#include "model/value_texts.hpp"
#include "model/values.hpp"
#include "xml/attributes.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// An unsigned 32-bit decimal number, one leading "+" allowed.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after every digit, so the 64-bit value never comes near overflowing however long the
    // text is: "4294967295" is taken, "4294967296" is refused at its last digit.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The five-run complex field around a shown text; `props` goes into every run.
std::string complex_field(std::string_view props, std::string_view instruction, std::string_view shown) {
  std::string out;
  // Only a size hint: the properties are written five times, once for each run, and the 300 covers
  // the fixed tags.
  out.reserve(props.size() * 5 + instruction.size() + shown.size() + 300);
  XmlWriter x(out);
  auto field_char = [&](std::string_view type) {
    x.start("w:r");
    x.raw(props);
    x.empty("w:fldChar", {{"w:fldCharType", type}});
    x.end("w:r");
  };
  auto text = [&](std::string_view element, std::string_view text, bool instruction) {
    x.start("w:r");
    x.raw(props);
    x.start(element, {{"xml:space", "preserve"}});
    if (instruction) x.instruction(text);
    else x.text(text);
    x.end(element);
    x.end("w:r");
  };
  field_char("begin");
  text("w:instrText", instruction, true);
  field_char("separate");
  text("w:t", shown, false);
  field_char("end");
  return out;
}

// Unicode white space, as UTF-8.
std::size_t white_space_length(std::string_view s, std::size_t i) {
  // Gives the length in bytes of the white space starting at `i`, or 0 when there is none. `next`
  // reads 0 past the end, so a sequence cut off by the end of the text never matches.
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  auto next = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
  if (c == 0xC2 && (next(1) == 0x85 || next(1) == 0xA0)) return 2;
  if (c == 0xE1 && next(1) == 0x9A && next(2) == 0x80) return 3;  // U+1680
  if (c == 0xE2 && next(1) == 0x80 &&
      ((next(2) >= 0x80 && next(2) <= 0x8A) || next(2) == 0xA8 || next(2) == 0xA9 || next(2) == 0xAF))
    return 3;                                                    // U+2000..200A, 2028, 2029, 202F
  if (c == 0xE2 && next(1) == 0x81 && next(2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && next(1) == 0x80 && next(2) == 0x80) return 3;  // U+3000
  return 0;
}

std::string_view trim_white(std::string_view s) {
  while (!s.empty()) {
    std::size_t n = white_space_length(s, 0);
    if (n == 0) break;
    s.remove_prefix(n);
  }
  // Trailing: step back over complete white-space sequences.
  for (;;) {
    bool cut = false;
    // The length found has to equal the length tried, so that only a whole sequence ending the
    // text is cut. For "x" and U+00A0 (C2 A0), length 1 sees A0 alone and finds nothing, length 2
    // matches and both bytes go.
    for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len)
      if (white_space_length(s, s.size() - len) == len) {
        s.remove_suffix(len);
        cut = true;
        break;
      }
    if (!cut) return s;
  }
}

std::string without_white_space(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = white_space_length(s, i);
    if (n) {
      i += n;
    } else {
      // Bytes of other characters are copied one at a time. That cannot split a character wrongly,
      // since UTF-8 continuation bytes (80 to BF) never match the first byte of a white-space
      // sequence.
      out += s[i++];
    }
  }
  return out;
}

// The caller joins this data into the XML as it stands, so the alphabet matters: none of the
// characters let through can open a tag or a reference. Empty data and more than 200000 characters
// are refused, counted after white space has been taken out.
bool is_clean_base64(std::string_view data) {
  if (data.empty() || data.size() > 200000) return false;
  for (unsigned char c : data) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
              c == '=';
    if (!ok) return false;
  }
  return true;
}

// "f:3" becomes a footnote reference with id 3; any other prefix gives an endnote reference. The
// number is written from its parsed value, so "+3" also gives 3. Without a valid number the result
// is empty and the run leaves nothing in the document.
std::string note_reference(std::string_view note_id) {
  std::size_t colon = note_id.find(':');
  bool foot = note_id.substr(0, colon) == "f";
  auto number = parse_u32(note_id.substr(colon + 1));
  if (!number) return {};
  std::string out;
  XmlWriter x(out);
  x.start("w:r");
  x.start("w:rPr");
  x.empty("w:rStyle", {{"w:val", foot ? "FootnoteReference" : "EndnoteReference"}});
  x.end("w:rPr");
  x.empty(foot ? "w:footnoteReference" : "w:endnoteReference", {{"w:id", std::to_string(*number)}});
  x.end("w:r");
  return out;
}

std::string citation_field(const Run& run, std::string_view props) {
  std::string data;
  std::string cleaned = without_white_space(run.citeData);
  // The data goes along only when it passes the base64 check and the instruction is one that takes
  // it; otherwise the citation is still written as a field, without its data.
  if (is_clean_base64(cleaned) && is_endnote_cite_field(run.cite)) {
    // The data sits in a second complete field of its own, nested in the outer one between its
    // instruction and its "separate" mark. It has a begin and an end but no result, so it shows
    // nothing.
    data = "<w:r><w:fldChar w:fldCharType=\"begin\"><w:fldData xml:space=\"preserve\">" + cleaned +
           "</w:fldData></w:fldChar></w:r><w:r><w:instrText xml:space=\"preserve\"> ADDIN EN.CITE.DATA "
           "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  }
  std::string out;
  XmlWriter x(out);
  x.raw("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> ");
  x.text(run.cite);
  x.raw(" </w:instrText></w:r>");
  x.raw(data);
  x.raw("<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>");
  x.start("w:r");
  // Unlike in `complex_field`, the run properties go only into the run with the shown text.
  x.raw(props);
  x.start("w:t", {{"xml:space", "preserve"}});
  x.text(run.text);
  x.end("w:t");
  x.end("w:r");
  x.raw(kFieldEnd);
  return out;
}

// A kind not listed here gives no keyword. `write_run` then writes nothing for the run and
// `writes_change_mark` answers false, so both follow a new entry in this list by themselves.
std::optional<std::string_view> simple_field_keyword(std::string_view field) {
  if (field == "page") return "PAGE";
  if (field == "pages") return "NUMPAGES";
  if (field == "title") return "TITLE";
  if (field == "author") return "AUTHOR";
  if (field == "date") return "DATE";
  if (field == "heading") return "STYLEREF \"Heading 1\"";
  return std::nullopt;
}

// The instruction a header's or footer's field was read from, when it still names the field
// of its kind and the field check keeps it; else "" (the kind's own keyword serves).
std::string own_field_instruction(const Run& run) {
  if (run.fldCode.empty()) return {};
  const FieldCheck check = check_field_instruction(run.fldCode);
  if (check.verdict != FieldCheck::Verdict::Keep) return {};
  const std::string_view code = check.instruction;
  // The field's name is what stands before the first blank, tab or quote, upper-cased for the
  // comparison: "page \* MERGEFORMAT" gives "PAGE". With none of these in the code, the search
  // result is cut to the code's length and the whole code is the name.
  std::string word(code.substr(0, std::min(code.find_first_of(" \t\""), code.size())));
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // One kind may have several words. A "pages" field read as SECTIONPAGES keeps its own
  // instruction here, where the kind's keyword alone would turn it into NUMPAGES.
  static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
      {"page", "PAGE"},   {"pages", "NUMPAGES"}, {"pages", "SECTIONPAGES"}, {"date", "DATE"},
      {"date", "TIME"},   {"author", "AUTHOR"},  {"title", "TITLE"},        {"heading", "STYLEREF"}};
  for (const auto& [field, keyword] : kWords)
    if (field == run.field && keyword == word) return std::string(code);
  return {};
}

// The run's tracked change as the writer puts it around the run: the wrapping element
// (w:ins, w:del, w:moveFrom or w:moveTo) and, for the first and last run of a named move,
// the start and end of its range.
struct TrackedMark {
  // Without the "w:" prefix.
  std::string element;
  // True for moveFrom as well as del: the text of both is written as deleted text.
  bool deletion = false;
  std::string open, close;              // the element's tags
  std::string range_start, range_end;  // empty unless the run opens or closes its move's range
};

std::optional<TrackedMark> tracked_mark(const Run& run) {
  auto parts = split_text(run.change, kChangeFieldSeparator);
  // Four parts are a plain change, six add the number and name of a move's range, seven add the
  // flag for its ends. Any other count means no change, and callers write the run unwrapped.
  if (parts.size() != 4 && parts.size() != 6 && parts.size() != 7) return std::nullopt;
  const std::string_view kind = parts[0];
  TrackedMark mark;
  // An unknown kind is written as an insertion, so its text stays in the document.
  mark.element = kind == "del" || kind == "moveFrom" || kind == "moveTo" ? std::string(kind) : "ins";
  mark.deletion = kind == "del" || kind == "moveFrom";
  const std::string element = "w:" + mark.element;
  XmlWriter(mark.open).start(element, {{"w:id", parts[1]}, {"w:author", parts[2]}, {"w:date", parts[3]}});
  XmlWriter(mark.close).end(element);
  // For the parts moveFrom, 12, author, date, 40, "m1" and "<", the run's own element gets id 12
  // and a moveFromRangeStart with id 40 and name "m1" goes before it. The flag "<>" sets both ends
  // on one run. With six parts the run lies inside the range and carries neither end.
  if (parts.size() == 7 && mark.element.starts_with("move")) {
    if (parts[6].find('<') != std::string_view::npos)
      XmlWriter(mark.range_start)
          .empty(element + "RangeStart",
                 {{"w:id", parts[4]}, {"w:author", parts[2]}, {"w:date", parts[3]}, {"w:name", parts[5]}});
    if (parts[6].find('>') != std::string_view::npos)
      XmlWriter(mark.range_end).empty(element + "RangeEnd", {{"w:id", parts[4]}});
  }
  return mark;
}

// A field's runs under the run's tracked insertion or deletion, if it has one: a deleted
// field's texts become deleted texts, or Word shows the field as standing.
std::string tracked_field(const Run& run, std::string runs) {
  auto mark = tracked_mark(run);
  if (!mark) return runs;
  if (mark->deletion) {
    auto swap = [&runs](std::string_view from, std::string_view to) {
      // The search goes on behind the text just put in, so nothing is replaced twice.
      for (std::size_t at = runs.find(from); at != std::string::npos; at = runs.find(from, at + to.size()))
        runs.replace(at, from.size(), to);
    };
    // Opening tags are matched together with their xml:space attribute, while closing tags are
    // matched alone. The runs passed in must therefore write that attribute first on every w:t and
    // w:instrText, or an opening tag would no longer agree with its closing tag.
    swap("<w:t xml:space=", "<w:delText xml:space=");
    swap("</w:t>", "</w:delText>");
    swap("<w:instrText xml:space=", "<w:delInstrText xml:space=");
    swap("</w:instrText>", "</w:delInstrText>");
  }
  return mark->range_start + mark->open + runs + mark->close + mark->range_end;
}

// Builds from the inside out: the run, the tracked change, the link, the ends of a move's range,
// then the comment marks. Each step wraps what the step before it left in `inner`, so their order
// decides the nesting.
std::string text_run(const Run& run, std::string_view props, std::optional<std::string_view> hyperlink_id) {
  const auto mark = tracked_mark(run);

  std::string inner = "<w:r>";
  inner += props;
  inner += write_text_with_tabs(run.text, mark && mark->deletion ? "delText" : "t");
  inner += "</w:r>";
  if (mark) inner = mark->open + inner + mark->close;
  // The change goes inside the link: a w:del or w:ins holds runs, never a link, and a
  // reader drops a link it finds there, text and all.
  if (hyperlink_id) {
    std::string link;
    XmlWriter x(link);
    // A leading "#" is not part of the bookmark's name and is taken off: "#intro" gives the anchor
    // "intro". Anything else is taken as a relationship id. `link_reference` returns both forms.
    if (hyperlink_id->starts_with('#')) x.start("w:hyperlink", {{"w:anchor", hyperlink_id->substr(1)}, {"w:history", "1"}});
    else x.start("w:hyperlink", {{"r:id", *hyperlink_id}});
    x.raw(inner);
    x.end("w:hyperlink");
    inner = std::move(link);
  }
  if (mark) inner = mark->range_start + inner + mark->range_end;

  std::string starts, ends;
  XmlWriter s(starts), e(ends);
  for (const auto& entry : run.comments) {
    // Entries without a leading "<" or ">" are passed over. Starts and ends are collected apart,
    // so a run with "<2" and ">2" comes out as start 2, the text, end 2, whatever order the
    // entries have.
    if (entry.empty() || (entry[0] != '<' && entry[0] != '>')) continue;
    const std::string_view number = std::string_view(entry).substr(1);
    if (entry[0] == '<') {
      s.empty("w:commentRangeStart", {{"w:id", number}});
    } else {
      e.empty("w:commentRangeEnd", {{"w:id", number}});
      // The range end alone shows no comment: the reference run right behind it is what ties the
      // comment to this place.
      e.start("w:r");
      e.start("w:rPr");
      e.empty("w:rStyle", {{"w:val", "CommentReference"}});
      e.end("w:rPr");
      e.empty("w:commentReference", {{"w:id", number}});
      e.end("w:r");
    }
  }
  return starts + inner + ends;
}

}  // namespace

std::string paragraph_mark(const Run& run) {
  auto mark = tracked_mark(run);
  if (!mark) return {};
  std::string element = mark->open;
  // The opening tag ends in ">", so a slash put before its last character makes it an empty
  // element: a w:ins tag becomes a self-closed w:ins. Inside mark properties the change stands as
  // such an empty element and wraps nothing.
  element.insert(element.size() - 1, "/");
  return kParagraphMarkOpen + element + kParagraphMarkClose;
}

// Each mark is first cut out of the text and only then looked up and put back in its paragraph, so
// one that finds no place is already gone. `moved` is told of the removal and of the insertion
// separately, each with positions as they are at that moment; a listener has to apply them in the
// order they come.
void settle_paragraph_marks(std::string& xml,
                            const std::function<void(std::size_t at, std::size_t removed, std::size_t added)>& moved) {
  const auto tell = [&](std::size_t at, std::size_t removed, std::size_t added) {
    if (moved) moved(at, removed, added);
  };
  if (xml.find(kParagraphMarkOpen) == std::string::npos) return;
  // From the last mark back: what is put in before a mark moves only the marks after it.
  for (std::size_t from = xml.size(); from > 0;) {
    const std::size_t open = xml.rfind(kParagraphMarkOpen, from - 1);
    if (open == std::string::npos) break;
    const std::size_t close = xml.find(kParagraphMarkClose, open);
    if (close == std::string::npos) {
      // An opening character without its closing one is taken out alone and the text behind it
      // stays. XML 1.0 does not allow the character, so it cannot be left standing.
      xml.erase(open, 1);
      tell(open, 1, 0);
      from = open;
      continue;
    }
    std::string element = xml.substr(open + 1, close - open - 1);
    xml.erase(open, close + 1 - open);
    tell(open, close + 1 - open, 0);
    from = open;
    // The paragraph the mark stands in: its start, past the paragraphs of text boxes before it.
    std::optional<std::size_t> start;
    // Walking backwards, every closing tag passed means one opening tag that belongs to an already
    // finished paragraph. With a finished text-box paragraph between the outer start and the mark,
    // depth goes to 1 at its end, back to 0 at its start, and the next start found is the outer
    // one.
    int depth = 0;
    for (std::size_t i = open; i-- > 0;) {
      if (xml[i] != '<') continue;
      // Six characters are enough for the longest tag compared. The ">" or blank after "<w:p"
      // keeps w:pPr and other longer names from counting as paragraphs.
      const std::string_view at = std::string_view(xml).substr(i, 6);
      if (at == "</w:p>") {
        ++depth;
      } else if (at.starts_with("<w:p>") || at.starts_with("<w:p ")) {
        if (depth == 0) {
          start = i;
          break;
        }
        --depth;
      }
    }
    if (!start) continue;
    const std::size_t body = xml.find('>', *start) + 1;
    std::string insert;
    std::size_t point = body;
    if (xml.compare(body, 7, "<w:pPr>") == 0) {
      const std::size_t props = body + 7;
      // The w:rPr has to come before a w:sectPr or w:pPrChange, so the earliest of these and the
      // closing tag is the limit. The limit also keeps a w:rPr further on, one inside the
      // w:pPrChange or in the paragraph's runs, from being taken for the mark's own.
      std::size_t stop = xml.find("</w:pPr>", props);
      for (std::string_view later : {"<w:sectPr", "<w:pPrChange"})
        stop = std::min(stop, xml.find(later, props));
      const std::size_t rpr = xml.find("<w:rPr>", props);
      if (rpr != std::string::npos && rpr < stop) {
        // Marks are handled from the last to the first, and each goes in at the front, so two
        // marks of one paragraph end up in the order they were written.
        point = rpr + 7;  // the marks come first in the mark's w:rPr
        insert = element;
      } else {
        point = stop;
        insert = "<w:rPr>" + element + "</w:rPr>";
      }
    } else {
      insert = "<w:pPr><w:rPr>" + element + "</w:rPr></w:pPr>";
    }
    // The place must lie before the spot the mark was taken from. If the properties have no end,
    // or end behind that spot, the mark is dropped.
    if (point == std::string::npos || point > open) continue;
    xml.insert(point, insert);
    tell(point, 0, insert.size());
    // The insertion pushed everything behind `point` along, earlier marks of the same paragraph
    // included. Going on from the old position could miss one of those, so the search start moves
    // by the same amount.
    from = open + insert.size();
  }
}

// Mirrors the branches of `write_run` that return without `tracked_field` or `text_run`. A branch
// added there that leaves the change out needs its case here too, or the two disagree about the
// same run.
bool writes_change_mark(const Run& run) {
  if (run.paraMark) return false;
  if (run.br || run.noteId.find(':') != std::string::npos || run.picture) return false;
  if (!run.omml.empty() || !run.math.empty()) return false;
  return run.field.empty() || simple_field_keyword(run.field).has_value();
}

// The order of the tests is the order of precedence: a run with both `br` and text is written as a
// break only. Paragraph marks, breaks and note references return before the run properties are
// built and carry none.
std::string write_run(const DocxExportState& state, const Run& run, std::optional<std::string_view> hyperlink_id) {
  if (run.paraMark) return paragraph_mark(run);
  if (run.br) return "<w:r><w:br/></w:r>";
  if (run.noteId.find(':') != std::string::npos) return note_reference(run.noteId);

  std::string props = write_run_properties(state, run);
  if (!run.xref.empty())
    if (auto instruction = xref_field_instruction(state, run))
      return tracked_field(run, complex_field(props, *instruction, run.text));
  if (run.cite.starts_with("ADDIN ")) return tracked_field(run, citation_field(run, props));
  if (!run.field.empty()) {
    auto keyword = simple_field_keyword(run.field);
    if (!keyword) return {};
    // A field without a stored result shows "1" until it is updated. A "page" run with no text and
    // no instruction of its own gives the instruction " PAGE " and the result "1".
    const std::string_view shown = run.text.empty() ? std::string_view("1") : std::string_view(run.text);
    const std::string own = own_field_instruction(run);
    return tracked_field(run, complex_field(props, " " + (own.empty() ? std::string(*keyword) : own) + " ", shown));
  }
  if (!run.omml.empty() || !run.math.empty()) {
    // Trimmed first because `is_omml_fragment` wants the element's tags at the very start and end.
    // An equation that passes is written as it came; one that fails is replaced by a plain run
    // with the text of `math`. Neither takes the run properties.
    std::string_view omml = trim_white(run.omml);
    if (is_omml_fragment(omml)) return std::string(omml);
    std::string out;
    XmlWriter x(out);
    x.start("w:r");
    x.start("w:t", {{"xml:space", "preserve"}});
    x.text(run.math);
    x.end("w:t");
    x.end("w:r");
    return out;
  }
  return text_run(run, props, hyperlink_id);
}

namespace {

// The w:name of a form field's settings; empty when it has none.
std::string form_field_name(std::string_view data) {
  constexpr std::string_view kName = "<w:name w:val=\"";
  // Finds the name only in this exact spelling, with w:val directly after the element name. A
  // value without its closing quote counts as no name.
  const std::size_t at = data.find(kName);
  if (at == std::string_view::npos) return {};
  const std::size_t from = at + kName.size();
  const std::size_t to = data.find('"', from);
  return to == std::string_view::npos ? std::string() : std::string(data.substr(from, to - from));
}

}  // namespace

std::optional<std::string> link_reference(const Run& run, ExportRels& rels) {
  // A jump to a bookmark is Word's link inside the document ("#" and the name); another
  // target is a relationship.
  const std::string_view target = trim_white(run.link);
  // "#intro" is returned as it is and adds no relationship. A "#" target whose name is no bookmark
  // name goes on to the test for ordinary targets.
  if (target.starts_with('#') && is_bookmark_name(target.substr(1))) return std::string(target);
  if (!run.link.empty() && is_safe_link_target(run.link))
    return add_document_relationship(rels, kHyperlinkRelType, run.link, true);
  return std::nullopt;
}

// Content controls are the outermost grouping and fields lie within them. When a run changes both,
// the field is ended first, then the old control is closed and the new one opened, so that the
// tags nest. Bookmarks are empty start and end elements and may cross the others.
std::string write_runs(DocxExportState& state, const std::vector<Run>& runs, ExportRels& rels, MediaList& media, std::int64_t width,
                       bool bold) {
  std::string out;
  // The `fld` value of the field now open; a run with another value ends it.
  std::optional<std::string> open_field;
  bool check_box = false;
  // The content-control group the runs are in, and whether its w:sdt was written: a
  // group whose properties are refused is still one group, so its later runs neither
  // try to open it again nor end a field that spans them.
  std::optional<std::string> group;
  bool control_open = false;
  // Follows the runs' `mark` even when no bookmark could be opened for it, so a name that was
  // refused is not claimed again for each further run.
  std::string current_mark;
  std::optional<std::uint64_t> open_bookmark;
  // Word names a form field's bookmark after the field and puts it round the field.
  std::optional<std::uint64_t> field_bookmark;
  // Also ends the form field's bookmark, which therefore closes right behind the field's last run.
  // Every path that closes a field has to go through here.
  auto end_field = [&] {
    out += kFieldEnd;
    open_field.reset();
    if (field_bookmark) out += "<w:bookmarkEnd w:id=\"" + std::to_string(*field_bookmark) + "\"/>";
    field_bookmark.reset();
  };

  for (const Run& run : runs) {
    bool group_changes = run.sdt != group.value_or("");
    if (open_field && (run.fld != *open_field || group_changes)) end_field();
    if (group_changes) {
      if (control_open) out += kControlEnd;
      control_open = false;
      group.reset();
      if (!run.sdt.empty()) {
        group = run.sdt;
        if (auto props = keep_sdt_properties(run.sdtPr)) {
          out += "<w:sdt>" + *props + "<w:sdtContent>";
          control_open = true;
        }
      }
    }
    if (run.mark != current_mark) {
      if (open_bookmark) out += "<w:bookmarkEnd w:id=\"" + std::to_string(*open_bookmark) + "\"/>";
      open_bookmark.reset();
      current_mark = run.mark;
      if (is_bookmark_name(run.mark))
        if (auto number = claim_bookmark(state, run.mark)) {
          XmlWriter(out).empty("w:bookmarkStart", {{"w:id", std::to_string(*number)}, {"w:name", run.mark}});
          open_bookmark = number;
        }
    }
    // When the instruction is refused, no field is opened and the runs are written on their own,
    // so the shown text survives. The next run with the same `fld` goes through the same test
    // again.
    if (!run.fld.empty() && !open_field) {
      FieldCheck check = check_field_instruction(run.fldCode);
      if (check.verdict == FieldCheck::Verdict::Keep) {
        auto kind = form_field_kind(check.instruction);
        std::optional<std::string> begin;
        if (kind && !run.fldForm.empty()) {
          // Settings that are refused leave `begin` empty, and then the field is not opened at
          // all; that differs from a form field that has none, which is opened without them.
          if (auto data = sanitise_ffdata(run.fldForm)) {
            begin = "<w:r><w:fldChar w:fldCharType=\"begin\">" + *data + "</w:fldChar></w:r>";
            const std::string name = form_field_name(*data);
            if (is_bookmark_name(name))
              if (auto number = claim_bookmark(state, name)) {
                *begin = "<w:bookmarkStart w:id=\"" + std::to_string(*number) + "\" w:name=\"" + name + "\"/>" + *begin;
                field_bookmark = number;
              }
          }
        } else {
          // A form field that came without settings goes back without them: Word takes its defaults.
          begin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
        }
        if (begin) {
          out += *begin;
          out += "<w:r><w:instrText xml:space=\"preserve\"> ";
          XmlWriter(out).instruction(check.instruction);
          out += " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
          open_field = run.fld;
          check_box = kind && *kind == "check";
        }
      }
    }
    // A check box is drawn from its settings, so the runs of its result are skipped. `check_box`
    // keeps its value after the field ends, which is why `open_field` is asked too.
    if (check_box && open_field) continue;
    if (run.picture) {
      out += write_inline_picture(state, *run.picture, width, rels, media);
      continue;
    }
    // Asked only for runs that get this far, because it may add a relationship: skipped check-box
    // runs and pictures leave none behind.
    const std::optional<std::string> link_id = link_reference(run, rels);
    std::optional<std::string_view> id;
    if (link_id) id = *link_id;
    if (bold && !run.b) {
      // Bold is set on a copy, as the runs are the model's own and are only read here.
      Run copy = clone_run(run);
      copy.b = true;
      out += write_run(state, copy, id);
    } else {
      out += write_run(state, run, id);
    }
  }
  if (open_field) end_field();
  if (control_open) out += kControlEnd;
  if (open_bookmark) out += "<w:bookmarkEnd w:id=\"" + std::to_string(*open_bookmark) + "\"/>";
  return out;
}

// The elements are written in the order the schema gives for the children of w:rPr, which is why
// kept entries are fetched in small groups between the modelled ones instead of all at once. A new
// property has to go in at its place in that order.
std::string write_run_properties(const DocxExportState& state, const Run& run) {
  std::string p;
  XmlWriter x(p);
  auto kept = [&](std::initializer_list<std::string_view> names) {
    p += write_kept(run.kept, KeptPlace::Run, names);
  };
  // One w:rFonts and one w:lang: the modelled font and language joined with the kept
  // scripts' own ones.
  const std::string scripts = write_kept(run.kept, KeptPlace::Run, {"rFonts"});
  if (!run.font.empty() || run.mono) {
    const std::string_view font = run.font.empty() ? std::string_view("Consolas") : std::string_view(run.font);
    x.open("w:rFonts");
    x.attr("w:ascii", font);
    x.attr("w:hAnsi", font);
    // An element may not have the same attribute twice, so the modelled font fills w:cs only when
    // the kept scripts name no complex-script face or theme.
    const bool own_cs = scripts.find(" w:cs=") != std::string::npos || scripts.find(" w:cstheme=") != std::string::npos;
    if (!own_cs) x.attr("w:cs", font);
    // The kept scripts' own faces follow in the same element.
    if (scripts.empty()) x.close_empty();
    else x.raw(std::string_view(scripts).substr(std::string_view("<w:rFonts").size()));
  } else {
    p += scripts;
  }
  // Word sets right-to-left text in its complex-script bold and italic: a run shown so
  // says so in both.
  auto kept_has = [&](std::string_view name) {
    // Kept entries are separated by ";" and have their name before an optional "=". Whole names
    // are compared: in "bCs;kern=28" the names are "bCs" and "kern", and asking for "b" finds
    // nothing.
    for (std::string_view rest = run.kept; !rest.empty();) {
      const std::size_t end = std::min(rest.find(';'), rest.size());
      const std::string_view token = rest.substr(0, end);
      if (token.substr(0, token.find('=')) == name) return true;
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return false;
  };
  if (run.b) p += "<w:b/>";
  else kept({"b"});
  // Added only when no kept "bCs" follows on the next line, or the element would stand there
  // twice.
  if (run.b && run.rtl && !kept_has("bCs")) p += "<w:bCs/>";
  kept({"bCs"});
  if (run.i) p += "<w:i/>";
  else kept({"i"});
  if (run.i && run.rtl && !kept_has("iCs")) p += "<w:iCs/>";
  kept({"iCs"});
  if (run.caps) p += "<w:caps/>";
  else if (run.smallCaps) p += "<w:smallCaps/>";
  if (run.strike) p += "<w:strike/>";
  kept({"dstrike", "outline", "shadow", "emboss", "imprint"});
  if (run.noProof) p += "<w:noProof/>";
  kept({"snapToGrid"});
  if (run.hidden) p += "<w:vanish/>";
  kept({"webHidden"});
  std::string_view color = !run.color.empty() ? std::string_view(run.color)
                           : !run.link.empty() ? std::string_view("C23049")
                                               : std::string_view();
  // The run's own colour wins. Without one, a kept "ink" of automatic or black is used, and it
  // replaces the link colour too, so a link that was black stays black.
  if (run.color.empty())
    if (const auto ink = kept_entry_value(run.kept, "ink"); ink && (*ink == "auto" || *ink == "000000")) color = *ink;
  if (!color.empty()) x.empty("w:color", {{"w:val", color}});
  kept({"spacing", "w", "kern", "position"});
  if (run.sizePt > 0 && std::isfinite(run.sizePt)) {
    // Word counts sizes in half points: 10.5 pt is written as 21. Zero, negative and non-finite
    // sizes write no size at all.
    double half_points = std::round(static_cast<double>(run.sizePt) * 2.0);
    // The limit is applied before the cast, since converting a double too large for the integer
    // type is undefined.
    std::int64_t value = half_points >= 9.2e18 ? std::numeric_limits<std::int64_t>::max()
                                               : static_cast<std::int64_t>(half_points);
    const std::string v = std::to_string(value);
    x.empty("w:sz", {{"w:val", v}});
    x.empty("w:szCs", {{"w:val", v}});
  }
  // A highlight read as Word's highlighter goes back as one while it is one of its colours.
  std::string_view highlighter;
  if (!run.highlight.empty() && has_kept_entry(run.kept, "hl"))
    for (const auto& c : kHighlightColours)
      if (ascii_lower(c.hex) == ascii_lower(run.highlight)) highlighter = c.name;
  if (!highlighter.empty()) x.empty("w:highlight", {{"w:val", highlighter}});
  // The colour is used only with a real underline. A link without one gets the plain single line.
  if (run.u && is_hex_colour(run.underlineColor))
    x.empty("w:u", {{"w:val", "single"}, {"w:color", run.underlineColor}});
  else if (run.u || !run.link.empty())
    x.empty("w:u", {{"w:val", "single"}});
  kept({"effect", "bdr"});
  // A highlight is written in one form only: as w:highlight when it matched a highlighter colour
  // above, else as shading with the same fill.
  if (!run.highlight.empty() && highlighter.empty())
    x.empty("w:shd", {{"w:val", "clear"}, {"w:color", "auto"}, {"w:fill", run.highlight}});
  // One w:vertAlign only: superscript wins when both are set.
  if (run.sup) p += "<w:vertAlign w:val=\"superscript\"/>";
  else if (run.sub) p += "<w:vertAlign w:val=\"subscript\"/>";
  if (run.rtl) p += "<w:rtl/>";
  kept({"em"});
  const std::string languages = write_kept(run.kept, KeptPlace::Run, {"lang"});
  // The run's own language tag comes first, then the export's. If neither is a language tag, only
  // the kept languages are written.
  const std::string_view language = is_language_tag(run.lang) ? std::string_view(run.lang) : state.runLanguage;
  if (is_language_tag(language)) {
    x.open("w:lang");
    x.attr("w:val", language);
    // The kept scripts' own languages follow in the same element.
    if (languages.empty()) x.close_empty();
    else x.raw(std::string_view(languages).substr(7));
  } else {
    p += languages;
  }
  kept({"specVanish", "oMath", "w14:ligatures", "w14:numForm", "w14:numSpacing", "w14:stylisticSets", "w14:cntxtAlts"});
  p += kept_look_changes(state, run.kept, {"w:rPrChange"});  // last in w:rPr
  // Nothing set gives an empty text, not an empty w:rPr, so callers can put the result into a run
  // unconditionally.
  if (p.empty()) return {};
  std::string out;
  XmlWriter w(out);
  w.start("w:rPr");
  w.raw(p);
  w.end("w:rPr");
  return out;
}

// Each piece is one whole element and the tabs themselves are left out: "a", tab, "b" gives two
// elements. Hyphen characters stay characters here; `write_text_with_tabs` turns them into
// elements.
std::vector<std::string> write_text_pieces(std::string_view text, std::string_view element) {
  std::vector<std::string> pieces;
  for (std::string_view piece : split_text(text, '\t')) {
    std::string out;
    XmlWriter x(out);
    const std::string name = "w:" + std::string(element);
    x.start(name, {{"xml:space", "preserve"}});
    x.text(piece);
    x.end(name);
    pieces.push_back(std::move(out));
  }
  return pieces;
}

namespace {

// The optional and the non-breaking hyphen, which the reader made characters, go back as
// Word's own elements between the text pieces.
std::string with_hyphen_elements(std::string piece, std::string_view element) {
  static constexpr std::pair<std::string_view, std::string_view> kHyphens[] = {
      {"\u00AD", "<w:softHyphen/>"}, {"\u2011", "<w:noBreakHyphen/>"}};
  // Has to match the opening tag `write_text_pieces` writes, character for character, as the empty
  // elements are searched for by it.
  const std::string open = "<w:" + std::string(element) + " xml:space=\"preserve\">";
  const std::string close = "</w:" + std::string(element) + ">";
  const std::string empty = open + close;
  bool changed = false;
  for (const auto& [character, mark] : kHyphens) {
    for (std::size_t at = piece.find(character); at != std::string::npos; at = piece.find(character, at)) {
      // The text element is closed, the hyphen's element put in and a new text element opened, so
      // "co", U+00AD, "op" becomes a "co" element, w:softHyphen and an "op" element.
      const std::string between = close + std::string(mark) + open;
      piece.replace(at, character.size(), between);
      at += between.size();
      changed = true;
    }
  }
  if (!changed) return piece;
  // A hyphen at the start or end of the piece, or two in a row, leaves text elements with nothing
  // in them, and these are taken out. A piece without hyphens has returned before this, so an
  // empty piece keeps its element.
  for (std::size_t at = piece.find(empty); at != std::string::npos; at = piece.find(empty, at)) piece.erase(at, empty.size());
  return piece;
}

}  // namespace

std::string write_text_with_tabs(std::string_view text, std::string_view element) {
  std::string out;
  bool first = true;
  for (auto& piece : write_text_pieces(text, element)) {
    // The tab goes between pieces, never before the first or after the last. Two tabs in a row
    // give an empty piece between two w:tab elements.
    if (!first) out += "<w:tab/>";
    first = false;
    out += with_hyphen_elements(std::move(piece), element);
  }
  return out;
}

bool is_omml_fragment(std::string_view text) {
  if (text.size() < 10 || !text.starts_with("<m:oMath>") || !text.ends_with("</m:oMath>")) return false;
  // The names of the elements still open, innermost last. A closing tag has to match the last one,
  // and the list must be empty at the end.
  std::vector<std::string_view> open;
  std::size_t i = 0;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    std::size_t close = text.find('>', i);
    if (close == std::string_view::npos) return false;
    std::string_view tag = text.substr(i + 1, close - i - 1);
    i = close + 1;
    bool end = !tag.empty() && tag[0] == '/';
    if (end) tag.remove_prefix(1);
    bool empty = false;
    while (!tag.empty() && tag.back() == '/') {
      tag.remove_suffix(1);
      empty = true;
    }
    std::size_t stop = 0;
    while (stop < tag.size() && tag[stop] != ' ' && tag[stop] != '\t' && tag[stop] != '\n' && tag[stop] != '\r') ++stop;
    std::string_view name = tag.substr(0, stop);
    // Word's own equations carry run formatting, w:rPr inside m:r or m:ctrlPr; nothing else
    // of the w: names may stand in one.
    const bool in_run_props = std::find(open.begin(), open.end(), "w:rPr") != open.end();
    const bool run_props = name == "w:rPr" && !open.empty() && (open.back() == "m:r" || open.back() == "m:ctrlPr");
    // At least one character has to follow the two-character prefix. Comments, processing
    // instructions and CDATA sections fail here as well, since their names begin with "!" or "?".
    if (name.size() < 3 || !(name.starts_with("m:") || (name.starts_with("w:") && (in_run_props || run_props))))
      return false;
    for (unsigned char c : name.substr(2))
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    if (end) {
      if (open.empty() || open.back() != name) return false;
      open.pop_back();
    } else if (!empty) {
      open.push_back(name);
    }
  }
  // Attribute values and references must hold up as XML too, or the whole part would.
  return open.empty() && check_xml_well_formed(text).has_value();
}

}  // namespace quelt::docx

/*
 * Reads the XML of a document part in one pass and builds its blocks, notes, tracked changes,
 * sections and fields. BodyLoop pulls events from the reader, finds each element's tag in a hash
 * table and passes it to the handlers for paragraphs, runs, tables, fields, drawings and the rest.
 * They all work on one BodyState, whose flags say where the reader stands, so the same element can
 * mean different things and the order of the tests matters. read_body sets that state up, runs the
 * loop, flushes what is still pending and moves the results out.
 */
#include "import/body.hpp"

#include <array>
#include <utility>

#include "chartkeep/chartkeep.hpp"
#include "import/charts.hpp"
#include "import/fields.hpp"
#include "import/alternate.hpp"
#include "import/drawings.hpp"
#include "import/list_items.hpp"
#include "import/paragraphs.hpp"
#include "import/review.hpp"
#include "import/runs.hpp"
#include "import/sections.hpp"
#include "import/tables.hpp"
#include "math/math.hpp"
#include "shape/shape.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

using TagPair = std::pair<std::string_view, BodyTag>;

const std::vector<TagPair>& tag_pairs() {
  using enum BodyTag;
  // Names that share a tag, such as the DrawingPart and SectionPart ones, reach one handler, which
  // gets the event and its name. w:start and w:left are the same side, as are w:end and w:right.
  // w:jc and w:shd are tagged as table parts though paragraphs have them too, so dispatch must
  // offer elements to the paragraph and run readers before the table handler.
  static const std::vector<TagPair> table = {
      {"w:p", P}, {"w:pPr", PPr}, {"w:pStyle", PStyle}, {"w:r", R}, {"w:rPr", RPr}, {"w:rStyle", RStyle},
      {"w:t", T}, {"w:delText", DelText}, {"w:tab", Tab}, {"w:br", Br}, {"w:sym", Sym},
      {"w:noBreakHyphen", NoBreakHyphen}, {"w:softHyphen", SoftHyphen}, {"w:ruby", Ruby},
      {"w:footnoteReference", FootnoteReference}, {"w:endnoteReference", EndnoteReference},
      {"mc:AlternateContent", AlternateContent}, {"mc:Choice", Choice}, {"mc:Fallback", Fallback},
      {"m:oMath", OMath}, {"m:oMathPara", OMathPara},
      {"w:fldSimple", FldSimple}, {"w:fldChar", FldChar}, {"w:instrText", InstrText},
      {"w:delInstrText", DelInstrText}, {"w:fldData", FldData}, {"w:ffData", FfData},
      {"w:hyperlink", Hyperlink}, {"w:bookmarkStart", BookmarkStart}, {"w:bookmarkEnd", BookmarkEnd},
      {"w:sdt", Sdt}, {"w:sdtPr", SdtPr}, {"w:docPartObj", DocPartObj},
      {"w:drawing", Drawing}, {"w:pict", Pict}, {"w:object", Object},
      {"wp:extent", DrawingPart}, {"wp:docPr", DrawingPart}, {"a:graphicData", DrawingPart}, {"a:blip", DrawingPart}, {"wp:effectExtent", DrawingPart},
      {"a:srcRect", DrawingPart}, {"a:xfrm", DrawingPart}, {"pic:spPr", DrawingPart}, {"c:chart", DrawingPart}, {"v:imagedata", DrawingPart},
      {"wps:wsp", DrawingPart}, {"wps:txbx", DrawingPart}, {"v:textbox", DrawingPart},
      {"wps:bodyPr", DrawingPart}, {"a:spAutoFit", DrawingPart}, {"w10:wrap", DrawingPart}, {"wpg:wgp", DrawingPart},
      {"wpc:wpc", DrawingPart}, {"wps:spPr", DrawingPart}, {"wps:style", DrawingPart}, {"v:fill", DrawingPart},
      {"v:stroke", DrawingPart},
      {"v:shape", VmlShape}, {"v:rect", VmlShape}, {"v:roundrect", VmlShape}, {"v:oval", VmlShape},
      {"v:line", VmlShape}, {"v:arc", VmlShape}, {"v:curve", VmlShape}, {"v:polyline", VmlShape}, {"v:group", VmlShape},
      {"w:txbxContent", TxbxContent},
      {"w:tbl", Tbl}, {"w:tblStyle", TblStyle}, {"w:tblW", TblW}, {"w:tblInd", TblInd}, {"w:tblLayout", TblLayout},
      {"w:tblLook", TblLook}, {"w:tblBorders", TblBorders}, {"w:tblCellMar", TblCellMar},
      {"w:tblCellSpacing", TblCellSpacing}, {"w:jc", TblJc}, {"w:tblOverlap", TblOverlap}, {"w:tblpPr", TblpPr},
      {"w:tblCaption", TblCaption}, {"w:tblDescription", TblDescription}, {"w:bidiVisual", BidiVisual},
      {"w:tblPrEx", TblPrEx}, {"w:gridCol", GridCol}, {"w:tr", Tr}, {"w:trPr", TrPr}, {"w:trHeight", TrHeight},
      {"w:cantSplit", CantSplit}, {"w:tblHeader", TblHeader}, {"w:gridBefore", GridBefore},
      {"w:gridAfter", GridAfter}, {"w:cnfStyle", CnfStyle}, {"w:tc", Tc}, {"w:tcPr", TcPr}, {"w:tcW", TcW},
      {"w:gridSpan", GridSpan}, {"w:vMerge", VMergeTag}, {"w:vAlign", VAlign}, {"w:tcBorders", TcBorders},
      {"w:tcMar", TcMar}, {"w:shd", Shd}, {"w:noWrap", NoWrap}, {"w:hideMark", HideMark},
      {"w:textDirection", TextDirection}, {"w:top", Top}, {"w:left", Left}, {"w:start", Left}, {"w:bottom", Bottom},
      {"w:right", Right}, {"w:end", Right}, {"w:insideH", InsideH}, {"w:insideV", InsideV}, {"w:tl2br", Tl2br},
      {"w:tr2bl", Tr2bl},
      {"w:ins", Ins}, {"w:del", Del}, {"w:moveFrom", MoveFrom}, {"w:moveTo", MoveTo},
      {"w:moveFromRangeStart", MoveRange}, {"w:moveFromRangeEnd", MoveRange}, {"w:moveToRangeStart", MoveRange},
      {"w:moveToRangeEnd", MoveRange},
      {"w:commentRangeStart", CommentRangeStart}, {"w:commentRangeEnd", CommentRangeEnd},
      {"w:commentReference", CommentReference},
      {"w:sectPr", SectPr},
      {"w:type", SectionPart}, {"w:pgSz", SectionPart}, {"w:pgMar", SectionPart}, {"w:cols", SectionPart},
      {"w:col", SectionPart}, {"w:docGrid", SectionPart}, {"w:formProt", SectionPart}, {"w:noEndnote", SectionPart},
      {"w:paperSrc", SectionPart}, {"w:lnNumType", SectionPart}, {"w:pgNumType", SectionPart},
      {"w:titlePg", SectionPart}, {"w:bidi", SectionPart}, {"w:headerReference", SectionPart},
      {"w:footerReference", SectionPart},
  };
  return table;
}

std::uint32_t name_hash(std::string_view name) {
  // FNV-1a over the bytes. The unsigned product wraps at 32 bits, and the cast keeps bytes above
  // 127 from being sign-extended.
  std::uint32_t h = 2166136261u;
  for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// The element names the loop knows in an open-addressed table: one look-up for every
// element of the body.
class TagTable {
 public:
  TagTable() {
    for (const auto& [name, tag] : tag_pairs()) {
      // Linear probing: a taken slot sends the name to the next one, and the mask wraps from the
      // last slot to the first.
      std::size_t at = name_hash(name) & kMask;
      while (!slots_[at].first.empty()) at = (at + 1) & kMask;
      slots_[at] = {name, tag};
    }
  }
  BodyTag find(std::string_view name) const {
    for (std::size_t at = name_hash(name) & kMask;; at = (at + 1) & kMask) {
      const TagPair& slot = slots_[at];
      // An empty name marks a free slot and ends the search, so the table must never be full or an
      // unknown name would loop forever.
      if (slot.first.empty()) return BodyTag::Other;
      if (slot.first == name) return slot.second;
    }
  }

 private:
  static constexpr std::size_t kSize = 512;  // a power of two, well above the names' count
  static constexpr std::size_t kMask = kSize - 1;
  std::array<TagPair, kSize> slots_{};
};

// Names whose elements are skipped with everything they hold: the recorded properties
// of tracked formatting changes.
bool is_skipped_whole(std::string_view name) {
  // The suffix covers w:pPrChange, w:rPrChange, w:tblPrChange and their like. They hold the former
  // properties under the same element names as the current ones, so reading them would overwrite
  // what is in force.
  return (name.size() >= 8 && name.ends_with("PrChange")) || name == "w:tblGridChange" || name == "w:numberingChange";
}

bool is_table_tag(BodyTag t) {
  // This relies on the order of the BodyTag enumerators: a table tag declared outside the range
  // from Tbl to Tr2bl would never reach the table handlers.
  return t >= BodyTag::Tbl && t <= BodyTag::Tr2bl;
}

// The loop keeps nothing but a reference to the shared state. element and end mirror each other: a
// flag set at a start tag is cleared at the matching end tag, and since an empty element has no
// end event, flags are set from !empty.
class BodyLoop {
 public:
  explicit BodyLoop(BodyState& s) : s_(s) {}

  [[nodiscard]] std::expected<void, std::string> run() {
    for (;;) {
      // Running out of budget is not an error: the loop stops, and read_body hands over what was
      // read so far as cut short.
      if (s_.over_budget) return {};
      const XmlEvent e = s_.reader.next();
      // The anchor reader sees the event in addition to the normal handling below, not instead of
      // it.
      if (s_.fallback_depth == 0 && (s_.drawing.anchor.in_anchor || e.name == "wp:anchor")) drawing_anchor_event(s_, e);
      switch (e.kind) {
        case XmlEventKind::Eof:
          // The reader also ends with Eof when it fails, so only its error state tells a finished
          // part from a broken one.
          if (s_.reader.error() != XmlError::None) {
            return std::unexpected(std::string(s_.in.path) + " is not readable: " + s_.reader.error_text());
          }
          return {};
        case XmlEventKind::Start:
        case XmlEventKind::Empty:
          // This comes before element so that the mark is taken before the new child makes its
          // first block.
          body_child(e, e.kind == XmlEventKind::Empty);
          if (!element(e, e.kind == XmlEventKind::Empty)) return read_error();
          break;
        case XmlEventKind::End:
          end(e);
          // An end event comes with the depth already lowered: a w:body opened at depth 2 closes
          // with the reader at 1. The last child has no successor to close it, so that happens
          // here.
          if (e.name == "w:body" && s_.children.depth == s_.reader.depth() + 1) close_body_child();
          break;
        case XmlEventKind::Text:
          // White space between elements is dropped because text is wanted only inside text,
          // instruction or field data elements.
          if (s_.fallback_depth == 0 && wants_text()) text(utf8_lossy(e.body));
          break;
        case XmlEventKind::Reference:
          // References arrive as events of their own, so "A&amp;B" reaches text() in three pieces.
          if (s_.fallback_depth == 0 && wants_text()) text(xml_reference_text(e.name));
          break;
        default:
          break;  // CDATA, comments, declarations, instructions, DOCTYPE
      }
    }
  }

 private:
  std::unexpected<std::string> read_error() {
    return std::unexpected(std::string(s_.in.path) + " is not readable: " + s_.reader.error_text());
  }

  bool wants_text() const { return s_.in_text || s_.in_instr || s_.in_field_data; }

  // A new child of w:body closes the one before it.
  void body_child(const XmlEvent& e, bool empty) {
    auto& c = s_.children;
    // Depth 0 means no w:body has been met; in a part without one, children are never tracked.
    if (c.depth == 0) {
      if (e.name == "w:body" && !empty) c.depth = s_.reader.depth();
      return;
    }
    // A start tag counts itself in the depth and an empty element does not. With w:body at depth
    // 2, a child's start tag shows 3 and an empty child 2; deeper elements fail the test.
    if ((empty ? s_.reader.depth() : s_.reader.depth() - 1) != c.depth) return;
    close_body_child();
    c.open = true;
    c.content = e.name == "w:p" || e.name == "w:tbl" || e.name == "w:sdt" || e.name == "w:customXml" ||
                e.name == "w:altChunk" || e.name == "mc:AlternateContent";
    // The index of the first block this child may add.
    c.mark = s_.body_blocks.size();
    ++c.count;
  }

  // The blocks the child made take it as their last; a paragraph or table that made no
  // block of its own went into the block before it (a list, a joined paragraph), and a
  // marker that made none (a bookmark, a proofing mark) goes with the block after it.
  void close_body_child() {
    auto& c = s_.children;
    if (!c.open) return;
    c.open = false;
    bool stamped = false;
    // With a mark of 4 and 6 blocks, blocks 4 and 5 are stamped. The minimum covers a list that
    // has become shorter than the mark.
    for (std::size_t k = std::min(c.mark, s_.body_blocks.size()); k < s_.body_blocks.size(); ++k) {
      // Zero means not yet stamped; a block that already has its last child keeps it.
      if (s_.body_blocks[k].sourceTo != 0) continue;
      s_.body_blocks[k].sourceTo = c.count;
      stamped = true;
    }
    if (stamped || !c.content) return;
    // A list still being gathered is not among the body blocks yet, so it carries the number
    // itself.
    if (s_.pending_list) s_.pending_list->source_end = c.count;
    else if (!s_.body_blocks.empty()) s_.body_blocks.back().sourceTo = c.count;
  }

  // False when an element read whole stopped at a read error.
  bool element(const XmlEvent& e, bool empty) {
    const bool cell_change = e.name == "w:cellIns" || e.name == "w:cellDel" || e.name == "w:cellMerge";
    // These are tested before the tag look-up and read whole, so their contents never reach the
    // property readers.
    if (is_skipped_whole(e.name) || cell_change) {
      std::size_t to = e.end;
      if (!empty) {
        const XmlEvent close = s_.reader.skip_element();
        if (close.kind != XmlEventKind::End) return false;
        to = close.end;
      }
      // The exact source text, from start tag to end tag, is offered for keeping; what is refused
      // is counted. Inside a skipped fallback neither happens.
      if (s_.fallback_depth == 0 && !keep_revision(s_, e.name, s_.reader.text().substr(e.begin, to - e.begin)))
        ++(cell_change ? s_.counts.unkept_table_changes : s_.counts.unkept_property_changes);
      return true;
    }
    const BodyTag tag = body_tag(e.name);
    if (s_.fallback_depth > 0) {
      // Nested fallbacks are counted so that only the outermost end tag stops the skipping: 1, 2
      // at a nested one, back to 1, then 0.
      if (tag == BodyTag::Fallback && !empty) ++s_.fallback_depth;
      return true;
    }
    switch (tag) {
      case BodyTag::Choice:
        return choice(e, empty);
      case BodyTag::OMath:
      case BodyTag::OMathPara:
        // An equation is read whole, so the loop never sees the elements inside it.
        return empty || equation(e, tag == BodyTag::OMathPara);
      case BodyTag::Drawing:
      case BodyTag::Pict:
        s_.paragraph.holds_object = true;
        // Only a drawing in a paragraph outside tables and text boxes is offered. A true answer
        // means it has been dealt with, and drawing_start is not called for it.
        if (!empty && s_.in_paragraph && s_.textbox_depth == 0 && !s_.table && offer_drawing(s_, e)) return true;
        break;
      case BodyTag::AlternateContent:
        s_.paragraph.holds_object = true;
        if (!empty) {
          // The counts at the opening are what fallback_skipped compares with later. This stack
          // and choice_taken grow and shrink together, one entry for each open alternate content.
          s_.alternate_frames.push_back(AlternateFrame{s_.shape_count, s_.drawing_count});
          s_.choice_taken.push_back(false);
        }
        return true;
      case BodyTag::Fallback:
        if (!empty) fallback(e);
        return true;
      case BodyTag::P:
        // No end event follows, so opening a paragraph here would leave it open.
        if (empty) {
          empty_paragraph(s_);
          return true;
        }
        break;
      default:
        break;
    }
    dispatch(e, tag, empty);
    return true;
  }

  // Each test that takes an element returns, so the order settles its meaning: a run property
  // inside w:pPr belongs to the paragraph mark, inside w:r to the run. Whatever the property
  // readers decline goes on to start_table.
  void dispatch(const XmlEvent& e, BodyTag tag, bool empty) {
    // Paragraph properties.
    if (tag == BodyTag::PStyle && s_.in_ppr) {
      s_.paragraph.style_id = attr_value(e, "w:val").value_or("");
      return;
    }
    if (tag == BodyTag::PPr) {
      s_.in_ppr = !empty;
      return;
    }
    if (tag == BodyTag::P) {
      paragraph_start(s_);
      return;
    }
    // A w:sectPr may stand inside w:pPr; its children must not be taken for paragraph properties.
    if (s_.in_ppr && !s_.in_rpr && !s_.in_section) {
      if (read_para_prop(s_.paragraph.state.props, e)) return;
    }
    if (s_.in_ppr && s_.in_rpr && !s_.in_run) {
      // These format the paragraph mark alone and stay apart from the run properties.
      if (read_run_prop(e, s_.paragraph.mark)) return;
    }
    if (tag == BodyTag::R) {
      run_start(s_, empty);
      return;
    }
    if (s_.in_run && s_.in_rpr) {
      if (tag == BodyTag::RStyle) {
        s_.run_props.char_style = attr_value(e, "w:val").value_or("");
        // The look found for the run no longer fits once its properties change; -1 makes it be
        // found again. Every change to run_props needs this.
        s_.run_look = -1;
        return;
      }
      if (read_run_prop(e, s_.run_props)) {
        s_.run_look = -1;
        return;
      }
    }
    start_table(e, tag, empty);
  }

  // The element table.
  void start_table(const XmlEvent& e, BodyTag tag, bool empty) {
    using enum BodyTag;
    // Inside a section every element goes to the section reader, even one whose name is also a
    // table tag.
    if (s_.in_section && tag != SectPr) {
      section_start(s_, e, empty);
      return;
    }
    if (is_table_tag(tag)) {
      table_element_start(s_, e, tag, empty);
      return;
    }
    switch (tag) {
      case RPr:
        s_.in_rpr = !empty;
        break;
      case T:
      case DelText:
        s_.in_text = !empty;
        break;
      case Tab:
      case Br:
      case Sym:
      case NoBreakHyphen:
      case SoftHyphen:
      case Ruby:
      case FootnoteReference:
      case EndnoteReference:
        run_child(s_, e, tag);
        break;
      case InstrText:
      case DelInstrText:
        // The flag lets the character data that follows through wants_text.
        s_.in_instr = !empty;
        field_start(s_, e, empty);
        break;
      case FldData:
        s_.in_field_data = !empty;
        field_start(s_, e, empty);
        break;
      case FldChar:
      case FldSimple:
        s_.paragraph.holds_object = true;
        field_start(s_, e, empty);
        break;
      case FfData:
        field_start(s_, e, empty);
        break;
      case Hyperlink:
      case BookmarkStart:
      case BookmarkEnd:
        link_start(s_, e, empty);
        break;
      case Sdt:
      case SdtPr:
      case DocPartObj:
        content_control_start(s_, e, empty);
        break;
      case Object:
        s_.paragraph.holds_object = true;
        drawing_start(s_, e, empty);
        break;
      case Drawing:
      case Pict:
      case DrawingPart:
      case VmlShape:
        drawing_start(s_, e, empty);
        break;
      case TxbxContent:
        // An empty one must not open: no end event would bring the outer paragraph back.
        if (!empty) textbox_start();
        break;
      case Ins:
      case Del:
      case MoveFrom:
      case MoveTo:
        // Outside property elements these wrap changed content. Inside the w:rPr of a w:pPr they
        // say that the paragraph mark itself was inserted or deleted.
        if (!s_.in_ppr && !s_.in_rpr) {
          // An empty mark in a row's w:trPr: the row inserted or deleted.
          if (empty && s_.table && !s_.in_run && !s_.in_paragraph && (tag == Ins || tag == Del)) {
            if (!keep_revision(s_, e.name, s_.reader.text().substr(e.begin, e.end - e.begin)))
              ++s_.counts.unkept_table_changes;
            break;
          }
          change_start(s_, e, empty);
        } else if (s_.in_ppr && s_.in_rpr && !s_.in_run) {
          paragraph_mark_change(s_, e);
        }
        break;
      case MoveRange:
        move_range(s_, e);
        break;
      case CommentRangeStart:
      case CommentRangeEnd:
      case CommentReference:
        comment_start(s_, e, empty);
        break;
      case SectPr:
        if (!empty) s_.in_section = true;
        // A w:sectPr inside w:pPr makes this paragraph the last of its section; the one directly
        // in w:body sets no break.
        if (s_.in_ppr) s_.paragraph.section_break = true;
        section_start(s_, e, empty);
        break;
      default:
        break;
    }
  }

  void end(const XmlEvent& e) {
    // Handlers called from here on can tell where the closing tag begins.
    s_.at = e.begin;
    const std::string_view name = e.name;
    const BodyTag tag = body_tag(name);
    if (s_.fallback_depth > 0) {
      if (tag == BodyTag::Fallback && --s_.fallback_depth == 0) fallback_skipped(e);
      return;
    }
    using enum BodyTag;
    // The section takes all end tags but its own, which is handled at the bottom of the switch.
    if (s_.in_section && tag != SectPr) {
      section_end(s_, name);
      return;
    }
    if (is_table_tag(tag)) {
      table_element_end(s_, tag);
      return;
    }
    switch (tag) {
      case P:
        paragraph_end(s_);
        section_paragraph_end(s_);
        break;
      case R:
        s_.in_run = false;
        s_.in_rpr = false;
        break;
      case T:
      case DelText:
        s_.in_text = false;
        break;
      case PPr:
        s_.in_ppr = false;
        s_.in_rpr = false;
        break;
      case RPr:
        s_.in_rpr = false;
        break;
      case TxbxContent:
        textbox_end();
        break;
      case AlternateContent:
        if (!s_.alternate_frames.empty()) {
          // Both stacks drop their entry here, so a surrounding alternate content finds its own on
          // top again.
          s_.alternate_frames.pop_back();
          s_.choice_taken.pop_back();
        }
        chartex_alternate_ended(s_);
        // Cleared so that a choice passed over here does not mark the fallback of the next
        // alternate content.
        s_.chartex_choice.reset();
        break;
      case Ins:
      case Del:
      case MoveFrom:
      case MoveTo:
        // The same test as at the start tag, so change_end is called only for what went to
        // change_start.
        if (!s_.in_ppr && !s_.in_rpr) change_end(s_, name);
        break;
      case InstrText:
      case DelInstrText:
        s_.in_instr = false;
        field_end(s_, name);
        break;
      case FldData:
        s_.in_field_data = false;
        field_end(s_, name);
        break;
      case FldSimple:
        field_end(s_, name);
        break;
      case Hyperlink:
        link_end(s_, name);
        break;
      case Sdt:
        content_control_end(s_, name);
        break;
      case VmlShape:
        drawing_end(s_, name);
        break;
      case Drawing:
      case Pict:
        drawing_closed(s_);
        break;
      case Fallback:
        if (chartex_fallback_ends(s_.charts, s_.reader.depth())) chartex_fallback_ended(s_);
        else if (s_.fallback_track && s_.reader.depth() + 1 == s_.fallback_track->depth) fallback_read(*s_.fallback_track);
        break;
      case SectPr:
        s_.in_section = false;
        section_end(s_, name);
        break;
      default:
        break;
    }
  }

  void text(std::string decoded) {
    if (s_.in_instr || s_.in_field_data) {
      field_text(s_, decoded);
      return;
    }
    // An open field may claim the text, and then it must not also become a run.
    if (field_text(s_, decoded)) return;
    add_text_run(s_, std::move(decoded));
  }

  // Alternate content: the first choice with something to show is read and every later
  // choice and the fallback are skipped; a fallback is read when no choice was taken.
  bool choice(const XmlEvent& e, bool empty) {
    // A choice outside any alternate content has no entry and counts as not taken.
    const bool taken = !s_.choice_taken.empty() && s_.choice_taken.back();
    const auto requires_value = attr_value(e, "Requires");
    if (empty) {
      if (!taken) passed_over(requires_value, false);
      return true;
    }
    if (taken) return s_.reader.skip_element().kind == XmlEventKind::End;
    if (requires_value == std::optional<std::string>("cx1")) {
      // A chartEx chart: its parts are kept for the fallback picture that follows.
      take_choice();
      const XmlEvent end = s_.reader.skip_element();
      if (end.kind != XmlEventKind::End) return false;
      read_chartex_choice(s_, s_.text.substr(e.begin, end.end - e.begin));
      return true;
    }
    // This runs to the end of the document; choice_is_read finds the end of the element itself.
    const std::string_view rest = s_.text.substr(e.begin);
    if (choice_is_read(rest)) {
      // The reader stays behind the start tag, so the choice's children come through the loop as
      // ordinary content.
      take_choice();
      return true;
    }
    const XmlEvent end = s_.reader.skip_element();
    if (end.kind != XmlEventKind::End) return false;
    // The chart namespace is searched for in the choice's own text too, since Requires may be
    // absent or name something else.
    passed_over(requires_value, s_.text.substr(e.begin, end.end - e.begin).find(kChartExNamespace) != std::string_view::npos);
    return true;
  }

  void take_choice() {
    if (!s_.choice_taken.empty()) s_.choice_taken.back() = true;
    s_.chartex_choice.reset();
  }

  void passed_over(const std::optional<std::string>& requires_value, bool holds_chartex) {
    // Three states: empty when no choice was passed over, false when one was but without a chartEx
    // chart, true once one held such a chart. Later choices cannot turn true back to false.
    s_.chartex_choice = s_.chartex_choice.value_or(false) || holds_chartex ||
                        (requires_value && requires_chartex(*requires_value));
  }

  void fallback(const XmlEvent& e) {
    const bool taken = !s_.choice_taken.empty() && s_.choice_taken.back();
    // The choice gave only the parts of a chartEx chart, so this fallback is read for its picture
    // instead of being skipped.
    if (taken && s_.charts.pending_chartex && !s_.charts.chartex_fallback_start) {
      chartex_fallback_started(s_.charts, s_.paragraph_blocks.size(), s_.reader.depth());
      return;
    }
    if (!taken) {
      // The fallback is read as content; after a choice passed over, its picture is counted.
      if (s_.chartex_choice && !s_.fallback_track) {
        const bool picture = fallback_holds_picture(s_.text.substr(e.begin));
        s_.fallback_track = BodyState::FallbackTrack{picture, *s_.chartex_choice, s_.reader.depth()};
        s_.chartex_choice.reset();
      }
      return;
    }
    // From here the loop ignores everything up to the matching end tag.
    s_.fallback_depth = 1;
    s_.fallback_start = e.end;
  }

  void fallback_read(const BodyState::FallbackTrack& track) {
    if (track.picture) {
      if (track.chartex) ++s_.counts.charts_as_pictures[static_cast<std::size_t>(ChartPictureReason::Parts)];
      else ++s_.counts.fallback_drawings;
    }
    s_.fallback_track.reset();
  }

  void fallback_skipped(const XmlEvent& e) {
    if (s_.alternate_frames.empty()) return;
    const AlternateFrame& frame = s_.alternate_frames.back();
    // A changed count means that the choice made a shape or drawing, and only then is the skipped
    // range marked.
    if (frame.shapes != s_.shape_count || frame.drawings != s_.drawing_count) {
      push_fallback_mark(s_.fallback_start, e.end);
    }
  }

  bool equation(const XmlEvent& start, bool display) {
    const XmlEvent end = s_.reader.skip_element();
    if (end.kind != XmlEventKind::End) return false;
    const std::string_view xml = s_.text.substr(start.begin, end.end - start.begin);
    // Skipping the equation also skips note references inside it, so they are gathered here and
    // placed right after it.
    const auto references = collect_note_references(xml);
    if (!equation_converts(s_.counts.equation_bytes, xml.size())) {
      // Too long to draw, alone or after the others: its text for the page, its XML for Word.
      EquationAsText kept = equation_as_text(xml);
      // When the kept XML would pass its own limit, only the text remains, and the equation is
      // counted as unkept rather than under either counter below.
      if (!kept.omml.empty() && !equation_kept(s_.counts.kept_equation_bytes, kept.omml.size())) {
        kept.omml.clear();
        ++s_.counts.equations_unkept;
      } else {
        // Tells an equation too long by itself from one that no longer fits after the earlier
        // ones.
        ++(xml.size() > kMaxMathBytes ? s_.counts.equations_as_text : s_.counts.equations_over_budget);
      }
      // A display equation becomes a block of its own, except in a table cell, where it is a run
      // like an inline one.
      if (display && !in_table_cell(s_)) {
        Block block = new_block();
        block.kind = "equation";
        block.tex = std::move(kept.tex);
        block.omml = std::move(kept.omml);
        count_record(s_, sizeof(Block) + block.tex.size() + block.omml.size());
        s_.paragraph_blocks.push_back(std::move(block));
      } else {
        Run run = new_run();
        run.math = std::move(kept.tex);
        run.omml = std::move(kept.omml);
        push_run(s_, std::move(run));
      }
      for (const auto& [kind, id] : references) place_note_run(s_, kind, id);
      return true;
    }
    // One element may give several formulas; each becomes its own block or run.
    for (std::string& tex : read_omml(xml, display, s_.counts.equation_symbols)) {
      if (display && !in_table_cell(s_)) {
        Block block = new_block();
        block.kind = "equation";
        block.tex = std::move(tex);
        count_record(s_, sizeof(Block));
        s_.paragraph_blocks.push_back(std::move(block));
      } else {
        Run run = new_run();
        run.math = std::move(tex);
        push_run(s_, std::move(run));
      }
    }
    for (const auto& [kind, id] : references) place_note_run(s_, kind, id);
    return true;
  }

  void textbox_start() {
    // Called while the outer paragraph is still in place; the moves below empty it.
    textbox_opening(s_);
    SavedParagraph saved;
    saved.paragraph = std::move(s_.paragraph);
    saved.run_props = std::move(s_.run_props);
    saved.in_paragraph = s_.in_paragraph;
    saved.in_ppr = s_.in_ppr;
    saved.in_rpr = s_.in_rpr;
    saved.in_run = s_.in_run;
    saved.in_text = s_.in_text;
    saved.paragraph_blocks = std::move(s_.paragraph_blocks);
    s_.textbox_stack.push_back(std::move(saved));
    // The moved-from members are set afresh, so the text box's paragraphs start with no style,
    // look or flag of the paragraph around them.
    s_.paragraph = OpenParagraph{};
    s_.run_props = OwnRunProps{};
    s_.run_look = -1;
    s_.paragraph_blocks.clear();
    s_.in_paragraph = s_.in_ppr = s_.in_rpr = s_.in_run = s_.in_text = false;
    ++s_.textbox_depth;
  }

  void textbox_end() {
    // An end without a matching start, as after an empty text box, changes nothing.
    if (s_.textbox_depth == 0 || s_.textbox_stack.empty()) return;
    --s_.textbox_depth;
    SavedParagraph saved = std::move(s_.textbox_stack.back());
    s_.textbox_stack.pop_back();
    s_.paragraph = std::move(saved.paragraph);
    s_.run_props = std::move(saved.run_props);
    s_.run_look = -1;  // its entry may have made room for another: found again
    s_.in_paragraph = saved.in_paragraph;
    s_.in_ppr = saved.in_ppr;
    s_.in_rpr = saved.in_rpr;
    s_.in_run = saved.in_run;
    s_.in_text = saved.in_text;
    s_.paragraph_blocks = std::move(saved.paragraph_blocks);
    // A nested text box only restores its surroundings; the finishing waits for the outermost one.
    if (s_.textbox_depth == 0) finish_textbox(s_);
  }

  BodyState& s_;
};

}  // namespace

BodyTag body_tag(std::string_view name) {
  // Built at the first call and only read afterwards; its names are views of string literals,
  // which last as long as the program.
  static const TagTable table;
  return table.find(name);
}

namespace {

// Room for one block per paragraph of the part, so that the body's blocks are never
// moved while they grow; the pages of room never used are never touched.
std::size_t paragraph_estimate(std::size_t paragraphs, std::uint64_t budget) {
  // A part with 100 paragraphs gets room for 116 blocks, or for as many as the budget could pay
  // for if that is fewer.
  return std::min<std::size_t>(paragraphs + 16, budget / sizeof(Block));
}

}  // namespace

std::expected<BodyResult, std::string> read_body(std::string_view document_xml, const BodyInputs& inputs,
                                                 ImportCounts& counts) {
  BodyState s(inputs, counts, document_xml);
  std::size_t paragraphs = 0;
  // A pass ahead of the loop that reads the line grids and counts the paragraphs for the
  // reservation below.
  s.grids = read_line_grids(document_xml, &paragraphs);
  s.citations = inputs.citations;
  s.body_blocks.reserve(paragraph_estimate(paragraphs, inputs.record_budget));
  // On a read error the blocks made so far are dropped and only the message is returned.
  if (auto ran = BodyLoop(s).run(); !ran) return std::unexpected(ran.error());
  // A list that ends the document is still pending here. It must be flushed before the leftover
  // text boxes are appended, or it would come after them.
  flush_pending_list(s);
  // Text boxes of a table cell with no body paragraph after the table must not be lost.
  for (Block& block : s.after_paragraph_blocks) s.body_blocks.push_back(std::move(block));
  s.after_paragraph_blocks.clear();
  BodyResult result;
  result.blocks = std::move(s.body_blocks);
  result.notes = std::move(s.notes);
  result.numbered_records = std::move(s.numbered_records);
  result.changes = std::move(s.changes);
  result.kept_changes = std::move(s.kept_changes);
  result.cut_short = s.over_budget;
  result.sections = take_sections(s);
  result.fields = std::move(s.fields);
  result.citations = std::move(s.citations);
  return result;
}

}  // namespace quelt::docx

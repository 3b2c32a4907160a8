// Header and footer parts of an export: which parts exist under which names and ids,
// the references each section carries, the text of each part, and the plain header and
// footer of a document without furniture.
#include <array>

#include "export/blocks.hpp"
#include "export/body.hpp"
#include "export/drawings.hpp"
#include "export/furniture.hpp"
#include "export/pictures.hpp"
#include "export/rels.hpp"
#include "export/root_xml.hpp"
#include "export/runs.hpp"
#include "export/spacing.hpp"
#include "export/state.hpp"
#include "keep/keep.hpp"
#include "model/value_texts.hpp"
#include "shape/shape.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// One place a header or footer can take: its role in the model, its file name, its relationship id
// and the w:type of the reference to it.
struct Slot {
  std::string_view role;
  std::string_view part;
  std::string_view id;
  std::string_view type;
};

// rId3 and rId4 appear again at the end of write_furniture, for the plain header and footer, and
// have to stay in step with these rows.
constexpr std::array<Slot, 6> kSlots = {{
    {"header", "header1.xml", "rId3", "default"},
    {"footer", "footer1.xml", "rId4", "default"},
    {"headerFirst", "header2.xml", "rIdHF", "first"},
    {"footerFirst", "footer2.xml", "rIdFF", "first"},
    {"headerEven", "header3.xml", "rIdHE", "even"},
    {"footerEven", "footer3.xml", "rIdFE", "even"},
}};

// headerFirst and headerEven count as headers too; a role that does not begin with header is
// treated as a footer.
bool is_header_role(std::string_view role) { return role.substr(0, 6) == "header"; }
std::string_view kind_of(std::string_view role) { return is_header_role(role) ? "header" : "footer"; }

std::string reference(std::string_view kind, std::string_view type, std::string_view id) {
  return "<w:" + std::string(kind) + "Reference w:type=\"" + std::string(type) + "\" r:id=\"" + std::string(id) +
         "\"/>";
}

// The first entry wins if a role is listed twice. The pointer leads into `list`, which has to
// outlive it.
const Furniture* find_role(const std::vector<Furniture>& list, std::string_view role) {
  for (const Furniture& f : list) {
    if (f.role == role) return &f;
  }
  return nullptr;
}

// The kept paragraph properties, grouped by where they stand in w:pPr. The schema fixes the order
// of its children, so paragraph() writes its own tabs, bidi, spacing and jc between these groups;
// a name moved to another group would come out in the wrong place.
constexpr std::string_view kParagraphFront[] = {"framePr"};
constexpr std::string_view kParagraphMiddle[] = {"suppressAutoHyphens", "kinsoku", "wordWrap", "overflowPunct",
                                                  "topLinePunct", "autoSpaceDE", "autoSpaceDN"};
constexpr std::string_view kParagraphAfterBidi[] = {"adjustRightInd", "snapToGrid"};
constexpr std::string_view kParagraphMirror[] = {"mirrorIndents"};
constexpr std::string_view kParagraphAlignment[] = {"textAlignment"};
constexpr std::string_view kParagraphCnf[] = {"cnfStyle"};

// Builds the XML of one part. Blocks are appended to body_ in order, while floating drawings wait
// in floating_ until a paragraph can hold them; finish() wraps the result. One instance serves one
// part, because body_ and rels_ belong to that part, whereas state_ and media_ are references
// shared with the rest of the export and must outlive the writer.
class PartWriter {
 public:
  PartWriter(DocxExportState& state, std::int64_t width, MediaList& media)
      : state_(state), width_(width), media_(media) {
    // Stops for a paragraph that has none of its own: a width of 9026 gives a centre stop at 4513
    // and a right stop at 9026.
    default_tabs_ = "<w:tabs><w:tab w:val=\"center\" w:pos=\"" + std::to_string(width / 2) +
                    "\"/><w:tab w:val=\"right\" w:pos=\"" + std::to_string(width) + "\"/></w:tabs>";
  }

  void blocks(const std::vector<Block>& list, std::uint32_t depth = 0) {
    for (const Block& b : list) block(b, depth);
  }

  WrittenFurniture finish(std::string_view tag) {
    // Drawings still waiting after the last block have no paragraph to go into, so they get one
    // here.
    if (!floating_.empty()) body_ += "<w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr>" + take_floating() + "</w:p>";
    // A header or footer has to hold at least one block-level element.
    if (body_.empty()) body_ = "<w:p/>";
    WrittenFurniture out;
    out.xml = std::string(kXmlDeclaration) + "<w:" + std::string(tag) + std::string(kDocumentNamespaces) + ">" + body_ +
              "</w:" + std::string(tag) + ">";
    out.rels = write_part_rels(rels_);
    return out;
  }

 private:
  // Leaves the string empty as it hands the drawings over, so they are written once.
  std::string take_floating() { return std::exchange(floating_, {}); }

  // Picks the writer by kind. The order of the tests matters: an image with a wrap mode has to be
  // caught before the plain image case, and the nested-blocks case comes after the kinds that have
  // a writer of their own.
  void block(const Block& b, std::uint32_t depth) {
    const std::string& kind = b.kind;
    if (kind == "p") {
      paragraph(b, b.runs, b.tabs, b.rtl, b.align, b.kept);
    } else if (kind == "image" && b.wrap && !b.wrap->mode.empty()) {
      // A floating picture goes with the next paragraph, as a floating shape does.
      floating_ += write_block_picture(state_, b, *b.wrap, width_, rels_, media_);
    } else if (kind == "image") {
      const std::string run = write_inline_picture(state_, picture_of_block(b), width_, rels_, media_);
      // Returning before take_floating() leaves the waiting drawings for a later paragraph.
      if (run.empty()) return;
      body_ += "<w:p><w:pPr><w:spacing w:after=\"0\"/>" + write_justification(b.align) + "</w:pPr>" +
               take_floating() + run + "</w:p>";
    } else if (kind == "shape") {
      const std::string drawing = write_kept_drawing(state_, b, rels_, media_);
      if (drawing.empty()) return;
      // Any one of three signs makes the drawing float: the state says so, its own XML is a
      // w:drawing that contains a wp:anchor, or its shape id is known as an anchored kept shape.
      const bool floating = is_floating_drawing(state_, b) ||
                            (b.shape && b.shape->xml.size() >= 10 && b.shape->xml.starts_with("<w:drawing") &&
                             b.shape->xml.find("<wp:anchor") != std::string::npos) ||
                            (b.shape && is_anchored_kept_shape(state_, b.shape->id));
      if (floating) {
        floating_ += drawing;
        return;
      }
      body_ += "<w:p><w:pPr><w:spacing w:after=\"0\"/>" + write_justification(b.align) + "</w:pPr>" +
               take_floating() + drawing + "</w:p>";
    } else if (kind == "table" || kind == "equation") {
      // Written as in the body, so a header's table or formula is not lost.
      const std::string xml = write_block(state_, b, rels_, media_, width_);
      if (xml.empty()) return;
      // The XML from write_block is appended as it is, so waiting drawings cannot be put inside
      // it. They get a paragraph in front, which keeps them ahead of the table or equation they
      // preceded.
      if (!floating_.empty()) body_ += "<w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr>" + take_floating() + "</w:p>";
      body_ += xml;
    } else if (kind == "list") {
      list(b);
    } else if (depth < kMaxFurnitureDepth && !b.blocks.empty()) {
      // A container leaves no element of its own: its children are written in its place, one level
      // deeper.
      blocks(b.blocks, depth + 1);
    } else {
      // Any other kind keeps at least its words.
      std::vector<Run> runs;
      for_text(b, runs);
      if (!runs.empty()) paragraph(b, runs, {}, false, b.align, {});
    }
  }

  // Copies just the runs that carry text or a field; when none do, block() writes no paragraph.
  static void for_text(const Block& b, std::vector<Run>& runs) {
    for (const Run& r : b.runs) {
      if (!r.text.empty() || !r.field.empty()) runs.push_back(clone_run(r));
    }
  }

  // Writes each item as an ordinary paragraph with its marker as typed text, so no numbering
  // definition is needed. Spacing and alignment come from the list, while tabs, direction and kept
  // properties come from the item.
  void list(const Block& b) {
    std::array<std::int64_t, 9> counters{};
    // Set one below the start because a counter is raised before it is printed. With a start of 3,
    // items at levels 0, 1, 1, 0 read 3., 1., 2., 4. A start of 0 or less counts from 1.
    counters.fill(b.start > 0 ? b.start - 1 : 0);
    for (const Item& item : b.items) {
      // Deeper levels share the last of the nine counters, which keeps the index in range.
      const std::uint32_t level = std::min<std::uint32_t>(item.level, 8);
      std::vector<Run> runs;
      if (!item.markerHidden) {
        std::string marker;
        if (b.ordered) {
          // Stays at the largest value instead of overflowing, which is undefined for signed
          // integers. An item with a hidden marker never gets here and so uses up no number.
          counters[level] = counters[level] < INT64_MAX ? counters[level] + 1 : counters[level];
          // Deeper levels begin again at 1 under the next item of this level.
          for (std::uint32_t deeper = level + 1; deeper < counters.size(); ++deeper) counters[deeper] = 0;
          marker = std::to_string(counters[level]) + ".";
        } else {
          marker = "\u2022";
        }
        // The marker takes the formatting of the item's first run. What else that run carries
        // (field, link, note, formula, picture) is cleared, or it would appear a second time
        // beside the marker.
        Run m = item.runs.empty() ? new_run() : clone_run(item.runs.front());
        m.text = marker + "\t";
        m.field.clear();
        m.link.clear();
        m.noteId.clear();
        m.math.clear();
        m.picture.reset();
        runs.push_back(std::move(m));
      }
      for (const Run& r : item.runs) runs.push_back(clone_run(r));
      paragraph(b, runs, item.tabs, item.rtl, b.align, item.kept);
    }
  }

  // Writes one paragraph: its properties in schema order, then the waiting drawings, then the
  // runs. `b` supplies only the spacing; the rest is passed in because a list item brings its own
  // values.
  void paragraph(const Block& b, const std::vector<Run>& runs, const std::vector<TabStop>& tabs, bool rtl,
                 std::string_view align, std::string_view kept) {
    std::string own_tabs = write_tabs(tabs);
    body_ += "<w:p><w:pPr>";
    body_ += write_kept_properties(kept, KeptPlace::Paragraph, kParagraphFront);
    // The paragraph's own stops replace the default centre and right stops; the two sets are not
    // merged.
    body_ += own_tabs.empty() ? default_tabs_ : own_tabs;
    body_ += write_kept_properties(kept, KeptPlace::Paragraph, kParagraphMiddle);
    if (rtl) body_ += "<w:bidi/>";
    body_ += write_kept_properties(kept, KeptPlace::Paragraph, kParagraphAfterBidi);
    // The part's paragraphs set the header's height: their own spacing and line as Word had
    // them, none after where they had none (the style's is not written).
    body_ += write_spacing(state_, b.spaceBeforePt, b.spaceAfterPt.value_or(0.0f), b.lineHeight, runs, kept);
    body_ += write_kept_properties(kept, KeptPlace::Paragraph, kParagraphMirror);
    body_ += write_justification(align);
    body_ += write_kept_properties(kept, KeptPlace::Paragraph, kParagraphAlignment);
    body_ += write_kept_properties(kept, KeptPlace::Paragraph, kParagraphCnf);
    body_ += "</w:pPr>";
    body_ += take_floating();
    for (const Run& run : runs) {
      // A link goes back with the part's own relationship, or as a jump to a bookmark.
      const std::optional<std::string> link = run.field.empty() ? link_reference(run, rels_) : std::nullopt;
      // A view into `link`, which therefore has to live until this run is written.
      const std::optional<std::string_view> link_id = link ? std::optional<std::string_view>(*link) : std::nullopt;
      // A run without tabs goes out whole, and so does a field run, whose text is not split.
      if (run.text.find('\t') == std::string::npos || !run.field.empty()) {
        body_ += write_run(state_, run, link_id);
        continue;
      }
      // Splits the text at tabs and writes each as a w:tab in a run with the same properties. The
      // text a, tab, b gives three runs; a leading or trailing tab gives no empty text run beside
      // it.
      const std::string props = write_run_properties(state_, run);
      std::string_view rest = run.text;
      bool first = true;
      for (;;) {
        const auto cut = rest.find('\t');
        // With no tab left, `cut` is npos and the piece is all that remains; the loop ends after
        // writing it.
        const std::string_view piece = rest.substr(0, cut);
        if (!first) body_ += "<w:r>" + props + "<w:tab/></w:r>";
        first = false;
        if (!piece.empty()) {
          Run copy = clone_run(run);
          copy.text = std::string(piece);
          body_ += write_run(state_, copy, link_id);
        }
        if (cut == std::string_view::npos) break;
        rest = rest.substr(cut + 1);
      }
    }
    body_ += "</w:p>";
  }

  // Top-level blocks are at depth 0, so containers at depths 0 to 7 are opened and one at depth 8
  // is not. This bounds the recursion between block() and blocks().
  static constexpr std::uint32_t kMaxFurnitureDepth = 8;
  DocxExportState& state_;
  std::int64_t width_;
  MediaList& media_;
  ExportRels rels_;
  std::string default_tabs_;
  std::string floating_;
  std::string body_;
};

}  // namespace

// Each part gets a fresh writer and so its own relationships, as a package needs them per part;
// `media` is passed through and shared by all of them.
WrittenFurniture write_furniture_part(DocxExportState& state, std::string_view tag, const std::vector<Block>& blocks, std::int64_t text_width,
                                      MediaList& media) {
  PartWriter writer(state, text_width, media);
  writer.blocks(blocks);
  return writer.finish(tag);
}

FurnitureOutput write_furniture(DocxExportState& state, const Document& doc, const std::vector<Furniture>& furniture,
                                const std::vector<std::vector<Furniture>>& section_furniture, std::int64_t text_width,
                                MediaList& media) {
  FurnitureOutput out;
  // Writes a part and records it three ways: its text, its own relationships if it has some and
  // they are wanted, and the relationship by which the document reaches it under `id`.
  auto add_part = [&](std::string_view role, const std::string& name, std::string_view id,
                      const std::vector<Block>& blocks, bool keep_rels) {
    const std::string_view tag = is_header_role(role) ? "hdr" : "ftr";
    WrittenFurniture written = write_furniture_part(state, tag, blocks, text_width, media);
    out.parts.push_back(FurniturePart{name, std::move(written.xml)});
    if (keep_rels && !written.rels.empty()) out.relParts.push_back(FurniturePart{name, std::move(written.rels)});
    out.rels.push_back(FurnitureRel{std::string(id), std::string(kind_of(role)), name});
  };

  // The document's parts, headers' references before footers'.
  std::string headers, footers;
  for (const Slot& slot : kSlots) {
    const Furniture* f = find_role(furniture, slot.role);
    if (!f) continue;
    add_part(slot.role, std::string(slot.part), slot.id, f->blocks, true);
    (is_header_role(slot.role) ? headers : footers) += reference(kind_of(slot.role), slot.type, slot.id);
  }
  out.documentReferences = headers + footers;

  // Blank parts for the sections that show none.
  const bool any_hidden = std::any_of(doc.sections.begin(), doc.sections.end(), [](const Section& s) { return s.hidden; });
  // One blank header and one blank footer serve all hidden sections.
  if (any_hidden) {
    add_part("header", "header9.xml", "rIdHN", {}, false);
    add_part("footer", "footer9.xml", "rIdFN", {}, false);
    // All three types are named because a section without a reference of some type takes over the
    // previous section's header or footer.
    for (std::string_view type : {"default", "first", "even"}) out.hiddenReferences += reference("header", type, "rIdHN");
    for (std::string_view type : {"default", "first", "even"}) out.hiddenReferences += reference("footer", type, "rIdFN");
  }

  // Each section's own parts; a role it lacks points at the document's part.
  std::uint32_t n = 0;
  for (std::size_t k = 0; k < doc.sections.size(); ++k) {
    const Section& section = doc.sections[k];
    // The prepared copy is used where there is one for this index, else the section's own list.
    const std::vector<Furniture>& own = k < section_furniture.size() ? section_furniture[k] : section.furniture;
    // Such a section gets no entry in sectionReferences.
    if (own.empty() || section.hidden) continue;
    std::string section_headers, section_footers;
    for (const Slot& slot : kSlots) {
      std::string id;
      if (const Furniture* f = find_role(own, slot.role)) {
        // `n` runs on across sections and roles, so names and ids do not repeat: the first part
        // made here is number 10 with id rIdS1, the next 11 with rIdS2. Starting at 10 stays clear
        // of the fixed names 1 to 3 and 9.
        const std::string name = std::string(kind_of(slot.role)) + std::to_string(n + 10) + ".xml";
        id = "rIdS" + std::to_string(n + 1);
        ++n;
        add_part(slot.role, name, id, f->blocks, true);
      } else if (find_role(furniture, slot.role)) {
        // Named outright, since leaving it out would let the previous section's part show through.
        id = std::string(slot.id);
      } else {
        continue;
      }
      (is_header_role(slot.role) ? section_headers : section_footers) += reference(kind_of(slot.role), slot.type, id);
    }
    out.sectionReferences[section.id] = section_headers + section_footers;
  }

  // Without furniture, the plain header and footer texts.
  if (furniture.empty()) {
    // Only the flag and the reference are set here; the text comes from write_default_header. The
    // fixed ids cannot clash with the slots above, which add nothing when `furniture` is empty.
    if (!doc.header.empty()) {
      out.defaultHeader = true;
      out.documentReferences += "<w:headerReference w:type=\"default\" r:id=\"rId3\"/>";
    }
    // Page numbers alone are enough to call for a footer.
    if (!doc.footer.empty() || doc.pageNumbers) {
      out.defaultFooter = true;
      out.documentReferences += "<w:footerReference w:type=\"default\" r:id=\"rId4\"/>";
    }
  }
  return out;
}

// One paragraph with a thin rule beneath it, and the text as a single run.
std::string write_default_header(const DocxExportState& state, std::string_view header) {
  std::string out(kXmlDeclaration);
  out += "<w:hdr";
  out += kDocumentNamespaces;
  out += "><w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"D8DEE9\"/></w:pBdr>"
         "<w:spacing w:after=\"0\"/></w:pPr>";
  out += write_run(state, new_furniture_run(header));
  out += "</w:p></w:hdr>";
  return out;
}

std::string write_default_footer(const DocxExportState& state, std::string_view footer, bool page_numbers) {
  std::string out(kXmlDeclaration);
  out += "<w:ftr";
  out += kDocumentNamespaces;
  out += "><w:p><w:pPr><w:tabs><w:tab w:val=\"right\" w:pos=\"9026\"/></w:tabs><w:spacing w:after=\"0\"/>";
  // A page number alone is set to the right by the paragraph. With text present the paragraph is
  // left-aligned, and the tab below carries the number to the right stop.
  out += footer.empty() ? "<w:jc w:val=\"right\"/>" : "<w:jc w:val=\"left\"/>";
  out += "</w:pPr>";
  if (!footer.empty()) out += write_run(state, new_furniture_run(footer));
  if (page_numbers) {
    if (!footer.empty()) out += "<w:r><w:tab/></w:r>";
    Run page = new_furniture_run("1");
    // The field makes this a page number; 1 is just the text the run carries.
    page.field = "page";
    out += write_run(state, page);
  }
  out += "</w:p></w:ftr>";
  return out;
}

}  // namespace quelt::docx

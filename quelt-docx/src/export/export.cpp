/*
 * Turns a document into the bytes of a Word package and puts them at a path through a temporary
 * file. write_docx_package tries up to three sources in turn: the document's kept source parts,
 * those parts with edited blocks spliced in, and the package written wholly from the model. Each
 * candidate goes through assemble_docx_package, which zips it and checks the finished archive.
 * build_docx_entries makes the model's parts around one export state, one relationship list and
 * one media list, so the order in which its writers run matters.
 */
#include "export/export.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include "export/body.hpp"
#include "export/comments.hpp"
#include "export/doc_properties.hpp"
#include "export/fonts.hpp"
#include "export/furniture.hpp"
#include "export/notes.hpp"
#include "export/numbering.hpp"
#include "export/package.hpp"
#include "export/pictures.hpp"
#include "export/rels.hpp"
#include "export/root_xml.hpp"
#include "export/runs.hpp"
#include "export/setup.hpp"
#include "export/source_save.hpp"
#include "export/styles.hpp"
#include "export/tables.hpp"
#include "export/verify.hpp"
#include "keep/keep.hpp"
#include "model/value_texts.hpp"
#include "quelt-container/src/ascii.hpp"
#include "quelt-container/src/atomic_write.hpp"
#include "quelt-container/src/base64.hpp"
#include "quelt-container/src/zip.hpp"
#include "settings/settings.hpp"
#include "xml/attributes.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

// ---- the file ----------------------------------------------------------------------

std::expected<void, std::string> export_docx_to_path(const Document& doc, const std::filesystem::path& target,
                                                     std::string_view export_time) {
  return write_docx_file(target, doc, export_time);
}

std::expected<void, std::string> write_docx_file(const std::filesystem::path& target, const Document& doc,
                                                 std::string_view export_time) {
  // The temporary file exists before the package is built; whatever fails, it is
  // removed again and the target is only ever touched by the final rename.
  return quelt::container::replace_file_atomically(target, [&](int fd) -> std::expected<void, std::string> {
    // An error returned here, from building or from writing, makes the replacement fail and
    // reaches the caller unchanged.
    auto package = write_docx_package(doc, export_time);
    if (!package) return std::unexpected(package.error());
    return quelt::container::write_all(fd, *package);
  });
}

std::string not_written_message(std::string_view reason) {
  return "the Word file was not written, and the original is untouched: " + std::string(reason);
}

// ---- bounds ------------------------------------------------------------------------

namespace {

// Walks blocks through table cells and nested block lists. The cell count carries on from one call
// to the next, so a single walk bounds the whole document.
struct BoundsWalk {
  std::size_t entries = 0;

  [[nodiscard]] std::expected<void, std::string> blocks(const std::vector<Block>& list, int depth) {
    // Only a list with blocks in it can be too deep: blocks at exactly kMaxBlockDepth pass, and so
    // does an empty list one level below them.
    if (!list.empty() && depth > kMaxBlockDepth)
      return std::unexpected("the document nests blocks more than " + std::to_string(kMaxBlockDepth) + " deep");
    for (const Block& block : list) {
      // Any block with head or body rows is measured as a table, whatever its kind says.
      if (block.kind == "table" || !block.head.empty() || !block.rows.empty()) {
        // The min keeps this unsigned subtraction from wrapping; once the allowance is used up,
        // room is 0.
        std::size_t room = kMaxExportGridEntries - std::min(entries, kMaxExportGridEntries);
        auto grid = resolve_table_spans(table_rows(block), kMaxExportGridColumns, room);
        if (!grid)
          return std::unexpected("a table is larger than a Word table can be (more than " +
                                 std::to_string(kMaxExportGridColumns) + " columns, or more than " +
                                 std::to_string(kMaxExportGridEntries) + " cells in all)");
        // What counts is the resolved grid, not the cells as stored.
        for (const auto& row : grid->rows) entries += row.size();
      }
      for (const auto* rows : {&block.head, &block.rows})
        for (const auto& row : *rows)
          for (const auto& cell : row)
            if (auto nested = blocks(cell.blocks, depth + 1); !nested) return nested;
      // Cell contents and child blocks both go one level down, so a table inside a cell of a
      // top-level table is at depth 2.
      if (auto nested = blocks(block.blocks, depth + 1); !nested) return nested;
    }
    return {};
  }
};

}  // namespace

std::expected<void, std::string> check_export_bounds(const Document& doc) {
  // One walk serves the body, the document's furniture and every section's furniture: the depth
  // starts again at 1 for each list, but the cells add up over all of them.
  BoundsWalk walk;
  if (auto r = walk.blocks(doc.blocks, 1); !r) return r;
  for (const auto& furniture : doc.furniture)
    if (auto r = walk.blocks(furniture.blocks, 1); !r) return r;
  for (const auto& section : doc.sections)
    for (const auto& furniture : section.furniture)
      if (auto r = walk.blocks(furniture.blocks, 1); !r) return r;
  return {};
}

// ---- kept items ----------------------------------------------------------------------

bool is_regenerated_part(std::string_view given, const MediaList& media) {
  // Part names compare without case: a kept Word/Styles.xml beside the written word/styles.xml
  // would be one name twice.
  const std::string lowered = quelt::container::ascii_lower(given);
  const std::string_view name = lowered;
  // These names are in lower case because they are compared with the lowered name.
  // word/fontTable.xml is left out on purpose of the list: a kept one goes back as it came, and
  // build_docx_entries makes one only when none is kept.
  static const std::unordered_set<std::string_view> kFixed = {
      "[content_types].xml", "_rels/.rels", "docprops/app.xml", "docprops/core.xml", "docprops/custom.xml",
      "word/document.xml", "word/styles.xml", "word/numbering.xml", "word/settings.xml", "word/footnotes.xml",
      "word/endnotes.xml", "word/comments.xml", "word/commentsextended.xml", "word/_rels/document.xml.rels"};
  if (kFixed.contains(name)) return true;
  // Every kept header or footer part gives way, whatever its number, since the export writes its
  // own under such names.
  if ((name.starts_with("word/header") || name.starts_with("word/footer")) && name.ends_with(".xml")) return true;
  if (name.starts_with("word/_rels/")) {
    std::string_view rest = name.substr(5);
    if (rest.find("header") != std::string_view::npos || rest.find("footer") != std::string_view::npos) return true;
  }
  // A kept picture gives way only when this export has a picture of the same name; other kept
  // media stay.
  if (name.starts_with("word/media/"))
    for (const auto& entry : media)
      if (quelt::container::equals_ignoring_ascii_case(name.substr(11), entry.name)) return true;
  return false;
}

namespace {

std::string write_kept_overrides(const std::vector<PackagePart>& kept, const MediaList& media,
                                 const std::vector<PackagePart>& charts) {
  std::string out;
  for (const auto& part : kept) {
    // These skips have to agree with the loop that adds kept parts in build_docx_entries, or an
    // Override would name a part the package does not hold. Kept .rels parts are the exception:
    // they get no Override here but are still added.
    if (is_regenerated_part(part.name, media) || part_extension(part.name) == "rels") continue;
    bool chart = false;
    for (const auto& c : charts) chart = chart || c.name == part.name;
    // Charts are handed on separately in facts.chartParts, so listing them here as well would name
    // them twice.
    if (chart) continue;
    XmlWriter(out).empty("Override", {{"PartName", "/" + part.name}, {"ContentType", part.contentType}});
  }
  return out;
}

std::string write_kept_package_rels(const std::vector<KeptRel>& rels, bool custom_written) {
  std::string out;
  std::unordered_set<std::string> ids = {"rId1", "rId2", "rId3", "rId4"};
  for (const auto& rel : rels) {
    if (rel.from != "package") continue;
    // A written custom.xml is announced through facts.customProperties, so the kept relationship
    // to it would be a second one.
    if (custom_written && rel.target == "docProps/custom.xml") continue;
    std::string_view id = rel.id;
    while (id.starts_with("rId")) id.remove_prefix(3);
    // "rId7" becomes "rIdK7". If "rIdrId7" follows, it comes down to the same id and is written as
    // "rIdK7_2".
    std::string written = "rIdK" + std::string(id);
    // Two kept ids that differ only in their "rId" lead-ins would meet here.
    for (int n = 2; ids.contains(written); ++n) written = "rIdK" + std::string(id) + "_" + std::to_string(n);
    ids.insert(written);
    XmlWriter(out).empty("Relationship", {{"Id", written}, {"Type", rel.type}, {"Target", rel.target}});
  }
  return out;
}

std::optional<std::string> protection_element(const Document& doc) {
  if (!doc.protection) return std::nullopt;
  const Protection& p = *doc.protection;
  // An unknown kind of protection writes no element at all. The check also means p.edit is one of
  // four fixed words, so it goes into the XML without escaping.
  if (p.edit != "trackedChanges" && p.edit != "readOnly" && p.edit != "comments" && p.edit != "forms")
    return std::nullopt;
  return "<w:documentProtection w:edit=\"" + p.edit + "\" w:enforcement=\"" + (p.enforced ? "1" : "0") + "\"" +
         write_document_protection(p.kept) + "/>";
}

}  // namespace

std::string write_document_protection(const std::vector<TextPair>& kept) {
  std::string out;
  XmlWriter x(out);
  // Gives bare attributes for the caller's open start tag; pairs that are not recognised as
  // protection hash attributes are dropped.
  for (const auto& [name, value] : kept)
    if (is_protection_hash_attribute(name, value)) x.attr(name, value);
  return out;
}

std::optional<std::string> settings_text(const Document& doc) {
  auto protection = protection_element(doc);
  bool even_and_odd = doc.differentOddEven && !doc.furniture.empty();
  if (doc.settings) {
    // This is a view into the protection string above, which has to outlive the call.
    std::optional<std::string_view> element;
    if (protection) element = *protection;
    // Kept settings are preferred, with the protection and the even-and-odd flag handed in. When
    // they cannot be written, the code falls through to a small part holding only those two.
    if (auto kept = write_settings_xml(*doc.settings, element, even_and_odd)) return kept;
  }
  // With nothing to say there is no settings part, and facts.settings stays false to match.
  if (!protection && !even_and_odd) return std::nullopt;
  std::string out(kXmlDeclaration);
  out += "<w:settings";
  out += kDocumentNamespaces;
  out += ">";
  // The schema fixes the order of settings children: documentProtection comes before
  // evenAndOddHeaders.
  if (protection) out += *protection;
  if (even_and_odd) out += "<w:evenAndOddHeaders/>";
  out += "</w:settings>";
  return out;
}

// ---- the package -----------------------------------------------------------------------

namespace {

// TAVLEN_DOCX_NO_SOURCE=1 writes every part from the model, so that measuring the writer
// sees what an edited file would lose.
bool source_parts_allowed() {
  const char* no_source = std::getenv("TAVLEN_DOCX_NO_SOURCE");
  // Only the exact value "1" turns the source off; unset or anything else leaves it in use.
  return !no_source || std::string_view(no_source) != "1";
}

// TAVLEN_DOCX_SPLICE_WHY=1 says on standard error why an edited file was written from the model.
void splice_why(const char* why) {
  if (const char* on = std::getenv("TAVLEN_DOCX_SPLICE_WHY"); on && std::string_view(on) == "1")
    std::fprintf(stderr, "docx splice: written from the model (%s)\n", why);
}

// The font table for the parts written: the file's own, as it came or with the faces it
// lacks, else one made from what the document knows of its faces.
std::string font_table_text(const Document& doc, const std::vector<PackageEntry>& entries) {
  // These views point into the entries, so the list must not grow while they are in use. Only
  // parts already added are searched for faces.
  std::vector<std::string_view> parts;
  for (const auto& entry : entries)
    if (entry.name.starts_with("word/") && entry.name.ends_with(".xml")) parts.push_back(entry.bytes);
  const std::vector<std::string> faces = faces_named(parts);
  if (source_parts_allowed())
    for (const KeptPart& part : doc.sourceParts) {
      if (part.name != "word/fontTable.xml") continue;
      std::string source;
      if (container::base64_decode(part.data, source))
        if (auto table = extended_font_table(source, faces, doc.fontClasses)) return std::move(*table);
      // Only the first part of this name is tried. If it cannot be decoded or extended, the table
      // is made fresh below.
      break;
    }
  return write_font_table(faces, doc.fontClasses);
}

}  // namespace

std::expected<std::vector<PackageEntry>, std::string> build_docx_entries(const Document& doc,
                                                                         std::string_view export_time,
                                                                         std::vector<BlockSpan>* spans) {
  // The bounds come before any writer runs, so a document that is too deep or too large is refused
  // without building a part.
  if (auto bounds = check_export_bounds(doc); !bounds) return std::unexpected(not_written_message(bounds.error()));

  ExportRels rels;
  MediaList media;
  // Everything the writers share belongs to this save alone.
  DocxExportState state;
  // The state is filled before the first writer because all of them share it; locals holds the
  // blocks, notes and page this save works with.
  ExportLocals locals = fill_export_state(state, doc);

  // Headers and footers come before the body, because the document part takes the references to
  // them.
  FurnitureOutput furniture =
      write_furniture(state, doc, locals.furniture, locals.sectionFurniture, locals.page.textWidth, media);
  SectionReferences references{furniture.documentReferences, furniture.hiddenReferences, furniture.sectionReferences};
  std::string document = write_document_part(state, locals.blocks, doc, references, locals.page, rels, media, spans);
  // When the blocks written are not as many as the document's, the spans no longer match it one to
  // one. Empty spans make write_docx_package give up the splice.
  if (spans && locals.blocks.size() != doc.blocks.size()) spans->clear();

  KeptPartsOutput kept = write_kept_parts(doc);
  std::optional<std::string> settings = settings_text(doc);
  std::vector<PackagePart> charts = take_chart_parts(state);
  std::optional<std::string> custom;
  if (locals.citing || kept.customProperties)
    custom = custom_properties_text(locals.citing, kept.customProperties, doc.citationStyle,
                                    locals.citing ? preference_session_id() : std::string());

  PackageFacts facts;
  // The facts hold pointers to these locals, not copies, so the lists have to stay in place until
  // the last writer that reads the facts is done.
  facts.media = &media;
  facts.defaultHeader = furniture.defaultHeader;
  facts.defaultFooter = furniture.defaultFooter;
  facts.furnitureParts = &furniture.parts;
  facts.furnitureRels = &furniture.rels;
  facts.footnotes = !locals.footnotes.empty();
  facts.endnotes = !locals.endnotes.empty();
  facts.comments = !doc.comments.empty();
  facts.customProperties = custom.has_value();
  facts.settings = settings.has_value();
  // A font table the document carries with its embedded fonts goes back as a kept part.
  facts.fontTable = std::none_of(kept.parts.begin(), kept.parts.end(),
                                 [](const PackagePart& p) { return p.name == "word/fontTable.xml"; });
  facts.keptOverrides = write_kept_overrides(kept.parts, media, charts);
  facts.keptPackageRels = write_kept_package_rels(kept.rels, custom.has_value());
  facts.keptRels = &kept.rels;
  facts.chartParts = &charts;

  std::vector<PackageEntry> entries;
  auto add = [&](std::string name, std::string bytes) { entries.push_back({std::move(name), std::move(bytes)}); };
  // Where the blocks stand follows the marks as they move into their paragraphs' properties.
  settle_paragraph_marks(document, [&](std::size_t at, std::size_t removed, std::size_t added) {
    if (!spans) return;
    // Moves one offset past an edit. With 20 bytes removed and 5 added at 100, an offset of 150
    // becomes 135, 110 falls inside the removed text and becomes 100, and 100 or less stays.
    const auto follow = [&](std::size_t& offset) {
      if (offset == BlockSpan::kNoEnd || offset <= at) return;
      offset = offset >= at + removed ? offset - removed + added : at;
    };
    for (BlockSpan& span : *spans) {
      follow(span.begin);
      for (BlockSpan& own : span.inner) follow(own.begin), follow(own.end);
    }
  });
  for (auto& part : furniture.parts) settle_paragraph_marks(part.text);
  add("[Content_Types].xml", write_content_types(facts));
  add("_rels/.rels", write_package_rels(facts));
  if (custom) add("docProps/custom.xml", std::move(*custom));
  for (auto& part : kept.parts) {
    // Skips the same parts as write_kept_overrides; a change to one needs the same change in the
    // other.
    if (is_regenerated_part(part.name, media)) continue;
    bool chart = false;
    for (const auto& c : charts) chart = chart || c.name == part.name;
    if (!chart) add(part.name, std::move(part.bytes));
  }
  // The name is copied and only the bytes are moved, so the chart names are still there when
  // write_document_rels reads them through the facts.
  for (auto& part : charts) add(part.name, std::move(part.bytes));
  add("docProps/core.xml", core_properties_text(doc, export_time));
  add("docProps/app.xml", app_properties_text(doc.generator));
  add("word/document.xml", std::move(document));
  add("word/_rels/document.xml.rels", write_document_rels(facts, rels));
  add("word/styles.xml", write_styles_part(state, doc.bodyFont, doc.bodySizePt, doc.looks, doc.lang, doc.widowDefault,
                                           locals.keptTableStyles, {doc.paragraphDefaults, &doc.paragraphStyles}));
  // Numbering is built in layers: heading levels first, then the list variants, then picture
  // bullets, which may need the media list, and last the restarts. It comes after the body because
  // the variants, bullets and restarts are read from the shared state.
  auto [numbering, numbering_rels] = write_picture_bullet_numbering(
      write_list_numbering(write_numbering_part(collect_heading_level_sets(doc), collect_heading_restarts(doc)),
                           state.listVariants),
      state.pictureBullets, media);
  numbering = write_list_restarts(std::move(numbering), state.listRestarts);
  add("word/numbering.xml", std::move(numbering));
  if (!numbering_rels.empty()) add("word/_rels/numbering.xml.rels", std::move(numbering_rels));
  if (furniture.defaultHeader) add("word/header1.xml", write_default_header(state, doc.header));
  if (furniture.defaultFooter) add("word/footer1.xml", write_default_footer(state, doc.footer, doc.pageNumbers));
  for (auto& part : furniture.parts) add("word/" + part.name, std::move(part.text));
  for (auto& part : furniture.relParts) add("word/_rels/" + part.name + ".rels", std::move(part.text));

  auto numbered = [](const std::vector<Note>& notes) {
    std::vector<NumberedNote> out;
    // Notes are numbered from 1 in list order, and each pair points into the notes vector, which
    // has to stay unchanged while the part is written.
    for (std::size_t i = 0; i < notes.size(); ++i) out.emplace_back(static_cast<std::uint32_t>(i + 1), &notes[i]);
    return out;
  };
  // Each notes part with the relationships its links made.
  auto add_notes = [&](std::string_view kind, const std::vector<Note>& notes, const std::string& name) {
    // Relationship ids belong to a single part, so each notes part starts its own list; a .rels
    // part is added only when that list gives any text.
    ExportRels note_rels;
    std::string text = write_notes_part(state, kind, numbered(notes), note_rels);
    settle_paragraph_marks(text);
    add("word/" + name, std::move(text));
    if (std::string own = write_part_rels(note_rels); !own.empty()) add("word/_rels/" + name + ".rels", std::move(own));
  };
  if (!locals.footnotes.empty()) add_notes("foot", locals.footnotes, "footnotes.xml");
  if (!doc.comments.empty()) {
    auto [comments, extended] = write_comments_parts(doc.comments, locals.comments);
    add("word/comments.xml", std::move(comments));
    add("word/commentsExtended.xml", std::move(extended));
  }
  if (!locals.endnotes.empty()) add_notes("end", locals.endnotes, "endnotes.xml");
  if (settings) add("word/settings.xml", std::move(*settings));
  // The font table waits until the other XML parts are in, because it is made from the faces they
  // name. It is built in full before add grows the list it reads.
  if (facts.fontTable) {
    std::string table = font_table_text(doc, entries);
    add("word/fontTable.xml", std::move(table));
  }
  // Pictures go in last, since furniture, body and numbering are all given the media list; by now
  // it is complete and its bytes can be moved out.
  for (auto& entry : media) add("word/media/" + entry.name, std::move(entry.bytes));
  return entries;
}

std::expected<std::string, std::string> assemble_docx_package(const std::vector<PackageEntry>& entries) {
  std::vector<quelt::container::ZipEntrySource> sources;
  sources.reserve(entries.size());
  for (const auto& entry : entries) {
    quelt::container::ZipEntrySource source;
    source.name = entry.name;
    source.size = entry.bytes.size();
    // The fill callback keeps a pointer to the entry's bytes, so the entries have to stay alive
    // and unmoved until write_zip_bytes returns.
    const std::string* bytes = &entry.bytes;
    source.fill = [bytes](std::string& out) -> std::expected<void, std::string> {
      out = *bytes;
      return {};
    };
    sources.push_back(std::move(source));
  }
  auto archive = quelt::container::write_zip_bytes(sources);
  if (!archive) return std::unexpected(archive.error().text);
  // The check reads the finished archive, not the entries, so it covers the zipping too. Every
  // package, from source, splice or model, passes here before it is returned.
  if (auto checked = verify_docx_package(*archive); !checked) return std::unexpected(not_written_message(checked.error()));
  return std::move(*archive);
}

std::expected<std::string, std::string> write_docx_package(const Document& doc, std::string_view export_time) {
  // A document as it came goes back as its source; a source that fails the package's
  // check is written from the model instead.
  const bool use_source = source_parts_allowed();
  if (use_source)
    if (auto source = source_package_entries(doc, export_time))
      if (auto package = assemble_docx_package(*source)) return package;
  // Spans are asked for only when a splice is possible: the source is allowed, its parts are there
  // and sourceUnedited is set.
  const bool sourced = use_source && doc.sourceUnedited && !doc.sourceParts.empty();
  std::vector<BlockSpan> spans;
  // The model's entries are built even when a splice follows, because the splice takes them and
  // their spans as input and they are also the fallback.
  auto entries = build_docx_entries(doc, export_time, sourced ? &spans : nullptr);
  if (!entries) return std::unexpected(entries.error());
  // An edited document keeps the source's parts and unedited blocks, with the edited
  // blocks written in; where that cannot be done soundly it is written from the model.
  if (sourced && !spans.empty()) {
    if (auto spliced = spliced_package_entries(doc, export_time, *entries, spans)) {
      if (auto package = assemble_docx_package(*spliced)) return package;
      splice_why("the spliced package failed its check");
    }
  } else if (use_source && !doc.sourceParts.empty()) {
    splice_why(doc.sourceUnedited ? "no block spans" : "the document beside the body changed");
  }
  // This is the last resort, so a failure here goes to the caller, while a failed source or splice
  // above only moves on to the next way.
  return assemble_docx_package(*entries);
}

}  // namespace quelt::docx

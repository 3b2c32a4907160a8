/*
 * Builds the content types and the relationship parts of the package as XML text. The body writers
 * add to an ExportRels while they write, so its text can be made only after they are done. The
 * three package texts read the same PackageFacts, and they agree only if they get the same flags:
 * a part that is switched on needs its content type in one text and its relationship in another.
 * In the document's relationships the fixed ids come first, then those made during the export, and
 * kept ones last, since they have to give way when an id is taken.
 */
#include "export/rels.hpp"

#include <array>
#include <unordered_set>
#include <utility>

#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
constexpr std::string_view kRelationshipsStart =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// Writes no TargetMode, so it suits only targets inside the package.
void relationship(std::string& out, std::string_view id, std::string_view type, std::string_view target) {
  XmlWriter(out).empty("Relationship", {{"Id", id}, {"Type", type}, {"Target", target}});
}

// Part names in an Override are absolute, so the caller passes them with the leading slash.
void override_line(std::string& out, std::string_view part, std::string_view type) {
  XmlWriter(out).empty("Override", {{"PartName", part}, {"ContentType", type}});
}

bool ends_with(std::string_view text, std::string_view tail) {
  // The size is tested first because the subtraction would wrap around for a text shorter than the
  // tail.
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

// Counting starts at 10, clear of the fixed rId1 to rId4 of the document part. Equal targets are
// not merged here; a caller that wants to reuse a relationship looks for it first, as
// add_media_part_linked does.
std::string add_document_relationship(ExportRels& rels, std::string_view type, std::string_view target, bool external) {
  std::string id = "rId" + std::to_string(rels.next);
  ++rels.next;
  rels.entries.push_back({id, std::string(type), std::string(target), external});
  return id;
}

std::string write_part_rels(const ExportRels& rels) {
  if (rels.entries.empty()) return {};
  std::string out(kDeclaration);
  out += kRelationshipsStart;
  // The writer appends to out itself, so the closing tag can be added to the string directly once
  // the last element is closed.
  XmlWriter x(out);
  for (const auto& e : rels.entries) {
    x.open("Relationship");
    x.attr("Id", e.id);
    x.attr("Type", e.type);
    x.attr("Target", e.target);
    // Internal is the default in the packaging standard, so only outside targets such as web links
    // carry the attribute.
    if (e.external) x.attr("TargetMode", "External");
    x.close_empty();
  }
  out += "</Relationships>";
  return out;
}

// Works on bytes, so any character outside ASCII counts as a non-word one. An empty text gives
// false; a caller that needs at least one character has to test for that itself.
bool has_non_word_char(std::string_view text) {
  for (unsigned char c : text) {
    bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) return true;
  }
  return false;
}

bool has_forbidden_target_char(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == ':' || c == '\\' || c == 0x7F) return true;
    // U+0080..U+009F are C2 80..C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < text.size()) {
      unsigned char d = static_cast<unsigned char>(text[i + 1]);
      if (d >= 0x80 && d <= 0x9F) return true;
    }
  }
  return false;
}

// Only the last segment counts, so a dot in a folder name does no harm: "a.b/IMAGE.PNG" gives
// "png" and "chart1.xml.rels" gives "rels". A segment without a dot comes back whole. Only ASCII
// letters are lowered.
std::string part_extension(std::string_view name) {
  std::size_t slash = name.rfind('/');
  std::string_view segment = slash == std::string_view::npos ? name : name.substr(slash + 1);
  std::size_t dot = segment.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? segment : segment.substr(dot + 1);
  std::string out(ext);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string write_content_types(const PackageFacts& facts) {
  std::string out(kDeclaration);
  out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
  out += "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>";
  out += "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kMedia = {{
      {"png", "image/png"},
      {"jpeg", "image/jpeg"},
      {"jpg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"svg", "image/svg+xml"},
      {"emf", "image/x-emf"},
      {"wmf", "image/x-wmf"},
      {"tiff", "image/tiff"},
      {"wdp", "image/vnd.ms-photo"},
      {"bmp", "image/bmp"},
  }};
  // Media parts are typed by extension alone, so an extension missing from this table would leave
  // its pictures without a content type. Only those in use are declared; a null media list counts
  // as empty.
  for (const auto& [ext, type] : kMedia) {
    bool used = false;
    if (facts.media)
      for (const auto& entry : *facts.media)
        if (ends_with(entry.name, "." + std::string(ext))) used = true;
    if (!used) continue;
    out += "<Default Extension=\"";
    out += ext;
    out += "\" ContentType=\"";
    out += type;
    out += "\"/>";
  }

  const std::string wml(kWordprocessingType);
  override_line(out, "/word/document.xml", wml + "document.main+xml");
  override_line(out, "/word/styles.xml", wml + "styles+xml");
  override_line(out, "/word/numbering.xml", wml + "numbering+xml");
  if (facts.defaultHeader) override_line(out, "/word/header1.xml", wml + "header+xml");
  if (facts.defaultFooter) override_line(out, "/word/footer1.xml", wml + "footer+xml");
  // The name decides the type: "header2.xml" is declared as a header, and a name with any other
  // start as a footer.
  if (facts.furnitureParts)
    for (const auto& part : *facts.furnitureParts)
      override_line(out, "/word/" + part.name,
                    wml + (part.name.starts_with("header") ? "header+xml" : "footer+xml"));
  if (facts.footnotes) override_line(out, "/word/footnotes.xml", wml + "footnotes+xml");
  if (facts.endnotes) override_line(out, "/word/endnotes.xml", wml + "endnotes+xml");
  // One flag stands for two parts, so both have to be in the package whenever it is set.
  if (facts.comments) {
    override_line(out, "/word/comments.xml", wml + "comments+xml");
    override_line(out, "/word/commentsExtended.xml", wml + "commentsExtended+xml");
  }
  if (facts.customProperties)
    override_line(out, "/docProps/custom.xml", "application/vnd.openxmlformats-officedocument.custom-properties+xml");
  if (facts.settings) override_line(out, "/word/settings.xml", wml + "settings+xml");
  if (facts.fontTable) override_line(out, "/word/fontTable.xml", wml + "fontTable+xml");
  override_line(out, "/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
  override_line(out, "/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
  // Goes in as finished XML without escaping, so it must hold complete Override elements.
  out += facts.keptOverrides;
  if (facts.chartParts)
    for (const auto& part : *facts.chartParts) {
      // Relationship parts among the chart parts are already covered by the Default for "rels"
      // above.
      if (part_extension(part.name) == "rels") continue;
      override_line(out, "/" + part.name, part.contentType);
    }
  out += "</Types>";
  return out;
}

std::string write_package_rels(const PackageFacts& facts) {
  std::string out(kDeclaration);
  out += kRelationshipsStart;
  relationship(out, "rId1", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
               "word/document.xml");
  relationship(out, "rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
               "docProps/core.xml");
  relationship(out, "rId3", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
               "docProps/app.xml");
  if (facts.customProperties)
    relationship(out, "rId4", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties",
                 "docProps/custom.xml");
  // Also finished XML. Its ids must differ from rId1 to rId3, and from rId4 when there are custom
  // properties, because nothing is compared here.
  out += facts.keptPackageRels;
  out += "</Relationships>";
  return out;
}

std::string write_document_rels(const PackageFacts& facts, const ExportRels& rels) {
  std::string out(kDeclaration);
  out += kRelationshipsStart;
  // Every id written so far; a kept relationship must not take one of them.
  std::unordered_set<std::string> ids;
  std::size_t count = 0;
  XmlWriter x(out);
  // Every relationship of this part is written through here, which keeps ids and count complete
  // for the kept ones at the end.
  auto line = [&](std::string_view id, std::string_view type, std::string_view target, bool external = false) {
    x.open("Relationship");
    x.attr("Id", id);
    x.attr("Type", type);
    x.attr("Target", target);
    if (external) x.attr("TargetMode", "External");
    x.close_empty();
    ids.insert(std::string(id));
    ++count;
  };
  const std::string base(kRelTypeBase);
  line("rId1", base + "styles", "styles.xml");
  line("rId2", base + "numbering", "numbering.xml");
  // rId3 and rId4 stay reserved when there is no default header or footer; the gap does no harm,
  // as ids need only be unique.
  if (facts.defaultHeader) line("rId3", base + "header", "header1.xml");
  if (facts.defaultFooter) line("rId4", base + "footer", "footer1.xml");
  // These ids are written as given, without a test against the others, so whoever makes them has
  // to keep them distinct.
  if (facts.furnitureRels)
    for (const auto& rel : *facts.furnitureRels) line(rel.id, base + rel.kind, rel.target);
  if (facts.footnotes) line("rIdFn", base + "footnotes", "footnotes.xml");
  if (facts.endnotes) line("rIdEn", base + "endnotes", "endnotes.xml");
  if (facts.comments) {
    line("rIdCm", base + "comments", "comments.xml");
    line("rIdCx", "http://schemas.microsoft.com/office/2011/relationships/commentsExtended", "commentsExtended.xml");
  }
  if (facts.settings) line("rIdSt", base + "settings", "settings.xml");
  if (facts.fontTable) line("rIdFt", base + "fontTable", "fontTable.xml");
  // Must come before the kept relationships: the body already refers to these ids, so they cannot
  // be renamed any more.
  for (const auto& entry : rels.entries)
    line(entry.id, entry.type, entry.target, entry.external);
  if (facts.keptRels)
    for (const auto& kept : *facts.keptRels) {
      // The list also holds relationships that start elsewhere, and those do not belong in this
      // part.
      if (kept.from != "document") continue;
      std::string id = kept.id;
      if (ids.contains(id)) {
        // A kept id that the export made itself gets "rIdK" and the number of lines so
        // far; that name must be free as well, so count on until it is.
        std::size_t n = count;
        // If rId10 is taken after 12 lines, the first try is "rIdK12", then "rIdK13" and so on.
        // The loop ends because ids is finite and n grows with each try.
        do id = "rIdK" + std::to_string(n++);
        while (ids.contains(id));
      }
      // Written as an internal target, since the external flag is left at its default. The id
      // joins the set too, so a second kept relationship with the same id gets a new one.
      line(id, kept.type, kept.target);
    }
  out += "</Relationships>";
  return out;
}

}  // namespace quelt::docx

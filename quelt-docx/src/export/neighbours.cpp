/*
 * Holds small helpers for an export, called one by one and sharing no state. Some do real work:
 * they recognise form field instructions, filter the attributes of floating tables, stamp a
 * citation context with the time, and write a plain header and footer. Others ignore their
 * arguments and give a fixed result, often an empty one, so a caller has to cope with an empty
 * string or no value. For the plain header and footer, write_furniture decides which are wanted,
 * and the two write_default functions make their text.
 */
#include "export/neighbours.hpp"

#include <chrono>

#include "export/blocks.hpp"
#include "export/root_xml.hpp"
#include "export/runs.hpp"
#include "export/spacing.hpp"
#include "model/values.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// Skips leading spaces and tabs and stops at the next one. Only a to z are raised, so the result
// does not depend on the locale; blank text gives an empty word.
std::string upper_first_word(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  std::size_t end = start;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
  std::string word(text.substr(start, end - start));
  for (char& c : word)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return word;
}

}  // namespace

FieldCheck check_field_instruction(std::string_view) { return {}; }

// Looks at the first word alone and ignores case: formtext followed by switches gives text, while
// a longer word such as FORMTEXTS gives none.
std::optional<std::string> form_field_kind(std::string_view instruction) {
  std::string word = upper_first_word(instruction);
  if (word == "FORMTEXT") return "text";
  if (word == "FORMCHECKBOX") return "check";
  if (word == "FORMDROPDOWN") return "drop";
  return std::nullopt;
}

std::optional<std::string> sanitise_ffdata(std::string_view) { return std::nullopt; }

// The result follows the order of the names listed here, not that of `pairs`, and holds each name
// at most once.
std::vector<TextPair> collect_float_attrs(const std::vector<TextPair>& pairs) {
  std::vector<TextPair> out;
  for (std::string_view name : {"leftFromText", "rightFromText", "topFromText", "bottomFromText", "vertAnchor",
                                "horzAnchor", "tblpXSpec", "tblpX", "tblpYSpec", "tblpY", "overlap"})
    for (const auto& pair : pairs)
      if (pair.first == name && is_valid_float_attribute(pair.first, pair.second)) {
        out.push_back(pair);
        // Reached only for a valid pair, so an invalid value does not hide a later valid one of
        // the same name, while further valid ones are dropped.
        break;
      }
  return out;
}


KeptPartsOutput write_kept_parts(const Document&) { return {}; }

std::optional<std::string> write_settings_xml(const KeptSettings&, std::optional<std::string_view>, bool) {
  return std::nullopt;
}

std::expected<void, std::string> check_label_metadata(std::string_view) { return {}; }

std::vector<TextPair> check_kept_table_styles(const std::vector<TextPair>&) { return {}; }

std::optional<std::string> keep_sdt_properties(std::string_view) { return std::nullopt; }

std::string write_inline_picture(const Picture&, std::int64_t, ExportRels&, MediaList&) { return {}; }

std::optional<std::string> add_media_part(std::string_view, std::string_view, ExportRels&, MediaList&) {
  return std::nullopt;
}

std::string write_block_picture(const Block&, const Wrap&, std::int64_t, ExportRels&, MediaList&) { return {}; }

std::string write_kept_chart(const Block&, const std::optional<Wrap>&, std::int64_t, ExportRels&, MediaList&) {
  return {};
}

std::string write_inline_chart(const Block&, const std::optional<Wrap>&, std::int64_t, ExportRels&) { return {}; }

std::string write_kept_drawing(const Block&, ExportRels&, MediaList&) { return {}; }

std::string write_anchored_drawing(const Block&, std::int64_t, ExportRels&, MediaList&) { return {}; }

// Takes `numbering` by value so that it can be moved straight back out, unchanged; the second
// string is empty.
std::pair<std::string, std::string> write_picture_bullet_numbering(std::string numbering,
                                                                    const std::vector<std::string>&,
                                                                    const MediaList&) {
  return {std::move(numbering), std::string()};
}

// Passes straight on to write_block, so such a block is written like any other.
std::string write_contents_or_bibliography(const Block& block, std::int64_t width, ExportRels& rels,
                                           MediaList& media) {
  return write_block(block, rels, media, width);
}

// Reads the clock on each call, so two contexts made for the same document can differ in nowMs.
CitationContext make_citation_context(const Document& doc) {
  CitationContext context;
  context.style = doc.citationStyle;
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  // Milliseconds since the Unix epoch. A clock set before 1970 gives 0, as a negative count
  // converted to unsigned would become a huge number.
  context.nowMs = now.count() < 0 ? 0 : static_cast<std::uint64_t>(now.count());
  return context;
}

std::optional<CitationField> write_zotero_citation_field(const CitationContext&, const Run&) { return std::nullopt; }

bool is_endnote_cite_field(std::string_view) { return false; }

std::expected<std::string, std::string> mint_ulid(std::uint64_t) {
  return std::unexpected(std::string("no identifiers can be made yet"));
}

FurnitureOutput write_furniture(const Document& doc, const std::vector<Furniture>&,
                                const std::vector<std::vector<Furniture>>&, std::int64_t, MediaList&) {
  FurnitureOutput out;
  if (!doc.furniture.empty()) return out;
  // An empty header text sets neither the flag nor the reference, so the two agree.
  if (!doc.header.empty()) {
    out.defaultHeader = true;
    out.documentReferences += "<w:headerReference w:type=\"default\" r:id=\"rId3\"/>";
  }
  // Either footer text or page numbers will do, which is why write_default_footer has to handle
  // empty text.
  if (!doc.footer.empty() || doc.pageNumbers) {
    out.defaultFooter = true;
    out.documentReferences += "<w:footerReference w:type=\"default\" r:id=\"rId4\"/>";
  }
  return out;
}

// A single paragraph with a bottom border as the rule under the header, and no space after it.
std::string write_default_header(std::string_view header) {
  std::string out(kXmlDeclaration);
  out += "<w:hdr";
  out += kDocumentNamespaces;
  out += "><w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"D8DEE9\"/></w:pBdr>"
         "<w:spacing w:after=\"0\"/></w:pPr>";
  out += write_run(new_furniture_run(header));
  out += "</w:p></w:hdr>";
  return out;
}

// Lays out text and page number on one line with a right tab stop at 9026.
std::string write_default_footer(std::string_view footer, bool page_numbers) {
  std::string out(kXmlDeclaration);
  out += "<w:ftr";
  out += kDocumentNamespaces;
  out += "><w:p><w:pPr><w:tabs><w:tab w:val=\"right\" w:pos=\"9026\"/></w:tabs><w:spacing w:after=\"0\"/>";
  // Without text the whole paragraph is aligned right, which places a lone page number with no tab
  // needed.
  out += footer.empty() ? "<w:jc w:val=\"right\"/>" : "<w:jc w:val=\"left\"/>";
  out += "</w:pPr>";
  if (!footer.empty()) out += write_run(new_furniture_run(footer));
  if (page_numbers) {
    // The tab pushes the number to the right stop; it is written only when text stands before it.
    if (!footer.empty()) out += "<w:r><w:tab/></w:r>";
    Run page = new_furniture_run("1");
    // Set after the run is made, and it is what marks the run as a page number; its text is 1.
    page.field = "page";
    out += write_run(page);
  }
  out += "</w:p></w:ftr>";
  return out;
}

}  // namespace quelt::docx

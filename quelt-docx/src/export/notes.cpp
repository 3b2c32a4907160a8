/*
 * Builds the text of a footnotes or endnotes part in one string, front to back: the root element,
 * two separator notes, then the given notes in the order they come. The passed kind picks every
 * element and style name once at the top, so both parts share the same code below. Runs are
 * written by write_run with the export's state, and link_reference resolves their links against
 * the rels passed in, so that object must belong to this same part.
 */
#include "export/notes.hpp"

#include "export/rels.hpp"
#include "export/root_xml.hpp"
#include "export/runs.hpp"

namespace quelt::docx {
namespace {

// Looks at the first run that shows something: empty runs are passed over, and a line break or no
// text at all answers false, so the caller adds its own space.
bool starts_with_space(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.br) return false;
    if (run.text.empty()) continue;
    return run.text.front() == ' ' || run.text.front() == '\t';
  }
  return false;
}

}  // namespace

std::string write_notes_part(const DocxExportState& state, std::string_view kind, const std::vector<NumberedNote>& notes,
                             ExportRels& rels) {
  bool foot = kind == "foot";
  std::string root = foot ? "footnotes" : "endnotes";
  std::string note = foot ? "footnote" : "endnote";
  std::string style = foot ? "FootnoteText" : "EndnoteText";
  std::string mark = foot ? "footnoteRef" : "endnoteRef";
  std::string mark_style = foot ? "FootnoteReference" : "EndnoteReference";

  std::string out(kXmlDeclaration);
  out += "<w:" + root + std::string(kDocumentNamespaces) + ">";
  // The separators take ids -1 and 0, so a note numbered 0 would repeat an id.
  out += "<w:" + note +
         " w:type=\"separator\" w:id=\"-1\"><w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
         "w:lineRule=\"auto\"/></w:pPr><w:r><w:separator/></w:r></w:p></w:" +
         note + ">";
  out += "<w:" + note +
         " w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
         "w:lineRule=\"auto\"/></w:pPr><w:r><w:continuationSeparator/></w:r></w:p></w:" +
         note + ">";
  const std::string paragraph_start = "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
  for (const auto& [number, entry] : notes) {
    out += "<w:" + note + " w:id=\"" + std::to_string(number) + "\">";
    out += paragraph_start;
    out += "<w:r><w:rPr><w:rStyle w:val=\"" + mark_style + "\"/></w:rPr><w:" + mark + "/></w:r>";
    // Text from a Word file already carries the space after the mark; a second one would
    // grow by one space on every save.
    if (!starts_with_space(entry->runs)) out += "<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>";
    for (const Run& run : entry->runs) {
      if (run.br) {
        // The new paragraph has the note's style but no second reference mark. A break at the end
        // leaves an empty paragraph.
        out += "</w:p>" + paragraph_start;
        continue;
      }
      // A link's target goes into the notes part's own relationships.
      const std::optional<std::string> link = run.field.empty() ? link_reference(run, rels) : std::nullopt;
      // A run with a field is written without a link, as link_reference is not asked for it.
      out += link ? write_run(state, run, *link) : write_run(state, run);
    }
    out += "</w:p></w:" + note + ">";
  }
  out += "</w:" + root + ">";
  return out;
}

}  // namespace quelt::docx

/*
 * Writes the text of the three docProps parts and reads back the custom properties a document came
 * with. For a citing document, custom_properties_text takes the preference text from
 * zotero_preferences, cuts it into pieces and puts them ahead of the kept properties, whose raw
 * XML is found by plain text search. The new pids depend on the kept ones, so the kept elements
 * have to be collected before any piece is numbered.
 */
#include "export/doc_properties.hpp"

#include <chrono>
#include <limits>

#include "cite/cite.hpp"
#include "export/root_xml.hpp"
#include "quelt-container/src/meta.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// Pieces of at most `count` Unicode scalar values.
std::vector<std::string> cut_characters(std::string_view text, std::size_t count) {
  // The lead byte gives the sequence length, so a cut never falls inside a well-formed character;
  // a stray continuation byte counts as one character. With a count of 255, 600 characters give
  // pieces of 255, 255 and 90.
  std::vector<std::string> pieces;
  std::string piece;
  std::size_t in_piece = 0;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    len = std::min(len, text.size() - i);
    piece.append(text.substr(i, len));
    i += len;
    if (++in_piece == count) {
      pieces.push_back(std::move(piece));
      piece.clear();
      in_piece = 0;
    }
  }
  // Empty text still gives one empty piece, while 510 characters give exactly two, with no empty
  // third.
  if (!piece.empty() || pieces.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

// The name comes back as it stands in the XML, with no unescaping. An element without a readable
// name gives an empty string, so custom_properties_text keeps it among the others.
std::string property_name(std::string_view element) {
  std::size_t at = element.find("name=\"");
  if (at == std::string_view::npos) return {};
  at += 6;
  std::size_t end = element.find('"', at);
  if (end == std::string_view::npos) return {};
  return std::string(element.substr(at, end - at));
}

// Kept properties are copied under this root as raw text, so their vt: values depend on the prefix
// declared here.
constexpr std::string_view kCustomStart =
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
    "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">";

// The text without the characters XML cannot carry (the container's escaping replaces
// only the five markup characters).
std::string xml_characters(std::string_view text) {
  std::string escaped = escape_xml_text(text);
  return xml_unescape(escaped);
}

}  // namespace

std::string core_properties_text(const Document& doc, std::string_view export_time) {
  quelt::container::CoreProperties properties;
  properties.modified = xml_characters(export_time);
  if (!doc.title.empty()) properties.title = xml_characters(doc.title);
  // The trimmed text only decides whether there is an author: blanks alone write no creator, but a
  // real name is written with its own spacing.
  if (!trim_ascii_space(doc.author).empty()) properties.creator = xml_characters(doc.author);
  if (!trim_ascii_space(doc.lastSavedBy).empty()) properties.last_modified_by = xml_characters(doc.lastSavedBy);
  std::string_view created = trim_ascii_space(doc.created);
  // A missing creation date falls back to the export time, so created and modified are then the
  // same.
  properties.created = xml_characters(created.empty() ? export_time : created);
  return quelt::container::write_core_properties(properties);
}

std::string app_properties_text(std::string_view generator) {
  std::string_view name = trim_ascii_space(generator);
  return quelt::container::write_app_properties(xml_characters(name.empty() ? std::string_view("Morsund Tavlen") : name));
}

std::string zotero_preferences(std::string_view citation_style, std::string_view session_id) {
  // This escaping belongs to the preference XML itself. custom_properties_text escapes the whole
  // text once more, because there it is plain text inside a vt:lpwstr.
  std::string style = escape_xml_text(citation_style.empty() ? std::string_view("apa") : citation_style);
  return "<data data-version=\"3\"><session id=\"" + escape_xml_text(session_id) +
         "\"/><style id=\"http://www.zotero.org/styles/" + style +
         "\" hasBibliography=\"1\" bibliographyStyleHasBeenSet=\"0\"/><prefs><pref name=\"fieldType\" "
         "value=\"Field\"/></prefs></data>";
}

std::string preference_session_id() {
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  std::uint64_t ms = now.count() < 0 ? 0 : static_cast<std::uint64_t>(now.count());
  auto ulid = mint_ulid(ms);
  if (!ulid || ulid->size() < 8) return "Tavlen";
  // The end of a ULID is its random part; the leading characters are the time and would be nearly
  // alike between exports.
  return ulid->substr(ulid->size() - 8);
}

std::optional<std::string> custom_properties_text(bool citing, const std::optional<std::string>& kept,
                                                  std::string_view citation_style, std::string_view session_id) {
  // Without citations the kept text goes back untouched, its ZOTERO_ properties included.
  if (!citing) return kept;
  // The old preferences give way to the new; every other kept property goes back as it came,
  // and the new ones are numbered above the pids it holds.
  std::vector<std::string> others;
  if (kept)
    for (std::string& element : collect_kept_custom_properties(*kept))
      if (!property_name(element).starts_with("ZOTERO_")) others.push_back(std::move(element));
  const std::uint32_t first = others.empty() ? 0 : property_pid(others.front());
  // Custom property pids begin at 2. Kept pids 2 and 7 make the new ones start at 8; with none
  // kept, the larger of 2 and 1 gives 2. The sum is made in 64 bits so that the largest 32-bit pid
  // does not wrap to 0.
  const std::uint64_t start = std::max<std::uint64_t>(2, std::uint64_t{largest_custom_property_pid(others, first)} + 1);
  // The cut is made before escaping, so no entity is split between two properties and the 255
  // counts real characters.
  auto pieces = cut_characters(zotero_preferences(citation_style, session_id), 255);
  std::string out(kXmlDeclaration);
  out += kCustomStart;
  for (std::size_t n = 1; n <= pieces.size(); ++n)
    out += "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"" + std::to_string(start + n - 1) +
           "\" name=\"ZOTERO_PREF_" + std::to_string(n) + "\"><vt:lpwstr>" + escape_xml_text(pieces[n - 1]) +
           "</vt:lpwstr></property>";
  for (const std::string& element : others) out += element;
  out += "</Properties>";
  return out;
}

std::vector<std::string> collect_kept_custom_properties(std::string_view text) {
  std::vector<std::string> elements;
  std::size_t at = 0;
  for (;;) {
    std::size_t start = text.find("<property ", at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find("</property>", start);
    // An element with no closing tag ends the search; those found before it are still returned.
    if (end == std::string_view::npos) break;
    end += 11;
    elements.emplace_back(text.substr(start, end - start));
    at = end;
  }
  return elements;
}

std::uint32_t property_pid(std::string_view element) {
  std::size_t at = element.find("pid=\"");
  if (at == std::string_view::npos) return 0;
  at += 5;
  std::size_t end = element.find('"', at);
  if (end == std::string_view::npos) return 0;
  std::string_view value = element.substr(at, end - at);
  if (!value.empty() && value[0] == '+') value.remove_prefix(1);
  if (value.empty()) return 0;
  std::uint64_t number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return 0;
    // Checking after each digit keeps the 64-bit number from overflowing: "4294967295" is
    // accepted, "4294967296" gives 0, the same answer as for a missing or malformed pid.
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    if (number > std::numeric_limits<std::uint32_t>::max()) return 0;
  }
  return static_cast<std::uint32_t>(number);
}

std::uint32_t largest_custom_property_pid(const std::vector<std::string>& elements, std::uint32_t first) {
  std::uint32_t highest = first;
  for (const auto& element : elements) highest = std::max(highest, property_pid(element));
  return highest;
}

}  // namespace quelt::docx

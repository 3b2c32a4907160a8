#include "docx_properties.hpp"

#include <chrono>
#include <limits>

#include "docx_export_xml.hpp"
#include "docx_neighbours.hpp"
#include "docx_values.hpp"

namespace quelt::docx {

namespace {

std::string_view trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

bool digits(std::string_view s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) return false;
  for (std::size_t i = at; i < at + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// "YYYY-MM-DD", or that, "T", "hh:mm:ss", optional ".digits" and a zone.
bool is_w3c_date(std::string_view s) {
  if (!(digits(s, 0, 4) && s.size() >= 10 && s[4] == '-' && digits(s, 5, 2) && s[7] == '-' && digits(s, 8, 2)))
    return false;
  if (s.size() == 10) return true;
  if (s[10] != 'T' && s[10] != 't') return false;
  if (!(digits(s, 11, 2) && s.size() >= 19 && s[13] == ':' && digits(s, 14, 2) && s[16] == ':' && digits(s, 17, 2)))
    return false;
  std::size_t i = 19;
  if (i < s.size() && s[i] == '.') {
    std::size_t start = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == start) return false;
  }
  std::string_view zone = s.substr(i);
  if (zone == "Z" || zone == "z") return true;
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(zone, 1, 2) && zone[3] == ':' &&
         digits(zone, 4, 2);
}

// Pieces of at most `count` Unicode scalar values.
std::vector<std::string> cut_characters(std::string_view text, std::size_t count) {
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
  if (!piece.empty() || pieces.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

std::string property_name(std::string_view element) {
  std::size_t at = element.find("name=\"");
  if (at == std::string_view::npos) return {};
  at += 6;
  std::size_t end = element.find('"', at);
  if (end == std::string_view::npos) return {};
  return std::string(element.substr(at, end - at));
}

constexpr std::string_view kCustomStart =
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
    "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">";

}  // namespace

std::string write_core_properties(std::string_view modified, std::optional<std::string_view> title,
                                  std::optional<std::string_view> creator, std::optional<std::string_view> created,
                                  std::optional<std::string_view> last_modified_by) {
  std::string out(kXmlDeclaration);
  out +=
      "<cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
  if (title) out += "<dc:title>" + escape_xml_text(*title) + "</dc:title>";
  if (creator) out += "<dc:creator>" + escape_xml_text(*creator) + "</dc:creator>";
  out += "<cp:lastModifiedBy>" + escape_xml_text(last_modified_by.value_or("")) + "</cp:lastModifiedBy>";
  if (created) {
    std::string_view date = trim(*created);
    out += "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + escape_xml_text(is_w3c_date(date) ? date : modified) +
           "</dcterms:created>";
  }
  out += "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + escape_xml_text(modified) + "</dcterms:modified>";
  out += "</cp:coreProperties>";
  return out;
}

std::string write_app_properties(std::string_view application) {
  std::string out(kXmlDeclaration);
  out +=
      "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
      "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"><Application>";
  out += escape_xml_text(application);
  out += "</Application></Properties>";
  return out;
}

std::string core_properties_text(const Document& doc, std::string_view export_time) {
  std::optional<std::string_view> title, creator, last;
  if (!doc.title.empty()) title = doc.title;
  if (!trim(doc.author).empty()) creator = doc.author;
  if (!trim(doc.lastSavedBy).empty()) last = doc.lastSavedBy;
  std::string_view created = trim(doc.created);
  return write_core_properties(export_time, title, creator, created.empty() ? export_time : created, last);
}

std::string app_properties_text(std::string_view generator) {
  std::string_view name = trim(generator);
  return write_app_properties(name.empty() ? std::string_view("Morsund Tavlen") : name);
}

std::string zotero_preferences(std::string_view citation_style, std::string_view session_id) {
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
  return ulid->substr(ulid->size() - 8);
}

std::optional<std::string> custom_properties_text(bool citing, const std::optional<std::string>& kept,
                                                  std::string_view citation_style, std::string_view session_id) {
  if (!citing) return kept;
  auto pieces = cut_characters(zotero_preferences(citation_style, session_id), 255);
  std::vector<std::string> properties;
  for (std::size_t n = 1; n <= pieces.size(); ++n)
    properties.push_back("<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"" + std::to_string(n + 1) +
                         "\" name=\"ZOTERO_PREF_" + std::to_string(n) + "\"><vt:lpwstr>" +
                         escape_xml_text(pieces[n - 1]) + "</vt:lpwstr></property>");
  std::string out(kXmlDeclaration);
  out += kCustomStart;
  for (const auto& p : properties) out += p;
  if (kept) {
    std::uint64_t next = static_cast<std::uint64_t>(highest_property_pid(properties, 0)) + 1;
    for (std::string element : collect_kept_custom_properties(*kept)) {
      if (property_name(element).starts_with("ZOTERO_")) continue;
      // The first pid attribute takes the next number whatever its old text was, so no
      // kept property can keep a pid the new ones use.
      std::size_t at = element.find("pid=\"");
      if (at != std::string::npos) {
        at += 5;
        std::size_t end = element.find('"', at);
        if (end != std::string::npos) element.replace(at, end - at, std::to_string(next));
      }
      ++next;
      out += element;
    }
  }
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
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    if (number > std::numeric_limits<std::uint32_t>::max()) return 0;
  }
  return static_cast<std::uint32_t>(number);
}

std::uint32_t highest_property_pid(const std::vector<std::string>& elements, std::uint32_t start) {
  std::uint32_t highest = start;
  for (const auto& element : elements) highest = std::max(highest, property_pid(element));
  return highest;
}

}  // namespace quelt::docx

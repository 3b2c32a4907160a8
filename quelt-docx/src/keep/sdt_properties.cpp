// Content-control properties carried from a Word file to the page and back: one filter
// for both ways, which keeps a known, bounded vocabulary in a canonical form.
#include <algorithm>
#include <array>
#include <string_view>

#include "keep/keep.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

constexpr std::array<std::string_view, 37> kSdtPropertyElements = {
    "w:alias", "w:tag", "w:id", "w:lock", "w:placeholder", "w:docPart", "w:temporary", "w:showingPlcHdr",
    "w:dataBinding", "w:label", "w:tabIndex", "w:rPr", "w:comboBox", "w:listItem", "w:date", "w:dateFormat", "w:lid",
    "w:storeMappedDataAs", "w:calendar", "w:dropDownList", "w:picture", "w:richText", "w:text", "w:citation",
    "w:group", "w:bibliography", "w:equation", "w14:checkbox", "w14:checked", "w14:checkedState",
    "w14:uncheckedState", "w15:appearance", "w15:color", "w15:repeatingSection", "w15:repeatingSectionItem",
    "w15:sectionTitle", "w15:doNotAllowInsertDeleteSection"};

constexpr std::string_view kW14 = "http://schemas.microsoft.com/office/word/2010/wordml";
constexpr std::string_view kW15 = "http://schemas.microsoft.com/office/word/2012/wordml";
constexpr std::string_view kMark = "@NS@";

bool allowed_element(std::string_view name, std::size_t open_rpr) {
  if (std::find(kSdtPropertyElements.begin(), kSdtPropertyElements.end(), name) != kSdtPropertyElements.end())
    return true;
  return open_rpr > 0 && name.starts_with("w:") && name.size() >= 2 && name.size() <= 40;
}

bool allowed_attribute_name(std::string_view a) {
  if (a.size() < 2 || a.size() > 40) return false;
  if (!a.starts_with("w:") && !a.starts_with("w14:") && !a.starts_with("w15:")) return false;
  return std::all_of(a.begin(), a.end(), [](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == ':'; });
}

}  // namespace

std::optional<std::string> keep_sdt_properties(std::string_view sdt_pr) {
  if (sdt_pr.size() > 16000) return std::nullopt;
  XmlReader reader(sdt_pr);
  std::string out;
  std::size_t depth = 0, open_rpr = 0;
  bool root_seen = false, w14 = false, w15 = false;
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) {
      if (reader.error() != XmlError::None) return std::nullopt;
      break;
    }
    switch (e.kind) {
      case XmlEventKind::Start:
      case XmlEventKind::Empty: {
        const std::string_view n = e.name;
        const bool root = depth == 0;
        if (root) {
          if (root_seen || n != "w:sdtPr") return std::nullopt;
          root_seen = true;
        } else if (!allowed_element(n, open_rpr)) {
          return std::nullopt;
        }
        if (n.starts_with("w14:")) w14 = true;
        if (n.starts_with("w15:")) w15 = true;
        std::string attrs;
        std::vector<std::string_view> seen;
        XmlAttributes walk(e, false);
        XmlAttribute a;
        for (;;) {
          const auto step = walk.next(a);
          if (step == XmlAttributes::Step::End) break;
          if (step == XmlAttributes::Step::Malformed) continue;
          if (std::find(seen.begin(), seen.end(), a.name) != seen.end()) continue;  // a repeat is written once
          seen.push_back(a.name);
          if (a.name == "xmlns:w" || a.name == "xmlns:w14" || a.name == "xmlns:w15") continue;
          if (!allowed_attribute_name(a.name)) return std::nullopt;
          if (a.name.starts_with("w14:")) w14 = true;
          if (a.name.starts_with("w15:")) w15 = true;
          const std::string value = xml_unescape_b(a.value);
          if (value.size() > 2000) return std::nullopt;
          std::size_t pos = 0;
          while (pos < value.size()) {
            const char32_t c = next_utf8(value, pos);
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return std::nullopt;
          }
          attrs += ' ';
          attrs += a.name;
          attrs += "=\"";
          attrs += xml_escape_text(value);
          attrs += '"';
        }
        out += '<';
        out += n;
        if (root) out += kMark;
        out += attrs;
        if (e.kind == XmlEventKind::Empty) {
          out += "/>";
        } else {
          out += '>';
          ++depth;
          if (n == "w:rPr") ++open_rpr;
        }
        break;
      }
      case XmlEventKind::End:
        if (depth == 0) return std::nullopt;
        if (e.name == "w:rPr" && open_rpr > 0) --open_rpr;
        out += "</";
        out += e.name;
        out += '>';
        --depth;
        break;
      case XmlEventKind::Text:
        if (!is_blank(e.body)) return std::nullopt;
        break;
      default:
        return std::nullopt;
    }
  }
  if (!root_seen || depth != 0) return std::nullopt;
  std::string declarations;
  if (w14) declarations += " xmlns:w14=\"" + std::string(kW14) + "\"";
  if (w15) declarations += " xmlns:w15=\"" + std::string(kW15) + "\"";
  const std::size_t at = out.find(kMark);
  if (at != std::string::npos) out.replace(at, kMark.size(), declarations);
  return out;
}

}  // namespace quelt::docx

/*
 * Builds the Document an import starts from and reads two Word parts, the settings and the font
 * table, into model values. apply_settings hands the settings text to one reader per topic and
 * stores what they return; the protection reader is defined here. The font table is streamed once:
 * the children of a w:font collect raw strings, and its end tag turns them into a FontClass or
 * drops the font. Values outside the accepted forms are left out without an error.
 */
#include "import/settings.hpp"

#include "model/value_texts.hpp"
#include "model/values.hpp"
#include "settings/settings.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

Document new_document() {
  Document doc;
  doc.page = default_page();
  return doc;
}

std::optional<Protection> read_document_protection(std::string_view settings_xml) {
  const std::size_t at = settings_xml.find("<w:documentProtection");
  if (at == std::string_view::npos) return std::nullopt;
  // Parsing starts at the found tag, so the first event is the protection element and the text
  // before it is not parsed.
  XmlReader reader(settings_xml.substr(at));
  const XmlEvent tag = reader.next();
  if (tag.kind != XmlEventKind::Start && tag.kind != XmlEventKind::Empty) return std::nullopt;
  const auto edit = attr_value(tag, "w:edit");
  if (!edit || (*edit != "readOnly" && *edit != "comments" && *edit != "trackedChanges" && *edit != "forms")) {
    return std::nullopt;
  }
  Protection protection;
  protection.edit = *edit;
  const auto enforcement = attr_value(tag, "w:enforcement");
  // An absent w:enforcement compares unequal to all three texts, so such a protection is returned
  // with enforced false.
  protection.enforced = enforcement == "1" || enforcement == "on" || enforcement == "true";
  XmlAttributes attrs(tag);
  XmlAttribute attr;
  for (auto step = attrs.next(attr); step != XmlAttributes::Step::End; step = attrs.next(attr)) {
    if (step != XmlAttributes::Step::Attribute) continue;
    // Unescaped before the check, so the check and the kept value see the same text.
    std::string value = xml_unescape(attr.value);
    if (is_protection_hash_attribute(attr.name, value)) protection.kept.emplace_back(std::string(attr.name), std::move(value));
  }
  return protection;
}

void apply_settings(const std::optional<std::string>& settings_xml, Document& doc) {
  // Set before the null check, so the flag is also assigned when the package has no settings part.
  doc.differentOddEven = settings_even_odd_headers(settings_xml);
  if (!settings_xml) return;
  doc.protection = read_document_protection(*settings_xml);
  doc.settings = read_settings_xml(*settings_xml);
  if (settings_write_protection(settings_xml)) doc.importNotes.push_back("Word's read-only password was not kept");
}

std::vector<FontClass> read_font_classes(std::string_view font_table_xml) {
  std::vector<FontClass> out;
  XmlReader reader(font_table_xml);
  std::optional<FontClass> font;
  std::string family, pitch, panose, alt, charset;
  auto finish = [&]() {
    // A nameless font is dropped, and so is whatever follows once 512 are stored.
    if (!font || font->name.empty() || out.size() >= 512) return;
    // Fixed pitch first; then the family; then the PANOSE digits (proportion 9 is monospaced,
    // serif styles 11 to 13 are sans).
    int proportion = -1, serif = -1;
    // Twenty hex digits are ten bytes, so the second byte starts at 2 and the fourth at 6. For
    // "020B0604020202020204" serif is 0x0B = 11 and proportion is 4, which without a family or
    // pitch gives sans-serif. The check also keeps std::stoi from throwing on other text; -1
    // matches no case below.
    if (panose.size() == 20 && panose.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
      serif = std::stoi(panose.substr(2, 2), nullptr, 16);
      proportion = std::stoi(panose.substr(6, 2), nullptr, 16);
    }
    if (pitch == "fixed" || family == "modern" || proportion == 9) {
      font->kind = "monospace";
    } else if (family == "swiss") {
      font->kind = "sans-serif";
    } else if (family == "roman") {
      font->kind = "serif";
    } else if (serif >= 11 && serif <= 13) {
      font->kind = "sans-serif";
    } else if (serif >= 2 && serif <= 10) {
      font->kind = "serif";
    }
    font->alt = std::string(trim_white_space(alt)).substr(0, 128);
    // A substitute that is the font itself says nothing, so it must not count as information
    // below.
    if (ascii_lower(font->alt) == ascii_lower(font->name)) font->alt.clear();
    // Kept only in the forms Word writes, for a save to say them again.
    const auto hex = [](const std::string& v, std::size_t n) {
      return v.size() == n && v.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    };
    if (hex(charset, 2)) font->charset = charset;
    if (family == "roman" || family == "swiss" || family == "modern" || family == "script" ||
        family == "decorative" || family == "auto")
      font->family = family;
    if (pitch == "fixed" || pitch == "variable" || pitch == "default") font->pitch = pitch;
    if (hex(panose, 20)) font->panose = panose;
    if (!font->kind.empty() || !font->alt.empty() || !font->charset.empty() || !font->family.empty() ||
        !font->pitch.empty() || !font->panose.empty())
      out.push_back(std::move(*font));
  };
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty && e.kind != XmlEventKind::End) continue;
    if (e.name == "w:font") {
      if (e.kind == XmlEventKind::End) {
        finish();
        font.reset();
        continue;
      }
      font = FontClass{std::string(attr_value(e, "w:name").value_or("")).substr(0, 128), "", ""};
      family.clear();
      alt.clear();
      charset.clear();
      pitch.clear();
      panose.clear();
      // A self-closing w:font has no children and no end tag, so it is closed here without
      // reaching finish.
      if (e.kind == XmlEventKind::Empty) {
        font.reset();
      }
      continue;
    }
    // Children count only while a font is open; a repeated child overwrites the earlier value.
    if (!font || e.kind == XmlEventKind::End) continue;
    if (e.name == "w:family") family = std::string(attr_value(e, "w:val").value_or(""));
    if (e.name == "w:pitch") pitch = std::string(attr_value(e, "w:val").value_or(""));
    if (e.name == "w:panose1") panose = std::string(attr_value(e, "w:val").value_or(""));
    if (e.name == "w:charset") charset = std::string(attr_value(e, "w:val").value_or(""));
    if (e.name == "w:altName") alt = std::string(attr_value(e, "w:val").value_or(""));
  }
  return out;
}

}  // namespace quelt::docx

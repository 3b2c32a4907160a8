#include "import/settings.hpp"

#include "import/state.hpp"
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

std::string widow_default(const StyleSheet& sheet) {
  const auto& widow = sheet.default_para.widow_control;
  if (!widow) return "unset";
  return *widow ? "on" : "off";
}

std::optional<Protection> read_document_protection(std::string_view settings_xml) {
  const std::size_t at = settings_xml.find("<w:documentProtection");
  if (at == std::string_view::npos) return std::nullopt;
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
  protection.enforced = enforcement == "1" || enforcement == "on" || enforcement == "true";
  XmlAttributes attrs(tag);
  XmlAttribute attr;
  for (auto step = attrs.next(attr); step != XmlAttributes::Step::End; step = attrs.next(attr)) {
    if (step != XmlAttributes::Step::Attribute) continue;
    std::string value = xml_unescape(attr.value);
    if (is_protection_hash_attribute(attr.name, value)) protection.kept.emplace_back(std::string(attr.name), std::move(value));
  }
  return protection;
}

void apply_settings(const container::ZipArchive& package, Document& doc) {
  constexpr std::string_view kSettings = "word/settings.xml";
  doc.differentOddEven = settings_even_odd_headers(read_package_part(package, kSettings));
  if (const auto text = read_package_part(package, kSettings)) doc.protection = read_document_protection(*text);
  if (const auto text = read_package_part(package, kSettings)) doc.settings = read_settings_xml(*text);
  if (settings_write_protection(read_package_part(package, kSettings))) {
    doc.importNotes.push_back("Word's read-only password was not kept");
  }
}

}  // namespace quelt::docx

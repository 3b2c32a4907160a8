#include "import/rels.hpp"

#include <vector>

#include "keep/part_names.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

// Calls `on_tag` for every Start and Empty tag until the end of the text or the
// first XML error.
template <typename F>
void for_each_tag(std::string_view xml, F&& on_tag) {
  XmlReader reader(xml);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) on_tag(e);
  }
}

}  // namespace

// ---- Relationships --------------------------------------------------------------

RelTargets read_relationships(std::string_view xml) {
  RelTargets map;
  for (RelationshipEntry& rel : read_relationship_list(xml)) map.insert_or_assign(std::move(rel.id), std::move(rel.target));
  return map;
}

RelTargets read_relationships_owned(std::string xml) { return read_relationships(xml); }

std::optional<std::string> lookup_owned_key(const RelTargets& map, std::string_view key) {
  const auto it = map.find(std::string(key));
  if (it == map.end()) return std::nullopt;
  return it->second;
}

std::string main_part_name(std::optional<std::string_view> root_rels_xml) {
  std::string found;
  if (root_rels_xml) {
    for_each_tag(*root_rels_xml, [&](const XmlEvent& tag) {
      if (!found.empty() || tag.name != "Relationship") return;
      const auto type = attr_value(tag, "Type");
      const auto target = attr_value(tag, "Target");
      if (!type || !target || !type->ends_with("/officeDocument")) return;
      if (!is_internal_target_mode(attr_value(tag, "TargetMode"))) return;
      found = resolve_part_path("", trim_white_space(*target));
    });
  }
  return found.empty() ? std::string("word/document.xml") : found;
}

bool is_internal_target_mode(const std::optional<std::string>& mode) {
  return !mode || ascii_lower(*mode) == "internal";
}

// ---- Content types --------------------------------------------------------------

ContentTypes read_content_types(std::string_view xml) {
  ContentTypes types;
  for_each_tag(xml, [&](const XmlEvent& tag) {
    if (tag.name == "Default") {
      auto ext = attr_value(tag, "Extension");
      auto type = attr_value(tag, "ContentType");
      if (ext && type) types.defaults.insert_or_assign(ascii_lower(*ext), std::move(*type));
    } else if (tag.name == "Override") {
      auto part = attr_value(tag, "PartName");
      auto type = attr_value(tag, "ContentType");
      if (part && type) types.overrides.insert_or_assign(std::string(strip_leading_slashes(*part)), std::move(*type));
    }
  });
  return types;
}

ContentTypes read_content_types_owned(std::string xml) { return read_content_types(xml); }


}  // namespace quelt::docx

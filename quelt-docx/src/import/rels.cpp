/*
 * Turns relationships and content types XML into lookup maps and picks the name of the package's
 * main document part. One tag walker feeds both the content types reader and the search for the
 * main part, so XML damage just ends the walk and keeps what was gathered. The two main_part_name
 * overloads share that search and differ in the callback that accepts or refuses a candidate.
 * Nothing is kept between calls.
 */
#include "import/rels.hpp"

#include <vector>

#include "keep/part_names.hpp"
#include "quelt-container/src/ascii.hpp"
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
  // insert_or_assign lets a later entry replace an earlier one with the same id; emplace would
  // keep the first.
  for (RelationshipEntry& rel : read_relationship_list(xml)) map.insert_or_assign(std::move(rel.id), std::move(rel.target));
  return map;
}

// The parameter owns the text while the view of it is read, and the returned map holds strings of
// its own.
RelTargets read_relationships_owned(std::string xml) { return read_relationships(xml); }

std::optional<std::string> lookup_owned_key(const RelTargets& map, std::string_view key) {
  // The map hashes std::string keys only, so the view has to become a string for the lookup.
  const auto it = map.find(std::string(key));
  if (it == map.end()) return std::nullopt;
  return it->second;
}

namespace {

// The first officeDocument target that `take` accepts (answering the name to use), or "".
template <typename Take>
std::string first_main_target(std::optional<std::string_view> root_rels_xml, Take&& take) {
  std::string found;
  if (!root_rels_xml) return found;
  for_each_tag(*root_rels_xml, [&](const XmlEvent& tag) {
    // The walk can't be stopped from inside the callback, so once a name is found the remaining
    // tags are skipped one by one.
    if (!found.empty() || tag.name != "Relationship") return;
    const auto type = attr_value(tag, "Type");
    const auto target = attr_value(tag, "Target");
    if (!type || !target || !type->ends_with("/officeDocument")) return;
    if (!is_internal_target_mode(attr_value(tag, "TargetMode"))) return;
    const std::string resolved = resolve_part_path("", trim_white_space(*target));
    // A relationships part (_rels/.rels itself, say) holds no document.
    if (resolved.empty() || ascii_lower(resolved).ends_with(".rels")) return;
    // An empty answer from take leaves found empty, and the next relationship gets its turn.
    found = take(resolved);
  });
  return found;
}

}  // namespace

std::string main_part_name(std::optional<std::string_view> root_rels_xml) {
  std::string found = first_main_target(root_rels_xml, [](const std::string& name) { return name; });
  return found.empty() ? std::string("word/document.xml") : found;
}

std::string main_part_name(std::optional<std::string_view> root_rels_xml, const std::vector<std::string>& entry_names) {
  // Answers the entry as the package spells it: if the package lists Word/Document.xml, asking for
  // word/document.xml returns Word/Document.xml. An empty answer means there is no such entry.
  auto in_package = [&](std::string_view name) -> std::string {
    for (const auto& entry : entry_names)
      if (container::equals_ignoring_ascii_case(entry, name)) return entry;
    return {};
  };
  std::string found = first_main_target(root_rels_xml, in_package);
  if (!found.empty()) return found;
  found = in_package("word/document.xml");
  // The default name is returned even when the package has no such entry, so a caller can't take
  // the result as proof that the part exists.
  return found.empty() ? std::string("word/document.xml") : found;
}

bool is_internal_target_mode(const std::optional<std::string>& mode) {
  return !mode || ascii_lower(*mode) == "internal";
}

// ---- Content types --------------------------------------------------------------

ContentTypes read_content_types(std::string_view xml) {
  // Keys are stored in lower case, so a lookup must lower its key as well: the extension PNG is
  // found under png. An element that lacks either attribute is skipped, and a later repeat
  // replaces the earlier type.
  ContentTypes types;
  for_each_tag(xml, [&](const XmlEvent& tag) {
    if (tag.name == "Default") {
      auto ext = attr_value(tag, "Extension");
      auto type = attr_value(tag, "ContentType");
      if (ext && type) types.defaults.insert_or_assign(ascii_lower(*ext), std::move(*type));
    } else if (tag.name == "Override") {
      auto part = attr_value(tag, "PartName");
      auto type = attr_value(tag, "ContentType");
      // Part names compare without case: /Word/Document.xml names word/document.xml.
      if (part && type) types.overrides.insert_or_assign(ascii_lower(strip_leading_slashes(*part)), std::move(*type));
    }
  });
  return types;
}

ContentTypes read_content_types_owned(std::string xml) { return read_content_types(xml); }


}  // namespace quelt::docx

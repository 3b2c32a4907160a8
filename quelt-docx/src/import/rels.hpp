// How the reader reads the parts of a Word package that name each other: relationships
// parts and the content types part (part names and their resolution are in
// keep/part_names.hpp).
//
// The readers never fail: malformed XML ends a part with what was read before it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "keep/part_names.hpp"

namespace quelt::docx {

// ---- Relationships --------------------------------------------------------------

// Relationship id to target, both unescaped and otherwise as written (external
// targets such as hyperlink addresses stand beside part targets).
using RelTargets = std::unordered_map<std::string, std::string>;

// The `Relationship` elements (no prefix) that have both `Id` and `Target`; the
// last of a repeated id wins.
RelTargets read_relationships(std::string_view xml);
RelTargets read_relationships_owned(std::string xml);
std::optional<std::string> lookup_owned_key(const RelTargets& map, std::string_view key);

// The main part the package's root relationships name by their `officeDocument` type
// (either namespace), resolved from the package root; "word/document.xml" when the
// relationships part or such a relationship is absent. A relationship that names a
// relationships part names no document and is passed over.
std::string main_part_name(std::optional<std::string_view> root_rels_xml);
// The same among the package's parts: the first such relationship whose part is there,
// as the package spells its name (names compare without case); else word/document.xml,
// spelled the same way.
std::string main_part_name(std::optional<std::string_view> root_rels_xml, const std::vector<std::string>& entry_names);
// Absent, or "internal" in any ASCII case.
bool is_internal_target_mode(const std::optional<std::string>& mode);

// ---- Content types --------------------------------------------------------------

struct ContentTypes {
  std::unordered_map<std::string, std::string> defaults;   // lower-cased extension
  std::unordered_map<std::string, std::string> overrides;  // lower-cased part name, leading "/" removed
};

ContentTypes read_content_types(std::string_view xml);
ContentTypes read_content_types_owned(std::string xml);
// The override of the part, else the default of its extension, else "".
inline std::string part_content_type(const ContentTypes& types, std::string_view part) {
  return part_content_type(types.defaults, types.overrides, part);
}

}  // namespace quelt::docx

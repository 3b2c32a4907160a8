// How the parts of a Word package name each other: relationships parts, the content
// types part, and the resolution of a relationship's target to a part name.
//
// Part names are written without a leading "/" and compared byte for byte. The
// readers never fail: malformed XML ends a part with what was read before it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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

// A target resolved against a base folder: a leading "/" starts from the package
// root; empty pieces and "." are skipped, ".." removes a segment (nothing at the root).
std::string resolve_part_path(std::string_view base, std::string_view target);
std::string resolve_webextension_target(std::string_view target);
// The main reader's own resolution against "word": trimmed, and an absolute target
// loses only its one leading "/" and is otherwise kept as written.
std::string resolve_rel_target(std::string_view target);
std::string resolve_target_owned(std::string_view target);
// The main part the package's root relationships name by their `officeDocument` type
// (either namespace), resolved from the package root; "word/document.xml" when the
// relationships part or such a relationship is absent.
std::string main_part_name(std::optional<std::string_view> root_rels_xml);
// The relationships part of a part: "word/document2.xml" has "word/_rels/document2.xml.rels".
std::string part_rels_name(std::string_view part);
// Absent, or "internal" in any ASCII case.
bool is_internal_target_mode(const std::optional<std::string>& mode);

// ---- Content types --------------------------------------------------------------

struct ContentTypes {
  std::unordered_map<std::string, std::string> defaults;   // lower-cased extension
  std::unordered_map<std::string, std::string> overrides;  // part name, leading "/" removed
};

ContentTypes read_content_types(std::string_view xml);
ContentTypes read_content_types_owned(std::string xml);
// The override of the part, else the default of its extension, else "".
std::string part_content_type(const std::unordered_map<std::string, std::string>& defaults,
                              const std::unordered_map<std::string, std::string>& overrides,
                              std::string_view part);
inline std::string part_content_type(const ContentTypes& types, std::string_view part) {
  return part_content_type(types.defaults, types.overrides, part);
}

// The MIME type of an image part from its extension; "image/png" when unknown.
std::string image_content_type(std::string_view part);

}  // namespace quelt::docx

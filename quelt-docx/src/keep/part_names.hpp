// Part names of a Word package: a relationship's target resolved to a part name, the
// relationships part of a part, a part's content type by its extension, and the
// relationships a relationships part lists, the parts that never travel and the names
// that are safe. Part names are written without a leading "/" and compared byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quelt::docx {

// The names every Word package has.
inline constexpr std::string_view kContentTypes = "[Content_Types].xml";
inline constexpr std::string_view kMainPart = "word/document.xml";
inline constexpr std::string_view kMainRels = "word/_rels/document.xml.rels";
// The folder of a package's add-ins.
inline constexpr std::string_view kAddins = "word/webextensions/";
// What the content types of the Word parts start with.
inline constexpr std::string_view kWordprocessingType = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
// Relationship types: the base every Transitional one starts with, and the two a body
// and a kept drawing use.
inline constexpr std::string_view kRelTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
inline constexpr std::string_view kHyperlinkRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
inline constexpr std::string_view kImageRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

std::string_view strip_leading_slashes(std::string_view s);
// A target resolved against a base folder: a leading "/" starts from the package
// root; empty pieces and "." are skipped, ".." removes a segment (nothing at the root).
std::string resolve_part_path(std::string_view base, std::string_view target);
std::string resolve_webextension_target(std::string_view target);
// The main reader's own resolution against "word": trimmed, and an absolute target
// loses only its one leading "/" and is otherwise kept as written.
std::string resolve_rel_target(std::string_view target);
std::string resolve_target_owned(std::string_view target);
// The relationships part of a part: "word/document2.xml" has "word/_rels/document2.xml.rels".
std::string part_rels_name(std::string_view part);
// The override of the part (its name compared without case, the overrides keyed lower-cased),
// else the default of its extension, else "".
std::string part_content_type(const std::unordered_map<std::string, std::string>& defaults,
                              const std::unordered_map<std::string, std::string>& overrides,
                              std::string_view part);
// The MIME type of an image part from its extension; "image/png" when unknown.
std::string image_content_type(std::string_view part);

// ActiveX controls and macros, which never travel.
bool is_activex_part(std::string_view name);
// 1 to 200 bytes of [0-9A-Za-z._/-], no empty, "." or ".." segment, no final "/".
bool is_safe_part_name(std::string_view name);

// One relationship as written in a relationships part.
struct RelationshipEntry {
  std::string id;
  std::string target;
  bool external = false;
  std::string type;
};
std::vector<RelationshipEntry> read_relationship_list(std::string_view xml);

}  // namespace quelt::docx

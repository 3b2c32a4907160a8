// The parts of a Word package the editor carries without modelling them, and the tests
// each passes on the way in and again on the way out.
//
// Parts the editor does not model travel byte for byte: custom XML, the glossary,
// custom properties, the people list, comment extensions, Office add-ins, label
// metadata and embedded fonts. A group that only works whole (the add-in parts, the
// font table with its fonts, the label with its relationship) travels whole or not at
// all. The import keeps at most 24 MiB (each group and all together); the writer tests
// every part again with the same code (`check_kept_parts`), so what the import keeps
// a save gives back, and what a save would refuse the import names in a notice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keep/part_names.hpp"
#include "model/model.hpp"

namespace quelt::docx {

inline constexpr std::size_t kKeptBudget = 25165824;  // 24 MiB: add-ins, fonts, all kept parts

// Part-name predicates.
bool is_kept_part_name(std::string_view name);
// "word/theme/themeN.xml": the theme goes back so that Word works its colours out the same.
bool is_theme_part_name(std::string_view name);
bool is_font_part(std::string_view name);
enum class AddinPartKind : std::uint8_t { TaskPanes, WebExtension, Other };
AddinPartKind is_addin_part_name(std::string_view name);
// Why an add-in part cannot be kept, or nothing.
std::optional<std::string> check_addin_part(std::string_view name, std::string_view bytes);
void drop_label_relationships(std::vector<KeptRel>& rels);
// A kept relationship the writer may give back, with the names of the parts it writes.
bool keeps_kept_relationship(const std::vector<std::string>& written, const KeptRel& rel);

// One part with its bytes; `decoded` false when its data was not strict base64.
struct KeptPartBytes {
  std::string name;
  std::string contentType;
  std::string bytes;
  bool decoded = true;
};
struct KeptPartsChecked {
  std::vector<KeptPartBytes> parts;
  std::vector<KeptRel> rels;
  std::optional<std::string> customProperties;  // docProps/custom.xml when kept and UTF-8
};
// The parts and relationships that may go into a Word package, in their order.
KeptPartsChecked check_kept_parts(std::vector<KeptPartBytes> parts, const std::vector<KeptRel>& rels);

}  // namespace quelt::docx

// Content types and relationships of an exported Word package: "[Content_Types].xml",
// "_rels/.rels" and "word/_rels/document.xml.rels", and the relationship list that the
// body writers fill while they write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/state.hpp"
#include "keep/part_names.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// The relationships of one part made while it is written; ids "rId10" and up.
struct ExportRels {
  struct Entry {
    std::string id;
    std::string type;
    std::string target;
    bool external = false;
  };
  std::vector<Entry> entries;
  std::uint32_t next = 10;
};

// Appends a relationship and gives its id: "rId" + next, then next goes up by one.
std::string add_document_relationship(ExportRels& rels, std::string_view type, std::string_view target, bool external);

// The relationships part of a part the writer made (a header's, the footnotes'); empty
// when the part made none.
std::string write_part_rels(const ExportRels& rels);

// Any character other than an ASCII letter, digit or "_".
bool has_non_word_char(std::string_view text);
// A control character, a colon, a backslash or a C1 control.
bool has_forbidden_target_char(std::string_view text);

// The header and footer parts of the export, as the package lists them.
struct FurniturePart {
  std::string name;  // "header2.xml"
  std::string text;
};
struct FurnitureRel {
  std::string id;
  std::string kind;    // "header" or "footer"
  std::string target;  // the part name
};

// The facts of one export that the three texts depend on.
struct PackageFacts {
  const MediaList* media = nullptr;
  bool defaultHeader = false;
  bool defaultFooter = false;
  const std::vector<FurniturePart>* furnitureParts = nullptr;
  const std::vector<FurnitureRel>* furnitureRels = nullptr;
  bool footnotes = false;
  bool endnotes = false;
  bool comments = false;
  bool customProperties = false;
  bool settings = false;
  bool fontTable = false;
  std::string keptOverrides;      // `write_kept_overrides`
  std::string keptPackageRels;    // `write_kept_package_rels`
  const std::vector<KeptRel>* keptRels = nullptr;  // the document's are taken from here
  const std::vector<PackagePart>* chartParts = nullptr;
};

std::string write_content_types(const PackageFacts& facts);
std::string write_package_rels(const PackageFacts& facts);
std::string write_document_rels(const PackageFacts& facts, const ExportRels& rels);

// The extension of a part name's last segment, lower-cased ("" when it has none).
std::string part_extension(std::string_view name);

}  // namespace quelt::docx

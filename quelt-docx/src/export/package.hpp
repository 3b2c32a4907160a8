// The kept parts of a Word save: every part and relationship the Document carries is
// tested again, and only what passes goes into the package, byte for byte.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/model.hpp"

namespace quelt::docx {

struct PackagePart;

// What the export carries over unchanged from the Word file the document came from.
struct KeptPartsOutput {
  std::vector<PackagePart> parts;
  std::vector<KeptRel> rels;
  std::optional<std::string> customProperties;  // docProps/custom.xml as it came
};
KeptPartsOutput write_kept_parts(const Document& doc);

}  // namespace quelt::docx

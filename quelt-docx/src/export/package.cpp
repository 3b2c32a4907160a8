// The kept parts of a Word save: every part and relationship the Document carries is
// tested again, and only what passes goes into the package, byte for byte.
#include "export/package.hpp"

#include "export/state.hpp"
#include "package/package.hpp"
#include "quelt-container/src/base64.hpp"

namespace quelt::docx {

KeptPartsOutput write_kept_parts(const Document& doc) {
  std::vector<KeptPartBytes> parts;
  parts.reserve(doc.keptParts.size());
  for (const KeptPart& kept : doc.keptParts) {
    KeptPartBytes part{kept.name, kept.contentType, {}, true};
    part.decoded = container::base64_decode(kept.data, part.bytes).has_value();
    parts.push_back(std::move(part));
  }
  KeptPartsChecked checked = check_kept_parts(std::move(parts), doc.keptRels);
  KeptPartsOutput out;
  out.parts.reserve(checked.parts.size());
  for (auto& p : checked.parts) out.parts.push_back({std::move(p.name), std::move(p.contentType), std::move(p.bytes)});
  out.rels = std::move(checked.rels);
  out.customProperties = std::move(checked.customProperties);
  return out;
}

}  // namespace quelt::docx

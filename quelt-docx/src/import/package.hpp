// The closing steps of a Word import that keep the parts a save must give back and
// tell what of the package did not come over.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/rels.hpp"
#include "model/model.hpp"
#include "quelt-container/src/zip.hpp"

namespace quelt::docx {

// Parts a Word save must give back, and the notices of the keeper.
struct KeptPackageParts {
  std::vector<KeptPart> parts;
  std::vector<KeptRel> rels;
  std::vector<std::string> left_out;  // ActiveX and VBA parts, refused add-ins and label
  std::vector<std::string> notices;   // whole sentences with their full stop
};
// `types` and `font_table` are the package's own, as the import read them.
KeptPackageParts collect_kept_package_parts(const container::ZipArchive& package,
                                            const std::vector<std::string>& entry_names, const ContentTypes& types,
                                            const std::optional<std::string>& font_table);

// Texts of XML parts the import has already read, by part name, as read_package_part gave
// them; the unread-parts walk takes them from here instead of reading them again.
using ReadTexts = std::vector<std::pair<std::string_view, const std::string*>>;

// "{} of the file {} not read, so {} not in the saved file: {}{}", or nothing.
std::optional<std::string> unread_parts_notice(const container::ZipArchive& package,
                                               const std::vector<std::string>& entry_names,
                                               const ReadTexts& read_texts = {});
// The unread media parts nothing in the read content uses.
std::vector<std::string> find_unneeded_media(const container::ZipArchive& package,
                                             const std::vector<std::string>& entry_names,
                                             const ReadTexts& read_texts = {});
// The relationship ids of word/numbering.xml that picture bullets in use point to.
std::vector<std::string> used_picture_bullet_rels(const container::ZipArchive& package,
                                                  const std::vector<std::string>& entry_names,
                                                  const ReadTexts& read_texts = {});

}  // namespace quelt::docx

// The keeping steps of a Word save. Each answers its plainest "nothing" until they
// land: no part, style or control properties are kept.
#include "export/state.hpp"
#include "keep/keep.hpp"

namespace quelt::docx {

std::vector<KeptTableStyle> read_kept_table_styles(std::string_view) { return {}; }
std::vector<TextPair> select_table_styles(const std::vector<KeptTableStyle>&, const std::vector<Block>&) { return {}; }
std::vector<TextPair> check_kept_table_styles(const std::vector<TextPair>&) { return {}; }

KeptPackageParts collect_kept_package_parts(const container::ZipArchive&, const std::vector<std::string>&) {
  return {};
}
std::optional<std::string> unread_parts_notice(const container::ZipArchive&, const std::vector<std::string>&) {
  return std::nullopt;
}

KeptPartsOutput write_kept_parts(const Document&) { return {}; }

}  // namespace quelt::docx

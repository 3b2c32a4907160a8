#include "metadata/metadata.hpp"

namespace quelt::docx {

std::pair<std::string, std::string> read_core_properties(std::optional<std::string_view>) { return {}; }

std::expected<void, std::string> check_label_metadata(std::string_view) { return {}; }

}  // namespace quelt::docx

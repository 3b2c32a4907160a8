#include "docx_neighbours.hpp"

namespace quelt::docx {

std::expected<void, std::string> check_zip_end(std::string_view) { return {}; }

std::expected<void, std::string> check_label_metadata(std::string_view) { return {}; }

}  // namespace quelt::docx

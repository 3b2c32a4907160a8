// The content-control keeping step. It answers its plainest "nothing" until it lands:
// no control properties are kept.
#include "keep/keep.hpp"

namespace quelt::docx {

std::optional<std::string> keep_sdt_properties(std::string_view) { return std::nullopt; }

}  // namespace quelt::docx

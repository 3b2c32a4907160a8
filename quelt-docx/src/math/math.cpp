#include "math/math.hpp"

namespace quelt::docx {

std::vector<std::string> read_omml(std::string_view, bool, std::uint64_t&) { return {}; }

}  // namespace quelt::docx

// Office Math: equations of a Word file as LaTeX text.
//
// Until this module lands, `read_omml` gives no equation and the body reader passes
// the element over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quelt::docx {

// The LaTeX text of each equation of one m:oMath or m:oMathPara element; adds one to
// `approximations` per piece converted approximately.
std::vector<std::string> read_omml(std::string_view xml, bool display, std::uint64_t& approximations);

}  // namespace quelt::docx

// Office Math: equations of a Word file as LaTeX text.
//
// `read_omml` reads one m:oMath or m:oMathPara element (the whole element, or only its
// content) into a small tree and writes each equation in it as LaTeX in the subset the
// page's equation module draws. What LaTeX can say only roughly (a fraction without a
// bar, a bar below, an accent or a large operator it has no command for) is written
// the nearest way and counted.
//
// Limits: the tree is at most 256 elements deep; a deeper equation comes in as its
// text, counted once as approximate. Malformed XML gives what was read before the
// fault.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quelt::docx {

inline constexpr std::size_t kMaxMathDepth = 256;
// An equation of more XML than this is not converted: it comes in as its text, and its
// XML is kept to go back to Word as it came (`equation_as_text`).
inline constexpr std::size_t kMaxMathBytes = 2 * 1024 * 1024;
// The equations of one document together convert from at most this much XML, as one
// may: past it each comes in as its text the same way, so that many equations just under
// the bound of one cost no more than one.
inline constexpr std::size_t kMaxMathBytesInAll = kMaxMathBytes;

// Whether an equation of `bytes` XML is converted, given the document's equations so far
// (`used`, which grows by `bytes` when it is).
bool equation_converts(std::uint64_t& used, std::size_t bytes);

// The XML kept for the equations that come in as their text travels with them through the
// page, which costs it over a hundred times its size; the document's together keep at most
// this much (room for one past kMaxMathBytes). Past it an equation comes in as its text alone
// and goes back to Word as that text.
inline constexpr std::size_t kMaxKeptMathBytesInAll = 2 * kMaxMathBytes;

// Whether an equation's kept XML of `bytes` is kept, given the document's kept so far
// (`used`, which grows by `bytes` when it is).
bool equation_kept(std::uint64_t& used, std::size_t bytes);

// The LaTeX text of each equation of one m:oMath or m:oMathPara element; adds one to
// `approximations` per piece converted approximately.
std::vector<std::string> read_omml(std::string_view xml, bool display, std::uint64_t& approximations);

// An equation past kMaxMathBytes as the page keeps it: its text in one \text{} group
// (braces and backslashes marked so that they show), and its m:oMath elements as written
// (everything from the first "<m:oMath>" to the last "</m:oMath>", empty when it has none).
struct EquationAsText {
  std::string tex;
  std::string omml;
};
EquationAsText equation_as_text(std::string_view xml);

// The words written as function names ("sin", "log", ...) and the Greek letters with
// their LaTeX names, shared with the page's equation module through a test table.
const std::vector<std::string_view>& math_function_names();
const std::vector<std::pair<char32_t, std::string_view>>& greek_latex();

}  // namespace quelt::docx

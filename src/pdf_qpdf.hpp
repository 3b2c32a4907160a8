// The PDF object work itself, on qpdf. Kept to C++17 with plain results (an empty text is
// success, else the sentence): qpdf's headers do not build in clang's C++23 mode with this
// standard library, and the fuzz builds use clang. `pdf_objects.hpp` is the interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavlen::qpdf_work {

// Joins the runs into `joining` (PDF 1.4, classic cross-reference table); `target` names
// the file in the sentence of a failed write.
std::string join(const std::vector<std::string>& runs, const std::string& joining, const std::string& target);

// The page count, or the reason the file cannot be read.
std::string count(const std::string& path, std::uint32_t& pages);

// Whether the file reads whole without repair (its cross-reference table and trailer where
// they belong, its page tree walked); `pages` the page count, else the reason.
std::string read_whole(const std::string& path, std::uint32_t& pages);

// Keeps the pages some range (first, last) asks for, through `{path}.cut`; `left` the pages
// kept. Sentences as the cut's, but for the cut file's rename (done by the caller, which sees
// `cut_written`).
std::string cut(const std::string& path, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges,
                std::uint32_t& left, bool& cut_written);

// The information dictionary's values, every text already as its PDF string bytes, and the
// XMP packet.
struct Stamp {
  std::string producer, moddate;
  std::optional<std::string> title, author, creation_date;
  std::string xmp;
};
std::string stamp(const char* pdf, std::size_t size, const Stamp& values, std::string& out);

}  // namespace tavlen::qpdf_work

// The page's own faults in the host's log: a programming error in the page (not a failure
// the person meets) is sent here by the page's one reporting function and written to
// standard error, so it is seen rather than swallowed.
#pragma once

#include <string>
#include <string_view>

namespace tavlen {

// The most of one report that is written; the rest is cut off.
inline constexpr std::size_t kPageFaultMax = 4096;

// The log's lines for one report: "tavlen page fault: " and the first line, each further
// line (the stack) indented by two spaces, control characters other than tab as U+FFFD,
// bytes that are not UTF-8 as U+FFFD, cut at `kPageFaultMax` bytes; ends in a line feed.
std::string page_fault_lines(std::string_view text);

// Registers `page_fault` (argument `text`).
void register_page_fault_commands();

}  // namespace tavlen

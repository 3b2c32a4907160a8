/*
 * Formats a fault text from the page as one bounded report and writes it to stderr.
 */
#include "page_faults.hpp"

#include <cstdio>

#include "command.hpp"
#include "quelt-container/src/utf8.hpp"

namespace tavlen {

std::string page_fault_lines(std::string_view text) {
  // The cut counts bytes and may split a character, so the UTF-8 repair has to come after it.
  const std::string clean = quelt::container::utf8_lossy(text.substr(0, kPageFaultMax));
  std::string out = "tavlen page fault: ";
  for (const char c : clean) {
    // Where char is signed, bytes from 0x80 up would compare as below 0x20 without the cast.
    const auto u = static_cast<unsigned char>(c);
    // Indenting marks continuation lines, so text with line breaks can't pass for a second report.
    if (c == '\n') out += "\n  ";
    else if ((u < 0x20 && c != '\t') || u == 0x7f) out += "\xEF\xBF\xBD";
    else out += c;
  }
  out += '\n';
  return out;
}

namespace {

[[nodiscard]] Reply page_fault(const Args& args, CallContext&) {
  const std::string lines = page_fault_lines(args.text("text"));
  // One write, so a report never mixes with a line another thread writes.
  std::fwrite(lines.data(), 1, lines.size(), stderr);
  std::fflush(stderr);
  return reply_null();
}

}  // namespace

void register_page_fault_commands() { register_body("page_fault", page_fault); }

}  // namespace tavlen

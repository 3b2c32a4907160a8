// The page's PDF commands: `export_pdf` prints the page's HTML (one document, or one per
// run of pages on one paper, joined) to a chosen file and writes the document's
// properties into it; `pdf_available` says whether a browser to print with is there.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "src/command.hpp"
#include "src/pdf_objects.hpp"
#include "src/pdf_print.hpp"

namespace tavlen {

void register_pdf_commands();

namespace bodies {
// `html`, `runs`, `id`, `meta`; answers the path written.
[[nodiscard]] Reply export_pdf(const Args& args, CallContext& ctx);
// true when a browser is found; never fails.
[[nodiscard]] Reply pdf_available(const Args& args, CallContext& ctx);
// Starts the browser the next export prints in; answers nothing, never fails.
[[nodiscard]] Reply pdf_prepare(const Args& args, CallContext& ctx);
}  // namespace bodies

// A file larger than this is left as printed, without properties.
inline constexpr std::uint64_t kStampLimit = 200ull * 1024 * 1024;

// What the page sent, decoded.
struct PdfRequest {
  std::string html;
  std::vector<std::string> runs;  // used only when it holds two or more
  std::optional<std::string> title, author, created;  // trimmed, absent when blank
};

struct PdfExportOptions {
  PrintOptions print;
  std::uint64_t stamp_limit = kStampLimit;
};

// The page names the program's own faces in a print's head as url(tavlen-asset:fonts/NAME.ttf)
// rather than sending their data; this puts each back as the data URL of the file the program
// carries (other names, and anything after the head, stay as they are).
std::string with_served_faces(std::string html);
// The same for a print staged in `folder`: each face is written there once, as fonts/NAME.ttf,
// and named by that address relative to the staged page, so the printing browser reads a file
// and not megabytes of data URL in the page (a face that cannot be written goes as its data).
std::string with_face_files(std::string html, const std::string& folder);

// Prints, joins and stamps to `target`. A failed stamp is no failure: its line is added
// to `notes` (the body writes them to standard error).
[[nodiscard]] std::expected<void, std::string> export_pdf_to(const std::string& target, const PdfRequest& request,
                                               PdfProperties properties, const PdfExportOptions& options,
                                               std::vector<std::string>& notes);

}  // namespace tavlen

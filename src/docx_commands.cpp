/*
 * Writes the page's document record to a Word file at the path behind a chosen-file id. The record
 * is parsed before the path is resolved, so a malformed one is refused before a file is touched.
 * The generator and last saver are then set on the parsed model, and the write itself runs inside
 * write_watched, which keeps the program's own export from being reported as a change.
 */
#include "src/docx_commands.hpp"

#include <chrono>
#include <ctime>
#include <filesystem>

#include "quelt-docx/src/export/export.hpp"
#include "quelt-docx/src/model/model.hpp"
#include "src/allowed.hpp"
#include "src/file_commands.hpp"
#include "src/file_hooks.hpp"

namespace tavlen {

void register_docx_commands() { register_body("export_docx", bodies::export_docx); }

std::string export_time_now() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  // gmtime_r fills the local struct, where gmtime would share one static buffer between threads.
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

namespace bodies {

Reply export_docx(const Args& args, CallContext& ctx) {
  // The record argument is read first, as the dispatcher reads every other argument.
  const quelt::json::Value* raw = args.raw("doc");
  if (!raw) return std::unexpected(args.refusal("doc", "command export_docx missing required key doc"));
  auto doc = quelt::docx::document_from_value(*raw);
  if (!doc) return std::unexpected(args.refusal("doc", doc.error()));

  const std::string& id = args.text("id");
  auto path = chosen_path(ctx, id);
  if (!path) return std::unexpected(path.error());
  auto text = path_text(*path);
  if (!text) return std::unexpected(text.error());

  const std::string time = export_time_now();
  const auto stamp = save_stamp(ctx, "Tavlen");
  doc->generator = stamp.generator;
  // An absent author becomes empty text, so a last saver that came with the page's record is
  // replaced in either case.
  doc->lastSavedBy = stamp.author.value_or("");

  auto written = write_watched(ctx, id, [&] {
    return quelt::docx::export_docx_to_path(*doc, std::filesystem::path(*text), time);
  });
  if (!written) return std::unexpected(written.error());
  return reply_value(quelt::json::Value(*text));
}

}  // namespace bodies

}  // namespace tavlen

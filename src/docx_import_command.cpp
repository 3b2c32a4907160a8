/*
 * Reads the Word file behind a chosen-file id and answers its model as JSON. A failed lookup, path
 * conversion or read ends the command with that step's own error, and leftover temporaries are
 * cleared before the read starts.
 */
#include "src/docx_import_command.hpp"

#include "quelt-container/src/atomic_write.hpp"
#include "quelt-docx/src/import/import.hpp"
#include "quelt-docx/src/model/model.hpp"
#include "src/allowed.hpp"

namespace tavlen {

void register_docx_import_commands() { register_body("import_docx", bodies::import_docx); }

namespace bodies {

Reply import_docx(const Args& args, CallContext& ctx) {
  auto path = chosen_path(ctx, args.text("id"));
  if (!path) return std::unexpected(path.error());
  auto text = path_text(*path);
  if (!text) return std::unexpected(text.error());
  quelt::container::remove_stale_temporaries(*text);  // what a killed save left beside it
  auto doc = quelt::docx::read_docx(*text);
  if (!doc) return std::unexpected(doc.error());
  return quelt::docx::document_to_json(*doc);
}

}  // namespace bodies

}  // namespace tavlen

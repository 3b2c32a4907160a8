/*
 * The drawing goes through `run_blocking`, and its result comes back as the command's reply.
 */
#include "preview_command.hpp"

#include "quelt-docx/src/preview/preview.hpp"
#include "runtime.hpp"

namespace tavlen {

namespace bodies {

Reply picture_preview(const Args& args, CallContext&) {
  std::string original = args.text("original");
  const float width = static_cast<float>(args.f64("width"));
  auto done = run_blocking(
      [original = std::move(original), width] { return quelt::docx::render_picture_preview(original, width); });
  if (!done) return std::unexpected(done.error());
  // An error in `done` itself is passed on above; an empty result inside it becomes null.
  if (!*done) return reply_null();
  return reply_value(quelt::json::Value(std::move(**done)));
}

}  // namespace bodies

void register_preview_commands() { register_body("picture_preview", bodies::picture_preview); }

}  // namespace tavlen

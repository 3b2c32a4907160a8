/*
 * Supplies save stamps and recent-list entries through replaceable callbacks held in a FileHooks
 * service. program_file_hooks builds the running program's set; the other functions fetch the
 * service from the call context and go on quietly when the services, the object or a single hook
 * is absent: the stamp has no author, nothing is remembered, and conversion mode reads as false.
 */
#include "file_hooks.hpp"

#include "src/allowed.hpp"
#include "src/config.hpp"
#include "src/conversion_mode.hpp"
#include "src/name_in_documents.hpp"
#include "src/settings.hpp"
#include "src/suite_state.hpp"

namespace tavlen {

namespace {

const FileHooks* hooks_of(const CallContext& ctx) { return ctx.services ? ctx.services->get<FileHooks>() : nullptr; }

bool is_blank(std::string_view text) {
  // Empty text counts as blank too, because the search finds nothing in it.
  return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

}  // namespace

FileHooks program_file_hooks() {
  FileHooks hooks;
  hooks.document_author = [](AppHandle& app) {
    return document_author_name(read_name_in_documents(), account_display_name(load_settings(app)));
  };
  hooks.remember_in_suite_recent = [](std::string_view key, const std::filesystem::path& path, std::string_view title) {
    (void)remember_in_suite_recent(key, path, title);  // a recent list that cannot be written fails nothing
  };
  hooks.conversion_mode = [] { return conversion_mode(); };
  return hooks;
}

quelt::container::SaveStamp save_stamp(const CallContext& ctx, std::string_view short_name) {
  quelt::container::SaveStamp stamp;
  stamp.generator = quelt::container::producer_text(short_name, built_in_config().version);
  // The author hook also needs the application handle; a context without one gives a stamp with
  // the generator only.
  if (const FileHooks* hooks = hooks_of(ctx); hooks && hooks->document_author && ctx.app) {
    stamp.author = hooks->document_author(*ctx.app);
  }
  return stamp;
}

bool in_conversion_mode(const CallContext& ctx) {
  const FileHooks* hooks = hooks_of(ctx);
  return hooks && hooks->conversion_mode && hooks->conversion_mode();
}

void remember_document(const CallContext& ctx, const std::filesystem::path& path, const quelt::json::Value& manifest) {
  const FileHooks* hooks = hooks_of(ctx);
  if (!hooks || !hooks->remember_in_suite_recent || in_conversion_mode(ctx)) return;
  // A manifest that is not an object is treated like one without a title, so the file's name is
  // used.
  const quelt::json::Value* title = manifest.is_object() ? manifest.find("title") : nullptr;
  const bool titled = title && title->is_string() && !is_blank(title->as_string());
  const std::string name = titled ? title->as_string() : file_name_text(path);
  hooks->remember_in_suite_recent("tavlen", path, name);
}

}  // namespace tavlen

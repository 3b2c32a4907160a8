// What the file commands take from other parts of the host, as one managed object
// (`services.put(std::make_shared<FileHooks>(...))` at start-up). Each hook may be
// left empty; the file commands then do without it.
//
// To be wired in install.cpp once their owners have landed:
//   document_author          -> document_author_name(read_name_in_documents(),
//                               account_display_name(load_settings(app)))   (stores)
//   remember_in_suite_recent -> remember_in_suite_recent(key, path, title)   (stores)
//   conversion_mode          -> the flag the conversion-job reader sets      (conversion)
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "quelt-container/src/meta.hpp"
#include "src/app.hpp"
#include "src/command.hpp"

namespace tavlen {

struct FileHooks {
  // The last saver's name for a save stamp: none when the person switched it off or no
  // name can be found.
  std::function<std::optional<std::string>(AppHandle& app)> document_author;
  // Records an opened or saved document in the suite's recent list; failures ignored.
  std::function<void(std::string_view app_key, const std::filesystem::path& path, std::string_view title)>
      remember_in_suite_recent;
  // Whether this process runs a conversion job (then no recent list is touched).
  std::function<bool()> conversion_mode;
};

// The generator and last saver of one save or export ("Tavlen" as short name).
quelt::container::SaveStamp save_stamp(const CallContext& ctx, std::string_view short_name);

// Whether the process runs a conversion job, by the hook (false without one).
bool in_conversion_mode(const CallContext& ctx);

// Records the document in the suite recent list under the manifest's title (when it
// is a text that is not blank) or the file's name, unless in conversion mode.
void remember_document(const CallContext& ctx, const std::filesystem::path& path, const quelt::json::Value& manifest);

}  // namespace tavlen

// What the file commands take from other parts of the host, as one managed object:
// the program registers `program_file_hooks()` at start-up; tests register their own.
// A hook left empty is done without.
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

// The hooks of the running program: the name-in-documents switch with the settings'
// account name, the suite recent list, and the conversion flag.
FileHooks program_file_hooks();

// The generator and last saver of one save or export ("Tavlen" as short name).
quelt::container::SaveStamp save_stamp(const CallContext& ctx, std::string_view short_name);

// Whether the process runs a conversion job, by the hook (false without one).
bool in_conversion_mode(const CallContext& ctx);

// Records the document in the suite recent list under the manifest's title (when it
// is a text that is not blank) or the file's name, unless in conversion mode.
void remember_document(const CallContext& ctx, const std::filesystem::path& path, const quelt::json::Value& manifest);

}  // namespace tavlen

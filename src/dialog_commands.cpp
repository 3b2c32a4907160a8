// pick_file, pick_files and pick_save: a native dialog, then the chosen paths registered.
#include <system_error>

#include "src/allowed.hpp"
#include "src/file_commands.hpp"

namespace tavlen {

namespace fs = std::filesystem;
using quelt::json::Value;

namespace {

// How often a save dialog is shown again because the added extension would name a
// file that is already there.
constexpr int kMostSaveAsks = 3;

// Entries of the wrong shape are left out instead of failing the dialog, and extensions that are
// not strings are dropped one by one. When nothing usable remains, one filter is made from the
// name and extensions arguments, so the list is never empty.
std::vector<DialogFilter> save_filters(const Args& args) {
  std::vector<DialogFilter> filters;
  const Value& given = args.value("filters");
  if (given.is_array()) {
    for (const Value& f : given.items()) {
      // A filter comes as {"name", "extensions"} or as [name, extensions].
      const Value* name = f.is_object() ? f.find("name") : f.is_array() && f.items().size() == 2 ? &f.items()[0] : nullptr;
      const Value* extensions =
          f.is_object() ? f.find("extensions") : f.is_array() && f.items().size() == 2 ? &f.items()[1] : nullptr;
      if (!name || !name->is_string() || !extensions || !extensions->is_array()) continue;
      DialogFilter filter{name->as_string(), {}};
      for (const Value& e : extensions->items())
        if (e.is_string()) filter.extensions.push_back(e.as_string());
      filters.push_back(std::move(filter));
    }
  }
  if (filters.empty()) filters.push_back({args.text("name"), args.text_list("extensions")});
  return filters;
}

// symlink_status looks at the link itself, so a link whose target is missing still counts as
// something there and is not written over without a question.
bool something_is_there(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

namespace bodies {

// A cancelled dialog replies null. A chosen path is registered through allow_path, and the page
// gets that entry as JSON.
Reply pick_file(const Args& args, CallContext& ctx) {
  Allowed* allowed = ctx.services ? ctx.services->get<Allowed>() : nullptr;
  if (!allowed || !ctx.app) return std::unexpected(std::string(kNotChosenRefusal));
  OpenDialogRequest request{ctx.window, "", {{args.text("name"), args.text_list("extensions")}}, false,
                            dialog_start_folder()};
  const std::vector<fs::path> chosen = ctx.app->dialogs().pick_open(request);
  if (chosen.empty()) return reply_null();
  remember_dialog_folder(chosen.front());
  return reply_value(allow_path(*allowed, chosen.front()).to_json());
}

// Unlike pick_file, a cancelled dialog replies an empty array, so the page can loop over the reply
// either way.
Reply pick_files(const Args& args, CallContext& ctx) {
  Allowed* allowed = ctx.services ? ctx.services->get<Allowed>() : nullptr;
  if (!allowed || !ctx.app) return std::unexpected(std::string(kNotChosenRefusal));
  OpenDialogRequest request{ctx.window, "", {{args.text("name"), args.text_list("extensions")}}, true,
                            dialog_start_folder()};
  const std::vector<fs::path> chosen = ctx.app->dialogs().pick_open(request);
  if (!chosen.empty()) remember_dialog_folder(chosen.front());
  Value picked = Value::array();
  for (const fs::path& path : chosen) picked.push(allow_path(*allowed, path).to_json());
  return reply_value(picked);
}

// The path is registered only once its final name is settled; names given up along the way are
// not.
Reply pick_save(const Args& args, CallContext& ctx) {
  Allowed* allowed = ctx.services ? ctx.services->get<Allowed>() : nullptr;
  if (!allowed || !ctx.app) return std::unexpected(std::string(kNotChosenRefusal));
  const std::vector<std::string> extensions = args.text_list("extensions");
  SaveDialogRequest request{ctx.window, "", save_filters(args), args.text("defaultName"), dialog_start_folder()};
  for (int ask = 1;; ++ask) {
    const std::optional<fs::path> chosen = ctx.app->dialogs().pick_save(request);
    if (!chosen) return reply_null();
    remember_dialog_folder(*chosen);
    const fs::path finished = finish_save_choice(*chosen, extensions);
    // The dialog asked about replacing the name the person typed, not the one with the
    // extension added: a file under that name is not replaced without asking.
    if (finished == *chosen || !something_is_there(finished)) return reply_value(allow_path(*allowed, finished).to_json());
    const std::string name = file_name_text(finished);
    // The third clash ends in a refusal, so the person sees the dialog at most three times: asks 1
    // and 2 open it again, ask 3 returns the sentence.
    if (ask == kMostSaveAsks) {
      return std::unexpected(name + " is already there, so Tavlen did not save over it. Choose another name, or type " +
                             "the whole name with its extension to replace that file.");
    }
    // The next dialog offers the full name in the same folder. Accepting it lets the dialog itself
    // ask about replacing, and a choice that already has its final name passes the test above.
    request.title = name + " is already there: choose another name, or save to replace it";
    request.default_name = name;
    request.folder = finished.parent_path();
  }
}

}  // namespace bodies

}  // namespace tavlen

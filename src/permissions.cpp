/*
 * Sorts a call by the prefix of its name: the program's own commands go to the dispatcher, plug-in
 * commands go through an allowed list, and whatever fails gets a refusal sentence. The list is
 * built from the constant table on first use and then shared by later calls. A plug-in call passes
 * when its origin, window label and full name match together.
 */
#include "permissions.hpp"

#include <algorithm>

#include "config.hpp"
#include <vector>

namespace tavlen {

namespace {

// Builds the names in the list and also recognises a plug-in call, so both sides keep the same
// spelling.
constexpr std::string_view kPluginPrefix = "plugin:";
// Every grant of this program: local context (the application's origin), window "main".
constexpr std::string_view kGrantedWindow = "main";

// The views refer to string literals, which last as long as the program; a view of a temporary
// string would dangle.
struct PluginCommands {
  std::string_view plugin;
  std::vector<std::string_view> commands;
};

// The resolved table. "framework_version" is this shell's name for the command that
// reports the framework's own version.
const PluginCommands kTable[] = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
      "version", "framework_version"}},
    {"dialog", {"message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
      "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
      "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text",
      "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"process", {"exit", "restart"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
      "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name", "available_monitors", "close", "current_monitor", "cursor_position", "destroy",
      "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
      "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable",
      "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible", "minimize",
      "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "scale_factor",
      "scene_identifier", "set_background_color", "set_title", "start_dragging", "start_resize_dragging",
      "theme", "title", "toggle_maximize"}},
};

// Joins each plug-in with its commands in table order: "dialog" and "open" become
// "plugin:dialog|open".
std::vector<std::string> build_allowed() {
  std::vector<std::string> out;
  for (const auto& p : kTable)
    for (auto c : p.commands) out.push_back(std::string(kPluginPrefix) + std::string(p.plugin) + "|" + std::string(c));
  return out;
}

// The search compares the whole name, case included: "plugin:dialog|open" is found, while
// "plugin:dialog" and "plugin:dialog|Open" are not.
bool granted(std::string_view name, std::string_view window_label, bool from_app_origin) {
  if (!from_app_origin || window_label != kGrantedWindow) return false;
  const auto& all = allowed_plugin_commands();
  return std::find(all.begin(), all.end(), name) != all.end();
}

}  // namespace

const std::vector<std::string>& allowed_plugin_commands() {
  // A local static is initialised once even when several threads arrive together, and the returned
  // reference stays valid until the program exits.
  static const std::vector<std::string> all = build_allowed();
  return all;
}

std::expected<Route, std::string> route_call(std::string_view name, std::string_view window_label,
                                             bool from_app_origin) {
  // The window label counts for plug-in names alone. A name without the prefix is dispatched from
  // any window of the application's origin, and whether such a command exists is not checked here.
  bool plugin = name.starts_with(kPluginPrefix);
  if (!plugin && from_app_origin) return Route::Dispatch;
  // The table grants nothing to the program's own commands, so from another origin
  // they are refused like an unknown plug-in command.
  if (plugin && granted(name, window_label, from_app_origin)) return Route::Plugin;
  return std::unexpected("Command " + std::string(name) + " not allowed by ACL");
}

bool is_app_uri(std::string_view uri) {
  std::string_view origin(kAppOrigin);
  if (!uri.starts_with(origin)) return false;
  uri.remove_prefix(origin.size());
  return uri.empty() || uri.front() == '/' || uri.front() == '?' || uri.front() == '#';
}

std::string plugin_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace tavlen

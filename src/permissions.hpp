// Which calls the page may make through the bridge.
//
// The program's own commands are open to the page on the application's origin and go
// to the dispatcher. Plug-in commands ("plugin:NAME|COMMAND") run only when the
// built-in allowed-command table grants them to the calling window.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tavlen {

enum class Route {
  Dispatch,  // one of the program's own commands
  Plugin,    // a granted plug-in command
};

// Decides a call: where it goes, or the refusal sentence
// "Command {name} not allowed by ACL".
[[nodiscard]] std::expected<Route, std::string> route_call(std::string_view name, std::string_view window_label,
                                             bool from_app_origin);

// The full names in the allowed-command table, in table order.
const std::vector<std::string>& allowed_plugin_commands();

// True when `uri` is on the application's own origin ("tavlen://localhost").
bool is_app_uri(std::string_view uri);

// A plug-in command that passed the check but that no plug-in of this build knows.
std::string plugin_not_found(std::string_view name);  // "Command {name} not found"

}  // namespace tavlen

/*
 * Table tests pin down how a command call coming from a web page is routed. Three inputs decide
 * it: the command name, the window label and whether the page has the application's origin. The
 * result is a route or the exact refusal sentence. Further tests hold the plugin command table to
 * a known shape, and check which URIs count as the application's own and how a missing plugin
 * command is worded.
 */
#include "permissions.hpp"

#include <gtest/gtest.h>

#include <set>

namespace tavlen {
namespace {

TEST(RouteCall, OwnAndPluginCommands) {
  struct Case {
    const char* name;
    const char* window;
    bool app_origin;
    std::expected<Route, std::string> expected;
  };
  // Origin comes first: a foreign origin is refused even about_info, which otherwise passes from
  // any window listed here. Plugin names additionally need the window "main" and an exact,
  // case-sensitive match, so "plugin:Window|minimize" fails.
  const Case cases[] = {
      {"about_info", "main", true, Route::Dispatch},
      {"about_info", "other", true, Route::Dispatch},  // own commands are not checked by window
      {"no_such_command", "main", true, Route::Dispatch},  // the dispatcher refuses it
      {"plugin:window|minimize", "main", true, Route::Plugin},
      {"plugin:updater|check", "main", true, Route::Plugin},
      {"plugin:dialog|open", "main", true, Route::Plugin},
      {"plugin:process|restart", "main", true, Route::Plugin},
      {"plugin:event|listen", "main", true, Route::Plugin},
      {"plugin:window|start_resize_dragging", "main", true, Route::Plugin},
      {"plugin:window|set_size", "main", true,
       std::unexpected(std::string("Command plugin:window|set_size not allowed by ACL"))},
      {"plugin:window|minimize", "second", true,
       std::unexpected(std::string("Command plugin:window|minimize not allowed by ACL"))},
      {"plugin:window|minimize", "main", false,
       std::unexpected(std::string("Command plugin:window|minimize not allowed by ACL"))},
      {"about_info", "main", false, std::unexpected(std::string("Command about_info not allowed by ACL"))},
      {"plugin:fs|read_file", "main", true, std::unexpected(std::string("Command plugin:fs|read_file not allowed by ACL"))},
      {"plugin:Window|minimize", "main", true,
       std::unexpected(std::string("Command plugin:Window|minimize not allowed by ACL"))},
  };
  for (const auto& c : cases) EXPECT_EQ(route_call(c.name, c.window, c.app_origin), c.expected) << c.name;
}

TEST(AllowedPluginCommands, HoldsTheResolvedTableOnce) {
  const auto& all = allowed_plugin_commands();
  EXPECT_EQ(all.size(), 109u);
  // A set drops duplicates, so a name listed twice makes it smaller than the list.
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
  std::map<std::string, int> per_plugin;
  for (const auto& n : all) {
    ASSERT_TRUE(n.starts_with("plugin:")) << n;
    // The prefix "plugin:" is 7 characters long. In "plugin:menu|popup" the bar is at 11, so 11 -
    // 7 = 4 characters give "menu".
    per_plugin[n.substr(7, n.find('|') - 7)]++;
  }
  // These counts add up to the 109 above; adding or removing a command means changing both.
  const std::map<std::string, int> expected = {{"app", 8},  {"dialog", 3},    {"event", 4},   {"image", 5},
                                               {"menu", 22}, {"path", 8},     {"process", 2}, {"resources", 1},
                                               {"tray", 12}, {"updater", 4},  {"webview", 4}, {"window", 36}};
  EXPECT_EQ(per_plugin, expected);
}

TEST(IsAppUri, OnlyTheApplicationsOwnOrigin) {
  struct Case {
    const char* uri;
    bool expected;
  };
  // After the host, the URI must end or go on with "/", "?" or "#". A bare prefix test would
  // accept "localhostx", and "localhost@evil", where the host is really "evil".
  const Case cases[] = {
      {"tavlen://localhost/index.html", true}, {"tavlen://localhost", true},
      {"tavlen://localhost?x", true},          {"tavlen://localhost#top", true},
      {"tavlen://localhost.evil/", false},     {"tavlen://localhost@evil/", false},
      {"tavlen://localhostx/", false},         {"tavlen://other/", false},
      {"https://localhost/", false},           {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_uri(c.uri), c.expected) << c.uri;
}

TEST(PluginNotFound, Sentence) {
  EXPECT_EQ(plugin_not_found("plugin:menu|popup"), "Command plugin:menu|popup not found");
}

}  // namespace
}  // namespace tavlen

// The bridge between the page and the host: the injected scripts, the message handler
// that receives command calls, and events back to the page.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "src/dispatch.hpp"

namespace tavlen::platform {

using Done = std::function<void(bool ok, std::string json)>;

// Plug-in commands that passed the permission check. Called on the main loop;
// `done` answers exactly once, now or later.
class PluginHost {
 public:
  virtual ~PluginHost() = default;
  virtual void run_plugin(const std::string& name, const std::string& args_json, Done done) = 0;
};

class Bridge {
 public:
  // Adds the scripts and the message handler to `manager` before the page loads.
  Bridge(WebKitUserContentManager* manager, WebKitWebView* view, std::string window_label, Dispatcher& dispatcher,
         PluginHost& plugins);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Sends an event to the page. Main loop only.
  void deliver_event(const std::string& name, const std::string& payload_json);

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  void handle(std::string name, std::string body, bool bytes, WebKitScriptMessageReply* reply, JSCContext* context);
  void add_part(double id, double k, std::string text);
  std::optional<std::string> take_parts(double id, double count);

  // The parts of long calls that came so far, by call; main loop only.
  struct Parts {
    double next = 0;
    std::string text;
  };
  std::map<double, Parts> parts_;

  WebKitUserContentManager* manager_;
  WebKitWebView* view_;
  std::string window_label_;
  Dispatcher& dispatcher_;
  PluginHost& plugins_;
  gulong handler_id_ = 0;
};

}  // namespace tavlen::platform

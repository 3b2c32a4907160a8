// The bridge between the page and the host: the injected scripts, the message handler
// that receives command calls, the request thread, and events back to the page.
#pragma once

#include <webkit2/webkit2.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "dispatch.hpp"

namespace tavlen::platform {

using Done = std::function<void(bool ok, std::string json)>;

// Plug-in commands that passed the permission check. Called on the main loop;
// `done` answers exactly once, now or later.
class PluginHost {
 public:
  virtual ~PluginHost() = default;
  virtual void run_plugin(const std::string& name, const std::string& args_json, Done done) = 0;
};

// The thread that delivers the page's requests to the dispatcher, one at a time in
// arrival order: a synchronous command holds the ones behind it, never the window.
class RequestLine {
 public:
  RequestLine();
  ~RequestLine();  // finishes the requests already queued
  void post(std::function<void()> job);

 private:
  void run();
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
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

  WebKitUserContentManager* manager_;
  WebKitWebView* view_;
  std::string window_label_;
  Dispatcher& dispatcher_;
  PluginHost& plugins_;
  gulong handler_id_ = 0;
  RequestLine requests_;
};

// True when `uri` is on the application's own origin.
bool is_app_uri(const char* uri);

}  // namespace tavlen::platform

#include "bridge.hpp"

#include <malloc.h>

#include <atomic>
#include <memory>

#include "bridge_scripts.hpp"
#include "main_loop.hpp"
#include "quelt-json/src/json.hpp"
#include "src/config.hpp"
#include "src/page_feed.hpp"
#include "src/permissions.hpp"

namespace tavlen::platform {

namespace {

std::string json_string(std::string_view s) {
  std::string out;
  quelt::json::write_string(s, out);
  return out;
}

// A call or an answer past this size is followed by handing the freed heap back to the
// system: opening a long Word file left the host holding some 200 MB of the model and the
// answer it had already freed, for as long as the window stayed open.
constexpr std::size_t kLargeCall = 16u << 20;

// One page call waiting for its answer. Finishing it happens on the main loop; a
// call that nobody answered (a dropped reply) is rejected when the last owner goes.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, bool large_call = false)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))),
        large_call_(large_call) {}
  ~PendingReply() {
    if (!answered_.exchange(true)) {
      auto* reply = reply_;
      auto* context = context_;
      run_on_main([reply, context] {
        finish(reply, context, false, json_string("the command ended without an answer"));
        release(reply, context);
      });
    } else {
      auto* reply = reply_;
      auto* context = context_;
      run_on_main([reply, context] { release(reply, context); });
    }
  }
  // Answers once; later answers are dropped. Any thread.
  void answer(bool ok, std::string json) {
    if (answered_.exchange(true)) return;
    webkit_script_message_reply_ref(reply_);
    g_object_ref(context_);
    auto* reply = reply_;
    auto* context = context_;
    const bool large = large_call_ || json.size() > kLargeCall;
    run_on_main([reply, context, ok, json = std::move(json)] {
      finish(reply, context, ok, json);
      release(reply, context);
    });
    if (large) run_on_main([] { malloc_trim(0); });
  }

 private:
  static void finish(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, const std::string& json) {
    std::string text = (ok ? "1" : "0") + json;
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    page_reply_gate().note_reply();
    g_object_unref(value);
  }
  static void release(WebKitScriptMessageReply* reply, JSCContext* context) {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool large_call_;
  std::atomic<bool> answered_{false};
};

std::string element_text(JSCValue* array, guint index) {
  JSCValue* v = jsc_value_object_get_property_at_index(array, index);
  std::string out;
  if (v && jsc_value_is_string(v)) {
    char* s = jsc_value_to_string(v);
    out = s;
    g_free(s);
  }
  if (v) g_object_unref(v);
  return out;
}

double element_number(JSCValue* array, guint index) {
  JSCValue* v = jsc_value_object_get_property_at_index(array, index);
  double out = v && jsc_value_is_number(v) ? jsc_value_to_double(v) : -1;
  if (v) g_object_unref(v);
  return out;
}

bool element_true(JSCValue* array, guint index) {
  JSCValue* v = jsc_value_object_get_property_at_index(array, index);
  bool out = v && jsc_value_is_boolean(v) && jsc_value_to_boolean(v);
  if (v) g_object_unref(v);
  return out;
}

std::string_view view_uri(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri ? uri : "";
}

}  // namespace


// ---- bridge ----

Bridge::Bridge(WebKitUserContentManager* manager, WebKitWebView* view, std::string window_label,
               Dispatcher& dispatcher, PluginHost& plugins)
    : manager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager))),
      view_(view),
      window_label_(std::move(window_label)),
      dispatcher_(dispatcher),
      plugins_(plugins) {
  // Only the top frame of the application's origin gets the bridge.
  const char* allow[] = {"tavlen://localhost/*", nullptr};
  WebKitUserScript* page = webkit_user_script_new(kPageBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  WebKitUserScript* carrier =
      webkit_user_script_new_for_world(kCarrierScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow, nullptr);
  // The carrier first, so its listener is in place before the page can call.
  webkit_user_content_manager_add_script(manager_, carrier);
  webkit_user_content_manager_add_script(manager_, page);
  webkit_user_script_unref(carrier);
  webkit_user_script_unref(page);
  std::string signal = std::string("script-message-with-reply-received::") + kMessageHandler;
  handler_id_ = g_signal_connect(manager_, signal.c_str(), G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kMessageHandler, kBridgeWorld);
}

Bridge::~Bridge() {
  g_signal_handler_disconnect(manager_, handler_id_);
  webkit_user_content_manager_unregister_script_message_handler_in_world(manager_, kMessageHandler, kBridgeWorld);
  g_object_unref(manager_);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer self) {
  auto* bridge = static_cast<Bridge*>(self);
  if (!jsc_value_is_array(message)) {
    webkit_script_message_reply_return_error_message(reply, "malformed bridge call");
    return TRUE;
  }
  std::string name = element_text(message, 0);
  std::string body = element_text(message, 1);
  double id = element_number(message, 3);
  double parts = element_number(message, 4);
  if (name == kPartName) {
    bridge->add_part(id, parts, std::move(body));
    PendingReply(reply, jsc_value_get_context(message)).answer(true, "null");
    return TRUE;
  }
  if (parts > 0) {
    auto whole = bridge->take_parts(id, parts);
    if (!whole) {
      PendingReply(reply, jsc_value_get_context(message))
          .answer(false, json_string("the call came in parts that do not fit together"));
      return TRUE;
    }
    body = *whole + body;
  }
  bridge->handle(std::move(name), std::move(body), element_true(message, 2), reply, jsc_value_get_context(message));
  return TRUE;
}

// Part k of call `id`: the first begins the call's text again (a page loaded anew counts its
// calls from 1 again); one out of turn drops what came before it.
void Bridge::add_part(double id, double k, std::string text) {
  if (!(id > 0) || !(k >= 0)) return;
  if (k == 0) {
    parts_[id] = Parts{1, std::move(text)};
    return;
  }
  auto it = parts_.find(id);
  if (it == parts_.end()) return;
  if (it->second.next != k) {
    parts_.erase(it);
    return;
  }
  it->second.text += text;
  it->second.next += 1;
}

// The text of the `count` parts of call `id`, when they all came in order.
std::optional<std::string> Bridge::take_parts(double id, double count) {
  auto it = parts_.find(id);
  if (it == parts_.end()) return std::nullopt;
  Parts p = std::move(it->second);
  parts_.erase(it);
  if (p.next != count) return std::nullopt;
  return std::move(p.text);
}

void Bridge::handle(std::string name, std::string body, bool bytes, WebKitScriptMessageReply* reply,
                    JSCContext* context) {
  auto pending = std::make_shared<PendingReply>(reply, context, body.size() > kLargeCall);
  auto route = route_call(name, window_label_, is_app_uri(view_uri(view_)));
  if (!route) {
    pending->answer(false, json_string(route.error()));
    return;
  }
  if (body.empty()) body = "{}";
  if (*route == Route::Plugin) {
    plugins_.run_plugin(name, body, [pending](bool ok, std::string json) { pending->answer(ok, std::move(json)); });
    return;
  }
  // The dispatcher takes the request at once: synchronous commands queue on its own
  // request thread, asynchronous ones on the runtime. Nothing long runs here.
  Request request;
  request.name = name;
  request.body_json = bytes ? "{}" : std::move(body);
  request.body_is_bytes = bytes;
  request.window = window_label_;
  request.reply = [pending](bool ok, std::string json) { pending->answer(ok, std::move(json)); };
  if (!dispatcher_.submit(std::move(request))) pending->answer(false, json_string(unknown_command_sentence(name)));
}

void Bridge::deliver_event(const std::string& name, const std::string& payload_json) {
  if (!is_app_uri(view_uri(view_))) return;
  std::string script = "window.__queltDeliver && window.__queltDeliver(" + json_string(name) + "," +
                       json_string(payload_json) + ")";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), kBridgeWorld,
                                      nullptr, nullptr, nullptr, nullptr);
}

}  // namespace tavlen::platform

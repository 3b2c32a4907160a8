// The yardstick for start-up: the least a GTK window with a WebKitGTK view can do before its
// page talks to the host. One window, one view on a scheme of its own serving one page, whose
// one script posts a message to the host. When that message arrives, one JSON line goes to
// stdout and the process ends.
//
// It starts as the program does: the load is asked for before the window is shown, the web
// context keeps its data under XDG_DATA_HOME and XDG_CACHE_HOME, and the window has the
// program's default size. Times are wall-clock milliseconds since the epoch (the clock of the
// page's performance.timeOrigin). Used only by bench/startup.mjs.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

double wall_ms() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

constexpr const char* kPage =
    "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>Anchor</title></head>"
    "<body><p>Anchor</p><script src=\"main.js\"></script></body></html>";
constexpr const char* kScript =
    "window.webkit.messageHandlers.anchor.postMessage(String(performance.timeOrigin + performance.now()));";

double main_entry = 0;
double load_started = 0;
GtkWidget* window = nullptr;

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  bool script = path && std::strcmp(path, "/main.js") == 0;
  const char* body = script ? kScript : kPage;
  GInputStream* stream = g_memory_input_stream_new_from_data(body, static_cast<gssize>(std::strlen(body)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(body)),
                                   script ? "text/javascript" : "text/html");
  g_object_unref(stream);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  double received = wall_ms();
  char* ran = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::printf("{\"main\":%.3f,\"loadStarted\":%.3f,\"scriptRan\":%s,\"messageReceived\":%.3f}\n", main_entry,
              load_started, ran ? ran : "null", received);
  std::fflush(stdout);
  g_free(ran);
  gtk_widget_destroy(window);
}

}  // namespace

int main(int argc, char** argv) {
  main_entry = wall_ms();
  gtk_init(&argc, &argv);

  std::string data = std::string(g_get_user_data_dir()) + "/startup-anchor";
  std::string cache = std::string(g_get_user_cache_dir()) + "/startup-anchor";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_register_uri_scheme(context, "anchor", serve, nullptr, nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::anchor", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "anchor");

  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 860);
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  load_started = wall_ms();
  webkit_web_view_load_uri(view, "anchor://localhost/index.html");
  gtk_widget_show_all(window);
  g_timeout_add_seconds(60, +[](gpointer) -> gboolean {
    std::fprintf(stderr, "startup_anchor: no message from the page within 60 s\n");
    std::_Exit(1);
  }, nullptr);
  gtk_main();
  g_object_unref(context);
  return 0;
}

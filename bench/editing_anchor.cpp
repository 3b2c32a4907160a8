// The yardstick for editing: the least a GTK window with a WebKitGTK view can do with a long
// document. One window, one view on a scheme of its own serving one page whose body is one
// editable element (no pages, no layout of our own, no script), set in the document's body face
// and at the width of an A4 page's text. A WebDriver session drives it as it drives the program
// (started with --automation), so the same keys reach both. Used only by bench/editing_slices.mjs.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

constexpr const char* kPage =
    "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>Editing anchor</title><style>"
    "body { margin: 0; background: #e9edf3; font-family: 'Noto Sans', sans-serif; font-size: 11pt; line-height: 1.5; }"
    "#flow { box-sizing: border-box; width: 160mm; margin: 0 auto; padding: 25mm 0; background: white; outline: none; }"
    "#flow > * { margin: 0 0 0.55em; }"
    "table { border-collapse: collapse; width: 100%; } td, th { border: 1px solid #bbb; padding: 2px 4px; }"
    "</style></head><body><div id=\"flow\" contenteditable=\"true\"><p>Anchor</p></div></body></html>";

GtkWidget* view = nullptr;

void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
  g_object_unref(stream);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "EditingAnchor");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer) {
                     return WEBKIT_WEB_VIEW(view);
                   }),
                   nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; i++) automation = automation || std::strcmp(argv[i], "--automation") == 0;
  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, "anchor", serve, nullptr, nullptr);
  webkit_web_context_set_automation_allowed(context, automation);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 860);
  view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation",
                                 automation, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer w) { gtk_widget_destroy(GTK_WIDGET(w)); }),
                   window);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "anchor://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(context);
  return 0;
}

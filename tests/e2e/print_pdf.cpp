// Prints an HTML file to a PDF through the engine's own print operation, on the paper the
// program's print dialog starts from: `print_pdf IN.html OUT.pdf`. End-to-end tests give it
// the frame's document as it stood when the editor called print, since a WebDriver session
// never reaches the print dialog. Ends 0 once the PDF is written, 1 otherwise.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "src/platform/main_window.hpp"

namespace {

int status = 1;
const char* target = nullptr;

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  tavlen::platform::set_edge_to_edge_paper(operation);
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gchar* uri = g_filename_to_uri(target, nullptr, nullptr);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer) {
                     std::fprintf(stderr, "print_pdf: %s\n", error->message);
                   }),
                   nullptr);
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer) {
                     if (g_file_test(target, G_FILE_TEST_EXISTS)) status = 0;
                     gtk_main_quit();
                   }),
                   nullptr);
  webkit_print_operation_print(operation);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: print_pdf IN.html OUT.pdf\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  target = argv[2];
  gchar* html = nullptr;
  if (!g_file_get_contents(argv[1], &html, nullptr, nullptr)) {
    std::fprintf(stderr, "print_pdf: cannot read %s\n", argv[1]);
    return 1;
  }
  GtkWidget* window = gtk_offscreen_window_new();
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
  webkit_web_view_load_html(view, html, "about:blank");
  g_free(html);
  g_timeout_add_seconds(60, +[](gpointer) -> gboolean {
    std::fprintf(stderr, "print_pdf: no PDF within 60 s\n");
    std::_Exit(1);
  }, nullptr);
  gtk_main();
  return status;
}

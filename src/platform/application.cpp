#include "application.hpp"

#include <gtk/gtk.h>
#include <pthread.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "app_handle.hpp"
#include "main_loop.hpp"
#include "main_window.hpp"
#include "src/account_commands.hpp"
#include "src/dispatch.hpp"
#include "src/install.hpp"
#include "src/spelling.hpp"
#include "src/step_times.hpp"
#include "src/startup.hpp"

namespace tavlen {

namespace {

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

// The context is built on a thread of its own with an 8 MiB stack.
AppContext build_context_on_thread() {
  struct Work {
    std::optional<std::expected<AppContext, std::string>> result;
  } work;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u << 20);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        pthread_setname_np(pthread_self(), "tavlen-context");
        auto* w = static_cast<Work*>(data);
        try {
          w->result = build_app_context();
        } catch (const std::exception& e) {
          w->result = std::unexpected(std::string("the generated application context failed during creation: ") +
                                      e.what());
        }
        return nullptr;
      },
      &work);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!work.result) fatal("the generated application context failed during creation");
  if (!*work.result) fatal(work.result->error());
  return std::move(**work.result);
}

// WebDriver sessions drive the window "main" (only with --automation).
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* window = static_cast<platform::MainWindow*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Tavlen");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer w) {
                     return static_cast<platform::MainWindow*>(w)->view();
                   }),
                   window);
}

}  // namespace

int run_application(int argc, char** argv, const StartupHooks& hooks) {
  auto reached = [&hooks](const char* step) {
    step_time(step);
    if (hooks.reached) hooks.reached(step);
  };
  step_time("main");
  // 1-2. The command line, and a conversion job if it names one.
  std::vector<std::string> args(argv, argv + argc);
  auto conversion = read_conversion_start(args);
  const bool automation = automation_requested(args);
  // A test's account site on 127.0.0.1 speaks plain http; no ordinary run accepts one.
  allow_loopback_account_sites(automation);
  // Before any thread exists: how the toolkit and the engine draw on this machine
  // (what the person set in the environment holds).
  for (const auto& d : rendering_defaults(has_graphics_device())) g_setenv(d.name, d.value, FALSE);

  // 3-7. Managed state and the command bodies, before anything can call them.
  Services services;
  install_services(services);
  if (automation) use_test_dictionary_site(services);
  install_command_bodies();
  reached("services");

  // 8. The application context.
  AppContext context = build_context_on_thread();
  reached("context");

  // 9. A hidden conversion job never shows its window.
  if (conversion && conversion->hidden_window) hide_windows_for_conversion(context.config);

  // 10. The windowing loop.
  platform::adopt_main_thread();
  GError* error = nullptr;
  if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &error)) {
    std::string why = error ? error->message : "cannot open the display";
    if (error) g_error_free(error);
    fatal("error while running Tavlen: " + why);
  }
  auto icon = default_window_icon();
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, kDefaultIconSize,
                                               kDefaultIconSize, kDefaultIconSize * 4, nullptr, nullptr);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
  reached("gtk");

  std::unique_ptr<platform::MainWindow> main_window;
  platform::GtkAppHandle app(context.config.identifier, [&main_window](const std::string& label) -> GtkWindow* {
    return main_window && main_window->label() == label ? main_window->window() : nullptr;
  });
  if (automation) app.gtk_dialogs().answer_for_automation();
  Dispatcher dispatcher(app, services);
  reached("dispatcher");
  WebKitWebContext* web = platform::create_web_context(app, *context.assets, context.config, automation);
  reached("web-context");

  const WindowConfig& config = context.config.windows.front();
  main_window = std::make_unique<platform::MainWindow>(web, context.config, config, dispatcher, automation);
  reached("window");
  if (auto script = automation_script(args); !script.empty()) {
    std::ifstream in(script, std::ios::binary);
    if (!in) fatal("error while running Tavlen: cannot read the automation script " + script.string());
    main_window->add_automation_script(std::string(std::istreambuf_iterator<char>(in), {}));
    // The script stands in for a phone host: its session may size the window as a phone.
    main_window->allow_any_size();
  }
  if (hooks.view_created) hooks.view_created(main_window->view());
  app.set_event_sink([&main_window](const std::string& event, const std::string& payload) {
    if (main_window) main_window->emit(event, payload);
  });
  if (automation) g_signal_connect(web, "automation-started", G_CALLBACK(on_automation_started), main_window.get());
  g_signal_connect(main_window->window(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }),
                   nullptr);

  // The set-up step: managed state that needs the application handle, then the page,
  // then placement once the window is on screen.
  install_setup_services(app, services);
  reached("setup");
  main_window->open();
  main_window->place_then(nullptr);
  reached("open");

  gtk_main();

  // 11. The loop has ended: no dialog can be answered any more; requests already
  // taken finish before the process ends.
  int status = main_window->exit_status();
  app.set_event_sink(nullptr);
  app.gtk_dialogs().close();
  main_window.reset();
  g_object_unref(web);
  return status;
}

}  // namespace tavlen

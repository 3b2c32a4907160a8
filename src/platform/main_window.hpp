// A configured window with its web view: navigation kept on the application's origin,
// the window operations the page may call, and the placement done at set-up.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <set>
#include <string>

#include "app_handle.hpp"
#include "bridge.hpp"
#include "src/assets.hpp"
#include "src/config.hpp"

namespace tavlen::platform {

using tavlen::AssetTable;

// The web context of the process: the "tavlen" scheme, website data (local storage)
// under the application's data folder, automation only when asked for.
WebKitWebContext* create_web_context(const GtkAppHandle& app, const AssetTable& assets, const AppConfig& config,
                                     bool automation);

// What the print dialog starts from: the default paper, without margins.
void set_edge_to_edge_paper(WebKitPrintOperation* operation);

class MainWindow final : public PluginHost {
 public:
  MainWindow(WebKitWebContext* context, const AppConfig& app, const WindowConfig& config, Dispatcher& dispatcher,
             bool automation);
  ~MainWindow() override;

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  const std::string& label() const { return config_.label; }

  // A test's script, run in the page's top frame before the page's own scripts (WebDriver
  // sessions only: the caller checks "--automation").
  void add_automation_script(const std::string& source);
  // Lifts the window's minimum size, so a session can show the page at a phone's size.
  void allow_any_size();
  // Shows the window as configured and loads the page.
  void open();
  // The set-up step: fits the window to its monitor's work area, then calls `then`
  // (whatever happened to the placement). Waits for the first map of a visible window
  // so that the frame the window manager added is known.
  void place_then(std::function<void()> then);
  // Sends an event to the page. Main loop only.
  void emit(const std::string& event, const std::string& payload_json);

  void run_plugin(const std::string& name, const std::string& args_json, Done done) override;

  // The exit status asked for by the page ("plugin:process|exit"), if any.
  int exit_status() const { return exit_status_; }

 private:
  void place();
  void request_close();
  void window_command(const std::string& command, const struct WindowArgs& args, Done& done);

  const AppConfig& app_;
  WindowConfig config_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<Bridge> bridge_;
  std::set<std::string> listened_;  // events the page listens to
  std::function<void()> after_place_;
  bool placed_ = false;
  int exit_status_ = 0;
  // The last button press on the page: where a move or resize drag starts.
  guint press_button_ = 1;
  gint press_x_ = 0, press_y_ = 0;
  guint32 press_time_ = GDK_CURRENT_TIME;
  gint last_width_ = 0, last_height_ = 0;
};

}  // namespace tavlen::platform

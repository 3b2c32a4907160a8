/*
 * Builds the application's GTK window around a WebKit view and answers the page's plug-in calls.
 * The constructor connects the signals, open() starts the load and shows the window, and
 * place_then() fits it to the monitor once it is mapped. Calls from the page enter at
 * run_plugin(), which looks them up in a table and passes window commands on to window_command();
 * answers go back through a Done callback as JSON text, and events go out through emit() and the
 * bridge. Slow updater work runs on its own thread and returns to the main loop to answer. The
 * listened_ set decides whether closing is left to the page.
 */
#include "main_window.hpp"

#include <gdk/gdk.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "asset_server.hpp"
#include "main_loop.hpp"
#include "quelt-container/src/user_folders.hpp"
#include "quelt-json/src/json.hpp"
#include "src/account_commands.hpp"
#include "src/permissions.hpp"
#include "src/placement.hpp"
#include "src/settings.hpp"
#include "src/ui_font.hpp"
#include "src/updater.hpp"

namespace tavlen::platform {

namespace {

// While the page listens for this event, a close request is only reported to it and the window
// stays open.
constexpr const char* kCloseRequested = "window:close-requested";

// The window an update download reports its progress to; cleared when it goes (main thread only).
MainWindow* progress_window = nullptr;

std::string json_text(const quelt::json::Value& v) { return quelt::json::to_string(v); }
std::string json_bool(bool b) { return b ? "true" : "false"; }

// Turns GTK's logical size into physical pixels: 800 by 600 at scale 2 gives
// {"width":1600,"height":1200}. Negative values become 0 before the cast to unsigned, which would
// otherwise turn them into huge numbers.
std::string size_json(int width, int height, int scale) {
  auto v = quelt::json::Value::object();
  v.push("width", quelt::json::Value(static_cast<std::uint64_t>(std::max(0, width * scale))));
  v.push("height", quelt::json::Value(static_cast<std::uint64_t>(std::max(0, height * scale))));
  return json_text(v);
}

// The part of `uri` before ':' in lower case.
std::string scheme_of(const char* uri) {
  // A null address or one without a colon gives an empty string, which matches none of the schemes
  // the caller accepts. "DATA:text/html" gives "data"; the ASCII lowering does not depend on the
  // locale.
  std::string s = uri ? uri : "";
  auto colon = s.find(':');
  s = colon == std::string::npos ? std::string() : s.substr(0, colon);
  for (auto& c : s) c = static_cast<char>(g_ascii_tolower(c));
  return s;
}

// The page stays on the application's origin; frames inside it may hold inline
// content (about:srcdoc, data:, blob:) but nothing is fetched from elsewhere.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // TRUE tells WebKit that the decision was made here. FALSE leaves it to the engine's default
  // handling, which lets an accepted address or a supported type go on.
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      std::string scheme = scheme_of(uri);
      bool ok = is_app_uri(uri ? uri : "") || scheme == "about" || scheme == "data" || scheme == "blob";
      if (!ok) {
        g_message("navigation refused: %s", uri ? uri : "");
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // Nothing is downloaded to disk from the page.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // A type the engine cannot display would have to become a download, so it is dropped at this
      // point.
      if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// With no view returned, window.open() in the page gets no window. This backs up the policy
// handler above, which already ignores new-window actions.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The engine's own dialog prints the frame that asked, on the paper set here.
gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer) {
  // The paper must be set before returning: FALSE lets the engine go on to show its print dialog,
  // which then starts from this page setup.
  set_edge_to_edge_paper(operation);
  return FALSE;
}

// The engine's own menu offers browser actions (reload, back, open in a new window,
// save to disk) that would throw the open document away or leave the app: only the
// editing entries stay. The page shows its own menus where it has them.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) {
  auto browsing = [](WebKitContextMenuAction a) {
    switch (a) {
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      case WEBKIT_CONTEXT_MENU_ACTION_STOP:
      case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
        return true;
      default:
        // Anything not listed above is kept. That includes separators, which carry no stock action
        // of their own and are tidied up in the second pass.
        return false;
    }
  };
  // The loop walks a shallow copy because webkit_context_menu_remove() changes the menu's own
  // list. Only the list cells are copied, so g_list_free() is enough and the items still belong to
  // the menu.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = items; l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    if (browsing(webkit_context_menu_item_get_stock_action(item))) webkit_context_menu_remove(menu, item);
  }
  g_list_free(items);
  // No separator at either end or twice in a row.
  bool last_was_separator = true;
  // A second copy is needed since the first may hold items that have just been removed. Starting
  // with the flag set makes a leading separator count as a repeat: separator, Copy, separator,
  // separator, Paste, separator becomes Copy, separator, Paste, separator.
  items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = items; l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    bool separator = webkit_context_menu_item_is_separator(item);
    // Removing a separator leaves the flag set, so a run of any length shrinks to its first one,
    // or to none at the start of the menu.
    if (separator && last_was_separator) webkit_context_menu_remove(menu, item);
    else last_was_separator = separator;
  }
  g_list_free(items);
  // The loop cannot know that a separator is the last entry, so a trailing one is dropped here.
  // One check is enough, because no two separators are adjacent any more.
  if (guint n = webkit_context_menu_get_n_items(menu); n > 0) {
    auto* last = webkit_context_menu_get_item_at_position(menu, n - 1);
    if (webkit_context_menu_item_is_separator(last)) webkit_context_menu_remove(menu, last);
  }
  return webkit_context_menu_get_n_items(menu) == 0;  // TRUE: no menu at all
}

// Matches the direction exactly, including case. When `ok` comes back false the returned edge is
// only a filler and must not be used.
GdkWindowEdge edge_from(const std::string& direction, bool& ok) {
  struct E {
    const char* name;
    GdkWindowEdge edge;
  };
  static constexpr E edges[] = {{"East", GDK_WINDOW_EDGE_EAST},           {"North", GDK_WINDOW_EDGE_NORTH},
                                {"NorthEast", GDK_WINDOW_EDGE_NORTH_EAST}, {"NorthWest", GDK_WINDOW_EDGE_NORTH_WEST},
                                {"South", GDK_WINDOW_EDGE_SOUTH},         {"SouthEast", GDK_WINDOW_EDGE_SOUTH_EAST},
                                {"SouthWest", GDK_WINDOW_EDGE_SOUTH_WEST}, {"West", GDK_WINDOW_EDGE_WEST}};
  for (const auto& e : edges)
    if (direction == e.name) {
      ok = true;
      return e.edge;
    }
  ok = false;
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// "#rrggbb", any colour GDK parses, or [r, g, b(, a)] with 0..255 channels.
bool parse_colour(const quelt::json::Value* v, GdkRGBA& out) {
  // On failure `out` keeps the value it had: gdk_rgba_parse() leaves it alone, and the array
  // branch writes it only after all channels have been checked.
  if (!v) return false;
  if (v->is_string()) return gdk_rgba_parse(&out, v->as_string().c_str());
  if (v->is_array() && (v->items().size() == 3 || v->items().size() == 4)) {
    // Alpha starts at 255, so an array of three channels is opaque. [51, 102, 255] becomes 0.2,
    // 0.4, 1 and 1.
    double c[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < v->items().size(); ++i) {
      if (!v->items()[i].is_number()) return false;
      // Channels outside the range are clamped rather than refused: 300 counts as 255 and -5 as 0.
      c[i] = std::clamp(v->items()[i].as_double(), 0.0, 255.0);
    }
    out = {c[0] / 255, c[1] / 255, c[2] / 255, c[3] / 255};
    return true;
  }
  return false;
}

}  // namespace

// The page prints its pages edge to edge, each one sheet tall; the engine leaves the page's own
// paper margins of 0 to the print dialog, whose default margins would push every sheet's text
// down and let the running headers drift a little further off each sheet.
void set_edge_to_edge_paper(WebKitPrintOperation* operation) {
  // The print operation takes its own reference to the setup, so the one created here is released
  // at the end.
  GtkPageSetup* setup = gtk_page_setup_new();
  gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_MM);
  webkit_print_operation_set_page_setup(operation, setup);
  g_object_unref(setup);
}

// The arguments of one plug-in call, held as a JSON object. Pointers from get() point into `body`
// and are null for a missing key. text() gives an empty string both for a missing key and for a
// value that is not a string, so a caller that must tell them apart has to use get().
struct WindowArgs {
  quelt::json::Value body;
  const quelt::json::Value* get(std::string_view key) const { return body.find(key); }
  std::string text(std::string_view key) const {
    auto* v = get(key);
    return v && v->is_string() ? v->as_string() : std::string();
  }
};

WebKitWebContext* create_web_context(const GtkAppHandle& app, const AssetTable& assets, const AppConfig& config,
                                     bool automation) {
  // Both paths are kept in named strings because the data manager is built from their c_str()
  // pointers, which must stay valid until that call returns.
  std::string data = (app.data_dir() / "webview").string();
  std::string cache = (app.cache_dir() / "webview").string();
  // The base folders under HOME are made here first, the account's alone, before the web
  // view makes them with its own mode.
  for (const auto& folder : {app.data_dir(), app.cache_dir()})
    if (!folder.empty()) (void)quelt::container::create_private_folders(folder);
  // Without a data folder the web view keeps nothing rather than writing beside the
  // working folder.
  WebKitWebsiteDataManager* manager =
      app.data_dir().empty() || app.cache_dir().empty()
          ? webkit_website_data_manager_new_ephemeral()
          : webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(),
                                            nullptr);
  // The context holds its own reference to the manager, so the local one can go. The context
  // itself is returned with a reference that belongs to the caller.
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // The scheme has to be known to the context before a view made from it loads the first page, so
  // it is registered here and not in open().
  register_app_scheme(context, assets, config.csp);
  // WebDriver may drive this process only when it was started for it.
  webkit_web_context_set_automation_allowed(context, automation);
  return context;
}

MainWindow::MainWindow(WebKitWebContext* context, const AppConfig& app, const WindowConfig& config,
                       Dispatcher& dispatcher, bool automation)
    : app_(app), config_(config) {
  // A window that is never shown gets no layout: a hidden one renders off screen.
  window_ = GTK_WINDOW(config.visible ? gtk_window_new(GTK_WINDOW_TOPLEVEL) : gtk_offscreen_window_new());
  // Takes a reference of the window's own, released in the destructor. Several paths call
  // gtk_widget_destroy() while this object lives on, and window_ must still point to a valid
  // object afterwards.
  g_object_ref_sink(window_);
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_default_size(window_, static_cast<gint>(config.width), static_cast<gint>(config.height));
  // The minimum is in GTK's logical pixels. allow_any_size() later replaces these hints as a
  // whole.
  GdkGeometry hints{};
  hints.min_width = static_cast<gint>(config.min_width);
  hints.min_height = static_cast<gint>(config.min_height);
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window_, config.resizable);
  gtk_window_set_decorated(window_, config.decorations);
  gtk_window_set_deletable(window_, config.closable);
  gtk_window_set_skip_taskbar_hint(window_, config.skip_taskbar);
  gtk_window_set_skip_pager_hint(window_, config.skip_taskbar);
  gtk_window_set_focus_on_map(window_, config.focus);
  // A window that is neither visible nor meant to have focus does not accept it, even when it is
  // configured as focusable.
  gtk_window_set_accept_focus(window_, config.focusable && (config.focus || config.visible));
  if (config.maximized) gtk_window_maximize(window_);
  if (config.fullscreen) gtk_window_fullscreen(window_);

  // The content manager is created first so that the view and the bridge share the same one.
  // Scripts and style sheets added later reach it through the view.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                       "settings", settings, "is-controlled-by-automation", automation, nullptr));
  g_object_unref(settings);
  // The bridge is made once the view exists and before the signals are connected, so a handler
  // that emits an event finds it in place. The local reference to the content manager is dropped
  // only after the bridge has used it.
  bridge_ = std::make_unique<Bridge>(content, view_, config.label, dispatcher, *this);
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  // The unary plus on the lambdas below turns them into plain function pointers, which G_CALLBACK
  // can cast; that is why they capture nothing and get this object through the user data. The
  // object must therefore stay at one address for as long as the window exists.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view_, "print", G_CALLBACK(on_print), nullptr);
  // Only an automation session closes the view itself (a page's window.close() on a
  // window it did not open is ignored by the engine).
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     gtk_widget_destroy(GTK_WIDGET(static_cast<MainWindow*>(self)->window_));
                   }),
                   this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     // A new page starts with no listeners of its own.
                     if (event == WEBKIT_LOAD_COMMITTED) static_cast<MainWindow*>(self)->listened_.clear();
                   }),
                   this);
  // Remembers the last press, since a drag command reaches the host later as a message, when the
  // event is gone, while GTK needs its button, root position and time to start the drag. Returning
  // FALSE lets the page receive the press as well.
  g_signal_connect(view_, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, gpointer self) {
                     auto* w = static_cast<MainWindow*>(self);
                     w->press_button_ = e->button;
                     w->press_x_ = static_cast<gint>(e->x_root);
                     w->press_y_ = static_cast<gint>(e->y_root);
                     w->press_time_ = e->time;
                     return FALSE;
                   }),
                   this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     auto* w = static_cast<MainWindow*>(self);
                     // Without a listener FALSE lets GTK destroy the window. With one, TRUE keeps
                     // it open and the page decides. To close after that it has to use "destroy"
                     // or stop listening first, because "close" would only raise the same event
                     // again.
                     if (!w->listened_.count(kCloseRequested)) return FALSE;
                     w->emit(kCloseRequested, "null");
                     return TRUE;
                   }),
                   this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(+[](GtkWidget* widget, GdkEventConfigure*, gpointer self) {
                     auto* w = static_cast<MainWindow*>(self);
                     gint width = 0;
                     gint height = 0;
                     gtk_window_get_size(w->window_, &width, &height);
                     // Configure events also arrive when the window is merely moved, so the page
                     // is told only when the size differs from the last one seen.
                     if (width != w->last_width_ || height != w->last_height_) {
                       w->last_width_ = width;
                       w->last_height_ = height;
                       w->emit("window:resized", size_json(width, height, gtk_widget_get_scale_factor(widget)));
                     }
                     return FALSE;
                   }),
                   this);
  // Serves both focus signals; `in` is nonzero when focus was gained, so the payload is true or
  // false accordingly.
  auto focus = +[](GtkWidget*, GdkEventFocus* e, gpointer self) -> gboolean {
    static_cast<MainWindow*>(self)->emit("window:focus-changed", json_bool(e->in));
    return FALSE;
  };
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(focus), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(focus), this);
}

MainWindow::~MainWindow() {
  // Progress messages already queued on the main loop look at this pointer when they run, so it
  // must be cleared before the object goes. The check keeps another window's registration intact.
  if (progress_window == this) progress_window = nullptr;
  // The bridge goes before the window because it works with the view inside it. Focus or size
  // signals raised while the window is destroyed then reach emit() with no bridge and are dropped.
  bridge_.reset();
  if (window_) {
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(window_);
  }
}

// The script runs in the top frame only, on the application's origin, and before the page's own
// scripts. It has to be added before open() to take effect on the first page.
void MainWindow::add_automation_script(const std::string& source) {
  const char* allow[] = {"tavlen://localhost/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view_), script);
  webkit_user_script_unref(script);
}

// Replaces the configured minimum with 1 by 1, so that a later resize can go below it.
void MainWindow::allow_any_size() {
  GdkGeometry hints{};
  hints.min_width = 1;
  hints.min_height = 1;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
}

void MainWindow::open() {
  // The load first: it starts the engine's web process, which then starts up while the
  // window is being shown. The page sees the window's size before it is parsed: the
  // first request is only answered once the main loop runs again, after the show.
  std::string url = std::string(kAppOrigin) + "/" + config_.url;
  // The interface's family list cut to the names the engine takes, before the first layout.
  if (std::string families = ui_font_families(); !families.empty()) {
    // The sheet is added before the load so that the first layout already uses it. At user level
    // it ranks below the page's own rules: a normal declaration of --ui-families in the page would
    // win.
    const char* allow[] = {"tavlen://localhost/*", nullptr};
    std::string css = ":root { --ui-families: " + families + "; }";
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, allow, nullptr);
    webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view_), sheet);
    webkit_user_style_sheet_unref(sheet);
  }
  webkit_web_view_load_uri(view_, url.c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
}

// The payload must already be JSON text, with "null" for no payload. Delivery does not consult
// listened_, so an event is handed to the bridge whether or not the page registered for it.
void MainWindow::emit(const std::string& event, const std::string& payload_json) {
  if (bridge_) bridge_->deliver_event(event, payload_json);
}

// `then` may be empty. It runs before this returns if the window is never shown or is already
// mapped; otherwise it waits for the first map event, because the monitor and the frame size are
// not settled earlier.
void MainWindow::place_then(std::function<void()> then) {
  if (!config_.visible || gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    if (config_.visible) place();
    if (then) then();
    return;
  }
  after_place_ = std::move(then);
  g_signal_connect(window_, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     auto* w = static_cast<MainWindow*>(self);
                     // A window can be mapped again, for example after being minimized. The flag
                     // keeps later maps from moving it away from where the user put it and from
                     // running the callback twice.
                     if (w->placed_) return FALSE;
                     w->placed_ = true;
                     w->place();
                     if (auto then = std::move(w->after_place_)) then();
                     return FALSE;
                   }),
                   this);
}

// Sizes here are physical pixels (GTK's logical ones times the monitor's scale).
void MainWindow::place() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  // An unrealized window has no GdkWindow, and a display may report no monitor. In both cases the
  // window keeps the size and position it has.
  if (!gdk) return;
  GdkDisplay* display = gdk_window_get_display(gdk);
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk);
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) return;
  GdkRectangle work;
  // The work area is the monitor without panels and docks. It comes in logical pixels and in
  // desktop coordinates, so its origin may be other than 0 on a second monitor.
  gdk_monitor_get_workarea(monitor, &work);
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  gint inner_w = 0, inner_h = 0;
  gtk_window_get_size(window_, &inner_w, &inner_h);
  GdkRectangle frame;
  // The frame includes the window manager's decorations, while the size from GTK covers only the
  // content. Both are passed on, so the border can be taken into account.
  gdk_window_get_frame_extents(gdk, &frame);
  if (inner_w <= 0 || inner_h <= 0 || frame.width <= 0 || frame.height <= 0) return;

  // Multiplies in 64 bits and raises negative values to 0 before the unsigned cast: 1200 at scale
  // 2 gives 2400, and -5 gives 0.
  auto px = [scale](gint v) { return static_cast<std::uint32_t>(std::max<gint64>(0, gint64{v} * scale)); };
  auto bounds = placement_bounds(scale);
  Placement decision = clamp_to_work_area(is_wayland(), px(inner_w), px(inner_h), px(frame.width), px(frame.height),
                                          px(work.width), px(work.height), bounds.min_width, bounds.min_height,
                                          bounds.margin);
  // The way back to GTK's units, cutting off any remainder: 2401 at scale 2 gives 1200. The calls
  // below keep sizes at 1 or more, since gtk_window_resize() does not take 0.
  auto logical = [scale](std::int64_t v) { return static_cast<gint>(v / scale); };
  // The decision is a variant. If it holds neither of the two types tested here, the window is
  // left as it is.
  if (auto* c = std::get_if<Centre>(&decision)) {
    gtk_window_resize(window_, std::max(1, logical(c->width)), std::max(1, logical(c->height)));
    Point at = centred_position(work.x * scale, work.y * scale, px(work.width), px(work.height), px(inner_w),
                                px(inner_h), px(frame.width), px(frame.height), c->width, c->height);
    // The work area's origin was scaled before centring, so the result is divided back here. Under
    // Wayland the compositor places windows and this move has no effect.
    gtk_window_move(window_, logical(at.x), logical(at.y));
  } else if (auto* m = std::get_if<Maximise>(&decision)) {
    gtk_window_resize(window_, std::max(1, logical(m->width)), std::max(1, logical(m->height)));
    gtk_window_maximize(window_);
  }
}

// The counterpart of the delete-event handler for closes that the program asks for itself: the
// same question to the page if it listens, otherwise the window is destroyed.
void MainWindow::request_close() {
  if (listened_.count(kCloseRequested)) {
    emit(kCloseRequested, "null");
    return;
  }
  gtk_widget_destroy(GTK_WIDGET(window_));
}

namespace {

// Starts a fresh copy of this program with the same arguments. Answers why it could not, or
// nothing when the copy started.
std::optional<std::string> restart_process() {
  // /proc/self/cmdline holds the arguments one after another, each ended by a zero byte. argv
  // stays null if it cannot be read, and the code below relies on that.
  gchar** argv = nullptr;
  gsize length = 0;
  gchar* cmdline = nullptr;
  if (g_file_get_contents("/proc/self/cmdline", &cmdline, &length, nullptr)) {
    GPtrArray* list = g_ptr_array_new();
    // The program's file by name: after an update /proc/self/exe is still the old one.
    const std::filesystem::path program = running_program();
    std::error_code ec;
    g_ptr_array_add(list, g_strdup(!program.empty() && std::filesystem::exists(program, ec) ? program.c_str() : "/proc/self/exe"));
    // Skips the old program name, which was replaced above. For the bytes "app", 0, "--x", 0 the
    // length is 8: `at` starts at 4, copies "--x", moves to 8 and the loop ends. An empty argument
    // advances by 1 and is kept.
    gsize at = strlen(cmdline) + 1;
    while (at < length) {
      g_ptr_array_add(list, g_strdup(cmdline + at));
      at += strlen(cmdline + at) + 1;
    }
    // g_spawn_async() and g_strfreev() both need the closing null entry. Freeing the array with
    // FALSE hands over the inner block, so the strings live on in argv.
    g_ptr_array_add(list, nullptr);
    argv = reinterpret_cast<gchar**>(g_ptr_array_free(list, FALSE));
    g_free(cmdline);
  }
  GError* error = nullptr;
  // Without a search flag the first entry is taken as a path and not looked up in PATH. A null
  // argv skips the call and leaves `error` null, which selects the fixed message below.
  bool started = argv && g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
  g_strfreev(argv);
  if (started) return std::nullopt;
  std::string why = error ? error->message : "cannot read the command line";
  if (error) g_error_free(error);
  return why;
}

// The update the last check found: installing takes this one, never an address the page sends.
std::mutex found_mutex;
// Written on the worker thread of a check and read on the main thread, hence the mutex. A check
// that fails keeps the earlier find, while one that succeeds without finding an update clears it.
std::optional<FoundUpdate> found_update;

// Reads the settings file anew on each call, so a changed setting counts from the next check or
// download without a restart.
UpdateFeed current_feed(const AppConfig& app) {
  const std::filesystem::path settings = std::filesystem::path(g_get_user_config_dir()) / app.identifier / "settings.json";
  return update_feed(read_settings_file(settings), app);
}

// Runs `work` off the main thread and answers on it: the feed and the download may take long.
void answer_later(std::function<std::expected<std::string, std::string>()> work, Done done) {
  // The thread is detached and nobody waits for it, so `work` must own copies of what it uses and
  // must not touch GTK. `done` is only carried through here; it is called on the main loop.
  std::thread([work = std::move(work), done = std::move(done)]() mutable {
    auto r = work();
    run_on_main([r = std::move(r), done = std::move(done)] {
      // A successful result is already JSON text. An error is plain text and has to be encoded as
      // a JSON string first.
      if (r) done(true, *r);
      else done(false, json_text(quelt::json::Value(r.error())));
    });
  }).detach();
}

}  // namespace

void MainWindow::run_plugin(const std::string& name, const std::string& args_json, Done done) {
  WindowArgs args;
  // Arguments that do not parse, or are not an object, count as an empty object. Handlers then see
  // missing keys rather than an error.
  if (auto parsed = quelt::json::parse(args_json); parsed && parsed->is_object()) args.body = std::move(*parsed);
  else args.body = quelt::json::Value::object();
  // Expects `name` to begin with "plugin:"; a name shorter than that prefix would make substr()
  // throw. "plugin:event|listen" splits into "event" and "listen". Without a bar the whole rest is
  // the plug-in and the command is empty.
  std::string_view rest = std::string_view(name).substr(std::string_view("plugin:").size());
  auto bar = rest.find('|');
  std::string plugin(rest.substr(0, bar)), command(bar == std::string_view::npos ? "" : rest.substr(bar + 1));

  // The plug-in calls the page may make, one row each; a row without a command takes every
  // command of its plug-in.
  using Handler = void (*)(MainWindow& w, const std::string& command, const WindowArgs& args, Done& done);
  // Handlers are captureless lambdas so that the table can be constexpr. `args` and `done` are
  // locals of the caller: a handler that answers later must copy what it needs and move `done`
  // out.
  struct PluginCall {
    std::string_view plugin, command;
    Handler handler;
  };
  // Shared by the two emit commands: the event goes back to this window's own page, and a missing
  // payload is sent as null.
  static constexpr Handler emit_event = [](MainWindow& w, const std::string&, const WindowArgs& args, Done& done) {
    auto* payload = args.get("payload");
    w.emit(args.text("event"), payload ? json_text(*payload) : "null");
    done(true, "null");
  };
  static constexpr PluginCall kPluginCalls[] = {
      {"window", "", [](MainWindow& w, const std::string& command, const WindowArgs& args, Done& done) {
         w.window_command(command, args, done);
       }},
      {"event", "listen", [](MainWindow& w, const std::string&, const WindowArgs& args, Done& done) {
         // Of the names kept here, only the close request changes what the host does.
         w.listened_.insert(args.text("event"));
         done(true, "null");
       }},
      {"event", "unlisten", [](MainWindow& w, const std::string&, const WindowArgs& args, Done& done) {
         w.listened_.erase(args.text("event"));
         done(true, "null");
       }},
      {"event", "emit", emit_event},
      {"event", "emit_to", emit_event},
      {"app", "name", [](MainWindow& w, const std::string&, const WindowArgs&, Done& done) {
         done(true, json_text(quelt::json::Value(w.app_.product_name)));
       }},
      {"app", "version", [](MainWindow& w, const std::string&, const WindowArgs&, Done& done) {
         done(true, json_text(quelt::json::Value(w.app_.version)));
       }},
      {"app", "identifier", [](MainWindow& w, const std::string&, const WindowArgs&, Done& done) {
         done(true, json_text(quelt::json::Value(w.app_.identifier)));
       }},
      {"app", "framework_version", [](MainWindow&, const std::string&, const WindowArgs&, Done& done) {
         std::string v = std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
                         "." + std::to_string(webkit_get_micro_version());
         done(true, json_text(quelt::json::Value(v)));
       }},
      {"process", "exit", [](MainWindow& w, const std::string&, const WindowArgs& args, Done& done) {
         // Only an unsigned integer is accepted as the exit status, capped at the largest value a
         // process can report: 3 stays 3, 300 becomes 255, and -1, a string or no code gives 0.
         auto* code = args.get("code");
         w.exit_status_ = code && code->is_integer() && code->kind() == quelt::json::Kind::UInt
                              ? static_cast<int>(std::min<std::uint64_t>(code->as_u64(), 255))
                              : 0;
         // The answer goes out before the window is destroyed, while there is still a page to
         // receive it. The restart handler keeps the same order.
         done(true, "null");
         gtk_widget_destroy(GTK_WIDGET(w.window_));
       }},
      {"process", "restart", [](MainWindow& w, const std::string&, const WindowArgs&, Done& done) {
         // A fresh copy of this program with the same arguments, then this one ends.
         if (auto why = restart_process())
           return done(false, json_text(quelt::json::Value("could not restart Tavlen: " + *why)));
         done(true, "null");
         gtk_widget_destroy(GTK_WIDGET(w.window_));
       }},
      {"updater", "check", [](MainWindow& w, const std::string&, const WindowArgs&, Done& done) {
         // A copy the package manager keeps sends nothing to the feed.
         if (package_managed())
           return done(false, json_text(quelt::json::Value("Updates for this copy come from your system's package manager")));
         // The feed is read on the main thread while the capture is built, so the worker gets its
         // own copy and needs neither the window nor its configuration.
         answer_later([feed = current_feed(w.app_)]() -> std::expected<std::string, std::string> {
           auto found = check_update_feed(feed);
           if (!found) return std::unexpected(found.error());
           // Locked only after the slow request has finished, so the main thread never waits on
           // the network for this mutex.
           std::lock_guard lock(found_mutex);
           found_update = *found;
           if (!*found) return std::string("null");
           return json_text(quelt::json::Value::object({{"version", quelt::json::Value((*found)->version)},
                                                       {"currentVersion", quelt::json::Value(feed.current_version)}}));
         }, std::move(done));
       }},
      {"updater", "download_and_install", [](MainWindow& w, const std::string&, const WindowArgs&, Done& done) {
         std::optional<FoundUpdate> update;
         {
           // Takes a copy under the lock, so a check that finishes during the download cannot
           // change what is being installed.
           std::lock_guard lock(found_mutex);
           update = found_update;
         }
         if (!update || package_managed())
           return done(false, json_text(quelt::json::Value("there is no update to install")));
         // The worker does not keep the window itself, since that may be gone before the download
         // ends. Progress goes through this pointer, which is read on the main thread only.
         progress_window = &w;
         answer_later([update = *update, feed = current_feed(w.app_)]() -> std::expected<std::string, std::string> {
           // "update-progress" {chunkLength, contentLength}, about every 1% or 256 KiB.
           std::uint64_t told = 0;
           auto progress = [&told](std::uint64_t received, std::uint64_t total) {
             // For a total of 100,000,000 bytes a step is 1,000,000. For 10,000,000 one percent
             // would be 100,000, so the floor of 262,144 applies, as it does for a total of 0.
             const std::uint64_t step = std::max<std::uint64_t>(total / 100, 262144);
             // Skips repeats and steps that are too small, but lets the final report through
             // whatever its size. The chunk is the difference from the last report, so the chunks
             // the page receives add up to the bytes received.
             if (received <= told || (received - told < step && received != total)) return;
             const std::uint64_t chunk = received - told;
             told = received;
             // The chunk and the total are copied into the queued call, because `told` lives on
             // the worker's stack and may be gone by the time the main loop gets to it.
             run_on_main([chunk, total] {
               if (progress_window)
                 progress_window->emit("update-progress",
                                       json_text(quelt::json::Value::object({{"chunkLength", quelt::json::Value(chunk)},
                                                                             {"contentLength", quelt::json::Value(total)}})));
             });
           };
           auto ok = install_update(update, feed, running_program(), progress);
           if (!ok) return std::unexpected(ok.error());
           return std::string("null");
         }, std::move(done));
       }},
      {"dialog", "message", [](MainWindow& w, const std::string&, const WindowArgs& args, Done& done) {
         std::string kind = args.text("kind");
         GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                               : kind == "warning" ? GTK_MESSAGE_WARNING
                                                   : GTK_MESSAGE_INFO;
         // The "%s" format keeps percent signs in the page's message from being read as format
         // directives. A kind other than "error" or "warning" shows as information.
         GtkWidget* dialog = gtk_message_dialog_new(w.window_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                    type, GTK_BUTTONS_OK, "%s", args.text("message").c_str());
         std::string title = args.text("title");
         gtk_window_set_title(GTK_WINDOW(dialog), title.empty() ? w.app_.product_name.c_str() : title.c_str());
         // The answer comes only when the user responds, long after this handler has returned, so
         // the callback moves to the heap. GLib deletes it through the closure notify when the
         // signal connection goes with the dialog.
         auto* holder = new Done(std::move(done));
         g_signal_connect_data(
             dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
               (*static_cast<Done*>(data))(true, json_bool(response == GTK_RESPONSE_OK));
               gtk_widget_destroy(GTK_WIDGET(d));
             }),
             holder, +[](gpointer data, GClosure*) { delete static_cast<Done*>(data); }, GConnectFlags(0));
         // Shows the dialog without a nested main loop, so this returns at once and the rest of
         // the program keeps running. Closing the dialog without the button answers false.
         gtk_widget_show(dialog);
       }},
  };
  // The first matching row wins. A plug-in or command that is not in the table runs nothing and is
  // answered with an error.
  for (const auto& call : kPluginCalls)
    if (call.plugin == plugin && (call.command.empty() || call.command == command))
      return call.handler(*this, command, args, done);
  done(false, json_text(quelt::json::Value(plugin_not_found(name))));
}

void MainWindow::window_command(const std::string& command, const WindowArgs& args, Done& done) {
  GtkWidget* widget = GTK_WIDGET(window_);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  const int scale = gtk_widget_get_scale_factor(widget);
  // Before the window is realized there is no GdkWindow; the state then reads as no flags set, so
  // the minimized and fullscreen queries answer false.
  auto state = [gdk] { return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0); };
  auto ok = [&] { done(true, "null"); };

  // The comma runs both calls from left to right inside one return: first the action, then the
  // answer.
  if (command == "minimize") return gtk_window_iconify(window_), ok();
  if (command == "toggle_maximize" || command == "internal_toggle_maximize") {
    if (gtk_window_is_maximized(window_)) gtk_window_unmaximize(window_);
    else gtk_window_maximize(window_);
    return ok();
  }
  // Here the order is reversed: the answer goes first, because the window and its page may be gone
  // after the call. "close" can still be held back by a listening page, "destroy" cannot.
  if (command == "close") return ok(), request_close();
  if (command == "destroy") return ok(), gtk_widget_destroy(widget);
  if (command == "start_dragging") {
    // Uses the press saved by the button handler, so the page should send this command while that
    // button is still held down.
    gtk_window_begin_move_drag(window_, static_cast<gint>(press_button_), press_x_, press_y_, press_time_);
    return ok();
  }
  if (command == "start_resize_dragging") {
    bool known = false;
    GdkWindowEdge edge = edge_from(args.text("value"), known);
    if (!known)
      return done(false, json_text(quelt::json::Value("unknown resize direction " + args.text("value"))));
    gtk_window_begin_resize_drag(window_, edge, static_cast<gint>(press_button_), press_x_, press_y_, press_time_);
    return ok();
  }
  if (command == "is_maximized") return done(true, json_bool(gtk_window_is_maximized(window_)));
  if (command == "is_minimized") return done(true, json_bool(state() & GDK_WINDOW_STATE_ICONIFIED));
  if (command == "is_fullscreen") return done(true, json_bool(state() & GDK_WINDOW_STATE_FULLSCREEN));
  if (command == "is_focused") return done(true, json_bool(gtk_window_is_active(window_)));
  if (command == "is_visible") return done(true, json_bool(gtk_widget_get_visible(widget)));
  if (command == "is_resizable") return done(true, json_bool(gtk_window_get_resizable(window_)));
  if (command == "is_decorated") return done(true, json_bool(gtk_window_get_decorated(window_)));
  if (command == "set_title") return gtk_window_set_title(window_, args.text("value").c_str()), ok();
  if (command == "title") {
    const char* t = gtk_window_get_title(window_);
    return done(true, json_text(quelt::json::Value(t ? t : "")));
  }
  if (command == "set_background_color") {
    // Opaque white is the default and is used when the colour is missing or null. A value that is
    // present but cannot be parsed is refused, and the view keeps its present background.
    GdkRGBA colour{1, 1, 1, 1};
    auto* value = args.get("color");
    if (value && !value->is_null() && !parse_colour(value, colour))
      return done(false, json_text(quelt::json::Value("not a colour: " + (value ? json_text(*value) : ""))));
    webkit_web_view_set_background_color(view_, &colour);
    return ok();
  }
  if (command == "inner_size") {
    gint w, h;
    gtk_window_get_size(window_, &w, &h);
    return done(true, size_json(w, h, scale));
  }
  if (command == "outer_size") {
    // Stays zero by zero while there is no GdkWindow to ask. Unlike the inner size, this one
    // counts the window manager's frame.
    GdkRectangle frame{0, 0, 0, 0};
    if (gdk) gdk_window_get_frame_extents(gdk, &frame);
    return done(true, size_json(frame.width, frame.height, scale));
  }
  if (command == "scale_factor") return done(true, json_text(quelt::json::Value(static_cast<double>(scale))));
  // Puts the full call name back together, so the refusal reads like the one run_plugin() gives
  // for an unknown plug-in.
  done(false, json_text(quelt::json::Value(plugin_not_found("plugin:window|" + command))));
}

}  // namespace tavlen::platform

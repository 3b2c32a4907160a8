// The program's own start-up, timed from inside: the same run_application as the
// tavlen executable, with hooks that note each start-up step, the web view's load
// events and the page's own timeline (the bridge's marks, resources, paints and the
// moment each script of the page has run). Once the page has its first command reply,
// has finished loading and shows its document editable, one JSON line goes to stdout and
// the window closes. A file named on the command line is opened as the program would.
//
// Every time is wall-clock milliseconds since the epoch (CLOCK_REALTIME, the clock of
// the page's performance.timeOrigin), so bench/startup.mjs can measure from the moment
// it spawned the process. Used only by bench/startup.sh.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "quelt-json/src/json.hpp"
#include "src/platform/application.hpp"

namespace {

double wall_ms() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// When the kernel started this process (exec of the parent's fork), in wall-clock ms;
// the kernel keeps it in clock ticks since boot (10 ms steps).
double process_start_ms() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // Fields after the command name start at 3 (state); starttime is field 22.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  double ticks = std::stod(field);
  timespec boot;
  clock_gettime(CLOCK_BOOTTIME, &boot);
  double since_boot_ms = double(boot.tv_sec) * 1e3 + double(boot.tv_nsec) / 1e6;
  return wall_ms() - since_boot_ms + ticks * 1e3 / double(sysconf(_SC_CLK_TCK));
}

// Runs in the page's own world at document start: watches the page and posts its
// timeline once the first command reply has come, the load event has passed and the
// document is on screen and editable.
constexpr const char* kPageProbe = R"JS(
(function () {
  'use strict';
  var post = function (v) { window.webkit.messageHandlers.queltStartupProbe.postMessage(JSON.stringify(v)); };
  var ran = [];
  var parsed = [];
  var seen = new Set();
  new MutationObserver(function (records) {
    records.forEach(function (r) {
      r.addedNodes.forEach(function (n) {
        if ((n.nodeName === 'SCRIPT' || n.nodeName === 'LINK') && !seen.has(n)) {
          seen.add(n);
          var name = n.getAttribute('src') || n.getAttribute('href') || '';
          parsed.push([name, performance.now()]);
          n.addEventListener('load', function () { ran.push([name, performance.now()]); }, { once: true });
        }
      });
    });
  }).observe(document, { childList: true, subtree: true });
  var domContentLoaded = null, loaded = null;
  document.addEventListener('DOMContentLoaded', function () { domContentLoaded = performance.now(); });
  var sent = false;
  function report() {
    if (sent || loaded === null || !performance.getEntriesByName('quelt-bridge:first-reply').length ||
        !performance.getEntriesByName('tavlen:document-ready').length) return;
    sent = true;
    var nav = performance.getEntriesByType('navigation')[0] || {};
    post({
      origin: performance.timeOrigin,
      marks: performance.getEntriesByType('mark').map(function (m) { return [m.name, m.startTime]; }),
      paints: performance.getEntriesByType('paint').map(function (m) { return [m.name, m.startTime]; }),
      resources: performance.getEntriesByType('resource').map(function (r) {
        return [r.name.replace(/^tavlen:\/\/localhost\//, ''), r.startTime, r.responseEnd];
      }),
      ran: ran,
      parsed: parsed,
      navigation: { responseEnd: nav.responseEnd, domInteractive: nav.domInteractive,
                    domContentLoaded: domContentLoaded, load: loaded }
    });
  }
  window.addEventListener('load', function () { loaded = performance.now(); report(); });
  new PerformanceObserver(report).observe({ type: 'mark', buffered: true });
})();
)JS";

struct Probe {
  double main_entry = 0;
  std::vector<std::pair<std::string, double>> steps;
  GtkWidget* window = nullptr;
};

std::string report(const Probe& probe, const std::string& page) {
  using quelt::json::Value;
  auto v = Value::object();
  v.push("processStart", Value(process_start_ms()));
  v.push("main", Value(probe.main_entry));
  auto steps = Value::array();
  for (const auto& [name, at] : probe.steps) steps.push(Value::array({Value(name), Value(at)}));
  v.push("steps", std::move(steps));
  auto parsed = quelt::json::parse(page);
  v.push("page", parsed ? std::move(*parsed) : Value());
  return quelt::json::to_string(v);
}

void on_page_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::string line = report(*probe, text ? text : "null");
  g_free(text);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  if (probe->window) gtk_widget_destroy(probe->window);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  static const char* names[] = {"load-started", "load-redirected", "load-committed", "load-finished"};
  static_cast<Probe*>(data)->steps.emplace_back(names[event], wall_ms());
}

gboolean on_map(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<Probe*>(data)->steps.emplace_back("window-mapped", wall_ms());
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  static Probe probe;
  probe.main_entry = wall_ms();
  tavlen::StartupHooks hooks;
  hooks.reached = [](const char* step) { probe.steps.emplace_back(step, wall_ms()); };
  hooks.view_created = [](WebKitWebView* view) {
    probe.window = gtk_widget_get_toplevel(GTK_WIDGET(view));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &probe);
    g_signal_connect(probe.window, "map-event", G_CALLBACK(on_map), &probe);
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    WebKitUserScript* script = webkit_user_script_new(kPageProbe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    g_signal_connect(content, "script-message-received::queltStartupProbe", G_CALLBACK(on_page_report), &probe);
    webkit_user_content_manager_register_script_message_handler(content, "queltStartupProbe");
  };
  // A start that never reaches its first reply is a failed measurement, not a hang.
  g_timeout_add_seconds(60, +[](gpointer) -> gboolean {
    std::fprintf(stderr, "startup_probe: no editable document within 60 s\n");
    std::_Exit(1);
  }, nullptr);
  return tavlen::run_application(argc, argv, hooks);
}

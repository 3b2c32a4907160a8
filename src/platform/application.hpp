// The process's start and its event loop.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace tavlen {

// Observers of start-up for a timing harness; the program itself passes none.
struct StartupHooks {
  // A step of start-up has been done ("services", "context", "gtk", "dispatcher",
  // "web-context", "window", "setup", "open").
  std::function<void(const char* step)> reached;
  // The main window's web view exists and has not loaded anything yet.
  std::function<void(WebKitWebView* view)> view_created;
};

// Collects the command line, assembles the application (managed state, command
// handler, context, window "main"), runs the GTK event loop and returns the exit
// status once the loop has ended. A fatal start-up failure ends the process with 101.
int run_application(int argc, char** argv, const StartupHooks& hooks = {});

}  // namespace tavlen

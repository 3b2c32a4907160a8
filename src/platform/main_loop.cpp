/*
 * Compares the caller's thread id with the recorded one to choose between a direct call and a
 * one-shot idle source on the GLib main loop.
 */
#include "main_loop.hpp"

#include <glib.h>

#include <atomic>
#include <thread>

namespace tavlen::platform {

namespace {

std::atomic<std::thread::id> main_thread{};

gboolean call_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

// Runs when GLib drops the source, so the heap copy is freed even if it was never called.
void destroy(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void adopt_main_thread() { main_thread = std::this_thread::get_id(); }

bool on_main_thread() { return main_thread.load() == std::this_thread::get_id(); }

void run_on_main(std::function<void()> fn) {
  if (on_main_thread()) {
    fn();
    return;
  }
  // g_main_context_invoke would run it right here when no thread owns the context.
  g_idle_add_full(G_PRIORITY_DEFAULT, call_once, new std::function<void()>(std::move(fn)), destroy);
}

}  // namespace tavlen::platform

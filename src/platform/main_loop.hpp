// The GTK main loop is the only thread that touches GTK or WebKit: work from other
// threads is handed to it here.
#pragma once

#include <functional>

namespace tavlen::platform {

// Records the calling thread as the one that runs the main loop (once, at start).
void adopt_main_thread();

// True on the thread that runs the main loop.
bool on_main_thread();

// Runs `fn` on the main loop: at once on the main thread, otherwise queued (never on
// the calling thread, even while the loop is not running yet).
void run_on_main(std::function<void()> fn);

}  // namespace tavlen::platform

// Start-up wiring of the command bodies and the managed state objects.
#pragma once

#include "command.hpp"

namespace tavlen {

// Registers the body of every command whose subsystem has landed (once per process).
void install_command_bodies();

// Creates and registers the managed state objects that exist so far.
void install_services(Services& services);

// The managed state that the set-up step adds once the application handle exists
// (the file watcher). Runs once, on the main thread, before the page loads.
void install_setup_services(AppHandle& app, Services& services);

}  // namespace tavlen

// Start-up wiring of the stores: their command bodies, the recovery locks (`Held`),
// the hooks the file commands take from them, and the file watcher.
#pragma once

#include "src/app.hpp"
#include "src/command.hpp"

namespace tavlen {

// Settings, preferences, recent lists, name in documents, browser, recovery and watcher
// commands, into the process's table or a given one.
void register_store_commands();
void add_store_bodies(BodyTable& table);
// `Held`, and the save stamp's author and the suite recent list in `FileHooks`.
void install_store_services(Services& services);
// Starts the watcher and registers it; a thread that cannot start ends the program.
void install_watcher(AppHandle& app, Services& services);

}  // namespace tavlen

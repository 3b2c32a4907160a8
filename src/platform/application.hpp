// The process's start and its event loop.
#pragma once

namespace tavlen {

// Collects the command line, assembles the application (managed state, command
// handler, context, window "main"), runs the GTK event loop and returns the exit
// status once the loop has ended. A fatal start-up failure ends the process with 101.
int run_application(int argc, char** argv);

}  // namespace tavlen

#include "install.hpp"

#include <mutex>

#include "build_facts.hpp"
#include "clock.hpp"
#include "titlebar.hpp"

// Each subsystem adds its registration call here, one line each.

namespace tavlen {

void install_command_bodies() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_clock_commands();
    register_build_facts_commands();
    register_titlebar_commands();
  });
}

void install_services(Services& services) {
}

void install_setup_services(AppHandle& app, Services& services) {
}

}  // namespace tavlen

#include "install.hpp"

#include <mutex>

// Each subsystem adds its registration call here, one line each.

namespace tavlen {

void install_command_bodies() {
  static std::once_flag once;
  std::call_once(once, [] {
  });
}

void install_services(Services& services) {
}

void install_setup_services(AppHandle& app, Services& services) {
}

}  // namespace tavlen

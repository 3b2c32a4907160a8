#include "install.hpp"

#include <memory>
#include <mutex>

#include "allowed.hpp"
#include "file_commands.hpp"
#include "file_hooks.hpp"

// Each subsystem adds its registration call here, one line each.

namespace tavlen {

void install_command_bodies() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_file_commands();
  });
}

void install_services(Services& services) {
  services.put(std::make_shared<Allowed>());
  // Its hooks are filled by the settings, recent-list and conversion stores (file_hooks.hpp).
  services.put(std::make_shared<FileHooks>());
}

}  // namespace tavlen

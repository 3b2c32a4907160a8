/*
 * Gathers the subsystems' registration calls into three start-up steps. Command bodies take no
 * argument and are registered for the whole process, while state objects go into the Services the
 * caller passes in. The last step is separate because the watcher also needs the application
 * handle.
 */
#include "install.hpp"

#include <memory>
#include <mutex>

#include "account_commands.hpp"
#include "allowed.hpp"
#include "build_facts.hpp"
#include "cite_commands.hpp"
#include "clock.hpp"
#include "convert.hpp"
#include "docx_commands.hpp"
#include "docx_import_command.hpp"
#include "file_commands.hpp"
#include "file_hooks.hpp"
#include "preview_command.hpp"
#include "font_embed.hpp"
#include "page_faults.hpp"
#include "pdf_export.hpp"
#include "spelling.hpp"
#include "store_commands.hpp"
#include "titlebar.hpp"

// Each subsystem adds its registration call here, one line each.

namespace tavlen {

void install_command_bodies() {
  // A second call registers nothing again, and a concurrent one waits until the first has
  // finished. If a registration throws, the flag stays unset and the next call runs the whole list
  // from the top.
  static std::once_flag once;
  std::call_once(once, [] {
    register_clock_commands();
    register_build_facts_commands();
    register_titlebar_commands();
    register_file_commands();
    register_store_commands();
    register_docx_commands();
    register_docx_import_commands();
    register_account_commands();
    register_cite_commands();
    register_spelling_commands();
    register_font_commands();
    register_preview_commands();
    register_pdf_commands();
    register_convert_commands();
    register_page_fault_commands();
  });
}

void install_services(Services& services) {
  // Not guarded like the command bodies: each call makes a new Allowed and FileHooks for the
  // Services given.
  services.put(std::make_shared<Allowed>());
  services.put(std::make_shared<FileHooks>(program_file_hooks()));
  install_store_services(services);
  install_account_services(services);
  install_spelling_services(services);
  install_font_services(services);
  services.put(conversion_state());
}

void install_setup_services(AppHandle& app, Services& services) {
  install_watcher(app, services);
  warm_citation_processor();
}

}  // namespace tavlen

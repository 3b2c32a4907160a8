/*
 * Connects the store commands, their shared state and the file watcher to the running program. The
 * command bodies go into a table under the names callers use, while the state goes into
 * `Services`. The two are filled separately, so start-up has to run both parts before a command
 * that needs a service is called.
 */
#include "store_commands.hpp"

#include <cstdio>
#include <cstdlib>

#include "browser.hpp"
#include "file_hooks.hpp"
#include "file_watch.hpp"
#include "name_in_documents.hpp"
#include "recent.hpp"
#include "recovery.hpp"
#include "settings.hpp"
#include "suite_state.hpp"

namespace tavlen {

void register_store_commands() { add_store_bodies(registered_bodies()); }

void add_store_bodies(BodyTable& table) {
  table.add("get_setting", bodies::get_setting);
  table.add("set_setting", bodies::set_setting);
  table.add("name_in_documents_get", bodies::name_in_documents_get);
  table.add("name_in_documents_set", bodies::name_in_documents_set);
  table.add("name_in_documents_preview", bodies::name_in_documents_preview);
  table.add("open_in_browser", bodies::open_in_browser);
  table.add("recent_documents", bodies::recent_documents);
  table.add("open_recent", bodies::open_recent);
  table.add("remember_document", bodies::remember_document);
  table.add("write_recovery", bodies::write_recovery);
  table.add("read_recovery", bodies::read_recovery);
  table.add("clear_recovery", bodies::clear_recovery);
  table.add("file_watch", bodies::file_watch);
  table.add("file_check", bodies::file_check);
  table.add("file_keep", bodies::file_keep);
  table.add("file_unwatch", bodies::file_unwatch);
}

void install_store_services(Services& services) {
  services.put(std::make_shared<Held>());
}

void install_watcher(AppHandle& app, Services& services) {
  auto watcher = start_watcher(app);
  if (!watcher) {
    // The reason is printed first, because abort ends the process without unwinding or explaining
    // itself.
    std::fprintf(stderr, "%s\n", watcher.error().c_str());
    std::abort();
  }
  // Only a watcher that did start reaches the services, so code that runs after this function need
  // not handle a failed start.
  services.put(std::move(*watcher));
}

}  // namespace tavlen

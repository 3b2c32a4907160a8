/*
 * Connects worker threads with the GTK main loop for file dialogs and for events to the page. A
 * pick posts its chooser to the loop and blocks on a shared Waiter, which is answered by the
 * dialog's response or by close(). When the loop ends, close() has to be called, or a worker whose
 * dialog was never answered would wait forever. Work posted to the loop uses the dialogs and the
 * handle by plain pointer, so both must outlive it.
 */
#include "app_handle.hpp"

#include <cstdlib>

#include <condition_variable>
#include <memory>

#include "main_loop.hpp"
#include "quelt-container/src/user_folders.hpp"

namespace tavlen::platform {

// One form for open and save. Both picks fill it by position, so a change in the field order must
// be followed there.
struct GtkDialogs::Chooser {
  std::string window;
  std::optional<std::filesystem::path> folder;
  std::string title;
  std::vector<DialogFilter> filters;
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  bool multiple = false;
  std::string default_name;
};

// One dialog's answer, given once: by the person, or empty when the loop ends first.
struct GtkDialogs::Waiter {
  // Guards the flag and the paths, which are written on one thread and read on another.
  std::mutex mutex;
  std::condition_variable done;
  bool answered = false;
  std::vector<std::filesystem::path> picked;
  void answer(std::vector<std::filesystem::path> p) {
    {
      std::lock_guard lock(mutex);
      // The first answer wins: a response that arrives after close() cannot change what the worker
      // reads.
      if (answered) return;
      answered = true;
      picked = std::move(p);
    }
    done.notify_all();
  }
  std::vector<std::filesystem::path> wait() {
    std::unique_lock lock(mutex);
    // The condition covers an answer given before the wait began, as well as a wake-up without an
    // answer.
    done.wait(lock, [this] { return answered; });
    return picked;
  }
};

GtkDialogs::GtkDialogs(std::function<GtkWindow*(const std::string&)> window_by_label)
    : window_by_label_(std::move(window_by_label)) {}

void GtkDialogs::close() {
  std::vector<std::weak_ptr<Waiter>> waiting;
  {
    std::lock_guard lock(mutex_);
    // Set under the same lock that run() registers under, so a pick is either in the swapped list
    // and answered below, or sees the flag and returns at once.
    closed_ = true;
    waiting.swap(waiting_);
  }
  for (auto& w : waiting)
    if (auto waiter = w.lock()) waiter->answer({});
}

std::vector<std::filesystem::path> GtkDialogs::pick_open(const OpenDialogRequest& request) {
  if (scripted_) {
    std::vector<std::filesystem::path> paths;
    const char* list = std::getenv("TAVLEN_TEST_OPEN");
    std::string rest = list ? list : "";
    // With "/a.md:/b.md" a multiple pick gets both paths and a single pick gets "/a.md". Empty
    // pieces are skipped, so ":/b.md" gives "/b.md".
    while (!rest.empty()) {
      auto colon = rest.find(':');
      std::string one = rest.substr(0, colon);
      if (!one.empty()) paths.emplace_back(one);
      rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
      if (!request.multiple && !paths.empty()) break;
    }
    return paths;
  }
  return run({request.window, request.folder, request.title, request.filters, GTK_FILE_CHOOSER_ACTION_OPEN,
              request.multiple, {}});
}

std::optional<std::filesystem::path> GtkDialogs::pick_save(const SaveDialogRequest& request) {
  if (scripted_) {
    const char* path = std::getenv("TAVLEN_TEST_SAVE_AS");
    // An unset and an empty variable both mean a cancelled dialog.
    if (!path || !*path) return std::nullopt;
    return std::filesystem::path(path);
  }
  auto picked = run({request.window, request.folder, request.title, request.filters, GTK_FILE_CHOOSER_ACTION_SAVE,
                     false, request.default_name});
  if (picked.empty()) return std::nullopt;
  return picked.front();
}

std::vector<std::filesystem::path> GtkDialogs::run(Chooser chooser) {
  // Waiting on the main loop from the main loop would never end.
  if (on_main_thread()) {
    g_warning("a file dialog was asked for on the main loop; treated as cancelled");
    return {};
  }
  // Shared by this thread, the posted work and the signal handler; the list holds it weakly, so a
  // finished pick leaves just an expired entry.
  auto waiter = std::make_shared<Waiter>();
  {
    std::lock_guard lock(mutex_);
    if (closed_) return {};
    // Clears the entries of finished picks, or the list would grow with every dialog.
    std::erase_if(waiting_, [](const std::weak_ptr<Waiter>& w) { return w.expired(); });
    waiting_.push_back(waiter);
  }
  run_on_main([this, chooser = std::move(chooser), waiter] {
    GtkWindow* parent = window_by_label_ ? window_by_label_(chooser.window) : nullptr;
    GtkFileChooserNative* native = gtk_file_chooser_native_new(
        chooser.title.c_str(), parent, chooser.action, nullptr, nullptr);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(native);
    gtk_file_chooser_set_select_multiple(fc, chooser.multiple);
    if (chooser.folder) gtk_file_chooser_set_current_folder(fc, chooser.folder->c_str());
    if (chooser.action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
      if (!chooser.default_name.empty()) gtk_file_chooser_set_current_name(fc, chooser.default_name.c_str());
    }
    for (const auto& f : chooser.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const auto& ext : f.extensions) {
        // Patterns match case-sensitively: offer both spellings of the extension.
        std::string lower = "*." + ext, upper = "*." + ext;
        for (auto& c : lower) c = static_cast<char>(g_ascii_tolower(c));
        for (auto& c : upper) c = static_cast<char>(g_ascii_toupper(c));
        gtk_file_filter_add_pattern(filter, lower.c_str());
        if (upper != lower) gtk_file_filter_add_pattern(filter, upper.c_str());
      }
      // The chooser takes over the new filter's floating reference, so it is not released here.
      gtk_file_chooser_add_filter(fc, filter);
    }
    // The handler gets its own heap copy of the shared pointer, which the closure's destroy
    // function deletes, so the Waiter lives as long as the handler can run.
    g_signal_connect_data(
        native, "response",
        G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
          std::vector<std::filesystem::path> picked;
          // Any other response, such as cancel or closing the dialog, leaves the list empty, which
          // the picks report as nothing chosen.
          if (response == GTK_RESPONSE_ACCEPT) {
            GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
            for (GSList* l = files; l; l = l->next) {
              // Null for a file without a local path; such a file is left out.
              if (char* path = g_file_get_path(G_FILE(l->data))) {
                picked.emplace_back(path);
                g_free(path);
              }
            }
            g_slist_free_full(files, g_object_unref);
          }
          (*static_cast<std::shared_ptr<Waiter>*>(data))->answer(std::move(picked));
          // Releases the reference from gtk_file_chooser_native_new. It is held until the response
          // because GTK does not keep a native dialog alive by itself.
          g_object_unref(dialog);
        }),
        new std::shared_ptr<Waiter>(waiter),
        +[](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Waiter>*>(data); }, GConnectFlags(0));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  });
  // Blocks without a time limit, until the person answers or close() runs.
  return waiter->wait();
}

namespace {

// The same folder rule as every other store's; empty (no folder) without HOME, which the
// stores answer with their own sentences.
std::filesystem::path own_folder(quelt::container::BaseFolder base, const std::string& identifier) {
  auto folder = quelt::container::base_folder(base);
  return folder ? *folder / identifier : std::filesystem::path();
}

}  // namespace

GtkAppHandle::GtkAppHandle(const std::string& identifier,
                           std::function<GtkWindow*(const std::string&)> window_by_label)
    : config_dir_(own_folder(quelt::container::BaseFolder::Config, identifier)),
      data_dir_(own_folder(quelt::container::BaseFolder::Data, identifier)),
      cache_dir_(own_folder(quelt::container::BaseFolder::Cache, identifier)),
      dialogs_(std::move(window_by_label)) {}

void GtkAppHandle::set_event_sink(std::function<void(const std::string&, const std::string&)> sink) {
  std::lock_guard lock(sink_mutex_);
  sink_ = std::move(sink);
}

void GtkAppHandle::emit(std::string_view event, std::string payload_json) {
  // The event name is copied because the caller's view may be gone when the loop runs this.
  run_on_main([this, event = std::string(event), payload = std::move(payload_json)] {
    std::function<void(const std::string&, const std::string&)> sink;
    {
      std::lock_guard lock(sink_mutex_);
      // Copied under the lock and called after its release, so a sink that calls set_event_sink
      // does not deadlock.
      sink = sink_;
    }
    if (sink) sink(event, payload);
  });
}

std::expected<void, std::string> GtkAppHandle::open_uri(std::string_view uri) {
  // The desktop's default handler for the address, started directly: no shell.
  GError* error = nullptr;
  // GLib needs a terminated string, which a string_view does not promise.
  std::string address(uri);
  if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
    // The message is copied before the error that owns it is freed.
    std::string why = error ? error->message : "no application handles web addresses";
    if (error) g_error_free(error);
    return std::unexpected(why);
  }
  return {};
}

}  // namespace tavlen::platform

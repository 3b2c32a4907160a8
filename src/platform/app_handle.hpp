// The application handle and native file dialogs on GTK.
#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "src/app.hpp"

namespace tavlen::platform {

// Native file choosers (GtkFileChooserNative, so portals are used where there are
// any). Shown on the main loop; the calling worker thread waits for the answer.
class GtkDialogs final : public Dialogs {
 public:
  // Finds the window a dialog belongs to by its label (nullptr: none). Under automation
  // (tests driving the program through WebDriver, which cannot answer a native dialog)
  // a save dialog is answered with $TAVLEN_TEST_SAVE_AS when that is set.
  GtkDialogs(std::function<GtkWindow*(const std::string&)> window_by_label, bool automation);
  std::vector<std::filesystem::path> pick_open(const OpenDialogRequest& request) override;
  std::optional<std::filesystem::path> pick_save(const SaveDialogRequest& request) override;

  // After the main loop has ended no dialog can be shown: every later pick is cancelled.
  void close();
  bool closed();

 private:
  struct Chooser;
  struct Waiter;
  std::vector<std::filesystem::path> run(Chooser chooser);
  std::function<GtkWindow*(const std::string&)> window_by_label_;
  bool automation_;
  std::mutex mutex_;
  bool closed_ = false;
  std::vector<std::weak_ptr<Waiter>> waiting_;
};

class GtkAppHandle final : public AppHandle {
 public:
  GtkAppHandle(const std::string& identifier, std::function<GtkWindow*(const std::string&)> window_by_label,
               bool automation);
  std::filesystem::path config_dir() const override { return config_dir_; }
  std::filesystem::path data_dir() const override { return data_dir_; }
  std::filesystem::path cache_dir() const { return cache_dir_; }
  // Marshalled to the main loop; dropped while no page listens (before the bridge exists).
  void emit(std::string_view event, std::string payload_json) override;
  Dialogs& dialogs() override { return dialogs_; }
  GtkDialogs& gtk_dialogs() { return dialogs_; }
  // Launched from the main loop; the calling thread waits only for the launch itself.
  std::expected<void, std::string> open_uri(std::string_view uri) override;

  // The bridge's delivery of an event to the page; called on the main loop.
  void set_event_sink(std::function<void(const std::string&, const std::string&)> sink);

 private:
  std::filesystem::path config_dir_, data_dir_, cache_dir_;
  GtkDialogs dialogs_;
  std::mutex sink_mutex_;
  std::function<void(const std::string&, const std::string&)> sink_;
};

}  // namespace tavlen::platform

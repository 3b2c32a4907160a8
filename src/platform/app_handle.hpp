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
  // Finds the window a dialog belongs to by its label (nullptr: none).
  explicit GtkDialogs(std::function<GtkWindow*(const std::string&)> window_by_label);
  std::vector<std::filesystem::path> pick_open(const OpenDialogRequest& request) override;
  std::optional<std::filesystem::path> pick_save(const SaveDialogRequest& request) override;

  // After the main loop has ended no dialog can be shown: every later pick is cancelled.
  void close();

  // Only for a WebDriver session (--automation), which cannot reach a native dialog:
  // picks are answered from TAVLEN_TEST_SAVE_AS (one path) and TAVLEN_TEST_OPEN
  // (paths joined by ':'); without them a pick is cancelled.
  void answer_for_automation() { scripted_ = true; }

 private:
  struct Chooser;
  struct Waiter;
  std::vector<std::filesystem::path> run(Chooser chooser);
  std::function<GtkWindow*(const std::string&)> window_by_label_;
  std::mutex mutex_;
  bool closed_ = false;
  bool scripted_ = false;
  std::vector<std::weak_ptr<Waiter>> waiting_;
};

class GtkAppHandle final : public AppHandle {
 public:
  GtkAppHandle(const std::string& identifier, std::function<GtkWindow*(const std::string&)> window_by_label);
  std::filesystem::path config_dir() const override { return config_dir_; }
  std::filesystem::path data_dir() const override { return data_dir_; }
  std::filesystem::path cache_dir() const { return cache_dir_; }
  // Marshalled to the main loop; dropped while no page listens (before the bridge exists).
  void emit(std::string_view event, std::string payload_json) override;
  Dialogs& dialogs() override { return dialogs_; }
  [[nodiscard]] std::expected<void, std::string> open_uri(std::string_view uri) override;
  GtkDialogs& gtk_dialogs() { return dialogs_; }

  // The bridge's delivery of an event to the page; called on the main loop.
  void set_event_sink(std::function<void(const std::string&, const std::string&)> sink);

 private:
  std::filesystem::path config_dir_, data_dir_, cache_dir_;
  GtkDialogs dialogs_;
  std::mutex sink_mutex_;
  std::function<void(const std::string&, const std::string&)> sink_;
};

}  // namespace tavlen::platform

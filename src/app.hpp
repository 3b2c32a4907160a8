// What the host core needs of the platform shell. The core never includes GTK or
// WebKit: the shell (src/platform/) implements these, and tests use fakes.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlen {

struct DialogFilter {
  std::string name;                     // "Tavlen document"
  std::vector<std::string> extensions;  // without dots: {"qtvn"}
};

struct OpenDialogRequest {
  std::string window;  // label of the window the dialog belongs to ("main")
  std::string title;
  std::vector<DialogFilter> filters;
  bool multiple = false;
  std::optional<std::filesystem::path> folder;  // where the dialog starts; none: the platform's choice
};

struct SaveDialogRequest {
  std::string window;
  std::string title;
  std::vector<DialogFilter> filters;
  std::string default_name;  // file name offered in the dialog
  std::optional<std::filesystem::path> folder;  // where the dialog starts; none: the platform's choice
};

// Native file dialogs. Called from a worker thread; blocks that thread (never the
// main loop) until the person answers. An empty answer means cancelled.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual std::vector<std::filesystem::path> pick_open(const OpenDialogRequest& request) = 0;
  virtual std::optional<std::filesystem::path> pick_save(const SaveDialogRequest& request) = 0;
};

// The application handle commands receive as `app`.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // $XDG_CONFIG_HOME/<identifier> and $XDG_DATA_HOME/<identifier> (not created here).
  virtual std::filesystem::path config_dir() const = 0;
  virtual std::filesystem::path data_dir() const = 0;
  // Sends a named event with a JSON payload to every page. Callable from any thread.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
  virtual Dialogs& dialogs() = 0;
  // Hands a web address (already checked to be https, or http on 127.0.0.1 with a
  // port) to the desktop's default handler without waiting for it; on Linux
  // g_app_info_launch_default_for_uri, never a shell. Error: the system's reason.
  [[nodiscard]] virtual std::expected<void, std::string> open_uri(std::string_view uri) {
    return std::unexpected(std::string("no handler for web addresses on this platform"));
  }
};

}  // namespace tavlen

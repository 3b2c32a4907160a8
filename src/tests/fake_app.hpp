// A display-free application handle for tests of the host core.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "src/app.hpp"

namespace tavlen::fakes {

// Both pickers answer at once as if the person had cancelled.
class FakeDialogs : public Dialogs {
 public:
  std::vector<std::filesystem::path> pick_open(const OpenDialogRequest&) override { return {}; }
  std::optional<std::filesystem::path> pick_save(const SaveDialogRequest&) override { return std::nullopt; }
};

class FakeApp : public AppHandle {
 public:
  // The default root is one fixed folder, so handles made without an argument share their paths.
  // The folders are only named here, not created.
  explicit FakeApp(std::filesystem::path root = std::filesystem::temp_directory_path() / "tavlen-fake-app")
      : root_(std::move(root)) {}
  std::filesystem::path config_dir() const override { return root_ / "config"; }
  std::filesystem::path data_dir() const override { return root_ / "data"; }
  void emit(std::string_view event, std::string payload_json) override {
    // Lets `emit` be called from a thread other than the one reading `events`.
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(event), std::move(payload_json));
  }
  Dialogs& dialogs() override { return dialogs_; }

  // Returns a copy made under the lock, so the caller can walk it while more events arrive.
  std::vector<std::pair<std::string, std::string>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::filesystem::path root_;
  FakeDialogs dialogs_;
  // Mutable so that the const `events` can lock it.
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> events_;
};

}  // namespace tavlen::fakes

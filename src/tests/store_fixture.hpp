// What the store tests share: a private temporary folder, an application handle whose
// folders lie in it, and command arguments built from JSON text.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "src/app.hpp"
#include "src/command.hpp"

namespace tavlen::store_testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in place, so the template must be a writable array and not
    // a string literal.
    char tmpl[] = "/tmp/tavlen-stores-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    // A test may have taken write permission from the folder, which would keep its contents from
    // being deleted. The error_code forms report through ec, so the destructor does not throw for
    // a failed removal.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Answers at once as if the user had cancelled, so a command that asks for a file cannot hang a
// test.
class NoDialogs : public Dialogs {
 public:
  std::vector<fs::path> pick_open(const OpenDialogRequest&) override { return {}; }
  std::optional<fs::path> pick_save(const SaveDialogRequest&) override { return std::nullopt; }
};

class FakeApp : public AppHandle {
 public:
  FakeApp(fs::path config, fs::path data) : config_(std::move(config)), data_(std::move(data)) {}
  fs::path config_dir() const override { return config_; }
  fs::path data_dir() const override { return data_; }
  // May be called from a watcher's thread, hence the lock. The event name is copied because the
  // view may not outlive the call.
  void emit(std::string_view event, std::string payload) override {
    std::lock_guard g(mu);
    events.emplace_back(std::string(event), std::move(payload));
  }
  Dialogs& dialogs() override { return dialogs_; }
  std::expected<void, std::string> open_uri(std::string_view uri) override {
    // A refused address is not recorded, so opened holds only those that were accepted.
    if (open_fails) return std::unexpected(std::string("No such file or directory"));
    opened.emplace_back(uri);
    return {};
  }

  // Guards events. A test must hold it while reading them and let go before running a command that
  // may emit.
  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> events;
  std::vector<std::string> opened;
  bool open_fails = false;

 private:
  fs::path config_, data_;
  NoDialogs dialogs_;
};

// Arguments as the dispatcher hands them to a body.
struct Call {
  // args is built from the address of body, so body must be declared first and stay in place. Text
  // that is not valid JSON throws from value().
  explicit Call(std::string_view json, std::string command = "test")
      : body(quelt::json::parse(json).value()), args(&body, std::move(command)) {}
  quelt::json::Value body;
  Args args;
};

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string.
inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, closed at the end of the statement, so the next line of a test
// already sees the new contents.
inline void put(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets an environment variable for one test and puts it back afterwards.
class EnvVar {
 public:
  // The old value is copied before it is overwritten. A null value removes the variable for the
  // duration of the test.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  // Empty when the variable was not set, which lets the destructor tell that apart from a variable
  // set to an empty string.
  std::optional<std::string> old_;
};

}  // namespace tavlen::store_testing

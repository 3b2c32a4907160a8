// An application handle whose dialogs answer from a script, and a scratch folder, for
// the file command tests.
#pragma once

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quelt-json/src/json.hpp"
#include "src/allowed.hpp"
#include "src/app.hpp"
#include "src/command.hpp"
#include "src/file_hooks.hpp"

namespace tavlen::testing {

// Each pick notes its request first and then takes the front answer of its own queue. A test
// therefore fills the answer queues before running a command and reads the requests afterwards.
// Open and save dialogs are recorded apart, so the order between the two kinds is not kept.
class ScriptedDialogs : public Dialogs {
 public:
  std::deque<std::vector<std::filesystem::path>> open_answers;
  std::deque<std::optional<std::filesystem::path>> save_answers;
  std::vector<OpenDialogRequest> open_requests;
  std::vector<SaveDialogRequest> save_requests;

  std::vector<std::filesystem::path> pick_open(const OpenDialogRequest& request) override {
    open_requests.push_back(request);
    // A script that has run out counts as a cancelled dialog; front() on an empty deque would be
    // undefined.
    if (open_answers.empty()) return {};
    auto answer = open_answers.front();
    open_answers.pop_front();
    return answer;
  }
  std::optional<std::filesystem::path> pick_save(const SaveDialogRequest& request) override {
    save_requests.push_back(request);
    if (save_answers.empty()) return std::nullopt;
    auto answer = save_answers.front();
    save_answers.pop_front();
    return answer;
  }
};

class ScriptedApp : public AppHandle {
 public:
  std::filesystem::path config_dir() const override { return "/nonexistent/config"; }
  std::filesystem::path data_dir() const override { return "/nonexistent/data"; }
  void emit(std::string_view, std::string) override {}
  Dialogs& dialogs() override { return dialogs_; }
  // Public so that a test can script the very object that dialogs() hands to the command.
  ScriptedDialogs dialogs_;
};

class Scratch {
 public:
  Scratch() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string and not
    // a temporary.
    std::string pattern = (std::filesystem::temp_directory_path() / "tavlen-files-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Scratch() {
    // With an error_code a failed removal is ignored; the throwing form would end the process from
    // a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spill(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  // The length comes from the view, so zero bytes inside the content are written too.
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One window's services and a way to call bodies as the dispatcher would.
struct Host {
  ScriptedApp app;
  Services services;
  std::shared_ptr<Allowed> allowed = std::make_shared<Allowed>();
  std::shared_ptr<FileHooks> hooks = std::make_shared<FileHooks>();
  Host() {
    services.put(allowed);
    services.put(hooks);
  }
  Reply call(Reply (*body)(const Args&, CallContext&), const std::string& json, std::string command = "test") {
    // Args is given a pointer into this value, which therefore has to live until the body returns.
    auto value = quelt::json::parse(json);
    if (!value) return std::unexpected("bad test JSON: " + value.error());
    Args args(&*value, std::move(command));
    CallContext ctx;
    ctx.app = &app;
    ctx.window = "main";
    ctx.services = &services;
    return body(args, ctx);
  }
  std::string allow(const std::filesystem::path& path) { return allow_path(*allowed, path).id; }
};

// A JSON string literal of a text.
inline std::string js(std::string_view text) {
  std::string out;
  quelt::json::write_string(text, out);
  return out;
}

}  // namespace tavlen::testing

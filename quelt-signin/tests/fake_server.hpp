// The fake account site (fake_account_server.py) as a test fixture: started on a port
// of its own, asked over plain HTTP, stopped with the test.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "account.hpp"

extern char** environ;

namespace quelt::signin::testing {

class FakeAccountServer {
 public:
  FakeAccountServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const char* script = TAVLEN_FAKE_ACCOUNT_SERVER;
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script), nullptr};
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    FILE* out = ::fdopen(fds[0], "r");
    if (out && std::fscanf(out, "PORT %d", &port_) != 1) port_ = 0;
    if (out) std::fclose(out);
  }
  ~FakeAccountServer() { stop(); }
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  bool running() const { return port_ > 0; }
  std::string site() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // A plain request to the fake's own test routes.
  std::string get(const std::string& path) const {
    auto r = HttpClient(std::chrono::seconds(10)).send({"GET", site() + path, std::nullopt, std::nullopt});
    return r ? r->body : std::string();
  }
  void set_mode(const std::string& mode) const {
    (void)HttpClient(std::chrono::seconds(10)).send({"POST", site() + "/test/mode", std::nullopt, "{\"mode\":\"" + mode + "\"}"});
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace quelt::signin::testing

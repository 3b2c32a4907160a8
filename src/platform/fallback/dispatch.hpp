// Stand-in for the command dispatcher while the host has none: it knows no command,
// so every call is refused with "Command {name} not found". Used only when
// src/dispatch.hpp does not exist (see src/platform/CMakeLists.txt).
#pragma once

#include <functional>
#include <string>

#include "src/app.hpp"
#include "src/command.hpp"

namespace tavlen {

struct Request {
  std::string name;
  std::string body_json;
  bool body_is_bytes = false;
  std::string window;
  std::function<void(bool ok, std::string json)> reply;
};

class Dispatcher {
 public:
  Dispatcher(AppHandle&, Services&) {}
  bool submit(Request) { return false; }
};

}  // namespace tavlen

#include "titlebar.hpp"

#include "command.hpp"

namespace tavlen {

std::string titlebar_look_json() {
  using quelt::json::Value;
  return quelt::json::to_string(Value::object({
      {"platform", "windows"},
      {"style", "system"},
      {"layout", ":minimize,maximize,close"},
      {"icons", Value::object()},
      {"cornerRadius", 0},
  }));
}

void register_titlebar_commands() {
  register_body("titlebar_default", [](const Args&, CallContext&) -> Reply { return std::string("true"); });
  register_body("titlebar_appearance", [](const Args&, CallContext&) -> Reply { return titlebar_look_json(); });
  // Only the window procedure of a native Windows caption ever sees the pointer on the button.
  register_body("titlebar_max_hovered", [](const Args&, CallContext&) -> Reply { return std::string("false"); });
  // No native handle: nothing is stored, as for a foreign handle.
  register_body("titlebar_set_max_button",
                [](const Args&, CallContext&) -> Reply { return std::unexpected(std::string(kNoWin32Handle)); });
  register_body("titlebar_install",
                [](const Args&, CallContext&) -> Reply { return std::unexpected(std::string(kNoWin32Handle)); });
}

}  // namespace tavlen

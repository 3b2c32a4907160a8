// Opening a web address in the person's own browser. Only secure addresses pass, and
// the one loopback form the account site may use ("http://127.0.0.1:" and a port); the
// platform hands the address to the desktop's default handler as one argument, never
// through a shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "src/command.hpp"

namespace tavlen {

// The trimmed address when it may be opened; none otherwise.
std::optional<std::string> browser_address(std::string_view url);

namespace bodies {
// `url`. Errors: "Only a secure web address can be opened", "Could not open the browser: {}".
[[nodiscard]] Reply open_in_browser(const Args& args, CallContext& ctx);
}  // namespace bodies

}  // namespace tavlen

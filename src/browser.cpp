/*
 * Decides whether a web address may be opened and, if so, passes its trimmed text to the
 * application object; a refused address never reaches that call.
 */
#include "browser.hpp"

#include "unicode_text.hpp"

namespace tavlen {

std::optional<std::string> browser_address(std::string_view url) {
  std::string address = trim_white_space(url);
  if (address.starts_with("https://")) return address;
  constexpr std::string_view loopback = "http://127.0.0.1:";
  if (!address.starts_with(loopback)) return std::nullopt;
  std::size_t i = loopback.size();
  std::size_t digits = i;
  while (i < address.size() && address[i] >= '0' && address[i] <= '9') ++i;
  if (i == digits) return std::nullopt;
  if (i == address.size() || address[i] == '/' || address[i] == '?' || address[i] == '#') return address;
  return std::nullopt;
}

namespace bodies {

Reply open_in_browser(const Args& args, CallContext& ctx) {
  auto address = browser_address(args.text("url"));
  if (!address) return std::unexpected(std::string("Only a secure web address can be opened"));
  if (auto opened = ctx.app->open_uri(*address); !opened) return std::unexpected("Could not open the browser: " + opened.error());
  return reply_null();
}

}  // namespace bodies

}  // namespace tavlen

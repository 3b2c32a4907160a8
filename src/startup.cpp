/*
 * Helpers for program start: they check the page assets, read the command line and choose
 * environment defaults for machines without a graphics device, returning results without applying
 * them.
 */
#include "startup.hpp"

#include <algorithm>
#include <system_error>

#include "convert.hpp"

namespace tavlen {

std::expected<AppContext, std::string> build_app_context(const AssetTable& assets) {
  // Stores the address of `assets`, so the table must outlive the context.
  AppContext context{built_in_config(), &assets};
  if (!read_asset(assets, "/index.html"))
    return std::unexpected("the generated application context failed during creation: the page index.html is missing");
  return context;
}

std::optional<ConversionStart> read_conversion_start(const std::vector<std::string>& args) {
  auto job = read_conversion_job(args);
  if (!job) return std::nullopt;
  return ConversionStart{job->hidden_window};
}

bool automation_requested(const std::vector<std::string>& args) {
  // The size test keeps begin() + 1 valid for an empty list; the first argument is skipped as the
  // program name.
  return args.size() > 1 && std::find(args.begin() + 1, args.end(), "--automation") != args.end();
}

std::filesystem::path automation_script(const std::vector<std::string>& args) {
  if (!automation_requested(args)) return {};
  constexpr std::string_view flag = "--automation-script=";
  // An empty "--automation-script=" is passed over and the search goes on.
  for (auto it = args.begin() + 1; it != args.end(); ++it)
    if (it->starts_with(flag) && it->size() > flag.size()) return it->substr(flag.size());
  return {};
}

bool has_graphics_device(const std::filesystem::path& dev) {
  std::error_code ec;
  if (std::filesystem::exists(dev / "nvidiactl", ec)) return true;
  // With `ec`, a missing "dri" folder ends the loop instead of throwing.
  for (auto it = std::filesystem::directory_iterator(dev / "dri", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}

std::vector<EnvironmentDefault> rendering_defaults(bool graphics_device) {
  if (graphics_device) return {};
  return {{"GDK_GL", "disable"}, {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}};
}

}  // namespace tavlen

#include "startup.hpp"

#include <algorithm>

namespace tavlen {

std::expected<AppContext, std::string> build_app_context(const AssetTable& assets) {
  AppContext context{built_in_config(), &assets};
  if (!read_asset(assets, "/index.html"))
    return std::unexpected("the generated application context failed during creation: the page index.html is missing");
  return context;
}

std::optional<ConversionStart> read_conversion_start(const std::vector<std::string>& args) { return std::nullopt; }

bool automation_requested(const std::vector<std::string>& args) {
  return args.size() > 1 && std::find(args.begin() + 1, args.end(), "--automation") != args.end();
}

}  // namespace tavlen

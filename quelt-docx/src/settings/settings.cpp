#include "settings/settings.hpp"

namespace quelt::docx {

std::optional<KeptSettings> read_settings_xml(std::string_view) { return std::nullopt; }

std::optional<std::string> write_settings_xml(const KeptSettings&, std::optional<std::string_view>, bool) {
  return std::nullopt;
}

}  // namespace quelt::docx

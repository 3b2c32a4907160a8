// word/settings.xml kept from a Word file and written back for a save.
//
// Until this module lands, nothing of the settings part is kept and the writer's
// own settings part is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/model.hpp"

namespace quelt::docx {

// word/settings.xml as kept for a save.
std::optional<KeptSettings> read_settings_xml(std::string_view settings_xml);
// word/settings.xml from the kept settings, or none when it cannot carry them.
std::optional<std::string> write_settings_xml(const KeptSettings& settings, std::optional<std::string_view> protection,
                                              bool even_and_odd);

}  // namespace quelt::docx

// Document metadata of a Word file: the author and creation time of docProps/core.xml
// and the sensitivity label's metadata part.
//
// Until this module lands, neither is read and every label part passes.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quelt::docx {

// The creator and the creation time of docProps/core.xml, as written.
std::pair<std::string, std::string> read_core_properties(std::optional<std::string_view> core_xml);
// The check of a label metadata part before it is written back.
std::expected<void, std::string> check_label_metadata(std::string_view bytes);

}  // namespace quelt::docx

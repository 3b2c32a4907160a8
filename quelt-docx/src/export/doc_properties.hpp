// The document properties of an exported package: docProps/core.xml (title, author,
// dates), docProps/app.xml (the application) and, for a document that cites works or
// came with custom properties, docProps/custom.xml with the citation plug-in's
// document preferences merged with the kept properties.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.hpp"

namespace quelt::docx {

// docProps/core.xml of a document exported at `export_time`.
std::string core_properties_text(const Document& doc, std::string_view export_time);
// docProps/app.xml: the trimmed `generator`, or "Morsund Tavlen".
std::string app_properties_text(std::string_view generator);

// docProps/custom.xml: the preference properties when the document cites, merged with
// the kept text when there is one; none when neither.
std::optional<std::string> custom_properties_text(bool citing, const std::optional<std::string>& kept,
                                                  std::string_view citation_style, std::string_view session_id);

// The citation plug-in's preference text for a style and session.
std::string zotero_preferences(std::string_view citation_style, std::string_view session_id);
// The last 8 characters of a fresh ULID, or "Tavlen" when none can be made.
std::string preference_session_id();

std::vector<std::string> collect_kept_custom_properties(std::string_view text);
std::uint32_t property_pid(std::string_view element);
// The largest of `first` and the pids of the properties: new ones are numbered above it.
std::uint32_t largest_custom_property_pid(const std::vector<std::string>& elements, std::uint32_t first);

}  // namespace quelt::docx

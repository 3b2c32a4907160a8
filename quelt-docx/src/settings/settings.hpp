// word/settings.xml kept from a Word file and written back for a save.
//
// The children of w:settings on an allow-list travel as the exact XML they had, with
// the root's namespace declarations and mc:Ignorable; footnote and endnote properties
// are rebuilt from their position, format, start and restart. Every element and
// attribute prefix inside a kept child must belong to the main, math, Word 2010 or
// Word 2012 namespace; comments, CDATA and instructions drop the child. Document
// protection and odd/even headers are modelled elsewhere and kept only as markers of
// where they stood. Limits: 300 children and 256 KiB of their XML.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model.hpp"

namespace quelt::docx {

inline constexpr std::size_t kSettingsMaxItems = 300;
inline constexpr std::size_t kSettingsMaxBytes = 262144;

// Prefix to namespace name, in declaration order.
using SettingsNamespaces = std::vector<std::pair<std::string, std::string>>;

// word/settings.xml as kept for a save, or none when its root cannot be kept.
std::optional<KeptSettings> read_settings_xml(std::string_view settings_xml);
// One kept child tested: [its qualified name, the text to carry], or none.
std::optional<TextPair> check_settings_child(std::string_view child_xml, const SettingsNamespaces& namespaces);
// word/settings.xml from the kept settings with the document's own protection element
// and odd/even flag placed, or none when the record cannot be written.
std::optional<std::string> write_settings_xml(const KeptSettings& settings, std::optional<std::string_view> protection,
                                              bool even_and_odd);
// The place of a child in the schema order of w:settings ("w:" names and "m:mathPr").
std::optional<std::size_t> settings_schema_position(std::string_view name);
// Inserts before the first entry placed after `position`, else after the last placed one.
void insert_at_schema_position(std::vector<std::pair<std::optional<std::size_t>, std::string>>& entries,
                               std::size_t position, std::string text);

}  // namespace quelt::docx

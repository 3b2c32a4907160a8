// The Document an import starts from and the document-wide settings that do not depend
// on the body: the default page, the widow default, and what word/settings.xml says
// about odd and even headers, protection against editing, write protection and Word's
// other settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/model.hpp"

namespace quelt::docx {

// Every text and list empty, numbers 0, flags false, optional members absent and the
// default page (210 x 297 mm, margins 25 mm, portrait).
Document new_document();

// The first w:documentProtection of word/settings.xml when its w:edit is "readOnly",
// "comments", "trackedChanges" or "forms": enforced for a w:enforcement of "1", "on" or
// "true", with the password-hash attributes kept in their order where their values are
// short plain ASCII.
std::optional<Protection> read_document_protection(std::string_view settings_xml);

// Reads word/settings.xml's text into the Document: `differentOddEven`, `protection`,
// `settings` and the write-protection notice.
void apply_settings(const std::optional<std::string>& settings_xml, Document& doc);
// The classes of the fonts word/fontTable.xml describes (fixed pitch or a modern family:
// monospace; swiss: sans-serif; roman: serif; else by the PANOSE digits) and the face Word
// sets in place of each (w:altName), with its charset, family, pitch and PANOSE digits as
// read, at most 512; fonts it says nothing of are left out.
std::vector<FontClass> read_font_classes(std::string_view font_table_xml);

}  // namespace quelt::docx

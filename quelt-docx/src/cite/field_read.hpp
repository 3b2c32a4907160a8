// Reference-manager citation fields as Word files carry them: which field instructions are
// citations, reference lists or EndNote data, and the works one citation field cites.
// Pure functions over an instruction and its field data; nothing here reports an error,
// what cannot be read is absent. JSON is read at most 64 levels deep.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quelt-json/src/json.hpp"

namespace quelt::docx {

// Which instructions are citations, reference lists or EndNote data; the field reader
// (fields/) asks these before any other test.
bool is_citation_field(std::string_view instruction);
bool is_bibliography_field(std::string_view instruction);
bool is_endnote_data_field(std::string_view instruction);

// The address of a work in the user's library, followed by its id, as fields carry it.
inline constexpr std::string_view kItemAddressPrefix = "http://www.morsund.org/olvar/items/";
inline constexpr std::size_t kFieldJsonDepth = 64;

// One work a citation field cites.
struct FoundItem {
  std::string key;                        // "olvar:" + library id, a URI, a fallback key or an EndNote key
  std::optional<std::string> library_id;  // the work's id in the user's library, when the field names it
  std::optional<std::string> locator;     // where in the work the citation points
  std::string label;                      // the locator's kind; set exactly when `locator` is
  std::map<std::string, json::Value> csl;  // the work's CSL item, ordered by key
};

// What follows "ADDIN" (any case) with its leading white space skipped, ASCII upper-cased;
// empty when the instruction does not begin with "ADDIN".
std::string field_instruction_words(std::string_view instruction);
bool is_endnote_cite_field(std::string_view instruction);

// The works one citation field cites, in its order; nothing when it yields none.
std::optional<std::vector<FoundItem>> read_csl_citation_json(std::string_view instruction, std::string_view field_data);

// A number's JSON text, a text trimmed, else empty.
std::string json_value_text(const json::Value* value);
// "doi:" + the DOI, or "title:" + the title in lower case + "|" + the issued date's JSON; or empty.
std::string fallback_key(const std::map<std::string, json::Value>& item);
// The field data of an EndNote citation decoded to text: base64, whole or in padded pieces.
std::optional<std::string> decode_endnote_data(std::string_view field_data);

// The citation style a Word file's custom document properties name (Zotero's preference
// pieces, else Mendeley's style), or nothing.
std::optional<std::string> read_mendeley_fields(std::string_view custom_properties);

// EndNote's records of a citation, from "<EndNote" to the end of the text (items read before
// a fault count).
std::vector<FoundItem> read_endnote_record(std::string_view text);

}  // namespace quelt::docx

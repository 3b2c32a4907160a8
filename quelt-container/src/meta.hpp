// Who wrote a file, and the metadata texts other formats carry.
//
// Stamps: every save or export records the program ("Morsund Tavlen 0.8.1") and, when
// the person allows it, the last saver's name: in the package's manifest and in a
// generator meta element of each HTML part. Metadata texts: the XMP packet of a PDF,
// docProps/core.xml and docProps/app.xml of a Word file, and the reading of core.xml.
// Nothing here touches a file or fails.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "quelt-json/src/json.hpp"

namespace quelt::container {

struct SaveStamp {
  std::string generator;              // "Morsund Tavlen 0.8.1"
  std::optional<std::string> author;  // the last saver's name, when allowed and known
};

// "Morsund {name} {version}" from the ASCII letters and digits of the name and the
// letters, digits, ".", "+" and "-" of the version; parts left empty are left out.
std::string producer_text(std::string_view name, std::string_view version);

// Sets "generator", and "lastSaved" {"at": "modified", "by": author} when the manifest
// has a "modified" text (else removes "lastSaved"). A non-object is left alone.
void stamp_manifest(quelt::json::Value& manifest, std::string_view generator,
                    const std::optional<std::string>& author);

// `stamp_html_text` on every part named "*.html" (any case) whose text has "<head".
void stamp_html_generator(std::map<std::string, std::string>& parts, std::string_view generator);

// The text with its generator meta element replaced (the first kept in place, others
// removed) or inserted after the head start tag (else at the very beginning).
std::string stamp_html_text(std::string_view html, std::string_view generator);

struct XmpFields {
  std::string producer;
  std::string modified;
  std::optional<std::string> creator_tool;
  std::optional<std::string> title;
  std::optional<std::string> author;
  std::optional<std::string> last_saved_by;
  std::optional<std::string> created;
};

struct CoreProperties {
  std::string modified;
  std::optional<std::string> title;
  std::optional<std::string> creator;
  std::optional<std::string> created;
  std::optional<std::string> last_modified_by;
};

struct ImportedCoreProperties {
  std::string creator;
  std::string created;
};

// The PDF's XMP packet, on one line. `quelt_namespace` is the URI of the program's own
// XMP namespace (a setting).
std::string write_xmp_packet(const XmpFields& fields, std::string_view quelt_namespace);

// docProps/core.xml and docProps/app.xml of a Word file.
std::string write_core_properties(const CoreProperties& properties);
std::string write_app_properties(std::string_view application);

// Creator and created date of docProps/core.xml; both empty when the text cannot be
// used (not well-formed, or holding a document type declaration).
ImportedCoreProperties read_core_properties(std::string_view xml);

// An ISO 8601 date or time as a PDF date ("D:20261120044339Z", "D:20261120044339+05'30'");
// none when the text is not one.
std::optional<std::string> format_meta_value(std::string_view text);

// The five XML entities for & < > " ' and nothing else.
std::string escape_xml_text(std::string_view text);
// The four entities for & < > " and nothing else: text and double-quoted attribute values
// of HTML and SVG.
std::string escape_markup_text(std::string_view text);

}  // namespace quelt::container

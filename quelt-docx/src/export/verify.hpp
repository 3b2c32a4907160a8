// The check of a finished Word package before a byte of it reaches the disk.
//
// The package writer builds the whole archive in memory and hands it here; the first
// complaint stops the export, so the file the person chose is never replaced by a
// package that Word would refuse. Reasons are lower-case texts without a full stop.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quelt::docx {

// Reads the archive back: sound end records and directory, "[Content_Types].xml",
// "_rels/.rels" and "word/document.xml" present, no two names equal without case, the main
// part typed as one ("...main+xml"), and every part whose name ends in ".xml" or ".rels"
// well-formed and closed.
[[nodiscard]] std::expected<void, std::string> verify_docx_package(std::string_view archive);

// Well-formedness of one XML text, as the check above applies it to each part: UTF-8,
// characters XML allows, tags and attributes in order, end tags that name the element
// they close, the predefined entities and character references only. An element left
// open at the end gives exactly "ends with an element still open"; other failures
// describe the fault and its byte offset.
[[nodiscard]] std::expected<void, std::string> check_xml_well_formed(std::string_view text);

// "{name} cannot be read: {error}".
std::string part_read_failure(std::string_view name, std::string_view error);

}  // namespace quelt::docx

// Our own check of the records at the end of a ZIP, before any ZIP reader sees it.
//
// The check settles the file's shape strictly: exactly one end-of-directory record that
// ends the file (or one followed by less than 64 KiB of trailing data), a Zip64 locator
// and record that agree with it, a directory where the records say, on one disk, and
// not more than 128 end-record signatures anywhere. It only reads.
//
// A refusal reads "not a readable zip package: " and the reason; a failure of the file
// itself is the system's text. When the file has no end record at all, the reason says what
// it is instead (from its first bytes), since the shape of its end means nothing to a person.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quelt::container {

// The refusal text for a reason ("not a readable zip package: the file is too short").
std::string zip_end_error(std::string_view reason);

// What a file that is not a ZIP package is, in words, from its first bytes and its length
// ("it is empty", "it is a PNG picture", "it is a plain text file"); empty when the bytes
// start as a ZIP does, so the check's own reason stands.
std::string describe_not_a_zip(std::string_view head, std::uint64_t length);

// Bytes in memory (a Word file built in memory, an embedded workbook or object).
[[nodiscard]] std::expected<void, std::string> check_zip_end(std::string_view bytes);

// An open file, read with pread; on success the file offset is back at its start.
[[nodiscard]] std::expected<void, std::string> check_zip_end_of_file(int fd);

}  // namespace quelt::container

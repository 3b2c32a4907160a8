// The list of downloadable dictionary packs, and the rule every dictionary code keeps.
//
// The list is one JSON object {"version", "dictionaries": [entry...]}; an entry names a
// pack's code, name, licence, GPL mark, ZIP size, address and SHA-256. A list that
// breaks any rule is refused whole with one sentence:
//   "the dictionary list is not readable: {}"   (JSON, types, missing or repeated member)
//   "the dictionary list names a bad code: {}"
//   "the {} entry has no usable checksum"
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quelt::spell {

struct ManifestEntry {
  std::string code;
  std::string name;
  std::string licence;
  bool gpl = false;
  std::uint64_t size = 0;  // bytes of the pack's ZIP
  std::string url;
  std::string sha256;  // 64 hex digits, either case
};

struct Manifest {
  std::uint32_t version = 0;
  std::vector<ManifestEntry> dictionaries;
};

// 1 to 12 bytes of ASCII letters, digits and "-", no "-" at either end, no "--".
bool is_dictionary_code(std::string_view text);

[[nodiscard]] std::expected<Manifest, std::string> parse_dictionary_list(std::string_view text);

// The first entry whose code equals `code` byte for byte.
const ManifestEntry* find_manifest_entry(const Manifest& list, std::string_view code);

}  // namespace quelt::spell

// The dictionary pack store: downloaded packs and the personal word lists on disk.
//
// Layout inside the store folder (the spelling root's "dictionaries"):
//   packs/{code}/index.aff, index.dic, LICENSE.txt   an installed pack
//   packs/.{code}.new/                                the staging folder of an install
//   personal-{language}.txt                           one word per line, LF-ended
// The store keeps nothing in memory; every call works on the folder. The store folder
// is made readable by this user only and refused when it or the spelling root belongs
// to another user or is a symbolic link; pack files and word lists are opened without
// following symbolic links, and a word is appended under an exclusive lock on its list.
//
// An install is tested whole before anything is written: checksum, the ZIP within the
// pack limits holding exactly "index.aff", "index.dic" and "LICENSE.txt" at its root,
// UTF-8, a trial load; then staged and renamed, so a failed or killed install leaves
// the older pack whole, or none.
//
// Sentences (lower case, no full stop):
//   "{code} is not a dictionary code", "{language} is not a language",
//   "the {name} download does not match its checksum; it was not installed",
//   "the {name} download is not a zip: {why}", "the {name} download has no {file}",
//   "the {name} download has no licence file", "{file} in the {name} download is too large",
//   "the {name} download holds {entry}, which is not part of a dictionary pack",
//   "index.aff is not UTF-8", "index.dic is not UTF-8",
//   "the {name} dictionary does not load: {why}", "the {code} dictionary is not installed: {why}",
//   "the spelling folder {path} belongs to another user", and the system's descriptions.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest.hpp"

namespace quelt::spell {

inline constexpr std::uint64_t kPackFileLimit = 67108864;  // 64 MiB a file

struct PackTexts {
  std::string affix;
  std::string words;
};

std::vector<std::string> installed_codes(const std::filesystem::path& store);
std::filesystem::path pack_dir(const std::filesystem::path& store, std::string_view code);
[[nodiscard]] std::expected<PackTexts, std::string> read_pack(const std::filesystem::path& store, std::string_view code);
std::optional<std::string> pack_licence_text(const std::filesystem::path& store, std::string_view code);
std::optional<std::string> pack_display_name(const std::filesystem::path& store, std::string_view code);
std::uint64_t pack_size(const std::filesystem::path& store, std::string_view code);
[[nodiscard]] std::expected<void, std::string> install_pack(const std::filesystem::path& store, const ManifestEntry& entry,
                                              std::string_view bytes);
[[nodiscard]] std::expected<void, std::string> remove_pack(const std::filesystem::path& store, std::string_view code);
std::string sha256_hex(std::string_view bytes);
std::vector<std::string> read_personal_words(const std::filesystem::path& store, std::string_view language);
[[nodiscard]] std::expected<void, std::string> append_personal_word(const std::filesystem::path& store, std::string_view language,
                                                      std::string_view word);

// Text split at line feeds (a CR before the LF dropped), each line trimmed of Unicode
// white space, empty lines skipped.
std::vector<std::string> trimmed_lines(std::string_view text);
// Unicode White_Space trimmed from both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);
bool contains_white_space(std::string_view text);
bool is_utf8(std::string_view text);

}  // namespace quelt::spell

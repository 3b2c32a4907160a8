// The system's fonts for the page: listed for the Font box, resolved to one installed face
// whose whole file the page may read, and cut to the fixed repertoire for embedding.
//
// fontconfig finds the font files, FreeType reads their names, weights, styles and tables,
// and the CSS matching over exact family names is ours (not fontconfig's substitutions).
// A generic family stands for fontconfig's first installed family for it. Subsets are made
// by hb-subset and read back with FreeType before a byte goes to the page.
//
// Fonts from documents and from the page are untrusted: every table of the directory is
// checked to lie inside the file before a parser sees it, and no file or data URL larger
// than 48 MiB is read.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/command.hpp"
#include "src/poison.hpp"

namespace tavlen {

inline constexpr std::uint64_t kLargestFont = 48u * 1048576u;   // a font file or its data URL's bytes
inline constexpr std::size_t kMostCodepoints = 4096;
inline constexpr std::string_view kRepertoireId = "quelt-latin-1";

// ---------------------------------------------------------------- the font file itself

struct SfntTable {
  std::string tag;  // four characters, as written ("CFF ")
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// The table directory of face `index`, every table checked to lie inside the bytes.
// Errors: "the file is not a font", "face {i} of {n}", "the font's table directory runs
// past the end of the file", "the font's {tag} table is not inside the file", ...
[[nodiscard]] std::expected<std::vector<SfntTable>, std::string> sfnt_tables(std::string_view bytes, std::uint32_t index);
bool has_table(const std::vector<SfntTable>& tables, std::string_view tag);

// "data:" + mime + ";base64," + standard base64.
std::string font_data_url(std::string_view mime, std::string_view bytes);
// Errors: "The font is not a data URL", "The font is not a base64 data URL",
// "The font data is not valid base64: {why}", "The font is larger than 48 MiB".
[[nodiscard]] std::expected<std::string, std::string> decode_font_data_url(std::string_view text);

// ---------------------------------------------------------------- subsetting

struct FontSubset {
  std::string dataUrl;
  bool extended = false;
};

// The repertoire's code points, read from the compiled-in "/font-repertoire.json".
std::vector<std::uint32_t> read_repertoire();
// The seventeen tables every subset leaves out, in their order.
const std::vector<std::string>& intended_loss();
[[nodiscard]] std::expected<FontSubset, std::string> subset_face(std::string_view bytes, std::uint32_t face_index,
                                                   const std::vector<std::uint32_t>& codepoints);
std::string font_subset_json(const FontSubset& subset);

// ---------------------------------------------------------------- the system's fonts

struct SystemFace {
  std::vector<std::string> families;  // the first is the face's main name
  std::uint16_t weight = 400;
  std::uint16_t width = 5;  // OS/2 width class, 5 is normal
  int style = 0;            // 0 normal, 1 italic, 2 oblique
  std::uint32_t index = 0;
  std::filesystem::path file;
};

struct FontDatabase {
  std::vector<SystemFace> faces;
  std::map<std::string, std::string> generic;  // "serif" -> an installed family
  bool available = true;                       // false: the system's font list could not be read
};

// The family a CSS generic stands for: the usual default ("Times New Roman" for serif, "Arial",
// "Comic Sans MS", "Impact", "Courier New") when a face carries it, else the system's own choice.
std::string generic_default(const FontDatabase& db, std::string_view generic, std::string system_choice);

// Every face fontconfig lists (FONTCONFIG_FILE is honoured), read with FreeType.
FontDatabase load_font_database();
std::vector<std::string> list_font_families(const FontDatabase& db);
// The face the CSS matching picks for the families, weight and italic, or nullptr.
const SystemFace* match_face(const FontDatabase& db, const std::vector<std::string>& families, std::uint16_t weight,
                             bool italic);

struct ResolvedFace {
  std::string bytes;  // the whole file
  std::uint32_t index = 0;
};

struct FontLibrary {
  PoisonMutex<std::optional<FontDatabase>> database;
  PoisonMutex<std::map<std::string, ResolvedFace>> resolved;
};

void register_font_commands();
void install_font_services(Services& services);

}  // namespace tavlen

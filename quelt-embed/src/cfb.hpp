// Compound files held in memory, read only, and the check that keeps macros and
// packaged files out of the embedded objects a chart carries.
//
// Every offset, chain and size is checked before bytes are taken; every failure is
// silent (no message), and the object check turns failures into Unreadable.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelt::embed {

inline constexpr std::string_view kCfbSignature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

using Clsid = std::array<std::uint8_t, 16>;

struct CfbEntry {
  std::string name;  // UTF-8
  std::uint64_t size = 0;
  std::uint32_t start = 0;
  std::uint8_t type = 0;  // 1 storage, 2 stream, 5 root; others as read
};

struct CfbFile {
  std::string_view bytes;  // must outlive the file
  std::uint32_t sector_size = 512;
  std::uint32_t mini_sector_size = 64;
  std::uint64_t sector_bound = 1;
  std::uint32_t mini_cutoff = 4096;
  std::vector<std::uint32_t> fat;
  std::vector<std::uint32_t> mini_fat;
  std::vector<CfbEntry> entries;
  Clsid root_clsid{};
};

enum class EmbeddedVerdict { Macros, Package, Unreadable, Clean };

std::optional<CfbFile> read_cfb(std::string_view bytes);
std::optional<std::vector<std::uint32_t>> follow_sector_chain(const CfbFile& file,
                                                              const std::vector<std::uint32_t>& table,
                                                              std::uint32_t start);
std::optional<std::string> read_cfb_stream(const CfbFile& file, std::string_view name, std::uint64_t limit);
std::optional<Clsid> cfb_root_clsid(std::string_view bytes);

EmbeddedVerdict check_embedded_object(std::string_view content_type, std::string_view bytes,
                                      std::uint64_t max_zip_entries);

// The user type and the string after the clipboard format of a CompObj stream.
std::optional<std::pair<std::string, std::string>> parse_comp_obj(std::string_view bytes);
bool comp_obj_names_package(std::string_view first, std::string_view second);

// The class text, braces and upper case: "{00020820-0000-0000-C000-000000000046}".
std::string clsid_text(const Clsid& id);

}  // namespace quelt::embed

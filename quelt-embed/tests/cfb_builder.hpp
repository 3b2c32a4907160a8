// Compound files built at test time: a root with streams (512-byte sectors), small
// streams in the mini stream, and offsets the tests use to damage them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quelt-embed/src/cfb.hpp"

namespace quelt::test {

// Only items of type 2 get their data stored. For another type, such as the 1 the tests use for a
// storage, the data is ignored and the entry gets size 0 and start END.
struct CfbItem {
  std::string name;  // ASCII (and control characters)
  std::string data;
  std::uint8_t type = 2;
};

struct CfbSpec {
  embed::Clsid root_clsid{};
  std::vector<CfbItem> items;
  std::uint32_t cutoff = 4096;
  bool fat_list_in_difat_sector = false;  // FAT sector numbers in a DIFAT sector, not the header
};

struct BuiltCfb {
  std::string bytes;
  std::size_t dir_at = 0;         // offset of directory entry 0 (the root)
  std::size_t fat_at = 0;         // offset of the first FAT sector
  std::size_t difat_at = 0;       // offset of the DIFAT sector, when there is one
  std::vector<std::uint32_t> starts;  // each item's first (mini) sector
};

// Writes the low `width` bytes of v, lowest byte first, over bytes that must already exist, since
// s is not grown. put(b, 28, 0xFFFE, 2) stores FE and then FF.
inline void put(std::string& s, std::size_t at, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Counts sectors first so that the buffer is sized once, then hands out sector numbers in file
// order: FAT, DIFAT, directory, mini FAT, mini stream, large streams. Sector n begins at byte (n +
// 1) * 512, because the header takes the first 512 bytes. The counts and the later chain calls
// have to agree.
inline BuiltCfb build_cfb(const CfbSpec& spec) {
  constexpr std::uint32_t S = 512, END = 0xFFFFFFFE, FREE = 0xFFFFFFFF;
  auto ceil_div = [](std::size_t a, std::size_t b) { return (a + b - 1) / b; };
  std::size_t minis = 0, big = 0;
  for (const auto& it : spec.items) {
    if (it.type != 2) continue;
    if (it.data.size() < spec.cutoff) minis += ceil_div(it.data.size(), 64);
    else big += ceil_div(it.data.size(), S);
  }
  const std::size_t mini_stream_sectors = ceil_div(minis * 64, S);
  const std::size_t mini_fat_sectors = ceil_div(minis * 4, S);
  const std::size_t dir_sectors = ceil_div(spec.items.size() + 1, 4);
  const std::size_t difat_sectors = spec.fat_list_in_difat_sector ? 1 : 0;
  const std::size_t rest = difat_sectors + dir_sectors + mini_fat_sectors + mini_stream_sectors + big;
  // The FAT lists its own sectors too, so the count grows until its entries cover nfat + rest:
  // with rest = 127 one sector of 128 entries is enough, with rest = 128 it takes two.
  std::size_t nfat = 1;
  while (nfat * (S / 4) < nfat + rest) ++nfat;
  const std::size_t total = nfat + rest;

  std::vector<std::uint32_t> fat(nfat * (S / 4), FREE);
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < nfat; ++i) fat[next++] = 0xFFFFFFFD;
  std::uint32_t difat_sector = END;
  if (difat_sectors) { difat_sector = next; fat[next++] = 0xFFFFFFFC; }
  // Takes `count` consecutive sectors and links each to the next. With next = 5 and count = 3 it
  // sets fat[5] = 6, fat[6] = 7, fat[7] = END and returns 5. A count of 0 takes nothing and
  // returns END.
  auto chain = [&](std::size_t count) -> std::uint32_t {
    if (count == 0) return END;
    std::uint32_t first = next;
    for (std::size_t i = 0; i < count; ++i, ++next) fat[next] = i + 1 < count ? next + 1 : END;
    return first;
  };
  const std::uint32_t dir_start = chain(dir_sectors);
  const std::uint32_t mini_fat_start = chain(mini_fat_sectors);
  const std::uint32_t mini_stream_start = chain(mini_stream_sectors);

  BuiltCfb out;
  out.bytes.assign((total + 1) * S, '\0');
  std::string& b = out.bytes;
  std::vector<std::uint32_t> mini_fat(mini_fat_sectors * (S / 4), FREE);
  std::uint32_t next_mini = 0;
  for (const auto& it : spec.items) {
    if (it.type != 2) { out.starts.push_back(END); continue; }
    if (it.data.size() < spec.cutoff) {
      std::size_t count = ceil_div(it.data.size(), 64);
      std::uint32_t first = count ? next_mini : END;
      for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t m = next_mini++;
        mini_fat[m] = i + 1 < count ? m + 1 : END;
        std::size_t at = (mini_stream_start + 1) * S + 64 * m;  // the mini stream is contiguous
        // Replaces exactly as many bytes as it brings, so nothing behind it shifts: 100 bytes go
        // in as 64 and then 36.
        b.replace(at, std::min<std::size_t>(64, it.data.size() - 64 * i), it.data.substr(64 * i, 64));
      }
      out.starts.push_back(first);
    } else {
      std::size_t count = ceil_div(it.data.size(), S);
      std::uint32_t first = chain(count);
      b.replace((first + 1) * S, it.data.size(), it.data);
      out.starts.push_back(first);
    }
  }

  b.replace(0, 8, embed::kCfbSignature);
  put(b, 24, 0x3E, 2);
  put(b, 26, 3, 2);
  put(b, 28, 0xFFFE, 2);
  // The shifts have to agree with the sizes used above: 1 << 9 = 512 for sectors, 1 << 6 = 64 for
  // mini sectors.
  put(b, 30, 9, 2);
  put(b, 32, 6, 2);
  put(b, 44, nfat, 4);
  put(b, 48, dir_start, 4);
  put(b, 56, spec.cutoff, 4);
  put(b, 60, mini_fat_start, 4);
  put(b, 64, mini_fat_sectors, 4);
  put(b, 68, difat_sector, 4);
  put(b, 72, difat_sectors, 4);
  for (int i = 0; i < 109; ++i) put(b, 76 + 4 * i, FREE, 4);
  if (difat_sectors) {
    std::size_t at = (difat_sector + 1) * S;
    out.difat_at = at;
    for (std::size_t i = 0; i < S / 4; ++i) put(b, at + 4 * i, FREE, 4);
    for (std::size_t i = 0; i < nfat; ++i) put(b, at + 4 * i, i, 4);
    // The last slot names the next DIFAT sector, so 127 slots are left for FAT sectors.
    put(b, at + S - 4, END, 4);
  } else {
    for (std::size_t i = 0; i < nfat; ++i) put(b, 76 + 4 * i, i, 4);
  }
  out.fat_at = S;
  for (std::size_t i = 0; i < fat.size(); ++i) put(b, S + 4 * i, fat[i], 4);
  for (std::size_t i = 0; i < mini_fat.size(); ++i) put(b, (mini_fat_start + 1) * S + 4 * i, mini_fat[i], 4);

  out.dir_at = (dir_start + 1) * S;
  // Names are cut to 31 characters. The length field counts bytes with the terminator, so "Small"
  // gives 2 * (5 + 1) = 12.
  auto entry = [&](std::size_t index, const std::string& name, std::uint8_t type, std::uint32_t start,
                   std::uint64_t size, std::uint32_t child, std::uint32_t right) {
    std::size_t at = out.dir_at + 128 * index;
    for (std::size_t i = 0; i < name.size() && i < 31; ++i) put(b, at + 2 * i, static_cast<unsigned char>(name[i]), 2);
    put(b, at + 64, 2 * (std::min<std::size_t>(name.size(), 31) + 1), 2);
    b[at + 66] = static_cast<char>(type);
    b[at + 67] = 1;  // black
    put(b, at + 68, FREE, 4);
    put(b, at + 72, right, 4);
    put(b, at + 76, child, 4);
    put(b, at + 116, start, 4);
    put(b, at + 120, size, 8);
  };
  for (std::size_t i = (spec.items.size() + 1); i < dir_sectors * 4; ++i) {
    std::size_t at = out.dir_at + 128 * i;
    put(b, at + 68, FREE, 4);
    put(b, at + 72, FREE, 4);
    put(b, at + 76, FREE, 4);
  }
  entry(0, "Root Entry", 5, minis ? mini_stream_start : END, minis * 64, spec.items.empty() ? FREE : 1, FREE);
  for (int k = 0; k < 16; ++k) b[out.dir_at + 80 + k] = static_cast<char>(spec.root_clsid[k]);
  for (std::size_t i = 0; i < spec.items.size(); ++i) {
    const auto& it = spec.items[i];
    // Items hang in one line of right siblings, in the order given: with three items the root's
    // child is 1, entry 1 points to 2, 2 to 3, and 3 to FREE.
    entry(i + 1, it.name, it.type, out.starts[i], it.type == 2 ? it.data.size() : 0, FREE,
          i + 1 < spec.items.size() ? i + 2 : FREE);
  }
  return out;
}

}  // namespace quelt::test

/*
 * Reads compound files from memory and judges embedded objects by what they contain. read_cfb
 * checks the header, gathers the FAT, then follows chains through it to fill the directory entries
 * and the mini FAT; read_cfb_stream later uses those tables to collect the bytes of one stream.
 * check_embedded_object picks the compound-file or the zip path by the leading bytes, and the
 * first telling sign decides the verdict. Sector numbers come from the input, so each is
 * range-checked before use and each chain has a length limit.
 */
#include "cfb.hpp"

#include <algorithm>
#include <cstdio>

#include "quelt-container/src/zip.hpp"
#include "quelt-container/src/zip_end.hpp"

namespace quelt::embed {
namespace {

// Values from here up are markers, not sector numbers; meeting one ends a chain.
constexpr std::uint32_t kFirstSpecial = 0xFFFFFFFAu;
bool special(std::uint32_t n) { return n >= kFirstSpecial; }

// Little-endian: bytes FE FF give FFFE. There is no bounds check, so callers must know that both
// bytes exist. The unsigned casts stop bytes of 80 and above from being sign-extended.
std::uint16_t u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t u32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}
std::uint64_t u64(std::string_view b, std::size_t at) {
  return static_cast<std::uint64_t>(u32(b, at)) | static_cast<std::uint64_t>(u32(b, at + 4)) << 32;
}

// Offset of sector n, or none when it lies at or beyond the end of the bytes.
std::optional<std::uint64_t> sector_offset(const CfbFile& f, std::uint32_t n) {
  // The header fills the place of one sector, so with 512-byte sectors, sector 0 starts at 512 and
  // sector 2 at 1536. Only the start is checked; a sector may still run past the end, and callers
  // must clamp or refuse it.
  std::uint64_t off = (static_cast<std::uint64_t>(n) + 1) * f.sector_size;
  if (off >= f.bytes.size()) return std::nullopt;
  return off;
}

// Appends the whole 4-byte values of sector n that the bytes hold.
bool append_table_sector(const CfbFile& f, std::uint32_t n, std::vector<std::uint32_t>& out) {
  auto off = sector_offset(f, n);
  if (!off) return false;
  // A last sector cut short still gives its whole values: 510 bytes hold 127.
  std::uint64_t end = std::min<std::uint64_t>(*off + f.sector_size, f.bytes.size());
  for (std::uint64_t at = *off; at + 4 <= end; at += 4) out.push_back(u32(f.bytes, at));
  return true;
}

void put_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The name is UTF-16 in a 64-byte field, followed by its length in bytes with the closing zero
// counted: a length of 22 means 10 units. Clamping to 64 keeps the reads inside the field.
std::string entry_name(std::string_view b, std::size_t at) {
  std::size_t len = std::min<std::size_t>(u16(b, at + 64), 64);
  std::string out;
  if (len < 2) return out;
  std::size_t units = (len - 2) / 2;
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t c = u16(b, at + 2 * i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
      std::uint32_t d = u16(b, at + 2 * (i + 1));
      if (d >= 0xDC00 && d <= 0xDFFF) {
        // D83D DE00 gives 10000 + F400 + 200 = 1F600, in hex.
        put_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00));
        ++i;
        continue;
      }
    }
    // Half a surrogate pair has no UTF-8 form, so it becomes U+FFFD.
    put_utf8(out, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
  }
  return out;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}
// Only ASCII letters are folded; other UTF-8 bytes must match exactly.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// A negative type matches any entry. The list is flat, so a stream inside a nested storage is
// found too, and the first match in directory order wins. The pointer lasts only as long as
// f.entries is unchanged.
const CfbEntry* find_entry(const CfbFile& f, std::string_view name, int type) {
  for (const auto& e : f.entries)
    if ((type < 0 || e.type == type) && same_name(e.name, name)) return &e;
  return nullptr;
}

// Byte values are taken as code points up to the first zero, so E9 becomes C3 A9.
std::string latin1_field(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\0') break;
    put_utf8(out, static_cast<unsigned char>(c));
  }
  return out;
}

constexpr Clsid kPackageClass{0x0C, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

}  // namespace

std::optional<CfbFile> read_cfb(std::string_view bytes) {
  const std::uint64_t L = bytes.size();
  // The size test comes first because the fixed header offsets below reach up to byte 512. The
  // signature is not tested here; cfb_root_clsid and check_embedded_object do that before calling.
  if (L < 512 || u16(bytes, 28) != 0xFFFE) return std::nullopt;
  const std::uint16_t shift = u16(bytes, 30), mini_shift = u16(bytes, 32);
  if (!((shift == 9 || shift == 12) && mini_shift == 6)) return std::nullopt;
  CfbFile f;
  f.bytes = bytes;
  f.sector_size = 1u << shift;
  f.mini_sector_size = 64;
  // Upper bound on the sectors after the header, with one added for a partial sector: 2048 bytes
  // at 512 give 4. Files shorter than one sector are handled apart, as the subtraction would wrap.
  f.sector_bound = L < f.sector_size ? 1 : (L - f.sector_size) / f.sector_size + 1;
  f.mini_cutoff = u32(bytes, 56);
  const std::uint32_t fat_count = u32(bytes, 44);
  if (fat_count > f.sector_bound) return std::nullopt;

  std::vector<std::uint32_t> fat_sectors;
  // The header itself lists up to 109 FAT sectors, from byte 76 to its end at 512.
  for (int i = 0; i < 109; ++i) {
    std::uint32_t n = u32(bytes, 76 + 4 * i);
    if (!special(n)) fat_sectors.push_back(n);
  }
  std::uint32_t difat = u32(bytes, 68);
  std::uint64_t visited = 0;
  while (fat_sectors.size() < fat_count && !special(difat)) {
    // Counting visits ends a DIFAT chain that loops back on itself.
    if (++visited > f.sector_bound) return std::nullopt;
    auto off = sector_offset(f, difat);
    // A DIFAT sector cut short by the end of the bytes fails the read.
    if (!off || *off + f.sector_size > L) return std::nullopt;
    // The last value of a DIFAT sector is the number of the next one, so a 512-byte sector lists
    // 127 FAT sectors, not 128.
    for (std::uint32_t i = 0; i + 1 < f.sector_size / 4; ++i) {
      std::uint32_t n = u32(bytes, *off + 4 * i);
      if (!special(n)) fat_sectors.push_back(n);
    }
    difat = u32(bytes, *off + f.sector_size - 4);
  }
  if (fat_sectors.size() > fat_count) fat_sectors.resize(fat_count);

  // Order matters: a value's position in f.fat is the sector number it speaks for.
  for (std::uint32_t n : fat_sectors)
    if (!append_table_sector(f, n, f.fat)) return std::nullopt;

  auto dir_chain = follow_sector_chain(f, f.fat, u32(bytes, 48));
  if (!dir_chain) return std::nullopt;
  bool have_root = false;
  for (std::uint32_t n : *dir_chain) {
    auto off = sector_offset(f, n);
    if (!off) return std::nullopt;
    // Directory entries take 128 bytes, so 4 fit in a 512-byte sector and 32 in one of 4096.
    for (std::uint32_t i = 0; i < f.sector_size / 128; ++i) {
      std::uint64_t at = *off + 128ull * i;
      if (at + 128 > L) break;
      std::uint8_t type = static_cast<std::uint8_t>(bytes[at + 66]);
      if (type == 0) continue;
      CfbEntry e;
      e.name = entry_name(bytes, at);
      e.type = type;
      e.start = u32(bytes, at + 116);
      e.size = u64(bytes, at + 120);
      // With 512-byte sectors only the low half of the size counts; the upper half may hold
      // leftovers.
      if (f.sector_size == 512) e.size &= 0xFFFFFFFFull;
      // The first root sets the class, and later ones are merely listed. read_cfb_stream also
      // takes the first, so both agree on the root.
      if (type == 5 && !have_root) {
        have_root = true;
        for (int k = 0; k < 16; ++k) f.root_clsid[k] = static_cast<std::uint8_t>(bytes[at + 80 + k]);
      }
      f.entries.push_back(std::move(e));
    }
  }
  if (!have_root) return std::nullopt;

  std::uint32_t mini_fat_start = u32(bytes, 60);
  // A marker here means there is no mini FAT, which is allowed.
  if (!special(mini_fat_start)) {
    auto chain = follow_sector_chain(f, f.fat, mini_fat_start);
    if (!chain) return std::nullopt;
    for (std::uint32_t n : *chain)
      if (!append_table_sector(f, n, f.mini_fat)) return std::nullopt;
  }
  return f;
}

std::optional<std::vector<std::uint32_t>> follow_sector_chain(const CfbFile& file,
                                                              const std::vector<std::uint32_t>& table,
                                                              std::uint32_t start) {
  // Counts the 64-byte units the file could hold, which suits FAT and mini FAT chains alike: 4
  // sectors of 512 give 32. A longer chain must repeat itself.
  const std::uint64_t limit = file.sector_bound * (file.sector_size / 64);
  std::vector<std::uint32_t> chain;
  for (std::uint32_t n = start; !special(n); n = table[n]) {
    if (chain.size() >= limit) return std::nullopt;
    chain.push_back(n);
    // Has to come before the loop step, which reads table[n]. A start that is already a marker
    // gives an empty chain, not a failure.
    if (n >= table.size()) return std::nullopt;
  }
  return chain;
}

std::optional<std::string> read_cfb_stream(const CfbFile& file, std::string_view name, std::uint64_t limit) {
  const CfbEntry* e = find_entry(file, name, 2);
  // The declared size is held against the limit before anything is collected.
  if (!e || e->size > limit) return std::nullopt;
  const std::uint64_t size = e->size;
  const std::uint64_t L = file.bytes.size();
  std::string out;
  // Small streams live in 64-byte pieces inside the root's own stream, so two chains are needed:
  // the mini FAT orders the pieces, and the root's FAT chain tells where they lie.
  if (size < file.mini_cutoff) {
    const CfbEntry* root = nullptr;
    for (const auto& r : file.entries)
      if (r.type == 5) { root = &r; break; }
    if (!root) return std::nullopt;
    auto root_chain = follow_sector_chain(file, file.fat, root->start);
    auto chain = root_chain ? follow_sector_chain(file, file.mini_fat, e->start) : std::nullopt;
    if (!chain) return std::nullopt;
    const std::uint32_t k = file.sector_size / 64;
    for (std::uint32_t m : *chain) {
      if (out.size() >= size) break;
      // With 512-byte sectors k is 8, so piece 19 lies in the root chain's sector at index 2, 192
      // bytes in.
      std::uint64_t idx = m / k;
      if (idx >= root_chain->size()) return std::nullopt;
      auto off = sector_offset(file, (*root_chain)[idx]);
      if (!off) return std::nullopt;
      std::uint64_t held = std::min<std::uint64_t>(file.sector_size, L - *off);
      std::uint64_t within = 64ull * (m % k);
      if (within + 64 > held) return std::nullopt;
      out.append(file.bytes.substr(*off + within, 64));
    }
  } else {
    auto chain = follow_sector_chain(file, file.fat, e->start);
    if (!chain) return std::nullopt;
    for (std::uint32_t n : *chain) {
      if (out.size() >= size) break;
      auto off = sector_offset(file, n);
      if (!off) return std::nullopt;
      out.append(file.bytes.substr(*off, std::min<std::uint64_t>(file.sector_size, L - *off)));
    }
  }
  // A chain that ends early fails the read. Otherwise the padding goes: a size of 100 collects two
  // pieces, 128 bytes, and is cut back to 100.
  if (out.size() < size) return std::nullopt;
  out.resize(size);
  return out;
}

std::optional<Clsid> cfb_root_clsid(std::string_view bytes) {
  if (bytes.size() < 8 || bytes.substr(0, 8) != kCfbSignature) return std::nullopt;
  auto f = read_cfb(bytes);
  if (!f) return std::nullopt;
  return f->root_clsid;
}

std::optional<std::pair<std::string, std::string>> parse_comp_obj(std::string_view b) {
  const std::uint64_t L = b.size();
  if (L < 32) return std::nullopt;
  // Lengths are widened to 64 bits so that the sums below cannot wrap.
  const std::uint64_t a = u32(b, 28);
  if (L < 32 + a) return std::nullopt;
  std::string user = latin1_field(b.substr(32, a));
  if (L < a + 36) return std::nullopt;
  const std::uint32_t marker = u32(b, 32 + a);
  // The marker decides where the second string starts: right after it for 0, four bytes later for
  // the two top values, else past as many bytes as it says. With a = 5 and a marker of 6, next is
  // 47.
  std::uint64_t next;
  if (marker == 0) {
    next = a + 36;
  } else if (marker == 0xFFFFFFFEu || marker == 0xFFFFFFFFu) {
    next = a + 40;
  } else {
    next = a + 36 + marker;
    if (L < next) return std::nullopt;
  }
  // Ending here is fine and gives an empty second string, but one to three leftover bytes cannot
  // hold a length and fail.
  if (next >= L) return std::make_pair(user, std::string());
  if (L - next < 4) return std::nullopt;
  const std::uint64_t blen = u32(b, next);
  if (L - next - 4 < blen) return std::nullopt;
  return std::make_pair(user, latin1_field(b.substr(next + 4, blen)));
}

// Only the start counts, after trimming and ignoring case: " Package" matches, "My Package" does
// not.
bool comp_obj_names_package(std::string_view first, std::string_view second) {
  auto names = [](std::string_view s) {
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return lowered(s).starts_with("package");
  };
  return names(first) || names(second);
}

EmbeddedVerdict check_embedded_object(std::string_view content_type, std::string_view bytes,
                                      std::uint64_t max_zip_entries) {
  if (lowered(content_type).find("macroenabled") != std::string::npos) return EmbeddedVerdict::Macros;
  const std::uint64_t L = bytes.size();
  if (L >= 8 && bytes.substr(0, 8) == kCfbSignature) {
    auto f = read_cfb(bytes);
    if (!f) return EmbeddedVerdict::Unreadable;
    if (f->root_clsid == kPackageClass) return EmbeddedVerdict::Package;
    // The type is not asked for, so a storage or a stream of either name is enough.
    for (const auto& e : f->entries)
      if (same_name(e.name, "macros") || same_name(e.name, "_VBA_PROJECT_CUR")) return EmbeddedVerdict::Macros;
    for (std::string_view book : {std::string_view("Workbook"), std::string_view("Book")}) {
      if (!find_entry(*f, book, 2)) continue;
      auto s = read_cfb_stream(*f, book, L);
      if (!s) return EmbeddedVerdict::Unreadable;
      std::size_t at = 0;
      // Walks records of a 2-byte type, a 2-byte length and the data. The subtraction cannot wrap,
      // since a record running past the end stops the walk first, and each step moves at least 4
      // bytes.
      while (s->size() - at >= 4) {
        std::uint16_t type = u16(*s, at), len = u16(*s, at + 2);
        if (at + 4 + len > s->size()) break;
        if (type == 0x0085 && len >= 6) {
          auto sheet = static_cast<unsigned char>((*s)[at + 4 + 5]);
          if (sheet == 1 || sheet == 6) return EmbeddedVerdict::Macros;
        }
        // Ends the walk at once, so only sheet records before this one can still give Macros.
        if (type == 0x002F) return EmbeddedVerdict::Unreadable;
        at += 4 + len;
      }
    }
    if (find_entry(*f, "\x01Ole10Native", 2)) {
      // The literal is split because C is a hex digit and would otherwise be read as part of the
      // escape. If this stream cannot be read, the object counts as a package.
      auto comp = read_cfb_stream(*f, "\x01" "CompObj", 65536);
      if (!comp) return EmbeddedVerdict::Package;
      auto names = parse_comp_obj(*comp);
      if (!names || f->root_clsid == Clsid{} || comp_obj_names_package(names->first, names->second))
        return EmbeddedVerdict::Package;
      return EmbeddedVerdict::Clean;
    }
    return EmbeddedVerdict::Clean;
  }
  if (L < 4) return EmbeddedVerdict::Clean;
  if (bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
    if (!container::check_zip_end(bytes)) return EmbeddedVerdict::Unreadable;
    auto zip = container::ZipArchive::open_bytes(bytes);
    if (!zip) return EmbeddedVerdict::Unreadable;
    // Checked before the loop, so the caller's limit also bounds the work done on names.
    if (zip->entry_count() > max_zip_entries) return EmbeddedVerdict::Unreadable;
    for (std::uint64_t i = 0; i < zip->entry_count(); ++i) {
      auto info = zip->entry(i);
      if (!info) return EmbeddedVerdict::Unreadable;
      // Lowered first because the comparisons are exact: word/vbaProject.bin has to match.
      std::string n = lowered(info->name);
      if (n.ends_with("vbaproject.bin") || n.ends_with("vbadata.xml") || n.find("/activex/") != std::string::npos ||
          n.find("macrosheet") != std::string::npos)
        return EmbeddedVerdict::Macros;
    }
    return EmbeddedVerdict::Clean;
  }
  return EmbeddedVerdict::Clean;
}

// The first three groups are stored little-endian and so are printed reversed, while the rest keep
// their order: 20 08 02 00 prints as 00020820. The text takes 38 characters and a closing zero,
// which fits the buffer of 40.
std::string clsid_text(const Clsid& id) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id[3], id[2],
                id[1], id[0], id[5], id[4], id[7], id[6], id[8], id[9], id[10], id[11], id[12], id[13], id[14], id[15]);
  return buf;
}

}  // namespace quelt::embed

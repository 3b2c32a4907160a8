/*
 * Builds compound files and zips in memory and checks the reader, the CompObj parser and the
 * verdict on embedded objects against them. The reader tests start from the file of two_streams(),
 * overwrite chosen fields with put at the offsets BuiltCfb reports, and read the result. The
 * verdict tests work one level up: small helpers compose workbook records, CompObj bytes and zip
 * names, which cfb_of and zip_of wrap into a container. Cases sit in tables whose text is printed
 * when a row fails.
 */
#include <gtest/gtest.h>

#include "cfb_builder.hpp"
#include "quelt-container/src/zip.hpp"

namespace quelt::embed {
namespace {

using test::build_cfb;
using test::BuiltCfb;
using test::CfbSpec;
using test::put;

// The bytes step by 7 and repeat after 256, so neighbouring 64-byte pieces differ and a stream
// joined from the wrong mini sectors shows up in a comparison.
std::string filled(std::size_t n, char seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7);
  return s;
}

// Bytes as they lie in the file: the first three fields are little-endian, so 20 08 02 00 reads as
// 00020820 in the text form.
constexpr Clsid kExcel97{0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr Clsid kPackage{0x0C, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Small and Large lie on either side of the 4096-byte cutoff, and Package needs a second mini
// sector that is only partly filled. Tests count on the order: the items are directory entries 1,
// 2 and 3.
CfbSpec two_streams() {
  CfbSpec s;
  s.root_clsid = kExcel97;
  s.items = {{"Small", filled(4095, 'a')}, {"Large", filled(4096, 'b')}, {"Package", filled(100, 'c')}};
  return s;
}

// Damage done to a well-formed file and whether it still reads.
struct ReadCase {
  const char* what;
  std::function<void(BuiltCfb&)> damage;
  bool reads;
};

TEST(CfbRead, HeaderChecksAndDamage) {
  // The header offsets damaged here are 28 for the byte order, 30 and 32 for the shifts, 44 for
  // the number of FAT sectors, 48 for the directory start and 76 for the first FAT sector listed.
  const ReadCase cases[] = {
      {"untouched", [](BuiltCfb&) {}, true},
      {"511 bytes", [](BuiltCfb& f) { f.bytes.resize(511); }, false},
      {"byte order FEFF", [](BuiltCfb& f) { put(f.bytes, 28, 0xFEFF, 2); }, false},
      {"shifts 12 and 7", [](BuiltCfb& f) { put(f.bytes, 30, 12, 2); put(f.bytes, 32, 7, 2); }, false},
      {"more FAT sectors than the file holds", [](BuiltCfb& f) { put(f.bytes, 44, 1000, 4); }, false},
      {"FAT sector beyond the end", [](BuiltCfb& f) { put(f.bytes, 76, 500, 4); }, false},
      {"directory chain loops", [](BuiltCfb& f) {
         // Undoes (n + 1) * 512: the directory is at byte 1024, so its sector is 1024 / 512 - 1 =
         // 1. Its FAT entry is then made to point to itself.
         std::uint32_t dir = (f.dir_at / 512) - 1;
         put(f.bytes, f.fat_at + 4 * dir, dir, 4);
       }, false},
      {"directory start beyond the FAT", [](BuiltCfb& f) { put(f.bytes, 48, 0x00FFFFFF, 4); }, false},
      {"no root entry", [](BuiltCfb& f) { f.bytes[f.dir_at + 66] = 1; }, false},
  };
  for (const auto& c : cases) {
    // A fresh file for each row, so that damage does not add up.
    BuiltCfb f = build_cfb(two_streams());
    c.damage(f);
    EXPECT_EQ(read_cfb(f.bytes).has_value(), c.reads) << c.what;
  }
}

TEST(CfbRead, StreamsThroughMiniStreamAndFat) {
  const CfbSpec spec = two_streams();
  const BuiltCfb f = build_cfb(spec);
  auto file = read_cfb(f.bytes);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->root_clsid, kExcel97);
  EXPECT_EQ(clsid_text(file->root_clsid), "{00020820-0000-0000-C000-000000000046}");
  ASSERT_EQ(file->entries.size(), 4u);
  EXPECT_EQ(file->entries[0].name, "Root Entry");
  struct { const char* name; std::uint64_t limit; std::optional<std::string> want; } cases[] = {
      {"Small", 1 << 20, spec.items[0].data},    // 4095 bytes: mini stream
      {"Large", 1 << 20, spec.items[1].data},    // 4096 bytes: FAT
      {"package", 1 << 20, spec.items[2].data},  // case of ASCII letters ignored
      {"Package", 99, std::nullopt},             // over the limit
      {"Missing", 1 << 20, std::nullopt},
      {"Root Entry", 1 << 20, std::nullopt},     // not a stream
  };
  for (const auto& c : cases) EXPECT_EQ(read_cfb_stream(*file, c.name, c.limit), c.want) << c.name;
}

TEST(CfbRead, DirectoryEntryFields) {
  BuiltCfb f = build_cfb(two_streams());
  // Name lengths 0, 1 and 200; a stream size with high bits set.
  put(f.bytes, f.dir_at + 128 * 1 + 64, 0, 2);
  // The length counts bytes with the two-byte terminator, so 0 and 1 both leave no character.
  put(f.bytes, f.dir_at + 128 * 2 + 64, 1, 2);
  // Fills all 32 units of the name field, leaving no terminator; together with the length of 200
  // the name still has to end after 31 characters.
  for (int i = 0; i < 32; ++i) put(f.bytes, f.dir_at + 128 * 3 + 2 * i, 'x', 2);
  put(f.bytes, f.dir_at + 128 * 3 + 64, 200, 2);
  // Offset 124 is the upper half of the 8-byte size at 120. Taken in full, the size would be 7 *
  // 2^32 + 100.
  put(f.bytes, f.dir_at + 128 * 3 + 124, 7, 4);
  auto file = read_cfb(f.bytes);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->entries[1].name, "");
  EXPECT_EQ(file->entries[2].name, "");
  EXPECT_EQ(file->entries[3].name, std::string(31, 'x'));
  EXPECT_EQ(file->entries[3].size, 100u);  // low 32 bits with 512-byte sectors
}

TEST(CfbRead, Utf16NamesWithLoneSurrogates) {
  BuiltCfb f = build_cfb(two_streams());
  const std::size_t at = f.dir_at + 128;
  put(f.bytes, at, 0xD800, 2);      // lone high
  put(f.bytes, at + 2, 'A', 2);
  put(f.bytes, at + 4, 0xD83D, 2);  // a pair
  put(f.bytes, at + 6, 0xDE00, 2);
  put(f.bytes, at + 8, 0xDC00, 2);  // lone low
  // Five units and a terminator: 2 * (5 + 1) = 12.
  put(f.bytes, at + 64, 12, 2);
  auto file = read_cfb(f.bytes);
  ASSERT_TRUE(file);
  // Each lone half becomes U+FFFD and the pair D83D DE00 becomes U+1F600. The literal is split
  // because A is a hex digit and would be read as part of the escape before it.
  EXPECT_EQ(file->entries[1].name, "\xEF\xBF\xBD" "A" "\xF0\x9F\x98\x80" "\xEF\xBF\xBD");
}

TEST(CfbRead, DifatSectorWalk) {
  CfbSpec spec = two_streams();
  spec.fat_list_in_difat_sector = true;
  BuiltCfb f = build_cfb(spec);
  auto file = read_cfb(f.bytes);
  ASSERT_TRUE(file);
  EXPECT_EQ(read_cfb_stream(*file, "Large", 1 << 20), spec.items[1].data);

  BuiltCfb looped = build_cfb(spec);  // an empty DIFAT sector that names itself as the next one
  for (int i = 0; i < 127; ++i) put(looped.bytes, looped.difat_at + 4 * i, 0xFFFFFFFF, 4);
  // Slot 127 at offset 508 names the next DIFAT sector. With the other slots free, no FAT sector
  // is gathered on the way round, so reaching the expected number cannot end the walk.
  put(looped.bytes, looped.difat_at + 508, looped.difat_at / 512 - 1, 4);
  EXPECT_FALSE(read_cfb(looped.bytes));
  BuiltCfb cut = build_cfb(spec);      // a DIFAT sector that begins inside the bytes but runs past them
  // size / 512 - 2 is the number of the last sector, as the header takes one block and numbers
  // start at 0. Once 100 bytes are cut off, only 412 of its 512 remain.
  put(cut.bytes, 68, cut.bytes.size() / 512 - 2, 4);
  cut.bytes.resize(cut.bytes.size() - 100);
  EXPECT_FALSE(read_cfb(cut.bytes));
}

TEST(CfbRead, ChainLimitEndsLoops) {
  BuiltCfb f = build_cfb(two_streams());
  auto file = read_cfb(f.bytes);
  ASSERT_TRUE(file);
  // Sector 0 leads to 1 and 1 back to 0. The table is passed in, so the chains here need no
  // damaged file.
  std::vector<std::uint32_t> loop = {1, 0};
  EXPECT_FALSE(follow_sector_chain(*file, loop, 0));
  // Starting at the end mark is an empty chain and not a failure.
  EXPECT_EQ(follow_sector_chain(*file, loop, 0xFFFFFFFE), std::vector<std::uint32_t>{});
  std::vector<std::uint32_t> outside = {5};
  EXPECT_FALSE(follow_sector_chain(*file, outside, 0));
  EXPECT_EQ(cfb_root_clsid(f.bytes), kExcel97);
  EXPECT_EQ(cfb_root_clsid(f.bytes.substr(0, 7)), std::nullopt);
  EXPECT_EQ(cfb_root_clsid("PK\x03\x04 not a compound file"), std::nullopt);
}

// A workbook record: two bytes of type, two bytes of data length, then the data, which must be
// shorter than 65536 bytes.
std::string record(std::uint16_t type, std::string data) {
  std::string r(4, '\0');
  put(r, 0, type, 2);
  put(r, 2, data.size(), 2);
  return r + data;
}
// The kind is byte 5 of the data; the table below uses 0 for a plain sheet, 1 for a macro sheet
// and 6 for a module. The explicit length of 5 is needed because a literal's zeros would otherwise
// end the string at once.
std::string sheet(std::uint8_t kind) { return record(0x0085, std::string("\0\0\0\0\0", 5) + char(kind) + "\x04name"); }

// After 28 header bytes each text has a 4-byte length that includes its closing zero: "Sheet" is
// stored as 6, five letters and a zero.
std::string comp_obj(std::string user, std::string second) {
  std::string s(28, '\0');
  std::string n(4, '\0');
  put(n, 0, user.size() + 1, 4);
  s += n + user + '\0';
  s += std::string(4, '\0');  // no clipboard format
  put(n, 0, second.size() + 1, 4);
  return s + n + second + '\0';
}

// Every entry holds the single byte x, so only the names can lead to a different verdict.
std::string zip_of(std::vector<std::string> names) {
  std::vector<container::ZipEntrySource> entries;
  for (auto& n : names) {
    container::ZipEntrySource e;
    e.name = n;
    e.size = 1;
    e.fill = [](std::string& out) -> std::expected<void, std::string> { out = "x"; return {}; };
    entries.push_back(std::move(e));
  }
  return *container::write_zip_bytes(entries);
}

std::string cfb_of(Clsid id, std::vector<test::CfbItem> items) {
  CfbSpec s;
  s.root_clsid = id;
  s.items = std::move(items);
  return build_cfb(s).bytes;
}

TEST(EmbeddedCheck, Verdicts) {
  using V = EmbeddedVerdict;
  const std::string ole = "application/vnd.openxmlformats-officedocument.oleObject";
  std::vector<std::string> many;
  for (int i = 0; i < 2001; ++i) many.push_back("x/" + std::to_string(i));
  // The middle record announces 20 data bytes but brings 6. A walk by declared lengths takes the
  // first 14 of the 15 bytes of sheet(1) as the rest of its data, and the single byte left over is
  // too short for a record header.
  std::string cut_workbook = sheet(0) + record(0x0085, std::string(20, '\0')).substr(0, 10) + sheet(1);
  // Names are written in mixed case on purpose of the check: MACROS and xl/ActiveX have to be
  // found as well. "\x01" stands apart from "CompObj" because C is a hex digit.
  struct { const char* what; std::string type; std::string bytes; V want; } cases[] = {
      {"macro-enabled type, any case", "application/vnd.ms-excel.sheet.MacroEnabled.12", "anything", V::Macros},
      {"three bytes", ole, "abc", V::Clean},
      {"neither compound file nor zip", ole, "hello world", V::Clean},
      {"damaged compound file", ole, cfb_of(kExcel97, {}).substr(0, 600), V::Unreadable},
      {"clean workbook", ole, cfb_of(kExcel97, {{"Workbook", sheet(0)}}), V::Clean},
      {"package class, even with a workbook", ole, cfb_of(kPackage, {{"Workbook", sheet(0)}}), V::Package},
      {"macros storage", ole, cfb_of(kExcel97, {{"MACROS", "", 1}}), V::Macros},
      {"vba project stream", ole, cfb_of(kExcel97, {{"_vba_project_cur", "x"}}), V::Macros},
      {"macro sheet", ole, cfb_of(kExcel97, {{"Workbook", sheet(0) + sheet(1)}}), V::Macros},
      {"module sheet in Book", ole, cfb_of(kExcel97, {{"Book", sheet(6)}}), V::Macros},
      {"encrypted workbook", ole, cfb_of(kExcel97, {{"Workbook", record(0x002F, "xx")}}), V::Unreadable},
      {"walk stops at a record cut short", ole, cfb_of(kExcel97, {{"Workbook", cut_workbook}}), V::Clean},
      {"Ole10Native without CompObj", ole, cfb_of(kExcel97, {{"\x01Ole10Native", "x"}}), V::Package},
      {"Ole10Native, CompObj names a package", ole,
       cfb_of(kExcel97, {{"\x01Ole10Native", "x"}, {"\x01" "CompObj", comp_obj("  Package ", "x")}}), V::Package},
      {"Ole10Native, zero class", ole,
       cfb_of(Clsid{}, {{"\x01Ole10Native", "x"}, {"\x01" "CompObj", comp_obj("Sheet", "Biff8")}}), V::Package},
      {"Ole10Native, CompObj of a sheet", ole,
       cfb_of(kExcel97, {{"\x01Ole10Native", "x"}, {"\x01" "CompObj", comp_obj("Sheet", "Biff8")}}), V::Clean},
      {"zip with a vba project", ole, zip_of({"xl/vbaProject.BIN"}), V::Macros},
      {"zip with vba data", ole, zip_of({"word/VBAData.xml"}), V::Macros},
      {"zip with activex", ole, zip_of({"xl/ActiveX/a.xml"}), V::Macros},
      {"zip with a macro sheet", ole, zip_of({"xl/MacroSheets/sheet1.xml"}), V::Macros},
      {"clean zip", ole, zip_of({"xl/workbook.xml"}), V::Clean},
      {"zip over the entry limit", ole, zip_of(many), V::Unreadable},
      {"zip cut short", ole, zip_of({"xl/workbook.xml"}).substr(0, 40), V::Unreadable},
  };
  // The last argument is the entry limit, which the 2001 names in `many` exceed by one.
  for (const auto& c : cases) EXPECT_EQ(check_embedded_object(c.type, c.bytes, 2000), c.want) << c.what;
}

TEST(EmbeddedCheck, CompObjFields) {
  // A CompObj needs at least 28 header bytes and one 4-byte length, so 31 bytes are one too few.
  // In the row with FF the length says 255 with nothing behind it.
  struct { const char* what; std::string bytes; std::optional<std::pair<std::string, std::string>> want; } cases[] = {
      {"plain", comp_obj("Microsoft Excel", "Biff8"), std::make_pair("Microsoft Excel", "Biff8")},
      {"short", std::string(31, '\0'), std::nullopt},
      {"user type past the end", std::string(28, '\0') + std::string("\xFF\0\0\0", 4), std::nullopt},
      {"nothing after the marker", std::string(28, '\0') + std::string(8, '\0'), std::make_pair("", "")},
      {"latin-1 up to a zero", comp_obj("Gr\xFC\xDF", "a") , std::make_pair("Gr\xC3\xBC\xC3\x9F", "a")},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_comp_obj(c.bytes), c.want) << c.what;
  EXPECT_TRUE(comp_obj_names_package("\t PACKAGER Shell Object", ""));
  EXPECT_TRUE(comp_obj_names_package("Sheet", "package"));
  // The word has to come first, after blanks at most; letter case does not matter.
  EXPECT_FALSE(comp_obj_names_package("My package", "Biff8"));
}

}  // namespace
}  // namespace quelt::embed

/*
 * Rewrites a TrueType font held as one byte string: its advance widths are multiplied by a factor,
 * and its family can be renamed. Both operations walk the table directory, check what they need
 * before the first write, and return a reason or an empty string, so a refused face is left
 * unchanged. They share the big-endian helpers and the checksum routine. main renames first,
 * because the appended name table changes the whole-file sum that scale_advances settles last.
 */
#include "face_widths.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace tavlen::tools {
namespace {

// Both bytes go through unsigned char: where char is signed, a byte of 0x80 or more would
// otherwise extend its sign over the high half. The caller checks that at + 1 is inside the
// string.
uint16_t u16(const std::string& s, size_t at) {
  return static_cast<uint16_t>((static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]));
}
uint32_t u32(const std::string& s, size_t at) { return (static_cast<uint32_t>(u16(s, at)) << 16) | u16(s, at + 2); }
void put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v >> 8);
  s[at + 1] = static_cast<char>(v & 0xff);
}
void put32(std::string& s, size_t at, uint32_t v) {
  put16(s, at, static_cast<uint16_t>(v >> 16));
  put16(s, at + 2, static_cast<uint16_t>(v & 0xffff));
}
// The sfnt checksum: big-endian words, the last one padded with zeros.
uint32_t checksum(const std::string& s, size_t at, size_t len) {
  uint32_t sum = 0;
  for (size_t i = 0; i < len; i += 4) {
    uint32_t w = 0;
    // Bytes past len count as zero without being read: 01 02 03 04 05 gives 0x01020304 +
    // 0x05000000 = 0x06020304. The sum wraps modulo 2^32, as the format expects.
    for (size_t k = 0; k < 4; ++k) w = (w << 8) | (i + k < len ? static_cast<unsigned char>(s[at + i + k]) : 0u);
    sum += w;
  }
  return sum;
}

// One directory entry: record is the position of the entry itself, offset and length describe the
// table. Entries start at byte 12, so a record of 0 means the table was not found.
struct Table {
  size_t record = 0, offset = 0, length = 0;
};

// The bytes a name record holds for `text` (ASCII): UTF-16BE on the Unicode and Windows
// platforms, single bytes on the Mac's.
std::string encoded(const std::string& text, uint16_t platform) {
  if (platform == 1) return text;
  std::string out;
  for (char c : text) { out += '\0'; out += c; }
  return out;
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  // The search resumes after the inserted text, so a new name that contains the old one, such as
  // "Liberation Mono Consolas" for "Liberation Mono", is not matched again without end.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

}  // namespace

std::string rename_family(std::string& face, const std::string& from, const std::string& to) {
  if (face.size() < 12) return "not an sfnt file";
  const size_t tables = u16(face, 4);
  // The directory is a 12-byte header and 16 bytes per table: tag, checksum, offset, length, four
  // bytes each.
  if (12 + tables * 16 > face.size()) return "the table directory is cut short";
  size_t record = 0, offset = 0, length = 0;
  for (size_t i = 0; i < tables; ++i) {
    const size_t rec = 12 + i * 16;
    if (face.compare(rec, 4, "name") != 0) continue;
    record = rec, offset = u32(face, rec + 8), length = u32(face, rec + 12);
  }
  // The offset is tested before it is subtracted, so the unsigned difference cannot wrap. Six
  // bytes is the name table's own header: format, record count, start of the strings.
  if (!record || offset > face.size() || length > face.size() - offset || length < 6) return "the face has no name table";
  const std::string name = face.substr(offset, length);
  const size_t count = u16(name, 2), storage = u16(name, 4);
  if (6 + count * 12 > name.size() || storage > name.size()) return "the name table is cut short";
  // PostScript names hold no spaces, so for id 6 both names are compared and written without them.
  auto squeeze = [](std::string s) { std::erase(s, ' '); return s; };
  std::string records, strings;
  for (size_t i = 0; i < count; ++i) {
    const size_t r = 6 + i * 12;
    const uint16_t platform = u16(name, r), id = u16(name, r + 6);
    const size_t len = u16(name, r + 8), at = storage + u16(name, r + 10);
    if (at > name.size() || len > name.size() - at) return "a name lies outside its table";
    std::string text = name.substr(at, len);
    // Family, full, PostScript and typographic family names: none may be an installed face's.
    if (id == 1 || id == 4 || id == 16) text = replaced(text, encoded(from, platform), encoded(to, platform));
    if (id == 6) text = replaced(text, encoded(squeeze(from), platform), encoded(squeeze(to), platform));
    // Lengths and string offsets are 16-bit fields in a name record. The offset is the size of
    // strings before this text is added.
    if (text.size() > 0xffff || strings.size() > 0xffff) return "the names grow too long";
    // Platform, encoding, language and name id are kept; only length and offset are new. Every
    // record gets its own copy of its text, even if several shared one before.
    std::string rec = name.substr(r, 8);
    rec += static_cast<char>(text.size() >> 8); rec += static_cast<char>(text.size() & 0xff);
    rec += static_cast<char>(strings.size() >> 8); rec += static_cast<char>(strings.size() & 0xff);
    records += rec;
    strings += text;
  }
  std::string table = name.substr(0, 4);
  // Strings begin right after the records: two records put them at 6 + 24 = 30. Format and count
  // are carried over, as no record is added or dropped.
  const size_t start = 6 + records.size();
  table += static_cast<char>(start >> 8); table += static_cast<char>(start & 0xff);
  table += records + strings;
  // The new table goes at the end of the file; the old one stays unreferenced.
  while (face.size() % 4) face += '\0';
  const size_t moved = face.size();
  face += table;
  while (face.size() % 4) face += '\0';
  // The directory entry is pointed at the new table. Its length leaves out the padding, which is
  // zero and so does not alter the checksum.
  put32(face, record + 4, checksum(face, moved, table.size()));
  put32(face, record + 8, static_cast<uint32_t>(moved));
  put32(face, record + 12, static_cast<uint32_t>(table.size()));
  return {};
}

std::string scale_advances(std::string& face, double factor) {
  // Written as a negated range so that NaN is refused too, as is the 0 that strtod gives for text
  // that is no number.
  if (!(factor > 0.5 && factor < 2.0)) return "the factor is out of range";
  if (face.size() < 12) return "not an sfnt file";
  const uint32_t version = u32(face, 0);
  if (version != 0x00010000u && version != 0x74727565u /* 'true' */) return "not a TrueType face";
  const size_t tables = u16(face, 4);
  if (12 + tables * 16 > face.size()) return "the table directory is cut short";
  Table head, hhea, hmtx, os2;
  for (size_t i = 0; i < tables; ++i) {
    const size_t rec = 12 + i * 16;
    const std::string tag = face.substr(rec, 4);
    Table t{rec, u32(face, rec + 8), u32(face, rec + 12)};
    if (t.offset > face.size() || t.length > face.size() - t.offset) return "table " + tag + " lies outside the file";
    if (tag == "head") head = t;
    else if (tag == "hhea") hhea = t;
    else if (tag == "hmtx") hmtx = t;
    else if (tag == "OS/2") os2 = t;
  }
  if (!head.record || head.length < 12 || !hhea.record || hhea.length < 36 || !hmtx.record) return "the face has no horizontal metrics";
  // Glyphs beyond this count have no advance of their own and take the last one listed, so scaling
  // the listed ones covers them all.
  const size_t metrics = u16(face, hhea.offset + 34);
  if (metrics * 4 > hmtx.length) return "hmtx is shorter than hhea says";
  // Rounds to the nearest unit, halves away from zero: 1229 * 0.918 = 1128.2 becomes 1128, and 1 *
  // 1.5 becomes 2.
  const auto scaled = [factor](uint16_t v) { return static_cast<uint16_t>(std::lround(v * factor)); };
  uint16_t widest = 0;
  for (size_t g = 0; g < metrics; ++g) {
    const uint16_t a = scaled(u16(face, hmtx.offset + g * 4));
    // Each entry is four bytes, the advance and then the left side bearing, which is left as it
    // is.
    put16(face, hmtx.offset + g * 4, a);
    if (a > widest) widest = a;
  }
  put16(face, hhea.offset + 10, widest);  // advanceWidthMax
  if (os2.record && os2.length >= 4) put16(face, os2.offset + 2, scaled(u16(face, os2.offset + 2)));  // xAvgCharWidth
  for (const Table* t : {&hhea, &hmtx, &os2})
    if (t->record) put32(face, t->record + 4, checksum(face, t->offset, t->length));
  // The order matters here. The adjustment field in head must be zero while head's checksum and
  // then the whole file are summed; the table checksums must already be in place, since the
  // directory is part of that sum. The final value brings the file's total to 0xB1B0AFBA.
  put32(face, head.offset + 8, 0);
  put32(face, head.record + 4, checksum(face, head.offset, head.length));
  put32(face, head.offset + 8, 0xB1B0AFBAu - checksum(face, 0, face.size()));
  return {};
}

}  // namespace tavlen::tools

#ifndef TAVLEN_FACE_WIDTHS_NO_MAIN
int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    std::cerr << "usage: face_widths IN.ttf OUT.ttf FACTOR [FAMILY NEW-FAMILY]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::cerr << "face_widths: cannot read " << argv[1] << "\n";
    return 1;
  }
  if (argc == 6) {
    if (auto why = tavlen::tools::rename_family(face, argv[4], argv[5]); !why.empty()) {
      std::cerr << "face_widths: " << argv[1] << ": " << why << "\n";
      return 1;
    }
  }
  if (auto why = tavlen::tools::scale_advances(face, std::strtod(argv[3], nullptr)); !why.empty()) {
    std::cerr << "face_widths: " << argv[1] << ": " << why << "\n";
    return 1;
  }
  // The output is opened only after both steps have succeeded, so a refused face does not truncate
  // an existing file.
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(face.data(), static_cast<std::streamsize>(face.size()));
  if (!out) {
    std::cerr << "face_widths: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
#endif

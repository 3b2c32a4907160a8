#include "face_widths.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

namespace tavlen::tools {
namespace {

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
    for (size_t k = 0; k < 4; ++k) w = (w << 8) | (i + k < len ? static_cast<unsigned char>(s[at + i + k]) : 0u);
    sum += w;
  }
  return sum;
}

struct Table {
  size_t record = 0, offset = 0, length = 0;
};

}  // namespace

std::string scale_advances(std::string& face, double factor) {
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
  const size_t metrics = u16(face, hhea.offset + 34);
  if (metrics * 4 > hmtx.length) return "hmtx is shorter than hhea says";
  const auto scaled = [factor](uint16_t v) { return static_cast<uint16_t>(std::lround(v * factor)); };
  uint16_t widest = 0;
  for (size_t g = 0; g < metrics; ++g) {
    const uint16_t a = scaled(u16(face, hmtx.offset + g * 4));
    put16(face, hmtx.offset + g * 4, a);
    if (a > widest) widest = a;
  }
  put16(face, hhea.offset + 10, widest);  // advanceWidthMax
  if (os2.record && os2.length >= 4) put16(face, os2.offset + 2, scaled(u16(face, os2.offset + 2)));  // xAvgCharWidth
  for (const Table* t : {&hhea, &hmtx, &os2})
    if (t->record) put32(face, t->record + 4, checksum(face, t->offset, t->length));
  put32(face, head.offset + 8, 0);
  put32(face, head.record + 4, checksum(face, head.offset, head.length));
  put32(face, head.offset + 8, 0xB1B0AFBAu - checksum(face, 0, face.size()));
  return {};
}

}  // namespace tavlen::tools

#ifndef TAVLEN_FACE_WIDTHS_NO_MAIN
int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: face_widths IN.ttf OUT.ttf FACTOR\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::cerr << "face_widths: cannot read " << argv[1] << "\n";
    return 1;
  }
  if (auto why = tavlen::tools::scale_advances(face, std::strtod(argv[3], nullptr)); !why.empty()) {
    std::cerr << "face_widths: " << argv[1] << ": " << why << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(face.data(), static_cast<std::streamsize>(face.size()));
  if (!out) {
    std::cerr << "face_widths: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
#endif

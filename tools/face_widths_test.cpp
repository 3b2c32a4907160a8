/*
 * Checks the scaling and renaming of fonts on small faces built in memory and, where it is
 * installed, on a real Liberation Mono. The readers and the checksum are written again here, as
 * the tool's own are local to its source file, so results are judged by a second calculation.
 * tiny_face lays out head, hhea and hmtx in that order, and the tests rely on it when they find a
 * table by its place in the directory.
 */
#include "face_widths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>
#include <fstream>
#include <iterator>

namespace {

uint16_t u16(const std::string& s, size_t at) {
  return static_cast<uint16_t>((static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]));
}
uint32_t u32(const std::string& s, size_t at) { return (static_cast<uint32_t>(u16(s, at)) << 16) | u16(s, at + 2); }
// Unlike the tool's helpers of the same name, these append to the string instead of overwriting at
// a position.
void put16(std::string& s, uint16_t v) { s += static_cast<char>(v >> 8); s += static_cast<char>(v & 0xff); }
void put32(std::string& s, uint32_t v) { put16(s, static_cast<uint16_t>(v >> 16)); put16(s, static_cast<uint16_t>(v & 0xffff)); }

uint32_t sum(const std::string& s, size_t at, size_t len) {
  uint32_t t = 0;
  for (size_t i = 0; i < len; i += 4) {
    uint32_t w = 0;
    for (size_t k = 0; k < 4; ++k) w = (w << 8) | (i + k < len ? static_cast<unsigned char>(s[at + i + k]) : 0u);
    t += w;
  }
  return t;
}

// A face of three glyphs with head, hhea and hmtx: enough for the metrics to be read.
std::string tiny_face(const std::vector<uint16_t>& advances) {
  std::string head(54, '\0'), hhea(36, '\0'), hmtx;
  hhea[34] = static_cast<char>(advances.size() >> 8);
  hhea[35] = static_cast<char>(advances.size() & 0xff);
  for (uint16_t a : advances) { put16(hmtx, a); put16(hmtx, 10); }
  std::string out;
  // After the version come the table count and the three search fields the format derives from it:
  // for 3 tables the largest power of two is 2, so 2 * 16 = 32, log2 is 1, and 48 - 32 = 16.
  put32(out, 0x00010000u); put16(out, 3); put16(out, 32); put16(out, 1); put16(out, 16);
  size_t offset = 12 + 3 * 16;
  std::string body;
  for (auto [tag, data] : {std::pair<const char*, std::string*>{"head", &head}, {"hhea", &hhea}, {"hmtx", &hmtx}}) {
    // Checksums start as zero, so correct ones after scaling must come from scale_advances. Tables
    // follow the 60-byte directory: head at 60, padded from 54 to 56 bytes, hhea at 116, hmtx at
    // 152.
    out += tag; put32(out, 0); put32(out, static_cast<uint32_t>(offset + body.size())); put32(out, static_cast<uint32_t>(data->size()));
    body += *data;
    while (body.size() % 4) body += '\0';
  }
  return out + body;
}

TEST(FaceWidths, ScalesEveryAdvanceAndKeepsTheChecksumsRight) {
  // The cases cover widening with a zero advance, narrowing with rounding down (1128.2 to 1128),
  // and a half that rounds up (1.5 to 2).
  struct Case { std::vector<uint16_t> advances; double factor; std::vector<uint16_t> want; };
  for (const Case& c : {Case{{1000, 500, 0}, 1.05, {1050, 525, 0}},
                        Case{{1229, 1229, 1229}, 0.918, {1128, 1128, 1128}},
                        Case{{1}, 1.5, {2}}}) {
    std::string face = tiny_face(c.advances);
    ASSERT_EQ(tavlen::tools::scale_advances(face, c.factor), "");
    const size_t hmtx = u32(face, 12 + 2 * 16 + 8), hhea = u32(face, 12 + 16 + 8);
    uint16_t widest = 0;
    for (size_t g = 0; g < c.want.size(); ++g) {
      EXPECT_EQ(u16(face, hmtx + g * 4), c.want[g]) << g;
      EXPECT_EQ(u16(face, hmtx + g * 4 + 2), 10) << "the side bearing stays";
      widest = std::max(widest, c.want[g]);
    }
    EXPECT_EQ(u16(face, hhea + 10), widest);
    EXPECT_EQ(sum(face, 0, face.size()), 0xB1B0AFBAu) << "the whole file sums to the sfnt magic";
    for (size_t i = 0; i < 3; ++i) {
      const size_t rec = 12 + i * 16;
      std::string t = face.substr(u32(face, rec + 8), u32(face, rec + 12));
      // head's checksum is defined with its adjustment field at zero, so the field is cleared in
      // this copy before summing.
      if (face.compare(rec, 4, "head") == 0) { t[8] = t[9] = t[10] = t[11] = 0; }
      EXPECT_EQ(u32(face, rec + 4), sum(t, 0, t.size())) << face.substr(rec, 4);
    }
  }
}

TEST(FaceWidths, RefusesWhatItCannotRead) {
  std::string good = tiny_face({1000, 500});
  // Forty bytes pass the header check but end inside the 60-byte directory.
  std::string cut = good.substr(0, 40);
  std::string otf = good; otf.replace(0, 4, "OTTO");
  // Only the low byte of the count changes, from 2 to 9: nine metrics need 36 bytes, and hmtx
  // holds 8.
  std::string few = good; few[u32(good, 12 + 16 + 8) + 35] = 9;  // hhea claims more metrics than hmtx holds
  struct Case { std::string face; double factor; };
  // Each case is copied, because scale_advances takes the face by a reference it may write to.
  for (Case c : {Case{"", 1.0}, Case{cut, 1.0}, Case{otf, 1.0}, Case{few, 1.0}, Case{good, 0.0}, Case{good, 7.0}}) {
    EXPECT_NE(tavlen::tools::scale_advances(c.face, c.factor), "");
  }
}

// The Windows names (UTF-16BE, ASCII only here) of one name id.
std::vector<std::string> names(const std::string& face, uint16_t id) {
  std::vector<std::string> out;
  for (size_t i = 0; i < u16(face, 4); ++i) {
    const size_t rec = 12 + i * 16;
    if (face.compare(rec, 4, "name") != 0) continue;
    const size_t t = u32(face, rec + 8), count = u16(face, t + 2), storage = t + u16(face, t + 4);
    for (size_t r = t + 6; r < t + 6 + count * 12; r += 12) {
      if (u16(face, r) != 3 || u16(face, r + 6) != id) continue;
      std::string text;
      // Each character is two bytes with a zero high byte, so the + 1 picks the low one.
      for (size_t k = 0; k < u16(face, r + 8); k += 2) text += face[storage + u16(face, r + 10) + k + 1];
      out.push_back(text);
    }
  }
  return out;
}

TEST(FaceWidths, AnInstalledFaceStaysValidUnderANameOfItsOwn) {
  std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf", std::ios::binary);
  if (!in) GTEST_SKIP() << "Liberation Mono is not installed";
  std::string face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The new name begins with the old one, which also tests that a replacement is not replaced
  // again. Scaling has to follow, as it sets the whole-file sum checked below.
  ASSERT_EQ(tavlen::tools::rename_family(face, "Liberation Mono", "Liberation Mono Consolas"), "");
  ASSERT_EQ(tavlen::tools::scale_advances(face, 0.918), "");
  EXPECT_EQ(sum(face, 0, face.size()), 0xB1B0AFBAu);
  // Id 6 is the PostScript name, without spaces; id 2 is the style, which renaming must leave
  // alone.
  for (auto [id, want] : {std::pair<uint16_t, std::string>{1, "Liberation Mono Consolas"}, {4, "Liberation Mono Consolas Bold"},
                          {6, "LiberationMonoConsolas-Bold"}, {2, "Bold"}}) {
    const auto got = names(face, id);
    // Without this, a face that lost its names would pass, as the loop below would compare
    // nothing.
    ASSERT_FALSE(got.empty()) << id;
    for (const auto& n : got) EXPECT_EQ(n, want) << id;
  }
  std::string none = tiny_face({1000});
  EXPECT_NE(tavlen::tools::rename_family(none, "A", "B"), "") << "a face with no names";
}

}  // namespace

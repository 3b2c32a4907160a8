/*
 * Exercises check_zip_end on bytes in memory and check_zip_end_of_file on an open descriptor,
 * covering both the archives that pass and the exact words of a refusal. The helpers take a sound
 * archive from make_zip and overwrite fields of its end record or directory headers, or join
 * further bytes to it. Tables pair such an input with its expected reason, and the loops put the
 * shared prefix in front before comparing. Helpers built on end_of need the end record to be the
 * last 22 bytes, so comments and trailing bytes have to be added after any patching.
 */
#include "zip_end.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "test_files.hpp"
#include "test_zip.hpp"

using namespace quelt::container;
using namespace quelt::test;

namespace {

const std::string kTrailing =
    "the file has extra data after its end and may be damaged; try getting it again from where it came from";

const std::string kCutShort = "its end is missing, so it may have been cut short";

std::string base_zip() { return make_zip({entry("a.txt", "hello", true), entry("b.xml", std::string(300, 'x'))}); }

// The last two bytes of a comment-free end record are its comment length, so they are set before
// the comment is appended. Two bytes hold at most 65535, the longest comment used below.
std::string with_comment(std::string zip, const std::string& comment) {
  put_le(zip, zip.size() - 2, comment.size(), 2);
  return zip + comment;
}

// The same archive with a Zip64 end record and locator in front of its end record.
struct Zip64Parts {
  // size_field leaves out the 4-byte signature and the 8-byte size field itself: the record is 56
  // bytes long, so 56 - 12 = 44.
  std::uint64_t size_field = 44, disk = 0, dir_disk = 0, entries, dir_size, dir_offset, locator_offset, disks = 1;
};
// Defaults describe a sound archive, and adjust runs after they are filled in, so a case can
// change one with += or -= as well as replace it.
std::string as_zip64(const std::string& zip, void (*adjust)(Zip64Parts&) = nullptr) {
  End e = end_of(zip);
  // The Zip64 record takes the place of the old end record, which is why the locator points to
  // e.at.
  Zip64Parts p{44, 0, 0, e.entries, e.dir_size, e.dir_offset, e.at, 1};
  if (adjust) adjust(p);
  std::string out = zip.substr(0, e.at);
  out += std::string("PK\x06\x06", 4) + le(p.size_field, 8) + le(45, 2) + le(45, 2) + le(p.disk, 4) + le(p.dir_disk, 4) +
         le(p.entries, 8) + le(p.entries, 8) + le(p.dir_size, 8) + le(p.dir_offset, 8);
  out += std::string("PK\x06\x07", 4) + le(0, 4) + le(p.locator_offset, 8) + le(p.disks, 4);
  // All-ones counts, size and offset send the reader to the Zip64 record for the real values. The
  // closing zero is the comment length, so the file still ends with its end record.
  out += std::string("PK\x05\x06", 4) + le(0, 2) + le(0, 2) + le(0xFFFF, 2) + le(0xFFFF, 2) + le(0xFFFFFFFF, 4) +
         le(0xFFFFFFFF, 4) + le(0, 2);
  return out;
}

// `field` is an offset inside the end record, such as 16 for the directory offset. The length of
// the archive does not change, so calls can be nested.
std::string patched(std::string zip, std::size_t field, std::uint64_t value, int width) {
  put_le(zip, end_of(zip).at + field, value, width);
  return zip;
}

// The entry is stored, not compressed, so the signatures stay visible in the raw bytes. The
// archive's own end record adds one: 127 extra make 128 in all.
std::string with_signatures(int extra) {
  std::string data;
  for (int i = 0; i < extra; ++i) data += std::string("PK\x05\x06", 4) + "...........";
  return make_zip({entry("data.bin", data, true)});
}

struct EndCase {
  const char* what;
  std::string bytes;
  std::string reason;  // empty: passes
};

}  // namespace

TEST(ZipEnd, EveryShapeGetsItsReason) {
  const std::string zip = base_zip();
  const End e = end_of(zip);
  const std::string empty_zip = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  // The comment is itself a complete end record. The first record reaches the end of the file
  // through its 22-byte comment, the second through a comment length of zero, so both are
  // plausible.
  std::string second_end = with_comment(zip, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  // Values sit right at the limits. A directory offset of e.at plus the unchanged size runs past
  // the end record. With offset 0 and a size one byte short, neither the offset nor counting back
  // from the end record reaches a directory header. The 20-byte locator after 10 zeros leaves no
  // room for a 56-byte Zip64 record; after 60 zeros there is room but no signature. A Zip64 size
  // of 45 ends one byte inside the locator, and an offset of ~0 - 10 plus the directory size wraps
  // past 64 bits.
  const EndCase cases[] = {
      {"21 bytes", std::string("PK\x03\x04", 4) + std::string(17, '\0'), "the file is too short"},
      {"empty archive of 22 bytes", empty_zip, ""},
      {"the longest comment", with_comment(zip, std::string(65535, 'c')), ""},
      {"no end record", std::string("PK\x03\x04", 4) + std::string(5000, 'z'), kCutShort},
      {"truncated in the end record", zip.substr(0, zip.size() - 5), kCutShort},
      {"a comment that hides a second end record", second_end, "two end-of-directory records both end the file"},
      {"100 bytes of trailing data", zip + std::string(100, '\0'), ""},
      {"64 KiB of trailing data", zip + std::string(65536, '\0'), kTrailing},
      {"trailing data and a wrong directory", patched(zip, 16, e.at, 4) + std::string(100, '\0'), kTrailing},
      {"bytes before the archive", std::string(100, '#') + zip, ""},
      {"all-ones entry count without Zip64", patched(patched(zip, 8, 0xFFFF, 2), 10, 0xFFFF, 2),
       "its end record asks for a Zip64 record that is not there"},
      {"on disk 1", patched(zip, 4, 1, 2), "it is split over several disks"},
      {"directory on disk 1", patched(zip, 6, 1, 2), "it is split over several disks"},
      {"entries on this disk differ", patched(zip, 8, 1, 2), "it is split over several disks"},
      {"directory past the end record", patched(zip, 16, e.at, 4), "its directory runs past its end record"},
      {"directory not where it says", patched(patched(zip, 16, 0, 4), 12, e.dir_size - 1, 4),
       "its end record does not lead to a directory"},
      {"128 end signatures", with_signatures(127), ""},
      {"129 end signatures", with_signatures(128), "it holds more than 128 end-of-directory records"},
      {"Zip64", as_zip64(zip), ""},
      {"Zip64 with the locator's offset wrong, found before the locator",
       as_zip64(zip, [](Zip64Parts& p) { p.locator_offset = 3; }), ""},
      {"Zip64 locator on two disks", as_zip64(zip, [](Zip64Parts& p) { p.disks = 2; }), "it is split over several disks"},
      {"Zip64 record that cannot fit",
       std::string(10, '\0') + std::string("PK\x06\x07", 4) + std::string(16, '\0') + empty_zip,
       "its Zip64 record does not fit"},
      {"Zip64 locator leading nowhere",
       std::string(60, '\0') + std::string("PK\x06\x07", 4) + std::string(16, '\0') + empty_zip,
       "its Zip64 locator does not lead to a Zip64 record"},
      {"Zip64 record size below 44", as_zip64(zip, [](Zip64Parts& p) { p.size_field = 43; }),
       "its Zip64 record has a size that does not fit"},
      {"Zip64 record size past the locator", as_zip64(zip, [](Zip64Parts& p) { p.size_field = 45; }),
       "its Zip64 record has a size that does not fit"},
      {"Zip64 record on disk 1", as_zip64(zip, [](Zip64Parts& p) { p.disk = 1; }), "it is split over several disks"},
      {"Zip64 directory that overflows", as_zip64(zip, [](Zip64Parts& p) { p.dir_offset = ~0ull - 10; }),
       "its directory does not fit"},
      {"Zip64 directory past the record", as_zip64(zip, [](Zip64Parts& p) { p.dir_offset += 100; }),
       "its directory runs past the Zip64 record"},
      {"Zip64 record leading to no directory",
       as_zip64(zip, [](Zip64Parts& p) { p.dir_offset = 0; p.dir_size -= 1; }),
       "its Zip64 record does not lead to a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = check_zip_end(c.bytes);
    if (c.reason.empty()) {
      // The message after << is evaluated only when the expectation fails, so error() is not read
      // from a result that holds a value.
      EXPECT_TRUE(r.has_value()) << r.error();
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), "not a readable zip package: " + c.reason);
    }
  }
}

// A file that is not a ZIP at all is refused with what it is, read from its first bytes,
// the same from a file on disk as from bytes in memory.
TEST(ZipEnd, AFileThatIsNoZipIsSaidForWhatItIs) {
  std::string random;
  // A fixed, nonzero seed gives the same bytes on each run; from zero the shifts and xors would
  // yield nothing but zeros.
  std::uint32_t x = 2463534242u;
  for (int i = 0; i < 4096; ++i) {
    x ^= x << 13; x ^= x >> 17; x ^= x << 5;
    random += static_cast<char>(x & 0xFF);
  }
  random[0] = '\x01';  // not by chance a signature below
  std::string long_text = "Liebe Freunde, ";
  // The opening takes 15 bytes and each repeat 19 in UTF-8. After 26 repeats 509 bytes are used,
  // so byte 512 is the first half of the "ü" in the next one.
  for (int i = 0; i < 200; ++i) long_text += "Grüße aus Köln, ";  // a head of 512 bytes cuts a letter
  // Inputs with NUL bytes carry an explicit length, because a string made from a bare literal
  // would stop at the first NUL.
  const struct {
    const char* what;
    std::string bytes;
    std::string reason;  // empty: passes
  } cases[] = {
      {"empty", "", "it is empty"},
      {"one line of text", "Dear Sir, this is a plain letter.\n", "it is a plain text file"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFcaf\xC3\xA9 au lait\r\n", "it is a plain text file"},
      {"long UTF-8 text", long_text, "it is a plain text file"},
      {"UTF-16 text", std::string("\xFF\xFE" "a\0b\0c\0\n\0", 10) + std::string(20, '\0'), "it is a plain text file"},
      {"PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(40, '\0'), "it is a PNG picture"},
      {"JPEG", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(40, '\x01'), "it is a JPEG picture"},
      {"PDF", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< >>\nendobj\n", "it is a PDF file"},
      {"HTML", "\n  <!DOCTYPE html>\n<html><body><p>Hi</p></body></html>\n", "it is an HTML file"},
      {"HTML without a doctype", "<HTML lang=\"en\"><p>Hi</p></HTML>", "it is an HTML file"},
      {"Word 97-2003", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'),
       "it is an older Word document (.doc), or one protected with a password"},
      {"random bytes", random, "it is not a ZIP package"},
      {"a short binary file", std::string("\x01\x02\x03", 3), "it is not a ZIP package"},
      {"a sound ZIP of another kind", make_zip({entry("mimetype", "application/epub+zip"), entry("a.txt", "x", true)}), ""},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir.path() / "file";
    // Truncates and closes the file before it is opened for reading, so one path serves all cases
    // without leftovers from a longer one.
    write_bytes(path, c.bytes);
    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    auto from_file = check_zip_end_of_file(fd);
    ::close(fd);
    auto from_memory = check_zip_end(c.bytes);
    if (c.reason.empty()) {
      EXPECT_TRUE(from_file.has_value()) << from_file.error();
      EXPECT_TRUE(from_memory.has_value()) << from_memory.error();
    } else {
      ASSERT_FALSE(from_file.has_value());
      EXPECT_EQ(from_file.error(), "not a readable zip package: " + c.reason);
      ASSERT_FALSE(from_memory.has_value());
      // Both entry points must give identical text, not merely both refuse.
      EXPECT_EQ(from_memory.error(), from_file.error());
    }
  }
}

// The count sits exactly at the limit: one signature on the boundary, 126 appended and the
// archive's own end record make 128. Counting the straddling one twice would give 129 and a
// refusal.
TEST(ZipEnd, SignatureAcrossAChunkBoundaryIsCountedOnce) {
  // 128 signatures in all, one of them straddling the first 1 MiB boundary.
  std::string data(1 << 20, '.');
  data.replace((1 << 20) - 40, 4, std::string("PK\x05\x06", 4));  // lands across the boundary once packed
  for (int i = 0; i < 126; ++i) data += std::string("PK\x05\x06", 4) + "......";
  const std::string zip = make_zip({entry("data.bin", data, true)});
  // The local header is 30 bytes plus 8 for "data.bin", so the signature moves from 40 bytes
  // before the boundary to 2 before it, with two bytes on each side. The assertions below catch a
  // change in that layout.
  const std::size_t first = zip.find(std::string("PK\x05\x06", 4));
  ASSERT_LT(first, std::size_t{1 << 20});
  ASSERT_GT(first + 4, std::size_t{1 << 20}) << "fixture: the signature must straddle the boundary";
  EXPECT_TRUE(check_zip_end(zip).has_value());
}

// The descriptor starts at offset 7, so the check must neither depend on the caller's position nor
// leave the file at its end.
TEST(ZipEnd, FileIsRewoundAfterThePass) {
  ScratchDir dir;
  const auto path = dir.path() / "a.zip";
  write_bytes(path, base_zip());
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ::lseek(fd, 7, SEEK_SET);
  EXPECT_TRUE(check_zip_end_of_file(fd).has_value());
  // A seek of 0 from the current position reports the offset without moving it.
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
  ::close(fd);
}

namespace {

// `second` moved to stand after `first`: its directory and end record point at its
// entries where they now are, as a crafted file would.
std::string after(const std::string& first, std::string second) {
  const End e = end_of(second);
  const std::size_t shift = first.size();
  for (std::uint32_t k = 0; k < e.entries; ++k) {
    const std::size_t h = central_header(second, static_cast<int>(k));
    // Field 42 of a directory header holds the offset of the entry's local header, which grows by
    // the length of `first`.
    put_le(second, h + 42, get_u32(second, h + 42) + shift, 4);
  }
  // Must come after the loop: central_header finds the directory through this very field, and
  // `second` still starts at its own byte 0 until the two are joined.
  put_le(second, e.at + 16, e.dir_offset + shift, 4);
  return first + second;
}

}  // namespace

TEST(ZipEnd, RefusesWhatTwoReadersCouldReadApart) {
  const std::string a = make_zip({entry("word/document.xml", "first", true)});
  const std::string b = make_zip({entry("word/document.xml", "second", true), entry("x.txt", "x", true)});
  std::string renamed = base_zip();
  // The first local header starts at byte 0 and its name follows 30 fixed bytes. The directory
  // still says a.txt, the name the refusal quotes.
  renamed[30] = 'z';  // the first entry's name in its local header only
  std::string twice = make_zip({entry("a.txt", "one", true), entry("b.txt", "two", true)});
  // Turns b.txt into a.txt in the local header, and the next line does so in the directory, 46
  // bytes into its header. With both changed the two names agree, leaving the duplicate as the
  // only fault.
  twice[get_u32(twice, central_header(twice, 1) + 42) + 30] = 'a';
  twice[central_header(twice, 1) + 46] = 'a';
  const struct {
    const char* what;
    std::string zip;
    std::string reason;
  } cases[] = {
      {"one name twice", twice, "two of its entries have the same name (a.txt)"},
      {"two archives, the second as written", a + b, "it holds two archives one after the other"},
      {"two archives, the second moved", after(a, b), "it holds two archives one after the other"},
      {"local name differs", renamed, "the entry a.txt has another name in its local header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto checked = check_zip_end(c.zip);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), "not a readable zip package: " + c.reason);
  }
  // Sound archives, classic and Zip64, still pass.
  EXPECT_TRUE(check_zip_end(base_zip()).has_value());
  EXPECT_TRUE(check_zip_end(as_zip64(base_zip())).has_value());
  // Passing alone shows that `b` is refused above only because another archive stands before it.
  EXPECT_TRUE(check_zip_end(b).has_value());
}

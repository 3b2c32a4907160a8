/*
 * Checks the limits on an archive's part count, sizes and compression ratio at three depths: the
 * rules on plain numbers, the check of a whole directory, and the reading of one part. Archives
 * are built in memory, and declare_size then changes the unpacked size an entry claims, so that
 * directory and data disagree. The directory check can judge only the claim; reading a part counts
 * the bytes that really come out and catches a false one. Outcomes are compared as the sentences
 * people see, or by error type where the packed size depends on zlib.
 */
#include "limits.hpp"

#include <gtest/gtest.h>

#include "test_zip.hpp"
#include "zip.hpp"

using namespace quelt::container;
using namespace quelt::test;

// A part gets the media limit for its last extension or for a folder in its path, both in any
// case. A name without a dot is its own extension, so "png" counts as media. "x.jpg.xml" goes by
// xml, and "word/fonts.xml" is a file and not a folder, so both keep the part limit.
TEST(ArchiveLimits, PartLimitByNameFolderAndExtension) {
  ArchiveLimits limits = DOCX_LIMITS;
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"word/media/image1.PNG", DOCX_LIMITS.media_limit},
      {"Pictures/photo.JPEG", DOCX_LIMITS.media_limit},
      {"word/document.xml", DOCX_LIMITS.part_limit},
      {"x.jpg.xml", DOCX_LIMITS.part_limit},
      {"png", DOCX_LIMITS.media_limit},
      {"customXml/Fonts/a.xml", DOCX_LIMITS.media_limit},
      {"word/embeddings/oleObject1.xml", DOCX_LIMITS.media_limit},
      {"word/fonts.xml", DOCX_LIMITS.part_limit},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(part_size_limit(limits, name), expected) << name;

  // One override matches a folder, the other an ending, and both win over the built-in rule.
  // "vbaProject.BIN" misses its override and falls back to the built-in rule, which ignores case
  // and gives the media limit.
  limits.overrides = {{"word/webextensions/", 7}, {".bin", 9}};
  EXPECT_EQ(part_size_limit(limits, "word/webextensions/a.xml"), 7u);
  EXPECT_EQ(part_size_limit(limits, "word/vbaProject.bin"), 9u);
  EXPECT_EQ(part_size_limit(limits, "word/vbaProject.BIN"), DOCX_LIMITS.media_limit) << "overrides keep case";
}

// The quotient is cut to a whole number and has to be more than 200. The packed sizes fit a floor
// of 64 MiB: 67108865 / 335544 is 200.0002, cut to 200 and let through, where a comparison of
// fractions would refuse it. They have to be worked out again if kRatioFloor changes. Below the
// floor even 11 MiB from 38 KiB, about 296 to 1, passes.
TEST(ArchiveLimits, RatioIsWholeNumbersAboveTheFloor) {
  struct Case {
    std::uint64_t packed, unpacked;
    bool refused;
  };
  const std::uint64_t floor = kRatioFloor;
  const Case cases[] = {
      {1, floor, false},                 // at the floor: never refused
      {38 * 1024, 11 * kMiB, false},     // 120,000 short paragraphs as the writer packs them
      {46 * 1024, 16 * kMiB, false},     // a chart of 1000 series of 1000 values
      {335544, floor + 1, false},        // quotient 200
      {333874, floor + 1, true},         // quotient 201
      {0, floor + 1, true},              // packed 0 counts as 1
      {0, floor, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exceeds_compression_ratio(DOCX_LIMITS, c.packed, c.unpacked), c.refused) << c.packed << " " << c.unpacked;
  }
}

TEST(ArchiveLimits, APartThatGaveMoreThanItsDirectorySaidIsJudgedFromOneMiB) {
  struct Case {
    std::uint64_t packed, declared, read;
    bool refused;
  };
  // The lower floor applies only when more came out than was declared. The first and third case
  // share the same 1024 to 1, and the claim alone decides between them.
  const Case cases[] = {
      {2048, 2 * kMiB, 2 * kMiB, false},  // told the truth: under the floor
      {2048, 2 * kMiB, kMiB, false},      // gave less than it said: still judged as told
      {2048, 10, 2 * kMiB, true},         // lied: 1024 to 1 above 1 MiB
      {2048, 10, kMiB, false},            // lied, though not above 1 MiB
      {2 * kMiB, 10, 3 * kMiB, false},    // lied about a part that packs loosely
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exceeds_ratio_as_read(DOCX_LIMITS, c.packed, c.declared, c.read), c.refused)
        << c.packed << " " << c.declared << " " << c.read;
  }
}

// KB and MB are rounded up, so 1025 bytes show as 2 KB. The unit is chosen before rounding, which
// is why 1048575 shows as 1024 KB and not as 1 MB. GB has one decimal, and an exact half goes to
// the even digit: 1.25 gives 1.2 and 1.75 gives 1.8.
TEST(ArchiveLimits, ByteSizesAsTheSentencesShowThem) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 bytes"},           {1, "1 bytes"},           {1023, "1023 bytes"},  {1024, "1 KB"},
      {1025, "2 KB"},           {1048575, "1024 KB"},     {1048576, "1 MB"},     {1073741823, "1024 MB"},
      {1073741824, "1.0 GB"},   {1342177280, "1.2 GB"},   {1879048192, "1.8 GB"}, {8589934592, "8.0 GB"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(format_byte_size(n), text) << n;
}

// Mind the order of the fields: TotalTooLarge takes the size first and then the limit,
// PartTooLarge the limit first and the size last. One byte over 512 MB shows as 513 MB because
// sizes round up. A PartTooLarge without a size belongs to a part whose full size is not known,
// and reads "more than" the limit.
TEST(ArchiveLimits, TheSevenSentences) {
  const std::pair<ArchiveLimitError, const char*> cases[] = {
      {NotReadable{"Not a zip archive"}, "The file is not a readable zip archive (Not a zip archive)."},
      {TooManyParts{20001, 20000}, "The file has 20001 parts; the most it may have is 20000."},
      {TotalTooLarge{629145600, 536870912}, "The file unpacks to 600 MB (the limit is 512 MB)."},
      {PartTooLarge{536870912, "assets/a.png", 536870913}, "The part assets/a.png unpacks to 513 MB (the limit is 512 MB)."},
      {PartTooLarge{1048576, "word/document.xml", std::nullopt},
       "The part word/document.xml unpacks to more than 1 MB (the limit is 1 MB)."},
      {RatioTooHigh{5216, 1048577, 200, "word/document.xml"},
       "The part word/document.xml is 6 KB packed and 2 MB unpacked, more than 200 to 1."},
      {PartMissing{"word/document.xml"}, "The part word/document.xml is not in the file."},
      {PartUnreadable{"word/document.xml", "not valid UTF-8"}, "The part word/document.xml cannot be read (not valid UTF-8)."},
  };
  for (const auto& [error, sentence] : cases) EXPECT_EQ(describe_limit_error(error), sentence);
}

namespace {

// Turns success and refusal alike into one text, so that a single table column can hold either
// outcome.
std::string describe(const std::expected<void, ArchiveLimitError>& r) {
  return r ? std::string("passes") : describe_limit_error(r.error());
}
// Gives the length and not the content, so the tables check how much was read.
std::string describe(const std::expected<std::string, ArchiveLimitError>& r) {
  return r ? "read " + std::to_string(r->size()) + " bytes" : describe_limit_error(r.error());
}

// Lowers the sizes so that a few MiB are enough to reach them. The total is less than two full
// parts, so two parts of 3 MiB each pass alone and the total of 6 MiB decides.
ArchiveLimits small_limits() {
  ArchiveLimits l = DOCX_LIMITS;
  l.part_limit = 4 * kMiB;
  l.media_limit = 4 * kMiB;
  l.total_limit = 6 * kMiB;
  return l;
}

}  // namespace

TEST(ArchiveLimits, WholeArchiveCheckUsesTheDirectoryOnly) {
  std::vector<ZipEntrySource> many;
  for (int i = 0; i < 20000; ++i) many.push_back(entry("p" + std::to_string(i), "", true));
  const std::string at_most = make_zip(many);
  many.push_back(entry("one-more", "", true));
  const std::string too_many = make_zip(many);

  // Repetitive parts pack far past 200 to 1; only a large one is judged for it.
  const std::string repetitive = make_zip({entry("word/document.xml", std::string(2 * kMiB, '\0'))});
  std::string bomb = repetitive;
  // 65 MiB is above the ratio floor and below the part limit of 128 MiB, so the ratio is what
  // refuses it. The data still holds 2 MiB; nothing is unpacked here.
  declare_size(bomb, 0, 65 * kMiB);
  std::string oversize = make_zip({entry("word/document.xml", "small", true)});
  // Five bytes that claim 129 MiB break the ratio as well, so the expected sentence also pins that
  // the part limit is reported first.
  declare_size(oversize, 0, 129 * kMiB);
  const std::string exact_total =
      make_zip({entry("a.bin", std::string(3 * kMiB, 'a'), true), entry("b.bin", std::string(3 * kMiB, 'b'), true)});
  // One byte past 6 MiB, which the sentence rounds up to 7 MB.
  const std::string over_total =
      make_zip({entry("a.bin", std::string(3 * kMiB, 'a'), true), entry("b.bin", std::string(3 * kMiB + 1, 'b'), true)});

  struct Case {
    const char* what;
    // A reference, so the archives above are not copied for each case and have to outlive the
    // table.
    const std::string& zip;
    ArchiveLimits limits;
    std::string expected;
  };
  const Case cases[] = {
      {"20000 entries", at_most, DOCX_LIMITS, "passes"},
      {"20001 entries", too_many, DOCX_LIMITS, "The file has 20001 parts; the most it may have is 20000."},
      {"repetitive part under the ratio floor", repetitive, DOCX_LIMITS, "passes"},
      {"zip bomb by ratio", bomb, DOCX_LIMITS, "The part word/document.xml is 2 KB packed and 65 MB unpacked, more than 200 to 1."},
      {"declared over the part limit", oversize, DOCX_LIMITS,
       "The part word/document.xml unpacks to 129 MB (the limit is 128 MB)."},
      {"total equal to the limit", exact_total, small_limits(), "passes"},
      {"total one byte over", over_total, small_limits(), "The file unpacks to 7 MB (the limit is 6 MB)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto zip = ZipArchive::open_bytes(c.zip);
    ASSERT_TRUE(zip.has_value()) << zip.error();
    std::string got = describe(check_archive_limits(*zip, c.limits));
    // The bomb's packed size depends on zlib; pin the rest of the sentence.
    if (std::string(c.what) == "zip bomb by ratio") {
      EXPECT_TRUE(got.starts_with("The part word/document.xml is ") && got.ends_with(" packed and 65 MB unpacked, more than 200 to 1."))
          << got;
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST(ArchiveLimits, ReadingAPartStopsOneBytePastItsLimit) {
  ArchiveLimits limits = small_limits();
  limits.part_limit = kMiB;
  // Packs far past 200 to 1 and claims 10 bytes, so the ratio would refuse it too; the expected
  // sentence shows that the part limit is reported first.
  std::string understated = make_zip({entry("word/document.xml", std::string(2 * kMiB, 'x'))});
  declare_size(understated, 0, 10);
  // Keeps the part limit at 4 MiB, so the 2 MiB of the lying bomb stay under it and only the ratio
  // can refuse them.
  ArchiveLimits roomy = small_limits();
  std::string lying_bomb = make_zip({entry("word/document.xml", std::string(2 * kMiB, '\0'))});
  declare_size(lying_bomb, 0, 10);
  const std::string exact = make_zip({entry("word/document.xml", std::string(kMiB, 'y'))});
  const std::string one_more = make_zip({entry("word/document.xml", std::string(kMiB + 1, 'y'), true)});
  const std::string bad_text = make_zip({entry("word/document.xml", "caf\xE9")});

  struct Case {
    const char* what;
    const std::string& zip;
    const ArchiveLimits& limits;
    const char* name;
    bool as_text;
    std::string expected;
  };
  const Case cases[] = {
      {"exactly the limit", exact, limits, "word/document.xml", false, "read 1048576 bytes"},
      {"declared one byte over", one_more, limits, "word/document.xml", false,
       "The part word/document.xml unpacks to 2 MB (the limit is 1 MB)."},
      {"understated, unpacks past the limit", understated, limits, "word/document.xml", false,
       "The part word/document.xml unpacks to more than 1 MB (the limit is 1 MB)."},
      {"missing", exact, limits, "word/styles.xml", false, "The part word/styles.xml is not in the file."},
      {"names keep their case", exact, limits, "Word/Document.xml", false, "The part Word/Document.xml is not in the file."},
      {"not UTF-8", bad_text, limits, "word/document.xml", true,
       "The part word/document.xml cannot be read (not valid UTF-8)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto zip = ZipArchive::open_bytes(c.zip);
    ASSERT_TRUE(zip.has_value()) << zip.error();
    // Both readers share the limits; the text one also refuses bytes that are not valid UTF-8,
    // such as the lone E9 at the end of bad_text.
    auto got = c.as_text ? read_archive_part_text(*zip, c.name, c.limits) : read_archive_part(*zip, c.name, c.limits);
    EXPECT_EQ(describe(got), c.expected);
  }

  // A lying bomb passes the directory's ratio and is caught on the bytes it gave.
  auto zip = ZipArchive::open_bytes(lying_bomb);
  ASSERT_TRUE(zip.has_value());
  auto got = read_archive_part(*zip, "word/document.xml", roomy);
  ASSERT_FALSE(got.has_value());
  ASSERT_TRUE(std::holds_alternative<RatioTooHigh>(got.error())) << describe_limit_error(got.error());
  EXPECT_EQ(std::get<RatioTooHigh>(got.error()).unpacked, 2 * kMiB);
}

TEST(ArchiveLimits, AWordFilesMediaAreJudgedFromOneMiBItsMarkupFromTheHigherFloor) {
  // Eight megabytes of zeros: far past 200 to 1, below the markup floor.
  const std::string zeros(8 * kMiB, '\0');
  // The same bytes stand under every name, so the name and the limits alone decide the outcome.
  const std::string zip = make_zip({entry("word/document.xml", zeros), entry("word/media/image1.png", zeros),
                                    entry("word/fonts/font1.odttf", zeros), entry("word/embeddings/x.bin", zeros),
                                    entry("customXml/item1.xml", zeros)});
  auto archive = ZipArchive::open_bytes(zip);
  ASSERT_TRUE(archive.has_value()) << archive.error();
  struct Case {
    const ArchiveLimits& limits;
    const char* name;
    bool refused;
  };
  const Case cases[] = {
      {DOCX_LIMITS, "word/document.xml", false},   {DOCX_LIMITS, "customXml/item1.xml", false},
      {DOCX_LIMITS, "word/media/image1.png", true}, {DOCX_LIMITS, "word/fonts/font1.odttf", true},
      {DOCX_LIMITS, "word/embeddings/x.bin", true}, {KEPT_PART_LIMITS, "word/media/image1.png", true},
      // The native package keeps the one floor for all.
      {OPEN_LIMITS, "word/media/image1.png", false}, {PACKAGE_LIMITS, "word/media/image1.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = read_archive_part(*archive, c.name, c.limits);
    if (!c.refused) {
      EXPECT_EQ(describe(got), "read 8388608 bytes");
      continue;
    }
    ASSERT_FALSE(got.has_value());
    ASSERT_TRUE(std::holds_alternative<RatioTooHigh>(got.error())) << describe_limit_error(got.error());
    EXPECT_EQ(std::get<RatioTooHigh>(got.error()).unpacked, 8 * kMiB);
  }
  // The whole directory passes: a picture past its floor is refused alone, when it is read.
  EXPECT_EQ(describe(check_archive_limits(*archive, DOCX_LIMITS)), "passes");
  // At the floor a picture is never refused for its ratio.
  EXPECT_FALSE(exceeds_part_ratio(DOCX_LIMITS, "word/media/a.png", 0, kMediaRatioFloor));
  // A packed size of 0 counts as 1, so every size above the floor is far past 200 to 1. One byte
  // over the media floor is enough for a picture, while the same numbers leave markup below its
  // own floor.
  EXPECT_TRUE(exceeds_part_ratio(DOCX_LIMITS, "word/media/a.png", 0, kMediaRatioFloor + 1));
  EXPECT_FALSE(exceeds_part_ratio(DOCX_LIMITS, "word/document.xml", 0, kMediaRatioFloor + 1));
}

TEST(ArchiveLimits, ALyingEntryIsUnpackedNoFurtherThanItsRatioAllows) {
  // 48 MiB of zeros under a media name (512 MiB limit) whose directory says 10 bytes.
  std::string bomb = make_zip({entry("word/media/bullet.png", std::string(48 * kMiB, '\0'))});
  declare_size(bomb, 0, 10);
  auto zip = ZipArchive::open_bytes(bomb);
  ASSERT_TRUE(zip.has_value()) << zip.error();
  // The size limit alone would let all 48 MiB through, so the ratio has to stop the unpacking
  // while it runs.
  auto got = read_archive_part(*zip, "word/media/bullet.png", DOCX_LIMITS);
  ASSERT_FALSE(got.has_value());
  ASSERT_TRUE(std::holds_alternative<RatioTooHigh>(got.error())) << describe_limit_error(got.error());
  // Zeros pack to roughly 1000 to 1, so about 48 KiB are packed here, and 200 times that is near
  // 10 MiB. The exact figure depends on zlib, hence a ceiling and not an equal value.
  EXPECT_LE(std::get<RatioTooHigh>(got.error()).unpacked, 16 * kMiB + 1);
}

/*
 * Checks document packages from both sides: saving from memory, opening again, and refusing bad
 * input either way, with the error texts compared as a user would read them. Saved files are read
 * back through the opening code and also through python3 and zipinfo, so a mistake that writer and
 * reader share still shows. The opening tests build ZIP bytes directly and sometimes alter
 * declared sizes or end records, which gives states a normal save does not produce. Each test that
 * touches the disk works in its own ScratchDir.
 */
#include "package.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "base64.hpp"
#include "test_files.hpp"
#include "test_zip.hpp"

using namespace quelt::container;
using namespace quelt::test;
namespace fs = std::filesystem;
using quelt::json::Value;

namespace {

// base64_encode appends to its second argument, so the header has to be in url before the call.
std::string data_url(std::string_view mime, std::string_view bytes) {
  std::string url = "data:" + std::string(mime) + ";base64,";
  base64_encode(bytes, url);
  return url;
}

// A small document: a manifest with keys out of order, two parts, two pictures.
struct Sample {
  Value manifest;
  std::string html = "<!doctype html><html><head><title>T</title></head><body><p>Hello</p></body></html>";
  std::string comments = "{\n  \"threads\": []\n}";
  // 3008 bytes: the 8-byte PNG signature and 3000 equal bytes. That alone is far more than the
  // 300-byte total used in the refusal test below.
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, '\x07');
  // Members are initialised in declaration order, so png must stay declared above this line, which
  // reads it.
  std::string png_url = data_url("image/png", png);
  std::string font_url = data_url("font/woff2", "wOF2 font bytes");
  Sample() {
    // keep_order leaves "title" first here. The sorted keys expected after a save therefore come
    // from the package code and not from this parse.
    auto parsed = quelt::json::parse(R"({"title":"Report","page":{"size":"A4","margins":[25,25]},"format":"morsund/tavlen","modified":"2026-01-02T03:04:05+00:00"})",
                                     {.keep_order = true});
    manifest = *parsed;
  }
  PackageToWrite package() const {
    PackageToWrite p;
    p.mime = kTavlenMime;
    // Only a pointer is handed over, so the Sample must outlive every use of the package made from
    // it.
    p.manifest = &manifest;
    p.parts = {{"content/document.html", html}, {"data/comments.json", comments}};
    p.assets = {{"assets/aa.png", png_url}, {"assets/bb.woff2", font_url}};
    return p;
  }
};

// Names of the ".tmp" files directly in dir. Subfolders are not searched, so a test must pass the
// folder that holds its target.
std::vector<std::string> temporary_files(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".tmp") out.push_back(e.path().filename());
  return out;
}

// Returns what the command printed on standard output. The exit status is dropped, so a command
// that fails shows up only as empty or short output, and callers must compare against text that
// has to be there.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

}  // namespace

TEST(Package, SaveThenOpenGivesBackManifestPartsAndAssets) {
  ScratchDir dir;
  Sample s;
  const fs::path target = dir.path() / "new folder" / "Report.qtvn";  // the folder is made
  ASSERT_TRUE(write_document_package(target, s.package()).has_value());

  auto opened = read_document_package(target, false);
  // The streamed text is evaluated only when the assertion fails. That matters because error() may
  // be called only on a result that holds no value.
  ASSERT_TRUE(opened.has_value()) << opened.error();
  // Keys come back sorted at both levels ("margins" before "size"), while the array keeps its own
  // order.
  EXPECT_EQ(quelt::json::to_string(opened->manifest),
            R"({"format":"morsund/tavlen","modified":"2026-01-02T03:04:05+00:00","page":{"margins":[25,25],"size":"A4"},"title":"Report"})");
  EXPECT_FALSE(opened->manifest_error.has_value());
  EXPECT_EQ(opened->parts, (std::map<std::string, std::string>{{"content/document.html", s.html},
                                                               {"data/comments.json", s.comments}}));
  // The URLs match only because the media types in Sample agree with the file extensions: opening
  // builds each asset's type from its name, as the sorting test below shows.
  EXPECT_EQ(opened->assets, (std::map<std::string, std::string>{{"assets/aa.png", s.png_url},
                                                                {"assets/bb.woff2", s.font_url}}));
}

// Equal bytes need a fixed entry order and fixed dates; a clock time in any header would make the
// two files differ. The third save replaces an existing file, which must neither change the result
// nor leave a temporary behind.
TEST(Package, SavingTwiceGivesTheSameBytes) {
  ScratchDir dir;
  Sample s;
  ASSERT_TRUE(write_document_package(dir.path() / "a.qtvn", s.package()).has_value());
  ASSERT_TRUE(write_document_package(dir.path() / "b.qtvn", s.package()).has_value());
  ASSERT_TRUE(write_document_package(dir.path() / "a.qtvn", s.package()).has_value());  // over itself
  EXPECT_EQ(read_bytes(dir.path() / "a.qtvn"), read_bytes(dir.path() / "b.qtvn"));
  EXPECT_TRUE(temporary_files(dir.path()).empty());
}

TEST(Package, ManifestIsStoredPrettyWithSortedKeys) {
  // Covers the cases a printer easily gets wrong: sorting inside a nested object, empty containers
  // that stay on one line, and a control character and a quote that need escapes.
  auto manifest = quelt::json::parse(R"({"b":{"z":1,"a":[true,{}]},"a":"x\u0001\"","c":[]})", {.keep_order = true});
  EXPECT_EQ(manifest_pretty_json(*manifest),
            "{\n  \"a\": \"x\\u0001\\\"\",\n  \"b\": {\n    \"a\": [\n      true,\n      {}\n    ],\n    \"z\": 1\n  },\n"
            "  \"c\": []\n}");
}

TEST(Package, OtherToolsSeeTheEntryOrderMethodsAndDates) {
  ScratchDir dir;
  Sample s;
  const fs::path target = dir.path() / "Report.qtvn";
  ASSERT_TRUE(write_document_package(target, s.package()).has_value());

  // "python3 -" reads the script from the here-document and gets the path as argv[1]. The quoted
  // 'EOF' keeps the shell from expanding anything in the script. The path stands in single quotes,
  // so it must not hold one itself.
  const std::string python = run("python3 - '" + target.string() + R"(' <<'EOF'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print("comment", repr(z.comment))
for i in z.infolist():
    print(i.filename, i.compress_type, i.date_time, len(i.extra), repr(i.comment), i.flag_bits & 8)
EOF)");
  // Each row is name, method, date, extra length, comment and flag bit 3. Method 0 is stored and 8
  // is deflate, and mimetype must be the stored one. The date is the earliest a ZIP can express.
  // Bit 3 clear means sizes and checksum stand in the local header instead of following the data.
  EXPECT_EQ(python,
            "comment b''\n"
            "mimetype 0 (1980, 1, 1, 0, 0, 0) 0 b'' 0\n"
            "manifest.json 8 (1980, 1, 1, 0, 0, 0) 0 b'' 0\n"
            "content/document.html 8 (1980, 1, 1, 0, 0, 0) 0 b'' 0\n"
            "data/comments.json 8 (1980, 1, 1, 0, 0, 0) 0 b'' 0\n"
            "assets/aa.png 8 (1980, 1, 1, 0, 0, 0) 0 b'' 0\n"
            "assets/bb.woff2 8 (1980, 1, 1, 0, 0, 0) 0 b'' 0\n");

  const std::string zipinfo = run("zipinfo -v '" + target.string() + "'");
  EXPECT_NE(zipinfo.find("There is no zipfile comment."), std::string::npos) << zipinfo;
  EXPECT_EQ(zipinfo.find("Zip64"), std::string::npos) << zipinfo;
  // Counts the matches so that the checks in the loop cannot pass by never running.
  std::size_t extras = 0;
  for (std::size_t at = zipinfo.find("length of extra field:"); at != std::string::npos;
       at = zipinfo.find("length of extra field:", at + 1)) {
    EXPECT_EQ(zipinfo.substr(at, zipinfo.find('\n', at) - at).back(), 's');  // "0 bytes"
    // The leading space matters: without it "10 bytes" or "20 bytes" would match as well.
    EXPECT_NE(zipinfo.substr(at, zipinfo.find('\n', at) - at).find(" 0 bytes"), std::string::npos);
    ++extras;
  }
  // One per entry: mimetype, the manifest, two parts and two assets.
  EXPECT_EQ(extras, 6u);
  // The first local header is "mimetype", stored, with its content right after the name.
  const std::string bytes = read_bytes(target);
  // The fixed part of a local header is 30 bytes, so the 8-letter name fills 30 to 37. With no
  // extra field the content starts at 38, where tools that sniff file types by offset look for it.
  EXPECT_EQ(bytes.substr(30, 8), "mimetype");
  EXPECT_EQ(bytes.substr(38, kTavlenMime.size()), kTavlenMime);
  EXPECT_EQ(get_u16(bytes, 8), 0u);  // method: stored
}

// Every 4 characters stand for 3 bytes, less one per "=" at the end: "QUI=" gives 3 - 1 = 2. Four
// "=" must give 0 and not wrap below zero in the unsigned result. A URL without the base64 marker,
// or with nothing after it, also counts as 0.
TEST(Package, AssetSizeIsEstimatedFromItsBase64) {
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"data:image/png;base64,QUJD", 3}, {"data:image/png;base64,QUI=", 2}, {"data:image/png;base64,QQ==", 1},
      {"data:image/png;base64,====", 0}, {"no marker", 0},                  {"x;base64,", 0},
  };
  for (const auto& [url, size] : cases) EXPECT_EQ(asset_size_estimate(url), size) << url;
}

// Every refusal must leave the target byte for byte as it was. The old file is written once,
// before the loop, so each case also starts from what the earlier refusals left behind.
TEST(Package, RefusedSavesLeaveTheOldFileAndNoTemporary) {
  ScratchDir dir;
  const fs::path target = dir.path() / "Report.qtvn";
  write_bytes(target, "the old document");
  Sample s;
  ArchiveLimits tiny = PACKAGE_LIMITS;
  // An override sets its own limit for names that start with the given prefix; here 82 bytes meet
  // a limit of 80.
  tiny.overrides = {{"content/", 80}};  // the html part is 82 bytes
  ArchiveLimits small_total = PACKAGE_LIMITS;
  // The entries add up in writing order: mimetype 30, the pretty manifest 173, the html 82 and the
  // comments 19. The sum is 285 after the html and 304 after the comments, which passes 300. The
  // error names 304 because the count stops there, before the pictures are added.
  small_total.total_limit = 300;

  struct Case {
    const char* what;
    std::function<void(PackageToWrite&, PackageWriteOptions&)> change;
    std::string error;
  };
  // The lambdas hand out pointers to tiny and small_total, so both must live until the loop is
  // done. The packed limit is an option, which lets a case reach that refusal with 500 bytes
  // instead of gigabytes.
  const Case cases[] = {
      {"asset without base64", [](PackageToWrite& p, PackageWriteOptions&) { p.assets["assets/x.png"] = "data:image/png,abc"; },
       "assets/x.png is not a base64 data URL"},
      {"asset without padding", [](PackageToWrite& p, PackageWriteOptions&) { p.assets["assets/x.png"] = "data:image/png;base64,QQ"; },
       "assets/x.png does not decode: length 2 is not a multiple of 4"},
      {"a part named manifest.json", [](PackageToWrite& p, PackageWriteOptions&) { p.parts["manifest.json"] = "{}"; },
       "the archive would hold manifest.json twice"},
      {"a part named mimetype", [](PackageToWrite& p, PackageWriteOptions&) { p.parts["mimetype"] = "x"; },
       "the archive would hold mimetype twice"},
      {"a name in parts and assets", [](PackageToWrite& p, PackageWriteOptions&) { p.parts["assets/aa.png"] = "x"; },
       "the archive would hold assets/aa.png twice"},
      {"a part over its limit",
       [&](PackageToWrite&, PackageWriteOptions& o) { o.limits = &tiny; },
       "too large to save: The part content/document.html unpacks to 82 bytes (the limit is 80 bytes). Nothing was "
       "written; the file that was there is unchanged."},
      {"over the total", [&](PackageToWrite&, PackageWriteOptions& o) { o.limits = &small_total; },
       "too large to save: The file unpacks to 304 bytes (the limit is 300 bytes). Nothing was written; the file that "
       "was there is unchanged."},
      {"over 4 GiB packed (here: 500 bytes)", [](PackageToWrite&, PackageWriteOptions& o) { o.max_packed_bytes = 500; },
       "too large to save: The package packs to more than 500 bytes, the most a document file can hold. Nothing was "
       "written; the file that was there is unchanged."},
      {"an absolute name", [](PackageToWrite& p, PackageWriteOptions&) { p.parts["/etc/passwd"] = "x"; },
       "/etc/passwd cannot be the name of a part of a document: it starts at the root."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh package and fresh options for each case, so one change cannot leak into the next.
    PackageToWrite p = s.package();
    PackageWriteOptions o;
    c.change(p, o);
    auto r = write_document_package(target, p, o);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(read_bytes(target), "the old document");
    EXPECT_TRUE(temporary_files(dir.path()).empty());
  }
}

// unsafe_entry_name returns a message for a bad name and nothing for a usable one. Only the reason
// at the end is compared here, since the message begins with the name itself.
TEST(Package, UnsafeEntryNamesAreRefused) {
  const std::pair<std::string, const char*> cases[] = {
      {"/abs.html", "it starts at the root"},
      {"content/../../x.html", "it climbs out of the document with \"..\""},
      {"..", "it climbs out of the document with \"..\""},
      {"content\\x.html", "it holds a backslash"},
      {"content//x.html", "it has an empty folder name"},
      {"content/", "it has an empty folder name"},
      {"", "the name is empty"},
      {std::string("a\0b", 3), "it holds a NUL character"},
  };
  for (const auto& [name, why] : cases) {
    auto got = unsafe_entry_name(name);
    ASSERT_TRUE(got.has_value()) << name;
    EXPECT_TRUE(got->ends_with(std::string(": ") + why + ".")) << *got;
  }
  // ".." is refused only as a whole path segment, so "a..b" passes, and so does a folder whose
  // name starts with a dot.
  for (const char* fine : {"content/document.html", "assets/ab.png", "a..b/c", ".hidden/x"}) {
    EXPECT_FALSE(unsafe_entry_name(fine).has_value()) << fine;
  }
}

// The folder counts as well as the extension: an SVG under content/ is a part, while one under
// assets/ is an asset. The same goes for .txt, which is a part at the top level and an asset under
// assets/. A name without an extension becomes an asset of the general binary type. The mimetype
// entry appears in neither map.
TEST(Package, OpeningSortsEntriesIntoPartsAndAssets) {
  ScratchDir dir;
  const fs::path path = dir.path() / "mixed.qtvn";
  write_bytes(path, make_zip({
                        entry("mimetype", std::string(kTavlenMime), true),
                        entry("content/document.html", "<p>x</p>"),
                        entry("data/comments.json", "{}"),
                        entry("content/Logo.SVG", "<svg/>"),
                        entry("assets/logo.svg", "<svg/>"),
                        entry("assets/notes.txt", "n"),
                        entry("docx-parts/word/styles.xml", "<w/>"),
                        entry("noextension", "z"),
                        entry("bad.txt", "caf\xE9"),
                    }));
  auto opened = read_document_package(path, false);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  // Parts are text. The byte E9 opens a UTF-8 sequence that never finishes, so it is replaced by
  // U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(opened->parts, (std::map<std::string, std::string>{{"bad.txt", "caf\xEF\xBF\xBD"},
                                                               {"content/Logo.SVG", "<svg/>"},
                                                               {"content/document.html", "<p>x</p>"},
                                                               {"data/comments.json", "{}"}}));
  EXPECT_EQ(opened->assets, (std::map<std::string, std::string>{
                                {"assets/logo.svg", "data:image/svg+xml;base64,PHN2Zy8+"},
                                {"assets/notes.txt", "data:application/octet-stream;base64,bg=="},
                                {"docx-parts/word/styles.xml", "data:application/octet-stream;base64,PHcvPg=="},
                                {"noextension", "data:application/octet-stream;base64,eg=="}}));
  // With no manifest.json the manifest is an empty object and no error is set, unlike a damaged
  // one, which gives the same empty object together with a reason.
  EXPECT_EQ(quelt::json::to_string(opened->manifest), "{}");
  EXPECT_FALSE(opened->manifest_error.has_value());
}

// A manifest that does not parse must not keep the user from the content, so the open succeeds and
// the reason travels in manifest_error. Column 7 is the "}" that stands where a value should be,
// counted from 1.
TEST(Package, DamagedManifestOpensWithItsReason) {
  ScratchDir dir;
  const fs::path path = dir.path() / "d.qtvn";
  write_bytes(path, make_zip({entry("mimetype", std::string(kTavlenMime), true), entry("manifest.json", "{\"a\": }"),
                              entry("content/document.html", "<p/>")}));
  auto opened = read_document_package(path, false);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(quelt::json::to_string(opened->manifest), "{}");
  EXPECT_EQ(opened->manifest_error, "manifest.json is damaged: expected value at line 1 column 7");
}

TEST(Package, OpeningRefusesWhatIsNotADocumentOrTooLarge) {
  ScratchDir dir;
  const std::string good = make_zip({entry("mimetype", std::string(kTavlenMime), true), entry("manifest.json", "{}"),
                                     entry("content/document.html", "<p/>")});
  std::string big_total = make_zip({entry("mimetype", std::string(kTavlenMime), true), entry("manifest.json", "{}"),
                                    entry("assets/a.png", "x"), entry("assets/b.png", "y")});
  // The index counts entries from 0, so 2 and 3 are the two pictures. Only the declared size
  // changes; each still holds one byte, which keeps the test small.
  declare_size(big_total, 2, 300 * kMiB);
  declare_size(big_total, 3, 300 * kMiB);
  std::string big_part = good;
  declare_size(big_part, 2, 513 * kMiB);
  std::string second_end = good;
  // An end record is 22 bytes and its last two give the comment length. Setting them to 22 and
  // appending a second, otherwise zero record of 4 + 18 bytes makes both records end exactly at
  // the end of the file, so neither can be preferred.
  put_le(second_end, second_end.size() - 2, 22, 2);
  second_end += std::string("PK\x05\x06", 4) + std::string(18, '\0');
  const std::string not_ours = make_zip({entry("mimetype", "application/epub+zip", true), entry("content/document.html", "<p/>")});
  const std::string no_document = make_zip({entry("word/document.xml", "<w/>")});

  const std::string io = "not a document: i/o error: not a readable zip package: ";
  const std::string overwrite = " Opening it here would show it as an empty document, and saving would write over it.";
  struct Case {
    const char* what;
    std::string bytes;
    bool large;
    std::string error;  // empty: opens
  };
  // The total case declares 600 MiB plus the 32 bytes of mimetype and manifest, and the message
  // rounds up to 601 MB. Cutting 30 bytes removes the whole 22-byte end record. The 70000 trailing
  // bytes exceed the 65535 a ZIP comment can hold, so they cannot pass as one.
  const Case cases[] = {
      {"not a ZIP at all", "just some text that is long enough to be looked at", false, io + "it is a plain text file"},
      {"a PNG picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(60, '\0'), false,
       io + "it is a PNG picture"},
      {"empty", "", false, io + "it is empty"},
      {"truncated", good.substr(0, good.size() - 30), false, io + "its end is missing, so it may have been cut short"},
      {"trailing data", good + std::string(70000, '\0'), false,
       io + "the file has extra data after its end and may be damaged; try getting it again from where it came from"},
      {"a comment hiding a second end record", second_end, false, io + "two end-of-directory records both end the file"},
      {"600 MiB in all", big_total, false, "too large: The file unpacks to 601 MB (the limit is 512 MB)."},
      {"600 MiB in all, opened anyway", big_total, true, ""},
      {"one part over 512 MiB", big_part, false, "too large: The part content/document.html unpacks to 513 MB (the limit is 512 MB)."},
      {"another program's ZIP", not_ours, false,
       "not a document: the file is a ZIP archive of another kind (its mimetype is \"application/epub+zip\"), not a "
       "Tavlen document." + overwrite},
      {"a ZIP with no document in it", no_document, false,
       "not a document: the file is a ZIP archive with neither a manifest.json nor a document part in it, so it is not "
       "a Tavlen document." + overwrite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir.path() / "case.qtvn";
    write_bytes(path, c.bytes);
    auto r = read_document_package(path, c.large);
    if (c.error.empty()) {
      EXPECT_TRUE(r.has_value()) << r.error();
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.error);
    }
  }
  // A file that cannot be opened is reported with its path and the system's reason, without the
  // "not a document" prefix, because nothing is known about its content.
  const fs::path missing = dir.path() / "gone.qtvn";
  EXPECT_EQ(read_document_package(missing, false).error(), "cannot open " + missing.string() + ": No such file or directory");
}

TEST(Package, AnEntryThatUnpacksPastItsLimitIsRefusedWithoutPrefix) {
  ScratchDir dir;
  const fs::path path = dir.path() / "lie.qtvn";
  std::string zip = make_zip({entry("mimetype", std::string(kTavlenMime), true), entry("manifest.json", "{}"),
                              entry("content/document.html", std::string(2 * kMiB, 'x'))});
  // The entry claims 10 bytes but holds 2 MiB, so a check of declared sizes lets it through and
  // only counting while unpacking can stop it. The count ends at the limit, which is why the
  // message says "more than 1 MB" and gives no full size.
  declare_size(zip, 2, 10);
  write_bytes(path, zip);
  ArchiveLimits limits = OPEN_LIMITS;
  limits.part_limit = kMiB;
  auto r = read_document_package(path, limits, false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "The part content/document.html unpacks to more than 1 MB (the limit is 1 MB).");
}

// Case does not matter, and only the last path segment is looked at, so "dir.png/file" has no
// extension. A leading dot starts a hidden name and not an extension. Unlisted extensions such as
// .tiff fall back to the general binary type.
TEST(Package, MimeTypesByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"photo.JPG", "image/jpeg"}, {"a/b.jpeg", "image/jpeg"}, {"x.png", "image/png"},     {"f.woff2", "font/woff2"},
      {"s.mp3", "audio/mpeg"},     {"v.mp4", "video/mp4"},     {"README", "application/octet-stream"},
      {".png", "application/octet-stream"},                    {"dir.png/file", "application/octet-stream"},
      {"x.tiff", "application/octet-stream"},
  };
  for (const auto& [name, mime] : cases) EXPECT_EQ(mime_for_extension(name), mime) << name;
}

TEST(Package, OpeningAppliesTheRatioAndEntryRulesAndKeepsNamesSavable) {
  ScratchDir dir;
  const std::string mime = std::string(kTavlenMime);
  // 80 MiB of one letter packs to a few dozen KiB: past 200 to 1, though its size is
  // told, and above the size from which the ratio counts.
  const std::string bomb = make_zip({entry("mimetype", mime, true), entry("manifest.json", "{}"),
                                     entry("content/document.html", std::string(80 * kMiB, 'a'))});
  std::vector<ZipEntrySource> many{entry("mimetype", mime, true), entry("manifest.json", "{}")};
  // With the two entries above this makes 20003. The names differ and the contents are empty, so
  // the entry count is the only rule broken.
  for (int i = 0; i < 20001; ++i) many.push_back(entry("assets/" + std::to_string(i) + ".png", "", true));
  const std::string crowded = make_zip(many);
  const std::string climbing = make_zip({entry("mimetype", mime, true), entry("manifest.json", "{}"),
                                         entry("content/../../x.html", "<p/>")});
  const struct {
    const char* what;
    std::string bytes;
    std::string error;
  } refused[] = {
      {"packed past the ratio", bomb, "too large: The part content/document.html is "},
      {"more entries than the most", crowded, "too large: The file has 20003 parts; the most it may have is 20000."},
      {"a name that climbs out", climbing,
       "content/../../x.html cannot be the name of a part of a document: it climbs out of the document with \"..\"."},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir.path() / "case.qtvn";
    write_bytes(path, c.bytes);
    auto r = read_document_package(path, false);
    ASSERT_FALSE(r.has_value());
    // Only the start is compared, since the ratio case lists just the beginning of its message.
    EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
  }

  // Folders are skipped; backslashes and a leading "/" become names a save accepts.
  const fs::path path = dir.path() / "names.qtvn";
  write_bytes(path, make_zip({entry("mimetype", mime, true), entry("manifest.json", "{}"), entry("assets/", "", true),
                              entry("content\\document.html", "<p/>"), entry("/assets/a.png", "p", true)}));
  // Opening is more lenient than saving about slashes, but a ".." segment is still refused, as the
  // climbing case above shows, because no rewriting gives it a place inside the document.
  auto opened = read_document_package(path, false);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(opened->parts, (std::map<std::string, std::string>{{"content/document.html", "<p/>"}}));
  EXPECT_EQ(opened->assets, (std::map<std::string, std::string>{{"assets/a.png", "data:image/png;base64,cA=="}}));
  PackageToWrite again;
  again.mime = kTavlenMime;
  // The manifest is again passed by pointer, so opened must stay alive until the save below has
  // returned.
  again.manifest = &opened->manifest;
  for (const auto& [name, text] : opened->parts) again.parts.emplace(name, text);
  for (const auto& [name, url] : opened->assets) again.assets.emplace(name, url);
  EXPECT_TRUE(write_document_package(dir.path() / "again.qtvn", again).has_value());
}

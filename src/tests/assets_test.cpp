/*
 * Checks how a request address becomes a served asset: path lookup with its fallbacks, brotli
 * decompression, UTF-8 repair of page text, and the content security policy with its script
 * hashes. The request tests build a Fixture, which compresses plain files into a small table, and
 * pass that table to answer_asset_request or read_asset. The last test runs on the table from
 * embedded_assets instead. A Fixture owns the bytes its entries point at, so it has to outlive
 * each use of its table.
 */
#include "assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <deque>
#include <map>

namespace tavlen {
namespace {

using namespace std::string_literals;

// `size` goes in as the capacity of the buffer and comes back as the number of bytes written, so
// the string is cut to it afterwards. Left uncut, the zero padding would count as part of the
// stream. A failure is reported with EXPECT because ASSERT does not compile in a function that
// returns a value.
std::string brotli(const std::string& in) {
  std::size_t size = BrotliEncoderMaxCompressedSize(in.size()) + 16;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                                    reinterpret_cast<const uint8_t*>(in.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// Builds the quoted form a policy lists. The 32 digest bytes encode to 44 base64 characters, and
// EVP_EncodeBlock also writes a closing NUL that `n` leaves out, so b64 needs at least 45 bytes.
std::string sha256_hash_text(const std::string& bytes) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d);
  unsigned char b64[64];
  int n = EVP_EncodeBlock(b64, d, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

// A small table built the way the generator builds the real one.
class Fixture {
 public:
  // Files get their decompressed size recorded, as the generator does, unless `sizes`
  // says otherwise; raw streams get none.
  explicit Fixture(std::map<std::string, std::string> files, std::map<std::string, std::string> raw_streams = {},
                   std::map<std::string, std::size_t> sizes = {}) {
    // try_emplace leaves a size the caller gave untouched, which is how a test records a wrong
    // one.
    for (auto& [key, bytes] : files) streams_[key] = brotli(bytes), sizes.try_emplace(key, bytes.size());
    for (auto& [key, stream] : raw_streams) streams_[key] = stream;
    // Runs after both maps are merged, because each entry takes a pointer into a string held by
    // streams_. Changing a stream after this loop could leave its entry pointing at freed bytes.
    for (auto& [key, stream] : streams_) {  // std::map: sorted bytewise
      // For a raw stream no size was put in, so `sizes[key]` creates a 0, which stands for "not
      // recorded".
      entries_.push_back({key, {reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()}, sizes[key]});
      // Scripts given as raw streams are left out: they have no plain bytes to hash.
      if (key.ends_with(".js") && files.count(key)) {
        hash_texts_.push_back(sha256_hash_text(files[key]));
        hashes_.push_back({HashKind::Script, hash_texts_.back()});
      }
      if (key.ends_with(".html")) pages_.push_back({key, {}});
    }
    table_ = {entries_, hashes_, pages_};
  }
  const AssetTable& table() const { return table_; }
  const std::deque<std::string>& hash_texts() const { return hash_texts_; }

 private:
  std::map<std::string, std::string> streams_;
  // A deque, since push_back on it leaves references to earlier elements valid. In a vector,
  // growth would move the short strings and break a hash that refers to their text.
  std::deque<std::string> hash_texts_;
  std::vector<AssetEntry> entries_;
  std::vector<CspHash> hashes_;
  std::vector<PageHashes> pages_;
  AssetTable table_;
};

// The `s` suffix keeps the embedded NUL bytes in the length. From a plain literal, kPng would stop
// after its eighth byte and kTtf would be empty.
const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;
const std::string kTtf = "\0\1\0\0\0\x0f\0\x80"s;
constexpr const char* kOrigin = "tavlen://localhost";
constexpr const char* kCsp = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'";

// Returning the temporary builds the Fixture directly in the caller's variable, with no copy or
// move. That matters because a copy's entries would still point into the streams of the Fixture it
// was copied from. Two of the three scripts are readable, so the table carries two hashes.
Fixture front_end() {
  return Fixture({{"/index.html", "<!DOCTYPE html><p>page</p>"},
                  {"/main.js", "console.log('main');\n"},
                  {"/shell/titlebar.js", "// titlebar\n"},
                  {"/editor.css", "p{}"},
                  {"/guide.html", "<p>guide</p>"},
                  {"/docs/index.html", "<p>docs</p>"},
                  {"/cite-mark.png", kPng},
                  {"/fonts/NotoSans-Regular.ttf", kTtf},
                  {"/fonts/OFL.txt", "licence"},
                  {"/font-repertoire.json", "[]"},
                  {"/icons/mark.svg", "<svg/>"},
                  {"/data.bin", "plain bytes"}},
                 {{"/broken.js", "not brotli at all"}});
}

TEST(AnswerAssetRequest, PathsAndFallbacks) {
  struct Case {
    const char* url;
    const char* key;
    const char* type;
    // Whether a policy is expected. It goes with the .html pages and not with the content type:
    // /data.bin is served as text/html and still gets none.
    bool policy;
  };
  // Expected lookup order, using "/docs" as the example: "/docs" itself is not a key, "/docs.html"
  // is not one either, and "/docs/index.html" is, so it wins. When none of the three fits,
  // /index.html answers. The rows also fix that query and fragment are dropped, that %53 is
  // decoded to "S" before the lookup, and that case counts, so Main.js does not find main.js.
  const Case cases[] = {
      {"tavlen://localhost/", "/index.html", "text/html", true},
      {"tavlen://localhost", "/index.html", "text/html", true},
      {"tavlen://localhost/main.js?v=2#top", "/main.js", "text/javascript", false},
      {"tavlen://localhost/shell/", "/index.html", "text/html", true},
      {"tavlen://localhost/fonts/Noto%53ans-Regular.ttf", "/fonts/NotoSans-Regular.ttf", "font/ttf", false},
      {"tavlen://localhost/Main.js", "/index.html", "text/html", true},
      {"tavlen://localhost/guide", "/guide.html", "text/html", true},
      {"tavlen://localhost/docs", "/docs/index.html", "text/html", true},
      {"tavlen://localhost/docs/", "/docs/index.html", "text/html", true},
      {"tavlen://localhost/broken.js", "/index.html", "text/html", true},  // damaged stream counts as absent
      {"tavlen://localhost/cite-mark.png", "/cite-mark.png", "image/png", false},
      {"tavlen://localhost/editor.css", "/editor.css", "text/css", false},
      {"tavlen://localhost/font-repertoire.json", "/font-repertoire.json", "application/json", false},
      {"tavlen://localhost/fonts/OFL.txt", "/fonts/OFL.txt", "text/plain", false},
      {"tavlen://localhost/icons/mark.svg", "/icons/mark.svg", "image/svg+xml", false},
      {"tavlen://localhost/data.bin", "/data.bin", "text/html", false},  // extension without a type of its own
      {"tavlen://localhost//main.js", "/index.html", "text/html", true},  // only one leading "/" is removed
  };
  auto f = front_end();
  for (const auto& c : cases) {
    auto r = answer_asset_request(f.table(), c.url, kOrigin, kCsp);
    // ASSERT stops the test before `r` is dereferenced. The streamed r.error() is evaluated only
    // when the check fails, so it is not called on a result that holds a value.
    ASSERT_TRUE(r.has_value()) << c.url << ": " << r.error();
    EXPECT_EQ(r->key, c.key) << c.url;
    EXPECT_EQ(r->content_type, c.type) << c.url;
    EXPECT_EQ(r->csp.has_value(), c.policy) << c.url;
    EXPECT_EQ(r->allow_origin, kOrigin) << c.url;
  }
}

TEST(AnswerAssetRequest, BodyIsTheDecompressedFile) {
  auto f = front_end();
  auto r = answer_asset_request(f.table(), "tavlen://localhost/main.js", kOrigin, kCsp);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "console.log('main');\n");
  r = answer_asset_request(f.table(), "tavlen://localhost/cite-mark.png", kOrigin, kCsp);
  ASSERT_TRUE(r);
  // kPng starts with 0x89, which is not valid UTF-8, so equality here also shows that the text
  // repair done for pages leaves an image alone.
  EXPECT_EQ(r->body, kPng);
}

TEST(ReadAsset, RecordedSizeMustMatchTheStream) {
  const std::string text(10000, 'x');
  struct Case {
    const char* name;
    // 0 means that no size was recorded, and then the stream is accepted at whatever length it
    // has.
    std::size_t recorded;
    bool readable;
  };
  const Case cases[] = {
      {"exact size", text.size(), true},
      {"no size recorded", 0, true},
      {"recorded one byte short", text.size() - 1, false},
      {"recorded one byte long", text.size() + 1, false},
  };
  for (const auto& c : cases) {
    // The third argument overrides the size the Fixture would have taken from the text, here with
    // 0, 9999, 10000 or 10001 for a stream of 10000 bytes.
    Fixture f({{"/a.txt", text}}, {}, {{"/a.txt", c.recorded}});
    auto bytes = read_asset(f.table(), "/a.txt");
    EXPECT_EQ(bytes.has_value(), c.readable) << c.name;
    if (bytes) {
      EXPECT_EQ(*bytes, text) << c.name;
    }
  }
  Fixture empty(std::map<std::string, std::string>{{"/empty.css", ""}});
  // An empty file is a result holding an empty string, not an absent one. Its recorded size is 0,
  // so it reads the same way as a file with no size recorded.
  EXPECT_EQ(read_asset(empty.table(), "/empty.css"), std::optional<std::string>(""));
}

TEST(AnswerAssetRequest, PageTextIsValidUtf8) {
  struct Case {
    std::string html;
    std::string served;
  };
  // EF BF BD is U+FFFD, the replacement character. E2 82 is the start of a three-byte sequence cut
  // off by "<", and both bytes together become one replacement. The repaired body can be longer
  // than the file: the single byte FF turns into three.
  const Case cases[] = {
      {"<p>\xC3\xA5r \xE2\x82\xAC</p>", "<p>\xC3\xA5r \xE2\x82\xAC</p>"},
      {"<p>\xFF</p>", "<p>\xEF\xBF\xBD</p>"},
      {"<p>\xE2\x82</p>", "<p>\xEF\xBF\xBD</p>"},
      {"<p>\xC3", "<p>\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    Fixture f({{"/index.html", c.html}});
    auto r = answer_asset_request(f.table(), "tavlen://localhost/", kOrigin, kCsp);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, c.served);
  }
}

TEST(AnswerAssetRequest, PageGetsPolicyWithSelfAndEveryScriptHash) {
  auto f = front_end();
  auto r = answer_asset_request(f.table(), "tavlen://localhost/", kOrigin, kCsp);
  ASSERT_TRUE(r && r->csp);
  // The hashes follow the byte order of the keys, so /main.js comes before /shell/titlebar.js.
  // They are added at the end of script-src, and the other two directives stay as configured.
  EXPECT_EQ(*r->csp, "default-src 'self'; script-src 'self' " + f.hash_texts()[0] + " " + f.hash_texts()[1] +
                         "; style-src 'self' 'unsafe-inline'");
  // 8 characters for the opening quote and "sha256-", 44 of base64 and 1 closing quote make 53.
  EXPECT_EQ(f.hash_texts()[0].size(), 53u);
}

TEST(AnswerAssetRequest, FallbacksAreLoggedAtDebugLevel) {
  auto f = front_end();
  std::vector<std::string> log;
  auto r = answer_asset_request(f.table(), "tavlen://localhost/shell/", kOrigin, kCsp,
                                [&](std::string_view line) { log.emplace_back(line); });
  ASSERT_TRUE(r);
  // One line for each candidate that failed, naming the next one tried. The name is logged without
  // its outer slashes, and finding index.html ends the list without a line of its own.
  EXPECT_EQ(log, (std::vector<std::string>{"Asset `shell` not found; fallback to shell.html",
                                           "Asset `shell` not found; fallback to shell/index.html",
                                           "Asset `shell` not found; fallback to index.html"}));
}

TEST(AnswerAssetRequest, FailsOnlyWithoutThePage) {
  // The page is in the table but its stream does not decompress, so even the last fallback fails.
  Fixture no_page({{"/main.js", "x"}}, {{"/index.html", "damaged"}});
  auto r = answer_asset_request(no_page.table(), "tavlen://localhost/missing/file", kOrigin, kCsp);
  ASSERT_FALSE(r);
  // The error names the path that was asked for, not the last fallback tried.
  EXPECT_EQ(r.error(), "asset not found: missing/file");
  // An asset that is found directly does not depend on the page being readable.
  r = answer_asset_request(no_page.table(), "tavlen://localhost/main.js", kOrigin, kCsp);
  EXPECT_TRUE(r);
}

TEST(AnswerAssetRequest, NoPolicyConfiguredMeansNoHeader) {
  auto f = front_end();
  auto r = answer_asset_request(f.table(), "tavlen://localhost/", kOrigin, "");
  ASSERT_TRUE(r);
  // Even for a page with script hashes, an empty policy text gives no policy at all, not one made
  // of hashes alone.
  EXPECT_FALSE(r->csp);
}

TEST(PercentDecodeLossy, InvalidUtf8BecomesReplacement) {
  EXPECT_EQ(percent_decode_lossy("a%20b"), "a b");
  // Both escapes have to be decoded before the UTF-8 check. Taken one at a time, C3 and A5 would
  // each be invalid.
  EXPECT_EQ(percent_decode_lossy("%C3%A5r"), "\xC3\xA5r");
  EXPECT_EQ(percent_decode_lossy("%FFx"), "\xEF\xBF\xBDx");
  EXPECT_EQ(percent_decode_lossy("%E2%82"), "\xEF\xBF\xBD");  // truncated sequence: one replacement
  EXPECT_EQ(percent_decode_lossy("%zz%4"), "%zz%4");            // not escapes: kept as they are
}

TEST(PolicyWithHashes, DirectivesGainSelfAndHashes) {
  const CspHash script{HashKind::Script, "'sha256-A'"};
  const CspHash style{HashKind::Style, "'sha256-B'"};
  struct Case {
    const char* csp;
    std::vector<CspHash> hashes;
    const char* expected;
  };
  // 'self' is added only where the directive lacks it, so the first row does not list it twice. A
  // directive that the policy does not have is appended, script before style. The last row has no
  // hashes and shows the text being tidied as well: repeated spaces shrink to one and the closing
  // semicolon goes.
  const Case cases[] = {
      {"default-src 'self'; script-src 'self'", {script}, "default-src 'self'; script-src 'self' 'sha256-A'"},
      {"script-src https://x.example", {script}, "script-src https://x.example 'self' 'sha256-A'"},
      {"default-src 'self'", {script, style}, "default-src 'self'; script-src 'self' 'sha256-A'; style-src 'self' 'sha256-B'"},
      {"default-src 'self';  img-src  data: ;", {}, "default-src 'self'; img-src data:"},
  };
  for (const auto& c : cases) EXPECT_EQ(policy_with_hashes(c.csp, c.hashes), c.expected) << c.csp;
}

// The table this build carries: every script's hash is the hash of exactly the bytes served.
TEST(EmbeddedAssets, ScriptHashesMatchTheServedBytes) {
  const auto& t = embedded_assets();
  ASSERT_TRUE(read_asset(t, "/index.html").has_value());
  // Keys must be in ascending byte order. The hash comparison below relies on it too, since it
  // walks the entries in this order.
  ASSERT_TRUE(std::is_sorted(t.entries.begin(), t.entries.end(),
                             [](const AssetEntry& a, const AssetEntry& b) { return a.key < b.key; }));
  std::vector<std::string> expected;
  for (const auto& e : t.entries)
    if (e.key.ends_with(".js")) {
      auto bytes = read_asset(t, e.key);
      ASSERT_TRUE(bytes) << e.key;
      expected.push_back(sha256_hash_text(*bytes));
    }
  std::vector<std::string> actual;
  for (const auto& h : t.script_hashes) {
    EXPECT_EQ(h.kind, HashKind::Script);
    actual.emplace_back(h.value);
  }
  // Compares whole lists, so an extra hash, an absent one or a different order fails as well as a
  // wrong value.
  EXPECT_EQ(actual, expected);
  for (const auto& e : t.entries) {
    EXPECT_FALSE(e.key.starts_with("/tests/")) << e.key;
    auto bytes = read_asset(t, e.key);
    ASSERT_TRUE(bytes) << e.key;
    // Stricter than read_asset, which also accepts a size of 0 for a file that has bytes: here
    // each entry must record its true size.
    EXPECT_EQ(bytes->size(), e.size) << e.key;
  }
}

}  // namespace
}  // namespace tavlen

// picture_preview through the dispatcher: its argument table, the blocking pool, and
// the answer as a JSON string or null, never a sentence.
#include <gtest/gtest.h>

#include "quelt-container/src/base64.hpp"
#include "src/dispatch.hpp"
#include "src/preview_command.hpp"

using namespace tavlen;

namespace {

// Low byte first: 0x041B becomes 1B 04. The braces build the string from two characters, so zero
// bytes are kept.
std::string le16(int v) { return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)}; }
// The 64-bit parameter holds 0x9AC6CDD7 as a positive number, which a 32-bit int could not.
std::string le32(std::int64_t v) { return le16(static_cast<int>(v & 0xffff)) + le16(static_cast<int>((v >> 16) & 0xffff)); }

// A placeable WMF of 100 x 50 units holding one rectangle.
std::string placeable_wmf_url() {
  std::string b = le32(0x9AC6CDD7) + le16(0) + le16(0) + le16(0) + le16(100) + le16(50) + le16(1440) + le32(0) + le16(0);
  b += le16(1) + le16(9) + le16(0x300) + le32(0) + le16(0) + le32(0) + le16(0);
  b += le32(7) + le16(0x041B) + le16(30) + le16(40) + le16(10) + le16(20);
  // The last zero word brings the length from 60 to 62. At 60 bytes the base64 would need no
  // padding, and the "padding missing" case would be the same as the good URL.
  b += le32(3) + le16(0) + le16(0);  // 62 bytes: the base64 ends in one "="
  std::string url = "data:image/x-wmf;base64,";
  quelt::container::base64_encode(b, url);
  return url;
}

// An empty outer result means the table found no body; it becomes an error here, so the caller's
// assertion can print it.
Reply call(std::string_view body) {
  BodyTable bodies;
  bodies.add("picture_preview", bodies::picture_preview);
  CallContext ctx{nullptr, "main", nullptr};
  auto r = run_command(bodies, "picture_preview", body, false, ctx);
  if (!r) return std::unexpected(std::string("<no body>"));
  return *r;
}

}  // namespace

TEST(PicturePreviewCommand, AnswersADataUrlOrNull) {
  const std::string url = placeable_wmf_url();
  const std::string pad_less = url.substr(0, url.find_last_not_of('=') + 1);
  struct Case {
    const char* what;
    std::string body;
    bool preview;
  };
  // The URL goes into the JSON unescaped, which works because base64 has no quotes or backslashes.
  // Rows 0 and 4 are compared by index at the end, so keep their positions.
  const Case cases[] = {
      {"placeable WMF", R"({"original":")" + url + R"(","width":120})", true},
      {"no width", R"({"original":")" + url + R"("})", true},
      {"null width", R"({"original":")" + url + R"(","width":null})", true},
      {"width past a float", R"({"original":")" + url + R"(","width":1e300})", true},
      {"negative width", R"({"original":")" + url + R"(","width":-5})", true},
      {"no base64 marker", R"({"original":"data:image/x-wmf,AAAA"})", false},
      {"upper-case scheme", R"({"original":"DATA:)" + url.substr(5) + R"("})", false},
      {"padding missing", R"({"original":")" + pad_less + R"("})", false},
      {"empty data URL", R"({"original":"data:,"})", false},
  };
  for (const auto& c : cases) {
    const Reply r = call(c.body);
    // A picture without a preview is still a successful reply, so this holds for the "null" rows
    // too.
    ASSERT_TRUE(r) << c.what << ": " << r.error();
    if (c.preview) {
      // The reply is JSON text, hence the quote before "data:".
      EXPECT_TRUE(r->starts_with("\"data:image/svg+xml;base64,")) << c.what << ": " << *r;
    } else {
      EXPECT_EQ(*r, "null") << c.what;
    }
  }
  // Every width renders the same metafile the same way.
  EXPECT_EQ(call(cases[0].body), call(cases[4].body));
}

// A download kept in memory: pieces up to the limit are taken, the one past it ends the transfer.
#include <gtest/gtest.h>

#include <vector>

#include "download_body.hpp"
#include "test_files.hpp"

using namespace quelt::container;

TEST(DownloadBody, TakesPiecesUpToTheLimitAndRefusesTheOnePastIt) {
  const struct {
    std::vector<std::string> pieces;
    std::uint64_t limit;
    std::string kept;
    bool too_large;
  } cases[] = {
      {{}, 0, "", false},
      {{"ab", "cd"}, 4, "abcd", false},
      {{"ab", "cde"}, 4, "ab", true},
      {{"abcde"}, 4, "", true},
      {{""}, 0, "", false},
  };
  for (const auto& c : cases) {
    DownloadBody body;
    body.limit = c.limit;
    std::size_t refused = 0;
    for (auto piece : c.pieces) {
      // libcurl hands over `count` items of `size` bytes and ends the transfer on a short answer.
      const std::size_t taken = take_download_bytes(piece.data(), 1, piece.size(), &body);
      if (taken != piece.size()) {
        ++refused;
        EXPECT_EQ(taken, 0u);
        break;
      }
    }
    EXPECT_EQ(body.bytes, c.kept) << c.limit;
    EXPECT_EQ(body.too_large, c.too_large) << c.limit;
    EXPECT_EQ(refused, c.too_large ? 1u : 0u) << c.limit;
  }
}

// A whole transfer, from a local file so no server is needed: the limit ends it as a write error.
TEST(DownloadBody, ATransferPastTheLimitEndsAsTooLarge) {
  quelt::test::ScratchDir dir;
  quelt::test::write_bytes(dir.path() / "body", std::string(100000, 'b'));
  const std::string url = "file://" + (dir.path() / "body").string();
  const struct {
    std::uint64_t limit;
    bool too_large;
    CURLcode code;
  } cases[] = {{100000, false, CURLE_OK}, {99999, true, CURLE_WRITE_ERROR}};
  for (const auto& c : cases) {
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    DownloadBody body;
    body.limit = c.limit;
    const DownloadEnd end = perform_download(curl, body);
    curl_easy_cleanup(curl);
    EXPECT_EQ(end.code, c.code) << c.limit;
    EXPECT_EQ(body.too_large, c.too_large) << c.limit;
    if (!c.too_large) {
      EXPECT_EQ(body.bytes, std::string(100000, 'b'));
    }
    EXPECT_LE(body.bytes.size(), c.limit);
    if (c.too_large) {
      EXPECT_FALSE(end.error_text.empty()) << "libcurl names the write error";
    }
  }
}

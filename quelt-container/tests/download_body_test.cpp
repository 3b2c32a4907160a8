// A download kept in memory: pieces up to the limit are taken, the one past it ends the transfer.
#include <gtest/gtest.h>

#include <vector>

#include "download_body.hpp"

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

// The comments parts over arbitrary input: nothing may crash, hang or read out of bounds,
// and every comment read comes out once, as a thread or as a reply, with its key.
//
// The input is cut at the first "\x01\x02" into word/comments.xml and
// word/commentsExtended.xml (absent when there is no cut).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "import/review.hpp"

using namespace quelt::docx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find("\x01\x02");
  const std::string_view comments = input.substr(0, cut);
  std::optional<std::string_view> extended;
  if (cut != std::string_view::npos) extended = input.substr(cut + 2);
  const CommentsRead read = read_comments(comments, extended);
  std::size_t total = 0;
  for (const Thread& thread : read.threads) {
    if (!thread.id.starts_with("wc")) std::abort();
    if (!thread.para.empty() && thread.para.size() != 8) std::abort();
    total += 1 + thread.replies.size();
    for (const Reply& reply : thread.replies)
      if (!reply.id.starts_with("wc")) std::abort();
  }
  // Each w:comment element gives at most one entry.
  std::size_t elements = 0;
  for (std::size_t at = comments.find("<w:comment"); at != std::string_view::npos; at = comments.find("<w:comment", at + 1))
    ++elements;
  if (total > elements) std::abort();
  return 0;
}

// The page arrives in two parts: its head up to the end of its first script, then the rest
// once the bridge has answered a call made after the page was asked for (or a time limit
// has passed). The head's script asks the host its first question; with the whole page at
// hand the engine parsed, styled and ran everything before it took the answer (some 100 ms
// on a quiet machine), while with the rest still on its way it takes the answer at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace tavlen {

// Where the page's head part ends: just after the first "</script>" that stands before
// "<body"; npos when the head holds no script (the page is then sent whole).
std::size_t page_head_end(std::string_view html);

// Counts the answers the bridge has sent; a feed waits for one after the count it saw.
class ReplyGate {
 public:
  void note_reply();
  std::uint64_t replies() const;
  // True once an answer after `seen` was noted, false when `limit` passed first.
  bool wait_past(std::uint64_t seen, std::chrono::milliseconds limit) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::uint64_t replies_ = 0;
};

// The process's gate: the bridge notes its answers here, the page's feed waits on it.
ReplyGate& page_reply_gate();

// Writes `page` to the socket `fd` in two parts, `cut` bytes, then the rest once `gate` has
// an answer after `seen` or `limit` has passed, then closes `fd`. Blocks: run it on a thread
// of its own. A reader that goes away ends the writing (no signal is raised).
void feed_page(int fd, std::string page, std::size_t cut, const ReplyGate& gate, std::uint64_t seen,
               std::chrono::milliseconds limit);

}  // namespace tavlen

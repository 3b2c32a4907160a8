// Whether this process runs a command-line conversion job: set once at start, before
// any other thread exists, never cleared. A conversion leaves the recent lists alone.
#pragma once

#include <atomic>
#include <string_view>

namespace tavlen {

inline std::atomic<bool>& conversion_mode_flag() {
  static std::atomic<bool> flag{false};
  return flag;
}
inline bool conversion_mode() { return conversion_mode_flag().load(); }
inline void set_conversion_mode() { conversion_mode_flag().store(true); }

// A conversion run asks nothing of any server: the update feed, the dictionary site and the
// account are refused with this sentence.
inline constexpr std::string_view kNoServerInConversion = "A conversion job asks nothing of any server.";

}  // namespace tavlen

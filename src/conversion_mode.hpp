// Whether this process runs a command-line conversion job: set once at start, before
// any other thread exists, never cleared. A conversion leaves the recent lists alone.
#pragma once

#include <atomic>

namespace tavlen {

inline std::atomic<bool>& conversion_mode_flag() {
  static std::atomic<bool> flag{false};
  return flag;
}
inline bool conversion_mode() { return conversion_mode_flag().load(); }
inline void set_conversion_mode() { conversion_mode_flag().store(true); }

}  // namespace tavlen

// The clock command: the current time as the text the manifest's dates hold.
#pragma once

#include <chrono>
#include <string>

namespace tavlen {

// RFC 3339 in UTC with the offset "+00:00" (never "Z"), e.g. "2026-03-05T09:07:02+00:00";
// a fraction only when the nanoseconds are not zero, with 3, 6 or 9 digits, as few as
// the value needs.
std::string format_rfc3339(std::chrono::sys_time<std::chrono::nanoseconds> instant);

// The system clock, written as above.
std::string now_iso();

// Registers `now_iso`.
void register_clock_commands();

}  // namespace tavlen

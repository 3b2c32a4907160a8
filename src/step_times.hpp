#pragma once
// With TAVLEN_STEP_TIMES=1 the host writes one line per step of its work to standard error,
// "tavlen-step NAME MS", MS the monotonic clock in milliseconds, so a benchmark can tell
// where a conversion's time goes from the program's own record.

#include <string_view>

namespace tavlen {

bool step_times_on();
void step_time(std::string_view name);

}  // namespace tavlen

/*
 * Formats instants as RFC 3339 text in UTC and answers the `now_iso` command with the current one.
 * The command body calls now_iso, which reads the system clock and passes it to format_rfc3339 in
 * nanoseconds. The result is then written as a JSON string, since a reply has to be JSON text.
 */
#include "clock.hpp"

#include <cstdio>

#include "command.hpp"

namespace tavlen {

std::string format_rfc3339(std::chrono::sys_time<std::chrono::nanoseconds> instant) {
  using namespace std::chrono;
  // Rounds towards the past, so an instant before 1970 still leaves a time of day counted up from
  // midnight, not a negative one.
  const auto day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss<nanoseconds> time{instant - day};
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02lld", static_cast<int>(date.year()),
                        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                        static_cast<long long>(time.seconds().count()));
  std::string out(buf, static_cast<std::size_t>(n));
  const long long nanos = time.subseconds().count();
  if (nanos != 0) {
    // The coarsest unit that divides evenly decides the digits: 120'000'000 gives .120, 1'500'000
    // gives .001500 and 1'500 gives .000001500.
    if (nanos % 1'000'000 == 0)
      n = std::snprintf(buf, sizeof buf, ".%03lld", nanos / 1'000'000);
    else if (nanos % 1'000 == 0)
      n = std::snprintf(buf, sizeof buf, ".%06lld", nanos / 1'000);
    else
      n = std::snprintf(buf, sizeof buf, ".%09lld", nanos);
    out.append(buf, static_cast<std::size_t>(n));
  }
  out += "+00:00";
  return out;
}

std::string now_iso() {
  return format_rfc3339(std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
}

void register_clock_commands() {
  register_body("now_iso", [](const Args&, CallContext&) -> Reply {
    std::string json;
    quelt::json::write_string(now_iso(), json);
    return json;
  });
}

}  // namespace tavlen

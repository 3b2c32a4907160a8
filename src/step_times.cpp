/*
 * Writes timing lines to standard error when the environment asks for them, and returns at once
 * otherwise.
 */
#include "step_times.hpp"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavlen {

bool step_times_on() {
  // The variable is read once, at the first call, so later changes to it have no effect; "true" or
  // "01" leaves timing off.
  static const bool on = [] {
    const char* v = std::getenv("TAVLEN_STEP_TIMES");
    return v && std::strcmp(v, "1") == 0;
  }();
  return on;
}

void step_time(std::string_view name) {
  if (!step_times_on()) return;
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  const double ms = static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
  // One write per line, so lines from two threads never mix.
  std::string line = "tavlen-step ";
  for (char c : name) line += (c == '\n' || c == ' ') ? '_' : c;
  char tail[48];
  std::snprintf(tail, sizeof tail, " %.3f\n", ms);
  line += tail;
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tavlen

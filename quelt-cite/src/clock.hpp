// Hybrid logical clock stamps: every log entry's place in the one order all devices share.
//
// A stamp is {device, ms, counter}; its text is exactly 42 characters,
// "YYYY-MM-DDTHH:MM:SS.mmmZ-cccc-dddddddddddd". Stamps order by ms, counter, then
// device bytes. The receive rule folds a seen stamp into this device's clock; the send
// rule makes the next stamp. Neither moves ms past 9999-12-31T23:59:59.999Z.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quelt::cite {

inline constexpr std::uint64_t MAX_STAMP_MS = 253402300799999ull;

struct Hlc {
  std::string device;
  std::uint64_t ms = 0;
  std::uint16_t counter = 0;

  bool operator==(const Hlc&) const = default;
  std::strong_ordering operator<=>(const Hlc& o) const {
    if (auto c = ms <=> o.ms; c != 0) return c;
    if (auto c = counter <=> o.counter; c != 0) return c;
    return device.compare(o.device) <=> 0;
  }
};

// Twelve characters of "0123456789abcdef".
bool is_device_id(std::string_view text);

std::string format_hlc(const Hlc& stamp);
// The stamp, or "not a clock stamp: {text}".
[[nodiscard]] std::expected<Hlc, std::string> parse_hlc(std::string_view text);
// Milliseconds since 1970 of "YYYY-MM-DDTHH:MM:SS.mmmZ" (24 bytes); none for any other text.
std::optional<std::uint64_t> parse_stamp_time(std::string_view text);
std::optional<std::uint16_t> parse_hex4(std::string_view text);

struct Civil {
  std::int64_t year;
  unsigned month;  // 1-12
  unsigned day;    // 1-31
};
Civil civil_from_days(std::int64_t days);
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

// The clock moved past a seen stamp (its device plays no part).
void receive_stamp(Hlc& clock, const Hlc& seen, std::uint64_t now);
// The clock moved one step; the moved clock is the new stamp.
Hlc next_stamp(Hlc& clock, std::uint64_t now);

// Milliseconds since 1970 from the wall clock; 0 before 1970.
std::uint64_t now_ms();
// "YYYY-MM-DDTHH:MM:SSZ" of a time (year at least four digits, milliseconds dropped).
std::string utc_seconds_text(std::uint64_t ms);

}  // namespace quelt::cite

/*
 * Converts clock stamps to and from text and advances a hybrid logical clock. Text conversion
 * rests on a pair of calendar functions that turn a day number since 1970-01-01 into a date and
 * back, and parsing uses both of them to refuse impossible dates. receive_stamp and next_stamp
 * change the Hlc the caller passes in, which is the only state involved, so a caller sharing one
 * clock between threads has to guard it.
 */
#include "clock.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace quelt::cite {

bool is_device_id(std::string_view text) {
  if (text.size() != 12) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Eras of 400 years (146,097 days), years counted from March.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  // Division truncates toward zero, so negative years are shifted first to round down: year -1
  // gives -400 / 400 = -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = month > 2 ? month - 3 : month + 9;
  // Gives the days before month mp, with March as 0: for April, mp 1, (153 + 2) / 5 = 31.
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil. Day 0 gives era 4, day of era 135080, year of era 369 and day of
// year 306, which is mp 10, day 1, so January 1970.
Civil civil_from_days(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. For the last day of an era, 146096, plain
  // division would give year 400; with the corrections it is 145999 / 365 = 399.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they belong to the next calendar year.
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

namespace {

// Digits are collected lowest first and then copied out backwards. The width is a minimum: 7 at
// width 2 gives "07", and a longer number is not cut. The buffer holds the 20 digits a 64-bit
// value can need.
void put_digits(std::string& out, std::uint64_t v, int width) {
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n < width) buf[n++] = '0';
  while (n) out += buf[--n];
}

// "YYYY-MM-DDTHH:MM:SS" of a time.
void put_date_time(std::string& out, std::uint64_t ms) {
  const auto days = static_cast<std::int64_t>(ms / 86400000);
  const std::uint64_t rem = ms % 86400000;
  const Civil c = civil_from_days(days);
  put_digits(out, static_cast<std::uint64_t>(c.year), 4);
  out += '-';
  put_digits(out, c.month, 2);
  out += '-';
  put_digits(out, c.day, 2);
  out += 'T';
  put_digits(out, rem / 3600000, 2);
  out += ':';
  put_digits(out, rem / 60000 % 60, 2);
  out += ':';
  put_digits(out, rem / 1000 % 60, 2);
}

// A non-empty run of ASCII digits.
std::optional<std::uint64_t> digits(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

}  // namespace

// The result is 42 characters only for a 12-character device and a year of four digits, which
// MAX_STAMP_MS ensures for stamps that stay within it.
std::string format_hlc(const Hlc& stamp) {
  std::string out;
  out.reserve(42);
  put_date_time(out, stamp.ms);
  out += '.';
  put_digits(out, stamp.ms % 1000, 3);
  out += "Z-";
  static const char* hex = "0123456789abcdef";
  for (int shift = 12; shift >= 0; shift -= 4) out += hex[(stamp.counter >> shift) & 15];
  out += '-';
  out += stamp.device;
  return out;
}

std::string utc_seconds_text(std::uint64_t ms) {
  std::string out;
  put_date_time(out, ms);
  out += 'Z';
  return out;
}

std::optional<std::uint64_t> parse_stamp_time(std::string_view t) {
  if (t.size() != 24) return std::nullopt;
  if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != '.' || t[23] != 'Z')
    return std::nullopt;
  auto year = digits(t.substr(0, 4)), month = digits(t.substr(5, 2)), day = digits(t.substr(8, 2));
  auto hour = digits(t.substr(11, 2)), minute = digits(t.substr(14, 2)), second = digits(t.substr(17, 2));
  auto milli = digits(t.substr(20, 3));
  if (!year || !month || !day || !hour || !minute || !second || !milli) return std::nullopt;
  if (*month < 1 || *month > 12 || *day == 0 || *hour >= 24 || *minute >= 60 || *second >= 60) return std::nullopt;
  if (*day > 31) return std::nullopt;
  const std::int64_t days =
      days_from_civil(static_cast<std::int64_t>(*year), static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  // Days are only known to be 1 to 31 at this point, so the date is converted back and compared.
  // 2023-02-30 comes back as 2023-03-02 and is refused.
  const Civil back = civil_from_days(days);
  if (back.year != static_cast<std::int64_t>(*year) || back.month != *month || back.day != *day) return std::nullopt;
  // Four-digit years keep every sum far inside 64 bits; only times before 1970 fail.
  const std::int64_t ms = days * 86400000 + static_cast<std::int64_t>(*hour * 3600000 + *minute * 60000 +
                                                                      *second * 1000 + *milli);
  if (ms < 0) return std::nullopt;
  return static_cast<std::uint64_t>(ms);
}

std::optional<std::uint16_t> parse_hex4(std::string_view s) {
  if (s.size() != 4) return std::nullopt;
  std::uint16_t v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = static_cast<std::uint16_t>((v << 4) | d);
  }
  return v;
}

std::expected<Hlc, std::string> parse_hlc(std::string_view text) {
  auto refuse = [&] { return std::unexpected("not a clock stamp: " + std::string(text)); };
  if (text.size() != 42) return refuse();
  if (text[24] != '-' || text[29] != '-') return refuse();
  // parse_hex4 also takes upper case, so lower case is enforced here. It also guarantees that the
  // unchecked dereference of parse_hex4 below has a value.
  for (char c : text.substr(25, 4))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return refuse();
  if (!is_device_id(text.substr(30, 12))) return refuse();
  auto ms = parse_stamp_time(text.substr(0, 24));
  if (!ms) return refuse();
  return Hlc{std::string(text.substr(30, 12)), *ms, *parse_hex4(text.substr(25, 4))};
}

// Time becomes the largest of the clock, the seen stamp and now, and the counter goes one past
// whichever of the two stamps holds that time. With clock 1000/5, seen 1000/9 and now 900, the
// clock becomes 1000/10. If now alone is largest, the counter restarts at 0.
void receive_stamp(Hlc& clock, const Hlc& seen, std::uint64_t now) {
  const std::uint64_t l = clock.ms, c = clock.counter;
  const std::uint64_t t = std::max({l, seen.ms, now});
  std::uint64_t i;
  if (t == l && t == seen.ms) i = std::max<std::uint64_t>(c, seen.counter);
  else if (t == l) i = c;
  else if (t == seen.ms) i = seen.counter;
  else {
    clock.ms = std::min(t, MAX_STAMP_MS);
    clock.counter = 0;
    return;
  }
  if (i < 0xffff) {
    clock.ms = std::min(t, MAX_STAMP_MS);
    clock.counter = static_cast<std::uint16_t>(i + 1);
  } else if (t < MAX_STAMP_MS) {
    // A full counter carries into the next millisecond, which keeps the clock moving forward.
    clock.ms = t + 1;
    clock.counter = 0;
  } else {
    clock.ms = MAX_STAMP_MS;
    clock.counter = 0xffff;
  }
}

// A wall clock that stands still or runs backwards only raises the counter: clock 1000/5 with now
// 900 gives 1000/6, and with now 1200 gives 1200/0.
Hlc next_stamp(Hlc& clock, std::uint64_t now) {
  const std::uint64_t m = std::max(clock.ms, now);
  if (now > clock.ms) {
    clock.ms = std::min(m, MAX_STAMP_MS);
    clock.counter = 0;
  } else if (clock.counter < 0xffff) {
    clock.ms = std::min(m, MAX_STAMP_MS);
    ++clock.counter;
  } else if (m < MAX_STAMP_MS) {
    clock.ms = m + 1;
    clock.counter = 0;
  } else {
    clock.ms = MAX_STAMP_MS;
  }
  return clock;
}

std::uint64_t now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace quelt::cite

/*
 * Checks the clock behind log stamps and the ids made from time. Stamps must survive parsing and
 * formatting unchanged, sort in a strict order, and move forward through receive_stamp and
 * next_stamp even when the wall clock lags or the counter is full. ULIDs are checked in two
 * halves: ten characters fixed by the time and sixteen drawn at random. One test compares the time
 * texts and the ULID time part with a separate calculation in python, and is skipped where python3
 * does not run.
 */
#include "clock.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

#include "cite_fixture.hpp"
#include "id.hpp"

using namespace quelt::cite;

TEST(Hlc, StampsParseAndFormatBackToTheSameText) {
  struct Case {
    const char* text;
    std::uint64_t ms;
    std::uint16_t counter;
  };
  // The counter is four hexadecimal digits, so 000a reads as 10. The first two rows are the lowest
  // and highest stamps there are.
  const Case cases[] = {
      {"1970-01-01T00:00:00.000Z-0000-000000000000", 0, 0},
      {"9999-12-31T23:59:59.999Z-ffff-ffffffffffff", MAX_STAMP_MS, 0xffff},
      {"2023-11-14T22:13:20.123Z-000a-a1b2c3d4e5f6", 1700000000123ull, 10},
      {"2024-02-29T12:00:00.000Z-0001-a1b2c3d4e5f6", 1709208000000ull, 1},
  };
  for (const auto& c : cases) {
    auto h = parse_hlc(c.text);
    ASSERT_TRUE(h) << c.text << ": " << h.error();
    EXPECT_EQ(h->ms, c.ms) << c.text;
    EXPECT_EQ(h->counter, c.counter) << c.text;
    EXPECT_EQ(format_hlc(*h), c.text);
  }
}

TEST(Hlc, RefusesEveryMalformedStampWithTheSentence) {
  // Fields have fixed widths and lower-case hexadecimal digits, and the date must exist in the
  // calendar. Accepting a second spelling of a stamp would break the rule that formatting gives
  // back the same text.
  const std::string refused[] = {
      "2023-02-29T12:00:00.000Z-0001-a1b2c3d4e5f6",   // not a leap year
      "2024-02-30T12:00:00.000Z-0001-a1b2c3d4e5f6",   // no 30 February
      "2024-04-31T12:00:00.000Z-0001-a1b2c3d4e5f6",   // no 31 April
      "2024-01-01T12:00:60.000Z-0001-a1b2c3d4e5f6",   // no leap second
      "2024-01-01T24:00:00.000Z-0001-a1b2c3d4e5f6",   // hour 24
      "2024-13-01T12:00:00.000Z-0001-a1b2c3d4e5f6",   // month 13
      "2024-01-00T12:00:00.000Z-0001-a1b2c3d4e5f6",   // day 0
      "1969-12-31T23:59:59.999Z-0000-a1b2c3d4e5f6",   // before 1970
      "2024-01-01T12:00:00.000Z-000A-a1b2c3d4e5f6",   // upper-case counter
      "2024-01-01T12:00:00.000Z-0001-A1B2C3D4E5F6",   // upper-case device
      "2024-01-01T12:00:00.000Z-+001-a1b2c3d4e5f6",   // sign in the counter
      "2024-01-01T12:00:00.000Z-0001-a1b2c3d4e5f",    // 41 characters
      "2024-01-01T12:00:00.000Z-0001-a1b2c3d4e5f6a",  // 43 characters
      "2024-01-01 12:00:00.000Z-0001-a1b2c3d4e5f6",   // blank
      "2024-01-01T12:00:00.00\xc3\xa9-001-a1b2c3d4e5f6",  // a multi-byte character, 42 bytes
      "2024-01-01T12:00:00.000Z_0001-a1b2c3d4e5f6",
  };
  for (const auto& t : refused) {
    auto h = parse_hlc(t);
    ASSERT_FALSE(h) << t;
    // The message repeats the refused text in full.
    EXPECT_EQ(h.error(), "not a clock stamp: " + t);
  }
}

TEST(Hlc, OrdersByTimeThenCounterThenDeviceBytes) {
  // Each pair lets one field decide against a later one: a comes before b by counter although its
  // device sorts higher, and b before c by time although its counter is higher.
  Hlc a{"aaaaaaaaaaaa", 5, 1}, b{"000000000000", 5, 2}, c{"000000000000", 6, 0}, d{"bbbbbbbbbbbb", 5, 1};
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(a, d);
  EXPECT_LT(Hlc("ab", 5, 1), Hlc("abc", 5, 1));  // a prefix comes first
}

TEST(Hlc, ReceiveAndSendFollowTheirRules) {
  struct Receive {
    Hlc clock, seen;
    std::uint64_t now;
    std::uint64_t ms;
    std::uint16_t counter;
  };
  const std::string dev = "a1b2c3d4e5f6";
  // The latest of clock, seen and now gives the time. When clock and seen tie, the larger counter
  // goes up by one: 5 and 7 give 8. A seen stamp from an earlier millisecond does not count, so 5
  // gives 6 despite its 9. If now is ahead of both, the counter restarts at 0. A full counter
  // moves the time on by a millisecond, from 1000 to 1001, and at the highest stamp the clock
  // stays where it is.
  const Receive rcases[] = {
      {{dev, 1000, 5}, {"000000000000", 1000, 7}, 900, 1000, 8},
      {{dev, 1000, 5}, {"000000000000", 999, 9}, 900, 1000, 6},
      {{dev, 1000, 5}, {"000000000000", 1000, 7}, 2000, 2000, 0},
      {{dev, 1000, 0xffff}, {"000000000000", 900, 1}, 900, 1001, 0},
      {{dev, MAX_STAMP_MS, 0xffff}, {"000000000000", MAX_STAMP_MS, 0xffff}, 0, MAX_STAMP_MS, 0xffff},
      {{dev, 10, 0}, {"000000000000", 20, 3}, 5, 20, 4},
  };
  for (const auto& c : rcases) {
    Hlc clock = c.clock;
    receive_stamp(clock, c.seen, c.now);
    EXPECT_EQ(clock.ms, c.ms);
    EXPECT_EQ(clock.counter, c.counter);
    // Receiving takes over time and counter but must keep the clock's own device.
    EXPECT_EQ(clock.device, dev);
  }
  struct Send {
    Hlc clock;
    std::uint64_t now;
    std::uint64_t ms;
    std::uint16_t counter;
  };
  // The same rules without a seen stamp: a wall clock behind at 500 leaves the time at 1000 and
  // raises the counter from 8 to 9.
  const Send scases[] = {
      {{dev, 1000, 8}, 2000, 2000, 0},
      {{dev, 1000, 8}, 500, 1000, 9},
      {{dev, 1000, 0xffff}, 500, 1001, 0},
      {{dev, MAX_STAMP_MS, 0xffff}, 0, MAX_STAMP_MS, 0xffff},
  };
  for (const auto& c : scases) {
    Hlc clock = c.clock;
    Hlc stamp = next_stamp(clock, c.now);
    EXPECT_EQ(stamp.ms, c.ms);
    EXPECT_EQ(stamp.counter, c.counter);
    // The stamp handed out is also the clock's new state, so the next call starts from it.
    EXPECT_EQ(stamp, clock);
  }
}

// Random times from 1970 to 9999: our stamp text and ULID time part against python's
// datetime and a base-32 encoding written there.
TEST(Hlc, StampTextsAndUlidTimesAgreeWithPython) {
  if (cite_test::run("python3 -c 'print(1)'") != "1\n") GTEST_SKIP() << "python3 is not available";
  // A fixed seed repeats the same times in every run, so a failure can be reproduced.
  std::mt19937_64 rng(20261218);
  std::vector<std::uint64_t> times = {0, 951782400000ull, 4107542400000ull, MAX_STAMP_MS};
  // The + 1 keeps the highest time itself within reach of the draw.
  for (int i = 0; i < 300; ++i) times.push_back(rng() % (MAX_STAMP_MS + 1));
  std::ostringstream list;
  for (auto t : times) list << t << ' ';
  // The script takes five bits per character, starting at bit 45, which gives the ten characters
  // of a ULID's time. It prints one line per argument, in the order given.
  const std::string script =
      "import sys, datetime\n"
      "A='0123456789ABCDEFGHJKMNPQRSTVWXYZ'\n"
      "for t in sys.argv[1:]:\n"
      "  t=int(t); d=datetime.datetime(1970,1,1)+datetime.timedelta(milliseconds=t)\n"
      "  s=d.strftime('%Y-%m-%dT%H:%M:%S')+'.%03dZ'%(t%1000)\n"
      "  u=''.join(A[(t>>(45-5*k))&31] for k in range(10)) if t < 2**48 else '-'\n"
      "  print(s, u)\n";
  cite_test::Scratch s;
  cite_test::spill(s.path() / "check.py", script);
  std::istringstream out(cite_test::run("python3 " + (s.path() / "check.py").string() + " " + list.str()));
  for (auto t : times) {
    std::string text, ulid;
    out >> text >> ulid;
    ASSERT_FALSE(text.empty()) << "python gave no answer";
    // The first 24 characters are the time up to and including the Z; counter and device follow.
    EXPECT_EQ(format_hlc({"a1b2c3d4e5f6", t, 0}).substr(0, 24), text) << t;
    auto back = parse_stamp_time(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, t);
    if (ulid != "-") {
      auto mine = mint_ulid(t);
      ASSERT_TRUE(mine);
      // The remaining sixteen characters are random and cannot be compared.
      EXPECT_EQ(mine->substr(0, 10), ulid) << t;
    }
  }
}

TEST(Ulid, TimePartsAndAlphabet) {
  struct Case {
    std::uint64_t ms;
    const char* start;
  };
  // Ten characters hold 50 bits but the time has 48, so the first character carries three bits and
  // the largest time starts with 7.
  const Case cases[] = {{0, "0000000000"},
                        {(std::uint64_t{1} << 48) - 1, "7ZZZZZZZZZ"},
                        {1469918176385ull, "01ARYZ6S41"},
                        {1700000000000ull, "01HF7YAT00"}};
  for (const auto& c : cases) {
    auto u = mint_ulid(c.ms);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->size(), 26u);
    EXPECT_EQ(u->substr(0, 10), c.start);
    for (char ch : *u) EXPECT_NE(std::string_view(kUlidAlphabet).find(ch), std::string_view::npos) << *u;
  }
  // One millisecond more than the largest time above must be refused, not wrapped round to 0.
  auto refused = mint_ulid(std::uint64_t{1} << 48);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "a time past the 48 bits a ULID has");
  // Each random character is the low five bits of its byte.
  std::array<std::uint8_t, 16> bytes{};
  // Spreads the bytes, with wrap-around, so that many have high bits set which must be ignored:
  // 0xe0 gives character 0, and the next byte, 5, gives character 5.
  for (std::size_t i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 0xe0);
  auto fixed = ulid_from(0, bytes);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ((*fixed)[10 + i], kUlidAlphabet[bytes[i] & 31]);
  // All 32 values come up over many draws.
  std::set<char> seen;
  // 200 draws give 3200 random characters, about 100 for each of the 32 values, so a missing one
  // means a biased draw and not bad luck.
  for (int i = 0; i < 200; ++i) {
    auto u = mint_ulid(1);
    for (std::size_t k = 10; k < 26; ++k) seen.insert((*u)[k]);
  }
  EXPECT_EQ(seen.size(), 32u);
}

TEST(DateAdded, SecondsTextOfATime) {
  EXPECT_EQ(utc_seconds_text(0), "1970-01-01T00:00:00Z");
  // Milliseconds are cut off, not rounded: 20.999 seconds stays 20.
  EXPECT_EQ(utc_seconds_text(1700000000999ull), "2023-11-14T22:13:20Z");
}

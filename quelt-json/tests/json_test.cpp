/*
 * Feeds literal JSON texts to the reader and literal values to the writer, then compares trees,
 * output bytes and whole error sentences, so the wording and column of a failure are part of the
 * contract. Many tests go through both halves: `parse` builds a `Value` and `to_string` turns it
 * back into text, which makes ordering and number kinds visible. ASSERT guards a result before it
 * is dereferenced, and EXPECT lets the remaining checks run. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json.hpp"

using namespace quelt::json;

// Both members are C strings, so a case cannot hold a raw NUL byte: the text would end there.
struct FailCase {
  const char* text;
  const char* error;
};

TEST(JsonParse, FailuresCarryTheSentenceAndPosition) {
  const FailCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"x", "expected value at line 1 column 1"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{}\n x", "trailing characters at line 2 column 2"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"1e999", "number out of range at line 1 column 5"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
  };
  for (const auto& c : cases) {
    auto v = parse(c.text);
    ASSERT_FALSE(v.has_value()) << c.text;
    EXPECT_EQ(v.error(), c.error) << c.text;
  }
}

TEST(JsonParse, NumbersKeepIntegerOrFloat) {
  // The edges of each kind: the largest u64, the smallest i64, and 2^64, which no longer fits and
  // becomes a double.
  auto v = parse("[0,18446744073709551615,-9223372036854775808,1.5,2.0,1e3,-0,18446744073709551616]");
  ASSERT_TRUE(v);
  const auto& a = v->items();
  EXPECT_EQ(a[0].kind(), Kind::UInt);
  EXPECT_EQ(a[1].as_u64(), 18446744073709551615ull);
  EXPECT_EQ(a[2].kind(), Kind::Int);
  EXPECT_EQ(a[2].as_i64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(a[3].kind(), Kind::Float);
  EXPECT_EQ(a[4].kind(), Kind::Float);
  EXPECT_EQ(a[5].kind(), Kind::Float);
  // -0 has no fraction or exponent, yet it must be a double because an integer zero would lose the
  // sign.
  EXPECT_EQ(a[6].kind(), Kind::Float);
  EXPECT_TRUE(std::signbit(a[6].as_double()));
  EXPECT_EQ(a[7].kind(), Kind::Float);
}

TEST(JsonParse, ObjectsSortKeysAndKeepTheLastOfRepeatedKeys) {
  auto v = parse(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(v);
  EXPECT_EQ(to_string(*v), R"({"a":2,"b":3})");
  EXPECT_EQ(v->find("b")->as_u64(), 3u);
  EXPECT_EQ(v->find("c"), nullptr);

  ParseOptions keep;
  keep.keep_order = true;
  EXPECT_EQ(to_string(*parse(R"({"b":1,"a":2})", keep)), R"({"b":1,"a":2})");

  ParseOptions strict;
  strict.refuse_duplicates = true;
  auto d = parse("{\"a\":1,\n\"a\":2}", strict);
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error(), "duplicate field `a` at line 2 column 3");
}

TEST(JsonParse, DeepNestingIsRefusedNotOverflowed) {
  std::string deep(100000, '[');
  auto v = parse(deep);
  ASSERT_FALSE(v);
  // With the default max_depth of 128, the 129th bracket is the first one refused; 128 levels
  // still pass below.
  EXPECT_EQ(v.error(), "recursion limit exceeded at line 1 column 129");
  std::string ok = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(parse(ok));
}

TEST(JsonParse, StringEscapesAndSurrogates) {
  // One lone half fails the whole array, although its first element is valid, as the next parse
  // shows.
  auto v = parse(R"(["\u00e9\ud83d\ude00\n\/","\ud800x"])");
  ASSERT_FALSE(v);
  auto w = parse(R"("\u00e9\ud83d\ude00\n\/")");
  ASSERT_TRUE(w);
  // The pair d83d de00 joins into U+1F600, which is the four bytes f0 9f 98 80.
  EXPECT_EQ(w->as_string(), "\xc3\xa9\xf0\x9f\x98\x80\n/");
}

TEST(JsonWrite, FloatsShortestWithFraction) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{400.0, "400.0"}, {1.5, "1.5"}, {0.1, "0.1"}, {1e-7, "1e-7"}, {-0.0, "-0.0"},
               {123456789.125, "123456789.125"}, {1e21, "1e21"}, {0.001, "0.001"},
               {std::numeric_limits<double>::quiet_NaN(), "null"},
               {std::numeric_limits<double>::infinity(), "null"}};
  for (const auto& c : cases) {
    std::string out;
    write_f64(c.v, out);
    EXPECT_EQ(out, c.text);
  }
  std::string f;
  // Widened to a double, 0.1f would need many more digits (0.10000000149011612), so 32-bit floats
  // need their own shortest form.
  write_f32(0.1f, f);
  EXPECT_EQ(f, "0.1");
  f.clear();
  write_f32(12.0f, f);
  EXPECT_EQ(f, "12.0");
}

TEST(JsonWrite, RoundTripsEveryKind) {
  // Already compact and with sorted keys, so the output can be compared with the input byte for
  // byte.
  const char* text = R"({"a":[null,true,false,0,-5,1.25,"x\"\\\u0001\t"],"b":{},"c":[]})";
  auto v = parse(text);
  ASSERT_TRUE(v);
  EXPECT_EQ(to_string(*v), text);
  EXPECT_EQ(to_pretty_string(*parse(R"({"b":[1],"a":{}})")), "{\n  \"a\": {},\n  \"b\": [\n    1\n  ]\n}");
  EXPECT_EQ(to_pretty_string(Value::object({{"b", Value::array({Value(1)})}, {"a", Value::object({})}}), KeyOrder::AsHeld), "{\n  \"b\": [\n    1\n  ],\n  \"a\": {}\n}");
}

TEST(JsonDescribe, RefusalDescriptions) {
  EXPECT_EQ(describe(Value()), "null");
  EXPECT_EQ(describe(Value(true)), "boolean `true`");
  EXPECT_EQ(describe(Value(-1)), "integer `-1`");
  EXPECT_EQ(describe(Value(400.0)), "floating point `400.0`");
  EXPECT_EQ(describe(Value(1.5)), "floating point `1.5`");
  EXPECT_EQ(describe(Value("a\"b\n\x01")), "string \"a\\\"b\\n\\u{1}\"");
  EXPECT_EQ(describe(Value::array()), "sequence");
  EXPECT_EQ(describe(Value::object()), "map");
}

// Strings are scanned eight bytes at a time: every escape, control, quote and
// non-ASCII byte is found wherever it stands against those eight-byte steps.
TEST(JsonParse, StringsReadAlikeWhereverTheirSpecialBytesStand) {
  const std::string specials[] = {"\\n", "\\\"", "\\\\", "\\u00e9", "\xc3\xa9", "\xf0\x9f\x98\x80"};
  const std::string decoded[] = {"\n", "\"", "\\", "\xc3\xa9", "\xc3\xa9", "\xf0\x9f\x98\x80"};
  // Twenty paddings put the special bytes at each of the eight possible offsets at least twice;
  // the ten letters after them leave more than one full step still to scan.
  for (std::size_t k = 0; k < std::size(specials); ++k)
    for (std::size_t pad = 0; pad < 20; ++pad) {
      std::string lead(pad, 'a');
      auto v = parse("\"" + lead + specials[k] + "bcdefghijk\"");
      ASSERT_TRUE(v) << pad << " " << k;
      EXPECT_EQ(v->as_string(), lead + decoded[k] + "bcdefghijk");
      std::string out = to_string(*v);
      EXPECT_EQ(*parse(out), *v);
    }
  for (std::size_t pad = 0; pad < 20; ++pad) {
    std::string lead(pad, 'a');
    auto bad = parse("\"" + lead + "\x01xxxxxxxxx\"");
    ASSERT_FALSE(bad);
    // The opening quote is column 1, so with no padding the bad byte is at column 2.
    EXPECT_EQ(bad.error(), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                               std::to_string(pad + 2));
    // c3 opens a two-byte sequence and "(" cannot continue it; the error points at the c3, not at
    // the "(".
    auto invalid = parse("\"" + lead + "\xc3(xxxxxxxx\"");
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error(), "invalid unicode code point at line 1 column " + std::to_string(pad + 2));
    // The digits stand in a separate literal because a C++ \x escape takes in every hex digit that
    // follows it.
    std::string control = lead + "\x1f" + "0123456789";
    EXPECT_EQ(to_string(Value(control)), "\"" + lead + "\\u001f0123456789\"");
  }
}

// Keys are ordered by all their bytes, also past the eighth, with NUL bytes and bytes
// above 0x7F; repeated keys keep the last value; objects of one shape coming again and
// again (read through a remembered order) come out the same.
TEST(JsonParse, KeyOrderHoldsForLongSharedPrefixesAndRepeatedShapes) {
  const char* text =
      R"({"tableStyleBorder":1,"tableStyle":2,"tableStyleB":3,"\u0000":4,"":5,"é":6,"z":7,"tableStyle":8,"a\u0000b":9,"a":10})";
  const char* sorted = R"({"":5,"\u0000":4,"a":10,"a\u0000b":9,"tableStyle":8,"tableStyleB":3,"tableStyleBorder":1,"z":7,"é":6})";
  std::string many = "[";
  for (int i = 0; i < 300; ++i) many += std::string(i ? "," : "") + text;
  many += "]";
  auto v = parse(many);
  ASSERT_TRUE(v);
  ASSERT_EQ(v->items().size(), 300u);
  for (const auto& x : v->items()) EXPECT_EQ(to_string(x), sorted);
  EXPECT_EQ(v->items()[7].find("tableStyle")->as_u64(), 8u);
  // Another shape under the same keys but one: not mistaken for the remembered one.
  auto w = parse(R"([{"b":1,"a":2},{"b":1,"c":2},{"b":1,"a":2,"a":3}])");
  ASSERT_TRUE(w);
  EXPECT_EQ(to_string(*w), R"([{"a":2,"b":1},{"b":1,"c":2},{"a":3,"b":1}])");
  std::string wide = "{";
  // Keys arrive from k60 down to k1, and byte order is not numeric order (k10 sorts before k2), so
  // simply reversing the input would not pass.
  for (int i = 60; i > 0; --i) wide += (i < 60 ? "," : "") + std::string("\"k") + std::to_string(i) + "\":" + std::to_string(i);
  wide += "}";
  auto big = parse(wide);
  ASSERT_TRUE(big);
  ASSERT_EQ(big->members().size(), 60u);
  // Strictly less, so a repeated key would fail here too.
  for (std::size_t i = 1; i < 60; ++i) EXPECT_LT(big->members()[i - 1].first, big->members()[i].first);
}

TEST(JsonValue, CopiesMovesAndAccessorsOfOtherKinds) {
  Value a = *parse(R"({"a":[1,"two",{"b":null}],"c":-3})");
  Value b = a;
  EXPECT_EQ(a, b);
  Value c = std::move(b);
  EXPECT_EQ(c, a);
  EXPECT_TRUE(b.is_null());
  // A value may be given one of its own elements.
  c = std::move(c.members()[0].second.items()[2]);
  // The source of the move lived inside the tree that c owned, so the assignment must get it out
  // before that tree is freed. The copy from `d.items()[1]` below has the same hazard.
  EXPECT_EQ(to_string(c), R"({"b":null})");
  Value d = a.members()[0].second;
  d = d.items()[1];
  EXPECT_EQ(d.as_string(), "two");
  // Asked of another kind: false, 0, empty.
  Value n(5);
  EXPECT_EQ(n.as_string(), "");
  EXPECT_TRUE(n.items().empty());
  EXPECT_TRUE(n.members().empty());
  EXPECT_FALSE(n.as_bool());
  EXPECT_EQ(Value(-2).as_u64(), 0u);
  // A non-negative int is stored as UInt even though it comes in through the signed constructor,
  // so as_i64 answers 0, not 2.
  EXPECT_EQ(Value(2).as_i64(), 0);
  n.push(Value(1));
  // The 5 is dropped: the number turns into an empty array before the element is appended.
  EXPECT_EQ(to_string(n), "[1]");
  Value o;
  // A null value becomes an object on its first keyed push.
  o.push("k", Value(true));
  EXPECT_EQ(to_string(o), R"({"k":true})");
  // Holds where std::string takes 32 bytes: the union, plus the two one-byte fields padded to
  // eight.
  EXPECT_EQ(sizeof(Value), 40u);
}

TEST(JsonParseAt, ReadsOneValueInsideALargerTextAndStopsAfterIt) {
  const std::string text = "{\"a\": [1, {\"b\": 2}] , \"c\": x}";
  // Offset 5 is the space before the bracket, and depth 1 accounts for the outer brace.
  std::size_t at = 5;
  auto v = parse_at(text, at, 1);
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(to_string(*v), R"([1,{"b":2}])");
  EXPECT_EQ(text[at], ' ');
  at = text.find("x");
  auto bad = parse_at(text, at, 1);
  ASSERT_FALSE(bad);
  // The x is at offset 27, so column 28 counts from the start of the text, not from the offset
  // passed in.
  EXPECT_EQ(bad.error(), "expected value at line 1 column 28");
  ParseOptions shallow;
  // One level is already open, so the first bracket makes two and the second, at column 2, goes
  // over the limit.
  shallow.max_depth = 2;
  std::size_t start = 0;
  auto deep = parse_at("[[1]]", start, 1, shallow);
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 2");
}

TEST(JsonParse, LoneSurrogatesReadAsReplacementWhenAsked) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("\ud800x")", "\xEF\xBF\xBDx"},
      {R"("\udc00")", "\xEF\xBF\xBD"},
      {R"("\ud83d\u0041")", "\xEF\xBF\xBD" "A"},
      {R"("\ud83d\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {R"("a\ud83d")", "a\xEF\xBF\xBD"},
  };
  for (const auto& [text, decoded] : cases) {
    EXPECT_FALSE(parse(text)) << text;
    auto v = parse(text, {.replace_lone_surrogates = true});
    ASSERT_TRUE(v) << text << ": " << v.error();
    EXPECT_EQ(v->as_string(), decoded) << text;
  }
}

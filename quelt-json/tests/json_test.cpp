#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json.hpp"

using namespace quelt::json;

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
  EXPECT_EQ(v.error(), "recursion limit exceeded at line 1 column 129");
  std::string ok = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(parse(ok));
}

TEST(JsonParse, StringEscapesAndSurrogates) {
  auto v = parse(R"(["\u00e9\ud83d\ude00\n\/","\ud800x"])");
  ASSERT_FALSE(v);
  auto w = parse(R"("\u00e9\ud83d\ude00\n\/")");
  ASSERT_TRUE(w);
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
  write_f32(0.1f, f);
  EXPECT_EQ(f, "0.1");
  f.clear();
  write_f32(12.0f, f);
  EXPECT_EQ(f, "12.0");
}

TEST(JsonWrite, RoundTripsEveryKind) {
  const char* text = R"({"a":[null,true,false,0,-5,1.25,"x\"\\\u0001\t"],"b":{},"c":[]})";
  auto v = parse(text);
  ASSERT_TRUE(v);
  EXPECT_EQ(to_string(*v), text);
  EXPECT_EQ(to_pretty_string(*parse(R"({"b":[1],"a":{}})")), "{\n  \"a\": {},\n  \"b\": [\n    1\n  ]\n}");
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

/*
 * These tests fix the text form of log entries, the library marker and work keys, in both
 * directions. A line goes through parse_entry_line to an Entry and back through write_entry_json,
 * and comparing the two texts shows what is kept, sorted or dropped. Refusals are checked by their
 * exact wording, and for text input also by the place where reading stopped. The last test reads
 * the same lines by both of the parser's roads and expects one result.
 */
#include "record.hpp"

#include <gtest/gtest.h>

using namespace quelt::cite;

namespace {
// The stamp is a UTC time to the millisecond, a counter in four hex digits (000a is 10) and the
// device id.
const std::string kStamp = "2023-11-14T22:13:20.123Z-000a-a1b2c3d4e5f6";
// The head is an object left open after a comma. A case adds the rest from "value" to the closing
// brace, in the key order the writer uses.
const std::string kHead = R"({"hlc":")" + kStamp + R"(","entity":"work","id":"W1","field":"title",)";
}  // namespace

TEST(EntryLine, ExtraKeysComeBackInKeyOrderAndUnchanged) {
  // "origin" is no field of an entry, so it is kept in extra and written after schema. With its
  // keys already in the writer's order, the line comes back byte for byte.
  const std::string line = kHead + R"("value":"T","schema":1,"origin":"edit"})";
  auto e = parse_entry_line(line);
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(e->extra.size(), 1u);
  EXPECT_EQ(write_entry_json(*e), line);
  // Keys inside the value are sorted as well, while array order stays. An unknown key may repeat
  // and its last value wins, so zeta ends as 3; a repeated known field is refused in the next
  // test.
  auto z = parse_entry_line(kHead + R"("value":{"b":1,"a":[1.5,-2,null]},"schema":1,"zeta":1,"alpha":2,"zeta":3})");
  ASSERT_TRUE(z) << z.error();
  EXPECT_EQ(write_entry_json(*z), kHead + R"("value":{"a":[1.5,-2,null],"b":1},"schema":1,"alpha":2,"zeta":3})");
  // An entity given as an object naming a kind reads as that kind.
  auto o = parse_entry_line(R"({"hlc":")" + kStamp + R"(","entity":{"pair":null},"id":"a:b","field":"relation","value":"same","schema":1})");
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(std::get<EntityKind>(o->entity), EntityKind::Pair);
  // Other text is kept as text; "Work" is not the kind.
  auto other = parse_entry_line(R"({"hlc":")" + kStamp + R"(","entity":"Work","id":"x","field":"f","value":null,"schema":1})");
  ASSERT_TRUE(other);
  EXPECT_EQ(std::get<std::string>(other->entity), "Work");
  EXPECT_TRUE(other->value.is_null());
  // Trailing spaces and a carriage return are white space.
  EXPECT_TRUE(parse_entry_line(line + "  \r"));
}

TEST(EntryLine, RefusalsNameTheFaultAndItsPosition) {
  struct Case {
    std::string line;
    std::string message;  // without the position
  };
  // This is the stamp member without braces, for cases that leave out fields which the shared head
  // would supply.
  const std::string s = R"("hlc":")" + kStamp + R"(")";
  // When several fields are missing, the first in the order hlc, entity, id, field, value, schema
  // is the one named: a line with nothing but "field" lacks five and reports hlc. For schema, -1
  // and 4294967296 lie just outside 32 unsigned bits, and 1.0 is refused although its value is
  // whole.
  const Case cases[] = {
      {kHead + R"("value":1,"schema":1,"field":"x"})", "duplicate field `field`"},
      {kHead + R"("value":1})", "missing field `schema`"},
      {kHead + R"("schema":1})", "missing field `value`"},
      {R"({"field":"f"})", "missing field `hlc`"},
      {"{" + s + R"(,"field":"f"})", "missing field `entity`"},
      {"{" + s + R"(,"entity":"work"})", "missing field `id`"},
      {"{" + s + R"(,"entity":7,"id":"x","field":"f","value":1,"schema":1})",
       "data did not match any variant of untagged enum Entity"},
      {kHead + R"("value":1,"schema":-1})", "invalid value: integer `-1`, expected u32"},
      {kHead + R"("value":1,"schema":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {kHead + R"("value":1,"schema":1.0})", "invalid type: floating point `1.0`, expected u32"},
      {kHead + R"("value":1,"schema":"1"})", "invalid type: string \"1\", expected u32"},
      {R"(["a"])", "invalid type: sequence, expected struct Entry"},
      {R"({"hlc":"2023-11-14","entity":"work","id":"W1","field":"f","value":1,"schema":1})",
       "not a clock stamp: 2023-11-14"},
      {R"({"hlc":5,"entity":"work","id":"W1","field":"f","value":1,"schema":1})",
       "invalid type: integer `5`, expected a string"},
      {kHead + R"("value":1,"schema":1} {})", "trailing characters"},
      {kHead + R"("value":1,"schema":1,})", "trailing comma"},
      {kHead + R"("value":[1,],"schema":1})", "trailing comma"},
      {kHead + R"("value":"abc)", "EOF while parsing a string"},
  };
  for (const auto& c : cases) {
    auto e = parse_entry_line(c.line);
    ASSERT_FALSE(e) << c.line;
    // Only the start of the message is compared, so a case need not count its own columns; one
    // exact position is checked after the loop.
    EXPECT_TRUE(e.error().starts_with(c.message + " at line 1 column ")) << c.line << "\n" << e.error();
  }
  // The position is where reading stopped, lines and columns counted from 1.
  auto e = parse_entry_line("{\n  \"hlc\": 5");
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error(), "invalid type: integer `5`, expected a string at line 2 column 10");
}

TEST(EntryLine, NestingStopsAtThe128thLevel) {
  // The brackets sit inside the record's own object, so the depth reached is levels plus one: 126
  // gives 127 and passes, 127 gives 128 and is refused.
  auto nest = [](int levels) {
    return kHead + R"("value":)" + std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']') + R"(,"schema":1})";
  };
  EXPECT_TRUE(parse_entry_line(nest(126)));  // with the record's own object: 127 levels
  auto deep = parse_entry_line(nest(127));
  ASSERT_FALSE(deep);
  EXPECT_TRUE(deep.error().starts_with("recursion limit exceeded at line 1 column ")) << deep.error();
}

TEST(Marker, ObjectAndArrayFormsAndTheirRefusals) {
  // An unknown key such as "more" is allowed in a marker.
  auto m = parse_marker(R"({"format":"olvar-library","id":"01HF7YAT00ABCDEFGHJKMNPQRS","schema":7,"more":{"x":[1]}})");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->schema, 7u);
  // The array form goes by position: format, id, schema.
  auto a = parse_marker(R"(["olvar-library","01HF7YAT00ABCDEFGHJKMNPQRS",1])");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->id, "01HF7YAT00ABCDEFGHJKMNPQRS");
  struct Case {
    const char* text;
    const char* message;
  };
  // An array must have exactly three elements. Two are reported as a wrong length, but a fourth is
  // met as text where the closing bracket should stand, hence "trailing characters".
  const Case cases[] = {
      {R"(["olvar-library","x"])", "invalid length 2, expected struct Marker with 3 elements"},
      {R"(["olvar-library","x",1,2])", "trailing characters"},
      {R"(["olvar-library","x",1,])", "trailing comma"},
      {R"("olvar-library")", "invalid type: string \"olvar-library\", expected struct Marker"},
      {R"({"format":"olvar-library","id":"x"})", "missing field `schema`"},
  };
  for (const auto& c : cases) {
    auto r = parse_marker(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_TRUE(r.error().starts_with(std::string(c.message) + " at line 1 column ")) << r.error();
  }
  // Markers are written as an indented object whatever form was read, with no line feed at the
  // end.
  EXPECT_EQ(write_marker({"olvar-library", "ID", 1}),
            "{\n  \"format\": \"olvar-library\",\n  \"id\": \"ID\",\n  \"schema\": 1\n}");
}

TEST(Keys, FromValuesInObjectOrArrayForm) {
  // The three keys are an object, a pair and a triple. The first two leave keying out and get 0;
  // the third sets it to 2.
  auto keys = keys_from_value(*quelt::json::parse(R"([{"kind":"doi","value":"10.1/x"},["isbn","9780306406157"],["a","b",2]])"));
  ASSERT_TRUE(keys) << keys.error();
  ASSERT_EQ(keys->size(), 3u);
  EXPECT_EQ((*keys)[0], (Key{"doi", "10.1/x", 0}));
  EXPECT_EQ((*keys)[1].keying, 0u);
  EXPECT_EQ((*keys)[2].keying, 2u);
  struct Case {
    const char* json;
    const char* message;
  };
  // These messages carry no line or column, because the input is a value that was parsed already,
  // and so they are compared whole. A lone "a" is refused with a text that speaks of 3 elements,
  // though two are enough.
  const Case cases[] = {
      {R"("x")", "invalid type: string \"x\", expected a sequence"},
      {R"([["a","b",1,2]])", "invalid length 4, expected fewer elements in array"},
      {R"([["a"]])", "invalid length 1, expected struct Key with 3 elements"},
      {R"([{"kind":"a"}])", "missing field `value`"},
      {R"([5])", "invalid type: integer `5`, expected struct Key"},
  };
  for (const auto& c : cases) {
    auto r = keys_from_value(*quelt::json::parse(c.json));
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error(), c.message);
  }
  // The key is written as an object with its names sorted, and keying comes first.
  EXPECT_EQ(quelt::json::to_string(key_to_value({"doi", "10.1/x", 2})), R"({"keying":2,"kind":"doi","value":"10.1/x"})");
}

TEST(Writing, StringsEscapeOnlyWhatTheyMust) {
  // The quote, the backslash, the tab and the control character 1 are escaped; é, the slash and
  // the byte 0x7f go out as they are. The expected text puts 0x7f in an ordinary literal of its
  // own, since a raw string does not read escapes.
  Entry e = entry_from_parts({"a1b2c3d4e5f6", 0, 0}, EntityKind::Work, "W", "title", Value("q\"b\\t\tc\x01 é/\x7f"));
  EXPECT_EQ(write_entry_json(e), R"({"hlc":"1970-01-01T00:00:00.000Z-0000-a1b2c3d4e5f6","entity":"work","id":"W",)"
                                 R"("field":"title","value":"q\"b\\t\tc\u0001 é/)" "\x7f" R"(","schema":1})");
  // AsHeld keeps the order c, a, b in which the object was built, where the compact writer above
  // sorts. Empty arrays and objects stay on one line.
  const std::string pretty =
      quelt::json::to_pretty_string(Value::object({{"c", Value::array({Value(1), *quelt::json::parse(R"({"d":2.5})")})},
                                                   {"a", Value::array({})},
                                                   {"b", Value::object({})}}),
                                    quelt::json::KeyOrder::AsHeld);
  EXPECT_EQ(pretty, "{\n  \"c\": [\n    1,\n    {\n      \"d\": 2.5\n    }\n  ],\n  \"a\": [],\n  \"b\": {}\n}");
}

// Lines in the form this program writes take a quicker road; it must read them exactly as
// the general reader does (a leading space sends a line down the general road).
TEST(EntryLine, TheQuickRoadReadsWhatTheGeneralReaderReads) {
  // Chosen for the places where two readers could part: escapes in the value and in the id, nested
  // keys out of order, the largest 32-bit schema and 64-bit value, empty id and field, an entity
  // that is no known kind, and white space after the object.
  const std::string lines[] = {
      kHead + R"("value":"T","schema":1})",
      kHead + R"("value":"é \u00e9 \"q\"","schema":1})",
      kHead + R"("value":{"b":[1,2.5,-3,null],"a":{"z":1,"y":true}},"schema":4294967295})",
      kHead + R"("value":0,"schema":0})",
      kHead + R"("value":18446744073709551615,"schema":2} )" "\r",
      R"({"hlc":")" + kStamp + R"(","entity":"Work","id":"","field":"","value":null,"schema":1})",
      R"({"hlc":")" + kStamp + R"(","entity":"work","id":"a\"b","field":"f","value":1,"schema":1})",
  };
  for (const auto& line : lines) {
    auto quick = parse_entry_line(line);
    auto general = parse_entry_line(" " + line);
    ASSERT_TRUE(quick) << line << ": " << quick.error();
    ASSERT_TRUE(general) << line;
    EXPECT_EQ(write_entry_json(*quick), write_entry_json(*general)) << line;
  }
  // A leading zero, a schema one past 32 bits, a broken literal and text after the object must
  // fail on both roads. Only the refusal is compared, as the added space would shift any column by
  // one.
  for (const std::string bad : {kHead + R"("value":1,"schema":01})", kHead + R"("value":1,"schema":4294967296})",
                                kHead + R"("value":tru,"schema":1})", kHead + R"("value":1,"schema":1}x)"}) {
    auto quick = parse_entry_line(bad);
    auto general = parse_entry_line(" " + bad);
    ASSERT_FALSE(quick) << bad;
    ASSERT_FALSE(general) << bad;
  }
}

/*
 * Turns marker, entry and key records into structs and back to JSON. A RecordReader holds the text
 * and a position; read_record walks one record by its RecordSpec table, passes field values
 * through read_field, and returns one slot per field, which parse_marker and parse_entry_line pick
 * by index. Entry lines first try canonical_entry_line, a stricter shortcut for the layout
 * write_entry_json produces. Reader messages take line and column from the current position, so
 * the order of advance and fail matters. Keys inside an already parsed value go through
 * keys_from_value, whose messages carry no position.
 */
#include "record.hpp"

#include <algorithm>

#include "text.hpp"

namespace quelt::cite {

namespace {

// Shared by the JSON reader (through value_options) and the checks at opening brackets in
// read_record and read_record_list: a record at level 127 is read, one at level 128 fails.
constexpr std::size_t kMaxDepth = 127;

json::ParseOptions value_options() {
  json::ParseOptions o;
  o.max_depth = kMaxDepth;
  return o;
}

// JSON's own four white space characters. std::isspace would also take form feeds and vertical
// tabs, and depends on the locale.
bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The index of the match becomes the enum value, so kEntityNames must keep the order of
// EntityKind: "note" is at index 2 and gives EntityKind::Note. The match is exact, case included.
std::optional<EntityKind> kind_named(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kEntityNames); ++i)
    if (kEntityNames[i] == name) return static_cast<EntityKind>(i);
  return std::nullopt;
}

std::string count_text(const RecordSpec& spec) {
  return "struct " + std::string(spec.name) + " with " + std::to_string(spec.count) + " elements";
}

}  // namespace

// For a known kind the view points at static text; otherwise it points into e and must not outlive
// it.
std::string_view entity_text(const Entity& e) {
  if (auto* k = std::get_if<EntityKind>(&e)) return kEntityNames[static_cast<std::size_t>(*k)];
  return std::get<std::string>(e);
}


// ---------------------------------------------------------------- the reader

std::string RecordReader::fail(std::string_view message) const {
  // pos_ is one past the last consumed character, so the column is that character's place counted
  // from 1. In {"a" 1} the stray 1 has index 5; key reading stops there, read_record advances to
  // 6, and the message says column 6. Without the advance it would name the character before.
  std::size_t line = 1, line_start = 0;
  // advance() has no bound of its own, so the clamp keeps the scan inside the text.
  const std::size_t end = std::min(pos_, text_.size());
  for (std::size_t i = 0; i < end; ++i)
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  return std::string(message) + " at line " + std::to_string(line) + " column " + std::to_string(end - line_start);
}

void RecordReader::skip_ws() {
  while (pos_ < text_.size() && is_ws(text_[pos_])) ++pos_;
}

std::expected<void, std::string> RecordReader::finish() {
  skip_ws();
  if (pos_ < text_.size()) {
    // Step over the offending character first, so that the column counts it.
    ++pos_;
    return std::unexpected(fail("trailing characters"));
  }
  return {};
}

// The shortcuts move pos_ only when they succeed. A value they give up on is therefore read again
// from its first character by parse_at, which also words the fault if there is one.
std::expected<Value, std::string> RecordReader::value(std::size_t depth) {
  // Log lines are mostly plain strings and small integers: read those here, and leave
  // everything else (escapes, fractions, nesting, every fault) to the JSON reader.
  skip_ws();
  if (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c == '"') {
      std::size_t i = pos_ + 1;
      // Stops at the closing quote, an escape or a raw control character. Only the quote leads to
      // the shortcut, and then only for valid UTF-8, since the bytes are taken over unchanged.
      while (i < text_.size()) {
        const auto b = static_cast<unsigned char>(text_[i]);
        if (b == '"' || b == '\\' || b < 0x20) break;
        ++i;
      }
      if (i < text_.size() && text_[i] == '"') {
        std::string_view body = text_.substr(pos_ + 1, i - pos_ - 1);
        if (is_valid_utf8(body)) {
          pos_ = i + 1;
          return Value(body);
        }
      }
    } else if (c >= '1' && c <= '9') {
      std::size_t i = pos_;
      // At most 18 digits are taken, so v stays below 10^18 and cannot overflow 64 bits. A longer
      // number leaves a digit in "after", 1.5 leaves a dot and 2e3 a letter; each of these goes to
      // the JSON reader.
      std::uint64_t v = 0;
      while (i < text_.size() && text_[i] >= '0' && text_[i] <= '9' && i - pos_ < 18) v = v * 10 + static_cast<std::uint64_t>(text_[i++] - '0');
      // The end of the text counts as a delimiter, so a bare 42 is read here as well.
      const char after = i < text_.size() ? text_[i] : ',';
      if (after == ',' || after == '}' || after == ']' || is_ws(after)) {
        pos_ = i;
        return Value(v);
      }
    } else if (c == '0' && pos_ + 1 < text_.size() &&
               (text_[pos_ + 1] == ',' || text_[pos_ + 1] == '}' || text_[pos_ + 1] == ']')) {
      // Zero has its own branch because JSON allows no digits after a leading 0: 01 does not match
      // the condition and is left to the JSON reader, as is 0.5.
      ++pos_;
      return Value(std::uint64_t{0});
    }
  }
  return json::parse_at(text_, pos_, depth, value_options());
}

std::expected<std::string, std::string> RecordReader::key() {
  skip_ws();
  if (at_end()) return std::unexpected(fail("EOF while parsing an object"));
  // Checked before value is called, which would accept a number or an object here. Past this point
  // the result is a string, so as_string holds.
  if (peek() != '"') {
    ++pos_;
    return std::unexpected(fail("key must be a string"));
  }
  auto v = value(0);
  if (!v) return std::unexpected(v.error());
  return std::move(v->as_string());
}

namespace {

// A value read for a field, checked against the field's type.
[[nodiscard]] std::expected<Value, std::string> read_field(RecordReader& r, const FieldSpec& f, std::size_t depth);

// The value is already consumed when this runs, so a type failure is placed at the value's end,
// not its start.
[[nodiscard]] std::expected<Value, std::string> check_type(RecordReader& r, const FieldSpec& f, Value v) {
  switch (f.type) {
    case FieldType::String:
      if (!v.is_string()) return std::unexpected(r.fail("invalid type: " + json::describe(v) + ", expected a string"));
      return v;
    case FieldType::OptString:
      if (!v.is_string() && !v.is_null())
        return std::unexpected(r.fail("invalid type: " + json::describe(v) + ", expected a string"));
      return v;
    case FieldType::U32:
      // 4294967295 passes. 4294967296 and -1 are integers outside the range and give "invalid
      // value"; 1.5 or "1" gives "invalid type".
      if (v.kind() == json::Kind::UInt && v.as_u64() <= 0xffffffffull) return v;
      if (v.is_integer()) return std::unexpected(r.fail("invalid value: " + json::describe(v) + ", expected u32"));
      return std::unexpected(r.fail("invalid type: " + json::describe(v) + ", expected u32"));
    case FieldType::Stamp: {
      if (!v.is_string()) return std::unexpected(r.fail("invalid type: " + json::describe(v) + ", expected a string"));
      // Parsed only to check it: the slot keeps the string. parse_entry_line parses it again and
      // dereferences the result without a test, which relies on this check.
      auto stamp = parse_hlc(v.as_string());
      if (!stamp) return std::unexpected(r.fail(stamp.error()));
      return v;
    }
    case FieldType::EntityField: {
      if (v.is_string()) return v;
      // An entity may also be an object with a single known kind as key and null as value:
      // {"work":null} becomes the string "work". An unknown name is accepted in the string form
      // only.
      if (v.is_object() && v.members().size() == 1 && kind_named(v.members()[0].first) &&
          v.members()[0].second.is_null())
        return Value(v.members()[0].first);
      return std::unexpected(r.fail("data did not match any variant of untagged enum Entity"));
    }
    case FieldType::Any: return v;
    case FieldType::Map:
      if (!v.is_object()) return std::unexpected(r.fail("invalid type: " + json::describe(v) + ", expected a map"));
      return v;
    // Record and RecordList do not get here, since read_field handles them before it reads a
    // value.
    default: return v;
  }
}

// Members come out in the spec's field order, whatever order the text had, and empty slots are
// left out rather than written as null. fields.values needs spec.count slots, as read_record sizes
// it.
Value fields_object(const RecordSpec& spec, ReadFields&& fields) {
  std::vector<json::Member> members;
  for (std::size_t i = 0; i < spec.count; ++i)
    if (fields.values[i]) members.emplace_back(std::string(spec.fields[i].key), std::move(*fields.values[i]));
  return Value::object(std::move(members));
}

[[nodiscard]] std::expected<Value, std::string> read_record_list(RecordReader& r, const RecordSpec& spec, std::size_t depth) {
  // `depth` is the level of the list itself; its records sit one deeper.
  r.skip_ws();
  if (r.peek() != '[') {
    // Anything but a list is still read in full: a syntax fault or the end of the text is reported
    // as such, and a well-formed value can be described in the message. The list's own level does
    // not count for it, hence depth - 1, which would wrap for a depth of 0.
    auto v = r.value(depth - 1);
    if (!v) return std::unexpected(v.error());
    return std::unexpected(r.fail("invalid type: " + json::describe(*v) + ", expected a sequence"));
  }
  if (depth > kMaxDepth) {
    r.advance();
    return std::unexpected(r.fail("recursion limit exceeded"));
  }
  r.advance();
  std::vector<Value> items;
  r.skip_ws();
  if (r.peek() == ']') {
    r.advance();
    return Value::array(std::move(items));
  }
  for (;;) {
    auto rec = read_record(r, spec, depth + 1);
    if (!rec) return std::unexpected(rec.error());
    items.push_back(fields_object(spec, std::move(*rec)));
    r.skip_ws();
    if (r.at_end()) return std::unexpected(r.fail("EOF while parsing a list"));
    char c = r.peek();
    r.advance();
    if (c == ']') break;
    if (c != ',') return std::unexpected(r.fail("expected `,` or `]`"));
    r.skip_ws();
    // A comma promises another record. Without this test the bracket would reach read_record and
    // fail there with a different message.
    if (r.peek() == ']') {
      r.advance();
      return std::unexpected(r.fail("trailing comma"));
    }
  }
  return Value::array(std::move(items));
}

// f belongs to a record at level depth. A nested record or list takes the next level itself, so it
// is given depth + 1; any other value gets depth, the number of levels around it.
[[nodiscard]] std::expected<Value, std::string> read_field(RecordReader& r, const FieldSpec& f, std::size_t depth) {
  if (f.type == FieldType::Record) {
    auto rec = read_record(r, *f.record, depth + 1);
    if (!rec) return std::unexpected(rec.error());
    return fields_object(*f.record, std::move(*rec));
  }
  if (f.type == FieldType::RecordList) return read_record_list(r, *f.record, depth + 1);
  auto v = r.value(depth);
  if (!v) return std::unexpected(v.error());
  return check_type(r, f, std::move(*v));
}

// Absent fields after the object or array ended: the first required one fails.
[[nodiscard]] std::expected<void, std::string> check_missing(RecordReader& r, const RecordSpec& spec, const ReadFields& out) {
  for (std::size_t i = 0; i < spec.count; ++i)
    if (!out.values[i] && spec.fields[i].required)
      return std::unexpected(r.fail("missing field `" + std::string(spec.fields[i].key) + "`"));
  return {};
}

}  // namespace

// Slots follow the order of spec.fields. On success each required slot is filled, so callers may
// dereference those without a test; an optional one can be empty.
std::expected<ReadFields, std::string> read_record(RecordReader& r, const RecordSpec& spec, std::size_t depth) {
  ReadFields out;
  out.values.resize(spec.count);
  r.skip_ws();
  const char open = r.peek();
  if (open != '{' && !(open == '[' && spec.array_form)) {
    // As in read_record_list, the wrong value is read whole so that the message can describe it,
    // or report its syntax fault instead.
    auto v = r.value(depth - 1);
    if (!v) return std::unexpected(v.error());
    return std::unexpected(r.fail("invalid type: " + json::describe(*v) + ", expected struct " + std::string(spec.name)));
  }
  if (depth > kMaxDepth) {
    r.advance();
    return std::unexpected(r.fail("recursion limit exceeded"));
  }
  r.advance();
  if (open == '[') {
    std::size_t i = 0;
    r.skip_ws();
    bool closed = false;
    if (r.peek() == ']') {
      r.advance();
      closed = true;
    }
    // Element i belongs to field i. The loop ends at the bracket or once all fields are filled; a
    // comma after the last field leaves closed false. For a marker, ["f","a",1,2] stops after the
    // third comma and fails below.
    while (!closed && i < spec.count) {
      auto v = read_field(r, spec.fields[i], depth);
      if (!v) return std::unexpected(v.error());
      out.values[i] = std::move(*v);
      ++i;
      r.skip_ws();
      if (r.at_end()) return std::unexpected(r.fail("EOF while parsing a list"));
      char c = r.peek();
      r.advance();
      if (c == ']') {
        closed = true;
        break;
      }
      if (c != ',') return std::unexpected(r.fail("expected `,` or `]`"));
      r.skip_ws();
      if (r.peek() == ']') {
        r.advance();
        return std::unexpected(r.fail("trailing comma"));
      }
    }
    if (!closed) {
      // Every field has its element and more follow.
      return std::unexpected(r.fail("trailing characters"));
    }
    // A list may stop early if the fields left over are optional. For a key, ["a","b"] leaves
    // keying empty, while ["a"] fails at k = 1 with "invalid length 1, expected struct Key with 3
    // elements".
    for (std::size_t k = i; k < spec.count; ++k)
      if (spec.fields[k].required)
        return std::unexpected(r.fail("invalid length " + std::to_string(k) + ", expected " + count_text(spec)));
    return out;
  }
  std::vector<json::Member> extra;
  r.skip_ws();
  if (r.peek() == '}') {
    r.advance();
  } else {
    for (;;) {
      auto key = r.key();
      if (!key) return std::unexpected(key.error());
      r.skip_ws();
      if (r.at_end()) return std::unexpected(r.fail("EOF while parsing an object"));
      if (r.peek() != ':') {
        r.advance();
        return std::unexpected(r.fail("expected `:`"));
      }
      r.advance();
      const FieldSpec* f = nullptr;
      std::size_t index = 0;
      for (; index < spec.count; ++index)
        if (spec.fields[index].key == *key) {
          f = &spec.fields[index];
          break;
        }
      if (f) {
        // Tested before the value is read, so the message points just behind the colon. A null
        // accepted for the field fills its slot too, so a second occurrence of the key is still
        // caught.
        if (out.values[index]) return std::unexpected(r.fail("duplicate field `" + *key + "`"));
        auto v = read_field(r, *f, depth);
        if (!v) return std::unexpected(v.error());
        out.values[index] = std::move(*v);
      } else {
        // The value of an unknown key is read even when it is dropped: the position has to move
        // past it, and a fault inside it still fails the record.
        auto v = r.value(depth);
        if (!v) return std::unexpected(v.error());
        if (spec.collect_extra) extra.emplace_back(std::move(*key), std::move(*v));
      }
      r.skip_ws();
      if (r.at_end()) return std::unexpected(r.fail("EOF while parsing an object"));
      char c = r.peek();
      r.advance();
      if (c == '}') break;
      if (c != ',') return std::unexpected(r.fail("expected `,` or `}`"));
      r.skip_ws();
      if (r.peek() == '}') {
        r.advance();
        return std::unexpected(r.fail("trailing comma"));
      }
    }
  }
  if (auto ok = check_missing(r, spec, out); !ok) return std::unexpected(ok.error());
  // Assignment lets a later member replace an earlier one, so an unknown key that is repeated
  // keeps its last value instead of failing.
  for (auto& m : extra) out.extra[std::move(m.first)] = std::move(m.second);
  return out;
}

// ---------------------------------------------------------------- the records

namespace {

// The order is a contract: parse_marker picks slots 0 to 2 by it, and the array form assigns its
// elements by it.
constexpr FieldSpec kMarkerFields[] = {
    {"format", FieldType::String, true},
    {"id", FieldType::String, true},
    {"schema", FieldType::U32, true},
};
constexpr RecordSpec kMarkerSpec{"Marker", kMarkerFields, 3, true, false};

// parse_entry_line reads slots 0 to 5 in this order. A field added here also needs its place
// there, in write_entry_json and in canonical_entry_line, as well as a new count in kEntrySpec.
constexpr FieldSpec kEntryFields[] = {
    {"hlc", FieldType::Stamp, true},    {"entity", FieldType::EntityField, true}, {"id", FieldType::String, true},
    {"field", FieldType::String, true}, {"value", FieldType::Any, true},          {"schema", FieldType::U32, true},
};
constexpr RecordSpec kEntrySpec{"Entry", kEntryFields, 6, false, true};

constexpr FieldSpec kKeyFields[] = {
    {"kind", FieldType::String, true},
    {"value", FieldType::String, true},
    {"keying", FieldType::U32, false},
};

// A string left in the result is a name that kEntityNames does not list.
Entity entity_from(std::string text) {
  if (auto k = kind_named(text)) return *k;
  return text;
}

// An empty slot gives 0. The cast loses nothing, because check_type has already limited U32 fields
// to 32 bits.
std::uint32_t u32_of(const std::optional<Value>& v) { return v ? static_cast<std::uint32_t>(v->as_u64()) : 0; }

}  // namespace

// Stays outside the unnamed namespace: the extern declaration in the header gives this const
// external linkage, so other sources can use it.
const RecordSpec kKeySpec{"Key", kKeyFields, 3, true, false};

std::expected<Marker, std::string> parse_marker(std::string_view text) {
  RecordReader r(text);
  auto f = read_record(r, kMarkerSpec, 1);
  if (!f) return std::unexpected(f.error());
  if (auto ok = r.finish(); !ok) return std::unexpected(ok.error());
  // All three fields are required, so these slots are filled. The strings are moved out of f,
  // which is not used again.
  return Marker{std::move(f->values[0]->as_string()), std::move(f->values[1]->as_string()), u32_of(f->values[2])};
}

// Indented by two spaces, with no newline after the closing brace. The strings go through the JSON
// writer for their quotes and escapes.
std::string write_marker(const Marker& marker) {
  std::string out = "{\n  \"format\": ";
  json::write_string(marker.format, out);
  out += ",\n  \"id\": ";
  json::write_string(marker.id, out);
  out += ",\n  \"schema\": " + std::to_string(marker.schema) + "\n}";
  return out;
}

namespace {

// The line exactly as this program writes it: the six fields in order, no extra keys,
// strings without escapes. Anything else (or any fault) is left to the general reader,
// which reads such a line to the same entry.
std::optional<Entry> canonical_entry_line(std::string_view line) {
  std::size_t p = 0;
  // Moves p only on a match, and by no more than the text holds, so p stays within the line and
  // substr cannot throw.
  auto take = [&](std::string_view lit) {
    if (line.substr(p, lit.size()) != lit) return false;
    p += lit.size();
    return true;
  };
  // Expects p just behind an opening quote, which the literal taken before it includes, and leaves
  // p behind the closing one. An escape, a control character, a missing quote or invalid UTF-8
  // gives up.
  auto plain_string = [&]() -> std::optional<std::string_view> {
    const std::size_t start = p;
    while (p < line.size()) {
      const auto b = static_cast<unsigned char>(line[p]);
      if (b == '"') break;
      if (b == '\\' || b < 0x20) return std::nullopt;
      ++p;
    }
    if (p >= line.size()) return std::nullopt;
    std::string_view body = line.substr(start, p - start);
    ++p;
    if (!is_valid_utf8(body)) return std::nullopt;
    return body;
  };
  // take runs first, so p already stands at the stamp when the length is tested. The closing quote
  // of the stamp is the first character of the next literal.
  if (!take(R"({"hlc":")") || line.size() < p + 42) return std::nullopt;
  auto stamp = parse_hlc(line.substr(p, 42));
  if (!stamp) return std::nullopt;
  p += 42;
  if (!take(R"(","entity":")")) return std::nullopt;
  auto entity = plain_string();
  if (!entity || !take(R"(,"id":")")) return std::nullopt;
  auto id = plain_string();
  if (!id || !take(R"(,"field":")")) return std::nullopt;
  auto field = plain_string();
  if (!field || !take(R"(,"value":)")) return std::nullopt;
  RecordReader r(line);
  r.pos_ = p;
  // value would skip leading white space, so it is refused here to hold the line to the exact
  // layout.
  if (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r' || line[p] == '\n')) return std::nullopt;
  // Level 1 is the entry's own object, the same depth read_record passes for this field, so the
  // nesting limit is the same on both routes.
  auto value = r.value(1);
  if (!value) return std::nullopt;
  p = r.pos_;
  if (!take(R"(,"schema":)")) return std::nullopt;
  std::uint64_t schema = 0;
  const std::size_t digits_start = p;
  // Ten digits fit in 64 bits, and the range test below then refuses 4294967296 and above. An
  // eleventh digit is left unread and fails the test for the closing brace.
  while (p < line.size() && line[p] >= '0' && line[p] <= '9' && p - digits_start < 10)
    schema = schema * 10 + static_cast<std::uint64_t>(line[p++] - '0');
  const std::size_t digits = p - digits_start;
  if (digits == 0 || (digits > 1 && line[digits_start] == '0') || schema > 0xffffffffull || !take("}")) return std::nullopt;
  // Trailing white space such as a line end is accepted, as finish() does on the general route.
  for (; p < line.size(); ++p)
    if (!is_ws(line[p])) return std::nullopt;
  Entry e;
  e.hlc = std::move(*stamp);
  e.entity = entity_from(std::string(*entity));
  e.id = std::string(*id);
  e.field = std::string(*field);
  e.value = std::move(*value);
  e.schema = static_cast<std::uint32_t>(schema);
  return e;
}

}  // namespace

// The shortcut reports no errors: when it gives up, a fresh reader starts at the beginning of the
// line and finds the fault with its position.
std::expected<Entry, std::string> parse_entry_line(std::string_view line) {
  if (auto fast = canonical_entry_line(line)) return std::move(*fast);
  RecordReader r(line);
  auto f = read_record(r, kEntrySpec, 1);
  if (!f) return std::unexpected(f.error());
  if (auto ok = r.finish(); !ok) return std::unexpected(ok.error());
  Entry e;
  e.hlc = *parse_hlc(f->values[0]->as_string());
  e.entity = entity_from(std::move(f->values[1]->as_string()));
  e.id = std::move(f->values[2]->as_string());
  e.field = std::move(f->values[3]->as_string());
  e.value = std::move(*f->values[4]);
  e.schema = u32_of(f->values[5]);
  e.extra = std::move(f->extra);
  return e;
}

// Appends to out without clearing it. The six keys come in the order canonical_entry_line expects,
// then the extra ones in ascending order. extra must not hold one of the six names: the line would
// carry that key twice and parse_entry_line would refuse it as a duplicate field.
void write_entry_json(const Entry& e, std::string& out) {
  out += "{\"hlc\":\"";
  out += format_hlc(e.hlc);
  out += "\",\"entity\":";
  json::write_string(entity_text(e.entity), out);
  out += ",\"id\":";
  json::write_string(e.id, out);
  out += ",\"field\":";
  json::write_string(e.field, out);
  out += ",\"value\":";
  write_compact(e.value, out);
  out += ",\"schema\":";
  out += std::to_string(e.schema);
  for (const auto& [k, v] : e.extra) {
    out += ',';
    json::write_string(k, out);
    out += ':';
    write_compact(v, out);
  }
  out += '}';
}

std::string write_entry_json(const Entry& entry) {
  std::string out;
  write_entry_json(entry, out);
  return out;
}

// New entries get schema 1 and no extra keys. The initialiser follows the declaration order of
// Entry.
Entry entry_from_parts(Hlc stamp, Entity entity, std::string id, std::string field, Value value) {
  return Entry{std::move(stamp), std::move(entity), std::move(id), std::move(field), std::move(value), 1, {}};
}

// ---------------------------------------------------------------- keys as values

namespace {

// Applies the rules of kKeySpec to a value that is already parsed, so there is no position to add.
// Unknown members are ignored, and a key without keying gets 0.
[[nodiscard]] std::expected<Key, std::string> key_from_value(const Value& v) {
  auto str = [](const Value& x) -> std::expected<std::string, std::string> {
    if (!x.is_string()) return std::unexpected("invalid type: " + json::describe(x) + ", expected a string");
    return x.as_string();
  };
  auto u32 = [](const Value& x) -> std::expected<std::uint32_t, std::string> {
    if (x.kind() == json::Kind::UInt && x.as_u64() <= 0xffffffffull) return static_cast<std::uint32_t>(x.as_u64());
    if (x.is_integer()) return std::unexpected("invalid value: " + json::describe(x) + ", expected u32");
    return std::unexpected("invalid type: " + json::describe(x) + ", expected u32");
  };
  Key key;
  if (v.is_array()) {
    const auto& items = v.items();
    // The last field is optional, so two or three elements are accepted. The length is judged
    // before any element's type.
    if (items.size() < 2)
      return std::unexpected("invalid length " + std::to_string(items.size()) + ", expected struct Key with 3 elements");
    if (items.size() > 3)
      return std::unexpected("invalid length " + std::to_string(items.size()) + ", expected fewer elements in array");
    auto kind = str(items[0]);
    if (!kind) return std::unexpected(kind.error());
    auto value = str(items[1]);
    if (!value) return std::unexpected(value.error());
    key.kind = std::move(*kind);
    key.value = std::move(*value);
    if (items.size() == 3) {
      auto k = u32(items[2]);
      if (!k) return std::unexpected(k.error());
      key.keying = *k;
    }
    return key;
  }
  if (!v.is_object()) return std::unexpected("invalid type: " + json::describe(v) + ", expected struct Key");
  const Value* kind = v.find("kind");
  const Value* value = v.find("value");
  const Value* keying = v.find("keying");
  if (kind) {
    auto k = str(*kind);
    if (!k) return std::unexpected(k.error());
    key.kind = std::move(*k);
  }
  if (value) {
    auto k = str(*value);
    if (!k) return std::unexpected(k.error());
    key.value = std::move(*k);
  }
  if (keying) {
    auto k = u32(*keying);
    if (!k) return std::unexpected(k.error());
    key.keying = *k;
  }
  // Missing fields are reported after the type checks: {"kind":5} fails for the number, not for
  // the absent value.
  if (!kind) return std::unexpected("missing field `kind`");
  if (!value) return std::unexpected("missing field `value`");
  return key;
}

}  // namespace

// The first bad key fails the whole list. Order and repeated keys are kept, and an empty array
// gives an empty vector.
std::expected<std::vector<Key>, std::string> keys_from_value(const Value& value) {
  if (!value.is_array()) return std::unexpected("invalid type: " + json::describe(value) + ", expected a sequence");
  std::vector<Key> keys;
  for (const auto& item : value.items()) {
    auto k = key_from_value(item);
    if (!k) return std::unexpected(k.error());
    keys.push_back(std::move(*k));
  }
  return keys;
}

// keying is written even when it is 0.
Value key_to_value(const Key& key) {
  return Value::object({{"keying", Value(static_cast<std::uint64_t>(key.keying))},
                        {"kind", Value(key.kind)},
                        {"value", Value(key.value)}});
}

Value keys_to_value(const std::vector<Key>& keys) {
  std::vector<Value> items;
  items.reserve(keys.size());
  for (const auto& k : keys) items.push_back(key_to_value(k));
  return Value::array(std::move(items));
}

// ---------------------------------------------------------------- writing

Value sorted_value(Value v) {
  // Array elements keep their order and only their contents are sorted. Objects pass through a
  // map, which orders the keys and lets a later duplicate overwrite: {"b":1,"a":2,"b":3} becomes
  // {"a":2,"b":3}.
  if (v.is_array()) {
    for (auto& x : v.items()) x = sorted_value(std::move(x));
  } else if (v.is_object()) {
    ValueMap map;
    for (auto& m : v.members()) map[std::move(m.first)] = sorted_value(std::move(m.second));
    return object_from_map(map);
  }
  return v;
}

Value object_from_map(const ValueMap& map) {
  std::vector<json::Member> members;
  members.reserve(map.size());
  for (const auto& [k, v] : map) members.emplace_back(k, v);
  return Value::object(std::move(members));
}

void write_compact(const Value& v, std::string& out) { json::write(v, out); }

}  // namespace quelt::cite

// The library's records and their JSON forms: the marker of a library folder, the
// entries of device logs and the identity keys of works.
//
// One set of reading rules for every record (here and in the citations part): a record
// is an object, or (all but `Entry`) an array of its field values in declaration order;
// a key met twice fails, unknown keys are skipped (an entry keeps them in `extra`).
// Every failure is one message followed by " at line L column C"; values nest at most
// 127 deep. Two writers: compact (log lines) and quelt-json's pretty form in member order.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "clock.hpp"
#include "quelt-json/src/json.hpp"

namespace quelt::cite {

using json::Value;
// A JSON object held by key in ascending byte order.
using ValueMap = std::map<std::string, Value>;

struct Marker {
  std::string format;
  std::string id;
  std::uint32_t schema = 0;
};

enum class EntityKind : std::uint8_t { Work, Collection, Note, Attachment, Membership, Log, Pair };
inline constexpr std::string_view kEntityNames[] = {"work",       "collection", "note", "attachment",
                                                    "membership", "log",        "pair"};

// A known kind, or any other text (kept, skipped by replay).
using Entity = std::variant<EntityKind, std::string>;
std::string_view entity_text(const Entity& e);

struct Entry {
  Hlc hlc;
  Entity entity;
  std::string id;
  std::string field;
  Value value;
  std::uint32_t schema = 1;
  ValueMap extra;  // every other key of the line
};

struct Key {
  std::string kind;
  std::string value;
  std::uint32_t keying = 0;
  bool operator==(const Key&) const = default;
};

[[nodiscard]] std::expected<Marker, std::string> parse_marker(std::string_view text);
std::string write_marker(const Marker& marker);

[[nodiscard]] std::expected<Entry, std::string> parse_entry_line(std::string_view line);
std::string write_entry_json(const Entry& entry);
void write_entry_json(const Entry& entry, std::string& out);
Entry entry_from_parts(Hlc stamp, Entity entity, std::string id, std::string field, Value value);

// The keys a work's `keys` field holds: an array of key objects or key arrays.
[[nodiscard]] std::expected<std::vector<Key>, std::string> keys_from_value(const Value& value);
// A key as a JSON value (members come out in key order: keying, kind, value).
Value key_to_value(const Key& key);
Value keys_to_value(const std::vector<Key>& keys);

// ---- the writing rules, shared with the citations part

// A value with every object's members in ascending key order, the last of a repeated key kept.
Value sorted_value(Value v);
Value object_from_map(const ValueMap& map);
void write_compact(const Value& v, std::string& out);

// ---- the reading machinery, shared with the citations part

class RecordReader {
 public:
  explicit RecordReader(std::string_view text) : text_(text) {}

  // "{message} at line L column C" at the reader's position.
  std::string fail(std::string_view message) const;
  void skip_ws();
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  std::size_t pos() const { return pos_; }
  void advance() { ++pos_; }
  // After the record: only white space may follow ("trailing characters").
  [[nodiscard]] std::expected<void, std::string> finish();
  // One JSON value at `depth` levels (the record's own object is level 1).
  [[nodiscard]] std::expected<Value, std::string> value(std::size_t depth);
  // One object key (a JSON string).
  [[nodiscard]] std::expected<std::string, std::string> key();

  std::string_view text_;
  std::size_t pos_ = 0;
};

// How a record's fields are read (the same rules for every record).
enum class FieldType : std::uint8_t { String, OptString, U32, Stamp, EntityField, Any, Map, Record, RecordList };
struct RecordSpec;
struct FieldSpec {
  std::string_view key;
  FieldType type;
  bool required;                       // else defaulted (absent: no value)
  const RecordSpec* record = nullptr;  // Record and RecordList
};
struct RecordSpec {
  std::string_view name;  // "Marker": messages say "struct Marker"
  const FieldSpec* fields;
  std::size_t count;
  bool array_form;     // may be given as an array of its values
  bool collect_extra;  // unknown keys kept (Entry) rather than dropped
};
// The fields as read, one slot per field (nested records as objects keyed by field name).
struct ReadFields {
  std::vector<std::optional<Value>> values;
  ValueMap extra;
};
// Reads one record at the reader's position; `depth` is the level its own object takes.
[[nodiscard]] std::expected<ReadFields, std::string> read_record(RecordReader& r, const RecordSpec& spec, std::size_t depth);
extern const RecordSpec kKeySpec;


}  // namespace quelt::cite

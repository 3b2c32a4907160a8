// The one JSON reader and writer every subsystem uses.
//
// Reading: `parse` builds a `Value` tree. Numbers without fraction or exponent stay
// integers (u64 for non-negative, i64 for negative); everything else is a double.
// Objects keep their keys sorted by bytes with the last of repeated keys kept, unless
// `ParseOptions` asks for source order or for repeated keys to be refused.
// Failures are one sentence ending in " at line L column C".
//
// Writing: compact text (no spaces), floats in their shortest round-trip form with a
// ".0" on whole numbers, non-finite floats as null.
#pragma once

#include <cstdint>
#include <cstring>
#include <expected>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelt::json {

enum class Kind : std::uint8_t { Null, Bool, UInt, Int, Float, String, Array, Object };

class Value;
using Member = std::pair<std::string, Value>;

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : kind_(Kind::Bool) { d_.b = b; }
  Value(int v) : Value(static_cast<std::int64_t>(v)) {}
  Value(unsigned v) : Value(static_cast<std::uint64_t>(v)) {}
  Value(std::int64_t v);
  Value(std::uint64_t v) : kind_(Kind::UInt) { d_.u = v; }
  Value(double v) : kind_(Kind::Float) { d_.f = v; }
  Value(std::string s) : kind_(Kind::String) { new (&d_.s) std::string(std::move(s)); }
  Value(std::string_view s) : kind_(Kind::String) { new (&d_.s) std::string(s); }
  Value(const char* s) : kind_(Kind::String) { new (&d_.s) std::string(s); }

  Value(const Value& o);
  Value(Value&& o) noexcept {
    if (o.kind_ < Kind::String) {
      kind_ = o.kind_;
      std::memcpy(static_cast<void*>(&d_), static_cast<const void*>(&o.d_), 8);  // the bytes of any scalar
      o.kind_ = Kind::Null;
    } else {
      take(std::move(o));
    }
  }
  Value& operator=(const Value& o);
  Value& operator=(Value&& o) noexcept;
  ~Value() { destroy(); }

  static Value array(std::vector<Value> items = {});
  // Members are taken as given (no sorting): the writer keeps this order.
  static Value object(std::vector<Member> members = {});

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_bool() const { return kind_ == Kind::Bool; }
  bool is_integer() const { return kind_ == Kind::UInt || kind_ == Kind::Int; }
  bool is_number() const { return is_integer() || kind_ == Kind::Float; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }

  // Each accessor answers the value of its own kind; asked of another kind it answers
  // false, 0 or an empty text, list or object (the non-const ones a scratch object).
  bool as_bool() const { return kind_ == Kind::Bool && d_.b; }
  std::uint64_t as_u64() const { return kind_ == Kind::UInt ? d_.u : 0; }   // valid for Kind::UInt
  std::int64_t as_i64() const { return kind_ == Kind::Int ? d_.i : 0; }     // valid for Kind::Int (always negative)
  double as_double() const;                                                 // any number
  const std::string& as_string() const { return kind_ == Kind::String ? d_.s : empty_string(); }
  std::string& as_string();
  const std::vector<Value>& items() const { return kind_ == Kind::Array ? d_.arr : empty_items(); }
  std::vector<Value>& items();
  const std::vector<Member>& members() const { return kind_ == Kind::Object ? d_.obj : empty_members(); }
  std::vector<Member>& members();

  // Object lookup: binary search when the object is sorted (as parsed by default),
  // a linear scan otherwise. nullptr when absent or not an object.
  const Value* find(std::string_view key) const;
  // Appends a member (objects built by hand); returns the new value.
  Value& push(std::string key, Value v);
  // Appends an element (a value that is not an array becomes an empty array first).
  void push(Value v);

  bool operator==(const Value& o) const;

 private:
  friend class Parser;
  static const std::string& empty_string();
  static const std::vector<Value>& empty_items();
  static const std::vector<Member>& empty_members();
  void destroy() noexcept {
    if (kind_ >= Kind::String) destroy_heavy();
    kind_ = Kind::Null;
    sorted_ = false;
  }
  void destroy_heavy() noexcept;
  void take(Value&& o) noexcept;

  // One of these, as `kind_` says; 40 bytes a value.
  union Data {
    bool b;
    std::uint64_t u;
    std::int64_t i;
    double f;
    std::string s;
    std::vector<Value> arr;
    std::vector<Member> obj;
    Data() : u(0) {}
    ~Data() {}
  };
  Kind kind_ = Kind::Null;
  bool sorted_ = false;
  Data d_;
};

struct ParseOptions {
  bool keep_order = false;          // objects keep source order instead of sorted keys
  bool refuse_duplicates = false;   // a repeated key fails with "duplicate field `k`"
  std::size_t max_depth = 128;      // nesting beyond this fails ("recursion limit exceeded")
  // A \u escape of half a surrogate pair reads as U+FFFD instead of failing: the page's
  // JSON.stringify writes one for half of an emoji.
  bool replace_lone_surrogates = false;
};

// Parses one JSON text (surrounding white space allowed, nothing else after it).
[[nodiscard]] std::expected<Value, std::string> parse(std::string_view text, ParseOptions options = {});
// Reads the one value that starts at `offset` (white space before it skipped), for
// readers that walk a text themselves; `depth` levels are already open around it.
// `offset` ends past the value, or where reading stopped; error positions count from
// the start of `text`.
[[nodiscard]] std::expected<Value, std::string> parse_at(std::string_view text, std::size_t& offset, std::size_t depth,
                                           ParseOptions options = {});

// The description of a value in refusal sentences: "null", "boolean `true`",
// "integer `-1`", "floating point `2.0`", "string \"x\"", "sequence", "map".
std::string describe(const Value& v);

// A text in double quotes with quote, backslash, tab, CR, LF and NUL escaped and other
// control characters as \u{hex}: the form refusal sentences quote texts in.
std::string debug_quote(std::string_view text);

// Compact writing.
void write(const Value& v, std::string& out);
std::string to_string(const Value& v);
void write_string(std::string_view s, std::string& out);  // with quotes and escapes
void write_f64(double v, std::string& out);               // shortest form; null if non-finite
void write_f32(float v, std::string& out);                // shortest 32-bit form; null if non-finite
void write_i64(std::int64_t v, std::string& out);
void write_u64(std::uint64_t v, std::string& out);

// Shortest round-trip text of a double as the writer gives it ("2.0", "1e-7"), without the null case.
std::string format_f64(double v);

// A human-readable, two-space indented form: keys sorted (settings files and the like) or
// in the order the objects hold them (records whose member order is their format).
enum class KeyOrder { Sorted, AsHeld };
std::string to_pretty_string(const Value& v, KeyOrder order = KeyOrder::Sorted);

}  // namespace quelt::json

// Reading and writing every model record by its description (model/desc.hpp).
//
// One reader and one writer per kind of member, chosen by the member's C++ type; a
// record's object reader matches keys through a hash table made at compile time from
// its description, and dispatches to a table of member readers made the same way.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "model/desc.hpp"
#include "model/model.hpp"

namespace quelt::docx {

using quelt::json::Kind;
using quelt::json::Value;

namespace {

// ---------------------------------------------------------------- reading context

struct Ctx {
  // Filled by the innermost reader that fails. The readers around it just return false, so the
  // message describes the value at fault and carries no path to it.
  std::string err;
  // How many Blocks are open around the current value, not how many were read: siblings leave it
  // unchanged.
  int block_depth = 0;
  std::size_t bytes = 0;  // memory the records read so far take, roughly
};

// Like the error helpers below, returns false, so that a reader can set the message and fail in
// one return statement.
bool too_large(Ctx& c) {
  c.err = "document too large: its records would take more than 1 GiB";
  return false;
}

// Lists reserve ahead no more than this much element storage, whatever the array's length.
constexpr std::size_t kReserveBytes = 1 << 20;

bool invalid_type(Ctx& c, const Value& v, std::string_view expected) {
  c.err = "invalid type: ";
  c.err += quelt::json::describe(v);
  c.err += ", expected ";
  c.err += expected;
  return false;
}

// For a value of the right JSON kind that does not fit the member, such as 40000 for an i16; a
// string in the same place is an invalid type.
bool invalid_value(Ctx& c, const Value& v, std::string_view expected) {
  c.err = "invalid value: ";
  c.err += quelt::json::describe(v);
  c.err += ", expected ";
  c.err += expected;
  return false;
}

// The number reported is the caller's choice: the whole length when an array is too long, but the
// position where a value was wanted when it is too short.
bool invalid_length(Ctx& c, std::size_t n, std::string_view expected) {
  c.err = "invalid length ";
  c.err += std::to_string(n);
  c.err += ", expected ";
  c.err += expected;
  return false;
}

// True for types that have a description. It keeps the record overloads of read and write from
// competing with those for texts, lists and numbers.
template <class T>
concept Record = requires { desc::Desc<T>::fields; };

template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
// Boxed counts as optional so that is_empty asks it has_value(), not empty().
template <class T>
struct is_optional<Boxed<T>> : std::true_type {};

// ---------------------------------------------------------------- member readers

bool read(std::string& out, const Value& v, Ctx& c);
bool read(bool& out, const Value& v, Ctx& c);
bool read(float& out, const Value& v, Ctx& c);
bool read(double& out, const Value& v, Ctx& c);
bool read(std::int32_t& out, const Value& v, Ctx& c);
bool read(std::uint32_t& out, const Value& v, Ctx& c);
bool read(std::int64_t& out, const Value& v, Ctx& c);
template <class T>
bool read(std::vector<T>& out, const Value& v, Ctx& c);
template <class T>
bool read(std::optional<T>& out, const Value& v, Ctx& c);
bool read(Text& out, const Value& v, Ctx& c);
template <class T>
bool read(Vec<T>& out, const Value& v, Ctx& c);
template <class T>
bool read(Boxed<T>& out, const Value& v, Ctx& c);
template <class A, class B>
bool read(std::pair<A, B>& out, const Value& v, Ctx& c);
template <class T>
bool read(std::array<T, 4>& out, const Value& v, Ctx& c);
bool read(std::map<std::string, Locator>& out, const Value& v, Ctx& c);
// Needed ahead of the map reader, which is not a template: its call for a Locator is resolved
// where it is defined, before the record reader's own definition.
template <Record R>
bool read(R& out, const Value& v, Ctx& c);

bool read(std::string& out, const Value& v, Ctx& c) {
  if (!v.is_string()) return invalid_type(c, v, "a string");
  // Charged before the copy, so that a text that would pass the limit is refused without
  // allocating room for it.
  c.bytes += v.as_string().size();
  if (c.bytes > kMaxRecordBytes) return too_large(c);
  out = v.as_string();
  return true;
}

bool read(Text& out, const Value& v, Ctx& c) {
  if (!v.is_string()) return invalid_type(c, v, "a string");
  c.bytes += v.as_string().size();
  if (c.bytes > kMaxRecordBytes) return too_large(c);
  out = v.as_string();
  return true;
}

bool read(bool& out, const Value& v, Ctx& c) {
  if (!v.is_bool()) return invalid_type(c, v, "a boolean");
  out = v.as_bool();
  return true;
}

// Any JSON number, rounded once to the nearest 32-bit float (beyond its range: infinite).
bool read(float& out, const Value& v, Ctx& c) {
  // Integers go straight from 64 bits to float. By way of a double, 2^60 + 2^36 + 1 would first
  // lose its 1 and then, now a tie, round down to 2^60; directly it rounds up to 2^60 + 2^37.
  switch (v.kind()) {
    case Kind::UInt: out = static_cast<float>(v.as_u64()); return true;
    case Kind::Int: out = static_cast<float>(v.as_i64()); return true;
    case Kind::Float: out = static_cast<float>(v.as_double()); return true;
    default: return invalid_type(c, v, "f32");
  }
}

bool read(double& out, const Value& v, Ctx& c) {
  if (!v.is_number()) return invalid_type(c, v, "f64");
  out = v.as_double();
  return true;
}

// Integers only: a float, even a whole one, is the wrong type; out of range is a wrong value.
template <class I>
bool read_integer(I& out, const Value& v, Ctx& c, std::string_view expected) {
  using L = std::numeric_limits<I>;
  if (v.kind() == Kind::UInt) {
    // Compared as unsigned 64-bit, which is sound because max() is not negative for any integer
    // type. For i16, 32767 passes and 40000 is an invalid value.
    if (v.as_u64() > static_cast<std::uint64_t>(L::max())) return invalid_value(c, v, expected);
    out = static_cast<I>(v.as_u64());
    return true;
  }
  if (v.kind() == Kind::Int) {
    // Tests the lower bound alone, so this branch counts on non-negative numbers arriving as UInt.
    // Unsigned members refuse whatever comes as Int.
    if (!L::is_signed || v.as_i64() < static_cast<std::int64_t>(L::min())) return invalid_value(c, v, expected);
    out = static_cast<I>(v.as_i64());
    return true;
  }
  return invalid_type(c, v, expected);
}

bool read(std::int16_t& out, const Value& v, Ctx& c) { return read_integer(out, v, c, "i16"); }
bool read(std::uint16_t& out, const Value& v, Ctx& c) { return read_integer(out, v, c, "u16"); }
bool read(std::int32_t& out, const Value& v, Ctx& c) { return read_integer(out, v, c, "i32"); }
bool read(std::uint32_t& out, const Value& v, Ctx& c) { return read_integer(out, v, c, "u32"); }
bool read(std::int64_t& out, const Value& v, Ctx& c) { return read_integer(out, v, c, "i64"); }

template <class T>
bool read(std::vector<T>& out, const Value& v, Ctx& c) {
  if (!v.is_array()) return invalid_type(c, v, "a sequence");
  const auto& items = v.items();
  // The elements' own storage is charged at once, by the array's length; their texts and nested
  // lists are added as each element is read.
  c.bytes += items.size() * sizeof(T);
  if (c.bytes > kMaxRecordBytes) return too_large(c);
  out.clear();
  // Limits what is set aside before the elements have proved readable. With 1 KiB elements at most
  // 1024 are reserved, and a longer list grows as it is filled. This bounds the reservation, not
  // the list.
  out.reserve(std::min(items.size(), kReserveBytes / sizeof(T)));
  for (const auto& x : items) {
    // The element is made first and filled in place, so members its JSON does not mention keep
    // their defaults. After a failure the half-read element stays in the list; read_top then drops
    // the whole record.
    out.emplace_back();
    if (!read(out.back(), x, c)) return false;
  }
  return true;
}

template <class T>
bool read(std::optional<T>& out, const Value& v, Ctx& c) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  // The value must exist before it can be read into. Nothing is charged here, since an optional
  // holds its value within itself, unlike Boxed below.
  out.emplace();
  return read(*out, v, c);
}

template <class T>
bool read(Vec<T>& out, const Value& v, Ctx& c) {
  // Read into a plain vector first, which reuses its type check and memory count; the member is
  // replaced only when the whole list was read.
  std::vector<T> list;
  if (!read(list, v, c)) return false;
  out = std::move(list);
  return true;
}

template <class T>
bool read(Boxed<T>& out, const Value& v, Ctx& c) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  // The boxed value has storage of its own, which the enclosing record's size does not cover, so
  // it is charged before it is made.
  c.bytes += sizeof(T);
  if (c.bytes > kMaxRecordBytes) return too_large(c);
  return read(out.emplace(), v, c);
}

// Values are read in order before the length is judged, as for a record's array form.
template <class A, class B>
bool read(std::pair<A, B>& out, const Value& v, Ctx& c) {
  constexpr std::string_view expected = "a tuple of size 2";
  if (!v.is_array()) return invalid_type(c, v, expected);
  const auto& items = v.items();
  // An empty array fails with length 0, one value with length 1 and three with length 3. With a
  // single value of the wrong type, the type error comes first.
  if (items.empty()) return invalid_length(c, 0, expected);
  if (!read(out.first, items[0], c)) return false;
  if (items.size() < 2) return invalid_length(c, 1, expected);
  if (!read(out.second, items[1], c)) return false;
  if (items.size() > 2) return invalid_length(c, items.size(), "fewer elements in array");
  return true;
}

template <class T>
bool read(std::array<T, 4>& out, const Value& v, Ctx& c) {
  constexpr std::string_view expected = "an array of length 4";
  if (!v.is_array()) return invalid_type(c, v, expected);
  const auto& items = v.items();
  for (std::size_t i = 0; i < 4; ++i) {
    // Short arrays fail at the first missing position: [1, 2] fills two places and then reports
    // length 2.
    if (i >= items.size()) return invalid_length(c, i, expected);
    if (!read(out[i], items[i], c)) return false;
  }
  if (items.size() > 4) return invalid_length(c, items.size(), "fewer elements in array");
  return true;
}

// A key given twice (possible only in source-order objects) keeps its later value.
bool read(std::map<std::string, Locator>& out, const Value& v, Ctx& c) {
  if (!v.is_object()) return invalid_type(c, v, "a map");
  // Charged for all entries before the first is stored, like a list's elements.
  c.bytes += v.members().size() * (sizeof(std::pair<const std::string, Locator>) + 32);
  if (c.bytes > kMaxRecordBytes) return too_large(c);
  out.clear();
  for (const auto& [key, x] : v.members()) {
    // A fresh Locator for each entry: a repeated key replaces the earlier locator whole and does
    // not merge members with it.
    Locator loc;
    if (!read(loc, x, c)) return false;
    out.insert_or_assign(key, std::move(loc));
  }
  return true;
}

// ---------------------------------------------------------------- records

template <class R>
constexpr std::size_t field_count() {
  return desc::kFieldCount<R>;
}

// Keys in declaration order. A member's position here is also its index in the required flags, the
// member readers and the seen array, so all of them must be built from the same fields tuple.
template <class R>
constexpr auto key_names() {
  return std::apply([](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
                    desc::Desc<R>::fields);
}

template <class R>
constexpr auto required_flags() {
  return std::apply([](const auto&... f) { return std::array<bool, sizeof...(f)>{((f.flags & desc::kRequired) != 0)...}; },
                    desc::Desc<R>::fields);
}

// Length and three of the bytes: cheap, and apart enough for the records' key lists.
constexpr std::uint32_t key_hash(std::string_view s) {
  // The bytes at 0 and size - 1 below need at least one character.
  if (s.empty()) return 0;
  // Through unsigned char, so that a byte of 0x80 or more is not sign-extended where char is
  // signed.
  auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])); };
  std::uint32_t h = static_cast<std::uint32_t>(s.size()) * 0x9E3779B1u;
  h ^= b(0) * 0x85EBCA77u;
  h ^= b(s.size() - 1) * 0xC2B2AE3Du;
  // With the middle byte taken at size / 2, "bold" and "bald" hash alike: same length, same b, l
  // and d. Such a clash costs an extra probe, not a wrong match, as find compares the whole key.
  h ^= b(s.size() / 2) * 0x27D4EB2Fu;
  // The table keeps just the low bits, and the low bits of a product depend only on the low bits
  // of its factors; the shift brings higher bits into play.
  return h ^ (h >> 15);
}

// Open addressing, linear probing; a slot holds the member's position + 1, 0 when free.
template <class R>
struct KeyTable {
  static constexpr std::size_t N = field_count<R>();
  // A power of two, so that S - 1 works as a mask, and at least twice N, so that free slots remain
  // to end each probe. 3 members get 8 slots, 5 get 16.
  static constexpr std::size_t S = std::bit_ceil(N * 2 < 8 ? std::size_t{8} : N * 2);
  static constexpr std::array<std::string_view, N> names = key_names<R>();
  static constexpr std::array<std::uint8_t, S> slots = [] {
    std::array<std::uint8_t, S> t{};
    for (std::size_t i = 0; i < N; ++i) {
      std::size_t h = key_hash(names[i]) & (S - 1);
      while (t[h] != 0) h = (h + 1) & (S - 1);
      t[h] = static_cast<std::uint8_t>(i + 1);
    }
    return t;
  }();
  // Keeps position + 1 within the slot's one byte.
  static_assert(N < 255);
  // Of two equal names, find would stop at the one declared first, and the second member could not
  // be reached by key.
  static_assert([] {
    for (std::size_t i = 0; i < N; ++i)
      for (std::size_t j = i + 1; j < N; ++j)
        if (names[i] == names[j]) return false;
    return true;
  }(), "a record names a key twice");

  // Gives the member's position in the description, or -1 for an unknown key. Probing must step
  // exactly as it did when the table was filled: a free slot then proves that the key is absent.
  static int find(std::string_view key) {
    std::size_t h = key_hash(key) & (S - 1);
    while (slots[h] != 0) {
      std::size_t i = slots[h] - 1u;
      if (names[i] == key) return static_cast<int>(i);
      h = (h + 1) & (S - 1);
    }
    return -1;
  }
};

// One signature for members of every type, so that their readers fit in one array and can be
// picked by an index known only at run time.
template <class R>
using MemberReader = bool (*)(R&, const Value&, Ctx&);

// The step from a position back to a typed member: the member's C++ type selects the read overload
// at compile time.
template <class R, std::size_t I>
bool read_member(R& r, const Value& v, Ctx& c) {
  constexpr auto f = std::get<I>(desc::Desc<R>::fields);
  return read(r.*(f.member), v, c);
}

template <class R, std::size_t... I>
constexpr auto make_member_readers(std::index_sequence<I...>) {
  return std::array<MemberReader<R>, sizeof...(I)>{&read_member<R, I>...};
}

template <class R>
inline constexpr auto kMemberReaders = make_member_readers<R>(std::make_index_sequence<field_count<R>()>{});

template <class R>
inline constexpr auto kRequired = required_flags<R>();

// Lets both record readers leave out the required-member pass at compile time for records that
// have none.
template <class R>
constexpr bool has_required() {
  for (bool b : kRequired<R>)
    if (b) return true;
  return false;
}

// The object form: keys in the object's own order (sorted when parsed the usual way).
template <class R>
bool read_object(R& out, const Value& v, Ctx& c) {
  constexpr std::size_t N = field_count<R>();
  std::array<bool, N> seen{};
  for (const auto& [key, x] : v.members()) {
    int i = KeyTable<R>::find(key);
    // Unknown keys are skipped with their values unread, so whatever they hold causes no error and
    // is not charged.
    if (i < 0) continue;
    // Only known keys are tracked; an unknown key may repeat.
    if (seen[i]) {
      c.err = "duplicate field `" + key + "`";
      return false;
    }
    seen[i] = true;
    if (!kMemberReaders<R>[i](out, x, c)) return false;
  }
  if constexpr (has_required<R>()) {
    // Runs after all keys, since they may come in any order. The first missing member in
    // declaration order is the one named. Absent members that are not required keep the defaults
    // of the record.
    for (std::size_t i = 0; i < N; ++i)
      if (kRequired<R>[i] && !seen[i]) {
        c.err = "missing field `" + std::string(KeyTable<R>::names[i]) + "`";
        return false;
      }
  }
  return true;
}

// The array form: values in declaration order; defaults after the end until a required member.
template <class R>
bool read_array(R& out, const Value& v, Ctx& c) {
  constexpr std::size_t N = field_count<R>();
  const auto& items = v.items();
  const std::size_t n = std::min(items.size(), N);
  for (std::size_t i = 0; i < n; ++i)
    if (!kMemberReaders<R>[i](out, items[i], c)) return false;
  if constexpr (has_required<R>()) {
    // Reports the position of the first required member left without a value, not the array's
    // length: with 5 members, 2 values and position 3 required, the length given is 3.
    for (std::size_t i = n; i < N; ++i)
      if (kRequired<R>[i])
        return invalid_length(c, i, std::string(desc::Desc<R>::name) + " with " + std::to_string(N) + " elements");
  }
  // Judged last, so a wrong value among the first N is reported before the excess.
  if (items.size() > N) return invalid_length(c, items.size(), "fewer elements in array");
  return true;
}

template <Record R>
bool read(R& out, const Value& v, Ctx& c) {
  if constexpr (std::is_same_v<R, Block>) {
    // Blocks can hold blocks, and each level takes stack in these recursive readers. At most
    // kMaxBlockDepth may be open at once; the next one inside is refused before its content is
    // looked at.
    if (c.block_depth >= kMaxBlockDepth) {
      c.err = "recursion limit exceeded";
      return false;
    }
  }
  bool ok;
  if (v.is_object()) {
    if constexpr (std::is_same_v<R, Block>) ++c.block_depth;
    // The result is kept in ok, not returned at once, so that the depth is taken back on failure
    // too.
    ok = read_object(out, v, c);
    if constexpr (std::is_same_v<R, Block>) --c.block_depth;
  } else if (v.is_array()) {
    if constexpr (std::is_same_v<R, Block>) ++c.block_depth;
    ok = read_array(out, v, c);
    if constexpr (std::is_same_v<R, Block>) --c.block_depth;
  } else {
    ok = invalid_type(c, v, desc::Desc<R>::name);
  }
  return ok;
}

// Which JSON form the outermost value may have. Records nested inside it are accepted in either
// form.
enum class Form { Object, Array, Any };

// Each call has its own Ctx, so the memory count and block depth start from zero. A failure yields
// just the message; the half-read record is dropped.
template <class R>
[[nodiscard]] Read<R> read_top(const Value& v, Form form) {
  Ctx c;
  R out{};
  bool ok;
  if (form == Form::Object && !v.is_object()) ok = invalid_type(c, v, desc::Desc<R>::name);
  else if (form == Form::Array && !v.is_array()) ok = invalid_type(c, v, desc::Desc<R>::name);
  else ok = read(out, v, c);
  if (!ok) return std::unexpected(std::move(c.err));
  return out;
}

// ---------------------------------------------------------------- writing

void write(const std::string& s, std::string& out) { quelt::json::write_string(s, out); }
// A string literal passed to write would land here, because pointer to bool is a better match than
// the conversion to std::string. Append fixed text to out directly.
void write(bool b, std::string& out) {
  if (b) out.append("true", 4);
  else out.append("false", 5);
}
// Kept apart from double: 0.1f widened to a double is 0.10000000149011612, and write_f64 could
// print those extra digits.
void write(float f, std::string& out) { quelt::json::write_f32(f, out); }
void write(double d, std::string& out) { quelt::json::write_f64(d, out); }
void write(std::int16_t i, std::string& out) { quelt::json::write_i64(i, out); }
void write(std::uint16_t u, std::string& out) { quelt::json::write_u64(u, out); }
void write(std::int32_t i, std::string& out) { quelt::json::write_i64(i, out); }
void write(std::uint32_t u, std::string& out) { quelt::json::write_u64(u, out); }
void write(std::int64_t i, std::string& out) { quelt::json::write_i64(i, out); }
// These declarations are needed by the templates below. For a list of pairs of standard types,
// argument-dependent lookup searches only std, so a writer defined further down would not be
// found.
template <class T>
void write(const std::vector<T>& list, std::string& out);
template <class T>
void write(const std::optional<T>& o, std::string& out);
void write(const Text& s, std::string& out) { quelt::json::write_string(s.str(), out); }
template <class T>
void write(const Vec<T>& list, std::string& out);
template <class T>
void write(const Boxed<T>& o, std::string& out);
template <class A, class B>
void write(const std::pair<A, B>& p, std::string& out);
template <class T>
void write(const std::array<T, 4>& a, std::string& out);
void write(const std::map<std::string, Locator>& m, std::string& out);
template <Record R>
void write(const R& r, std::string& out);

template <class T>
void write(const std::vector<T>& list, std::string& out) {
  out += '[';
  bool first = true;
  for (const auto& x : list) {
    if (!first) out += ',';
    first = false;
    write(x, out);
  }
  out += ']';
}

// Null is what the optional reader turns back into no value. A member flagged kOmitEmpty does not
// get this far when empty.
template <class T>
void write(const std::optional<T>& o, std::string& out) {
  if (o) write(*o, out);
  else out += "null";
}

template <class T>
void write(const Vec<T>& list, std::string& out) {
  write(list.vec(), out);
}

template <class T>
void write(const Boxed<T>& o, std::string& out) {
  if (o) write(*o, out);
  else out += "null";
}

template <class A, class B>
void write(const std::pair<A, B>& p, std::string& out) {
  out += '[';
  write(p.first, out);
  out += ',';
  write(p.second, out);
  out += ']';
}

template <class T>
void write(const std::array<T, 4>& a, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < 4; ++i) {
    if (i) out += ',';
    write(a[i], out);
  }
  out += ']';
}

// std::map keeps its keys in byte order, which is the order the writer promises.
void write(const std::map<std::string, Locator>& m, std::string& out) {
  out += '{';
  bool first = true;
  for (const auto& [k, loc] : m) {
    if (!first) out += ',';
    first = false;
    quelt::json::write_string(k, out);
    out += ':';
    write(loc, out);
  }
  out += '}';
}

template <class T>
bool is_empty(const T& v) {
  // Asked only for members flagged kOmitEmpty. An optional that holds 0 or an empty text is not
  // empty and is written. The assertion depends on T, so it fires only when a floating-point
  // member is given the flag.
  if constexpr (std::is_same_v<T, bool>) return !v;
  else if constexpr (std::is_integral_v<T>) return v == 0;
  else if constexpr (is_optional<T>::value) return !v.has_value();
  else if constexpr (std::is_floating_point_v<T>) static_assert(!sizeof(T), "floats are never left out");
  else return v.empty();
}

// `,"key":` of member I, made at compile time; the first member written drops the comma.
template <class R, std::size_t I>
struct KeyText {
  static constexpr std::string_view key = std::get<I>(desc::Desc<R>::fields).key;
  // Four characters beyond the key: comma, two quotes and colon. The key head gives 8 characters.
  static constexpr std::array<char, key.size() + 4> text = [] {
    std::array<char, key.size() + 4> a{};
    a[0] = ',';
    a[1] = '"';
    for (std::size_t i = 0; i < key.size(); ++i) a[i + 2] = key[i];  // keys are plain ASCII: no escapes
    a[key.size() + 2] = '"';
    a[key.size() + 3] = ':';
    return a;
  }();
};

template <class R, std::size_t I>
void write_member(const R& r, bool& first, std::string& out) {
  constexpr auto f = std::get<I>(desc::Desc<R>::fields);
  using F = decltype(f);
  const auto& value = r.*(f.member);
  // A left-out member is read back as the record's default, so the flag suits only members whose
  // default is the empty value: with a default of 1, a 0 would come back as 1. On a required
  // member, leaving it out would make the object unreadable.
  if constexpr ((F::flags & desc::kOmitEmpty) != 0)
    if (is_empty(value)) return;
  constexpr auto& text = KeyText<R, I>::text;
  if (first) out.append(text.data() + 1, text.size() - 1);
  else out.append(text.data(), text.size());
  // Set only once a member is really written, so leading members that are left out do not cause a
  // stray comma.
  first = false;
  write(value, out);
}

// The fold over the comma operator runs left to right, which puts the keys in declaration order.
template <class R, std::size_t... I>
void write_members(const R& r, std::string& out, std::index_sequence<I...>) {
  bool first = true;
  (write_member<R, I>(r, first, out), ...);
}

template <Record R>
void write(const R& r, std::string& out) {
  out += '{';
  write_members(r, out, std::make_index_sequence<field_count<R>()>{});
  out += '}';
}

}  // namespace

// ---------------------------------------------------------------- the public functions

#define QUELT_DOCX_RECORD_JSON(Rec, snake)                                                               \
  Read<Rec> snake##_from_json(const Value& object) { return read_top<Rec>(object, Form::Object); }      \
  Read<Rec> snake##_from_json_array(const Value& array) { return read_top<Rec>(array, Form::Array); }   \
  Read<Rec> snake##_from_value(const Value& value) { return read_top<Rec>(value, Form::Any); }          \
  void snake##_to_json(const Rec& record, std::string& out) { write(record, out); }                     \
  int snake##_json_key(std::string_view key) { return KeyTable<Rec>::find(key); }

// Makes the five public functions for each listed record, among them the document_from_value used
// below.
QUELT_DOCX_RECORDS(QUELT_DOCX_RECORD_JSON)

#undef QUELT_DOCX_RECORD_JSON

Page default_page() { return Page{210.0f, 297.0f, {25.0f, 25.0f, 25.0f, 25.0f}, false}; }

std::string document_to_json(const Document& doc) {
  std::string out;
  write(doc, out);
  return out;
}

Read<Document> document_from_text(std::string_view text) {
  quelt::json::ParseOptions options;
  // In source order a repeated key survives parsing, so read_object can refuse a duplicate field
  // instead of one value silently winning.
  options.keep_order = true;
  options.replace_lone_surrogates = true;
  auto v = quelt::json::parse(text, options);
  if (!v) return std::unexpected(std::move(v.error()));
  // Takes either form, so a document written as an array is read too.
  return document_from_value(*v);
}

// Same rules as an integer member: 2^63 is an invalid value, a float an invalid type.
Read<std::int64_t> integer_from_value(const Value& value) {
  Ctx c;
  std::int64_t out = 0;
  if (!read(out, value, c)) return std::unexpected(std::move(c.err));
  return out;
}

Read<std::optional<std::int64_t>> optional_integer_from_value(const Value& value) {
  Ctx c;
  std::optional<std::int64_t> out;
  if (!read(out, value, c)) return std::unexpected(std::move(c.err));
  return out;
}

Read<std::map<std::string, Locator>> cite_locators_from_json(const Value& value) {
  Ctx c;
  std::map<std::string, Locator> out;
  if (!read(out, value, c)) return std::unexpected(std::move(c.err));
  return out;
}

Read<Document> doc_argument_from_invoke(const Value* doc) {
  constexpr std::string_view prefix = "invalid args `doc` for command `export_docx`: ";
  // A null pointer means that the argument is absent. A JSON null that is present goes on to the
  // reader and fails as an invalid type, under the same prefix.
  if (!doc) return std::unexpected(std::string(prefix) + "command export_docx missing required key doc");
  auto read = document_from_value(*doc);
  if (!read) return std::unexpected(std::string(prefix) + read.error());
  return read;
}

}  // namespace quelt::docx

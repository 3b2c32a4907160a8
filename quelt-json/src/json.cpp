/*
 * Implements the JSON value, a recursive-descent parser and the writers. A Value is a union
 * managed by hand: kind_ tells which member of d_ is alive, and the parser fills it in place. The
 * parser moves one cursor over the text; a step that fails stores a message with its position and
 * returns false, which its callers hand up unchanged. Unless the order is to be kept, parsed
 * objects end up sorted by key without repeats, and find then searches them by halves. The writers
 * append to a string the caller owns, and floats pass through one layout routine.
 */
#include "json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <set>

namespace quelt::json {

// ---------------------------------------------------------------- Value

Value::Value(std::int64_t v) {
  // Int is used only for negative numbers, here as in the parser, so 5 has a single form.
  // operator== depends on this, since it compares kinds before numbers.
  if (v >= 0) {
    kind_ = Kind::UInt;
    d_.u = static_cast<std::uint64_t>(v);
  } else {
    kind_ = Kind::Int;
    d_.i = v;
  }
}

// The union does not end its members' lives by itself, so the destructor is called by hand.
// Setting the kind to Null afterwards keeps a second call from destroying the same member again.
void Value::destroy_heavy() noexcept {
  switch (kind_) {
    case Kind::String: d_.s.~basic_string(); break;
    case Kind::Array: d_.arr.~vector(); break;
    case Kind::Object: d_.obj.~vector(); break;
    default: break;
  }
  kind_ = Kind::Null;
  sorted_ = false;
}

// *this holds nothing; takes over what `o` holds and leaves `o` null.
void Value::take(Value&& o) noexcept {
  kind_ = o.kind_;
  sorted_ = o.sorted_;
  switch (kind_) {
    case Kind::String: new (&d_.s) std::string(std::move(o.d_.s)); break;
    case Kind::Array: new (&d_.arr) std::vector<Value>(std::move(o.d_.arr)); break;
    case Kind::Object: new (&d_.obj) std::vector<Member>(std::move(o.d_.obj)); break;
    // Null, booleans and numbers fit in eight bytes and are copied as raw bytes, whichever of them
    // is alive.
    default: std::memcpy(static_cast<void*>(&d_), static_cast<const void*>(&o.d_), sizeof(std::uint64_t)); break;
  }
  // A string or vector that was moved from is still a live object, and its destructor has to run.
  o.destroy();
}

// d_ is raw storage at this point, so the member is built by placement new and not assigned. If
// that copy throws, the constructor has not finished and ~Value does not run on the half-made
// value.
Value::Value(const Value& o) : kind_(o.kind_), sorted_(o.sorted_) {
  switch (kind_) {
    case Kind::String: new (&d_.s) std::string(o.d_.s); break;
    case Kind::Array: new (&d_.arr) std::vector<Value>(o.d_.arr); break;
    case Kind::Object: new (&d_.obj) std::vector<Member>(o.d_.obj); break;
    default: std::memcpy(static_cast<void*>(&d_), static_cast<const void*>(&o.d_), sizeof(std::uint64_t)); break;
  }
}

Value& Value::operator=(const Value& o) {
  if (this != &o) {
    // Copying first serves two cases: a copy that throws leaves *this as it was, and `o` may be an
    // element inside *this, which destroy() would take away.
    Value copy(o);
    destroy();
    take(std::move(copy));
  }
  return *this;
}

// Through a temporary, so that a value may be given one of its own elements.
Value& Value::operator=(Value&& o) noexcept {
  if (this != &o) {
    Value held(std::move(o));
    destroy();
    take(std::move(held));
  }
  return *this;
}

Value Value::array(std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::Array;
  new (&v.d_.arr) std::vector<Value>(std::move(items));
  return v;
}

// The members stay in the order given, repeats included. sorted_ is not set here, so find goes
// through them one by one.
Value Value::object(std::vector<Member> members) {
  Value v;
  v.kind_ = Kind::Object;
  new (&v.d_.obj) std::vector<Member>(std::move(members));
  return v;
}

// Integers beyond 2^53 may be rounded on the way to double; kinds that are not numbers give 0.
double Value::as_double() const {
  switch (kind_) {
    case Kind::UInt: return static_cast<double>(d_.u);
    case Kind::Int: return static_cast<double>(d_.i);
    case Kind::Float: return d_.f;
    default: return 0;
  }
}

const std::string& Value::empty_string() {
  static const std::string empty;
  return empty;
}

const std::vector<Value>& Value::empty_items() {
  static const std::vector<Value> empty;
  return empty;
}

const std::vector<Member>& Value::empty_members() {
  static const std::vector<Member> empty;
  return empty;
}

// For any other kind this hands out a scratch string of the current thread. What is written there
// does not reach the value, and the next such call clears it, so the reference must not be kept.
// items() and members() work the same way.
std::string& Value::as_string() {
  if (kind_ == Kind::String) return d_.s;
  thread_local std::string scratch;
  scratch.clear();
  return scratch;
}

std::vector<Value>& Value::items() {
  if (kind_ == Kind::Array) return d_.arr;
  thread_local std::vector<Value> scratch;
  scratch.clear();
  return scratch;
}

std::vector<Member>& Value::members() {
  if (kind_ == Kind::Object) return d_.obj;
  thread_local std::vector<Member> scratch;
  scratch.clear();
  return scratch;
}

const Value* Value::find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  const auto& obj = d_.obj;
  // The search by halves needs the byte order that Parser::sorted_members produces. The scan below
  // returns the first of several equal keys, while sorting in the parser has kept only the last.
  if (sorted_) {
    auto it = std::lower_bound(obj.begin(), obj.end(), key,
                               [](const Member& m, std::string_view k) { return std::string_view(m.first) < k; });
    if (it != obj.end() && it->first == key) return &it->second;
    return nullptr;
  }
  for (const auto& m : obj)
    if (m.first == key) return &m.second;
  return nullptr;
}

// A value that is no object is first replaced by an empty one, losing what it held. The returned
// reference is good only until the next push, which may move the members to new memory.
Value& Value::push(std::string key, Value v) {
  if (kind_ != Kind::Object) *this = object();
  // The new key goes to the end whatever its place in the order, so find may no longer search by
  // halves.
  sorted_ = false;
  d_.obj.emplace_back(std::move(key), std::move(v));
  return d_.obj.back().second;
}

// As with members, a value that is no array loses its content and starts as an empty one.
void Value::push(Value v) {
  if (kind_ != Kind::Array) *this = array();
  d_.arr.push_back(std::move(v));
}

// Kinds have to match, so the integer 1 and the float 1.0 differ. Objects compare member by member
// in stored order: the same members in another order are unequal. NaN equals NaN here, unlike in
// plain double comparison.
bool Value::operator==(const Value& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::Null: return true;
    case Kind::Bool: return d_.b == o.d_.b;
    case Kind::UInt: return d_.u == o.d_.u;
    case Kind::Int: return d_.i == o.d_.i;
    case Kind::Float: return d_.f == o.d_.f || (std::isnan(d_.f) && std::isnan(o.d_.f));
    case Kind::String: return d_.s == o.d_.s;
    case Kind::Array: return d_.arr == o.d_.arr;
    case Kind::Object: return d_.obj == o.d_.obj;
  }
  return false;
}

// ---------------------------------------------------------------- Parser

namespace {

// Bytes that end a plain run inside a string: quote, backslash, controls, non-ASCII.
constexpr auto kStringStops = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  for (int c = 0x80; c < 0x100; ++c) t[c] = true;
  t['"'] = true;
  t['\\'] = true;
  return t;
}();

// Eight bytes at a time: does any of them need attention? (For the reader: quote,
// backslash, a control or a non-ASCII byte; for the writer the same but non-ASCII.)
inline std::uint64_t load8(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;
// Flags the high bit of zero bytes. The subtraction borrows, so a byte 01 directly above a zero
// byte is flagged as well; the lowest flag is always a real zero.
inline std::uint64_t has_zero(std::uint64_t x) { return (x - kOnes) & ~x & kHighs; }
// XOR with a repeated character turns each match into a zero byte; the last term finds bytes below
// 0x20, and ~x keeps non-ASCII bytes out of it. A wrong flag can only stand above a right one, so
// the yes or no is exact.
inline bool needs_escape8(std::uint64_t x) {
  return (has_zero(x ^ (kOnes * '"')) | has_zero(x ^ (kOnes * '\\')) | ((x - kOnes * 0x20) & ~x & kHighs)) != 0;
}
// The high bit of each byte that stops a plain run in the reader; the lowest set bit is exact.
inline std::uint64_t stops8(std::uint64_t x) {
  return has_zero(x ^ (kOnes * '"')) | has_zero(x ^ (kOnes * '\\')) | ((x - kOnes * 0x20) & ~x & kHighs) | (x & kHighs);
}

}  // namespace

class Parser {
 public:
  Parser(std::string_view text, ParseOptions opt) : t_(text), opt_(opt) {}

  // Reads one value and allows nothing but white space after it.
  [[nodiscard]] std::expected<Value, std::string> run() {
    Value v;
    skip_ws();
    if (!parse_value(v, 0)) return std::unexpected(err_);
    skip_ws();
    if (p_ < t_.size()) {
      // Steps over the offending byte so that the column counts it: for "1 x" the error is at
      // column 3. The other ++p_ just before a failure do the same.
      ++p_;
      return std::unexpected(fail("trailing characters"));
    }
    return v;
  }

  // One value from `offset` on, `depth` levels already open; nothing after it is read.
  [[nodiscard]] std::expected<Value, std::string> run_at(std::size_t& offset, std::size_t depth) {
    Value v;
    p_ = offset;
    skip_ws();
    bool ok = parse_value(v, depth);
    // Set on failure too, to the place where reading stopped. Error positions count from the start
    // of the whole text and not from the offset.
    offset = p_;
    if (!ok) return std::unexpected(err_);
    return v;
  }

 private:
  std::string_view t_;
  ParseOptions opt_;
  std::size_t p_ = 0;
  std::string err_;
  // Elements and members of the array or object being read at each depth, gathered
  // here and then moved into a list of exactly their number.
  std::deque<std::vector<Value>> arrays_;
  std::deque<std::vector<Member>> objects_;
  // This and prefixes_ are work space for sorted_members. Nested objects can share it because an
  // object is sorted only after all its members have been read.
  std::vector<std::uint32_t> order_;
  std::vector<std::uint64_t> prefixes_;

  // Position as "line L column C": C counts the bytes of the line read so far.
  std::string fail(std::string_view what) {
    std::size_t line = 1, line_start = 0;
    // run_at may be given an offset beyond the text, so the end is cut to the size.
    std::size_t end = std::min(p_, t_.size());
    for (std::size_t i = 0; i < end; ++i)
      if (t_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    err_ = std::string(what) + " at line " + std::to_string(line) + " column " + std::to_string(end - line_start);
    return err_;
  }
  bool failed(std::string_view what) {
    fail(what);
    return false;
  }

  void skip_ws() {
    while (p_ < t_.size()) {
      char c = t_[p_];
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') ++p_;
      else break;
    }
  }

  // `out` must be null on entry: members are built in its raw storage without destroying anything,
  // and the case of null leaves it untouched. `depth` is the number of arrays and objects already
  // open around the value.
  bool parse_value(Value& out, std::size_t depth) {
    if (p_ >= t_.size()) return failed("EOF while parsing a value");
    char c = t_[p_];
    switch (c) {
      case 'n':
        return literal("null");
      case 't':
        if (!literal("true")) return false;
        out.kind_ = Kind::Bool;
        out.d_.b = true;
        return true;
      case 'f':
        if (!literal("false")) return false;
        out.kind_ = Kind::Bool;
        out.d_.b = false;
        return true;
      case '"':
        ++p_;
        // The kind is set along with the member it stands for, so a failure halfway through the
        // string still leaves a value that can be destroyed.
        out.kind_ = Kind::String;
        new (&out.d_.s) std::string();
        return parse_string(out.d_.s);
      case '[': return parse_array(out, depth + 1);
      case '{': return parse_object(out, depth + 1);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return parse_number(out);
        ++p_;
        return failed("expected value");
    }
  }

  // Checks only the letters of the word. In "truex" the word is accepted, and the x is left for
  // the caller to refuse.
  bool literal(std::string_view word) {
    for (char w : word) {
      if (p_ >= t_.size()) return failed("EOF while parsing a value");
      if (t_[p_] != w) {
        ++p_;
        return failed("expected ident");
      }
      ++p_;
    }
    return true;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // Walks the number by the JSON grammar first and gathers its magnitude on the way; only
  // fractions, exponents and integers too large for 64 bits are converted from the text
  // afterwards.
  bool parse_number(Value& out) {
    const std::size_t start = p_;
    bool neg = false;
    if (t_[p_] == '-') {
      neg = true;
      ++p_;
    }
    if (p_ >= t_.size()) return failed("EOF while parsing a value");
    std::uint64_t mag = 0;
    bool overflow = false;
    if (t_[p_] == '0') {
      ++p_;
      // A zero may not be followed by another digit, so 01 is refused while 0, 0.5 and 0e1 pass.
      if (p_ < t_.size() && digit(t_[p_])) {
        ++p_;
        return failed("invalid number");
      }
    } else if (t_[p_] >= '1' && t_[p_] <= '9') {
      while (p_ < t_.size() && digit(t_[p_])) {
        auto d = static_cast<std::uint64_t>(t_[p_] - '0');
        // Tests before multiplying, so mag itself does not wrap: 18446744073709551615 still fits
        // and ...616 sets the flag. The scan goes on after that, because the conversion to a float
        // needs the end of the digits.
        if (mag > (UINT64_MAX - d) / 10) overflow = true;
        else mag = mag * 10 + d;
        ++p_;
      }
    } else {
      ++p_;
      return failed("invalid number");
    }
    bool is_float = false;
    if (p_ < t_.size() && t_[p_] == '.') {
      is_float = true;
      ++p_;
      if (p_ >= t_.size()) return failed("EOF while parsing a value");
      if (!digit(t_[p_])) {
        ++p_;
        return failed("invalid number");
      }
      while (p_ < t_.size() && digit(t_[p_])) ++p_;
    }
    if (p_ < t_.size() && (t_[p_] == 'e' || t_[p_] == 'E')) {
      is_float = true;
      ++p_;
      if (p_ < t_.size() && (t_[p_] == '+' || t_[p_] == '-')) ++p_;
      if (p_ >= t_.size()) return failed("EOF while parsing a value");
      if (!digit(t_[p_])) {
        ++p_;
        return failed("invalid number");
      }
      while (p_ < t_.size() && digit(t_[p_])) ++p_;
    }
    if (!is_float && !overflow) {
      if (!neg) {
        out.kind_ = Kind::UInt;
        out.d_.u = mag;
        return true;
      }
      if (mag == 0) {  // "-0" reads as the float -0.0
        out.kind_ = Kind::Float;
        out.d_.f = -0.0;
        return true;
      }
      if (mag <= (std::uint64_t{1} << 63)) {
        out.kind_ = Kind::Int;
        // The unsigned subtraction wraps to the right bit pattern: 5 gives 2^64 - 5, which is -5
        // as a signed number. It also covers 2^63, whose positive form does not fit in an int64.
        out.d_.i = static_cast<std::int64_t>(0 - mag);
        return true;
      }
      // Too large for an integer: read as a float.
    }
    const char* b = t_.data() + start;
    const char* e = t_.data() + p_;
    double d = 0;
    auto r = std::from_chars(b, e, d);
    // from_chars reports numbers that are too large and too small alike, so strtod tells them
    // apart: 1e400 becomes infinite and fails, 1e-400 becomes 0. The copy supplies the closing
    // zero that strtod needs.
    if (r.ec == std::errc::result_out_of_range) {
      // Underflow reads as zero; overflow is refused.
      double probe = std::strtod(std::string(b, e).c_str(), nullptr);
      if (std::isinf(probe)) return failed("number out of range");
      d = probe;
    } else if (r.ec != std::errc() || r.ptr != e) {
      return failed("invalid number");
    }
    out.kind_ = Kind::Float;
    out.d_.f = d;
    return true;
  }

  // Expects a code point that may be encoded; parse_string has joined or replaced surrogates
  // before. U+00FC becomes C3 BC: 0xC0 | 3, then 0x80 | 0x3C.
  static void put_utf8(std::string& s, std::uint32_t cp) {
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (cp >> 18));
      s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool hex4(std::uint32_t& v) {
    v = 0;
    for (int k = 0; k < 4; ++k) {
      if (p_ >= t_.size()) return failed("EOF while parsing a string");
      // Advances before testing, so that the error column includes the character that is no hex
      // digit.
      char c = t_[p_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= c - '0';
      else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
      else return failed("invalid escape");
    }
    return true;
  }

  // Length of a valid UTF-8 sequence starting at i, or 0.
  std::size_t utf8_len(std::size_t i) const {
    auto u = [&](std::size_t k) { return static_cast<unsigned char>(t_[k]); };
    unsigned char c = u(i);
    std::size_t n;
    std::uint32_t cp;
    // Lead bytes C0 and C1 could only start overlong forms and F5 upwards would pass 10FFFF, so
    // they are refused here together with stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
    else return 0;
    // A sequence cut off by the end of the text counts as invalid, not as an unfinished string.
    if (i + n > t_.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
      if ((u(i + k) & 0xC0) != 0x80) return 0;
      cp = (cp << 6) | (u(i + k) & 0x3F);
    }
    // Refuses what the lead byte alone does not show: overlong forms such as E0 80 80, surrogates
    // such as ED A0 80, and F4 90 80 80, which would be 110000.
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return 0;
    return n;
  }

  // Starts behind the opening quote and ends behind the closing one, appending to `s`. Each turn
  // of the outer loop copies one plain run and then handles the quote, the error or the escape
  // that ended it.
  bool parse_string(std::string& s) {
    for (;;) {
      // A run of plain characters (valid UTF-8 included) is copied at once.
      std::size_t run = p_;
      const std::size_t size = t_.size();
      const char* data = t_.data();
      for (;;) {
        for (;;) {
          // Eight bytes are loaded only when that many remain, so nothing is read past the text;
          // the table handles the rest one by one.
          if (run + 8 <= size) {
            std::uint64_t stops = stops8(load8(data + run));
            if (stops == 0) {
              run += 8;
              continue;
            }
            // The flag is the top bit of its byte: a quote at offset 2 sets bit 23, and 23 >> 3 =
            // 2. This counts on a little-endian load, where the first byte of text is the lowest.
            run += static_cast<std::size_t>(__builtin_ctzll(stops)) >> 3;
            break;
          }
          while (run < size && !kStringStops[static_cast<unsigned char>(data[run])]) ++run;
          break;
        }
        if (run < size && static_cast<unsigned char>(data[run]) >= 0x80) {
          std::size_t n = utf8_len(run);
          if (n == 0) {
            s.append(data + p_, run - p_);
            p_ = run + 1;
            return failed("invalid unicode code point");
          }
          // Only `run` moves while p_ stays at the start, so text with valid non-ASCII characters
          // is still copied in one piece.
          run += n;
          continue;
        }
        break;
      }
      s.append(data + p_, run - p_);
      p_ = run;
      if (p_ >= size) return failed("EOF while parsing a string");
      unsigned char c = static_cast<unsigned char>(data[p_]);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) {
        ++p_;
        return failed("control character (\\u0000-\\u001F) found while parsing a string");
      }
      // backslash
      ++p_;
      if (p_ >= size) return failed("EOF while parsing a string");
      char e = data[p_++];
      switch (e) {
        case '"': s += '"'; break;
        case '\\': s += '\\'; break;
        case '/': s += '/'; break;
        case 'b': s += '\b'; break;
        case 'f': s += '\f'; break;
        case 'n': s += '\n'; break;
        case 'r': s += '\r'; break;
        case 't': s += '\t'; break;
        case 'u': {
          std::uint32_t cp;
          if (!hex4(cp)) return false;
          const bool replace = opt_.replace_lone_surrogates;
          // A low half is met here only when no high half came before it, since a proper pair is
          // consumed by the branch below.
          if (cp >= 0xDC00 && cp <= 0xDFFF) {
            if (!replace) return failed("lone leading surrogate in hex escape");
            cp = 0xFFFD;
          } else if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (p_ + 1 >= size || data[p_] != '\\' || data[p_ + 1] != 'u') {
              if (replace) {
                put_utf8(s, 0xFFFD);
                break;
              }
              if (p_ >= size) return failed("EOF while parsing a string");
              return failed("unexpected end of hex escape");
            }
            const std::size_t second = p_;
            p_ += 2;
            std::uint32_t lo;
            if (!hex4(lo)) return false;
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
              // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
              cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            } else if (replace) {
              cp = 0xFFFD;
              p_ = second;  // the second escape is read on its own
            } else {
              return failed("lone leading surrogate in hex escape");
            }
          }
          put_utf8(s, cp);
          break;
        }
        default: return failed("invalid escape");
      }
    }
  }

  // The vectors stay in the deque and keep their memory, so arrays that follow one another at the
  // same depth reuse it. Clearing also makes sure that a level starts empty.
  template <class T>
  static std::vector<T>& scratch_at(std::deque<std::vector<T>>& stack, std::size_t depth) {
    while (stack.size() <= depth) stack.emplace_back();
    auto& s = stack[depth];
    s.clear();
    return s;
  }

  // Moves the elements one by one and not the vector itself: the result then has no spare room,
  // and the scratch vector keeps its memory for the next list.
  template <class T>
  static std::vector<T> take_all(std::vector<T>& from) {
    std::vector<T> out;
    out.reserve(from.size());
    for (auto& x : from) out.push_back(std::move(x));
    from.clear();
    return out;
  }

  bool parse_array(Value& out, std::size_t depth) {
    // The outermost array or object has depth 1 under run(), so max_depth = 1 accepts [1] and
    // refuses [[1]] at its second bracket.
    if (depth > opt_.max_depth) {
      ++p_;
      return failed("recursion limit exceeded");
    }
    ++p_;  // '['
    out.kind_ = Kind::Array;
    new (&out.d_.arr) std::vector<Value>();
    skip_ws();
    if (p_ >= t_.size()) return failed("EOF while parsing a list");
    if (t_[p_] == ']') {
      ++p_;
      return true;
    }
    auto& items = scratch_at(arrays_, depth);
    for (;;) {
      items.emplace_back();
      // The element is filled in place. The reference stays good during the call because nested
      // arrays gather their elements at other depths.
      if (!parse_value(items.back(), depth)) return false;
      skip_ws();
      if (p_ >= t_.size()) return failed("EOF while parsing a list");
      char c = t_[p_++];
      if (c == ']') break;
      if (c != ',') return failed("expected `,` or `]`");
      skip_ws();
      if (p_ >= t_.size()) return failed("EOF while parsing a value");
      // Looked at here because parse_value would report a closing bracket only as "expected
      // value".
      if (t_[p_] == ']') {
        ++p_;
        return failed("trailing comma");
      }
    }
    out.d_.arr = take_all(items);
    return true;
  }

  bool parse_object(Value& out, std::size_t depth) {
    if (depth > opt_.max_depth) {
      ++p_;
      return failed("recursion limit exceeded");
    }
    ++p_;  // '{'
    out.kind_ = Kind::Object;
    new (&out.d_.obj) std::vector<Member>();
    // Set before the members are there, as an empty object returns early; from here on the mark
    // promises the order that sorted_members makes at the end.
    out.sorted_ = !opt_.keep_order;
    skip_ws();
    if (p_ >= t_.size()) return failed("EOF while parsing an object");
    if (t_[p_] == '}') {
      ++p_;
      return true;
    }
    auto& m = scratch_at(objects_, depth);
    std::set<std::string> seen;
    for (;;) {
      if (p_ >= t_.size()) return failed("EOF while parsing an object");
      if (t_[p_] != '"') {
        ++p_;
        return failed("key must be a string");
      }
      ++p_;
      m.emplace_back(std::string(), Value());
      std::string& key = m.back().first;
      if (!parse_string(key)) return false;
      if (opt_.refuse_duplicates && !seen.insert(key).second) return failed("duplicate field `" + key + "`");
      skip_ws();
      if (p_ >= t_.size()) return failed("EOF while parsing an object");
      if (t_[p_++] != ':') return failed("expected `:`");
      skip_ws();
      if (!parse_value(m.back().second, depth)) return false;
      skip_ws();
      if (p_ >= t_.size()) return failed("EOF while parsing an object");
      char c = t_[p_++];
      if (c == '}') break;
      if (c != ',') return failed("expected `,` or `}`");
      skip_ws();
      if (p_ >= t_.size()) return failed("EOF while parsing a value");
      if (t_[p_] == '}') {
        ++p_;
        return failed("trailing comma");
      }
    }
    // Keeping the order also keeps repeated keys, unless they were refused above.
    if (opt_.keep_order) out.d_.obj = take_all(m);
    else out.d_.obj = sorted_members(m);
    return true;
  }

  // The first eight bytes of a key, big-endian and padded with zeros: comparing two of
  // them orders the keys by bytes unless they are equal, when the whole keys decide.
  static std::uint64_t prefix(const std::string& key) {
    std::uint64_t v = 0;
    if (key.size() >= 8) {
      std::memcpy(&v, key.data(), 8);
    } else {
      unsigned char b[8] = {};
      std::memcpy(b, key.data(), key.size());
      std::memcpy(&v, b, 8);
    }
    // Swapping the bytes of the little-endian load makes the first character weigh most, so "b" is
    // greater than "aa". The zero padding makes "a" equal to "a" followed by a zero byte, one of
    // the cases where the whole keys must decide.
    return __builtin_bswap64(v);
  }

  // a and b are positions in m; prefixes_ must have been filled for this same list.
  bool key_less(const std::vector<Member>& m, std::uint32_t a, std::uint32_t b) const {
    if (prefixes_[a] != prefixes_[b]) return prefixes_[a] < prefixes_[b];
    return m[a].first < m[b].first;
  }

  // Objects of one record come again and again with the same keys in the same order:
  // the order found for a list of keys is kept and used again for the same list.
  struct KeyOrder {
    // Only a quick filter: two lists may share a signature, so the keys are compared before the
    // order is used. A fresh slot has no keys and cannot match.
    std::uint64_t signature = 0;
    std::vector<std::string> keys;
    std::vector<std::uint32_t> order;  // positions to take, in key order, repeated keys dropped
  };
  // The top six bits of the signature choose the slot, and a new list of keys simply replaces the
  // one there. The slots live as long as the parser, that is, for one call of parse or parse_at.
  std::array<KeyOrder, 64> orders_;

  // Keys in byte order; of repeated keys the last one stays.
  std::vector<Member> sorted_members(std::vector<Member>& m) {
    const std::size_t n = m.size();
    prefixes_.resize(n);
    std::uint64_t signature = n;
    // Stays true only when every key is strictly less than the next. Equal neighbours count as
    // unsorted, so repeats always reach the code that drops them.
    bool sorted = true;
    for (std::size_t i = 0; i < n; ++i) {
      prefixes_[i] = prefix(m[i].first);
      signature = (signature ^ prefixes_[i]) * 0x9E3779B97F4A7C15ull + m[i].first.size();
      if (i > 0 && sorted && !key_less(m, static_cast<std::uint32_t>(i - 1), static_cast<std::uint32_t>(i)))
        sorted = false;
    }
    if (sorted) return take_all(m);

    KeyOrder& cached = orders_[(signature >> 58) & 63];
    if (cached.signature == signature && cached.keys.size() == n &&
        std::equal(m.begin(), m.end(), cached.keys.begin(), [](const Member& x, const std::string& k) { return x.first == k; }))
      return take_in_order(m, cached.order);

    order_.resize(n);
    for (std::size_t i = 0; i < n; ++i) order_[i] = static_cast<std::uint32_t>(i);
    auto less = [&](std::uint32_t a, std::uint32_t b) { return key_less(m, a, b); };
    // Short lists use an insertion sort, longer ones stable_sort. Both leave equal keys in the
    // order of the text, which the loop that drops repeats depends on.
    if (n <= 48) {
      for (std::size_t i = 1; i < n; ++i) {
        std::uint32_t x = order_[i];
        std::size_t j = i;
        while (j > 0 && less(x, order_[j - 1])) {
          order_[j] = order_[j - 1];
          --j;
        }
        order_[j] = x;
      }
    } else {
      std::stable_sort(order_.begin(), order_.end(), less);
    }
    std::size_t w = 0;
    for (std::size_t k = 0; k < n; ++k) {
      // Skips a position when the next one has the same key, so the last of a group stays. Keys b,
      // a, b sort to positions 1, 0, 2; position 0 is dropped and 1, 2 remain.
      if (k + 1 < n && prefixes_[order_[k + 1]] == prefixes_[order_[k]] && m[order_[k + 1]].first == m[order_[k]].first)
        continue;
      order_[w++] = order_[k];
    }
    order_.resize(w);
    if (n <= 256) {
      // Has to come before take_in_order, which moves the keys out of m. Lists of more than 256
      // keys are not kept, which limits how many copies a slot holds.
      cached.signature = signature;
      cached.keys.clear();
      for (const auto& x : m) cached.keys.push_back(x.first);
      cached.order = order_;
    }
    return take_in_order(m, order_);
  }

  // Each position may occur only once in `order`, as its member is moved away. Members whose
  // position is missing are dropped by the clear.
  static std::vector<Member> take_in_order(std::vector<Member>& m, const std::vector<std::uint32_t>& order) {
    std::vector<Member> out;
    out.reserve(order.size());
    for (auto i : order) out.push_back(std::move(m[i]));
    m.clear();
    return out;
  }
};

std::expected<Value, std::string> parse(std::string_view text, ParseOptions options) {
  return Parser(text, options).run();
}

std::expected<Value, std::string> parse_at(std::string_view text, std::size_t& offset, std::size_t depth,
                                           ParseOptions options) {
  return Parser(text, options).run_at(offset, depth);
}

// ---------------------------------------------------------------- Writing

namespace {

// Lays out the shortest round-trip digits the way the writer promises: plain decimal
// with ".0" for whole numbers in a middle range, exponent form outside it.
// `sci` is like "-1.2345e+07" or "5e-324"; writes at most 48 bytes to `buf`.
std::size_t layout(std::string_view sci, int max_plain, int min_neg, char* buf) {
  char* o = buf;
  std::size_t i = 0;
  if (!sci.empty() && sci[0] == '-') {
    *o++ = '-';
    i = 1;
  }
  char digits[32];
  int len = 0;
  int exp10 = 0;
  for (; i < sci.size() && sci[i] != 'e'; ++i)
    if (sci[i] != '.') digits[len++] = sci[i];
  if (i < sci.size()) {
    // from_chars accepts a minus but no plus, so the plus is skipped: "+07" is read as 7.
    std::from_chars(sci.data() + i + 1 + (sci[i + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);
  }
  // Trim trailing zeros of the digit string (keep one).
  while (len > 1 && digits[len - 1] == '0') --len;
  // For 1.2345e+07 the digits are 12345 and len is 5, so k = 7 - 4 = 3 and kk = 8: three zeros
  // follow the digits, giving 12345000.0.
  int k = exp10 - (len - 1);  // value = digits * 10^k
  int kk = len + k;           // position of the decimal point
  auto put = [&](const char* p, int n) {
    std::memcpy(o, p, static_cast<std::size_t>(n));
    o += n;
  };
  if (len == 1 && digits[0] == '0') {
    // The sign is already written, so -0.0 comes out as "-0.0" and reads back as a float.
    put("0.0", 3);
  } else if (k >= 0 && kk <= max_plain) {
    put(digits, len);
    std::memset(o, '0', static_cast<std::size_t>(k));
    o += k;
    // The ".0" makes a whole number read back as a float; without it the parser would return an
    // integer, which is not equal to the float.
    put(".0", 2);
  } else if (kk > 0 && kk <= max_plain) {
    // The point falls inside the digits: 15 with kk = 1 gives 1.5.
    put(digits, kk);
    *o++ = '.';
    put(digits + kk, len - kk);
  } else if (kk > min_neg && kk <= 0) {
    // With min_neg = -5, 1.5e-05 has kk = -4 and becomes 0.000015, while 1.5e-06 has kk = -5 and
    // falls through to the exponent form.
    put("0.", 2);
    std::memset(o, '0', static_cast<std::size_t>(-kk));
    o += -kk;
    put(digits, len);
  } else {
    *o++ = digits[0];
    if (len > 1) {
      *o++ = '.';
      put(digits + 1, len - 1);
    }
    *o++ = 'e';
    // kk - 1 is the exponent with one digit before the point. A positive one gets no plus: 1e+17
    // is written as 1e17.
    o = std::to_chars(o, buf + 48, kk - 1).ptr;
  }
  return static_cast<std::size_t>(o - buf);
}

// Works in the type given, so a float gets the shortest digits that identify it as a float and not
// those of its double value. Without a precision, to_chars gives the shortest form that reads back
// to the same number.
template <class F>
std::size_t format(F v, int max_plain, int min_neg, char* buf) {
  char sci[64];
  auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  return layout(std::string_view(sci, static_cast<std::size_t>(r.ptr - sci)), max_plain, min_neg, buf);
}

}  // namespace

// Expects a finite number; describe deals with NaN and the infinities before it calls this.
std::string format_f64(double v) {
  char buf[48];
  return std::string(buf, format(v, 16, -5, buf));
}

void write_f64(double v, std::string& out) {
  // JSON has no form for NaN or infinity, so they are written as null and do not read back as
  // numbers.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[48];
  out.append(buf, format(v, 16, -5, buf));
}

void write_f32(float v, std::string& out) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[48];
  // Floats turn to the exponent form sooner at the top than doubles: 1e13 is written as 1e13 here
  // and as 10000000000000.0 by write_f64.
  out.append(buf, format(v, 13, -6, buf));
}

void write_i64(std::int64_t v, std::string& out) {
  // Enough for any 64-bit integer: the lowest one takes 20 characters with its sign.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void write_u64(std::uint64_t v, std::string& out) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Copies whole runs and breaks them only for quotes, backslashes and controls. Non-ASCII bytes
// pass through as they are, without a check that they are valid UTF-8.
void write_string(std::string_view s, std::string& out) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  const char* data = s.data();
  const std::size_t size = s.size();
  // `run` marks the first byte not yet copied and `i` the place looked at; everything between them
  // needs no escape.
  std::size_t run = 0;
  std::size_t i = 0;
  for (;;) {
    while (i + 8 <= size && !needs_escape8(load8(data + i))) i += 8;
    // Finds the exact byte inside a block of eight that was flagged, and handles the last bytes
    // that do not fill a block.
    while (i < size) {
      unsigned char c = static_cast<unsigned char>(data[i]);
      if (c < 0x20 || c == '"' || c == '\\') break;
      ++i;
    }
    if (i >= size) break;
    unsigned char c = static_cast<unsigned char>(data[i]);
    out.append(data + run, i - run);
    ++i;
    run = i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
  }
  out.append(data + run, size - run);
  out += '"';
}

// Appends to `out` and calls itself for nested values. Members are written in stored order, so the
// result is sorted only if the object is.
void write(const Value& v, std::string& out) {
  switch (v.kind()) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += v.as_bool() ? "true" : "false"; break;
    case Kind::UInt: write_u64(v.as_u64(), out); break;
    case Kind::Int: write_i64(v.as_i64(), out); break;
    case Kind::Float: write_f64(v.as_double(), out); break;
    case Kind::String: write_string(v.as_string(), out); break;
    case Kind::Array: {
      out += '[';
      bool first = true;
      for (const auto& x : v.items()) {
        if (!first) out += ',';
        first = false;
        write(x, out);
      }
      out += ']';
      break;
    }
    case Kind::Object: {
      out += '{';
      bool first = true;
      for (const auto& [k, x] : v.members()) {
        if (!first) out += ',';
        first = false;
        write_string(k, out);
        out += ':';
        write(x, out);
      }
      out += '}';
      break;
    }
  }
}

std::string to_string(const Value& v) {
  std::string out;
  write(v, out);
  return out;
}

namespace {
// KeyOrder is the option type here, not the struct of that name inside Parser. `indent` counts
// levels of two spaces; the caller has already placed the cursor, so the value itself starts
// without a line break.
void pretty(const Value& v, std::string& out, int indent, KeyOrder order) {
  auto nl = [&](int n) {
    out += '\n';
    out.append(static_cast<std::size_t>(n) * 2, ' ');
  };
  if (v.is_array()) {
    // Empty arrays, and empty objects below, stay on one line.
    if (v.items().empty()) {
      out += "[]";
      return;
    }
    out += '[';
    bool first = true;
    for (const auto& x : v.items()) {
      if (!first) out += ',';
      first = false;
      nl(indent + 1);
      pretty(x, out, indent + 1, order);
    }
    nl(indent);
    out += ']';
  } else if (v.is_object()) {
    if (v.members().empty()) {
      out += "{}";
      return;
    }
    // Sorts pointers, so the value is neither changed nor copied. Repeated keys all appear and
    // keep their order among themselves, because the sort is stable.
    std::vector<const Member*> ms;
    for (const auto& m : v.members()) ms.push_back(&m);
    if (order == KeyOrder::Sorted)
      std::stable_sort(ms.begin(), ms.end(), [](const Member* a, const Member* b) { return a->first < b->first; });
    out += '{';
    bool first = true;
    for (const auto* m : ms) {
      if (!first) out += ',';
      first = false;
      nl(indent + 1);
      write_string(m->first, out);
      out += ": ";
      pretty(m->second, out, indent + 1, order);
    }
    nl(indent);
    out += '}';
  } else {
    write(v, out);
  }
}
}  // namespace

std::string to_pretty_string(const Value& v, KeyOrder order) {
  std::string out;
  pretty(v, out, 0, order);
  return out;
}

// ---------------------------------------------------------------- Descriptions

std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  // Reading the bytes as unsigned keeps those from 0x80 upwards out of the control range; they are
  // copied unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

// Gives the kind and, for simple values, the content in one phrase, such as integer `-5` or string
// "a". Arrays and objects are only named, so the length does not depend on their elements.
std::string describe(const Value& v) {
  switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::UInt: return "integer `" + std::to_string(v.as_u64()) + "`";
    case Kind::Int: return "integer `" + std::to_string(v.as_i64()) + "`";
    case Kind::Float: {
      double d = v.as_double();
      // NaN and the infinities are named here because format_f64 takes only finite numbers; 2 as a
      // float shows as 2.0 and so differs from the integer.
      std::string t = std::isnan(d) ? "NaN" : std::isinf(d) ? (d < 0 ? "-inf" : "inf") : format_f64(d);
      return "floating point `" + t + "`";
    }
    case Kind::String: return "string " + debug_quote(v.as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return "null";
}

}  // namespace quelt::json

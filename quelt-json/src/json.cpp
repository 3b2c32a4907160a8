#include "json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

namespace quelt::json {

// ---------------------------------------------------------------- Value

Value::Value(std::int64_t v) {
  if (v >= 0) {
    kind_ = Kind::UInt;
    u_ = static_cast<std::uint64_t>(v);
  } else {
    kind_ = Kind::Int;
    i_ = v;
  }
}

Value Value::array(std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::Array;
  v.arr_ = std::move(items);
  return v;
}

Value Value::object(std::vector<Member> members) {
  Value v;
  v.kind_ = Kind::Object;
  v.obj_ = std::move(members);
  return v;
}

double Value::as_double() const {
  switch (kind_) {
    case Kind::UInt: return static_cast<double>(u_);
    case Kind::Int: return static_cast<double>(i_);
    case Kind::Float: return f_;
    default: return 0;
  }
}

const Value* Value::find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  if (sorted_) {
    auto it = std::lower_bound(obj_.begin(), obj_.end(), key,
                               [](const Member& m, std::string_view k) { return std::string_view(m.first) < k; });
    if (it != obj_.end() && it->first == key) return &it->second;
    return nullptr;
  }
  for (const auto& m : obj_)
    if (m.first == key) return &m.second;
  return nullptr;
}

Value& Value::push(std::string key, Value v) {
  if (kind_ != Kind::Object) {
    *this = object();
  }
  sorted_ = false;
  obj_.emplace_back(std::move(key), std::move(v));
  return obj_.back().second;
}

bool Value::operator==(const Value& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::Null: return true;
    case Kind::Bool: return b_ == o.b_;
    case Kind::UInt: return u_ == o.u_;
    case Kind::Int: return i_ == o.i_;
    case Kind::Float: return f_ == o.f_ || (std::isnan(f_) && std::isnan(o.f_));
    case Kind::String: return s_ == o.s_;
    case Kind::Array: return arr_ == o.arr_;
    case Kind::Object: return obj_ == o.obj_;
  }
  return false;
}

// ---------------------------------------------------------------- Parser

class Parser {
 public:
  Parser(std::string_view text, ParseOptions opt) : t_(text), opt_(opt) {}

  std::expected<Value, std::string> run() {
    Value v;
    skip_ws();
    if (!parse_value(v, 0)) return std::unexpected(err_);
    skip_ws();
    if (p_ < t_.size()) {
      ++p_;
      return std::unexpected(fail("trailing characters"));
    }
    return v;
  }

 private:
  std::string_view t_;
  ParseOptions opt_;
  std::size_t p_ = 0;
  std::string err_;

  // Position as "line L column C": C counts the bytes of the line read so far.
  std::string fail(std::string_view what) {
    std::size_t line = 1, line_start = 0;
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

  bool parse_value(Value& out, std::size_t depth) {
    if (p_ >= t_.size()) return failed("EOF while parsing a value");
    char c = t_[p_];
    switch (c) {
      case 'n': return literal("null") && (out = Value(), true);
      case 't': return literal("true") && (out = Value(true), true);
      case 'f': return literal("false") && (out = Value(false), true);
      case '"': {
        ++p_;
        std::string s;
        if (!parse_string(s)) return false;
        out = Value(std::move(s));
        return true;
      }
      case '[': return parse_array(out, depth + 1);
      case '{': return parse_object(out, depth + 1);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return parse_number(out);
        ++p_;
        return failed("expected value");
    }
  }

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

  bool parse_number(Value& out) {
    std::size_t start = p_;
    bool neg = false;
    if (t_[p_] == '-') {
      neg = true;
      ++p_;
    }
    if (p_ >= t_.size()) return failed("EOF while parsing a value");
    if (t_[p_] == '0') {
      ++p_;
      if (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') {
        ++p_;
        return failed("invalid number");
      }
    } else if (t_[p_] >= '1' && t_[p_] <= '9') {
      while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') ++p_;
    } else {
      ++p_;
      return failed("invalid number");
    }
    bool is_float = false;
    if (p_ < t_.size() && t_[p_] == '.') {
      is_float = true;
      ++p_;
      if (p_ >= t_.size()) return failed("EOF while parsing a value");
      if (!(t_[p_] >= '0' && t_[p_] <= '9')) {
        ++p_;
        return failed("invalid number");
      }
      while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') ++p_;
    }
    if (p_ < t_.size() && (t_[p_] == 'e' || t_[p_] == 'E')) {
      is_float = true;
      ++p_;
      if (p_ < t_.size() && (t_[p_] == '+' || t_[p_] == '-')) ++p_;
      if (p_ >= t_.size()) return failed("EOF while parsing a value");
      if (!(t_[p_] >= '0' && t_[p_] <= '9')) {
        ++p_;
        return failed("invalid number");
      }
      while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') ++p_;
    }
    const char* b = t_.data() + start;
    const char* e = t_.data() + p_;
    if (!is_float) {
      if (!neg) {
        std::uint64_t u = 0;
        auto r = std::from_chars(b, e, u);
        if (r.ec == std::errc() && r.ptr == e) {
          out = Value(u);
          return true;
        }
      } else {
        std::int64_t i = 0;
        auto r = std::from_chars(b, e, i);
        if (r.ec == std::errc() && r.ptr == e) {
          if (i == 0) out = Value(-0.0);  // "-0" reads as the float -0.0
          else out = Value(i);
          return true;
        }
      }
      // Too large for an integer: read as a float.
    }
    double d = 0;
    auto r = std::from_chars(b, e, d);
    if (r.ec == std::errc::result_out_of_range) {
      // Underflow reads as zero; overflow is refused.
      double probe = std::strtod(std::string(b, e).c_str(), nullptr);
      if (std::isinf(probe)) return failed("number out of range");
      out = Value(probe);
      return true;
    }
    if (r.ec != std::errc() || r.ptr != e) return failed("invalid number");
    out = Value(d);
    return true;
  }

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
      char c = t_[p_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= c - '0';
      else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
      else return failed("invalid escape");
    }
    return true;
  }

  // Length of a valid UTF-8 sequence starting at p_, or 0.
  std::size_t utf8_len() const {
    auto u = [&](std::size_t i) { return static_cast<unsigned char>(t_[i]); };
    unsigned char c = u(p_);
    std::size_t n;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
    else return 0;
    if (p_ + n > t_.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
      if ((u(p_ + k) & 0xC0) != 0x80) return 0;
      cp = (cp << 6) | (u(p_ + k) & 0x3F);
    }
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return 0;
    return n;
  }

  bool parse_string(std::string& s) {
    for (;;) {
      // Copy a run of plain ASCII at once.
      std::size_t run = p_;
      while (run < t_.size()) {
        unsigned char c = static_cast<unsigned char>(t_[run]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++run;
      }
      s.append(t_.data() + p_, run - p_);
      p_ = run;
      if (p_ >= t_.size()) return failed("EOF while parsing a string");
      unsigned char c = static_cast<unsigned char>(t_[p_]);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) {
        ++p_;
        return failed("control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (c >= 0x80) {
        std::size_t n = utf8_len();
        if (n == 0) {
          ++p_;
          return failed("invalid unicode code point");
        }
        s.append(t_.data() + p_, n);
        p_ += n;
        continue;
      }
      // backslash
      ++p_;
      if (p_ >= t_.size()) return failed("EOF while parsing a string");
      char e = t_[p_++];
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
          if (cp >= 0xDC00 && cp <= 0xDFFF) return failed("lone leading surrogate in hex escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (p_ + 1 >= t_.size() || t_[p_] != '\\' || t_[p_ + 1] != 'u') {
              if (p_ >= t_.size()) return failed("EOF while parsing a string");
              return failed("unexpected end of hex escape");
            }
            p_ += 2;
            std::uint32_t lo;
            if (!hex4(lo)) return false;
            if (lo < 0xDC00 || lo > 0xDFFF) return failed("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          put_utf8(s, cp);
          break;
        }
        default: return failed("invalid escape");
      }
    }
  }

  bool parse_array(Value& out, std::size_t depth) {
    if (depth > opt_.max_depth) {
      ++p_;
      return failed("recursion limit exceeded");
    }
    ++p_;  // '['
    out = Value::array();
    skip_ws();
    if (p_ >= t_.size()) return failed("EOF while parsing a list");
    if (t_[p_] == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      out.arr_.emplace_back();
      if (!parse_value(out.arr_.back(), depth)) return false;
      skip_ws();
      if (p_ >= t_.size()) return failed("EOF while parsing a list");
      char c = t_[p_++];
      if (c == ']') return true;
      if (c != ',') return failed("expected `,` or `]`");
      skip_ws();
      if (p_ >= t_.size()) return failed("EOF while parsing a value");
      if (t_[p_] == ']') {
        ++p_;
        return failed("trailing comma");
      }
    }
  }

  bool parse_object(Value& out, std::size_t depth) {
    if (depth > opt_.max_depth) {
      ++p_;
      return failed("recursion limit exceeded");
    }
    ++p_;  // '{'
    out = Value::object();
    std::set<std::string> seen;
    skip_ws();
    if (p_ >= t_.size()) return failed("EOF while parsing an object");
    if (t_[p_] == '}') {
      ++p_;
      out.sorted_ = !opt_.keep_order;
      return true;
    }
    for (;;) {
      if (p_ >= t_.size()) return failed("EOF while parsing an object");
      if (t_[p_] != '"') {
        ++p_;
        return failed("key must be a string");
      }
      ++p_;
      std::string key;
      if (!parse_string(key)) return false;
      if (opt_.refuse_duplicates && !seen.insert(key).second) return failed("duplicate field `" + key + "`");
      skip_ws();
      if (p_ >= t_.size()) return failed("EOF while parsing an object");
      if (t_[p_++] != ':') return failed("expected `:`");
      skip_ws();
      out.obj_.emplace_back(std::move(key), Value());
      if (!parse_value(out.obj_.back().second, depth)) return false;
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
    if (!opt_.keep_order) {
      auto& m = out.obj_;
      std::stable_sort(m.begin(), m.end(), [](const Member& a, const Member& b) { return a.first < b.first; });
      // Of repeated keys the last one stays.
      std::size_t w = 0;
      for (std::size_t r = 0; r < m.size(); ++r) {
        if (r + 1 < m.size() && m[r + 1].first == m[r].first) continue;
        if (w != r) m[w] = std::move(m[r]);
        ++w;
      }
      m.erase(m.begin() + static_cast<std::ptrdiff_t>(w), m.end());
      out.sorted_ = true;
    }
    return true;
  }
};

std::expected<Value, std::string> parse(std::string_view text, ParseOptions options) {
  return Parser(text, options).run();
}

// ---------------------------------------------------------------- Writing

namespace {

// Lays out the shortest round-trip digits the way the writer promises: plain decimal
// with ".0" for whole numbers in a middle range, exponent form outside it.
std::string layout(std::string_view sci, int max_plain, int min_neg) {
  // sci is like "-1.2345e+07" or "5e-324"
  std::string out;
  std::size_t i = 0;
  if (!sci.empty() && sci[0] == '-') {
    out += '-';
    i = 1;
  }
  std::string digits;
  int exp10 = 0;
  for (; i < sci.size() && sci[i] != 'e'; ++i)
    if (sci[i] != '.') digits += sci[i];
  if (i < sci.size()) {
    std::from_chars(sci.data() + i + 1 + (sci[i + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);
  }
  // Trim trailing zeros of the digit string (keep one).
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int len = static_cast<int>(digits.size());
  int k = exp10 - (len - 1);  // value = digits * 10^k
  int kk = len + k;           // position of the decimal point
  if (digits == "0") {
    out += "0.0";
    return out;
  }
  if (k >= 0 && kk <= max_plain) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= max_plain) {
    out += digits.substr(0, kk);
    out += '.';
    out += digits.substr(kk);
  } else if (kk > min_neg && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (len > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

}  // namespace

std::string format_f64(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  return layout(std::string_view(buf, r.ptr - buf), 16, -5);
}

std::string format_f32(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  return layout(std::string_view(buf, r.ptr - buf), 13, -6);
}

void write_f64(double v, std::string& out) {
  if (!std::isfinite(v)) out += "null";
  else out += format_f64(v);
}

void write_f32(float v, std::string& out) {
  if (!std::isfinite(v)) out += "null";
  else out += format_f32(v);
}

void write_i64(std::int64_t v, std::string& out) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void write_u64(std::uint64_t v, std::string& out) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void write_string(std::string_view s, std::string& out) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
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
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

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
void pretty(const Value& v, std::string& out, int indent) {
  auto nl = [&](int n) {
    out += '\n';
    out.append(static_cast<std::size_t>(n) * 2, ' ');
  };
  if (v.is_array()) {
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
      pretty(x, out, indent + 1);
    }
    nl(indent);
    out += ']';
  } else if (v.is_object()) {
    if (v.members().empty()) {
      out += "{}";
      return;
    }
    std::vector<const Member*> ms;
    for (const auto& m : v.members()) ms.push_back(&m);
    std::stable_sort(ms.begin(), ms.end(), [](const Member* a, const Member* b) { return a->first < b->first; });
    out += '{';
    bool first = true;
    for (const auto* m : ms) {
      if (!first) out += ',';
      first = false;
      nl(indent + 1);
      write_string(m->first, out);
      out += ": ";
      pretty(m->second, out, indent + 1);
    }
    nl(indent);
    out += '}';
  } else {
    write(v, out);
  }
}
}  // namespace

std::string to_pretty_string(const Value& v) {
  std::string out;
  pretty(v, out, 0);
  return out;
}

// ---------------------------------------------------------------- Descriptions

std::string describe(const Value& v) {
  switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::UInt: return "integer `" + std::to_string(v.as_u64()) + "`";
    case Kind::Int: return "integer `" + std::to_string(v.as_i64()) + "`";
    case Kind::Float: {
      double d = v.as_double();
      std::string t = std::isnan(d) ? "NaN" : std::isinf(d) ? (d < 0 ? "-inf" : "inf") : format_f64(d);
      return "floating point `" + t + "`";
    }
    case Kind::String: {
      std::string out = "string \"";
      for (unsigned char c : v.as_string()) {
        switch (c) {
          case '"': out += "\\\""; break;
          case '\\': out += "\\\\"; break;
          case '\t': out += "\\t"; break;
          case '\r': out += "\\r"; break;
          case '\n': out += "\\n"; break;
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
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return "null";
}

}  // namespace quelt::json

/*
 * Reads the dictionary list from JSON into plain entries, or answers with one sentence that says
 * why it cannot. The whole text is parsed first, then a reader walks the members and converts
 * their values, and at the end the codes and checksums are tested. The reader keeps its first
 * fault and returns nothing on failure, so the fault must be looked at before the results are
 * used. Members with unknown names are passed over.
 */
#include "manifest.hpp"

#include <optional>

#include "quelt-json/src/json.hpp"

namespace quelt::spell {

using json::Kind;
using json::Value;

// Allows 1 to 12 ASCII letters, digits and single inner hyphens: "en-US" passes, "-en" and
// "en--US" do not. Dots and slashes are refused too.
bool is_dictionary_code(std::string_view text) {
  if (text.empty() || text.size() > 12) return false;
  if (text.front() == '-' || text.back() == '-') return false;
  char previous = 0;
  for (char c : text) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-') return false;
    if (c == '-' && previous == '-') return false;
    previous = c;
  }
  return true;
}

// The first entry wins if a code occurs twice. The pointer leads into `list` and lasts only as
// long as its entries stay in place.
const ManifestEntry* find_manifest_entry(const Manifest& list, std::string_view code) {
  for (const auto& e : list.dictionaries)
    if (e.code == code) return &e;
  return nullptr;
}

namespace {

// Where the reader gave up, for the sentence: the end of the text, as line and column.
std::string position(std::string_view text) {
  std::size_t line = 1, column = 0;
  for (char c : text) {
    if (c == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

struct Reader {
  std::string_view text;
  std::string fault;  // first fault, without the position

  // The one member named `key`; a repeated one is a fault, an absent one is nullptr.
  const Value* member(const Value& object, std::string_view key) {
    const Value* found = nullptr;
    // The loop goes on after a match, since only a full pass can find a repeated member.
    for (const auto& [k, v] : object.members()) {
      if (k != key) continue;
      if (found) {
        fail("duplicate field `" + std::string(key) + "`");
        return nullptr;
      }
      found = &v;
    }
    return found;
  }
  void fail(std::string why) {
    // Later faults are dropped, so the sentence names the one met first.
    if (fault.empty()) fault = std::move(why);
  }
  bool failed() const { return !fault.empty(); }

  std::optional<std::uint64_t> unsigned_value(const Value& v, std::uint64_t max, std::string_view wanted) {
    // An integer out of range is an "invalid value", such as -1, or 4294967296 for the version;
    // anything else, such as a string, is an "invalid type".
    if (v.kind() == Kind::UInt && v.as_u64() <= max) return v.as_u64();
    if (v.kind() == Kind::UInt || v.kind() == Kind::Int)
      fail("invalid value: " + json::describe(v) + ", expected " + std::string(wanted));
    else
      fail("invalid type: " + json::describe(v) + ", expected " + std::string(wanted));
    return std::nullopt;
  }
  std::optional<std::string> string_value(const Value& v) {
    if (v.is_string()) return v.as_string();
    fail("invalid type: " + json::describe(v) + ", expected a string");
    return std::nullopt;
  }

  std::optional<ManifestEntry> entry(const Value& v) {
    if (!v.is_object()) {
      fail("invalid type: " + json::describe(v) + ", expected struct ManifestEntry");
      return std::nullopt;
    }
    // Repeated members first: the reader meets them before it can miss one.
    for (std::string_view key : {"code", "name", "licence", "gpl", "size", "url", "sha256"}) member(v, key);
    if (failed()) return std::nullopt;
    ManifestEntry e;
    // Repeats are ruled out by now, so nullptr can only mean that the member is absent. A missing
    // "gpl" is allowed and leaves the field at its initial value.
    for (std::string_view key : {"code", "name", "licence", "gpl", "size", "url", "sha256"}) {
      const Value* m = member(v, key);
      if (!m) {
        if (key == "gpl") continue;
        fail("missing field `" + std::string(key) + "`");
        return std::nullopt;
      }
    }
    // Goes by the order in the text and not by a fixed list of keys, so of two members with wrong
    // types the earlier one is reported.
    for (const auto& [k, m] : v.members()) {
      if (k == "code") { if (auto s = string_value(m)) e.code = *s; }
      else if (k == "name") { if (auto s = string_value(m)) e.name = *s; }
      else if (k == "licence") { if (auto s = string_value(m)) e.licence = *s; }
      else if (k == "url") { if (auto s = string_value(m)) e.url = *s; }
      else if (k == "sha256") { if (auto s = string_value(m)) e.sha256 = *s; }
      else if (k == "gpl") {
        if (m.is_bool()) e.gpl = m.as_bool();
        else fail("invalid type: " + json::describe(m) + ", expected a boolean");
      } else if (k == "size") {
        if (auto n = unsigned_value(m, UINT64_MAX, "u64")) e.size = *n;
      }
      if (failed()) return std::nullopt;
    }
    return e;
  }
};

// A SHA-256 sum is 32 bytes, hence 64 hex digits; capitals and small letters both pass.
bool is_hex64(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

}  // namespace

std::expected<Manifest, std::string> parse_dictionary_list(std::string_view text) {
  auto unreadable = [&](const std::string& why) {
    return std::unexpected("the dictionary list is not readable: " + why);
  };
  json::ParseOptions options;
  // The loops below report the first fault by its place in the text, which needs the members in
  // their written order.
  options.keep_order = true;
  options.max_depth = 64;
  auto parsed = json::parse(text, options);
  if (!parsed) return unreadable(parsed.error());
  const Value& top = *parsed;
  if (!top.is_object()) return unreadable("invalid type: " + json::describe(top) + ", expected struct Manifest" + position(text));

  Reader r{text, {}};
  Manifest list;
  // These two lookups serve to find repeated and missing members; the values are read in the loop.
  // A missing `dictionaries` is therefore reported even when `version` has the wrong type.
  const Value* version = r.member(top, "version");
  const Value* dictionaries = r.member(top, "dictionaries");
  if (!r.failed() && !version) r.fail("missing field `version`");
  if (!r.failed() && !dictionaries) r.fail("missing field `dictionaries`");
  // Members in the order they stand, as a streaming reader meets them.
  for (const auto& [k, v] : top.members()) {
    if (r.failed()) break;
    if (k == "version") {
      // The limit passed in is the largest 32-bit value, so the cast loses nothing.
      if (auto n = r.unsigned_value(v, 0xFFFFFFFFu, "u32")) list.version = static_cast<std::uint32_t>(*n);
    } else if (k == "dictionaries") {
      if (!v.is_array()) {
        r.fail("invalid type: " + json::describe(v) + ", expected a sequence");
        break;
      }
      list.dictionaries.clear();
      for (const auto& item : v.items()) {
        auto e = r.entry(item);
        // The reader has already noted the fault, so leaving this loop is enough: the outer one
        // stops at its next test, or the check after it catches the fault.
        if (!e) break;
        list.dictionaries.push_back(std::move(*e));
      }
    }
  }
  if (r.failed()) return unreadable(r.fault + position(text));

  // Runs once the whole list has been read, so a wrong type in the last entry is reported before a
  // bad code in the first. One bad entry refuses the whole list, while an empty list passes.
  for (const auto& e : list.dictionaries) {
    if (!is_dictionary_code(e.code)) return std::unexpected("the dictionary list names a bad code: " + e.code);
    if (!is_hex64(e.sha256)) return std::unexpected("the " + e.code + " entry has no usable checksum");
  }
  return list;
}

}  // namespace quelt::spell

// Shared by the model tests: reading any record by its name, and a seeded generator of
// random records driven by the records' own descriptions.
#pragma once

#include <cstdint>
#include <cstring>
#include <expected>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "model/model.hpp"
#include "model/desc.hpp"

namespace model_test {

using quelt::json::Value;
namespace docx = quelt::docx;

// Reads a record of the named type from a value and writes it back.
using ReadWrite = std::function<std::expected<std::string, std::string>(const Value&)>;

// Hides the record type behind one signature, so that readers and writers of different records fit
// in a single map. The closure holds copies of the two function pointers.
template <class R>
ReadWrite read_write(docx::Read<R> (*from)(const Value&), void (*to)(const R&, std::string&)) {
  return [from, to](const Value& v) -> std::expected<std::string, std::string> {
    auto r = from(v);
    // The reader's message is passed on unchanged, and the writer runs only on a record that was
    // read.
    if (!r) return std::unexpected(r.error());
    std::string out;
    to(*r, out);
    return out;
  };
}

// The table is built on the first call and shared by later ones. It is const, so look names up
// with find or at; operator[] does not compile on it.
inline const std::map<std::string, ReadWrite>& records() {
  using namespace quelt::docx;
  static const std::map<std::string, ReadWrite> table = {
      {"Document", read_write(document_from_value, document_to_json)},
      {"Block", read_write(block_from_value, block_to_json)},
      {"Run", read_write(run_from_value, run_to_json)},
      {"Locator", read_write(locator_from_value, locator_to_json)},
      {"Section", read_write(section_from_value, section_to_json)},
      {"Page", read_write(page_from_value, page_to_json)},
      {"LineNumbers", read_write(line_numbers_from_value, line_numbers_to_json)},
      {"SectionDirection", read_write(section_direction_from_value, section_direction_to_json)},
      {"Furniture", read_write(furniture_from_value, furniture_to_json)},
      {"Note", read_write(note_from_value, note_to_json)},
      {"Change", read_write(change_from_value, change_to_json)},
      {"Thread", read_write(thread_from_value, thread_to_json)},
      {"Reply", read_write(reply_from_value, reply_to_json)},
      {"Cell", read_write(cell_from_value, cell_to_json)},
      {"SdtLayer", read_write(sdt_layer_from_value, sdt_layer_to_json)},
      {"Item", read_write(item_from_value, item_to_json)},
      {"TabStop", read_write(tab_stop_from_value, tab_stop_to_json)},
      {"TocLine", read_write(toc_line_from_value, toc_line_to_json)},
      {"HeadingLevel", read_write(heading_level_from_value, heading_level_to_json)},
      {"StyleLook", read_write(style_look_from_value, style_look_to_json)},
      {"Protection", read_write(protection_from_value, protection_to_json)},
      {"KeptSettings", read_write(kept_settings_from_value, kept_settings_to_json)},
      {"Picture", read_write(picture_from_value, picture_to_json)},
      {"Turn", read_write(turn_from_value, turn_to_json)},
      {"Wrap", read_write(wrap_from_value, wrap_to_json)},
      {"Pos", read_write(pos_from_value, pos_to_json)},
      {"PageBox", read_write(page_box_from_value, page_box_to_json)},
      {"Shape", read_write(shape_from_value, shape_to_json)},
      {"ShapeRel", read_write(shape_rel_from_value, shape_rel_to_json)},
      {"Chart", read_write(chart_from_value, chart_to_json)},
      {"KeptPart", read_write(kept_part_from_value, kept_part_to_json)},
      {"KeptRel", read_write(kept_rel_from_value, kept_rel_to_json)},
  };
  return table;
}

// ---------------------------------------------------------------- random records
//
// `dense` sets every member (optionals present, lists non-empty, bools true, numbers
// not zero), so that the object form carries every key and converts to the array form.

class Gen {
 public:
  // The same seed, flags and sequence of fill calls give the same records. All values come from
  // one random stream, so adding or removing a draw anywhere changes everything generated after
  // it.
  Gen(std::uint64_t seed, bool dense, int max_block_depth = 3) : rng_(seed), dense_(dense), max_depth_(max_block_depth) {}

  // Picks a generator by static type, and the order of the branches matters: bool is also an
  // integral type, so it must be caught before the integer branch. A type that matches no branch
  // is taken for a record and needs a Desc.
  template <class T>
  void fill(T& v) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, docx::Text>) v = text();
    else if constexpr (std::is_same_v<T, bool>) v = dense_ || coin();
    else if constexpr (std::is_same_v<T, float>) v = f32();
    else if constexpr (std::is_same_v<T, double>) v = f64();
    else if constexpr (std::is_integral_v<T>) v = integer<T>();
    else if constexpr (is_vec<T>::value) fill_list(v);
    else if constexpr (is_compact_vec<T>::value) {
      // Filled by way of a std::vector, so the length and depth rules of fill_list hold for both
      // kinds of list.
      std::vector<typename T::value_type> list;
      fill_list(list);
      v = std::move(list);
    }
    else if constexpr (is_opt<T>::value) {
      // A block holds one (a paragraph's properties as opened): past the depth limit it is
      // a bare block.
      if constexpr (std::is_same_v<T, docx::Boxed<docx::Block>>) {
        // Without this stop, dense mode would recurse forever, because it sets every optional.
        // With a limit of 1, filling a Block raises depth_ to 1, and the Block boxed inside it
        // stays default-made.
        if (depth_ >= max_depth_) {
          v.emplace();
          return;
        }
      }
      // In dense mode the short circuit skips the coin, so no random number is used up here.
      if (dense_ || coin()) fill(v.emplace());
      else v.reset();
    } else if constexpr (is_pair<T>::value) {
      fill(v.first);
      fill(v.second);
    } else if constexpr (is_arr<T>::value) {
      for (auto& x : v) fill(x);
    } else if constexpr (std::is_same_v<T, std::map<std::string, docx::Locator>>) {
      std::size_t n = length();
      // Keys are random and may repeat. A repeated key refills the same entry, so the map can end
      // up with fewer than n entries, though never empty in dense mode.
      for (std::size_t i = 0; i < n; ++i) fill(v[text()]);
    } else {
      fill_record(v);
    }
  }

 private:
  template <class T> struct is_vec : std::false_type {};
  template <class T> struct is_vec<std::vector<T>> : std::true_type {};
  template <class T> struct is_opt : std::false_type {};
  template <class T> struct is_opt<std::optional<T>> : std::true_type {};
  // Boxed counts as an optional because fill handles it through the same emplace and reset calls.
  template <class T> struct is_opt<docx::Boxed<T>> : std::true_type {};
  template <class T> struct is_compact_vec : std::false_type {};
  template <class T> struct is_compact_vec<docx::Vec<T>> : std::true_type {};
  template <class T> struct is_pair : std::false_type {};
  template <class A, class B> struct is_pair<std::pair<A, B>> : std::true_type {};
  template <class T> struct is_arr : std::false_type {};
  template <class T, std::size_t N> struct is_arr<std::array<T, N>> : std::true_type {};

  bool coin() { return rng_() & 1; }
  // Gives 0 to 2 elements in sparse mode and 1 to 3 in dense mode.
  std::size_t length() { return (dense_ ? 1 : 0) + rng_() % 3; }

  // Visits the fields through the member pointers in the record's description, so a newly
  // described field is filled with no change here. The comma fold runs left to right, which ties
  // the draws to the order of description.
  template <class R>
  void fill_record(R& r) {
    if constexpr (std::is_same_v<R, docx::Block>) {
      // Raised before the fields are filled, so that lists and boxes inside this Block see the new
      // depth. Other records do not count towards the limit.
      ++depth_;
      std::apply([&](const auto&... f) { (fill(r.*(f.member)), ...); }, quelt::docx::desc::Desc<R>::fields);
      --depth_;
    } else {
      std::apply([&](const auto&... f) { (fill(r.*(f.member)), ...); }, quelt::docx::desc::Desc<R>::fields);
    }
  }

  template <class T>
  void fill_list(std::vector<T>& v) {
    // Blocks nest through `blocks` and cells: stop at the depth limit of the generator.
    if constexpr (std::is_same_v<T, docx::Block> || std::is_same_v<T, std::vector<docx::Cell>>) {
      // At the limit the list is left as it was, which is empty in a fresh record, even in dense
      // mode. The second type in the test is a row of cells, so this also stops tables.
      if (depth_ >= max_depth_) return;
    }
    std::size_t n = length();
    v.resize(n);
    for (auto& x : v) fill(x);
  }

  std::string text() {
    // Mixes characters that JSON must escape, such as quotes, backslashes and control characters,
    // with multi-byte ones, including one beyond the 16-bit range. Each piece is a whole character
    // or word, so joining them never splits a sequence. No piece is empty, so one piece is enough
    // to make a dense text non-empty.
    static const char* pieces[] = {"a", "Body", "\"", "\\", "\n", "\t", "\x01", "\x1f", "é", "日本", "𝄞",
                                   " ", "0", "/", "<w:sdtPr/>", "\x7f", "null", "Heading1"};
    std::string s;
    std::size_t n = (dense_ ? 1 : 0) + rng_() % 4;
    for (std::size_t i = 0; i < n; ++i) s += pieces[rng_() % (sizeof pieces / sizeof *pieces)];
    return s;
  }

  // Half of the draws keep raw random bits, which reach very large, tiny and subnormal values. The
  // others are quarters from 0 to 49.75, or whole numbers from 0 down to -999.
  float f32() {
    for (;;) {
      std::uint32_t bits = static_cast<std::uint32_t>(rng_());
      float f;
      std::memcpy(&f, &bits, sizeof f);
      switch (rng_() % 4) {
        case 0: f = static_cast<float>(rng_() % 200) / 4.0f; break;
        case 1: f = -static_cast<float>(rng_() % 1000); break;
        default: break;
      }
      if (dense_ && f == 0) continue;
      // NaN and infinity are drawn again: JSON has no number for them, and NaN would not equal
      // itself when records are compared.
      if (std::isfinite(f)) return f;
    }
  }

  double f64() {
    for (;;) {
      std::uint64_t bits = rng_();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      // Half of the draws become eighths from -1250 to 1250, which binary floating point holds
      // exactly. The cast to signed comes before the subtraction, as an unsigned value would wrap
      // below zero.
      if (rng_() % 2) d = static_cast<double>(static_cast<std::int64_t>(rng_() % 20001) - 10000) / 8.0;
      if (dense_ && d == 0) continue;
      if (std::isfinite(d)) return d;
    }
  }

  // A quarter of the draws give the largest value of the type and a quarter the smallest; the rest
  // are random bits cut to its width.
  template <class I>
  I integer() {
    using L = std::numeric_limits<I>;
    I v;
    switch (rng_() % 4) {
      case 0: v = L::max(); break;
      case 1: v = L::min(); break;
      default: v = static_cast<I>(rng_()); break;
    }
    // For unsigned types the smallest value is 0, so in dense mode that case yields 1.
    if (dense_ && v == 0) v = 1;
    return v;
  }

  std::mt19937_64 rng_;
  bool dense_;
  int max_depth_;
  // Number of Blocks being filled at this moment. It is back at 0 after each outermost fill, so
  // one generator can fill several records in turn.
  int depth_ = 0;
};

}  // namespace model_test

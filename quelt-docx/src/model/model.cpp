// The model's empty records, deep copies, the renumbering copy of the body for the DOCX
// writer, and the prints of citations, reference lists and contents lists.
// (JSON reading and writing: model/json.cpp.)
#include "model/model.hpp"
#include "model/value_texts.hpp"

#include <algorithm>
#include <set>

#include "quelt-container/src/utf8.hpp"

namespace quelt::docx {

// ---------------------------------------------------------------- empty records

Block new_block() { return Block{}; }
Run new_run() { return Run{}; }

bool Cell::operator==(const Cell&) const = default;
bool Block::operator==(const Block&) const = default;

// ---------------------------------------------------------------- deep copies
//
// Every record is a plain value: its copy constructor copies every member at every
// depth (texts, lists, optional records, the map of locators, the Word numbering that
// JSON never carries), and a copied vector is allocated for exactly its length.

std::vector<Block> clone_blocks(const std::vector<Block>& blocks) { return blocks; }
Run clone_run(const Run& run) { return run; }
std::vector<Run> clone_runs(const std::vector<Run>& runs) { return runs; }
std::vector<std::vector<Cell>> clone_table_rows(const std::vector<std::vector<Cell>>& rows) { return rows; }
std::vector<Item> clone_items(const std::vector<Item>& items) { return items; }
Shape clone_shape(const Shape& shape) {
  return Shape{shape.id, shape.xml, clone_shape_rels(shape.rels), clone_kept_parts(shape.media), shape.svg};
}
std::vector<Shape> clone_shapes(const std::vector<Shape>& shapes) { return shapes; }
std::vector<HeadingLevel> clone_heading_levels(const std::vector<HeadingLevel>& levels) { return levels; }
std::vector<TabStop> clone_tab_stops(const std::vector<TabStop>& stops) { return stops; }
std::vector<TocLine> clone_toc_lines(const std::vector<TocLine>& lines) { return lines; }
std::vector<KeptPart> clone_kept_parts(const std::vector<KeptPart>& parts) { return parts; }
std::vector<ShapeRel> clone_shape_rels(const std::vector<ShapeRel>& rels) { return rels; }
std::vector<std::vector<SdtLayer>> clone_sdt_layers(const std::vector<std::vector<SdtLayer>>& rows) { return rows; }
std::vector<SdtLayer> clone_sdt_layers(const std::vector<SdtLayer>& layers) { return layers; }

// ---------------------------------------------------------------- note references

std::map<std::string, std::string> note_names(const std::vector<Note>& notes) {
  std::map<std::string, std::string> names;
  std::size_t foot = 0, other = 0;
  for (const auto& n : notes) {
    std::string name = n.kind == "foot" ? "f:" + std::to_string(++foot) : "e:" + std::to_string(++other);
    names.insert_or_assign(n.id, std::move(name));  // of two notes with one id the later wins
  }
  return names;
}

namespace {

void renumber_runs(std::vector<Run>& runs, const std::map<std::string, std::string>& names) {
  std::size_t w = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    Run& run = runs[r];
    if (!run.noteId.empty()) {
      auto it = names.find(run.noteId);
      if (it == names.end()) continue;  // a reference to a note the document does not have
      run.noteId = it->second;
    }
    if (w != r) runs[w] = std::move(run);
    ++w;
  }
  runs.resize(w);
}

void renumber_blocks(std::vector<Block>& blocks, const std::map<std::string, std::string>& names) {
  for (auto& b : blocks) {
    renumber_runs(b.runs, names);
    for (auto& item : b.items) renumber_runs(item.runs, names);
    for (auto& item : b.bibItems) renumber_runs(item.runs, names);
    for (auto* rows : {&b.head, &b.rows})
      for (auto& row : *rows)
        for (auto& cell : row) {
          renumber_runs(cell.runs, names);
          renumber_blocks(cell.blocks, names);
        }
    renumber_blocks(b.blocks, names);
  }
}

}  // namespace

std::vector<Block> collect_cloned_blocks(const std::vector<Block>& blocks,
                                         const std::map<std::string, std::string>& names) {
  std::vector<Block> copy = blocks;
  renumber_blocks(copy, names);
  return copy;
}

// ---------------------------------------------------------------- prints

namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

void fnv_add(std::uint64_t& h, std::string_view bytes) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= kFnvPrime;
  }
}

std::string hex16(std::uint64_t h) {
  static const char* digits = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = digits[h & 15];
    h >>= 4;
  }
  return out;
}

// Decodes the code point at s[i] (valid UTF-8 assumed; a stray byte counts as itself).
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (b >= 0x80 && b < 0xC0) n = 1;
  if (i + n > s.size()) n = 1;
  len = n;
  if (n == 1) return b;
  char32_t cp = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

// The first `n` characters (code points) of a text.
std::string_view first_chars(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  while (i < s.size() && n > 0) {
    std::size_t len;
    decode_at(s, i, len);
    i += len;
    --n;
  }
  return s.substr(0, i);
}

bool is_locator_label(std::string_view label) {
  if (label.empty() || label.size() > 24) return false;
  return std::all_of(label.begin(), label.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

// "Heading" and one digit gives the level; anything else is no heading.
int heading_level(std::string_view style) {
  constexpr std::string_view prefix = "Heading";
  if (style.size() != prefix.size() + 1 || style.substr(0, prefix.size()) != prefix) return -1;
  char d = style.back();
  return d >= '0' && d <= '9' ? d - '0' : -1;
}

}  // namespace

std::string fnv_hex(const std::vector<std::string_view>& parts) {
  std::uint64_t h = kFnvOffset;
  for (auto p : parts) {
    fnv_add(h, p);
    fnv_add(h, std::string_view("\0", 1));
  }
  return hex16(h);
}

std::string citation_print(const Run& run, std::string_view citation_style) {
  std::string located;
  for (const auto& [id, loc] : run.citeLocators) {  // ids in byte order
    std::string_view where = first_chars(container::trim_white_space(loc.locator), 64);
    if (where.empty()) continue;
    if (!located.empty()) located += ';';
    located += id;
    located += '=';
    located += where;
    located += '/';
    located += is_locator_label(loc.label) ? std::string_view(loc.label) : std::string_view("page");
  }
  return fnv_hex({"cite", citation_style.empty() ? std::string_view("apa") : citation_style, run.cite, located});
}

std::string bibliography_key(std::string_view citation_style, const std::vector<std::string>& cited_ids) {
  std::set<std::string> ids(cited_ids.begin(), cited_ids.end());
  std::string joined;
  for (const auto& id : ids) {
    if (!joined.empty()) joined += ' ';
    joined += id;
  }
  return fnv_hex({"bib", citation_style.empty() ? std::string_view("apa") : citation_style, joined});
}

std::string toc_key(const std::vector<Block>& blocks, std::uint32_t levels) {
  const int depth = levels == 0 ? 3 : levels > 9 ? 9 : static_cast<int>(levels);
  std::vector<HeadingEntry> headings;
  auto add = [&](const Block& b) {
    int level = heading_level(b.style);
    if (level < 0 || level > depth) return;
    std::string text;
    for (const auto& r : b.runs) text += r.text;
    std::string_view t = container::trim_white_space(text);
    if (!t.empty()) headings.push_back({static_cast<std::uint32_t>(level), std::string(t)});
  };
  for (const auto& b : blocks) {
    add(b);
    for (const auto& inner : b.blocks) add(inner);
  }
  return toc_key(std::span<const HeadingEntry>(headings), levels);
}

}  // namespace quelt::docx

// The reading side: which parts travel as the source, and the body range of each block.
#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "keep/keep.hpp"
#include "keep/part_names.hpp"
#include "quelt-container/src/base64.hpp"
#include "quelt-container/src/limits.hpp"
#include "quelt-container/src/zip.hpp"
#include "quelt-container/src/ascii.hpp"
#include "source/source.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {


// Parts the writer makes afresh whatever the source holds: the package's properties
// (author, dates, the program that wrote it). The package's relationships travel: they go
// back as they came while they still name what the package holds.
bool is_written_afresh(std::string_view name) {
  return name == "docProps/core.xml" || name == "docProps/app.xml" || name == "docProps/custom.xml";
}

bool contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The highest stamp of a block and of the blocks a section's columns gathered into it.
std::uint32_t stamp_of(const Block& block, int depth = 0) {
  std::uint32_t end = block.sourceTo;
  if (depth < kMaxBlockDepth && block.kind == "columns")
    for (const Block& inner : block.blocks) end = std::max(end, stamp_of(inner, depth + 1));
  return end;
}

void clear_stamps(std::vector<Block>& blocks, int depth) {
  for (Block& block : blocks) {
    block.sourceFrom = block.sourceTo = block.sourceCount = 0;
    block.sourceLooks = false;
    for (Item& item : block.items) item.sourceState = 0;
    block.sourceProps = std::nullopt;
    if (depth < kMaxBlockDepth) clear_stamps(block.blocks, depth + 1);
  }
}

// The content types with the main part's override naming it by the name it travels under;
// none when no override names it.
std::optional<std::string> renamed_main_type(std::string_view types, std::string_view from) {
  const std::string wanted = container::ascii_lower("/" + std::string(from));
  XmlReader reader(types);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if ((e.kind != XmlEventKind::Empty && e.kind != XmlEventKind::Start) || source_local_name(e.name) != "Override")
      continue;
    const auto part = attr_value(e, "PartName");
    if (!part || container::ascii_lower(*part) != wanted) continue;
    const std::string_view tag = types.substr(e.begin, e.end - e.begin);
    for (const char quote : {'"', '\''}) {
      const std::string key = std::string("PartName=") + quote;
      const auto at = tag.find(key);
      if (at == std::string_view::npos) continue;
      const auto close = tag.find(quote, at + key.size());
      if (close == std::string_view::npos) return std::nullopt;
      return std::string(types.substr(0, e.begin + at + key.size())) + "/" + std::string(kMainPart) +
             std::string(types.substr(e.begin + close));
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::vector<KeptPart> collect_source_parts(const container::ZipArchive& package,
                                           const std::vector<std::string>& entry_names, std::string_view main_name,
                                           const std::vector<KeptPart>& kept, const std::vector<std::string>& left_out) {
  // A main part of another name in word/ (Word Online writes word/document2.xml) travels as
  // word/document.xml with its relationships: the package's own relationships, written
  // afresh, name that one. Elsewhere its relationships' targets would no longer resolve.
  std::string main_rels(kMainRels);
  if (main_name != kMainPart) {
    const std::string_view leaf = main_name.substr(std::min<std::size_t>(5, main_name.size()));
    if (!main_name.starts_with("word/") || leaf.empty() || leaf.find('/') != std::string_view::npos) return {};
    if (contains(entry_names, kMainPart) || contains(entry_names, kMainRels)) return {};
    main_rels = "word/_rels/" + std::string(leaf) + ".rels";
  }
  const auto travelling_name = [&](const std::string& name) -> std::string {
    if (name == main_name) return std::string(kMainPart);
    if (name == main_rels) return std::string(kMainRels);
    return name;
  };
  std::unordered_set<std::string_view> carried;
  for (const KeptPart& part : kept) carried.insert(part.name);
  std::vector<KeptPart> out;
  std::uint64_t total = 0;
  for (const std::string& name : entry_names) {
    if (name.ends_with('/') || is_written_afresh(name) || carried.contains(name)) continue;
    // A part that must not travel (macros, controls) is still named by the parts that do.
    if (contains(left_out, name) || is_activex_part(name)) return {};
    if (name != kContentTypes && !is_safe_part_name(name)) {
      // A part of the document's own that cannot travel: the source would be incomplete.
      if (name.starts_with("word/")) return {};
      continue;
    }
    auto bytes = container::read_archive_part(package, name, container::DOCX_LIMITS);
    if (!bytes) return {};
    total += bytes->size();
    if (total > kSourceBudget) return {};
    if (name == kContentTypes && main_name != kMainPart) {
      auto types = renamed_main_type(*bytes, main_name);
      if (!types) return {};
      *bytes = std::move(*types);
    }
    KeptPart part;
    part.name = travelling_name(name);
    container::base64_encode(*bytes, part.data);
    out.push_back(std::move(part));
  }
  const bool has_main = std::any_of(out.begin(), out.end(), [](const KeptPart& p) { return p.name == "word/document.xml"; });
  if (!has_main) return {};
  return out;
}

namespace {

struct Group {
  std::uint32_t first = 0, end = 0;
  std::size_t from = 0, to = 0;
};

// The ranges of a row of blocks from child `base` on; see mark_source_ranges.
std::vector<Group> grouped(const std::vector<Block>& blocks, std::uint32_t base, std::uint32_t unclaimed_end) {
  std::vector<Group> groups;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const std::uint32_t end = stamp_of(blocks[k]);
    if (end == 0) {
      if (!groups.empty()) groups.back().to = k + 1;
      continue;
    }
    if (groups.empty() || end > groups.back().end) {
      const std::uint32_t first = groups.empty() ? base : groups.back().end;
      groups.push_back({first, end, groups.empty() ? 0 : k, k + 1});
      continue;
    }
    groups.back().to = k + 1;
    // A block from children an earlier range holds: everything from there on is one.
    while (groups.size() > 1 && end <= groups.back().first) {
      Group last = groups.back();
      groups.pop_back();
      groups.back().end = std::max(groups.back().end, last.end);
      groups.back().to = last.to;
    }
  }
  if (unclaimed_end != 0 && !blocks.empty()) {
    if (groups.empty()) groups.push_back({base, unclaimed_end, 0, blocks.size()});
    else if (unclaimed_end > groups.back().end) groups.back().end = unclaimed_end, groups.back().to = blocks.size();
  }
  return groups;
}

void assign(std::vector<Block>& blocks, const std::vector<Group>& groups) {
  for (const Group& g : groups) {
    const auto count = static_cast<std::uint32_t>(g.to - g.from);
    for (std::size_t k = g.from; k < g.to; ++k) {
      blocks[k].sourceFrom = g.first;
      blocks[k].sourceTo = g.end;
      blocks[k].sourceCount = count > 1 ? count : 0;
    }
  }
}

// The ranges of the blocks inside a section's columns, which tile the columns' own range
// so that an edit inside them rewrites only its own blocks; none where they do not (a
// block from before the columns, columns inside columns).
std::vector<Group> inner_groups(const Block& columns, const Group& outer) {
  for (const Block& inner : columns.blocks)
    if (inner.kind == "columns") return {};
  auto groups = grouped(columns.blocks, outer.first, outer.end);
  if (groups.empty() || groups.front().from != 0 || groups.back().to != columns.blocks.size() ||
      groups.back().end != outer.end)
    return {};
  for (const Group& g : groups)
    if (g.first < outer.first || g.end <= g.first) return {};
  return groups;
}

}  // namespace

void mark_source_ranges(std::vector<Block>& blocks, std::uint32_t unclaimed_end) {
  const std::vector<Group> groups = grouped(blocks, 0, unclaimed_end);
  std::vector<std::pair<std::size_t, std::vector<Group>>> inner;
  for (const Group& g : groups)
    if (g.to == g.from + 1 && blocks[g.from].kind == "columns")
      if (auto own = inner_groups(blocks[g.from], g); !own.empty()) inner.emplace_back(g.from, std::move(own));
  clear_stamps(blocks, 0);
  assign(blocks, groups);
  for (const auto& [at, own] : inner) assign(blocks[at].blocks, own);
}

void clear_source_ranges(std::vector<Block>& blocks) { clear_stamps(blocks, 0); }

}  // namespace quelt::docx

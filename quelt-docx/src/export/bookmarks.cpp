/*
 * Gathers the ids that runs cross-reference, gives each referenced paragraph a bookmark name and
 * number, and separately filters and numbers table-of-contents bookmarks. For cross-references,
 * the set of referenced ids has to be complete before targets are collected, because a block is
 * tested once, when the walk reaches it, and a reference may stand before its target. The walks
 * are recursive and add to the caller's containers without clearing them. Table-of-contents
 * numbering instead keeps its counter and the names already written in the export state, so both
 * carry over from call to call.
 */
#include "export/bookmarks.hpp"

namespace quelt::docx {

namespace {

void fold_runs(const std::vector<Run>& runs, std::unordered_set<std::string>& values) {
  for (const auto& run : runs)
    if (!run.xref.empty()) values.insert(run.xref);
}

bool is_caption_kind(std::string_view kind) { return kind == "table" || kind == "figure" || kind == "equation"; }

std::string cut(std::string_view text, std::size_t length) { return std::string(text.substr(0, length)); }

void collect_targets(const std::vector<Block>& blocks, const std::unordered_set<std::string>& referenced,
                     std::unordered_map<std::string, XrefTarget>& targets, std::unordered_set<std::string>& taken);

void visit_target(const Block& block, const std::unordered_set<std::string>& referenced,
                  std::unordered_map<std::string, XrefTarget>& targets, std::unordered_set<std::string>& taken) {
  // The first block in document order wins a duplicated id. Later ones are skipped, but their
  // nested blocks are still walked below.
  if (block.kind == "p" && !block.id.empty() && referenced.contains(block.id) && !targets.contains(block.id) &&
      targets.size() < kMaxXrefTargets) {
    bool caption = is_caption_kind(block.captionKind);
    std::string base = "_Ref" + bookmark_safe_text(block.id);
    // A caption needs three free names, the base and its "_n" and "_t" forms, so a candidate is
    // rejected if any of them is taken.
    auto free = [&](const std::string& name) {
      return !taken.contains(name) && (!caption || (!taken.contains(name + "_n") && !taken.contains(name + "_t")));
    };
    // Cutting at 38 leaves room for the two-character caption suffixes within Word's 40-character
    // limit on bookmark names.
    std::string name = cut(base, 38);
    for (std::uint64_t k = 1; !free(name); ++k) {
      std::string number = std::to_string(k);
      // The base is shortened by the digits added, so the name never exceeds 38. Ids "a-b" and
      // "a.b" both give "_Refa_b", and the second becomes "_Refa_b1".
      name = cut(base, 38 - number.size()) + number;
    }
    taken.insert(name);
    if (caption) {
      taken.insert(name + "_n");
      taken.insert(name + "_t");
    }
    // Ids step by three, 1, 4, 7, leaving two free numbers after each target. The size must be
    // read before the emplace below.
    auto id = static_cast<std::uint32_t>(3 * targets.size() + 1);
    targets.emplace(block.id, XrefTarget{name, id, caption});
  }
  for (const auto& rows : {&block.head, &block.rows})
    for (const auto& row : *rows)
      for (const auto& cell : row) collect_targets(cell.blocks, referenced, targets, taken);
  collect_targets(block.blocks, referenced, targets, taken);
}

void collect_targets(const std::vector<Block>& blocks, const std::unordered_set<std::string>& referenced,
                     std::unordered_map<std::string, XrefTarget>& targets, std::unordered_set<std::string>& taken) {
  for (const auto& block : blocks) visit_target(block, referenced, targets, taken);
}

}  // namespace

void collect_block_run_values(const std::vector<Block>& blocks, std::unordered_set<std::string>& values) {
  for (const auto& block : blocks) {
    fold_runs(block.runs, values);
    for (const auto& item : block.items) fold_runs(item.runs, values);
    for (const auto& rows : {&block.head, &block.rows})
      for (const auto& row : *rows)
        for (const auto& cell : row) {
          fold_runs(cell.runs, values);
          collect_block_run_values(cell.blocks, values);
        }
    collect_block_run_values(block.blocks, values);
  }
}

void collect_xref_targets(const std::vector<Block>& blocks, const std::unordered_set<std::string>& referenced,
                          std::unordered_map<std::string, XrefTarget>& targets) {
  // Rebuilt from the targets already in the map, so a further call with the same map cannot reuse
  // an earlier name.
  std::unordered_set<std::string> taken;
  for (const auto& [id, target] : targets) {
    taken.insert(target.bookmark);
    if (target.isCaption) {
      taken.insert(target.bookmark + "_n");
      taken.insert(target.bookmark + "_t");
    }
  }
  collect_targets(blocks, referenced, targets, taken);
}

std::string bookmark_safe_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Tested byte by byte, so a two-byte UTF-8 letter becomes two underscores and the length in
    // bytes is unchanged.
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!keep) c = '_';
  }
  return out;
}

bool is_toc_bookmark_name(std::string_view name) {
  if (name.size() < 4 || name.size() > 40 || !name.starts_with("_Toc")) return false;
  for (unsigned char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

void collect_toc_bookmarks(const std::vector<Block>& blocks, std::unordered_set<std::string>& names) {
  for (const auto& block : blocks) {
    if (block.kind != "contents")
      for (const auto& name : block.tocMarks)
        if (is_toc_bookmark_name(name)) names.insert(name);
    collect_toc_bookmarks(block.blocks, names);
  }
}

std::vector<std::pair<std::uint32_t, std::string>> renumber_toc_bookmarks(DocxExportState& state, const std::vector<std::string>& names) {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  for (const auto& name : names) {
    if (!is_toc_bookmark_name(name)) continue;
    // Checked before the insert, so a name refused for lack of numbers is not recorded as written.
    if (state.tocCounter >= kTocBookmarkEnd) continue;
    if (!state.tocWritten.insert(name).second) continue;
    out.emplace_back(state.tocCounter++, name);
  }
  return out;
}

}  // namespace quelt::docx

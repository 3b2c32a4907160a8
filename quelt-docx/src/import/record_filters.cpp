/*
 * Decides which imported records are worth keeping and answers yes-or-no questions about blocks
 * and runs. The section filters hand back the whole section record when it differs from the
 * document's; an empty result stands both for a repeated record and for a missing one. The
 * functions share no state and can be called in any order. The two list filters take their input
 * by value and move the surviving items into a new list.
 */
#include "import/record_filters.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "import/plain_text.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

// A difference that is not a number counts as more than the tolerance.
bool differs(float a, float b) { return !(std::fabs(a - b) <= 0.15f); }

// Counts characters, not bytes: next_utf8 moves i past one character per turn, which is why the
// loop header doesn't advance i itself.
std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) next_utf8(text, i);
  return n;
}

}  // namespace

std::optional<LineNumbers> line_numbers_if_different(std::optional<LineNumbers> section,
                                                     const std::optional<LineNumbers>& document) {
  if (!section) return std::nullopt;
  // With no document record there is nothing to repeat, so the section's stands.
  if (!document) return section;
  const LineNumbers& s = *section;
  const LineNumbers& d = *document;
  // One differing field keeps the whole record. The distance is compared exactly, without the
  // tolerance that page sizes get.
  if (s.countBy != d.countBy || s.start != d.start || s.distance != d.distance || s.restart != d.restart) {
    return section;
  }
  return std::nullopt;
}

std::optional<SectionDirection> direction_if_different(std::optional<SectionDirection> section,
                                                       const std::optional<SectionDirection>& document) {
  if (!section) return std::nullopt;
  if (!document) return section;
  if (section->bidi != document->bidi || section->textDirection != document->textDirection ||
      section->kept != document->kept) {
    return section;
  }
  return std::nullopt;
}

std::optional<Page> page_if_different(std::optional<Page> section, const Page& document) {
  if (!section) return std::nullopt;
  const Page& s = *section;
  // The margin counts are compared here so that the loop below can index both lists with the same
  // k. Widths of 210.0 and 210.1 mm pass as equal; 210.0 and 210.3 do not.
  if (differs(s.widthMm, document.widthMm) || differs(s.heightMm, document.heightMm) ||
      s.landscape != document.landscape || s.margins.size() != document.margins.size()) {
    return section;
  }
  for (std::size_t k = 0; k < s.margins.size(); ++k) {
    if (differs(s.margins[k], document.margins[k])) return section;
  }
  return std::nullopt;
}

std::optional<Block> is_image_block(std::optional<Block> block) {
  if (block && block->kind == "image") return block;
  return std::nullopt;
}

bool is_caption_paragraph(const Block* block) { return block && block->kind == "p" && block->style == "Caption"; }

bool is_page_break_block(const Block* block) {
  return block && block->kind == "pagebreak" && block->section.empty();
}

bool find_page_break(std::span<const Block> blocks) {
  // A page break that starts a section counts here too, unlike in is_page_break_block.
  return std::any_of(blocks.begin(), blocks.end(), [](const Block& b) { return b.kind == "pagebreak"; });
}

std::size_t count_blocks_chars(std::span<const Block> blocks) {
  std::size_t n = 0;
  // Each block is trimmed on its own, so spaces at its edges don't count: " a b " and "é" give 3 +
  // 1 = 4.
  for (const Block& block : blocks) n += char_count(trim_white_space(block_plain_text(block, {})));
  return n;
}

bool any_run_with_content(std::span<const Run> runs) {
  return std::any_of(runs.begin(), runs.end(), [](const Run& r) {
    return !is_blank(r.text) || !r.math.empty() || !r.noteId.empty();
  });
}

bool any_run_with_text_or_math(std::span<const Run> runs) {
  return std::any_of(runs.begin(), runs.end(), [](const Run& r) { return !is_blank(r.text) || !r.math.empty(); });
}

bool any_run_with_any_content(std::span<const Run> runs) {
  // A picture alone is enough here, while the two tests above ignore it.
  return std::any_of(runs.begin(), runs.end(), [](const Run& r) {
    return !is_blank(r.text) || !r.math.empty() || !r.noteId.empty() || r.picture.has_value();
  });
}

std::vector<Change> filter_by_known_names(std::vector<Change> changes, const std::unordered_set<std::string>& known) {
  std::vector<Change> kept;
  for (Change& change : changes) {
    if (known.contains(change.id)) kept.push_back(std::move(change));
  }
  return kept;
}

std::vector<KeyedTriple> rename_found_items(std::vector<KeyedTriple> items,
                                          const std::unordered_map<std::string, std::string>& ids) {
  std::vector<KeyedTriple> out;
  for (KeyedTriple& item : items) {
    auto found = ids.find(item[0]);
    if (found == ids.end()) continue;
    // The new id is copied, since several items may share one key; the two texts are moved.
    out.push_back({found->second, std::move(item[1]), std::move(item[2])});
  }
  return out;
}

}  // namespace quelt::docx

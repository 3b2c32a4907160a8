/*
 * Judges whether a TOC instruction or placeholder text can be used, and tells block by block
 * whether a stored list still fits its document. For the latter, the print kept in the block is
 * compared with a key worked out afresh from the headings or citations.
 */
#include "fields/contents.hpp"

#include <optional>

#include "model/model.hpp"
#include "model/walks.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

// C0 controls (tab included), DEL and C1 controls, and the two non-characters.
bool has_control(std::string_view text, bool allow_tab) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_utf8(text, pos);
    if (c == '\t' && allow_tab) continue;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF) return true;
  }
  return false;
}

std::size_t char_count(std::string_view text) {
  std::size_t pos = 0, n = 0;
  while (pos < text.size()) {
    next_utf8(text, pos);
    ++n;
  }
  return n;
}

bool is_usable_contents_instruction(std::string_view instruction) {
  const std::string_view t = trim_white_space(instruction);
  // The limit here is in bytes, while the placeholder's limit below is in code points.
  return t.size() <= kMaxContentsInstruction && t.starts_with("TOC") && !has_control(t);
}

std::string contents_placeholder(std::string_view last_text) {
  const std::string_view t = trim_white_space(last_text);
  if (char_count(t) > kMaxContentsPlaceholder || has_control(t)) return {};
  return std::string(t);
}

std::vector<bool> live_blocks_as_read(const Document& doc) {
  std::vector<bool> out(doc.blocks.size(), true);
  std::optional<std::vector<HeadingEntry>> headings;
  std::optional<std::string> bib_key;
  for (std::size_t i = 0; i < doc.blocks.size(); ++i) {
    const Block& b = doc.blocks[i];
    if (b.kind == "contents") {
      // Collected at the first contents block and reused for later ones, so a document without
      // such lists does no walk.
      if (!headings) headings = collect_headings(doc.blocks);
      // A list without a print answers false, whatever the key is.
      out[i] = !b.tocPrint.empty() && b.tocPrint == toc_key(*headings, b.levels);
    } else if (b.kind == "bibliography") {
      if (!bib_key) bib_key = bibliography_key(doc.citationStyle, collect_cited_ids(doc));
      out[i] = !b.bibPrint.empty() && b.bibPrint == *bib_key;
    }
  }
  return out;
}

}  // namespace quelt::docx

/*
 * Gathers cited ids and headings by walking the model's records without changing them.
 * collect_cited_ids runs one visitor over the runs of the body blocks and of the notes, and a set
 * sorts the ids and drops repeats. collect_headings asks heading_of_block about each block and its
 * direct children, in document order.
 */
#include "model/walks.hpp"

#include <set>
#include <utility>

#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

std::vector<std::string> collect_cited_ids(const Document& doc) {
  std::set<std::string> ids;
  auto add_cited_words = [&](const Run& run) {
    // word is the byte where the current id starts, npos between ids: "a  b" gives "a" and "b".
    // next_utf8 moves i past the character, so at keeps the place where an id ends.
    std::size_t i = 0, word = std::string::npos;
    const std::string& cite = run.cite;
    while (i < cite.size()) {
      const std::size_t at = i;
      if (is_white_space(next_utf8(cite, i))) {
        if (word != std::string::npos) ids.insert(cite.substr(word, at - word));
        word = std::string::npos;
      } else if (word == std::string::npos) {
        word = at;
      }
    }
    if (word != std::string::npos) ids.insert(cite.substr(word));
  };
  for (const Block& block : doc.blocks) for_each_run_in_block(block, add_cited_words);
  for (const Note& note : doc.notes) {
    for (const Run& run : note.runs) add_cited_words(run);
  }
  return {ids.begin(), ids.end()};
}

std::optional<HeadingEntry> heading_of_block(const Block& block) {
  const std::string_view style = block.style;
  if (!style.starts_with("Heading")) return std::nullopt;
  // "Heading" is seven bytes: "Heading2" gives level 2, while "Heading10" is over 9 and gives no
  // entry.
  const auto level = parse_u32_owned(style.substr(7));
  if (!level || *level > 9) return std::nullopt;
  std::string text;
  for (const Run& run : block.runs) text += run.text;
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  return HeadingEntry{*level, std::string(trimmed)};
}

std::vector<HeadingEntry> collect_headings(const std::vector<Block>& blocks) {
  std::vector<HeadingEntry> out;
  for (const Block& block : blocks) {
    if (auto entry = heading_of_block(block)) out.push_back(std::move(*entry));
    for (const Block& child : block.blocks) {
      if (auto entry = heading_of_block(child)) out.push_back(std::move(*entry));
    }
  }
  return out;
}

}  // namespace quelt::docx

// Contents lists and reference lists, what their reader and writer share: the limits,
// the checks of an instruction and a placeholder, and whether a list still reads as the
// file gave it. The reader that turns a TOC field or a reference manager's bibliography
// field into one "contents" or "bibliography" block is import/contents; the writer that
// gives such a block back as the same Word field is export/contents.
//
// Reading keeps Word's own lines (at most 500, all in the "toc N" styles) and entries
// (1 to 2000 paragraphs) only where they can be trusted; anything else is counted
// and drawn again by the editor. Writing gives Word's lines back while the document's
// headings still make the same print, else a fresh list in a field Word fills again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.hpp"
#include "model/value_texts.hpp"

namespace quelt::docx {

inline constexpr std::size_t kMaxContentsLines = 500;
inline constexpr std::size_t kMaxContentsInstruction = 400;
inline constexpr std::size_t kMaxContentsPlaceholder = 300;  // characters
inline constexpr std::size_t kMinReferenceEntries = 1;
inline constexpr std::size_t kMaxReferenceEntries = 2000;
inline constexpr std::size_t kMaxReferenceInstruction = 4096;

// C0 controls (tab included unless `allow_tab`), DEL and C1 controls, and the two
// non-characters.
bool has_control(std::string_view text, bool allow_tab = false);
// The number of code points of a UTF-8 text.
std::size_t char_count(std::string_view text);

// The contents line's parts, pure (tests): is the instruction usable, and the placeholder
// text Word showed in an unfilled list, "" when it does not qualify.
bool is_usable_contents_instruction(std::string_view instruction);
std::string contents_placeholder(std::string_view last_text);

// Whether each top-level block still reads as the file gave it where the page draws it from
// the rest of the document: a contents list while the headings it lists are as they were
// (and it has a print to tell so), a reference list while the document cites what it did.
// Other blocks answer true.
std::vector<bool> live_blocks_as_read(const Document& doc);

}  // namespace quelt::docx

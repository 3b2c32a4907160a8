#pragma once
// A copy of a TrueType face whose advance widths are scaled: a stand-in whose letters are
// drawn like a Word font's but set narrower or wider takes that font's widths, so lines end
// where Word ends them. Outlines are not touched; the space after each glyph grows or shrinks.
#include <string>

namespace tavlen::tools {

// Scales every advance of `face` (an sfnt file) by `factor` in place and puts the file's
// checksums right. Returns an empty string, or why the face cannot be scaled.
std::string scale_advances(std::string& face, double factor);

// Renames the family `from` to `to` (ASCII) in the family, full, PostScript and typographic
// names, so the copy is never mistaken for the installed face it came from. The name table
// is written anew at the file's end; scale_advances (or any checksum pass) runs after it.
std::string rename_family(std::string& face, const std::string& from, const std::string& to);

}  // namespace tavlen::tools

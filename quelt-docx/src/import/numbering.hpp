// word/numbering.xml as the import reads it: abstract numbering definitions with their
// levels, numbering instances that name them, and picture bullets; and what list
// blocks carry of a Word list that the editor does not draw itself.
//
// One `NumberingDefs` serves one import: read once before the body, it also holds the
// running counters of the lists (`list_number_text`). Ids are exact texts ("01" and
// "1" differ). Against hostile parts the reader keeps levels 0 to 8 only (Word's own
// range) and at most `kMaxNumberingIds` abstract definitions, instances and picture
// bullets each; later new ids are dropped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "import/properties.hpp"
#include "import/rels.hpp"
#include "model/model.hpp"
#include "quelt-container/src/zip.hpp"

namespace quelt::docx {

inline constexpr std::uint32_t kListLevels = 9;  // levels 0..8
inline constexpr std::size_t kMaxNumberingIds = 65536;

// One w:lvl of an abstract definition.
struct ListLevelDef {
  std::string num_fmt = "decimal";  // "" when w:numFmt has no w:val
  std::string custom_format;        // w:format of a "custom" w:numFmt ("001, 002, 003, ...")
  std::string lvl_text;             // with its "%1".."%9" placeholders
  ParaProps para;                   // only the tab stops are filled
  std::string lvl_jc;               // "left", "center", "right" or ""
  std::string suff;                 // "tab", "space", "nothing" or ""
  std::vector<std::string> kept;    // kept run tokens of the level's w:rPr
  std::string font;                 // the mark's w:rFonts w:ascii, else w:hAnsi
  std::string pic_bullet_id;
  std::optional<float> hanging_pt;  // points
  std::optional<float> left_twips;  // twentieths of a point, as written
  std::optional<std::uint32_t> restart;  // 0..9
  std::int64_t start = 1;
  bool is_lgl = false;
  bool vanish = false;
  bool operator==(const ListLevelDef&) const = default;
};

using AbstractLevels = std::unordered_map<std::uint32_t, ListLevelDef>;

// One w:num.
struct NumInstance {
  std::string abstract_id;
  std::unordered_map<std::uint32_t, std::int64_t> start_overrides;  // levels 0..8
  // Levels the instance defines anew (a w:lvl in its w:lvlOverride): they replace the
  // abstract definition's for this instance's paragraphs, which still count on the
  // abstract definition's counters.
  std::unordered_map<std::uint32_t, ListLevelDef> level_overrides;
  bool operator==(const NumInstance&) const = default;
};

struct NumberingDefs {
  std::unordered_map<std::string, AbstractLevels> abstracts;
  std::unordered_map<std::string, NumInstance> nums;
  // Per abstract definition: the last number given at each level (list_number_text).
  std::unordered_map<std::string, std::array<std::int64_t, kListLevels>> counters;
  std::unordered_set<std::string> restarted;  // instances whose start overrides were applied
  std::unordered_map<std::string, std::string> picture_bullets;  // picture-bullet id -> relationship id
};

// Empty tables: every lookup finds nothing.
NumberingDefs new_numbering_defs();
// Reads the numbering part (namespace prefixes canonical). Never fails: damaged XML
// ends the reading with what was stored; a level still open then is lost.
NumberingDefs read_numbering(std::string_view xml);

// A copy of level `level` of the list `num_id` (the instance's own level where it
// defines one, else the abstract definition's), or nothing. Start overrides are not applied.
std::optional<ListLevelDef> lookup_list_level(const NumberingDefs& defs, std::string_view num_id, std::uint32_t level);
// The same without the copy; valid while `defs` is unchanged.
const ListLevelDef* find_list_level(const NumberingDefs& defs, std::string_view num_id, std::uint32_t level);
// Level 0 of the list exists and is neither "none" nor "bullet".
bool is_numbered_level(const NumberingDefs& defs, std::string_view num_id);

// ---- What list blocks carry per level -------------------------------------------------

// Per level 0..8, trailing empty entries dropped: "jc:suff:restart" where they differ
// from Word's usual left, tab and own-level restart.
std::vector<std::string> level_marks(const NumberingDefs& defs, std::string_view num_id);
// The level's kept run tokens joined by ";".
std::vector<std::string> level_kept_texts(const NumberingDefs& defs, std::string_view num_id);
// A bullet level's bullet as "code points:font", unless it is the editor's own bullet.
std::vector<std::string> level_bullets(const NumberingDefs& defs, std::string_view num_id);
// A level's format and level text as "format:text" ("custom=0001, ...:text" for a custom
// one), where the editor's own level for an `ordered` list or not would show otherwise.
std::vector<std::string> level_numbers(const NumberingDefs& defs, std::string_view num_id, bool ordered);

// A list's abstract id and its levels 0..5 in the model's form, for heading numbering.
struct ListHeadingLevels {
  std::string abstract_id;
  std::vector<HeadingLevel> levels;  // always six
};
std::optional<ListHeadingLevels> list_level_lookup2(const NumberingDefs& defs, std::string_view num_id);
// Level `level` of an abstract definition in the model's form, the instance's start
// override applied.
HeadingLevel level_look(const AbstractLevels& levels, const std::unordered_map<std::uint32_t, std::int64_t>& overrides,
                        std::uint32_t level);

// ---- Picture bullets ------------------------------------------------------------------

inline constexpr std::uint64_t kMaxBulletPictureBytes = 65536;

struct BulletPicture {
  std::string mime;  // "image/png", "image/jpeg" or "image/gif"
  std::string data;  // Base64
  bool operator==(const BulletPicture&) const = default;
};

// The picture that level 0 of the list shows instead of a bullet, followed through the
// numbering part's relationships into the package; at most 64 KiB (checked in the
// directory before anything is unpacked, and again on the bytes), PNG, JPEG or GIF by
// its first bytes. Only an accepted picture is noted as read.
std::optional<BulletPicture> picture_bullet(const NumberingDefs& defs, const container::ZipArchive& package,
                                            const RelTargets& numbering_rels, std::string_view num_id);

}  // namespace quelt::docx

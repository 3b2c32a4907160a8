// The facts one Word export shares between its writers.
//
// What belongs to the whole export (the body font, the numbering ids handed out, the
// bookmarks, the chart parts, the content controls' fresh ids) lives in one record that
// the save's entry makes and hands down to every writer that reads or changes it; a
// save starts from a fresh record, so nothing of one save reaches the next.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/line_factor.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// One part of the package the writers made or carry (charts, kept parts).
struct PackagePart {
  std::string name;  // package path without a leading "/"
  std::string contentType;
  std::string bytes;
};

// One picture of the export: "word/media/" + name in the package.
struct MediaEntry {
  std::string name;
  std::string bytes;
};
using MediaList = std::vector<MediaEntry>;

// One list numbering instance that needs a definition of its own.
struct ListVariant {
  std::uint8_t kind = 2;             // 1 bullets, 2 decimal, 3..6 letters and romans
  std::uint16_t hiddenLevels = 0;    // bit L: a marker hidden at level L (8 for 8 and up)
  std::string signature;             // the list's own level definitions
  bool operator==(const ListVariant&) const = default;
};

// A numbered list that starts its own count: a num of its own on the definition the
// list's shared num points at, starting level 0 at `start` and deeper levels at
// `deeper` (from level 1; 0 leaves a level's own start).
struct ListRestart {
  std::uint32_t numId = 0;
  std::uint32_t abstractNumId = 0;
  std::int64_t start = 1;
  std::vector<std::int64_t> deeper;
  bool operator==(const ListRestart&) const = default;
};

// A paragraph that cross-references point at, with its bookmark.
struct XrefTarget {
  std::string bookmark;       // "_Ref" + the id made safe, at most 38 characters
  std::uint32_t bookmarkId = 0;  // 3k + 1 for the k-th target; a caption also uses +1 and +2
  bool isCaption = false;
};

// Limits that keep the numbering ids of one kind from reaching the next kind's range.
inline constexpr std::uint32_t kHeadingNumIdBase = 20;
inline constexpr std::uint32_t kListVariantBase = 1000;
inline constexpr std::uint32_t kPictureBulletBase = 10000;
inline constexpr std::size_t kMaxHeadingNumIds = kListVariantBase - kHeadingNumIdBase;   // sets + restarts
inline constexpr std::size_t kMaxListVariants = kPictureBulletBase - kListVariantBase;
inline constexpr std::size_t kMaxPictureBullets = 32;
// Restarted numbered lists take ids above every other kind's range.
inline constexpr std::uint32_t kListRestartBase = 20000;
inline constexpr std::size_t kMaxListRestarts = 1000000;
inline constexpr std::size_t kMaxXrefTargets = 33000;
inline constexpr std::uint32_t kTocBookmarkFirst = 100000;
inline constexpr std::uint32_t kTocBookmarkEnd = 200000;  // first number not handed out
inline constexpr std::uint64_t kKeptBookmarkBase = 200000;

struct DocxExportState {
  std::string bodyFont;
  // The file's faces and the faces Word sets in their place, for line heights.
  LineFaces lineFaces;
  // The paragraph being written as a table cell's own: its line height is of the body's face,
  // as the reader reads it.
  const Block* cellParagraph = nullptr;
  bool headingNumberingOn = false;
  bool widowControlOff = false;
  std::vector<std::string> knownStyleIds;
  // The Word file's own paragraph styles the styles part writes (not Normal): a body
  // paragraph that had one is written under it.
  std::vector<std::string> paragraphStyleIds;
  bool ownNormal = false;  // the styles part writes the file's own Normal
  // The document's language, which a run without one of its own is in; and per written
  // paragraph style of the file's whose chain sets another, that one ("Normal" for the
  // editor's styles, all based on it).
  std::string documentLanguage;
  std::map<std::string, std::string, std::less<>> styleLanguages;
  // The paragraph being written: where its style gives another language than the
  // document's, a run without one of its own says the document's.
  std::string runLanguage;
  const StyleLook* bodyLook = nullptr;  // the document's look of body text, when it gives one
  // The editor's own header look (pale shade, bold runs) is written only for a document the
  // editor draws it in: not for a Word file's, whose header rows look as the file gives them.
  bool editorHeaderLook = true;
  std::vector<std::uint32_t> headingNumIds;
  std::uint32_t headingRestartCount = 0;
  std::uint32_t headingRestartsUsed = 0;
  std::vector<ListVariant> listVariants;
  std::unordered_map<std::string, std::size_t> listVariantIndex;  // by `list_variant_key`
  std::vector<std::string> pictureBullets;
  // The shared nums some numbered list has already counted on, and the nums of the
  // lists that start their own count instead.
  std::unordered_set<std::uint32_t> countedListNums;
  std::vector<ListRestart> listRestarts;
  std::string sectionLineNumbers;
  std::string sectionExtras;
  std::uint64_t drawingCounter = 0;
  std::vector<Shape> keptFragments;
  std::vector<Shape> keptCharts;
  const std::vector<std::string>* keptChanges = nullptr;  // the document's (`Document::keptChanges`)
  std::vector<PackagePart> chartParts;
  std::uint64_t chartBytes = 0;
  std::unordered_map<std::string, XrefTarget> xrefTargets;
  std::unordered_map<std::string, std::uint32_t> captionCounters;
  std::uint32_t tocCounter = kTocBookmarkFirst;
  std::unordered_set<std::string> tocBookmarks;
  std::uint64_t bookmarkCounter = kKeptBookmarkBase;
  std::unordered_set<std::string> bookmarksInUse;
  // The contents bookmarks written so far: a name is written once per package.
  std::unordered_set<std::string> tocWritten;
  // Set by the body walk just before it hands a top-level block to `write_block`.
  bool topLevelCall = false;
  // The w:pBdr the body walk gives the next paragraph written: a rule read from that
  // paragraph's border goes back as the border.
  std::string paragraphBorders;
  // Fresh Word ids for content controls opened a second time in one scope, saturating.
  std::uint32_t sdtCounter = 2000000000u;
};

// The next fresh content-control id of the save.
std::uint32_t next_sdt_id(DocxExportState& state);

// ---- access operations ---------------------------------------------------------

bool is_known_style_id(const DocxExportState& state, const Block& table);
// The tracked changes of a look that a run's or paragraph's kept token "rev=N" names, those
// among `names`, cleaned again (they came through the page); "" when there are none.
std::string kept_look_changes(const DocxExportState& state, std::string_view kept, std::initializer_list<std::string_view> names);
// A paragraph's w:pPr contents with its kept changes of look in their places: the
// numbering's in its w:numPr, the mark's last in a w:rPr of its own, the paragraph's last.
void add_paragraph_look_changes(const DocxExportState& state, std::string& props, std::string_view kept);
// The document keeps a "TableGrid" of its own: the writer's grid is "QueltTableGrid".
bool document_has_table_grid(const DocxExportState& state);

std::size_t heading_scheme_count(const DocxExportState& state);
// The block's `numberList`, or the last index when it is larger (0 for no schemes).
std::size_t heading_scheme_index(const DocxExportState& state, const Block& block);
std::uint32_t heading_num_id(const DocxExportState& state, std::size_t index);
void set_heading_num_id(DocxExportState& state, std::size_t index, std::uint32_t id);

std::optional<std::size_t> list_variant_index(const DocxExportState& state, const ListVariant& variant);
// One text for the three fields of a variant (equal texts, equal variants).
std::string list_variant_key(const ListVariant& variant);
// Sets the list and its index.
void set_list_variants(DocxExportState& state, std::vector<ListVariant> variants);

// The numId a numbered list writes, given the shared num its format and levels name
// and its `start`. The first list on a shared num that starts at 1 keeps that num;
// any other gets a new num of its own that starts it at `start` (1 when below 2), so
// no list continues the count of an earlier, separate one. `level_starts` (a block's
// `levelStarts`) start a list that begins on a deeper level where Word showed it.
std::uint32_t numbered_list_num_id(DocxExportState& state, std::uint32_t shared_num_id, std::int64_t start,
                                   const std::vector<std::int64_t>& level_starts = {});

// 10000 + the bullet's position; a new name is taken only while `index` is below 32.
std::optional<std::uint32_t> intern_picture_bullet(DocxExportState& state, std::string_view media_name, std::size_t index);

void set_section_line_numbers(DocxExportState& state, std::string text);
void set_section_extras(DocxExportState& state, std::string_view kept, std::string_view direction);

std::optional<Shape> find_kept_shape(const DocxExportState& state, std::string_view id);
bool is_anchored_kept_shape(const DocxExportState& state, std::string_view id);
bool is_absolute_kept_pict(const DocxExportState& state, std::string_view id);
std::optional<Shape> find_kept_chart(const DocxExportState& state, std::string_view id);
void add_chart_part(DocxExportState& state, std::vector<PackagePart> parts, std::uint64_t bytes);
void add_chart_part_inline(DocxExportState& state, std::vector<PackagePart> parts, std::uint64_t bytes);
// The chart parts collected so far, taken out of the state.
std::vector<PackagePart> take_chart_parts(DocxExportState& state);

const XrefTarget* xref_target_of_block(const DocxExportState& state, const Block& block);
// The REF or PAGEREF instruction of a cross-reference run, or none.
std::optional<std::string> xref_field_instruction(const DocxExportState& state, const Run& run);

std::uint32_t next_caption_number(DocxExportState& state, const Block& block);
bool is_toc_bookmark(const DocxExportState& state, std::string_view name);

// A kept bookmark of a run: its number when the name is free (the name is then taken),
// none when the name is already written or reserved.
std::optional<std::uint64_t> claim_bookmark(DocxExportState& state, std::string_view name);

}  // namespace quelt::docx

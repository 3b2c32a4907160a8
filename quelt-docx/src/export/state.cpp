/*
 * Reads and changes the one record a save's writers share: it hands out ids, looks up kept shapes,
 * styles and reference targets, and collects chart parts. Each function takes the state as its
 * first argument where it needs one and holds nothing of its own between calls. Ids come from
 * counters or list positions, so the order in which writers call decides who gets which number.
 * Lookups that find nothing answer with an empty text, none or null, and the caller chooses what
 * to write then.
 */
#include "export/state.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "keep/keep.hpp"

namespace quelt::docx {

// The id is read before the counter moves, so the first call gives 2000000000. At 4294967295 the
// counter stays put instead of wrapping to 0, and further calls repeat that id.
std::uint32_t next_sdt_id(DocxExportState& state) {
  std::uint32_t value = state.sdtCounter;
  if (state.sdtCounter < 4294967295u) ++state.sdtCounter;
  return value;
}

// Walks the entries of `kept` between semicolons. The first "rev=" entry decides:
// "lineExact;rev=2" picks the second text of the list, since N counts from 1.
std::string kept_look_changes(const DocxExportState& state, std::string_view kept, std::initializer_list<std::string_view> names) {
  const auto* list = state.keptChanges;
  if (!list || kept.empty()) return {};
  for (std::size_t at = 0; at <= kept.size();) {
    // Without a further ';' the end is the text's length, so `at` becomes length + 1 and the loop
    // stops after the last entry.
    std::size_t end = std::min(kept.find(';', at), kept.size());
    const std::string_view entry = kept.substr(at, end - at);
    at = end + 1;
    if (!entry.starts_with("rev=")) continue;
    std::size_t n = 0;
    const auto value = entry.substr(4);
    // Trailing characters, as in "rev=2x", reject the token. An empty or overflowing number leaves
    // n at 0, which the range check below turns away.
    if (std::from_chars(value.data(), value.data() + value.size(), n).ptr != value.data() + value.size()) return {};
    if (n < 1 || n > list->size()) return {};
    return kept_revisions((*list)[n - 1], names);
  }
  return {};
}

// Expects `props` to hold the paragraph's other properties already, because the schema wants w:rPr
// near the end of w:pPr and w:pPrChange last.
void add_paragraph_look_changes(const DocxExportState& state, std::string& props, std::string_view kept) {
  if (kept.find("rev=") == std::string_view::npos) return;
  // A numbering change has its place only inside w:numPr, so it is dropped when the paragraph has
  // none.
  if (std::string numbering = kept_look_changes(state, kept, {"w:numberingChange"}); !numbering.empty())
    if (const std::size_t end = props.find("</w:numPr>"); end != std::string::npos) props.insert(end, numbering);
  if (std::string mark = kept_look_changes(state, kept, {"w:rPrChange"}); !mark.empty()) props += "<w:rPr>" + mark + "</w:rPr>";
  props += kept_look_changes(state, kept, {"w:pPrChange"});
}

bool is_known_style_id(const DocxExportState& state, const Block& table) {
  const auto& ids = state.knownStyleIds;
  return std::find(ids.begin(), ids.end(), table.tableStyle) != ids.end();
}

bool document_has_table_grid(const DocxExportState& state) {
  const auto& ids = state.knownStyleIds;
  return std::find(ids.begin(), ids.end(), "TableGrid") != ids.end();
}

std::size_t heading_scheme_count(const DocxExportState& state) { return state.headingNumIds.size(); }

std::size_t heading_scheme_index(const DocxExportState& state, const Block& block) {
  std::size_t count = heading_scheme_count(state);
  if (count == 0) return 0;
  // With three schemes, a `numberList` of 7 gives index 2.
  return std::min<std::size_t>(block.numberList, count - 1);
}

std::uint32_t heading_num_id(const DocxExportState& state, std::size_t index) {
  const auto& ids = state.headingNumIds;
  // An index past the list falls back to the first heading id, 20, so the answer is a usable
  // number even with no schemes set.
  return index < ids.size() ? ids[index] : kHeadingNumIdBase;
}

void set_heading_num_id(DocxExportState& state, std::size_t index, std::uint32_t id) {
  auto& ids = state.headingNumIds;
  if (index < ids.size()) ids[index] = id;
}

std::optional<std::size_t> list_variant_index(const DocxExportState& state, const ListVariant& variant) {
  const auto& index = state.listVariantIndex;
  auto it = index.find(list_variant_key(variant));
  if (it == index.end()) return std::nullopt;
  return it->second;
}

// Kind 2, no hidden levels and signature "x" give "2/0/x". The slashes keep 1 and 23 apart from 12
// and 3, and the signature comes last so that a slash inside it can't blur the fields.
std::string list_variant_key(const ListVariant& variant) {
  std::string key = std::to_string(variant.kind) + "/" + std::to_string(variant.hiddenLevels) + "/";
  key += variant.signature;
  return key;
}

// The index stores positions in the list, so both are replaced together. For equal variants
// try_emplace keeps the first position.
void set_list_variants(DocxExportState& state, std::vector<ListVariant> variants) {
    state.listVariants = std::move(variants);
  state.listVariantIndex.clear();
  for (std::size_t i = 0; i < state.listVariants.size(); ++i)
    state.listVariantIndex.try_emplace(list_variant_key(state.listVariants[i]), i);
}

// With shared num 2, a first list starting at 1 gets 2 back; the next one gets 20000, on
// abstractNum 1.
std::uint32_t numbered_list_num_id(DocxExportState& state, std::uint32_t shared_num_id, std::int64_t start,
                                   const std::vector<std::int64_t>& level_starts) {
    // The page draws starts below 2 as 1; Word reads a start as a 32-bit number.
  auto word_start = [](std::int64_t n) {
    return n >= 2 ? std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()) : 1;
  };
  std::int64_t first = word_start(start);
  // The first level's own start counts only when `start` itself comes out as 1.
  if (first == 1 && !level_starts.empty()) first = word_start(level_starts[0]);
  // Starts for levels 1 to 8, with 0 for a level that begins at 1: level starts 1, 1, 4 give 0, 4.
  // Trailing zeros go, so a list whose levels all begin at 1 ends up empty here and can keep the
  // shared num.
  std::vector<std::int64_t> deeper;
  for (std::size_t i = 1; i < level_starts.size() && i < 9; ++i)
    deeper.push_back(word_start(level_starts[i]) == 1 ? 0 : word_start(level_starts[i]));
  while (!deeper.empty() && deeper.back() == 0) deeper.pop_back();
  // The shared num is marked as counted even when this list then takes its own, so a first list
  // starting at 5 makes a later one starting at 1 take its own num too.
  bool begun = !state.countedListNums.insert(shared_num_id).second;
  // Once the restart limit is reached, lists fall back to the shared num and go on with its count.
  if ((!begun && first == 1 && deeper.empty()) || state.listRestarts.size() >= kMaxListRestarts) return shared_num_id;
  // The fixed nums 1..6 point at abstractNums 0..5; every other list num at its own id.
  std::uint32_t abstract_id = shared_num_id <= 6 ? shared_num_id - 1 : shared_num_id;
  std::uint32_t id = kListRestartBase + static_cast<std::uint32_t>(state.listRestarts.size());
  state.listRestarts.push_back({id, abstract_id, first, std::move(deeper)});
  return id;
}

std::optional<std::uint32_t> intern_picture_bullet(DocxExportState& state, std::string_view media_name, std::size_t index) {
  auto& bullets = state.pictureBullets;
  // A name already taken gives its old id whatever `index` is; the limit holds only for new names.
  for (std::size_t i = 0; i < bullets.size(); ++i)
    if (bullets[i] == media_name) return kPictureBulletBase + static_cast<std::uint32_t>(i);
  if (index >= kMaxPictureBullets) return std::nullopt;
  bullets.emplace_back(media_name);
  return kPictureBulletBase + static_cast<std::uint32_t>(bullets.size() - 1);
}

void set_section_line_numbers(DocxExportState& state, std::string text) { state.sectionLineNumbers = std::move(text); }

void set_section_extras(DocxExportState& state, std::string_view kept, std::string_view direction) {
  state.sectionExtras = std::string(kept) + std::string(direction);
}

std::optional<Shape> find_kept_shape(const DocxExportState& state, std::string_view id) {
  // The first shape with the id wins, and the caller gets a clone, so the state's own shape stays
  // as it was.
  for (const auto& shape : state.keptFragments)
    if (shape.id == id) return clone_shape(shape);
  return std::nullopt;
}

bool is_anchored_kept_shape(const DocxExportState& state, std::string_view id) {
  // The text must begin as a drawing and hold an anchor; a drawing placed inline gives false.
  for (const auto& shape : state.keptFragments)
    if (shape.id == id && shape.xml.starts_with("<w:drawing") && shape.xml.find("<wp:anchor") != std::string::npos)
      return true;
  return false;
}

bool is_absolute_kept_pict(const DocxExportState& state, std::string_view id) {
  for (const auto& shape : state.keptFragments)
    if (shape.id == id && shape.xml.starts_with("<w:pict") && shape.xml.find("position:absolute") != std::string::npos)
      return true;
  return false;
}

std::optional<Shape> find_kept_chart(const DocxExportState& state, std::string_view id) {
  for (const auto& shape : state.keptCharts)
    if (shape.id == id) return clone_shape(shape);
  return std::nullopt;
}

void add_chart_part(DocxExportState& state, std::vector<PackagePart> parts, std::uint64_t bytes) {
    for (auto& part : parts) state.chartParts.push_back(std::move(part));
  state.chartBytes += bytes;
}

void add_chart_part_inline(DocxExportState& state, std::vector<PackagePart> parts, std::uint64_t bytes) {
  add_chart_part(state, std::move(parts), bytes);
}

std::vector<PackagePart> take_chart_parts(DocxExportState& state) {
    // Only the parts leave the state: `chartBytes` keeps its total, so it also counts parts
    // already taken.
    std::vector<PackagePart> parts = std::move(state.chartParts);
  state.chartParts.clear();
  return parts;
}

const XrefTarget* xref_target_of_block(const DocxExportState& state, const Block& block) {
  const auto& targets = state.xrefTargets;
  auto it = targets.find(block.id);
  // The pointer leads into the state's map and holds as long as that entry isn't removed or the
  // map replaced.
  return it == targets.end() ? nullptr : &it->second;
}

std::optional<std::string> xref_field_instruction(const DocxExportState& state, const Run& run) {
  const auto& targets = state.xrefTargets;
  auto it = targets.find(run.xref);
  if (it == targets.end()) return std::nullopt;
  const XrefTarget& target = it->second;
  const std::string& name = target.bookmark;
  const std::string& show = run.xrefShow;
  // A caption has three bookmarks: the plain name for the whole label, "_t" for its text and "_n"
  // for its number. Other targets have just the plain name.
  if (show == "label") return " REF " + name + " \\h ";
  if (show == "text") return target.isCaption ? " REF " + name + "_t \\h " : " REF " + name + " \\h ";
  if (show == "number" && target.isCaption) return " REF " + name + "_n \\h ";
  // "number" is for captions and "hnumber" for the rest; the wrong pairing falls through to none.
  if (show == "hnumber" && !target.isCaption) return " REF " + name + " \\r \\h ";
  if (show == "position") return " REF " + name + " \\p \\h ";
  if (show == "page") return " PAGEREF " + name + " \\h ";
  return std::nullopt;
}

// A kind not seen before starts at 0 in the map, so its first caption gets 1, and kinds count
// apart.
std::uint32_t next_caption_number(DocxExportState& state, const Block& block) { return ++state.captionCounters[block.captionKind]; }

bool is_toc_bookmark(const DocxExportState& state, std::string_view name) { return state.tocBookmarks.contains(std::string(name)); }

std::optional<std::uint64_t> claim_bookmark(DocxExportState& state, std::string_view name) {
    // A refused name uses up no number. The first one granted is 200001, above the contents
    // bookmarks' range.
    if (!state.bookmarksInUse.insert(std::string(name)).second) return std::nullopt;
  return ++state.bookmarkCounter;
}

}  // namespace quelt::docx

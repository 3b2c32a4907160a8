// The reader of header and footer parts: one part's XML into blocks (paragraphs, table
// rows as paragraphs, and the drawings the drawing reader keeps), the context that
// reads each part of one import once, and the step after the body that gives the
// document and its sections their headers and footers. Pictures become "image" blocks,
// drawings the drawing reader keeps "shape" blocks (at most kMaxFurnitureShapes).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/model.hpp"
#include "quelt-container/src/zip.hpp"
#include "shape/shape.hpp"

namespace quelt::docx {

struct StyleSheet;
struct BodyResult;
struct ImportCounts;
using FurnitureRels = std::unordered_map<std::string, std::string>;

// What the walk of one part is lent.
struct FurnitureServices {
  const StyleSheet* sheet = nullptr;   // none: runs carry only their text
  const FurnitureRels* rels = nullptr;  // the part's own relationships, for links
  // One w:drawing or w:pict cut out of the part: a block when the drawing is kept.
  FurnitureShape drawing;
  // A picture by the part's relationship id: its type and base64 bytes.
  FurnitureMedia media;
  // Told the offsets (start tag to end tag) of each fallback the walk passed over.
  std::function<void(std::uint64_t, std::uint64_t)> passed_over;
};

// The blocks of one header or footer part. Never fails: a malformed part gives the
// blocks read before the fault.
std::vector<Block> read_furniture_blocks(std::string_view part_text, const FurnitureServices& services);
// "page", "pages", "date", "author", "title" or "heading" for the field's first word.
std::optional<std::string> furniture_field_kind(std::string_view instruction);

struct DrawingShapeCount {
  std::uint64_t shapes = 0;
  bool page_number = false;
};
// The shapes of a drawing fragment outside its fallback, and whether one shows a page number.
DrawingShapeCount count_drawing_shapes(std::string_view fragment);

// Where a header part's relationships live: its folder, "_rels/", its name, ".rels".
std::string furniture_rels_name(std::string_view part_path);

// Reads the parts the sections name, each once per import, and keeps the tallies of
// the header and footer notices.
class FurnitureContext {
 public:
  FurnitureContext(const container::ZipArchive& package, const StyleSheet* sheet, const FurnitureRels* rels,
                   std::uint64_t shape_number);
  // A copy of the blocks of the part the relationship names; none for an unknown id.
  std::vector<Block> read_part(std::string_view id);
  // The same, without raising the page-number flag.
  std::vector<Block> read_part_quietly(std::string_view id);
  // Counts the part the relationship names as read, without reading it.
  void note_part(std::string_view id) const;
  // The document's theme colours, as the import read them from the main part's theme.
  void set_theme(std::vector<std::pair<std::string, std::string>> theme) { theme_ = std::move(theme); }

  std::uint64_t shapes_with_text = 0;
  std::uint64_t shapes_beyond = 0;
  std::uint64_t unshown_pictures = 0;
  std::uint64_t pictures_over_budget = 0;
  bool page_number_in_shape = false;
  // What the body left of the import's picture budgets; the headers draw on the same.
  std::uint64_t picture_bytes_left = kPictureBudget;
  std::uint64_t drawing_bytes_left = 0x10000000;

 private:
  std::vector<Block> read_xml(const std::string& path);
  std::optional<std::pair<std::string, std::string>> media(const std::string& path);
  const std::vector<std::pair<std::string, std::string>>& theme();

  const container::ZipArchive& package_;
  const StyleSheet* sheet_;
  const FurnitureRels* rels_;
  std::uint64_t shape_number_;
  std::uint64_t kept_drawings_ = 0;
  bool reading_quietly_ = false;
  std::unordered_map<std::string, std::vector<Block>> cache_;
  // Picture parts by name, each read once; none when it could not be read.
  std::unordered_map<std::string, std::optional<std::pair<std::string, std::string>>> media_;
  std::optional<std::vector<std::pair<std::string, std::string>>> theme_;
};

// How many body blocks each section spans, from the block count at each section's end.
std::vector<std::size_t> section_block_counts(const std::vector<std::optional<std::size_t>>& ends, std::size_t total);

// Headers and footers, after the body and its sections were read.
// `theme`: the document's theme colours, which the previews of the parts' drawings use.
void finish_furniture(BodyResult& body, const container::ZipArchive& package, Document& doc, ImportCounts& counts,
                      const std::vector<std::pair<std::string, std::string>>& theme);

}  // namespace quelt::docx

// The import's notices: the counts the readers keep while they read a Word file, and
// the sentences those counts become in the Document's `importNotes`.
//
// A notice is stored without a final full stop (the page adds it when it shows the
// notice) and is added only when its count is not 0. The groups below are appended by
// the entry at their places in the reading order; within a group the order is fixed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/state.hpp"

namespace quelt::docx {

// Why a chart went to Word as a picture, in the order the notices name the reasons.
enum class ChartPictureReason : std::uint8_t { Linked = 0, Macros = 1, Parts = 2, InLine = 3 };

struct ImportCounts {
  // Drawings, charts, diagrams and embedded objects.
  std::uint64_t shapes_in_table = 0;
  std::uint64_t shapes_in_textbox = 0;
  std::uint64_t shapes_in_body = 0;
  std::uint64_t charts_left_out = 0;
  std::array<std::uint64_t, 4> charts_as_pictures{};  // by ChartPictureReason
  std::uint64_t fallback_drawings = 0;
  std::uint64_t linked_charts_kept = 0;
  std::uint64_t charts_kept_without_data = 0;
  std::uint64_t diagrams_left_out = 0;
  std::uint64_t objects_as_pictures = 0;
  // The body.
  std::uint64_t bullet_headings_dropped = 0;
  std::uint64_t numbered_headings = 0;
  std::uint64_t pictures_before_text = 0;
  std::uint64_t partial_references = 0;
  std::uint64_t ruby = 0;
  std::uint64_t redrawn_contents = 0;
  std::uint64_t redrawn_lines = 0;
  std::uint64_t hang_differs = 0;
  std::uint64_t unshown_pictures = 0;
  std::uint64_t width_mismatch_tables = 0;
  std::uint64_t outline_dropped = 0;
  std::uint64_t refused_fields = 0;
  std::uint64_t unkept_content_controls = 0;
  std::uint64_t too_deep_tables = 0;
  std::uint64_t unread_citations = 0;
  std::uint64_t redrawn_citations = 0;
  std::uint64_t rewritten_entries = 0;
  // Tracked changes the editor does not keep: of looks and properties (text, paragraphs,
  // tables, sections, numbering), and of table rows and cells.
  std::uint64_t unkept_property_changes = 0;
  std::uint64_t unkept_table_changes = 0;
  // Headers and footers.
  std::uint64_t sections_own_furniture = 0;
  std::uint64_t furniture_shapes_with_text = 0;
  std::uint64_t furniture_shapes_beyond = 0;
  std::uint64_t furniture_unshown_pictures = 0;
  bool page_number_in_shape = false;
  // Sections that continue on the same page.
  std::uint64_t continuing_settings = 0;
  std::uint64_t continuing_line_numbers = 0;
  std::uint64_t continuing_page_size = 0;
  // Equations.
  std::uint64_t equation_symbols = 0;
  std::uint64_t equations_as_text = 0;  // past kMaxMathBytes
  std::uint64_t equations_over_budget = 0;  // past what kMaxMathBytesInAll left
  std::uint64_t equation_bytes = 0;  // the XML of the equations converted so far
  std::uint64_t equations_unkept = 0;  // as text, past what kMaxKeptMathBytesInAll left for their XML
  std::uint64_t kept_equation_bytes = 0;  // the XML kept so far for equations that came in as text
  // Fields: links whose target is not http, https, mailto or an anchor.
  std::uint64_t refused_links = 0;
  // Pictures past the import's picture budget (drawings).
  std::uint64_t pictures_over_budget = 0;
  // Pictures whose header gives more pixels than kMaxPicturePixels.
  std::uint64_t pictures_too_many_pixels = 0;
  // Header and footer pictures past what the body left of that budget.
  std::uint64_t furniture_pictures_over_budget = 0;
};

// The deepest nesting of tables that comes in as tables.
inline constexpr std::uint32_t kMaxTableDepth = 8;
// The most shapes kept in all headers and footers of one document.
inline constexpr std::uint32_t kMaxFurnitureShapes = 50;

// Shapes, charts, diagrams and embedded objects, in their order.
void append_drawing_notices(const ImportCounts& counts, std::vector<std::string>& notes);
// Headings, pictures, references, lists, tables, fields, controls and citations.
void append_body_notices(const ImportCounts& counts, std::vector<std::string>& notes);
// Headers and footers.
void append_furniture_notices(const ImportCounts& counts, std::vector<std::string>& notes);
// Sections that continue on the same page.
void append_section_notices(const ImportCounts& counts, std::vector<std::string>& notes);
// Symbols in equations drawn the nearest way.
void append_equation_notice(const ImportCounts& counts, std::vector<std::string>& notes);

// One notice per part the limits refused while it was read; a sentence already told
// for an earlier problem is not told again.
void append_part_problem_notices(const std::vector<PartProblem>& problems, std::vector<std::string>& notes);
// The ActiveX and macro parts of the package (names in directory order), which are
// never kept; nothing when there are none.
void append_never_kept_notice(const std::vector<std::string>& names, std::vector<std::string>& notes);
// The entries that are ActiveX controls or macros, in directory order.
std::vector<std::string> never_kept_part_names(const std::vector<std::string>& entry_names);

}  // namespace quelt::docx

// What the Word writer uses of neighbouring subsystems whose own modules have not
// landed yet. Each entry point here has the signature its owner will give it and,
// until then, the plainest behaviour that keeps the package sound: a kept item is left
// out, a drawing writes nothing, a content control is not opened, a kept field is
// written as its text. When the owner's module lands, its definition replaces the one
// in export/neighbours.cpp.
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "export/state.hpp"
#include "keep/keep.hpp"
#include "import/line_spacing.hpp"
#include "model/model.hpp"
#include "export/rels.hpp"

namespace quelt::docx {

// ---- the import side: fields, fonts --------------------------------------------------

// The one verdict on a Word field instruction.
struct FieldCheck {
  enum class Verdict { Keep, Refused, Unknown };
  Verdict verdict = Verdict::Unknown;
  std::string instruction;  // trimmed, for Keep
};
FieldCheck check_field_instruction(std::string_view instruction);
// "text", "check" or "drop" for the legacy form fields.
std::optional<std::string> form_field_kind(std::string_view instruction);
std::optional<std::string> sanitise_ffdata(std::string_view data);
// The pairs of a floating table's position that are valid, in the writer's order.
std::vector<TextPair> collect_float_attrs(const std::vector<TextPair>& pairs);

// ---- kept parts and properties ---------------------------------------------------------

// Kept tokens (write_kept_properties, parse_kept_properties, write_level_run_properties)
// are keep/keep's.
inline std::string write_kept(std::string_view text, KeptPlace place, std::initializer_list<std::string_view> names) {
  return write_kept_properties(text, place, std::span<const std::string_view>(names.begin(), names.size()));
}

// What the export carries over unchanged from the Word file the document came from.
struct KeptPartsOutput {
  std::vector<PackagePart> parts;
  std::vector<KeptRel> rels;
  std::optional<std::string> customProperties;  // docProps/custom.xml as it came
};
KeptPartsOutput write_kept_parts(const Document& doc);
// word/settings.xml from the kept settings, or none when it cannot carry them.
std::optional<std::string> write_settings_xml(const KeptSettings& settings, std::optional<std::string_view> protection,
                                              bool even_and_odd);
std::expected<void, std::string> check_label_metadata(std::string_view bytes);
std::vector<TextPair> check_kept_table_styles(const std::vector<TextPair>& pairs);
// The w:sdtPr element cleaned to its allowed children, or none.
std::optional<std::string> keep_sdt_properties(std::string_view sdt_pr);

// ---- drawings, pictures and charts -------------------------------------------------------

std::string write_inline_picture(const Picture& picture, std::int64_t width, ExportRels& rels, MediaList& media);
// Registers a picture as a media part and links it; its name, or none.
std::optional<std::string> add_media_part(std::string_view bytes, std::string_view mime, ExportRels& rels,
                                          MediaList& media);
std::string write_block_picture(const Block& block, const Wrap& wrap, std::int64_t width, ExportRels& rels,
                                MediaList& media);
std::string write_kept_chart(const Block& block, const std::optional<Wrap>& wrap, std::int64_t width, ExportRels& rels,
                             MediaList& media);
std::string write_inline_chart(const Block& block, const std::optional<Wrap>& wrap, std::int64_t width,
                               ExportRels& rels);
std::string write_kept_drawing(const Block& block, ExportRels& rels, MediaList& media);
std::string write_anchored_drawing(const Block& block, std::int64_t width, ExportRels& rels, MediaList& media);
// The numbering part with the picture bullets added, and its relationships text.
std::pair<std::string, std::string> write_picture_bullet_numbering(std::string numbering,
                                                                    const std::vector<std::string>& bullets,
                                                                    const MediaList& media);

// ---- contents lists and bibliographies ---------------------------------------------------

std::string write_contents_or_bibliography(const Block& block, std::int64_t width, ExportRels& rels, MediaList& media);

// ---- citations -----------------------------------------------------------------------------

struct CitationContext {
  std::string style;
  std::map<std::string, quelt::json::Value> works;  // the citations part's works by id
  std::uint64_t nowMs = 0;
};
CitationContext make_citation_context(const Document& doc);
// The citation's field instruction ("ADDIN ...") and, optionally, the text it shows;
// none leaves the run as it is.
struct CitationField {
  std::string cite;
  std::optional<std::string> shown;
};
std::optional<CitationField> write_zotero_citation_field(const CitationContext& context, const Run& run);
bool is_endnote_cite_field(std::string_view instruction);
std::expected<std::string, std::string> mint_ulid(std::uint64_t ms);

// ---- headers and footers -------------------------------------------------------------------

// The header and footer parts of an export and the references the sections carry.
struct FurnitureOutput {
  std::vector<FurniturePart> parts;
  std::vector<FurniturePart> relParts;  // relationships texts of those parts
  std::vector<FurnitureRel> rels;
  std::string documentReferences;
  std::string hiddenReferences;
  std::unordered_map<std::string, std::string> sectionReferences;
  bool defaultHeader = false;
  bool defaultFooter = false;
};
// `furniture` and `section_furniture` are the export's prepared copies of the
// document's and the sections' furniture (review marks and citations rewritten).
FurnitureOutput write_furniture(const Document& doc, const std::vector<Furniture>& furniture,
                                const std::vector<std::vector<Furniture>>& section_furniture, std::int64_t text_width,
                                MediaList& media);
std::string write_default_header(std::string_view header);
std::string write_default_footer(std::string_view footer, bool page_numbers);

}  // namespace quelt::docx

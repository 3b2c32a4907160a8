// What the editor carries from a Word file without modelling it.
//
// Kept XML trees are xml/tree.hpp's, included here for the code that keeps them.
//
// Kept tokens: Word properties of runs, paragraphs, tables, rows, cells and sections
// that the editor does not model, carried in the model's kept strings as entries
// "name" or "name=value" joined by ";". One table of 56 properties decides what may
// travel, where, and with which values; the writer cleans every text against it
// again, so only admitted values, which need no escaping, reach the output.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model.hpp"
#include "xml/reader.hpp"
#include "xml/tree.hpp"

namespace quelt::docx {

// ---- Kept tokens -------------------------------------------------------------------

enum class KeptPlace : std::uint8_t { Run = 0, Paragraph = 1, Cell = 2, Section = 3, Row = 4, Table = 5 };

enum class KeptValueKind : std::uint8_t { OnOff, Unsigned, Signed, Choice, Attributes, StylisticSets, StyleId };
enum class KeptAttrKind : std::uint8_t { OnOff, Bits, Choice, Signed, Unsigned, Colour, Language, FontName };

struct KeptAttrSpec {
  std::string_view name;  // without "w:"
  KeptAttrKind kind;
  std::uint32_t bound = 0;  // Signed and Unsigned: the largest magnitude; Bits: the length
  std::span<const std::string_view> choices = {};
};

struct KeptPlaces {
  bool run = false, paragraph = false, cell = false, section = false, table = false, row = false;
};

struct KeptPropertySpec {
  std::string_view name;     // the entry name
  std::string_view element;  // the qualified element name
  KeptPlaces places;
  KeptValueKind kind;
  std::uint32_t bound = 0;                          // Unsigned and Signed
  std::span<const std::string_view> choices = {};   // Choice
  std::span<const KeptAttrSpec> attributes = {};    // Attributes
  bool offOnly = false;                             // OnOff: only its "off" travels
};

// The 49 properties that travel.
extern const std::span<const KeptPropertySpec> KEPT_PROPERTIES;

enum class KeptOnOff : std::uint8_t { Off, On, Invalid };

// Reads one child of a property element (its start or empty tag) into `entries`.
// False only when the element is not a kept property admitted at the place.
bool read_kept_properties(const XmlEvent& start, KeptPlace place, std::vector<std::string>& entries);
// The clean form of a kept-tokens text for a place: entries of other places, failing
// values, repeated names and everything after the 64th piece left out.
std::string parse_kept_properties(std::string_view text, KeptPlace place);
// The elements of the named properties of the cleaned text, in the order of `names`.
std::string write_kept_properties(std::string_view text, KeptPlace place, std::span<const std::string_view> names);
// The w:rPr of a numbering level, or "".
std::string write_level_run_properties(std::string_view kept, bool vanish, std::string_view font);

// ---- Kept tracked changes ------------------------------------------------------------

// The most a record's kept tracked changes (Run::rev and the like) may hold.
inline constexpr std::size_t kKeptRevisionsMaxBytes = 65536;
// The elements of a kept-revisions text whose names are among `names`, in the text's
// order, written again from their tree; a text that is not well-formed gives "", an
// element naming anything outside WordprocessingML is left out.
std::string kept_revisions(std::string_view text, std::span<const std::string_view> names);
inline std::string kept_revisions(std::string_view text, std::initializer_list<std::string_view> names) {
  return kept_revisions(text, std::span<const std::string_view>(names.begin(), names.size()));
}

// Kept-token entries joined into one kept text (";" between them).
std::string join_kept(const std::vector<std::string>& tokens);
// Removes the entries of that name (the text before the first "=") and appends `entry`.
void push_kept_entry(std::vector<std::string>& entries, std::string_view name, std::string entry);
bool check_kept_value(const KeptPropertySpec& spec, std::string_view value);
bool border_has_val(std::string_view name, std::string_view value);
KeptOnOff parse_kept_on_off(const std::optional<std::string>& value);

// Whether the kept text holds an entry of that name.
bool has_kept_entry(std::string_view text, std::string_view name);
// The value of the first entry of that name ("" for one without a value), or nothing.
std::optional<std::string_view> kept_entry_value(std::string_view text, std::string_view name);

// List operations the kept-token reader and the namespace code share.
void remove_kept_entries_named(std::vector<std::string>& entries, std::string_view name);
void remove_items_with_key(std::vector<std::string>& items, std::string_view key);

inline std::string write_kept(std::string_view text, KeptPlace place, std::initializer_list<std::string_view> names) {
  return write_kept_properties(text, place, std::span<const std::string_view>(names.begin(), names.size()));
}

// Word's table styles kept for a save: (id, XML, basedOn; empty when none).
struct KeptTableStyle {
  std::string id;
  std::string xml;
  std::string based_on;
};
// 1 to 64 characters, each a Unicode letter or number, "-", "." or "_".
bool is_valid_style_id(std::string_view id);
// The [name, unescaped value] of a "w:" attribute a kept style may carry, or none.
std::optional<TextPair> keep_style_attribute(std::string_view name_bytes, std::string_view raw_value);
// The table styles of word/styles.xml, cleaned, at most 100 and 256 KiB.
std::vector<KeptTableStyle> read_kept_table_styles(std::string_view styles_xml);
// The styles the used ids name, with their basedOn chains, as [id, xml].
std::vector<TextPair> select_kept_table_styles(const std::vector<KeptTableStyle>& styles,
                                               const std::vector<std::string>& used);
// The kept table styles that the top-level tables use, selected, each style's XML
// reworked by `rework` where one is given, and checked, as the Document's `tableStyles`.
std::vector<TextPair> select_table_styles(const std::vector<KeptTableStyle>& kept, const std::vector<Block>& blocks,
                                          const std::function<std::string(std::string_view)>& rework = {});
// Pairs read again and rewritten; broken or cyclic basedOn links cut.
std::vector<TextPair> check_kept_table_styles(const std::vector<TextPair>& pairs);
// The file's own paragraph defaults and Normal style, as it had them: the writer puts
// them back rather than its own, so a paragraph no style spaces keeps its spacing.
struct KeptStyleBasis {
  std::string paragraphDefaults;  // its w:pPrDefault element; "<w:pPrDefault/>" when it had none
  // [id, its w:style element]: Normal, then the styles `used` names and those they are
  // based on, in the file's order; at most 100 and 256 KiB.
  std::vector<TextPair> paragraphStyles;
};
KeptStyleBasis read_kept_style_basis(std::string_view styles_xml, const std::vector<std::string>& used = {});
// True when `xml` is one whole w: element, a paragraph style whose id is `id`.
bool is_kept_paragraph_style(std::string_view id, std::string_view xml);
// The Word paragraph styles the blocks' kept "pStyle" tokens name, each once.
std::vector<std::string> paragraph_style_ids_kept(const std::vector<Block>& blocks);
// True when `xml` is one whole element named `root`, at most 32,768 bytes, whose
// elements and attributes all stand in the "w:" namespace (the writer declares it).
bool is_kept_word_element(std::string_view xml, std::string_view root);
// The w:sdtPr element cleaned to its allowed children, or none.
std::optional<std::string> keep_sdt_properties(std::string_view sdt_pr);

}  // namespace quelt::docx

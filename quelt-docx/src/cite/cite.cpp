/*
 * Carries citations between Word fields and the document's citations part. On import,
 * assign_found_item_ids turns the items of one field into ids and gathers new works in a
 * FoundWorks shared across fields; write_imported_citations_part then writes the gathered works as
 * a part. On export, make_citation_context comes first and loads the works by id.
 * write_zotero_citation_field uses that context for a run, giving back the kept field or building
 * a new one through build_citation_items.
 */
#include "cite/cite.hpp"

#include <algorithm>
#include <chrono>

#include "quelt-cite/src/citations.hpp"
#include "quelt-cite/src/id.hpp"
#include "quelt-cite/src/identity.hpp"
#include "quelt-container/src/utf8.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

using json::Value;
using Csl = std::map<std::string, Value>;

constexpr std::string_view kZoteroInstruction = "ADDIN ZOTERO_ITEM CSL_CITATION ";
constexpr std::string_view kCslSchema = "https://github.com/citation-style-language/schema/raw/master/csl-citation.json";

// A clock set before 1970 gives 0, as a negative count would wrap to a huge unsigned value.
std::uint64_t now_ms() {
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  return now.count() < 0 ? 0 : static_cast<std::uint64_t>(now.count());
}

// A library id the page can carry as one word of a citation: the field could name
// anything, and an id with white space or markup would split or break the citation.
bool usable_library_id(std::string_view id) {
  // The limit is in bytes. An id refused here, for instance one with a "/" in it, is replaced by a
  // fresh ULID in assign_found_item_ids.
  if (id.empty() || id.size() > 200) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == ':' || c == '-';
  });
}

// Splits at any Unicode white space and keeps repeats: "a  b a" gives "a", "b", "a". The results
// are views into cite, which must outlive them.
std::vector<std::string_view> split_ids(std::string_view cite) {
  std::vector<std::string_view> out;
  std::size_t at = 0, start = 0;
  bool in_word = false;
  while (at < cite.size()) {
    // next_utf8 moves at past the character, so its start is noted first; a word ends where the
    // white space begins.
    const std::size_t here = at;
    const char32_t c = container::next_utf8(cite, at);
    if (container::is_white_space(c)) {
      if (in_word) out.push_back(cite.substr(start, here - start));
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      start = here;
    }
  }
  if (in_word) out.push_back(cite.substr(start));
  return out;
}

}  // namespace

// Tab is the only control character an instruction kept for Word may hold.
bool has_control_character(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = container::next_utf8(text, at);
    if ((c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

std::expected<std::string, std::string> mint_ulid(std::uint64_t ms) { return cite::mint_ulid(ms); }

// ---- Import -------------------------------------------------------------------------------

std::vector<std::string> assign_found_item_ids(FoundWorks& found, std::vector<FoundItem> items, std::uint64_t import_ms) {
  std::vector<std::string> out;
  for (FoundItem& item : items) {
    std::string id;
    // The first item with a key settles its id and data; a later item with that key reuses the id,
    // and the data it brings is not stored.
    if (auto known = found.ids.find(item.key); known != found.ids.end()) {
      id = known->second;
    } else {
      if (item.library_id && usable_library_id(*item.library_id)) {
        id = *item.library_id;
      } else {
        auto minted = mint_ulid(import_ms);
        // Without an id the item is left out of this field. Its key is not recorded, so a later
        // field with the same key tries again.
        if (!minted) continue;
        id = std::move(*minted);
      }
      found.ids.emplace(item.key, id);
      if (!item.csl.empty()) found.works.emplace_back(id, std::move(item.csl));
    }
    // Two keys can lead to the same library id, so the check is on the id and not on the key.
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
  }
  return out;
}

std::optional<std::string> write_imported_citations_part(
    const std::vector<std::pair<std::string, std::map<std::string, json::Value>>>& works, std::uint64_t import_ms,
    std::string_view at) {
  if (works.empty()) return std::nullopt;
  cite::Citations part;
  part.format = "morsund/citations";
  part.version = "1.0.0";
  part.schema = 1;
  part.resolved = cite::Provenance{"", std::string("Word document"), std::string(at)};
  for (const auto& [id, csl] : works) {
    cite::DocumentWork work;
    work.id = id;
    // The works of one import share a time stamp, which comes from the caller and not from the
    // clock.
    work.hlc = cite::Hlc{"000000000000", import_ms, 0};
    work.keys = cite::identity_keys(csl);
    work.csl = csl;
    part.works.push_back(std::move(work));
  }
  return cite::write_citations_part(part);
}

std::optional<std::string> clean_base64_text(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t here = at;
    const char32_t c = container::next_utf8(text, at);
    if (container::is_white_space(c)) continue;
    out.append(text.substr(here, at - here));
  }
  // The length is measured after white space is gone, so line breaks in the field do not count
  // towards the limit.
  if (out.empty() || out.size() > 200000) return std::nullopt;
  // Looks at the characters alone, not at where "=" stands or whether the length is a multiple of
  // four.
  for (char c : out)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '='))
      return std::nullopt;
  return out;
}

std::shared_ptr<CitationReading> start_citation_reading() {
  auto reading = std::make_shared<CitationReading>();
  // Taken once, so that ids minted and works written during this import can carry the same time.
  reading->import_ms = now_ms();
  return reading;
}

// ---- Export -------------------------------------------------------------------------------

CitationContext make_citation_context(const Document& doc) {
  CitationContext context;
  context.style = doc.citationStyle;
  context.nowMs = now_ms();
  if (!doc.citationsPart.empty()) {
    // A part that cannot be read leaves the map empty, and citations are then written with bare
    // ids. If an id occurs twice, the later work wins.
    if (auto part = cite::read_citations_part(doc.citationsPart))
      for (const auto& work : part->works) context.works.insert_or_assign(work.id, cite::object_from_map(work.csl));
  }
  return context;
}

std::vector<json::Value> build_citation_items(std::string_view cite,
                                              const std::map<std::string, json::Value>& works,
                                              const std::map<std::string, Locator>& locators) {
  std::vector<Value> out;
  for (std::string_view id_view : split_ids(cite)) {
    const std::string id(id_view);
    Csl data;
    if (auto work = works.find(id); work != works.end() && work->second.is_object())
      for (const auto& [k, v] : work->second.members()) data.insert_or_assign(k, cite::sorted_value(v));
    // Set after the copy so that it replaces an id inside the work's own data. A cited id with no
    // known work still gets an item, whose itemData holds this id alone.
    data.insert_or_assign("id", Value(id));
    std::vector<json::Member> members;
    members.emplace_back("id", Value(id));
    members.emplace_back("itemData", cite::object_from_map(data));
    if (auto loc = locators.find(id); loc != locators.end()) {
      const std::string where(container::trim_white_space(loc->second.locator));
      // A locator of white space alone is dropped along with its label. One without a label counts
      // as a page: "12" is written with the label "page".
      if (!where.empty()) {
        members.emplace_back("label", Value(loc->second.label.empty() ? std::string("page") : loc->second.label));
        members.emplace_back("locator", Value(where));
      }
    }
    members.emplace_back("uris", Value::array({Value(std::string(kItemAddressPrefix) + id)}));
    out.push_back(Value::object(std::move(members)));
  }
  return out;
}

std::optional<CitationField> write_zotero_citation_field(const CitationContext& context, const Run& run) {
  // The kept instruction goes back only if it begins with "ADDIN" in any case, holds no forbidden
  // control character, and the run still has the print stored in citePrint. An edit that changes
  // the print therefore leads to a new field.
  const std::string& original = run.citeOriginal;
  const bool reuse = !original.empty() && original.size() >= 5 && equals_ignoring_ascii_case(std::string_view(original).substr(0, 5), "ADDIN") &&
                     !has_control_character(original) && citation_print(run, context.style) == run.citePrint;
  if (reuse) return CitationField{original, run.citeShown};
  std::string citation_id = "Tavlen";
  // The front of a ULID is its time, equal for all fields of one export, so the id is taken from
  // the random end. The fixed word stays when minting fails.
  if (auto ulid = mint_ulid(context.nowMs); ulid && ulid->size() >= 8) citation_id = ulid->substr(ulid->size() - 8);
  Value object = Value::object(
      {{"citationID", Value(citation_id)},
       {"citationItems", Value::array(build_citation_items(run.cite, context.works, run.citeLocators))},
       {"properties", Value::object({{"formattedCitation", Value(run.text)},
                                     {"noteIndex", Value(std::uint64_t{0})},
                                     {"plainCitation", Value(run.text)}})},
       {"schema", Value(kCslSchema)}});
  // No shown text is passed back with a new field, unlike a reused one.
  return CitationField{std::string(kZoteroInstruction) + json::to_string(object), std::nullopt};
}

}  // namespace quelt::docx

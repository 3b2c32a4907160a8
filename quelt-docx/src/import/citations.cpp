/*
 * Turns citation fields into runs that name their works by id, and completes the document's
 * citation data once the body is read. One CitationReading, created on first use, carries the
 * found works, their ids and the running total of kept field data across all calls. Each run holds
 * its original field only if that passes the limits. The prints of those runs are stamped at the
 * very end, because they depend on the citation style, which is settled only then.
 */
#include "import/citations.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "import/body_result.hpp"
#include "import/notices.hpp"
#include "import/state.hpp"
#include "quelt-cite/src/styles.hpp"
#include "quelt-container/src/ascii.hpp"
#include "quelt-container/src/utf8.hpp"

namespace quelt::docx {

namespace {

constexpr std::size_t kMaxKeptInstruction = 65536;
constexpr std::uint64_t kMaxCitationData = 8000000;

std::string utc_now_text() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Runs without a kept field get no print.
void stamp_prints(std::vector<Run>& runs, std::string_view style) {
  for (Run& run : runs)
    if (!run.citeOriginal.empty()) run.citePrint = citation_print(run, style);
}

// Covers the block's runs, list items, head and body cells, and recurses into the blocks inside
// cells and inside the block itself.
void stamp_block_prints(Block& block, std::string_view style) {
  stamp_prints(block.runs, style);
  for (Item& item : block.items) stamp_prints(item.runs, style);
  for (auto* rows : {&block.head, &block.rows})
    for (auto& row : *rows)
      for (Cell& cell : row) {
        stamp_prints(cell.runs, style);
        for (Block& nested : cell.blocks) stamp_block_prints(nested, style);
      }
  for (Block& nested : block.blocks) stamp_block_prints(nested, style);
}

}  // namespace

CitationReading& citation_reading(std::shared_ptr<CitationReading>& held) {
  if (!held) held = start_citation_reading();
  return *held;
}

Run citation_run(CitationReading& reading, ImportCounts& counts, Run run, std::string_view instruction,
                 std::string_view shown_text, std::string_view field_data, std::vector<FoundItem> items) {
  std::map<std::string, Locator> located_by_key;
  // When a key occurs twice, the locator of its last item that has one wins.
  for (const FoundItem& item : items)
    if (item.locator) located_by_key.insert_or_assign(item.key, Locator{*item.locator, item.label});
  std::vector<std::string> keys;
  // The keys are copied out now because the items are moved away in the next step.
  for (const FoundItem& item : items) keys.push_back(item.key);
  const std::vector<std::string> ids = assign_found_item_ids(reading.found, std::move(items), reading.import_ms);
  if (ids.empty()) ++counts.unread_citations;

  run.text = std::string(shown_text);
  for (const std::string& id : ids) {
    if (!run.cite.empty()) run.cite += ' ';
    run.cite += id;
  }
  // Locators are filed under the assigned id, not the file's key, so this has to follow the id
  // assignment. A key that got no id loses its locator.
  for (const std::string& key : keys) {
    auto loc = located_by_key.find(key);
    auto id = reading.found.ids.find(key);
    if (loc != located_by_key.end() && id != reading.found.ids.end()) run.citeLocators.insert_or_assign(id->second, loc->second);
  }

  const std::string trimmed(container::trim_white_space(instruction));
  const bool endnote = is_endnote_cite_field(trimmed);
  const bool has_data = !container::trim_white_space(field_data).empty();
  std::optional<std::string> data;
  if (endnote && has_data) data = clean_base64_text(field_data);
  bool keep = !ids.empty() && trimmed.size() <= kMaxKeptInstruction && !has_control_character(trimmed);
  // EndNote data that cannot be cleaned, or would push the total past the limit, costs the field
  // its original. With 7999000 bytes used, 1000 more still fit and 1001 do not.
  if (endnote && has_data) keep = keep && data && reading.data_bytes + data->size() <= kMaxCitationData;
  if (!endnote && container::ascii_upper(trimmed).find("EN.CITE") != std::string::npos) keep = false;
  // A citation without ids was already counted as unread, so it is not counted here as well.
  if (!keep && !ids.empty()) ++counts.redrawn_citations;
  if (keep) {
    run.citeOriginal = trimmed;
    run.citeShown = run.text;
    if (endnote && data) {
      // Charged only for a kept field, so a refused one leaves the room to later, smaller ones.
      reading.data_bytes += data->size();
      run.citeData = std::move(*data);
    }
  }
  return run;
}

void finish_citations(BodyResult& body, const container::ZipArchive& package, Document& doc) {
  if (body.citations) {
    CitationReading& reading = *body.citations;
    // Uses the same import_ms as the id assignment. The style preference is looked up only when a
    // part was written.
    if (auto part = write_imported_citations_part(reading.found.works, reading.import_ms, utc_now_text())) {
      doc.citationsPart = std::move(*part);
      if (const auto custom = read_package_part(package, "docProps/custom.xml")) {
        if (auto style = read_mendeley_fields(*custom)) {
          const bool builtin = std::any_of(cite::BUILTIN_STYLES.begin(), cite::BUILTIN_STYLES.end(),
                                           [&](const cite::CitationStyle& known) { return known.id == *style; });
          if (builtin) {
            doc.citationStyle = *style;
          } else {
            doc.importNotes.push_back("The citations were in the " + *style +
                                      " style, which Olvar does not have: they are drawn in the style chosen in Tavlen");
          }
        }
      }
    }
  }
  // Must follow the style lookup above, since the print is made with doc.citationStyle. It runs
  // even when no citation reading was started.
  for (Block& block : body.blocks) stamp_block_prints(block, doc.citationStyle);
  for (Note& note : body.notes) stamp_prints(note.runs, doc.citationStyle);
}

}  // namespace quelt::docx

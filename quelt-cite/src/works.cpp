/*
 * Turns imported works, or works carried by a document, into log entries for this device. Both
 * entry points settle the log author, open the clock, gather entries in one batch and append it
 * with a single call, or make no call when the batch is empty. A failure before that call leaves
 * none of the batch in the log, though the author entry may already be there.
 */
#include "works.hpp"

#include "bibtex.hpp"
#include "id.hpp"
#include "identity.hpp"
#include "log.hpp"
#include "text.hpp"

namespace quelt::cite {

std::string date_added_text(std::uint64_t now) { return utc_seconds_text(now); }

// Adds to `batch` only; the caller does the appending. An item with three fields and some identity
// keys gives five entries: the fields, "date-added" and "keys", all under one new id. The item's
// own "id" is stored as a plain field and does not become the work's id.
CiteResult<std::string> mint_work_entries(std::vector<Entry>& batch, Hlc& clock, const ValueMap& item,
                                          std::uint64_t now) {
  auto id = mint_ulid(now);
  if (!id) return std::unexpected(sentence(id.error()));
  for (const auto& [name, value] : item)
    batch.push_back(entry_from_parts(next_stamp(clock, now), EntityKind::Work, *id, name, value));
  batch.push_back(
      entry_from_parts(next_stamp(clock, now), EntityKind::Work, *id, "date-added", Value(date_added_text(now))));
  auto keys = identity_keys(item);
  if (!keys.empty())
    batch.push_back(entry_from_parts(next_stamp(clock, now), EntityKind::Work, *id, "keys", keys_to_value(keys)));
  return *id;
}

CiteResult<void> set_log_author(const Library& library, std::uint64_t now, const std::optional<std::string>& name) {
  // A missing or blank name is not an error; it just leaves the log as it is.
  if (!name || trim(*name).empty()) return {};
  auto state = replay_library(library);
  if (!state) return std::unexpected(state.error());
  // The moment to look up: this device at `now`, capped at MAX_STAMP_MS, with a counter of 1 only
  // when `now` is 0.
  Hlc at{library.device, std::min(now, MAX_STAMP_MS), static_cast<std::uint16_t>(now == 0 ? 1 : 0)};
  // An author already found for that moment stays, without being compared with `name`.
  if (log_author_at(*state, at)) return {};
  return stamp_and_append(library, *name, now);
}

CiteResult<ImportedWorks> import_bibtex_into_library(const Library& library, std::string_view text, std::uint64_t now,
                                                     const std::optional<std::string>& author) {
  BibtexResult read = parse_bibtex(text);
  if (auto ok = set_log_author(library, now, author); !ok) return std::unexpected(ok.error());
  auto clock = open_clock(library, now);
  if (!clock) return std::unexpected(clock.error());
  ImportedWorks out;
  std::vector<Entry> batch;
  for (const auto& item : read.items) {
    auto id = mint_work_entries(batch, clock->clock, item, now);
    if (!id) return std::unexpected(id.error());
    auto source = item.find("id");
    // Pairs the source's own id with the new one, in item order. A missing or non-string id gives
    // an empty first half, so the list still has one pair for each item.
    out.sources.emplace_back(source != item.end() && source->second.is_string() ? source->second.as_string() : "", *id);
  }
  if (!batch.empty()) {
    auto log = library_device_log(library);
    if (!log) return std::unexpected(log.error());
    if (auto ok = append_entries(*log, batch); !ok) return std::unexpected(ok.error());
  }
  // Problems in the source do not stop the import: the items that were read are added, and the
  // problems go back as text beside them.
  for (const auto& p : read.problems) out.problems.push_back(problem_text(p));
  out.added = read.items.size();
  return out;
}

namespace {

// The test for a work's id: "smith2020" passes, while "doi:10.1" is refused for its colon.
bool can_be_library_id(std::string_view id) {
  return !id.empty() && id.find(':') == std::string_view::npos && !has_white_space(id);
}

}  // namespace

CiteResult<AddedWorks> add_works_from_part(const Library& library, std::vector<DocumentWork> works, std::uint64_t now,
                                           const std::optional<std::string>& author) {
  if (auto ok = set_log_author(library, now, author); !ok) return std::unexpected(ok.error());
  auto state = replay_library(library);
  if (!state) return std::unexpected(state.error());
  auto clock = open_clock(library, now);
  if (!clock) return std::unexpected(clock.error());
  const std::string added_text = date_added_text(now);
  AddedWorks out;
  std::vector<Entry> batch;
  for (auto& work : works) {
    // A copy, because `work` may be moved from below while its id is still needed for the entries
    // and the result.
    std::string id = work.id;
    if (!can_be_library_id(id)) {
      out.refused.emplace_back(id, kNotALibraryId);
      continue;
    }
    // A purged work is gone for good: entries under its id would never show.
    if (state->purged.count(id) || state->purged.count(canonical_work_id(*state, id))) {
      out.refused.emplace_back(id, kPurgedWork);
      continue;
    }
    // An unknown work is added with all its entries. A deleted one only gets "deleted" set to
    // false, so the document's own fields are not taken over. A work that is present and not
    // deleted gets no entry and appears in none of the result lists.
    auto resolved = resolve_work(*state, id);
    if (!resolved) {
      for (auto& e : document_work_entries(std::move(work), clock->clock, now)) batch.push_back(std::move(e));
      batch.push_back(entry_from_parts(next_stamp(clock->clock, now), EntityKind::Work, id, "date-added", Value(added_text)));
      out.added.push_back(id);
    } else if (resolved->deleted) {
      batch.push_back(entry_from_parts(next_stamp(clock->clock, now), EntityKind::Work, id, "deleted", Value(false)));
      out.restored.push_back(id);
    }
  }
  if (!batch.empty()) {
    auto log = library_device_log(library);
    if (!log) return std::unexpected(log.error());
    if (auto ok = append_entries(*log, batch); !ok) return std::unexpected(ok.error());
  }
  return out;
}

}  // namespace quelt::cite
